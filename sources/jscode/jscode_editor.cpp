// The script source's code editor: grid editing, text conversions, keys and display.
#include "sources/jscode/jscode_editor.h"

#include <cstring>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "mixer/mixer.h"

JscodeEditor jscode_editors[JSCODE_EDITOR_SLOTS];

namespace {

constexpr int COLS = JSCODE_EDITOR_COLS;
constexpr int ROWS = JSCODE_EDITOR_ROWS;
constexpr int STORED = JSCODE_EDITOR_STORED_ROWS;
constexpr int FIRST_SILENT_SCAN = 0x3B;  // F1: it and every key after it never type
constexpr uint8_t CURSOR_RGB[3] = {0xA0, 0xFF, 0xA0};
constexpr uint32_t ERROR_COLOUR = 0xFF0000;
constexpr uint8_t EDITOR_FONT = 4, LABEL_FONT = 0, ERROR_FONT = 3;
constexpr int TEXT_LIMIT = 255;  // what font_print would keep of a text

JscodeEditor* editor_of(int slot) {
    return slot >= 0 && slot < JSCODE_EDITOR_SLOTS ? &jscode_editors[slot] : nullptr;
}

uint8_t& cell(JscodeEditor& e, int col, int row) { return e.cells[col * STORED + row]; }

// A cursor value into 0..n-1 (values are never negative in use; a negative one still stays
// inside the grid).
int reduce(int32_t v, int n) {
    const int r = v % n;
    return r < 0 ? r + n : r;
}

void clear_row(JscodeEditor& e, int row, int from_col = 0) {
    for (int c = from_col; c < COLS; ++c) cell(e, c, row) = 0;
}

void copy_row(JscodeEditor& e, int from, int to) {
    for (int c = 0; c < COLS; ++c) cell(e, c, to) = cell(e, c, from);
}

// Rows row + 1 .. 24 move up one; row 24 becomes empty.
void remove_row(JscodeEditor& e, int row) {
    if (row >= 0 && row < ROWS - 1)
        for (int r = row; r < ROWS - 1; ++r) copy_row(e, r + 1, r);
    clear_row(e, ROWS - 1);
}

void type_char(JscodeEditor& e, int col, int row, int character) {
    if (!e.overwrite && col < COLS - 1)
        for (int c = COLS - 2; c >= col; --c) cell(e, c + 1, row) = cell(e, c, row);
    cell(e, col, row) = static_cast<uint8_t>(character);
    ++col;
    if (col == COLS) {
        col = 0;
        ++row;  // 25 after the last cell: the next key reduces it to row 0
    }
    e.cursor_col = col;
    e.cursor_row = row;
}

void enter(JscodeEditor& e, int col, int row) {
    if (row < ROWS - 2)
        for (int r = ROWS - 2; r >= row + 1; --r) copy_row(e, r, r + 1);
    if (row < ROWS - 1) {
        clear_row(e, row + 1);
        for (int c = col; c < COLS; ++c) {
            cell(e, c - col, row + 1) = cell(e, c, row);
            cell(e, c, row) = 0;
        }
    } else {
        clear_row(e, row, col);
    }
    e.cursor_col = 0;
    e.cursor_row = row + 1 < ROWS ? row + 1 : ROWS - 1;
}

void backspace(JscodeEditor& e, int col, int row) {
    if (col >= 1) {
        for (int c = col; c < COLS; ++c) cell(e, c - 1, row) = cell(e, c, row);
        cell(e, COLS - 1, row) = 0;
        e.cursor_col = col - 1;
        e.cursor_row = row;
    } else if (row >= 1) {
        remove_row(e, row);
        e.cursor_col = COLS - 1;
        e.cursor_row = row - 1;
    } else {
        // Nothing stands before the first cell: text and cursor stay.
        e.cursor_col = 0;
        e.cursor_row = 0;
    }
}

int32_t wrap(int32_t v, int32_t last) { return v < 0 ? last : v > last ? 0 : v; }

void move_cursor(JscodeEditor& e, int dc, int dr) {
    e.cursor_col = wrap(e.cursor_col + dc, COLS - 1);
    e.cursor_row = wrap(e.cursor_row + dr, ROWS - 1);
}

// A frame coordinate that the drawing forms can take, or false when it lies far outside.
bool fits(int64_t v) { return v > -65536 && v < 65536; }

// Plain text in font 3 and in red of its own: the shared font colour is one word for every
// slot, and slots render at once.
void print_error(uint32_t* frame, int32_t x, int32_t y, const char* text) {
    const BitmapFont& f = bitmap_fonts[ERROR_FONT];
    int32_t cx = x, cy = y;
    for (int i = 0; i < TEXT_LIMIT && text[i]; ++i) {
        const int code = static_cast<uint8_t>(text[i]);
        if (code == '\n') {
            cx = x;
            cy += f.height;
            continue;
        }
        const bool inside = code >= f.first && code <= f.last;
        if (inside && cx >= 0 && cy >= 0 && cx < 65536 && cy < 65536)
            font_glyph(frame, static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), ERROR_FONT,
                       static_cast<uint8_t>(code - f.first), ERROR_COLOUR);
        cx += inside ? bitmap_font_advance(f, code - f.first) : f.width;
    }
}

}  // namespace

