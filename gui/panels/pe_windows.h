// The posteffects panel's windows: one layer window per posteffect layer ("POSTEFFECTS 1" to
// "POSTEFFECTS 3", "MASTER POSTEFFECTS"), of which only the edited layer's is shown, and the five
// page windows they embed (SET 1, SET 2, SET 3, PIPELINE, COMBO), built from the pages' tables.
//
// Threads: the core thread (the GUI passes and the VJ GUI's start).
#pragma once

#include "core/picture.h"

// Builds the nine windows once, with the effect labels and the bounds that follow the screen
// and the loaded lists; shows the edited layer's window. Later calls do nothing.
void pe_windows_build();

// The bounds that depend on the screen size and on lists loaded at run time: the zoom centre
// and position widgets, the offset map and font choices (SET 1), the gradient map and overlay
// picture numbers (SET 3). A list that is empty keeps its bound.
void pe_gui_set_ranges();

// The page tabs of the four layer windows: each layer's five tabs in rows 16L..16L + 15.
extern Picture pe_page_tab_sheet;

// Windows released and the build undone (tests only).
void pe_windows_reset_for_test();
