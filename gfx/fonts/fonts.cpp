// Bitmap fonts and formatted printing, and picture fonts.
#include "gfx/fonts/fonts.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "gfx/frame_ops.h"

std::atomic<uint32_t> font_colour{0xFFFFFF};

namespace {

constexpr int TEXT_BUFFER = 256;

struct Text {
    char bytes[TEXT_BUFFER];
    int length;
};

void format_text(Text& t, const char* format, va_list args) {
    std::vsnprintf(t.bytes, sizeof t.bytes, format, args);
    t.length = static_cast<int>(std::strlen(t.bytes));
}

const BitmapFont* font_of(uint8_t font) { return font < BITMAP_FONT_COUNT ? &bitmap_fonts[font] : nullptr; }

// Glyph index of a code, or -1 outside the font.
int glyph_of(const BitmapFont& f, int code) { return code >= f.first && code <= f.last ? code - f.first : -1; }

int advance_of(const BitmapFont& f, int code) {
    const int g = glyph_of(f, code);
    if (g < 0) return f.proportional ? 0 : f.width;
    return bitmap_font_advance(f, g);
}

// Calls ink(j, r) for every set bit of the glyph's first `w` columns.
template <typename Ink>
void glyph_bits(const BitmapFont& f, int g, int w, Ink ink) {
    const int bits = f.row_bytes * 8;
    if (w > bits) w = bits;
    const uint8_t* rows = f.data + g * f.height * f.row_bytes;
    for (int r = 0; r < f.height; ++r) {
        const uint8_t* row = rows + r * f.row_bytes;
        for (int j = 0; j < w; ++j)
            if (row[j >> 3] & (0x80 >> (j & 7))) ink(j, r);
    }
}

void draw_glyph(uint32_t* dst, int x, int y, const BitmapFont& f, int g, int w, uint32_t colour) {
    glyph_bits(f, g, w, [&](int j, int r) { gfx_put_pixel(dst, x + j, y + r, colour); });
}

void draw_glyph_pic(Picture& pic, uint32_t value, int x, int y, const BitmapFont& f, int g, int w) {
    if (!pic.pixels || x + w > pic.width || y + f.height > pic.height) return;
    if (pic.kind == PICTURE_COLOR) {
        uint32_t* p = reinterpret_cast<uint32_t*>(pic.pixels);
        glyph_bits(f, g, w, [&](int j, int r) { p[static_cast<int64_t>(y + r) * pic.width + x + j] = value; });
    } else {
        const uint8_t v = static_cast<uint8_t>(value);
        glyph_bits(f, g, w, [&](int j, int r) { pic.pixels[static_cast<int64_t>(y + r) * pic.width + x + j] = v; });
    }
}

// Walks the text: line feeds return to x and go down a line; every other code is drawn by
// `glyph(x16, y16, glyph index or -1, width)` and advances by its width.
template <typename Glyph>
void walk(const Text& t, const BitmapFont& f, int32_t x, int32_t y, Glyph glyph) {
    int32_t cx = x, cy = y;
    for (int i = 0; i < t.length; ++i) {
        const int code = static_cast<uint8_t>(t.bytes[i]);
        if (code == 10) {
            cx = x;
            cy += f.height;
            continue;
        }
        const int w = advance_of(f, code);
        glyph(static_cast<uint16_t>(cx), static_cast<uint16_t>(cy), glyph_of(f, code), w);
        cx += w;
    }
}

}  // namespace

void font_print(uint32_t* dst, int32_t x, int32_t y, uint8_t font, const char* format, ...) {
    const BitmapFont* f = font_of(font);
    if (!f) return;
    Text t;
    va_list args;
    va_start(args, format);
    format_text(t, format, args);
    va_end(args);
    walk(t, *f, x, y, [&](int gx, int gy, int g, int w) {
        if (g >= 0) draw_glyph(dst, gx, gy, *f, g, w, font_colour.load(std::memory_order_relaxed));
    });
}

