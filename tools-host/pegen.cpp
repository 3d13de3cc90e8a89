// Posteffects content: FONT's raw 1-bit fonts cut from the built-in bitmap fonts, OFFSET's
// X/Y map pairs (swirl, lens, wave), the combo icons and the icon of a combo without one, and
// the posteffects panel's pictures (below pack/velmora/gui/):
//   wpesel_sub.tga       240 x 64 colour: the five page tabs of each layer L (0-3), chosen in
//                        rows 16L..16L+7, not chosen 8 rows lower; tabs at x 0-39, 44-83,
//                        88-127, 132-191, 196-239
//   wpe_pipe_in.tga      41 x 21 grey, 0 clear: the chain's entry above the editor
//   wpe_pipe_out.tga     41 x 18 grey, 0 clear: the chain's exit below it
//   wpe_pipe_order.tga   36 x 400 grey, 0 clear: the run-order arrow down the right side
//   wpe_combo_sel.tga    64 x 24 colour, grey 128 clear: the frame over a selected combo
//   wpe_combo_seln.tga   9 x 7 colour: delete-mark arrows, right- and left-pointing at x 0
//                        and 3, the blank tile at 6
// Usage: velmora_pegen <generated dir>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tga.h"
#include "gfx/fonts/bitmap_fonts.h"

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

// Canvases of 0x00RRGGBB (saved as colour) or grey bytes (saved as grey).
template <typename T>
struct Canvas {
    int w, h;
    std::vector<T> px;
    Canvas(int width, int height, T back) : w(width), h(height), px(size_t(width) * height, back) {}
    void put(int x, int y, T v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = v;
    }
    void rect(int x, int y, int rw, int rh, T v) {
        for (int j = y; j < y + rh; ++j)
            for (int i = x; i < x + rw; ++i) put(i, j, v);
    }
    // Text in the 6-pixel proportional font 0; returns the width drawn.
    int text(int x, int y, const char* t, T v) {
        const BitmapFont& f = bitmap_fonts[0];
        int at = x;
        for (; *t; ++t) {
            if (uint8_t(*t) < f.first || uint8_t(*t) > f.last) continue;
            const int g = uint8_t(*t) - f.first;
            const int adv = bitmap_font_advance(f, g);
            for (int j = 0; j < f.height; ++j) {
                const uint8_t bits = f.data[(g * f.height + j) * f.row_bytes];
                for (int i = 0; i < adv && i < 8; ++i)
                    if (bits & (0x80 >> i)) put(at + i, y + j, v);
            }
            at += adv;
        }
        return at - x;
    }
    void save(const fs::path& path) const { ::save(path, px.data(), w, h, sizeof(T) == 1 ? 1 : 2); }
};
using Colour = Canvas<uint32_t>;
using Grey = Canvas<uint8_t>;

int text_width(const char* t) {
    const BitmapFont& f = bitmap_fonts[0];
    int w = 0;
    for (; *t; ++t)
        if (uint8_t(*t) >= f.first && uint8_t(*t) <= f.last) w += bitmap_font_advance(f, uint8_t(*t) - f.first);
    return w;
}

// The page tabs, tinted per layer like the rest of that layer's panel.
void write_page_tabs(const fs::path& path) {
    struct Tab {
        int x1, x2;
        const char* name;
    };
    const Tab tabs[5] = {{0, 39, "SET 1"}, {44, 83, "SET 2"}, {88, 127, "SET 3"}, {132, 191, "PIPELINE"},
                         {196, 239, "COMBO"}};
    const uint32_t layer[4] = {0xC00000u, 0x008000u, 0x0000C0u, 0xC0C0C0u};
    const uint32_t ink_on[4] = {0xFFFFFFu, 0xFFFFFFu, 0xFFFFFFu, 0x000000u};
    Colour c(240, 64, 0x000000u);
    for (int l = 0; l < 4; ++l) {
        const uint32_t dim = (layer[l] >> 2) & 0x3F3F3Fu;
        for (const Tab& t : tabs) {
            const int w = t.x2 - t.x1 + 1, tx = t.x1 + (w - text_width(t.name)) / 2;
            const int on = 16 * l, off = on + 8;
            c.rect(t.x1, on, w, 8, layer[l]);
            c.text(tx, on + 1, t.name, ink_on[l]);
            c.rect(t.x1, off, w, 8, dim);
            c.rect(t.x1, off + 7, w, 1, layer[l]);
            c.text(tx, off + 1, t.name, 0x909090u);
        }
    }
    c.save(path);
}

