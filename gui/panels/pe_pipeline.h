// The pipeline editor of the posteffects panel: the effect boxes of the edited set, which the
// operator drags up and down to change the order its effects run in, the chain between them,
// and the window's layer-coloured frame. Works on pe_edit_block; the set runs its effects in
// ascending box y.
//
// Threads: the core thread (the GUI passes).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "gui/panels/mixer_windows.h"
#include "guikit/widgets/widget_types.h"

// Diagram geometry, in pixels from the editor frame's origin.
constexpr int32_t PE_PIPE_AREA_X = 8;    // box (x, y) sits at (AREA_X + x, AREA_Y + y)
constexpr int32_t PE_PIPE_AREA_Y = 31;
constexpr int32_t PE_PIPE_WIDTH = 360;   // boxes keep x + width within this
constexpr int32_t PE_PIPE_MAX_Y = 353;
constexpr int32_t PE_PIPE_BOX_H = 9;

// The box of one effect: its label pictures (8-bit, width x 9; null while not made) and width.
struct PePipelineBox {
    const Picture* off;
    const Picture* on;
    int32_t width;
};
// Effect e's box (e in 0..59), from pe_labels (gui/panels/pe_labels.h).
PePipelineBox pe_pipeline_box(int32_t e);

// The drag under way: the effect held and the pointer's offset from its box origin at the
// press; index -1 when none. A drag also holds the GUI's capture.
struct PePipelineDrag {
    int32_t index;
    int32_t grab_x, grab_y;
};
extern PePipelineDrag pe_pipeline_drag;

// The rows of "POSTEFFECTS PIPELINE": the refresh watcher, the outer frame, the editor frame
// and the reset button; descriptors set up on first use, type -1 ends the table.
const GuiRow* pe_pipeline_table();
// The editor frame (the diagram) of the table.
GuiCanvasDesc& pe_pipeline_editor_frame();

// Editor frame input at pixel origin (x, y): press on a box, drag it, release.
void pe_pipeline_input(int32_t x, int32_t y, GuiCanvasDesc* frame);
// The diagram at pixel origin (x, y): black area, the chain in run order, the boxes.
void pe_pipeline_draw(int32_t x, int32_t y, GuiCanvasDesc* frame);
// The window's outer frame at pixel origin (x, y), in the edited layer's colour.
void pe_pipeline_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* frame);
// Refresh: the diagram redrawn when the pipeline or the edited layer changed.
void pe_pipeline_watch(int32_t bit);
// Cell callback of the panel page frames: clears 45 x 52 cells from one cell right of and
// below cell (cx, cy).
void gui_panel_clear_cells(int32_t cx, int32_t cy, GuiCanvasDesc* frame);

// The three decoration pictures (in, out, order); a missing one is logged once and not drawn.
// The window build calls it; the frame draw loads them itself when it comes first.
void pe_pipeline_pictures_load();
extern Picture pe_pipeline_pictures[3];

// Drag, pictures and table back to their start (tests only).
void pe_pipeline_reset_for_test();
