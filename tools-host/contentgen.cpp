// Content generator: the blend table, the dot colours, the splash pictures and the test
// pictures, written below the generated folder given as the first argument:
//
//   pack/velmora/coltab.dat              blend table, 256 rows of 256 bytes
//   pack/velmora/dotcol.tga              32 dot colours, 24-bit
//   pack/velmora/splash.tga              384 x 256 colour splash
//   pack/velmora/splash_mask.tga         384 x 256 grey mask of the splash
//   pack/velmora/patterns.tga            the GUI's 32 fill patterns, 16 x 16 each, side by side
//   pack/velmora/gui/pst.tga             376 x 8 title strip of the presets window
//   pack/velmora/gui/pst_sel.tga         40 x 40 mark of a preset (grey 128 clear)
//   pack/velmora/gui/pst_noicon.tga      40 x 40 stand-in of a preset without thumbnail
//   pack/velmora/motionblur/mask.tga     640 x 480 grey mask of the mixer's blur
//   pack/velmora/fadermaps/list.txt      the fader map list and its 640 x 480 grey maps
//   pack/velmora/monoscope/picture.tga   640 x 480 test picture of the monoscope
//   pack/velmora/monoscope/digits.tga    24 x 540 grey clock digits 0-9 and the colon, grey 127 clear
//   pack/velmora/stamp.tga               64 x 32 stamp added onto the output
//   pack/velmora/posteffects/emboss_light.tga  256 x 256 grey light of the emboss effect
//   pack/velmora/overlays/title.png      640 x 160 show title with soft alpha, for "pic" cues
//   pack/velmora/overlays/vignette.png   1280 x 720 black border fading in from transparent
//   pack/velmora/test/...                grey, colour and 32-bit TGA, JPEG and PNG pictures
//   dat/velmora/test/...                 a colour-mapped TGA, a JPEG and a PNG read from disk
//   pack/velmora/quimbo/txt3.tga         256 x 256 face texture of the about screen's logo
//   pack/velmora/quimbo/fontterminal12.tga  8-bit picture font (the 8 x 14 built-in font's cells)
//   pack/velmora/quimbo/velm_logo.tga    96 x 20 small engine logo
//   dat/pictures/browse/shot1..5.jpg     960 x 540 pictures that picblur's browse line steps through
//
// Deterministic: integer arithmetic only, no clock, no random numbers from the system.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>
// clang-format off
#include <jpeglib.h>
#include "gfx/fonts/bitmap_fonts.h"
#include <zlib.h>
// clang-format on

#include "data/tga.h"
#include "tools-host/png_writer.h"

namespace {

namespace fs = std::filesystem;

constexpr int SPLASH_W = 384, SPLASH_H = 256;
constexpr int TEST_W = 64, TEST_H = 48;

bool failed = false;

void fail(const std::string& what) {
    std::fprintf(stderr, "contentgen: %s\n", what.c_str());
    failed = true;
}

void write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    if (!pngw::write_file(path, bytes)) fail("cannot write " + path.string());
}

// A 32-bit picture being drawn: blue, green, red, alpha per pixel, rows top-down.
struct Canvas {
    int width, height;
    std::vector<uint8_t> bgra;
    Canvas(int w, int h) : width(w), height(h), bgra(size_t(w) * h * 4, 0) {}
    void set(int x, int y, int r, int g, int b, int a = 255) {
        uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
        p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r), p[3] = uint8_t(a);
    }
    std::vector<uint8_t> rgb() const {
        std::vector<uint8_t> out;
        for (size_t i = 0; i < bgra.size(); i += 4) out.insert(out.end(), {bgra[i + 2], bgra[i + 1], bgra[i]});
        return out;
    }
};

// Rows in reverse order, `bytes_per_pixel` bytes a pixel.
std::vector<uint8_t> flipped_rows(const std::vector<uint8_t>& pixels, int w, int h, int bytes_per_pixel) {
    const size_t stride = size_t(w) * bytes_per_pixel;
    std::vector<uint8_t> out(pixels.size());
    for (int y = 0; y < h; ++y)
        std::copy_n(&pixels[size_t(h - 1 - y) * stride], stride, &out[size_t(y) * stride]);
    return out;
}

