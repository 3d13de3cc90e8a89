// The screen view bar around the GUI's preview: the nine view tabs and the keys F1..F8 choose
// the picture the preview shows (screen_mode), and a two-pixel frame in the mode's colour
// marks the preview's right and bottom edges.
//
// Threads: the GUI thread.
#pragma once
#include <cstdint>

constexpr int32_t VIEWBAR_TABS = 9;
// Screen mode of each tab.
extern const uint8_t viewbar_tab_modes[VIEWBAR_TABS];

extern int32_t viewbar_tab;          // the tab list's selected tab, 0..8
extern uint8_t view_mode_changed;    // set by a change of mode, cleared by the frame drawing
extern uint8_t gui_spare_toggle;     // flipped by F12

// A clicked tab: screen_mode from the tab table (outside 0..8 leaves it) and view_mode_changed.
void viewbar_select(int32_t tab);
// Builds and shows the tab list's window under the preview, whose left cell is `x`; once.
void viewbar_window_build(int32_t x);
// Frees the tab list's window so that it can be built again (tests only).
void viewbar_window_reset_for_test();
// A key press by scan code: F1..F8 (59..66) choose tabs 0..7 unless already selected; F12 (88)
// flips gui_spare_toggle and asks a full GUI redraw when that clears it. Returns 1 when the
// key was one of these.
int32_t viewbar_key(uint8_t scan);
// Colour (0x00RRGGBB) of the frame in a mode; mode 7 has none of its own (0).
uint32_t viewbar_mode_colour(uint8_t mode);
// The frame lines at the preview whose top-left pixel is (x, y) in a picture with the pitch
// in bytes: columns x + 641 and x + 642 from y to y + 481, rows y + 481 (x to x + 640) and
// y + 482 (x to x + 642); in mode 7 each line in two interleaved dotted colours. Clears
// view_mode_changed.
void viewbar_frame_draw(uint32_t* picture, int32_t pitch, int32_t x, int32_t y);
