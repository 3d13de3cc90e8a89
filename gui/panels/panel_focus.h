// Panel focus: the posteffect layer the panels edit and the page its window shows, the slot
// page each source page shows, their keys (Alt+F5..F8 layers, Alt+F9..F12 layer pages,
// Alt+F1..F4 source pages, with Ctrl the right one), the lock that keeps the layer and the
// left page together, and the "FOCUS" row that carries the three lists, the lock and the keys.
//
// Threads: the core thread (the GUI passes).
#pragma once
#include <cstdint>

#include "guikit/widgets/widget_types.h"

struct GuiWindow;

constexpr int32_t PE_LAYER_COUNT = 4;  // 0-2 the source layers, 3 the master
constexpr int32_t PE_PAGE_COUNT = 5;   // SET 1, SET 2, SET 3, PIPELINE, COMBO

// The layer windows and the page windows they embed; null until built.
extern GuiWindow* pe_layer_windows[PE_LAYER_COUNT];
extern GuiWindow* pe_page_windows[PE_PAGE_COUNT];
// Per layer: the page index (0-4) and the page window its window shows.
extern int32_t pe_gui_page[PE_LAYER_COUNT];
extern GuiWindow* pe_layer_page[PE_LAYER_COUNT];
// Per layer window: the sub-window row that embeds its page and its page tab strip (the
// strip's picture is the layer windows' own).
extern GuiSubwindowDesc pe_layer_subwindow[PE_LAYER_COUNT];
extern GuiCanvasDesc* pe_layer_frame[PE_LAYER_COUNT];  // the frame under each layer's page
extern GuiItems<GuiPicTabsDesc, GuiPicTabsItem, PE_PAGE_COUNT> pe_page_tabs[PE_LAYER_COUNT];

extern uint8_t gui_focus_lock;  // the layer and the left source page move together
extern uint8_t gui_two_panels;  // the right source page is shown too

// The selection lists of the FOCUS row: the layer list (4 tabs) and the left and right source
// page lists (5 tabs each); their chosen tab is the item the focus marks.
extern GuiItems<GuiPicTabsDesc, GuiPicTabsItem, 4> focus_layer_tabs;
extern GuiItems<GuiPicTabsDesc, GuiPicTabsItem, 5> focus_page_tabs[2];
extern Picture focus_layer_picture, focus_page_picture;  // made at the row's build
extern GuiWindow focus_window;

// n 0-3 selects layer n; n + 4 does the same for the list itself or a linked selector (no link back).
void pe_gui_select_channel(int32_t n);
void pe_gui_channel_keys();
// Page i (0-4) of layer 0's window; the twins serve layers 1-3.
void pe_gui_page_select(int32_t i);
void pe_gui_page_select1(int32_t i);
void pe_gui_page_select2(int32_t i);
void pe_gui_page_select3(int32_t i);
// Alt+F9, F10, F11, F12: pages 0, 1, 2, 4 of the edited layer's window.
void pe_gui_page_keys();
// The layer window's backdrop at pixel (x, y): a black box with an outline in the layer's colour.
void pe_gui_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* descriptor);
// The edited layer's parameters back to their defaults.
void pe_gui_reset();
// The layer that receives the edited layer's output (0-2 "p1".."p3", 3 the master).
int32_t pe_plusfx_pos_get();
void pe_plusfx_pos_set(int32_t i);
// i 0-4 selects that left page (4 the tool slot); i + 5 as a linked call.
void source_page_select_left(int32_t i);
// i 0-3 a source page, 4 the right tool slot (5); i + 5 as a linked call.
void source_page_select_right(int32_t i);
void source_page_keys();

// The FOCUS row (two cell rows between the posteffects and the source windows), its tab
// pictures made here; registered and shown. Once; a second call does nothing.
void focus_window_build();

// Focus back to its start (tests only).
void panel_focus_reset_for_test();