void jscode_editor_key(int slot, int character) {
    JscodeEditor* e = editor_of(slot);
    if (!e || character == 27) return;
    const int col = reduce(e->cursor_col, COLS), row = reduce(e->cursor_row, ROWS);
    if (character == 13)
        enter(*e, col, row);
    else if (character == 8)
        backspace(*e, col, row);
    else
        type_char(*e, col, row, character);
}

int jscode_editor_text_hook(int character, int scan, int32_t slot) {
    if (slot == selected_row && scan < FIRST_SILENT_SCAN) jscode_editor_key(slot, character);
    return 0;
}

void jscode_editor_delete_row(int slot) {
    if (JscodeEditor* e = editor_of(slot)) remove_row(*e, e->cursor_row);
}

void jscode_editor_set_text(int slot, std::string_view text) {
    JscodeEditor* e = editor_of(slot);
    if (!e) return;
    std::memset(e->cells, 0, sizeof e->cells);
    int col = 0, row = 0;
    // A line of exactly 80 characters fills its row; its line feed then ends that line and
    // opens no empty row, so a grid written out and loaded again keeps its layout.
    bool wrapped = false;
    for (const char ch : text) {
        if (row >= ROWS || ch == 0) break;
        const uint8_t b = static_cast<uint8_t>(ch);
        if (b == '\n') {
            if (!wrapped) ++row;
            col = 0;
            wrapped = false;
            continue;
        }
        cell(*e, col, row) = b;
        wrapped = false;
        if (++col == COLS) {
            col = 0;
            ++row;
            wrapped = true;
        }
    }
}

size_t jscode_editor_get_text(int slot, char* dest, size_t capacity) {
    JscodeEditor* e = editor_of(slot);
    if (!dest || capacity == 0) return 0;
    size_t n = 0;
    auto put = [&](char c) {
        if (n + 1 < capacity) dest[n++] = c;
    };
    if (e) {
        for (int r = 0; r < ROWS; ++r) {
            int length = COLS;
            while (length > 0 && cell(*e, length - 1, r) == 0) --length;
            for (int c = 0; c < length; ++c) {
                const uint8_t b = cell(*e, c, r);
                put(b < 32 ? ' ' : static_cast<char>(b));
            }
            put('\n');
        }
    }
    dest[n] = 0;
    return n;
}

bool jscode_editor_ctrl_key(int slot, uint8_t key) {
    JscodeEditor* e = editor_of(slot);
    if (!e) return false;
    switch (key) {
        case 'A': move_cursor(*e, -1, 0); return true;
        case 'D': move_cursor(*e, 1, 0); return true;
        case 'W': move_cursor(*e, 0, -1); return true;
        case 'S': move_cursor(*e, 0, 1); return true;
        case 'I': e->overwrite = e->overwrite ? 0 : 1; return true;
        case 'Y': jscode_editor_delete_row(slot); return true;
        default: return false;
    }
}

