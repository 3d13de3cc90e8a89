// The posteffects page "POSTEFFECTS SET 3": median and pixel sort, CRT raster, RGB split,
// gradient shade and gradient map, the vector gradient, sharpen, corrections, key, push/pop
// RGB, overlay picture, block swap, and the set's generators 5 and 6. The page is a static
// layout table whose widgets bind pe_edit_block's fields, plus the callbacks below.
//
// Threads: the GUI thread, between the panel frame's load of the edited layer into
// pe_edit_block and its store back (under that layer's lock).
#pragma once
#include <cstdint>

#include "gui/panels/mixer_windows.h"
#include "guikit/widgets/widget_types.h"

constexpr int32_t PE_SET3_ROWS = 149;

// The page's layout table (PE_SET3_ROWS rows, then a row of type -1), its descriptors set up
// on first use.
const GuiRow* pe_set3_table();
// The bounds that follow the loaded lists: the gradient-map number's top is fader maps - 1,
// the overlay number's top pictures - 1; a count of 0 leaves that bound as it is.
void pe_set3_set_list_bounds(int32_t fader_maps, int32_t pictures);

// The page frame's redraw: the section separators, from the frame's pixel origin.
void pe_set3_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);

// The wheel over a 32 x 24 picker steps its index, wrapping over the list; with an empty list
// it does nothing.
void pe_grad_map_wheel(GuiPictureDesc* desc);
void pe_vector_grad_map_wheel(GuiPictureDesc* desc);
void pe_overlay_pic_wheel(GuiPictureDesc* desc);
// The picker shows the thumbnail of its index, redrawn when the index differs from the one
// shown last (also when a parameter line changed it).
void pe_grad_map_refresh(GuiPictureDesc* desc);
void pe_vector_grad_map_refresh(GuiPictureDesc* desc);
void pe_overlay_pic_refresh(GuiPictureDesc* desc);

// Lowers block_swap_size until it divides the screen: width and height for square blocks
// (type 0), the width for type 1, the height for type 2; never below 16, and a size of 16 or
// less stays.
void pe_block_swap_fit();

// Descriptors and pickers back to the start (tests only).
void pe_set3_reset_for_test();
