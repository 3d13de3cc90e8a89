// Content generator of the crypto source's pictures, written below the generated folder given
// as the first argument (pack/crypto/...):
//
//   zumbel.png              360 x 360 RGBA logo: pale rings and a pale coin face behind the figures
//   xx_o_.tga xx_i_.tga xx_x_.tga   16 x 16 colour glyphs of the base-3 digits 0, 1, 2 (black on white)
//   ltcpriv.tga             16 x 16 grey: the 256 bytes of the walk bits, 0 or a level from 64
//   dot.png minus.png       8 x 8 dot, 24 x 8 dash (white on transparent)
//   signs.png               320 x 320 sheet of 5 x 5 cells of 64 pixels, one sign each
//   pinkcoin.png black.png pinklogo.png pinklogo_shine.png metallogo.png   small coloured emblems
//   fontterminal12.tga      grey picture font, codes 32-127 in 8-pixel cells 12 rows high
//
// Integer arithmetic and a fixed generator only: the same bytes on every build.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/tga.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "tools-host/png_writer.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "cryptogen: %s\n", what);
    std::exit(1);
}

// RGBA PNG, rows unfiltered.
std::vector<uint8_t> png(const std::vector<uint8_t>& rgba, int w, int h) {
    std::vector<uint8_t> out;
    if (!pngw::png_encode(rgba.data(), w, h, 4, 6, out)) fail("zlib failed");
    return out;
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (!pngw::write_file(path, bytes)) fail("cannot write a file");
}

struct Rgba {
    int w, h;
    std::vector<uint8_t> px;
    Rgba(int w_, int h_) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {}
    void set(int x, int y, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255) {
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = r, p[1] = g, p[2] = b, p[3] = a;
    }
};

// Squared distance of (x, y) from the picture's middle, in half pixels.
int64_t d2(int x, int y, int w, int h) {
    const int64_t dx = 2 * x + 1 - w, dy = 2 * y + 1 - h;
    return (dx * dx + dy * dy) / 4;
}

// The logo: pale rings around a pale coin face with a bar, so the black figures stay readable.
Rgba logo() {
    Rgba p(360, 360);
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int64_t d = d2(x, y, p.w, p.h);
            uint8_t v = 255;
            if (d < 170 * 170) v = 236;
            if (d < 150 * 150) v = 248;
            if (d >= 120 * 120 && d < 128 * 128) v = 214;
            if (d < 100 * 100 && std::abs(y - 180) < 14) v = 220;
            if (d < 100 * 100 && std::abs(x - 180) < 10 && y < 180) v = 220;
            p.set(x, y, v, uint8_t(v - (v < 255 ? 6 : 0)), uint8_t(v - (v < 255 ? 16 : 0)));
        }
    return p;
}

// A 16 x 16 glyph as BGRA bytes for the TGA writer: black strokes on white.
std::vector<uint8_t> glyph(int digit) {
    std::vector<uint8_t> px(16 * 16 * 4, 255);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            bool ink = false;
            const int64_t d = d2(x, y, 16, 16);
            if (digit == 0) ink = d >= 16 && d < 36;                      // a ring
            if (digit == 1) ink = x >= 7 && x <= 8 && y >= 2 && y <= 13;  // a bar
            if (digit == 2)
                ink = (x == y || x + 1 == y || x == 15 - y || x == 16 - y) && y >= 2 && y <= 13;  // a cross
            if (ink) px[(y * 16 + x) * 4 + 0] = px[(y * 16 + x) * 4 + 1] = px[(y * 16 + x) * 4 + 2] = 0;
        }
    return px;
}

// The walk bits: 256 grey bytes from a fixed generator, about half of them nonzero.
std::vector<uint8_t> walk_bits() {
    std::vector<uint8_t> px(256);
    uint32_t state = 0x5EED0256u;
    for (uint8_t& b : px) {
        state = state * 214013u + 2531011u;
        const uint32_t r = state >> 16 & 0x7FFF;
        b = r & 1 ? uint8_t(64 + (r >> 1) % 192) : 0;
    }
    return px;
}

Rgba emblem(int w, int h, uint8_t r, uint8_t g, uint8_t b, bool shine) {
    Rgba p(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool inside = d2(x, y, w, h) < int64_t(h / 2) * (h / 2) || (std::abs(2 * y - h) < h / 3);
            if (!inside) continue;
            const int light = shine ? 255 - std::abs(x - y) % 64 : 200 + (y * 55) / h;
            p.set(x, y, uint8_t(r * light / 255), uint8_t(g * light / 255), uint8_t(b * light / 255));
        }
    return p;
}