void jscode_editor_place(int slot, int32_t x, int32_t y) {
    JscodeEditor* e = editor_of(slot);
    if (!e) return;
    // The shell clamps the pointer to the frame, so both are at least 0.
    e->cursor_col = (x > 0 ? x : 0) / JSCODE_EDITOR_CELL_W;
    e->cursor_row = (y > 0 ? y : 0) / JSCODE_EDITOR_CELL_H;
}

void jscode_editor_take_keys(int slot) {
    key_text_hook = jscode_editor_text_hook;
    key_text_hook_slot = slot;
}

bool jscode_editor_release_keys(int slot) {
    if (key_text_hook != jscode_editor_text_hook) return false;
    if (slot >= 0 && key_text_hook_slot != slot) return false;
    key_text_hook = nullptr;  // the slot word stays, as a closed hook leaves it
    return true;
}

void jscode_editor_draw(int slot, uint32_t* frame, int32_t x, int32_t y, uint32_t colour, bool labels) {
    JscodeEditor* e = editor_of(slot);
    if (!e || !frame) return;
    const BitmapFont& f = bitmap_fonts[EDITOR_FONT];
    for (int r = 0; r < ROWS; ++r) {
        const int64_t gy = int64_t(y) + int64_t(JSCODE_EDITOR_CELL_H) * r;
        for (int c = 0; c < COLS; ++c) {
            const uint8_t code = cell(*e, c, r);
            if (static_cast<int8_t>(code) <= 31) continue;
            const int64_t gx = int64_t(x) + int64_t(JSCODE_EDITOR_CELL_W) * c;
            // A glyph left of or above the frame is left out whole, as the font forms do.
            if (gx < 0 || gy < 0 || gx >= 65536 || gy >= 65536 || code < f.first || code > f.last) continue;
            font_glyph2x(frame, static_cast<uint16_t>(gx), static_cast<uint16_t>(gy), EDITOR_FONT,
                         static_cast<uint8_t>(code - f.first), colour);
        }
    }
    if (reduce(time_now.load(std::memory_order_relaxed), 500) < 250) {
        const int64_t cx = int64_t(x) + int64_t(JSCODE_EDITOR_CELL_W) * e->cursor_col;
        const int64_t cy = int64_t(y) + int64_t(JSCODE_EDITOR_CELL_H) * e->cursor_row;
        const int64_t top = e->overwrite ? cy : cy + 20;
        if (fits(cx) && fits(cy))
            gfx_box_xor(frame, int32_t(cx), int32_t(top), int32_t(cx + JSCODE_EDITOR_CELL_W - 1),
                        int32_t(cy + JSCODE_EDITOR_CELL_H - 1), CURSOR_RGB);
    }
    if (labels)
        for (int r = 0; r < ROWS; ++r) {
            const int64_t ly = int64_t(y) + 12 + int64_t(JSCODE_EDITOR_CELL_H) * r;
            if (fits(int64_t(x) + 2) && fits(ly)) font_print(frame, x + 2, int32_t(ly), LABEL_FONT, "%d", r + 2);
        }
}

void jscode_overlay_draw(const JscodeOverlayView& view, uint32_t* frame, int slot) {
    if (!frame) return;
    const bool error = view.error_text && view.error_text[0];
    const uint32_t colour = (uint32_t(view.editor_colour[2]) << 16) + (uint32_t(view.editor_colour[1]) << 8) +
                            uint32_t(view.editor_colour[0]);
    if (view.editor_on) jscode_editor_draw(slot, frame, view.editor_x, view.editor_y, colour, error);
    if (error) {
        print_error(frame, 0, screen_height - 64, view.error_text);
        font_colour.store(0xFFFFFF, std::memory_order_relaxed);
    }
}

void jscode_overlay(const JscodeOverlayView& view, uint32_t* frame, int slot) {
    if (view.tfx) return;
    jscode_overlay_draw(view, frame, slot);
}
