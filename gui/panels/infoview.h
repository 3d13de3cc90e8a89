// "INFOVIEW": a 19 x 6 cell window with five pages chosen by tabs: a live colour histogram of
// the output, an empty page, the replay events that are due, the engine log (wheel scrolls),
// and the newest MIDI controller events. Each text page redraws only when what it shows
// changed; the histogram every frame.
//
// Threads: the GUI thread (the core thread in a run).
#pragma once
#include <array>
#include <cstdint>

#include "core/picture.h"

struct GuiWindow;
struct GuiCanvasDesc;

extern GuiWindow infoview_window;
extern int32_t infoview_page;    // 0..4
extern int64_t infoview_seen;    // list position the content last drew; -1 forces a redraw
extern int32_t infoview_scroll;  // newest log lines the log page skips, at least 0
extern Picture infoview_text_picture, infoview_graph_picture, infoview_tab_picture;
extern std::array<uint8_t, 148> infoview_bin_columns;
extern std::array<uint8_t, 34 * 34> infoview_level_ramp;

void infoview_build();
void infoview_select_page(int32_t index);
// bit 2: refresh, bit 4: input (the pointer over the window).
void infoview_watch(int32_t bit);
void infoview_background(int32_t x, int32_t y, GuiCanvasDesc* desc);
void infoview_content(int32_t x, int32_t y, GuiCanvasDesc* desc);
// The content widget's redraw counter (tests).
int32_t infoview_content_countdown();
void infoview_reset_for_test();
