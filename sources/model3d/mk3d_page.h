// "mk-3d": the two control pages of the model viewer, each built from one table of rows (the
// two models' blocks made by one function over each model's fields), and the pages' button
// callbacks.
#pragma once
#include <cstdint>

#include "guikit/core/window.h"
#include "sources/model3d/mk3d.h"

// The two pages as GUI windows, bound to mk3d_state.
extern GuiWindow mk3d_pages[2];

// Builds page 0 or 1 with the model and texture counts of now: the page frame first, then
// model 1's rows and the merge controls, then model 2's rows and the frame controls.
void mk3d_page_build(int page);

// Colour k (1..6) of the colours tool's shared pickers; the tool installs it, white until then.
extern void (*mk3d_shared_colour)(int k, uint8_t rgb[3]);
void mk3d_gui_copy_colours();
void mk3d_gui_stop_spin1();
void mk3d_gui_stop_spin2();
