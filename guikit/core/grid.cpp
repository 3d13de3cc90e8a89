// The GUI text grid: planes, GUI text printing with its inline codes, rectangles, the
// render of the cells due, the font and the outlined glyph pictures.
#include "guikit/core/grid.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/gui_dirty.h"
#include "gfx/picture.h"
#include "gfx/raster/rowfill.h"
#include "gfx/target.h"

namespace {

// The grid's size before the first gui_font_init: 128 x 96 cells of 8 pixels, or 1024 x 768. The
// planes are still null then, so printing and rendering do nothing.
constexpr int32_t START_COLS = 128;
constexpr int32_t START_ROWS = 96;
// One byte per glyph row, with the highest bit as the leftmost pixel. Glyph n starts at byte 8 *
// n.
constexpr int32_t FONT_BYTES = 2048;  // 256 glyphs of 8 rows
constexpr int32_t GLYPH_PIC = 10;     // outlined glyph pictures are 10 x 10
constexpr char FONT_NAME[] = "velmora\\gui\\guidev7.fnt";

constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

// Foreground colours, picked by the low four bits of a cell's colour byte; the high four bits pick
// from START_BG. Colour 0x21 is therefore entry 1 here, orange, on background entry 2, grey.
constexpr uint32_t START_FG[16] = {
    rgb(255, 255, 255), rgb(255, 160, 0),   rgb(160, 224, 255), rgb(160, 255, 205),
    rgb(207, 228, 119), rgb(208, 208, 208), rgb(255, 236, 171), rgb(0, 0, 0),
    rgb(209, 253, 251), rgb(255, 11, 200),  rgb(241, 196, 75),  rgb(186, 255, 0),
    rgb(114, 147, 112), rgb(255, 255, 255), rgb(255, 224, 224), rgb(128, 128, 128),
};
constexpr uint32_t START_BG[16] = {
    rgb(0, 0, 0),     rgb(192, 128, 0),   rgb(128, 128, 128), rgb(255, 160, 0),
    rgb(255, 0, 0),   rgb(0, 255, 0),     rgb(0, 0, 255),     rgb(255, 255, 255),
    rgb(192, 0, 0),   rgb(0, 128, 0),     rgb(0, 0, 192),     rgb(0, 160, 255),
    rgb(198, 0, 255), rgb(0, 0, 0),       rgb(192, 192, 192), rgb(232, 232, 232),
};

// Glyph rows used while no font is loaded: every glyph blank, backgrounds still drawn.
const uint8_t blank_font[FONT_BYTES] = {};

uint8_t* font_file = nullptr;   // the loaded file, kept for the program's life
int32_t font_file_size = 0;
bool font_missing_logged = false;
const uint8_t* font_override = nullptr;  // glyph rows given by gui_font_use

// Never null, so the render and the glyph pictures need no test for a missing font.
const uint8_t* glyph_rows() { return gui_font ? gui_font : blank_font; }

// Hands gui_grid_cells back as the size of each plane, so it must run before that count changes.
void free_planes() {
    uint8_t** planes[] = {&gui_grid_chars, &gui_grid_colours, &gui_grid_shown_chars, &gui_grid_shown_colours,
                          &gui_grid_attrs};
    for (uint8_t** plane : planes) {
        free_mem(*plane, static_cast<size_t>(gui_grid_cells), true);
        *plane = nullptr;
    }
}

uint8_t redraw_bits() { return static_cast<uint8_t>(gui_redraw_count) & GUI_ATTR_COUNT_MASK; }

// A changed cell: its redraw count restarts and the shown planes take its content.
inline void mark_changed(int32_t i) {
    // Keeps the two flag bits and sets the count afresh. Each render draws a due cell once and
    // lowers its count, so one change is drawn in that many successive renders.
    gui_grid_attrs[i] = static_cast<uint8_t>((gui_grid_attrs[i] & 0xC0) | redraw_bits());
    gui_grid_shown_chars[i] = gui_grid_chars[i];
    gui_grid_shown_colours[i] = gui_grid_colours[i];
}

// Given to the cursor blink calls as their way to make a cell due again. Cells outside the grid
// are ignored.
void mark_cell(int32_t x, int32_t y) {
    if (!gui_grid_attrs || x < 0 || y < 0 || x >= gui_grid_cols || y >= gui_grid_rows) return;
    mark_changed(y * gui_grid_cols + x);
}

// The part of a cell rectangle inside the grid; false when nothing is left.
bool clip_rect(int32_t& x, int32_t& y, int32_t& w, int32_t& h) {
    if (!gui_grid_chars) return false;
    // The sums are 64-bit, so a huge w or h cannot overflow. A rectangle at x -2 with w 5 becomes
    // x 0 with w 3.
    const int64_t x1 = std::max<int64_t>(x, 0), y1 = std::max<int64_t>(y, 0);
    const int64_t x2 = std::min<int64_t>(int64_t{x} + w, gui_grid_cols);
    const int64_t y2 = std::min<int64_t>(int64_t{y} + h, gui_grid_rows);
    if (x2 <= x1 || y2 <= y1) return false;
    x = static_cast<int32_t>(x1), y = static_cast<int32_t>(y1);
    w = static_cast<int32_t>(x2 - x1), h = static_cast<int32_t>(y2 - y1);
    return true;
}

void report(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (tgt_dirty_on) gui_dirty_add(GUI_CELL * x, GUI_CELL * y, GUI_CELL * w, GUI_CELL * h);
}

bool is_hex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
uint8_t hex_value(char c) {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    return static_cast<uint8_t>(c - 'A' + 10);
}

// The C library's atoi over at most 8 characters (so no overflow): blanks, a sign, digits.
int32_t code_number(const char* s, int32_t n) {
    int32_t i = 0;
    while (i < n && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < n && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    int32_t v = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0');
    return negative ? -v : v;
}

// A code between two marks, from p (just after the opening mark): up to 8 characters until
// the closing mark or the end. `next` is where reading goes on; `closed` says whether the
// mark closed it (an unclosed code of 8 characters also skips the character after them).
struct Code {
    // Points into the printed text and is not terminated there; only `length` characters belong to
    // the code.
    const char* body;
    int32_t length;
    const char* next;
    bool closed;
    bool at_end;  // the text ended inside the code
};
// For "~65~B" p stands on the 6: length becomes 2, closed is set and next points at the B. At the
// end of the text next stays on the terminator, so a caller cannot run past it.
Code read_code(const char* p, char mark) {
    Code c{p, 0, p, false, false};
    while (c.length < 8 && p[c.length] != 0 && p[c.length] != mark) ++c.length;
    const char* after = p + c.length;
    if (*after == mark) {
        c.closed = true;
        c.next = after + 1;
    } else if (*after == 0) {
        c.at_end = true;
        c.next = after;
    } else {
        c.next = after + 1;  // the 8th character was not followed by the mark: skip one more
    }
    return c;
}

}  // namespace

int32_t gui_grid_cols = START_COLS;
int32_t gui_grid_rows = START_ROWS;
int32_t gui_grid_cells = START_COLS * START_ROWS;
// Cells lie row by row, at y * gui_grid_cols + x. The first two planes hold the wanted content and
// the shown planes what the render last took over; a difference between them makes a cell due. The
// attribute byte holds the redraw count and the see-through and blend flags.
uint8_t* gui_grid_chars = nullptr;
uint8_t* gui_grid_colours = nullptr;
uint8_t* gui_grid_shown_chars = nullptr;
uint8_t* gui_grid_shown_colours = nullptr;
uint8_t* gui_grid_attrs = nullptr;
uint32_t gui_fg_colours[16] = {};
uint32_t gui_bg_colours[16] = {};
const uint8_t* gui_font = nullptr;
Picture gui_glyph_pics[256];

namespace {
// The colour tables hold their start values before any GUI start.
struct ColourStart {
    // Runs during static initialisation, so the tables are filled before main starts.
    ColourStart() {
        std::memcpy(gui_fg_colours, START_FG, sizeof START_FG);
        std::memcpy(gui_bg_colours, START_BG, sizeof START_BG);
    }
} colour_start;
}  // namespace

// Keeps the pointer and copies nothing, so the glyph rows must outlive their use. The outlined
// pictures change only when gui_glyph_pics_build runs.
void gui_font_use(const uint8_t* glyphs) {
    font_override = glyphs;
    gui_font = glyphs;
}

// Each 8 x 8 glyph sits one pixel in from the edges of its 10 x 10 picture, which leaves room for
// the outline. Glyph pixels are 255 and outline pixels 1. A picture that cannot be allocated is
// skipped and the others are still built.
void gui_glyph_pics_build(const uint8_t* glyphs) {
    for (int32_t n = 0; n < 256; ++n) {
        Picture& pic = gui_glyph_pics[n];
        if (!pic_alloc8(pic, GLYPH_PIC, GLYPH_PIC)) continue;
        uint8_t* px = pic.pixels;
        for (int32_t r = 0; r < 8; ++r)
            for (int32_t c = 0; c < 8; ++c)
                if ((glyphs[8 * n + r] >> (7 - c)) & 1) px[(1 + r) * GLYPH_PIC + 1 + c] = 255;
        // The outline: above, left, above-left, right, below and below-right of the glyph.
        static constexpr int32_t around[6][2] = {{0, -1}, {-1, 0}, {-1, -1}, {1, 0}, {0, 1}, {1, 1}};
        for (int32_t y = 0; y < GLYPH_PIC; ++y)
            for (int32_t x = 0; x < GLYPH_PIC; ++x) {
                // Only glyph pixels spread. Outline pixels set earlier in the same pass hold 1, so
                // the outline stays one pixel wide.
                if (px[y * GLYPH_PIC + x] != 255) continue;
                for (const auto& d : around) {
                    const int32_t ax = x + d[0], ay = y + d[1];
                    if (ax < 0 || ay < 0 || ax >= GLYPH_PIC || ay >= GLYPH_PIC) continue;
                    uint8_t& v = px[ay * GLYPH_PIC + ax];
                    if (v == 0) v = 1;
                }
            }
    }
}

void gui_font_init(int32_t width, int32_t height) {
    // Glyph rows set by gui_font_use win over the file, which is then not loaded at all.
    if (font_override) {
        gui_font = font_override;
    } else if (!font_file) {
        uint8_t* buffer = nullptr;
        const int32_t size = load_file(FONT_NAME, &buffer, false);
        // A longer file is accepted and only its first 2048 bytes serve as glyphs. A short one is
        // released again, and since font_file stays null the next call tries to load once more.
        // The log line appears only the first time.
        if (size >= FONT_BYTES) {
            font_file = buffer;
            font_file_size = size;
            gui_font = font_file;
        } else {
            if (size >= 0) free_file(buffer, size);
            if (!font_missing_logged) log_printf("GUI font missing or short: %s", FONT_NAME);
            font_missing_logged = true;
            gui_font = nullptr;
        }
    }

    // The old planes go while gui_grid_cells still holds the size they were allocated with.
    free_planes();
    // Pixels that do not fill a whole cell are dropped: a width of 1030 gives 128 columns.
    gui_grid_cols = std::max(width, 0) / GUI_CELL;
    gui_grid_rows = std::max(height, 0) / GUI_CELL;
    gui_grid_cells = gui_grid_cols * gui_grid_rows;
    const size_t n = static_cast<size_t>(gui_grid_cells);
    if (n > 0) {
        uint8_t** planes[] = {&gui_grid_chars, &gui_grid_colours, &gui_grid_shown_chars, &gui_grid_shown_colours,
                              &gui_grid_attrs};
        bool ok = true;
        // The allocation stands before `&& ok`, so it is tried for every plane even after one has
        // failed. On failure all are released and the grid gets size 0.
        for (uint8_t** plane : planes) ok = alloc_mem(plane, n, true) && ok;
        if (!ok) {
            free_planes();
            gui_grid_cols = gui_grid_rows = gui_grid_cells = 0;
        } else {
            // Both character planes start alike, so an untouched grid shows no changed characters
            // to the first render.
            std::memset(gui_grid_chars, GUI_CELL_EMPTY, n);
            std::memset(gui_grid_shown_chars, GUI_CELL_EMPTY, n);
        }
    }
    gui_glyph_pics_build(glyph_rows());
}

// The index wraps at 16. A new colour shows in a cell only when that cell is next drawn, because
// this marks nothing as due.
void gui_set_fg_colour(int32_t index, uint32_t rgb) { gui_fg_colours[index & 15] = rgb; }
void gui_set_bg_colour(int32_t index, uint32_t rgb) { gui_bg_colours[index & 15] = rgb; }

// Colour and modes start afresh with every call, so no code carries over to the next text. Text
// does not wrap: it ends at the right edge. Nothing is drawn here, as gui_grid_render finds the
// changed cells by comparing planes.
void gui_print_text(int32_t x, int32_t y, const char* text) {
    if (!gui_grid_chars || !text || y < 0 || y >= gui_grid_rows) return;
    uint8_t colour = 0;
    bool see_through = false, redraw = false, upper = false, digits = false;
    int32_t i = 0;
    const char* p = text;
    // One cell; columns left of the grid lose theirs.
    auto write = [&](uint8_t glyph) {
        const int32_t cx = x + i;
        ++i;
        // The column is counted although nothing is written, so "abc" printed at x -2 puts its c
        // in column 0.
        if (cx < 0) return;
        const int32_t at = y * gui_grid_cols + cx;
        gui_grid_chars[at] = glyph;
        gui_grid_colours[at] = colour;
        // The see-through flag is set or cleared with each cell. The count is touched only after
        // "^+", which makes a cell due even when its content is the same; other text is redrawn
        // only where it changed.
        gui_grid_attrs[at] = static_cast<uint8_t>((gui_grid_attrs[at] & 0x7F) | (see_through ? GUI_ATTR_SEE_THROUGH : 0) |
                                                  (redraw ? redraw_bits() : 0));
    };
    while (*p) {
        // One pass of the loop writes at most one cell, so this single test keeps every write
        // within the row.
        if (int64_t{x} + i >= gui_grid_cols) break;
        const char c = *p;
        if (c == '^') {
            const char code = p[1];
            // A lone "^" at the end of the text prints nothing. Stepping over two characters here
            // would pass the terminator.
            if (code == 0) break;
            p += 2;
            // An unknown code is swallowed without taking a cell.
            switch (code) {
                case '+': redraw = true; break;
                case '-': redraw = false; break;
                case '0': see_through = true; break;
                case '1': see_through = false; break;
                case 'A': upper = true; break;
                case 'a': upper = false; break;
                case 'O': digits = true; break;
                case 'o': digits = false; break;
                case '^': write('^'); break;
                default: break;
            }
        } else if (c == '~') {
            if (p[1] == '~') {
                write('~');
                p += 2;
                continue;
            }
            const Code code = read_code(p + 1, '~');
            // "~65~" writes glyph 65, and "~300~" writes 44 because only the low eight bits count.
            // An unclosed code writes glyph 1. Glyph 0, which would end a string, can be printed
            // as "~0~".
            write(code.closed ? static_cast<uint8_t>(code_number(code.body, code.length) & 0xFF) : 1);
            if (code.at_end) break;
            p = code.next;
        } else if (c == '#') {
            if (p[1] == '#') {
                write('#');
                p += 2;
                continue;
            }
            const Code code = read_code(p + 1, '#');
            // "#21#" sets background 2 and foreground 1. Characters after the second are ignored,
            // and a code shorter than two leaves the colour as it was.
            if (code.length >= 2) {
                const uint8_t high = is_hex(code.body[0]) ? hex_value(code.body[0]) : (colour & 0x0F);
                const uint8_t low = is_hex(code.body[1]) ? hex_value(code.body[1]) : 0;
                colour = static_cast<uint8_t>(high << 4 | low);
            }
            if (code.at_end) break;
            p = code.next;
        } else {
            uint8_t glyph = static_cast<uint8_t>(c);
            // In this mode the digits select glyphs 0 to 9 in place of the character codes 48 to
            // 57, so '7' prints glyph 7.
            if (digits && glyph >= '0' && glyph <= '9') glyph = static_cast<uint8_t>(glyph - '0');
            if (upper && glyph >= 'a' && glyph <= 'z') glyph = static_cast<uint8_t>(glyph - 32);
            write(glyph);
            ++p;
        }
    }
}

// The formatted text still goes through the inline codes, so a "#", "~" or "^" in an argument is
// read as one. Output longer than the buffer is cut.
void gui_printf(int32_t x, int32_t y, const char* format, ...) {
    char text[GUI_TEXT_MAX];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    gui_print_text(x, y, text);
}

int32_t gui_text_length(const char* text) {
    if (!text) return 0;
    int32_t n = 0;
    const char* p = text;
    while (*p) {
        // Uses read_code as the printing does, so both agree on where a "~" or "#" code ends.
        // "#21#AB~7~" gives 3: no cell for the colour, two letters and one glyph.
        if ((*p == '~' || *p == '#') && p[1] == *p) {
            ++n;
            p += 2;
        } else if (*p == '~' || *p == '#') {
            const Code code = read_code(p + 1, *p);
            if (*p == '~') ++n;
            if (code.at_end) break;
            p = code.next;
        } else {
            ++n;
            ++p;
        }
    }
    return n;
}

void gui_text_upper_digits(char* text) {
    if (!text) return;
    for (char* p = text; *p; ++p)
        if (*p >= 'a' && *p <= 'z') *p = static_cast<char>(*p - 32);
    // Digits between "~" marks must stay readable as numbers, so they are left alone. Elsewhere
    // '1' to '9' become 1 to 9, and '0' becomes 10 because a zero byte would end the string:
    // "a0~12~" turns into "A", the byte 10 and "~12~".
    bool inside_code = false;
    for (char* p = text; *p; ++p) {
        if (*p == '~') {
            inside_code = !inside_code;
        } else if (!inside_code && *p >= '0' && *p <= '9') {
            *p = *p == '0' ? 10 : static_cast<char>(*p - '0');
        }
    }
}

void gui_grid_fill_rect(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t character, uint8_t colour) {
    if (!clip_rect(x, y, w, h)) return;
    for (int32_t r = y; r < y + h; ++r)
        for (int32_t c = x; c < x + w; ++c) {
            const int32_t i = r * gui_grid_cols + c;
            gui_grid_chars[i] = character;
            gui_grid_colours[i] = colour;
            // Drops the see-through and blend flags, so the filled cells are drawn opaque. The
            // render sets the count again when it finds the difference.
            gui_grid_attrs[i] = 0;
            // Both shown planes differ from the content, so the next render draws the cell.
            gui_grid_shown_chars[i] = character == 0 ? GUI_CELL_EMPTY : 0;
            gui_grid_shown_colours[i] = colour ^ 0xFF;
        }
    report(x, y, w, h);
}

void gui_grid_clear_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!clip_rect(x, y, w, h)) return;
    for (int32_t r = y; r < y + h; ++r)
        for (int32_t c = x; c < x + w; ++c) {
            const int32_t i = r * gui_grid_cols + c;
            // Content and shown planes get the same values, so clearing makes no cell due and
            // leaves the pixels as they are. A caller that wants them gone clears the picture too,
            // as gui_frame_vj does on a rebuild.
            gui_grid_chars[i] = gui_grid_shown_chars[i] = GUI_CELL_EMPTY;
            gui_grid_colours[i] = gui_grid_shown_colours[i] = 0;
        }
    report(x, y, w, h);
}

