// "POSTEFFECTS SET 1": the colour, geometry and pixel effects of the edited posteffect set and
// its generators 1 and 2, as a static layout table over pe_edit_block, with the callbacks that
// do more than read or write one field.
//
// Threads: the GUI thread, between the panel frame's load and store of the edited layer.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "gui/panels/mixer_windows.h"
#include "guikit/widgets/widget_types.h"

constexpr int32_t PE_SET1_ROWS = 134;

// The page's 134 rows and the ending row of type -1; descriptors set up on first use.
const GuiRow* pe_set1_table();
// The bounds that follow the screen size and the loaded lists: the zoom centre and position
// maxima (width - 1, height - 1), the offset map's top and the number of fonts (each list only
// when it is not empty).
void pe_set1_set_ranges();

// The zoomed area's 32 x 24 8-bit preview and the offset map thumbnail shown beside its number.
extern Picture pe_zoom_pic;
extern Picture pe_offset_pic;

// Frame: black box, layer-coloured edges, dotted section separators (pixel origin).
void pe_set_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);

// Cycles and choices: the getters return the item index, the setters take it.
int32_t pe_strobo_get();
void pe_strobo_set(int32_t i);  // also the fade direction that goes with the switch
int32_t pe_blur_size_get();     // blur_size - 1
void pe_blur_size_set(int32_t i);
int32_t pe_zoom2x_get();
void pe_zoom2x_set(int32_t i);  // also the zoom target that goes with the switch
int32_t pe_emboss_type_get();   // -1 outside 0..2
void pe_emboss_type_set(int32_t i);
int32_t pe_difference_type_get();
void pe_difference_type_set(int32_t i);
int32_t pe_mosaic816_type_get();
void pe_mosaic816_type_set(int32_t i);
int32_t pe_screenshot_get();        // 1 while a frame is held
void pe_screenshot_set(int32_t i);  // on asks for the next frame, off lets the held one go

// Pictures: a held press in the preview moves the zoom centre (not while the mouse drives it);
// the wheel over the thumbnail steps the offset map, wrapping.
void pe_zoom2x_pad_input(GuiPictureDesc* desc);
void pe_zoom2x_preview_refresh(GuiPictureDesc* desc);
void pe_offset_map_wheel(GuiPictureDesc* desc);
void pe_offset_map_refresh(GuiPictureDesc* desc);

// Pad backgrounds, drawn on the pad's cleared picture.
void pe_pad_circle_draw(GuiXyPadDesc* desc);
void pe_pad_cross_draw(GuiXyPadDesc* desc);

// Label i: 0 position and shift to 0, 1 pos_x, 2 pos_y, 3 shift_x, 4 shift_y.
void pe_position_reset(int32_t i);
// Font n's name centred in eight cells between filler characters.
const char* pe_font_label(int32_t n);
// Asks the module to turn the next output frame into fader 1's map.
void pe_snap_fmap();

// Tables, pictures and remembered labels back to the start (tests only).
void pe_set1_reset_for_test();