// A downward arrow head of half-width `r` with its tip at (cx, tip_y).
void arrow_down(Grey& g, int cx, int tip_y, int r, uint8_t v) {
    for (int k = 0; k <= r; ++k) g.rect(cx - k, tip_y - k, 2 * k + 1, 1, v);
}

void write_pipeline_pictures(const fs::path& gui) {
    // Entry: a box naming the picture that comes in, a stem down to the chain's top anchor
    // (column 20 of the picture, one row below its last).
    Grey in(41, 21, 0);
    in.rect(0, 0, 41, 11, 200);
    in.rect(1, 1, 39, 9, 60);
    in.text((41 - text_width("INPUT")) / 2, 3, "INPUT", 255);
    in.rect(20, 11, 1, 6, 200);
    arrow_down(in, 20, 20, 3, 200);
    in.save(gui / "wpe_pipe_in.tga");
    // Exit: the chain arrives at the top centre and points into the output box.
    Grey out(41, 18, 0);
    out.rect(20, 0, 1, 4, 200);
    arrow_down(out, 20, 6, 3, 200);
    out.rect(0, 7, 41, 11, 200);
    out.rect(1, 8, 39, 9, 60);
    out.text((41 - text_width("OUTPUT")) / 2, 10, "OUTPUT", 255);
    out.save(gui / "wpe_pipe_out.tga");
    // Run order: the word stacked letter by letter above a long arrow down the side.
    Grey order(36, 400, 0);
    const char* word = "ORDER";
    for (int i = 0; word[i]; ++i) {
        const char letter[2] = {word[i], 0};
        order.text((36 - text_width(letter)) / 2, 2 + 8 * i, letter, 160);
    }
    order.rect(17, 46, 2, 344, 120);
    arrow_down(order, 17, 399, 8, 120);
    arrow_down(order, 18, 399, 8, 120);
    order.save(gui / "wpe_pipe_order.tga");
}

void write_combo_marks(const fs::path& gui) {
    // The selection frame: grey 128 is left out when drawn, so only the frame and the corner
    // mark cover the icon.
    Colour sel(64, 24, 0x808080u);
    const uint32_t mark = 0xFFE000u;
    sel.rect(0, 0, 64, 2, mark);
    sel.rect(0, 22, 64, 2, mark);
    sel.rect(0, 0, 2, 24, mark);
    sel.rect(62, 0, 2, 24, mark);
    for (int k = 0; k < 8; ++k) sel.rect(2, 2 + k, 8 - k, 1, mark);
    sel.save(gui / "wpe_combo_sel.tga");
    // Delete-mark arrows pointing at the name from both sides; the third tile is blank.
    Colour seln(9, 7, 0x000000u);
    const uint32_t red = 0xE02828u;
    for (int k = 0; k < 3; ++k) {
        seln.rect(k, 3 - (2 - k), 1, 2 * (2 - k) + 1, red);
        seln.rect(5 - k, 3 - (2 - k), 1, 2 * (2 - k) + 1, red);
    }
    seln.save(gui / "wpe_combo_seln.tga");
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

    write_page_tabs(root / "pack/velmora/gui/wpesel_sub.tga");
    write_pipeline_pictures(root / "pack/velmora/gui");
    write_combo_marks(root / "pack/velmora/gui");

    // Icons come from the pack (the combo files themselves from dat/).
    for (int i = 1; i <= 5; ++i) write_icon(root / ("pack/velmora/combos/velm-demo" + std::to_string(i) + ".tga"), i);
    return failed ? 1 : 0;
}