void save_tga(const fs::path& path, const void* pixels, int w, int h, int mode) {
    fs::create_directories(path.parent_path());
    if (tga_save(path.string().c_str(), pixels, w, h, mode, 0) != 0) fail("cannot write " + path.string());
}

// The engine writes 24 bits; other programs write 32-bit files with alpha, written here by
// hand so that the pack holds one.
std::vector<uint8_t> tga32(const Canvas& c) {
    std::vector<uint8_t> out(TGA_HEADER_SIZE, 0);
    out[2] = 2;
    out[12] = uint8_t(c.width), out[13] = uint8_t(c.width >> 8);
    out[14] = uint8_t(c.height), out[15] = uint8_t(c.height >> 8);
    out[16] = 32;
    out[17] = 8;  // eight alpha bits, bottom-up
    for (int y = c.height - 1; y >= 0; --y) {
        const uint8_t* row = &c.bgra[size_t(y) * c.width * 4];
        out.insert(out.end(), row, row + size_t(c.width) * 4);
    }
    return out;
}

std::vector<uint8_t> jpeg(const std::vector<uint8_t>& samples, int w, int h, bool colour) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(w);
    info.image_height = JDIMENSION(h);
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    const size_t stride = size_t(w) * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&samples[info.next_scanline * stride]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

// PNG of 8-bit samples, one (grey), three (RGB) or four (RGBA) a pixel, every row unfiltered.
std::vector<uint8_t> png(const std::vector<uint8_t>& samples, int w, int h, int channels) {
    std::vector<uint8_t> out;
    if (!pngw::png_encode(samples.data(), w, h, channels, 9, out)) fail("zlib failed");
    return out;
}

// Rows 0-127 scale a byte by k / 127 (a blend pair of rows 127 - k and k never passes 255);
// rows 128-255 brighten by the same product, held at 255.
std::vector<uint8_t> blend_table() {
    std::vector<uint8_t> table(256 * 256);
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) table[k * 256 + x] = uint8_t(std::min(255, x * k / 127));
    return table;
}

// Colour of hue h (0..1535, six segments of 256) at full saturation and value.
void hue(int h, int& r, int& g, int& b) {
    const int s = h / 256, f = h % 256;
    const int up = f, down = 255 - f;
    const int table[6][3] = {{255, up, 0}, {down, 255, 0}, {0, 255, up}, {0, down, 255}, {up, 0, 255}, {255, 0, down}};
    r = table[s][0], g = table[s][1], b = table[s][2];
}

// 32 dot colours: a hue wheel of 24, then white and seven greys.
Canvas dot_colours() {
    Canvas c(32, 1);
    for (int i = 0; i < 32; ++i) {
        int r, g, b;
        if (i < 24) {
            hue(i * 64, r, g, b);
        } else {
            r = g = b = 255 - (i - 24) * 32;
        }
        c.set(i, 0, r, g, b);
    }
    return c;
}

// Block letters of the splash's word, five columns by seven rows, one bit a cell.
constexpr uint8_t GLYPHS[7][7] = {
    // V     E     L     M     O     R     A
    {0x11, 0x1f, 0x10, 0x11, 0x0e, 0x1e, 0x0e}, {0x11, 0x10, 0x10, 0x1b, 0x11, 0x11, 0x11},
    {0x11, 0x10, 0x10, 0x15, 0x11, 0x11, 0x11}, {0x11, 0x1e, 0x10, 0x15, 0x11, 0x1e, 0x1f},
    {0x11, 0x10, 0x10, 0x11, 0x11, 0x14, 0x11}, {0x0a, 0x10, 0x10, 0x11, 0x11, 0x12, 0x11},
    {0x04, 0x1f, 0x1f, 0x11, 0x0e, 0x11, 0x11},
};

