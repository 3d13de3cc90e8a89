// The posteffects combo page: a grid of 50 cells a page over the 450 combo slots, where a
// click on an icon applies the combo to the edited layer and right clicks mark combos for the
// layer's auto-change selection or for deletion, with the layer's auto-change and crossfade
// switches below it. The page holds no state of its own: marks, switches, times and the shown
// page (combo_page_get / combo_page_set) are the edited layer's ComboAutochange record
// (pe_gui_channel). The name field and SAVE are combo saving's (gui/panels/pe_combo_save.h);
// the table's first use installs the grid and field redraws that saving asks for.
//
// Threads: the core thread (the GUI passes). Writes to a layer's set take that layer's
// pe_set_locks entry, since render workers read the set.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "gui/panels/mixer_windows.h"
#include "guikit/widgets/widget_types.h"

constexpr int32_t COMBO_PAGE_ROWS = 17;

// The page's layout table (COMBO_PAGE_ROWS rows and the end row), descriptors set up on first use.
const GuiRow* combo_page_table();

// Descriptors other code reaches: the grid (its hover fields at -11 and its countdown redraw
// every cell), the frame that blanks the grid area, and the crossfade position fader.
extern GuiThumbGridDesc combo_grid;
extern GuiCanvasDesc combo_grid_clear_frame;
extern GuiFaderDesc combo_fade_fader;
// Set when the shown page changes: the grid area is blanked over the next redraw passes.
extern uint8_t combo_grid_clear;
// The mark arrows (three 3-pixel tiles at x 0, 3, 6) and the selection overlay, loaded by name
// at the first cell draw; a missing picture is logged once and its part is left out.
extern Picture combo_seln_picture, combo_sel_picture;

// Redraws cell 0-49 of the grid; -11 blanks the grid area and redraws every cell.
void combo_grid_redraw(int32_t cell);
// The slot that cell i (0-49) of the shown page addresses; -1 for no cell or no edited layer.
int32_t combo_cell_slot(int32_t i);

// Grid callbacks: hit zones 0 none, 1 icon, 2 name label; button 0 left, 1 right.
int32_t combo_cell_used(int32_t i);
void combo_cell_draw(int32_t i, int32_t used, int32_t x, int32_t y, int32_t hover);
int32_t combo_cell_hit(int32_t i, int32_t x, int32_t y);
void combo_cell_click(int32_t i, int32_t zone, int32_t button);

// Frees the combos of the shown page that carry the edited layer's delete mark. A crossfade
// toward a freed slot is stopped and every layer forgets the slot's marks before the memory goes.
void combo_delete_marked();
// Draw and refresh hook: the position fader is live only while a manual crossfade runs.
void combo_fade_watch(int32_t bit);
// Page frame callbacks (pixel origin, cell origin). The outer frame's cells clear through the
// panels' shared gui_panel_clear_cells.
void combo_frame_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);
void combo_grid_clear_draw(int32_t x, int32_t y, GuiCanvasDesc* desc);
void combo_grid_clear_cells(int32_t cx, int32_t cy, GuiCanvasDesc* desc);

// Getters and setters over the edited layer's record (0 and nothing without one).
int32_t combo_autochange_get();
void combo_autochange_set(int32_t on);  // on: restarts from the first step
int32_t combo_autochange_time_get();
void combo_autochange_time_set(int32_t time);
int32_t combo_autochange_mode_get();
void combo_autochange_mode_set(int32_t mode);
int32_t combo_fade_get();
void combo_fade_set(int32_t on);
int32_t combo_fade_time_get();
void combo_fade_time_set(int32_t time);
int32_t combo_manual_get();
void combo_manual_set(int32_t on);  // off: a running crossfade stops at position 0
int32_t combo_delux_get();
void combo_delux_set(int32_t on);

// The name field shows its text again.
void combo_fields_redraw();

// Descriptors, pictures and the redraw hooks back to the start (tests only).
void combo_page_reset_for_test();