void font_print_pic(Picture& pic, uint32_t value, int32_t x, int32_t y, uint8_t font, const char* format, ...) {
    const BitmapFont* f = font_of(font);
    if (!f) return;
    Text t;
    va_list args;
    va_start(args, format);
    format_text(t, format, args);
    va_end(args);
    walk(t, *f, x, y, [&](int gx, int gy, int g, int w) {
        if (g >= 0) draw_glyph_pic(pic, value, gx, gy, *f, g, w);
    });
}

void font_measure(int32_t* out_w, int32_t* out_h, uint8_t font, const char* format, ...) {
    const BitmapFont* f = font_of(font);
    if (!f) {
        *out_w = *out_h = 0;
        return;
    }
    Text t;
    va_list args;
    va_start(args, format);
    format_text(t, format, args);
    va_end(args);
    int32_t line = 0, widest = -1, height = 0;
    for (int i = 0; i < t.length; ++i) {
        const int code = static_cast<uint8_t>(t.bytes[i]);
        if (code == 10) {
            if (line > widest) widest = line;
            line = 0;
            height += f->height;
        } else {
            line += advance_of(*f, code);
        }
    }
    if (line > widest) widest = line;
    *out_w = widest;
    *out_h = height + f->height;
}

void font_glyph(uint32_t* dst, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph, uint32_t colour) {
    const BitmapFont* f = font_of(font);
    if (!f || glyph > f->last - f->first) return;
    draw_glyph(dst, x, y, *f, glyph, bitmap_font_advance(*f, glyph), colour);
}

void font_glyph2x(uint32_t* dst, uint16_t x, uint16_t y, uint8_t font, uint8_t glyph, uint32_t colour) {
    const BitmapFont* f = font_of(font);
    if (!f || glyph > f->last - f->first) return;
    glyph_bits(*f, glyph, bitmap_font_advance(*f, glyph), [&](int j, int r) {
        const int px = x + 2 * j, py = y + 2 * r;
        gfx_put_pixel(dst, px, py, colour);
        gfx_put_pixel(dst, px + 1, py, colour);
        gfx_put_pixel(dst, px, py + 1, colour);
        gfx_put_pixel(dst, px + 1, py + 1, colour);
    });
}

void font_glyph_pic(Picture& pic, uint32_t value, uint16_t x, uint16_t y, uint8_t glyph, uint8_t font) {
    const BitmapFont* f = font_of(font);
    if (!f || glyph > f->last - f->first) return;
    draw_glyph_pic(pic, value, x, y, *f, glyph, bitmap_font_advance(*f, glyph));
}

void gfx_text_picfont(uint32_t* dst, const Picture& font, int32_t x, int32_t y, const char* text, const uint8_t* rgb) {
    if (!font.pixels || font.width < 1 || font.height < 1) return;
    const uint8_t* px = font.pixels;
    const int32_t fw = font.width;
    const uint32_t colour = uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
    int32_t h = font.height;
    for (int32_t r = 0; r < font.height; ++r)
        if (px[static_cast<int64_t>(r) * fw] == 127) {
            h = r;
            break;
        }
    int32_t cx = x, cy = y;
    for (const char* c = text; *c; ++c) {
        const int code = static_cast<uint8_t>(*c);
        if (code == 10 || code == 13) {
            cx = x;
            cy += h;
            continue;
        }
        if (code < 32 || code > 127) continue;
        // Cell code - 32: after that many separators in row 0, up to the next one.
        int32_t start = 0, skip = code - 32;
        while (skip > 0 && start < fw) {
            if (px[start] == 127) --skip;
            ++start;
        }
        if (skip > 0) continue;
        int32_t end = start;
        while (end < fw && px[end] != 127) ++end;
        if (end >= fw) continue;  // no separator closes the cell
        const int32_t w = end - start;
        for (int32_t r = 0; r < h; ++r)
            for (int32_t j = 0; j < w; ++j) {
                if (px[static_cast<int64_t>(r) * fw + start + j] != 255) continue;
                const int32_t tx = cx + j, ty = cy + r;
                if (tx >= 0 && tx < screen_width && ty >= 0 && ty < screen_height)
                    dst[static_cast<int64_t>(ty) * screen_width + tx] = colour;
            }
        cx += w + 1;
    }
}