// Integer square root.
int isqrt(int v) {
    int r = 0;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// The emboss light, looked up by an edge's two differences about (127, 127): flat areas take
// the middle tone 128; edges facing the top left brighten, the others darken, and strong
// edges fall off toward the rim.
std::vector<uint8_t> emboss_light() {
    std::vector<uint8_t> light(256 * 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            const int dr = 127 - r, dc = 127 - c, d = isqrt(dr * dr + dc * dc);
            const int v = 128 + (dr + dc) * 3 / 4 - d * d / 256;
            light[size_t(r) * 256 + size_t(c)] = uint8_t(std::clamp(v, 0, 255));
        }
    return light;
}

// The splash: a deep violet ground, glowing rings about the centre, the word in block letters
// with a soft shadow. The log lines are printed into rows 64 and below by the splash itself.
Canvas splash() {
    Canvas c(SPLASH_W, SPLASH_H);
    const int cx = SPLASH_W / 2, cy = 96;
    for (int y = 0; y < SPLASH_H; ++y) {
        for (int x = 0; x < SPLASH_W; ++x) {
            const int dx = x - cx, dy = (y - cy) * 3 / 2;
            const int d = isqrt(dx * dx + dy * dy);
            const int ring = 24 - std::min(24, std::abs(d % 48 - 24));  // 0..24, peaks between rings
            const int glow = std::max(0, 120 - d) / 2;
            const int r = std::min(255, 18 + y / 8 + ring * 2 + glow);
            const int g = std::min(255, 6 + ring / 2 + glow / 3);
            const int b = std::min(255, 40 + y / 4 + ring * 3 + glow);
            c.set(x, y, r, g, b);
        }
    }
    constexpr int CELL = 6, GAP = 2;
    const int word_w = 7 * 5 * CELL + 6 * GAP * CELL;
    const int left = (SPLASH_W - word_w) / 2, top = 28;
    for (int shadow = 1; shadow >= 0; --shadow) {
        for (int letter = 0; letter < 7; ++letter) {
            for (int row = 0; row < 7; ++row) {
                for (int col = 0; col < 5; ++col) {
                    if (!(GLYPHS[row][letter] >> (4 - col) & 1)) continue;
                    const int x0 = left + letter * (5 + GAP) * CELL + col * CELL + shadow * 3;
                    const int y0 = top + row * CELL + shadow * 3;
                    for (int y = y0; y < y0 + CELL; ++y)
                        for (int x = x0; x < x0 + CELL; ++x) {
                            if (shadow) {
                                c.set(x, y, 8, 0, 20);
                            } else {
                                const int shade = 255 - (y - top) * 2;
                                c.set(x, y, shade, std::min(255, 180 + (x - left) / 4), 255);
                            }
                        }
                }
            }
        }
    }
    return c;
}

// The splash mask: 0 over the picture's middle (the desktop behind it disappears), rising to
// 255 over a soft border.
std::vector<uint8_t> splash_mask() {
    std::vector<uint8_t> mask(size_t(SPLASH_W) * SPLASH_H);
    for (int y = 0; y < SPLASH_H; ++y)
        for (int x = 0; x < SPLASH_W; ++x) {
            const int dx = std::max(0, std::abs(2 * x + 1 - SPLASH_W) / 2 - (SPLASH_W / 2 - 32));
            const int dy = std::max(0, std::abs(2 * y + 1 - SPLASH_H) / 2 - (SPLASH_H / 2 - 32));
            mask[size_t(y) * SPLASH_W + x] = uint8_t(std::min(255, isqrt(dx * dx + dy * dy) * 8));
        }
    return mask;
}

// ---- the mixer's pictures ----

constexpr int MIX_W = 640, MIX_H = 480;

// The blur mask: bright in the middle, fading to black at the corners.
std::vector<uint8_t> blur_mask() {
    std::vector<uint8_t> mask(size_t(MIX_W) * MIX_H);
    for (int y = 0; y < MIX_H; ++y)
        for (int x = 0; x < MIX_W; ++x) {
            const int dx = x - MIX_W / 2, dy = y - MIX_H / 2;
            mask[size_t(y) * MIX_W + x] = uint8_t(std::max(0, 255 - isqrt(dx * dx + dy * dy) * 255 / 400));
        }
    return mask;
}

// Fader maps: each byte is the fader value at which that pixel turns from A to B.
struct FaderMapPicture {
    const char* key;
    const char* file;
    int (*level)(int x, int y);
};
constexpr FaderMapPicture FADER_MAP_PICTURES[] = {
    {"wipe", "wipe.tga", [](int x, int) { return x * 255 / (MIX_W - 1); }},
    {"vwipe", "vwipe.tga", [](int, int y) { return y * 255 / (MIX_H - 1); }},
    {"radial", "radial.tga",
     [](int x, int y) {
         const int dx = x - MIX_W / 2, dy = y - MIX_H / 2;
         return std::min(255, isqrt(dx * dx + dy * dy) * 255 / 400);
     }},
    {"diamond", "diamond.tga",
     [](int x, int y) { return std::min(255, (std::abs(x - MIX_W / 2) + std::abs(y - MIX_H / 2)) * 255 / 560); }},
    {"blinds", "blinds.tga", [](int, int y) { return (y % 40) * 255 / 39; }},
    {"checker", "checker.tga", [](int x, int y) { return ((x / 40 + y / 40) % 2) * 128 + (x % 40) * 127 / 39; }},
    {"noise", "noise.tga",
     [](int x, int y) {
         uint32_t v = uint32_t(x) * 73856093u ^ uint32_t(y) * 19349663u;
         v = v * 214013u + 2531011u;
         return int((v >> 16) & 255);
     }},
};

void write_fader_maps(const fs::path& folder) {
    std::string list = "# fader maps: key word and file name, one a line\r\n";
    for (const FaderMapPicture& m : FADER_MAP_PICTURES) {
        std::vector<uint8_t> map(size_t(MIX_W) * MIX_H);
        for (int y = 0; y < MIX_H; ++y)
            for (int x = 0; x < MIX_W; ++x) map[size_t(y) * MIX_W + x] = uint8_t(m.level(x, y));
        save_tga(folder / m.file, map.data(), MIX_W, MIX_H, 1);
        list += std::string(m.key) + " " + m.file + "\r\n";
    }
    write_file(folder / "list.txt", std::vector<uint8_t>(list.begin(), list.end()));
}

// The monoscope's test picture: colour bars over the top, a grey ramp, a grid with a circle
// through the middle, and a black box at the top right for the noise and the clock.
Canvas monoscope_picture() {
    Canvas c(MIX_W, MIX_H);
    for (int y = 0; y < MIX_H; ++y)
        for (int x = 0; x < MIX_W; ++x) {
            int r = 40, g = 40, b = 40;
            if (y < 120 && x < 480) {
                hue((x * 1536 / 480) % 1536, r, g, b);
            } else if (y >= 400) {
                r = g = b = x * 255 / (MIX_W - 1);
            } else if (x % 40 == 0 || y % 40 == 0) {
                r = g = b = 200;
            }
            const int dx = x - MIX_W / 2, dy = y - 260;
            if (std::abs(isqrt(dx * dx + dy * dy) - 130) < 2) r = g = b = 255;
            if (y < 120 && x >= 480) r = g = b = 0;
            c.set(x, y, r, g, b);
        }
    return c;
}

// Seven-segment digits 0-9 and the colon, 24 x 40 each at rows 50 apart, lit 255 on 127
// (clear, the monoscope leaves those pixels alone).
std::vector<uint8_t> monoscope_digits() {
    constexpr int W = 24, H = 540;
    std::vector<uint8_t> strip(size_t(W) * H, 127);
    // Segments a-g as bits 0-6: top, top right, bottom right, bottom, bottom left, top left, middle.
    constexpr uint8_t SEGMENTS[10] = {0x3f, 0x06, 0x5b, 0x4f, 0x66, 0x6d, 0x7d, 0x07, 0x7f, 0x6f};
    auto box = [&](int glyph, int x0, int y0, int x1, int y1) {
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) strip[size_t(glyph * 50 + y) * W + x] = 255;
    };
    for (int d = 0; d < 10; ++d) {
        const uint8_t s = SEGMENTS[d];
        if (s & 1) box(d, 2, 0, 22, 4);
        if (s & 2) box(d, 18, 2, 22, 20);
        if (s & 4) box(d, 18, 20, 22, 38);
        if (s & 8) box(d, 2, 36, 22, 40);
        if (s & 16) box(d, 2, 20, 6, 38);
        if (s & 32) box(d, 2, 2, 6, 20);
        if (s & 64) box(d, 2, 18, 22, 22);
    }
    box(10, 9, 10, 15, 16);
    box(10, 9, 26, 15, 32);
    return strip;
}