Rgba signs() {
    Rgba p(320, 320);
    for (int cell = 0; cell < 25; ++cell) {
        const int cx = cell % 5 * 64, cy = cell / 5 * 64;
        for (int y = 0; y < 64; ++y)
            for (int x = 0; x < 64; ++x) {
                const int k = cell % 4;
                const bool ink = k == 0   ? d2(x, y, 64, 64) < 24 * 24 && d2(x, y, 64, 64) >= 18 * 18
                                 : k == 1 ? std::abs(x - 32) < 4 || std::abs(y - 32) < 4
                                 : k == 2 ? std::abs(x - y) < 4
                                          : std::abs(x - 32) + std::abs(y - 32) < 20;
                if (ink && x > 4 && x < 60 && y > 4 && y < 60) p.set(cx + x, cy + y, 255, 255, 255);
            }
    }
    return p;
}

// Picture font: glyph cells of font 2 (8 x 8) in rows 2-9 of 12, a 127 separator column after
// each cell and a 127 row below the glyph height.
std::vector<uint8_t> terminal_font(int& w, int& h) {
    const BitmapFont& f = bitmap_fonts[2];
    const int cells = 96;
    w = cells * 9, h = 13;
    std::vector<uint8_t> px(size_t(w) * h, 0);
    for (int c = 0; c < cells; ++c) {
        const int code = 32 + c, g = code - f.first;
        for (int y = 0; y < 8; ++y) {
            const uint8_t bits = f.data[g * f.height * f.row_bytes + y * f.row_bytes];
            for (int x = 0; x < 8; ++x)
                if (bits & (0x80 >> x)) px[size_t(y + 2) * w + c * 9 + x] = 255;
        }
        for (int y = 0; y < 12; ++y) px[size_t(y) * w + c * 9 + 8] = 127;
    }
    for (int x = 0; x < w; ++x) px[size_t(12) * w + x] = 127;
    return px;
}

std::vector<uint8_t> tga(const void* pixels, int w, int h, int mode) {
    std::vector<uint8_t> out;
    if (!tga_encode(out, pixels, w, h, mode)) fail("cannot encode a TGA");
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "pack" / "crypto";
    const Rgba l = logo();
    write_file(dir / "zumbel.png", png(l.px, l.w, l.h));
    write_file(dir / "xx_o_.tga", tga(glyph(0).data(), 16, 16, 2));
    write_file(dir / "xx_i_.tga", tga(glyph(1).data(), 16, 16, 2));
    write_file(dir / "xx_x_.tga", tga(glyph(2).data(), 16, 16, 2));
    write_file(dir / "ltcpriv.tga", tga(walk_bits().data(), 16, 16, 1));
    Rgba dot(8, 8), minus(24, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 24; ++x) {
            if (x < 8 && d2(x, y, 8, 8) < 12) dot.set(x, y, 255, 255, 255);
            if (y >= 3 && y <= 4) minus.set(x, y, 255, 255, 255);
        }
    write_file(dir / "dot.png", png(dot.px, dot.w, dot.h));
    write_file(dir / "minus.png", png(minus.px, minus.w, minus.h));
    const Rgba s = signs();
    write_file(dir / "signs.png", png(s.px, s.w, s.h));
    const Rgba coin = emblem(128, 128, 255, 120, 200, false), black = emblem(64, 64, 0, 0, 0, false);
    const Rgba pink = emblem(256, 96, 255, 110, 190, false), shine = emblem(256, 96, 255, 170, 230, true);
    const Rgba metal = emblem(256, 96, 180, 190, 200, true);
    write_file(dir / "pinkcoin.png", png(coin.px, coin.w, coin.h));
    write_file(dir / "black.png", png(black.px, black.w, black.h));
    write_file(dir / "pinklogo.png", png(pink.px, pink.w, pink.h));
    write_file(dir / "pinklogo_shine.png", png(shine.px, shine.w, shine.h));
    write_file(dir / "metallogo.png", png(metal.px, metal.w, metal.h));
    int fw = 0, fh = 0;
    const std::vector<uint8_t> font = terminal_font(fw, fh);
    write_file(dir / "fontterminal12.tga", tga(font.data(), fw, fh, 1));
    return 0;
}