void gui_grid_invalidate(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!clip_rect(x, y, w, h)) return;
    // Only the shown colour is spoilt. The next render sees a difference for any content colour
    // but 0xFF and draws the cell again with its flags kept.
    for (int32_t r = y; r < y + h; ++r)
        for (int32_t c = x; c < x + w; ++c) gui_grid_shown_colours[r * gui_grid_cols + c] = 0xFF;
    report(x, y, w, h);
}

void gui_grid_shade_rect(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (!clip_rect(x, y, w, h)) return;
    for (int32_t r = y; r < y + h; ++r)
        for (int32_t c = x; c < x + w; ++c) {
            const int32_t i = r * gui_grid_cols + c;
            // Sets the full count on every call, so cells shaded each frame are blended anew each
            // frame. Empty cells get no flags and no count, which leaves the picture between the
            // texts unshaded.
            gui_grid_attrs[i] = gui_grid_chars[i] != GUI_CELL_EMPTY
                                    ? static_cast<uint8_t>(GUI_ATTR_SEE_THROUGH | GUI_ATTR_BLEND | redraw_bits())
                                    : 0;
        }
}

void gui_grid_render(uint32_t* pixels, int32_t pitch) {
    if (!gui_grid_chars || !pixels) return;
    // This pass must come first: it brings changed content into the shown planes, and the drawing
    // below reads glyphs and colours only from there.
    for (int32_t i = 0; i < gui_grid_cells; ++i)
        if (gui_grid_chars[i] != gui_grid_shown_chars[i] || gui_grid_colours[i] != gui_grid_shown_colours[i])
            mark_changed(i);
    // Cells marked here are still drawn in this pass. Those marked by the call after the loop wait
    // for the next render.
    gui_cursor_blink_before(mark_cell);

    const uint8_t* font = glyph_rows();
    uint8_t* target = reinterpret_cast<uint8_t*>(pixels);
    const bool dirty = tgt_dirty_on != 0;
    for (int32_t y = 0; y < gui_grid_rows; ++y) {
        for (int32_t x = 0; x < gui_grid_cols; ++x) {
            const int32_t i = y * gui_grid_cols + x;
            const uint8_t attr = gui_grid_attrs[i];
            if ((attr & GUI_ATTR_COUNT_MASK) == 0) continue;
            if (dirty) gui_dirty_add_merge(GUI_CELL * x, GUI_CELL * y, GUI_CELL, GUI_CELL);
            // The count is above zero here, so subtracting one never borrows from the flag bits.
            gui_grid_attrs[i] = static_cast<uint8_t>(attr - 1);
            const int32_t glyph = 8 * gui_grid_shown_chars[i];
            const uint8_t colour = gui_grid_shown_colours[i];
            const uint32_t fg = gui_fg_colours[colour & 15];
            const uint32_t bg = gui_bg_colours[colour >> 4];
            // A byte offset: a cell is 8 pixels of 4 bytes wide and 8 rows high. With a pitch of
            // 4096, cell (3, 2) starts at 96 + 65536 = 65632.
            const int32_t offset = 32 * x + 8 * y * pitch;
            // Without the see-through flag the whole cell is painted. With it only the glyph's own
            // pixels are drawn, and the blend flag adds the shaded background.
            if (!(attr & GUI_ATTR_SEE_THROUGH)) {
                gfx_glyph8_cell(font, glyph, target, pitch, offset, fg, bg);
            } else if (!(attr & GUI_ATTR_BLEND)) {
                gfx_glyph8(font, glyph, target, pitch, offset, fg);
            } else {
                // Three quarters of the background colour, channel by channel, over a quarter
                // of the output frame: no channel carries into the next.
                const uint32_t add = (((bg >> 16 & 0xFF) * 192 / 256) << 16) | (((bg >> 8 & 0xFF) * 192 / 256) << 8) |
                                     ((bg & 0xFF) * 192 / 256);
                // The whole cell must lie inside the output frame. On a screen 1020 pixels wide,
                // column 127 would end at 1024, so it is shaded over black.
                const bool frame_under = frame_output && GUI_CELL * (x + 1) <= screen_width &&
                                         GUI_CELL * (y + 1) <= screen_height;
                // The second offset counts bytes in the output frame, whose rows are screen_width
                // pixels long whatever the target's pitch: cell (1, 1) at width 1920 reads from (8
                // * 1920 + 8) * 4 = 61472.
                if (frame_under)
                    gfx_glyph8_shaded(font, glyph, target, pitch, offset, (GUI_CELL * y * screen_width + GUI_CELL * x) * 4,
                                      fg, add);
                else  // no output picture under this cell: shaded over black
                    gfx_glyph8_cell(font, glyph, target, pitch, offset, fg, add);
            }
        }
    }
    gui_cursor_blink_after(mark_cell);
}