// The stamp: a small violet plate with a V, added onto the output.
Canvas stamp() {
    Canvas c(64, 32);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool v = std::abs(std::abs(x - 32) - (31 - y) * 12 / 31) < 3 && y > 3 && y < 29;
            c.set(x, y, v ? 220 : 40, v ? 200 : 10, v ? 255 : 60);
        }
    return c;
}

// Test pictures: smooth ramps that survive JPEG, distinct in every channel.
Canvas test_colour() {
    Canvas c(TEST_W, TEST_H);
    for (int y = 0; y < TEST_H; ++y)
        for (int x = 0; x < TEST_W; ++x) {
            const int dx = x - TEST_W / 2, dy = y - TEST_H / 2;
            c.set(x, y, x * 4, y * 5, 255 - x * 2 - y, std::max(0, 255 - (dx * dx + dy * dy) / 3));
        }
    return c;
}

std::vector<uint8_t> test_grey() {
    std::vector<uint8_t> g(size_t(TEST_W) * TEST_H);
    for (int y = 0; y < TEST_H; ++y)
        for (int x = 0; x < TEST_W; ++x) g[size_t(y) * TEST_W + x] = uint8_t(x * 3 + y * 1);
    return g;
}

void write_colour_mapped(const fs::path& path) {
    std::vector<uint8_t> palette(768), indices(size_t(TEST_W) * TEST_H);
    for (int k = 0; k < 256; ++k) {  // 0..63 levels: a warm ramp
        palette[3 * k] = uint8_t(k / 4);
        palette[3 * k + 1] = uint8_t(k / 8);
        palette[3 * k + 2] = uint8_t(63 - k / 4);
    }
    for (int y = 0; y < TEST_H; ++y)
        for (int x = 0; x < TEST_W; ++x) indices[size_t(y) * TEST_W + x] = uint8_t((x * 4) ^ (y * 2));
    fs::create_directories(path.parent_path());
    if (tga_save_indexed(path.string().c_str(), indices.data(), TEST_W, TEST_H, palette.data()) != 0)
        fail("cannot write " + path.string());
}

