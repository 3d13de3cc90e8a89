// The GUI's text grid: 8 x 8-pixel cells holding a glyph code and a colour byte, printed
// through GUI texts with inline colour, character and attribute codes, and drawn into the
// GUI picture only where a cell changed or was forced.
//
// Nothing is ever written outside the grid: printing left of column 0 loses those cells,
// rectangles are clipped to the grid.
//
// Threads: the GUI thread only (the main thread on the launch road, the core thread in the
// engine). Printing and rendering must never run at the same time; nothing here is locked.
#pragma once
#include <cstdint>

#include "core/picture.h"

constexpr int32_t GUI_CELL = 8;                 // pixels a cell, both ways
constexpr uint8_t GUI_CELL_EMPTY = 0xFF;        // glyph code of an empty cell
constexpr int32_t GUI_TEXT_MAX = 1024;          // bytes of a formatted GUI text, terminator included
constexpr uint8_t GUI_ATTR_COUNT_MASK = 0x3F;   // redraw count: renders in which the cell is drawn
constexpr uint8_t GUI_ATTR_BLEND = 0x40;        // with see-through: background mixed from frame_output
constexpr uint8_t GUI_ATTR_SEE_THROUGH = 0x80;  // clear glyph bits keep the picture's pixels

// Grid size, fixed by gui_font_init (128 x 96 and no planes before it).
extern int32_t gui_grid_cols;
extern int32_t gui_grid_rows;
extern int32_t gui_grid_cells;

// The five planes, gui_grid_cells bytes each; cell (x, y) is byte y * gui_grid_cols + x.
extern uint8_t* gui_grid_chars;          // glyph code, GUI_CELL_EMPTY for none
extern uint8_t* gui_grid_colours;        // high nibble background index, low nibble foreground
extern uint8_t* gui_grid_shown_chars;    // what the last render took
extern uint8_t* gui_grid_shown_colours;
extern uint8_t* gui_grid_attrs;          // GUI_ATTR_* bits

// Colour tables, 0x00RRGGBB.
extern uint32_t gui_fg_colours[16];
extern uint32_t gui_bg_colours[16];

// The GUI font: 256 glyphs of 8 row bytes, bit 7 leftmost; null until loaded. When the font
// is missing or short, glyphs stay blank (logged once) and the grid still works.
extern const uint8_t* gui_font;
// 256 outlined 10 x 10 grey pictures, one per glyph: 255 on the glyph, 1 around it.
extern Picture gui_glyph_pics[256];

// Loads the font, sizes and fills the planes for a width x height picture and builds the
// glyph pictures. Called once by the GUI start; a second call resizes the planes.
void gui_font_init(int32_t width, int32_t height);
// Builds gui_glyph_pics from 2048 bytes of glyph rows (also for tests with their own font).
void gui_glyph_pics_build(const uint8_t* glyphs);
// Uses these glyph rows (2048 bytes, kept by the caller) instead of the font file.
void gui_font_use(const uint8_t* glyphs);

void gui_set_fg_colour(int32_t index, uint32_t rgb);
void gui_set_bg_colour(int32_t index, uint32_t rgb);

// Prints a GUI text (printf format and arguments) into row y from column x.
void gui_printf(int32_t x, int32_t y, const char* format, ...) __attribute__((format(printf, 3, 4)));
// Prints an already formatted GUI text: the inline codes are read, '%' is not.
void gui_print_text(int32_t x, int32_t y, const char* text);
// Cells a text takes by the counting rule: colour codes 0, character codes 1, every other
// byte 1 (caret codes are not recognised, so "^A" counts 2).
int32_t gui_text_length(const char* text);
// Capitals, then digits outside character codes as glyphs 1..9 and 10 for '0'.
void gui_text_upper_digits(char* text);

// Cell rectangles; the parts outside the grid are dropped.
void gui_grid_fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t character, uint8_t colour);
void gui_grid_clear_rect(int32_t x, int32_t y, int32_t w, int32_t h);
void gui_grid_invalidate(int32_t x, int32_t y, int32_t w, int32_t h);
void gui_grid_shade_rect(int32_t x, int32_t y, int32_t w, int32_t h);

// Draws the cells due into a 32-bit picture of at least gui_grid_cols x gui_grid_rows cells
// (pitch in bytes), then the text cursor. Reports drawn cells to the dirty list while
// tgt_dirty_on is set.
void gui_grid_render(uint32_t* pixels, int32_t pitch);
// The cells due filled with their background colour only (no glyphs, no dirty report).
void gui_grid_render_bg(uint32_t* pixels, int32_t pitch);

// Planes released, tables and sizes back to the start values (tests only).
void gui_grid_reset_for_test();
