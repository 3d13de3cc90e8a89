// Render-target drawing: lines, outlines, boxes, pictures, the text cursor, patterns, marks.
#include "gfx/target.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/gui_dirty.h"

uint32_t* tgt_pixels = nullptr;
int32_t tgt_pitch = 0;
int32_t tgt_clip_left = 0;
int32_t tgt_clip_top = 0;
int32_t tgt_clip_right = 0;
int32_t tgt_clip_bottom = 0;
int32_t gui_cell_x = 0;
int32_t gui_cell_y = 0;
GuiCursor gui_cursor = {};
Picture tgt_patterns;

namespace {

inline int64_t stride() { return tgt_pitch / 4; }

inline uint32_t packed(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

inline void report(int32_t x, int32_t y, int32_t w, int32_t h) {
    if (tgt_dirty_on) gui_dirty_add(x, y, w, h);
}

// Lines and fills keep to the GUI picture whatever coordinates they are given.
inline void plot(int32_t x, int32_t y, uint32_t value) {
    if (x >= 0 && x < gui_width && y >= 0 && y < gui_height) tgt_pixels[y * stride() + x] = value;
}

// A 16.16 walk along the major axis (x-major only when |dx| > |dy|), the minor coordinate
// floored, a pixel at major offsets 0, step, 2 step, ...; reports the line's rectangle.
void line_walk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, uint32_t value) {
    const int32_t dx = x2 - x1, dy = y2 - y1;
    const int32_t adx = std::abs(dx), ady = std::abs(dy);
    if (step < 1) step = 1;
    if (adx > ady) {
        if (x1 > x2) std::swap(x1, x2), std::swap(y1, y2);
        const int64_t slope = (int64_t{y2 - y1} * 65536) / (x2 - x1);
        int64_t v = int64_t{y1} * 65536;
        for (int64_t i = 0; i <= adx; i += step, v += step * slope) plot(x1 + static_cast<int32_t>(i), static_cast<int32_t>(v >> 16), value);
    } else {
        if (y1 > y2) std::swap(x1, x2), std::swap(y1, y2);
        const int64_t slope = ady == 0 ? 0 : (int64_t{x2 - x1} * 65536) / (y2 - y1);
        int64_t u = int64_t{x1} * 65536;
        for (int64_t i = 0; i <= ady; i += step, u += step * slope) plot(static_cast<int32_t>(u >> 16), y1 + static_cast<int32_t>(i), value);
    }
    report(std::min(x1, x2), std::min(y1, y2), adx + 1, ady + 1);
}

void rect_walk(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, uint32_t value) {
    const int32_t r = x + w - 1, b = y + h - 1;
    line_walk(x, y, r, y, step, value);
    line_walk(r, y, r, b, step, value);
    line_walk(x, b, r, b, step, value);
    line_walk(x, y, x, b, step, value);
}

struct Region {
    int32_t x, y, w, h, sx, sy;
};

// Places and clips a region of the picture against the clip rectangle and the picture;
// false when nothing is left (a null picture is logged).
bool place(Region& g, const Picture* pic) {
    if (!pic) {
        log_line("NULLPIC");
        return false;
    }
    if (!pic->pixels) return false;
    if (g.w == -1) g.w = pic->width;
    if (g.h == -1) g.h = pic->height;
    if (g.x + g.w < tgt_clip_left || g.x > tgt_clip_right || g.y + g.h < tgt_clip_top || g.y > tgt_clip_bottom ||
        g.w <= 0 || g.h <= 0)
        return false;
    if (g.x < tgt_clip_left) {
        const int32_t d = tgt_clip_left - g.x;
        g.sx += d, g.w -= d, g.x = tgt_clip_left;
    }
    if (g.y < tgt_clip_top) {
        const int32_t d = tgt_clip_top - g.y;
        g.sy += d, g.h -= d, g.y = tgt_clip_top;
    }
    // A start before the picture's first pixel would read outside it.
    if (g.sx < 0 || g.sy < 0) return false;
    if (g.sx + g.w > pic->width) g.w = pic->width - g.sx;
    if (g.sy + g.h > pic->height) g.h = pic->height - g.sy;
    if (g.sx > pic->width || g.sy > pic->height || g.w <= 0 || g.h <= 0) return false;
    if (g.x + g.w > tgt_clip_right) g.w = tgt_clip_right + 1 - g.x;
    if (g.y + g.h > tgt_clip_bottom) g.h = tgt_clip_bottom + 1 - g.y;
    return g.w > 0 && g.h > 0;
}

// Row i of the region: `pixel(target row, source row)` draws it; then the report.
template <typename Source, typename Rows>
void draw_region(Region g, const Picture* pic, Rows rows) {
    if (!place(g, pic)) return;
    const Source* src = reinterpret_cast<const Source*>(pic->pixels);
    for (int32_t i = 0; i < g.h; ++i)
        rows(tgt_pixels + (g.y + i) * stride() + g.x, src + int64_t{g.sy + i} * pic->width + g.sx, g.w);
    report(g.x, g.y, g.w, g.h);
}

// 8-bit pictures through a 256-entry palette; `skip` values are left out (-1: none).
void draw_palette(const Region& g, const Picture* pic, const uint32_t* palette, int32_t skip) {
    draw_region<uint8_t>(g, pic, [&](uint32_t* dst, const uint8_t* src, int32_t w) {
        for (int32_t j = 0; j < w; ++j)
            if (src[j] != skip) dst[j] = palette[src[j]];
    });
}

struct GreyPalette {
    uint32_t v[256];
    GreyPalette() {
        for (uint32_t i = 0; i < 256; ++i) v[i] = i * 0x010101u;
    }
};

}  // namespace