// 32 tiles of 16 x 16 for marking GUI areas: stripes, checks, dots, grids and hatches in a few
// shades. A zero pixel lets the background show through, so every tile keeps gaps; inked
// pixels carry a zero fourth byte like the GUI's own pixels.
Canvas fill_patterns() {
    constexpr int TILE = 16, COUNT = 32;
    static const uint8_t shades[4][3] = {{96, 96, 96}, {64, 80, 128}, {128, 64, 64}, {72, 112, 72}};
    Canvas c(TILE * COUNT, TILE);
    for (int n = 0; n < COUNT; ++n) {
        const uint8_t* s = shades[n / 8];
        for (int y = 0; y < TILE; ++y)
            for (int x = 0; x < TILE; ++x) {
                bool ink = false;
                switch (n % 8) {
                    case 0: ink = (x + y) % 4 == 0; break;                  // diagonal hatch
                    case 1: ink = (x - y + TILE) % 4 == 0; break;           // the other diagonal
                    case 2: ink = y % 4 == 0; break;                        // horizontal stripes
                    case 3: ink = x % 4 == 0; break;                        // vertical stripes
                    case 4: ink = (x / 2 + y / 2) % 2 == 0; break;          // small checks
                    case 5: ink = x % 4 == 1 && y % 4 == 1; break;          // dots
                    case 6: ink = x % 8 == 0 || y % 8 == 0; break;          // grid
                    case 7: ink = (x + y) % 4 == 0 || (x - y + TILE) % 4 == 0; break;  // cross hatch
                }
                if (ink) c.set(n * TILE + x, y, s[0], s[1], s[2], 0);
            }
    }
    return c;
}

