// The screen view bar around the GUI's 640 x 480 preview: nine tabs and the keys F1..F8
// choose the picture the preview shows (screen_mode), a two-pixel frame in the mode's colour
// marks the preview's right and bottom edges, a strip lies below it, and small marks show
// where each view's mouse points. One window, "VIEWBAR", whose corner is the preview's.
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "guikit/widgets/widget_types.h"

struct GuiWindow;

constexpr int32_t VIEWBAR_TABS = 9;
// Screen mode of each tab.
extern const uint8_t viewbar_tab_modes[VIEWBAR_TABS];
// Each tab's rectangle in the tab picture (selected look; the unselected one 9 rows lower).
extern const GuiPicTabsItem viewbar_tab_items[VIEWBAR_TABS];

extern uint8_t view_mode_changed;   // set by a change of mode, cleared by the frame drawing
extern uint8_t gui_spare_toggle;    // flipped by F12
extern uint8_t source_previews_on;  // the GUI shows the four source thumbnails (this GUI shows none)

// The pictures the bar draws, made by viewbar_build: the tabs (519 x 18), the strip below
// the preview (643 x 8, black clear) and the marks (11 pixels a view, 8 views, 11 high, black clear).
extern Picture viewbar_tab_picture, viewbar_picture, preview_marks_picture;

extern GuiWindow viewbar_window;
extern GuiItems<GuiPicTabsDesc, GuiPicTabsItem, VIEWBAR_TABS> viewbar_tabs;
extern GuiCanvasDesc viewbar_frame;     // the frame lines and the strip
extern GuiCanvasDesc viewbar_preview;   // the marks and the preview's mouse

// Makes the pictures and the window at the preview (cell 20 x gui_preview_column, 0),
// registers and shows it. Once; later calls do nothing.
void viewbar_build();

// A clicked tab: screen_mode from the tab table (outside 0..8 leaves it), view_mode_changed
// and the frame's redraw.
void viewbar_select(int32_t tab);
// Key presses of the GUI input: F1..F8 (scan codes 59..66) choose tabs 0..7 unless already
// selected; F12 (88) flips gui_spare_toggle and asks a full GUI redraw when that clears it.
void viewbar_keys();
// Colour (0x00RRGGBB) of the frame in a mode; mode 7 has none of its own (0).
uint32_t viewbar_mode_colour(uint8_t mode);
// Into the GUI render target, (x, y) the preview's top-left pixel: the strip at (0, y + 488)
// unless the mode just changed, then columns x + 641 and x + 642 from y to y + 481 and rows
// y + 481 (x to x + 640) and y + 482 (x to x + 642) in the mode's colour; in mode 7 each
// line in two interleaved dotted colours. Clears view_mode_changed.
void viewbar_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* descriptor);
// The views' mouse marks over the preview (and the source thumbnails while they are shown);
// keeps the widget redrawing.
void preview_marks_draw(int32_t x, int32_t y, GuiCanvasDesc* descriptor);
// A press on the preview holds the pointer for it until the buttons are up again.
void preview_mouse(int32_t x, int32_t y, GuiCanvasDesc* descriptor);
// Every refresh while the mouse is over a preview keeps the marks redrawing.
void preview_marks_watch(int32_t bit);

// Window, pictures and the marks' first-call proportions back to the start (tests only).
void viewbar_reset_for_test();
