// GUI content generator: the GUI's 8 x 8 font and the launch screen's picture, written below
// the generated folder given as the first argument:
//
//   pack/velmora/gui/guidev7.fnt  256 glyphs of 8 row bytes (bit 7 leftmost): the code page
//                                 437 font with the GUI's own glyphs laid over it (digit
//                                 glyphs 0-10, and every shape of gui_shapes.h: caps, marks,
//                                 frame pieces, arrows, separators and fillers)
//   pack/pellorind.tga            960 x 272 colour picture behind the launch screen: it ends
//                                 above text row 34, since the window's widgets on row 35
//                                 are printed before the picture is drawn over the grid
//
// Deterministic: integer arithmetic only.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tga.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "tools-host/gui_shapes.h"

namespace {
namespace fs = std::filesystem;
bool failed = false;

void fail(const std::string& what) {
    std::fprintf(stderr, "guigen: %s\n", what.c_str());
    failed = true;
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) fail("cannot write " + path.string());
}

using Glyph = std::array<uint8_t, 8>;

// The digit glyphs (codes 0-9, and 10 for a 0) are the digits of the font, drawn one pixel
// bolder so that they read apart from the plain digits beside them.
Glyph bold(const Glyph& g) {
    Glyph out{};
    for (size_t r = 0; r < 8; ++r) out[r] = static_cast<uint8_t>(g[r] | (g[r] >> 1));
    return out;
}

std::vector<uint8_t> gui_font() {
    const BitmapFont& base = bitmap_fonts[2];
    if (base.width != 8 || base.height != 8 || base.first != 0 || base.last != 255)
        fail("font 2 is not 8 x 8 over 0-255");
    std::vector<uint8_t> out(base.data, base.data + 2048);
    auto glyph_of = [&](int code) {
        Glyph g{};
        std::memcpy(g.data(), &out[size_t(code) * 8], 8);
        return g;
    };
    auto put = [&](int code, const Glyph& g) { std::memcpy(&out[size_t(code) * 8], g.data(), 8); };
    for (int d = 0; d <= 9; ++d) put(d, bold(glyph_of('0' + d)));
    put(10, bold(glyph_of('0')));
    for (const GuiShape& g : gui_shapes) put(g.code, gui_shape_bytes(g));
    // 255 is the grid's empty-cell marker: it stays blank.
    put(255, Glyph{});
    return out;
}

// The launch screen's picture: a night-blue field with soft diagonal bands, a faint star
// grain and the show's name in large letters.
constexpr int PIC_W = 960, PIC_H = 272;

uint32_t grain(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

std::vector<uint8_t> launch_picture() {
    std::vector<uint8_t> px(size_t(PIC_W) * PIC_H * 4, 0);
    for (int y = 0; y < PIC_H; ++y)
        for (int x = 0; x < PIC_W; ++x) {
            uint8_t* p = &px[(size_t(y) * PIC_W + x) * 4];
            const int band = ((x + y * 2) / 24) & 7;
            int b = 60 + band * 4 + (y * 40) / PIC_H, g = 18 + band * 2, r = 10 + (x * 30) / PIC_W;
            if (grain(uint32_t(x), uint32_t(y)) % 997 == 0) r = g = b = 200;
            p[0] = uint8_t(b), p[1] = uint8_t(g), p[2] = uint8_t(r);
        }
    // "PELLORIND" in the 16 x 16 bold font, each pixel drawn 3 x 3, centred on row 120.
    const BitmapFont& f = bitmap_fonts[3];
    const char* name = "PELLORIND";
    const int scale = 3, advance = f.width * scale, count = int(std::strlen(name));
    const int x0 = (PIC_W - count * advance) / 2, y0 = 120 - f.height * scale / 2;
    for (int i = 0; i < count; ++i) {
        const uint8_t* rows = f.data + size_t(name[i] - f.first) * f.height * f.row_bytes;
        for (int y = 0; y < f.height * scale; ++y)
            for (int x = 0; x < f.width * scale; ++x) {
                const int gy = y / scale, gx = x / scale;
                if (!(rows[gy * f.row_bytes + gx / 8] & (0x80 >> (gx % 8)))) continue;
                uint8_t* p = &px[(size_t(y0 + y) * PIC_W + x0 + i * advance + x) * 4];
                p[0] = uint8_t(255 - y * 2), p[1] = uint8_t(150 + y * 2), p[2] = uint8_t(90 + x * 3);
            }
    }
    return px;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path pack = fs::path(argv[1]) / "pack";
    write_bytes(pack / "velmora" / "gui" / "guidev7.fnt", gui_font());
    std::vector<uint8_t> tga;
    if (!tga_encode(tga, launch_picture().data(), PIC_W, PIC_H, 2)) fail("cannot encode pellorind.tga");
    write_bytes(pack / "pellorind.tga", tga);
    return failed ? 1 : 0;
}