// The presets window's title strip: a violet band with "PRESETS" in the 6 x 6 font.
Canvas presets_header() {
    constexpr int W = 376, H = 8;
    Canvas c(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) c.set(x, y, 96 + y * 8, 0, 128 + y * 12);
    const BitmapFont& f = bitmap_fonts[1];
    const char* text = "PRESETS";
    for (int i = 0; text[i]; ++i) {
        const int g = text[i] - f.first;
        for (int r = 0; r < f.height; ++r)
            for (int b = 0; b < f.width; ++b)
                if (f.data[g * f.height * f.row_bytes + r * f.row_bytes] & (0x80 >> b)) c.set(4 + i * 7 + b, 1 + r, 255, 255, 255);
    }
    return c;
}

// A marked preset: a yellow corner triangle and frame over grey 128, which is left out.
Canvas presets_mark() {
    constexpr int N = 40;
    Canvas c(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const bool frame = x < 2 || y < 2 || x >= N - 2 || y >= N - 2;
            const bool corner = x + y < 12;
            if (frame || corner)
                c.set(x, y, 255, 224, 0);
            else
                c.set(x, y, 128, 128, 128);
        }
    return c;
}

// A preset without its own thumbnail: dark grey with a lighter diagonal cross.
Canvas presets_noicon() {
    constexpr int N = 40;
    Canvas c(N, N);
    for (int y = 0; y < N; ++y)
        for (int x = 0; x < N; ++x) {
            const bool cross = x == y || x == N - 1 - y || x == y + 1 || x + 1 == N - 1 - y;
            const int v = cross ? 150 : 48;
            c.set(x, y, v, v, v + 16);
        }
    return c;
}

}  // namespace

// The about screen's texture: diagonal bands of warm colours over a fine grid; 256 rows, as
// the texture window slides over 255 of them.
Canvas quimbo_texture() {
    Canvas c(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) {
            const int band = ((x + y) / 16) % 4, grid = (x % 32 == 0 || y % 32 == 0) ? 60 : 0;
            c.set(x, y, std::min(255, 140 + band * 30 + grid), std::min(255, 40 + band * 40 + grid), 30 + band * 20 + grid);
        }
    return c;
}

// A picture font: row 0 holds the cells of codes 32..127, each closed by a pixel of 127; the
// row after the glyphs starts with 127 and so gives their height. Ink 255.
std::vector<uint8_t> picture_font(const BitmapFont& f, int& w, int& h) {
    const int count = 96;
    w = count * (f.width + 1), h = f.height + 1;
    std::vector<uint8_t> out(size_t(w) * h, 0);
    for (int g = 0; g < count; ++g) {
        const int code = 32 + g, x0 = g * (f.width + 1);
        out[size_t(x0 + f.width)] = 127;
        if (code < f.first || code > f.last) continue;
        const uint8_t* rows = f.data + size_t(code - f.first) * f.height * f.row_bytes;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (rows[y * f.row_bytes + x / 8] & (0x80 >> (x % 8))) out[size_t(y) * w + x0 + x] = 255;
    }
    out[size_t(f.height) * w] = 127;
    return out;
}

