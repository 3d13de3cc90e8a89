// Panel focus: the posteffect layer the panels edit and the slot page each source page shows,
// their keys (Alt+F5..F8 layers, Alt+F1..F4 pages, with Ctrl the right page) and the lock that
// keeps the layer and the left page together.
//
// Threads: the core thread (the GUI passes).
#pragma once
#include <cstdint>

struct GuiWindow;

// The layer windows (0-2 the source layers, 3 the master); null until built.
extern GuiWindow* pe_layer_windows[4];
extern uint8_t gui_focus_lock;  // the layer and the left source page move together
extern uint8_t gui_two_panels;  // the right source page is shown too
// The items the selection lists mark: the layer, the left and the right page.
extern int32_t pe_layer_list_item;
extern int32_t source_page_list_item[2];

// n 0-3 selects layer n; n + 4 does the same for the list itself or a linked selector (no link back).
void pe_gui_select_channel(int32_t n);
void pe_gui_channel_keys();
// i 0-4 selects that left page (4 the tool slot); i + 5 as a linked call.
void source_page_select_left(int32_t i);
// i 0-3 a source page, 4 the right tool slot (5); i + 5 as a linked call.
void source_page_select_right(int32_t i);
void source_page_keys();

// Focus back to its start (tests only).
void panel_focus_reset_for_test();
