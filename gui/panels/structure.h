// "STRUCTURE": a full-page diagram of how the current mixer configuration routes pictures:
// the four source slots, their posteffect sets, the three faders' mixes, the final correction
// stage and the output as boxes joined by lines, with the two mixer options that change the
// routing ("master with fx", "master last") as toggles. The top bar's structure icon shows it.
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstdint>
#include <string>

#include "core/picture.h"

struct GuiWindow;
struct GuiCanvasDesc;

// One box of a layout. id: 0-3 source slots, 4-7 posteffect sets, 8-10 faders 1-3, 11 the
// final stage, 12 the output, -1 the end.
struct StructureNode {
    int32_t id;
    int32_t column;  // 0..7
    uint8_t r, g, b, pad;
    int32_t input_a, input_b;  // ids feeding the box; input_b -2 for one input, both -2 for sources
    int32_t spare;
    int32_t x, y;  // where the box was drawn last
};
static_assert(sizeof(StructureNode) == 32);

constexpr int32_t STRUCTURE_LAYOUT_NODES = 14;  // 13 boxes and the end
// [0] master with fx on, master last off; [1] both on; [2] with fx off, last on; [3] both off.
extern StructureNode structure_layouts[4][STRUCTURE_LAYOUT_NODES];
extern GuiWindow gui_structure_window;
extern Picture structure_label_picture;  // 8-bit, 52 x 32

// Builds the window once (frame and the two toggles); neither prepares nor shows it.
void gui_structure_build();
void gui_structure_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);
// The layout the two options choose, drawn at the window's origin + (48, 160) pixels.
void gui_structure_update();
// The layout's diagram into the current render target with its origin at pixel (x0, y0).
void gui_structure_draw(int32_t x0, int32_t y0, StructureNode* layout);
// The content text under a box's title: a source's module short name in capitals ("<none>"
// when empty), a set's active effects, a fader's transition; empty for the others.
std::string gui_structure_content(int32_t id);
// The layout index the options choose.
int32_t structure_layout_index();