// The small engine logo: "VELMORA" in the 8 x 14 font on a dim blue plate.
Canvas engine_logo() {
    const BitmapFont& f = bitmap_fonts[5];
    const char* text = "VELMORA";
    Canvas c(96, 20);
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x) c.set(x, y, 10, 20, 40 + y * 2);
    for (int i = 0; text[i]; ++i) {
        const uint8_t* rows = f.data + size_t(text[i] - f.first) * f.height * f.row_bytes;
        for (int y = 0; y < f.height; ++y)
            for (int x = 0; x < f.width; ++x)
                if (rows[y * f.row_bytes + x / 8] & (0x80 >> (x % 8))) c.set(8 + i * 11 + x, 3 + y, 120 + y * 9, 200, 255);
    }
    return c;
}

// The browse folder's pictures: soft rings around a centre that moves with k, a hue per k.
constexpr int BROWSE_W = 960, BROWSE_H = 540;
std::vector<uint8_t> browse_shot(int k) {
    std::vector<uint8_t> rgb(size_t(BROWSE_W) * BROWSE_H * 3);
    const int cx = 160 * k, cy = 90 + 60 * k;
    for (int y = 0; y < BROWSE_H; ++y)
        for (int x = 0; x < BROWSE_W; ++x) {
            const int d = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 400;
            uint8_t* p = &rgb[(size_t(y) * BROWSE_W + x) * 3];
            p[0] = uint8_t((d * 3 + 50 * k) & 255), p[1] = uint8_t((x * 255 / BROWSE_W + 40 * k) & 255);
            p[2] = uint8_t((y * 255 / BROWSE_H + d) & 255);
        }
    return rgb;
}

// Pictures for the "pic" output overlay: drawn at the screen's top left at their own size,
// through their alpha. Names are lower case: cue texts reach the image cache lower-cased.
std::vector<uint8_t> overlay_title() {
    constexpr int W = 640, H = 160, CELL = 12, GAP = 2;
    std::vector<uint8_t> rgba(size_t(W) * H * 4, 0);
    const int word_w = 7 * 5 * CELL + 6 * GAP * CELL, left = (W - word_w) / 2, top = (H - 7 * CELL) / 2;
    for (int letter = 0; letter < 7; ++letter)
        for (int row = 0; row < 7; ++row)
            for (int col = 0; col < 5; ++col) {
                if (!(GLYPHS[row][letter] >> (4 - col) & 1)) continue;
                const int x0 = left + letter * (5 + GAP) * CELL + col * CELL, y0 = top + row * CELL;
                for (int y = y0; y < y0 + CELL; ++y)
                    for (int x = x0; x < x0 + CELL; ++x) {
                        // Soft cell edges: alpha falls off over the outer two pixels.
                        const int edge = std::min({x - x0, x0 + CELL - 1 - x, y - y0, y0 + CELL - 1 - y});
                        uint8_t* p = &rgba[(size_t(y) * W + x) * 4];
                        p[0] = uint8_t(255 - row * 12), p[1] = uint8_t(200 + letter * 8), p[2] = 255;
                        p[3] = uint8_t(edge >= 2 ? 255 : 96 + edge * 64);
                    }
            }
    return rgba;
}

