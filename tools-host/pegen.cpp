// Posteffects content: FONT's raw 1-bit fonts cut from the built-in bitmap fonts, OFFSET's
// X/Y map pairs (swirl, lens, wave), the combo icons and the icon of a combo without one.
// Usage: velmora_pegen <generated dir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tga.h"
#include "gfx/bitmap_fonts.h"

namespace {
namespace fs = std::filesystem;
bool failed = false;

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) failed = true;
}

void write_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) failed = true;
}

void save(const fs::path& path, const void* pixels, int w, int h, int mode) {
    fs::create_directories(path.parent_path());
    if (tga_save(path.string().c_str(), pixels, w, h, mode, 0) != 0) {
        std::fprintf(stderr, "pegen: cannot write %s\n", path.string().c_str());
        failed = true;
    }
}

// A font's glyphs one after another, each height rows of width / 8 bytes, the leftmost pixel
// in the highest bit: the layout of the built-in fonts whose cells are whole bytes wide.
std::vector<uint8_t> raw_font(const BitmapFont& f) {
    const size_t glyph = size_t(f.height) * f.row_bytes;
    const size_t count = size_t(f.last - f.first + 1);
    return std::vector<uint8_t>(f.data, f.data + glyph * count);
}

// X and Y maps of a displacement: each pixel names the place it shows, 0..255 across the picture.
constexpr int MAP_W = 320, MAP_H = 240;
struct OffsetMap {
    const char* name;
    void (*place)(double u, double v, double& x, double& y);  // u, v in -1..1 -> x, y in -1..1
};
double clampd(double v) { return v < -1 ? -1 : v > 1 ? 1 : v; }
const OffsetMap OFFSET_MAPS[] = {
    {"swirl",
     [](double u, double v, double& x, double& y) {
         const double r = std::sqrt(u * u + v * v), a = std::atan2(v, u) + 1.6 * (1 - std::fmin(r, 1.0));
         x = r * std::cos(a);
         y = r * std::sin(a);
     }},
    {"lens",
     [](double u, double v, double& x, double& y) {
         const double r = std::sqrt(u * u + v * v), k = r < 1 ? 0.55 + 0.45 * r : 1.0;
         x = u * k;
         y = v * k;
     }},
    {"wave",
     [](double u, double v, double& x, double& y) {
         x = u + 0.06 * std::sin(v * 9.0);
         y = v + 0.06 * std::sin(u * 7.0);
     }},
};

void write_offset_maps(const fs::path& folder) {
    // The list reader ends a file at a comment line: the list holds records only.
    std::string list;
    std::vector<uint8_t> xs(MAP_W * MAP_H), ys(MAP_W * MAP_H);
    for (const OffsetMap& m : OFFSET_MAPS) {
        for (int j = 0; j < MAP_H; ++j)
            for (int i = 0; i < MAP_W; ++i) {
                double x, y;
                m.place(2.0 * i / (MAP_W - 1) - 1, 2.0 * j / (MAP_H - 1) - 1, x, y);
                xs[j * MAP_W + i] = uint8_t(std::lround((clampd(x) + 1) * 127.5));
                ys[j * MAP_W + i] = uint8_t(std::lround((clampd(y) + 1) * 127.5));
            }
        const std::string x_name = std::string(m.name) + "_x.tga", y_name = std::string(m.name) + "_y.tga";
        save(folder / x_name, xs.data(), MAP_W, MAP_H, 1);
        save(folder / y_name, ys.data(), MAP_W, MAP_H, 1);
        list += x_name + " " + y_name + "\r\n";
    }
    write_text(folder / "list.txt", list);
}

// A 64 x 24 icon: a colour band by the hue of `seed` with a few stripes.
void write_icon(const fs::path& path, int seed) {
    std::vector<uint32_t> px(64 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 64; ++x) {
            const int r = (seed * 83 + x * 3) & 255, g = (seed * 47 + y * 9) & 255, b = (seed * 29 + (x ^ y) * 4) & 255;
            const bool stripe = ((x + y + seed * 5) / 6) % 2 == 0;
            px[y * 64 + x] = stripe ? uint32_t(b | g << 8 | r << 16) : uint32_t((b / 3) | (g / 3) << 8 | (r / 3) << 16);
        }
    save(path, px.data(), 64, 24, 2);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: velmora_pegen <generated dir>\n");
        return 2;
    }
    const fs::path root = argv[1];
    const fs::path pe = root / "pack/velmora/posteffects";

    // 8 x 8 and 8 x 16 code page 437 and the 16 x 16 bold font.
    write_bytes(pe / "font/cp8x8.raw", raw_font(bitmap_fonts[2]));
    write_bytes(pe / "font/cp8x16.raw", raw_font(bitmap_fonts[4]));
    write_bytes(pe / "font/bold16.raw", raw_font(bitmap_fonts[3]));
    write_text(pe / "font/list.txt", "cp8x8.raw 8x8\r\ncp8x16.raw 8x16\r\nbold16.raw 16x16\r\n");

    write_offset_maps(pe / "offset");

    std::vector<uint32_t> none(64 * 24, 0x202020u);
    for (int x = 0; x < 64; ++x) none[11 * 64 + x] = none[12 * 64 + x] = 0x808080u;
    save(root / "pack/velmora/gui/wpe_combo_noicon.tga", none.data(), 64, 24, 2);

    // Icons come from the pack (the combo files themselves from dat/).
    for (int i = 1; i <= 5; ++i) write_icon(root / ("pack/velmora/combos/velm-demo" + std::to_string(i) + ".tga"), i);
    return failed ? 1 : 0;
}
