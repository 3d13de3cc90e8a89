// The script source's on-screen code editor: one 80 x 25 character grid per source slot,
// its editing keys, its conversions to and from script text, and its display over the
// slot's frame.
//
// Threads: keys, Ctrl commands and the keyboard hook run on the core thread in the input
// step; drawing and a script switch's reload run where the slot renders. The two never
// overlap for one slot (the render hand-over sequences them), so the grid takes no lock.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

constexpr int JSCODE_EDITOR_SLOTS = 4;        // one editor per source slot 0..3
constexpr int JSCODE_EDITOR_COLS = 80;
constexpr int JSCODE_EDITOR_ROWS = 25;        // rows shown, edited, loaded and written
constexpr int JSCODE_EDITOR_STORED_ROWS = 30; // rows 25..29 stay empty
constexpr int JSCODE_EDITOR_CELL_W = 16;      // pixels
constexpr int JSCODE_EDITOR_CELL_H = 28;      // pixels
// Bytes of a grid's text with its terminator: 25 rows of up to 80 characters and a line feed.
constexpr int JSCODE_EDITOR_TEXT_MAX = JSCODE_EDITOR_ROWS * (JSCODE_EDITOR_COLS + 1) + 1;  // 2026

struct JscodeEditor {
    // Column by column: cell (c, r) is cells[c * 30 + r]; 0 is an empty cell. Any byte may
    // stand in a cell; only 32..127 are drawn.
    uint8_t cells[JSCODE_EDITOR_COLS * JSCODE_EDITOR_STORED_ROWS];
    int32_t cursor_col;  // normally 0..79; a right click may leave more
    int32_t cursor_row;  // normally 0..24; typing past the last cell leaves 25
    int32_t overwrite;   // 0 insert, nonzero overwrite
};

// The four editors, all zero at start (empty grid, cursor 0,0, insert); nothing resets them.
extern JscodeEditor jscode_editors[JSCODE_EDITOR_SLOTS];

// One typed character (8 Backspace, 13 Enter, 27 Esc, else a printable code) into the
// slot's grid. A slot outside 0..3 is ignored.
void jscode_editor_key(int slot, int character);
// The keyboard hook form (mixer/mixer.h's KeyTextHook): acts only for the selected row's
// slot and for scan codes below 0x3B (F1 and the keys after it never type). Returns 0.
int jscode_editor_text_hook(int character, int scan, int32_t slot);
// Removes the cursor's row; rows below move up, row 24 becomes empty; the cursor stays.
void jscode_editor_delete_row(int slot);
// Loads a text into the grid: every cell emptied, a line feed ends a row, any other byte
// fills the next cell (a row longer than 80 continues on the next one), loading stops at
// row 25 or at the text's end (its first zero byte included). Cursor and mode stay.
void jscode_editor_set_text(int slot, std::string_view text);
// Writes the grid as 25 lines, each ended by a line feed, trailing empty cells trimmed and
// cells below 32 written as blanks, then a zero byte. Returns the length without the zero.
// `capacity` is the destination's size; JSCODE_EDITOR_TEXT_MAX always suffices, a smaller
// destination gets the text cut to capacity - 1 bytes (still terminated).
size_t jscode_editor_get_text(int slot, char* dest, size_t capacity);

// Ctrl+A, D, W, S (cursor moves that wrap), I (insert / overwrite) and Y (row removal), by
// the key's virtual key code ('A'..'Z'). Returns true when the key is one of them.
bool jscode_editor_ctrl_key(int slot, uint8_t key);
// A right click at frame pixel (x, y): the cursor to column x / 16, row y / 28, not limited.
void jscode_editor_place(int slot, int32_t x, int32_t y);

// The keyboard goes to this slot's editor (the one hook of the program; the last setter
// keeps it).
void jscode_editor_take_keys(int slot);
// Clears the hook when an editor holds it: slot 0..3 only when that slot's editor does
// (a slot closing), -1 when any slot's editor does (an editor closed by Ctrl+C). Another
// holder, such as the command prompt, keeps its keys. Returns true when it cleared.
bool jscode_editor_release_keys(int slot);

// Draws one editor into a screen-size frame at pixel origin (x, y): glyphs of font 4 doubled
// in 0xRRGGBB `colour`, the blinking cursor (time_now), and with `labels` the row numbers
// 2..26 in the font colour in force.
void jscode_editor_draw(int slot, uint32_t* frame, int32_t x, int32_t y, uint32_t colour, bool labels);

// What the editor display reads of a slot's parameter block.
struct JscodeOverlayView {
    uint8_t editor_on;             // the editor is shown
    uint8_t tfx;                   // 1: the frame run draws the display, the overlay nothing
    int32_t editor_colour[3];      // blue, green, red 0..255
    int32_t editor_x, editor_y;    // pixel origin of the grid
    const char* error_text;        // the slot's last script error; empty or null = none
};
// The slot's whole display: the editor while it is on (labels when there is an error), the
// error text in red (font 3, at 0, screen_height - 64) printed as plain text; the font
// colour is white afterwards.
void jscode_overlay_draw(const JscodeOverlayView& view, uint32_t* frame, int slot);
// MSG_OVERLAY: nothing while tfx is set, else jscode_overlay_draw.
void jscode_overlay(const JscodeOverlayView& view, uint32_t* frame, int slot);