std::vector<uint8_t> overlay_vignette() {
    constexpr int W = 1280, H = 720, BORDER = 160;
    std::vector<uint8_t> rgba(size_t(W) * H * 4, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int d = std::min({x, W - 1 - x, y, H - 1 - y});
            rgba[(size_t(y) * W + x) * 4 + 3] = uint8_t(d >= BORDER ? 0 : (BORDER - d) * 255 / BORDER);
        }
    return rgba;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path pack = root / "pack" / "velmora";
    const fs::path dat = root / "dat" / "velmora";

    write_file(pack / "coltab.dat", blend_table());
    const Canvas dots = dot_colours();
    save_tga(pack / "dotcol.tga", dots.bgra.data(), dots.width, dots.height, 2);
    // The splash pass lays a picture's first row on the screen's bottom row (it walks the
    // picture and the bottom-up screen buffer each in its own order): the splash pictures
    // are stored upside down so that they stand upright on screen.
    const std::vector<uint8_t> splash_picture = flipped_rows(splash().bgra, SPLASH_W, SPLASH_H, 4);
    save_tga(pack / "splash.tga", splash_picture.data(), SPLASH_W, SPLASH_H, 2);
    const std::vector<uint8_t> mask = flipped_rows(splash_mask(), SPLASH_W, SPLASH_H, 1);
    save_tga(pack / "splash_mask.tga", mask.data(), SPLASH_W, SPLASH_H, 1);
    write_file(pack / "patterns.tga", tga32(fill_patterns()));
    for (const auto& [name, picture] : {std::pair{"pst.tga", presets_header()}, std::pair{"pst_sel.tga", presets_mark()},
                                        std::pair{"pst_noicon.tga", presets_noicon()}})
        save_tga(pack / "gui" / name, picture.bgra.data(), picture.width, picture.height, 2);

    const std::vector<uint8_t> blur = blur_mask();
    save_tga(pack / "motionblur" / "mask.tga", blur.data(), MIX_W, MIX_H, 1);
    write_fader_maps(pack / "fadermaps");
    const Canvas mono = monoscope_picture();
    save_tga(pack / "monoscope" / "picture.tga", mono.bgra.data(), MIX_W, MIX_H, 2);
    const std::vector<uint8_t> digits = monoscope_digits();
    save_tga(pack / "monoscope" / "digits.tga", digits.data(), 24, 540, 1);
    const Canvas stamp_picture = stamp();
    save_tga(pack / "stamp.tga", stamp_picture.bgra.data(), stamp_picture.width, stamp_picture.height, 2);
    save_tga(pack / "posteffects" / "emboss_light.tga", emboss_light().data(), 256, 256, 1);
    write_file(pack / "overlays" / "title.png", png(overlay_title(), 640, 160, 4));
    write_file(pack / "overlays" / "vignette.png", png(overlay_vignette(), 1280, 720, 4));

    const Canvas colour = test_colour();
    const std::vector<uint8_t> grey = test_grey();
    save_tga(pack / "test" / "grey.tga", grey.data(), TEST_W, TEST_H, 1);
    save_tga(pack / "test" / "colour.tga", colour.bgra.data(), TEST_W, TEST_H, 2);
    write_file(pack / "test" / "alpha.tga", tga32(colour));
    write_file(pack / "test" / "colour.jpg", jpeg(colour.rgb(), TEST_W, TEST_H, true));
    write_file(pack / "test" / "grey.jpg", jpeg(grey, TEST_W, TEST_H, false));
    write_file(pack / "test" / "colour.png", png(colour.rgb(), TEST_W, TEST_H, 3));
    write_file(pack / "test" / "grey.png", png(grey, TEST_W, TEST_H, 1));

    write_colour_mapped(dat / "test" / "indexed.tga");
    write_file(dat / "test" / "disk.jpg", jpeg(colour.rgb(), TEST_W, TEST_H, true));
    write_file(dat / "test" / "disk.png", png(colour.rgb(), TEST_W, TEST_H, 3));
    const Canvas texture = quimbo_texture();
    save_tga(pack / "quimbo" / "txt3.tga", texture.bgra.data(), 256, 256, 2);
    int font_w = 0, font_h = 0;
    const std::vector<uint8_t> font = picture_font(bitmap_fonts[5], font_w, font_h);
    save_tga(pack / "quimbo" / "fontterminal12.tga", font.data(), font_w, font_h, 1);
    const Canvas logo = engine_logo();
    save_tga(pack / "quimbo" / "velm_logo.tga", logo.bgra.data(), logo.width, logo.height, 2);
    for (int k = 1; k <= 5; ++k)
        write_file(root / "dat" / "pictures" / "browse" / ("shot" + std::to_string(k) + ".jpg"),
                   jpeg(browse_shot(k), BROWSE_W, BROWSE_H, true));
    return failed ? 1 : 0;
}