void tgt_line(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* rgb) {
    line_walk(x1, y1, x2, y2, 1, packed(rgb));
}

void tgt_line_dotted(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t step, const uint8_t* rgb) {
    line_walk(x1, y1, x2, y2, step, packed(rgb));
}

void tgt_rect(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) { rect_walk(x, y, w, h, 1, packed(rgb)); }

void tgt_rect_dotted(int32_t x, int32_t y, int32_t w, int32_t h, int32_t step, const uint8_t* rgb) {
    rect_walk(x, y, w, h, step, packed(rgb));
}

void tgt_box(int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t* rgb) {
    if (x < 0 || y < 0 || x + w >= gui_width || y + h >= gui_height) return;
    const uint32_t value = packed(rgb);
    for (int32_t i = 0; i < h; ++i) std::fill_n(tgt_pixels + (y + i) * stride() + x, w, value);
    report(x, y, w, h);
}

void tgt_pic(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy) {
    draw_region<uint32_t>({x, y, w, h, sx, sy}, pic, [](uint32_t* dst, const uint32_t* src, int32_t n) {
        std::memcpy(dst, src, size_t(n) * 4);
    });
}

void tgt_pic_key(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy, uint32_t key) {
    const uint32_t hole = 0xFF000000u | key;
    draw_region<uint32_t>({x, y, w, h, sx, sy}, pic, [&](uint32_t* dst, const uint32_t* src, int32_t n) {
        for (int32_t j = 0; j < n; ++j)
            if (src[j] != hole) dst[j] = src[j];
    });
}

void tgt_pic_grey(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy) {
    const GreyPalette grey;
    draw_palette({x, y, w, h, sx, sy}, pic, grey.v, -1);
}

void tgt_pic_grey_tint(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy,
                       const uint8_t* rgb) {
    uint32_t ramp[256];
    for (uint32_t v = 0; v < 256; ++v)
        ramp[v] = (v * rgb[0] / 255) << 16 | (v * rgb[1] / 255) << 8 | (v * rgb[2] / 255);
    draw_palette({x, y, w, h, sx, sy}, pic, ramp, -1);
}

void tgt_pic_indexed(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy,
                     uint8_t key, uint8_t index, const uint8_t* rgb) {
    GreyPalette palette;
    palette.v[index] = packed(rgb);
    draw_palette({x, y, w, h, sx, sy}, pic, palette.v, key);
}

void tgt_pic_grey_key(int32_t x, int32_t y, int32_t w, int32_t h, const Picture* pic, int32_t sx, int32_t sy,
                      uint8_t key) {
    const GreyPalette grey;
    draw_palette({x, y, w, h, sx, sy}, pic, grey.v, key);
}