// Paints due cells in their background colour alone, without glyphs. It does not compare the
// planes, so freshly changed cells are not made due here, and each cell painted uses up one of the
// redraws gui_grid_render would have made.
void gui_grid_render_bg(uint32_t* pixels, int32_t pitch) {
    if (!gui_grid_chars || !pixels) return;
    for (int32_t y = 0; y < gui_grid_rows; ++y)
        for (int32_t x = 0; x < gui_grid_cols; ++x) {
            const int32_t i = y * gui_grid_cols + x;
            if ((gui_grid_attrs[i] & GUI_ATTR_COUNT_MASK) == 0) continue;
            gui_grid_attrs[i] = static_cast<uint8_t>(gui_grid_attrs[i] - 1);
            const uint32_t bg = gui_bg_colours[gui_grid_colours[i] >> 4];
            uint8_t* row = reinterpret_cast<uint8_t*>(pixels) + int64_t{GUI_CELL} * y * pitch + 32 * x;
            for (int32_t r = 0; r < GUI_CELL; ++r, row += pitch) std::fill_n(reinterpret_cast<uint32_t*>(row), GUI_CELL, bg);
        }
}

void gui_grid_reset_for_test() {
    // Comes before the size is put back, since the planes are released with the current cell
    // count.
    free_planes();
    gui_grid_cols = START_COLS;
    gui_grid_rows = START_ROWS;
    gui_grid_cells = START_COLS * START_ROWS;
    std::memcpy(gui_fg_colours, START_FG, sizeof START_FG);
    std::memcpy(gui_bg_colours, START_BG, sizeof START_BG);
    for (Picture& pic : gui_glyph_pics) {
        free_picture(pic);
        pic = Picture{};
    }
    font_override = nullptr;
    // Back to the loaded file, or null if none was loaded; the file itself is kept and need not be
    // read again.
    gui_font = font_file;
    font_missing_logged = false;
}
