// Combo saving: the SAVE button of the combo page turns the edited layer's parameters into a
// new combo slot at once and writes its ".cmb" file and 64 x 24 icon below
// "dat\velmora\combos\", so that the combo is loaded again on the next start; and the combo
// page on view (the edited layer's page byte, 0-8).
//
// The combo page owns the grid and the name field widgets: it installs the two redraw hooks
// at its build and reads the page through combo_page_get.
//
// Threads: the core thread (the GUI's input pass), between the panel frame's load and store
// of pe_gui_channel's set.
#pragma once
#include <cstdint>
#include <string>

constexpr int32_t COMBO_NAME_TEXT = 14;  // bytes of the name field's text (13 characters)
constexpr int32_t COMBO_DESC_TEXT = 40;  // bytes of the description field's text
constexpr int32_t COMBO_PAGES = 9;       // 450 slots in pages of 50
constexpr int32_t COMBO_GRID_FULL = -11; // a grid redraw of every cell of the page

extern char combo_name_text[COMBO_NAME_TEXT];
extern char combo_desc_text[COMBO_DESC_TEXT];
// 0 while combo_save gathers the combo file's lines (written whole at the end), else -1.
extern int combo_save_file;

// Set by the combo page: redraw cell 0-49 of the grid, or with COMBO_GRID_FULL blank the grid
// and draw the whole page on view; and redraw the name and description fields. Null: nothing
// to redraw.
extern void (*combo_grid_redraw_fn)(int32_t cell);
extern void (*combo_fields_redraw_fn)();
// The time stamp of the saved file names (DDMMYY-HHMMSS); tests hold it still.
extern std::string (*combo_save_stamp_fn)();

// SAVE: the name field's text and the edit block into the first free slot, its file and icon.
void combo_save();
// Save-line callback of the module's parameter save: the line and CR LF into the combo file.
void combo_save_line(void* context, const char* line);
// The page (0-8) of the edited layer's combo grid; setting it redraws the whole grid.
int32_t combo_page_get();
void combo_page_set(int32_t page);