void tgt_pic_any(int32_t cx, int32_t cy, const Picture* pic) {
    if (!pic) {
        log_line("NULLPIC");
        return;
    }
    const int32_t x = (cx + gui_cell_x) * 8, y = (cy + gui_cell_y) * 8;
    if (pic->kind == PICTURE_COLOR) tgt_pic(x, y, pic->width, pic->height, pic, 0, 0);
    else if (pic->kind == PICTURE_GREY) tgt_pic_grey(x, y, pic->width, pic->height, pic, 0, 0);
}

void pic_release(Picture& pic) {
    std::free(pic.pixels);
    pic.pixels = nullptr;
}

// ---- text cursor ----

void gui_cursor_set_pos(int32_t x, int32_t y) {
    gui_cursor.x = x + gui_cell_x;
    gui_cursor.y = y + gui_cell_y;
}

void gui_cursor_show() {
    gui_cursor.on = 1;
    gui_cursor.state = 0;
}

void gui_cursor_hide() {
    gui_cursor.on = 0;
    if (gui_cursor.state != 0) gui_cursor.state = 2;
}

void gui_cursor_blink_before(void (*mark)(int32_t cx, int32_t cy)) {
    GuiCursor& c = gui_cursor;
    if (c.state == 2 || (c.on == 1 && (c.x != c.prev_x || c.y != c.prev_y))) mark(c.prev_x, c.prev_y);
}

void gui_cursor_blink_after(void (*mark)(int32_t cx, int32_t cy)) {
    GuiCursor& c = gui_cursor;
    if (c.on == 1) {
        const int32_t phase = time_now.load() % 500;
        if (phase > 250 && c.state != 0) {
            mark(c.prev_x, c.prev_y);
            c.state = 0;
        }
        if (phase < 250 && c.state == 0) {
            for (int32_t i = 1; i <= 6; ++i) {
                const int32_t px = 8 * c.x + i, py = 8 * c.y + 7;
                if (px >= 0 && px < gui_width && py >= 0 && py < gui_height) tgt_pixels[py * stride() + px] ^= 0x00FFFFFFu;
            }
            report(8 * c.x, 8 * c.y + 7, 8, 1);
            c.state = 1;
        }
    }
    c.prev_x = c.x;
    c.prev_y = c.y;
}

// ---- patterns and marks ----

void tgt_pattern_fill(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pattern) {
    if (pattern < 0 || pattern >= TGT_PATTERN_COUNT) return;
    const bool loaded = tgt_patterns.pixels && tgt_patterns.kind == PICTURE_COLOR &&
                        tgt_patterns.width >= TGT_PATTERN_COUNT * TGT_PATTERN_SIZE &&
                        tgt_patterns.height >= TGT_PATTERN_SIZE;
    if (loaded) {
        const uint32_t* tiles = reinterpret_cast<const uint32_t*>(tgt_patterns.pixels) + pattern * TGT_PATTERN_SIZE;
        const int32_t c0 = ((x % 16) + 16) % 16;
        int32_t r = ((y % 16) + 16) % 16;
        for (int32_t i = 0; i < h; ++i) {
            const uint32_t* row = tiles + r * tgt_patterns.width;
            int32_t c = c0;
            for (int32_t j = 0; j < w; ++j) {
                if (row[c]) plot(x + j, y + i, row[c]);
                c = (c + 1) & 15;
            }
            r = (r + 1) & 15;
        }
    }
    report(x, y, w, h);
}

void tgt_pattern_border(int32_t x, int32_t y, int32_t w, int32_t h, int32_t pattern) {
    tgt_pattern_fill(x, y, w, 4, pattern);
    tgt_pattern_fill(x, y + h - 4, w, 4, pattern);
    tgt_pattern_fill(x, y, 4, h, pattern);
    tgt_pattern_fill(x + w - 4, y, 4, h, pattern);
}

void pic_draw_cross(Picture& pic, int32_t n) {
    if (n <= 0 || !pic.pixels || int64_t{pic.width} * pic.height < int64_t{n} * n) return;
    const int32_t m = n / 2;
    for (int32_t i = m; i < n * n; i += n) pic.pixels[i] = 128;
    std::fill_n(pic.pixels + m * n, n, uint8_t{128});
}
