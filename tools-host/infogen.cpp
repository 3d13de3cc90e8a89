// Top bar and information overlay content: small icons drawn from plain shapes.
//
//   pack/velmora/gui/ico_*.tga    the top bar's eleven icons, 24-bit colour
//   pack/velmora/gui/info_*.tga   the overlay's twelve icons, 8-bit grey; 0 is transparent
//                                 (1 in the two meter steps)
//   pack/velmora/gui/winfoview_sel.tga  the info view's five tabs, selected (rows 0-6) and
//                                 not (rows 7-13), with the separator piece at x 32-34
//   pack/velmora/gui/tml*.tga     the timeline's header strip, markers (cursor, loop start,
//                                 loop end; black is transparent) and transport buttons
//
// Usage: velmora_infogen <generated dir>. Deterministic: integer arithmetic only.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "data/tga.h"

namespace {
namespace fs = std::filesystem;
bool failed = false;
fs::path gui_dir;

struct Rgb {
    uint8_t r, g, b;
};

// A colour canvas: 4 bytes a pixel (blue, green, red, spare).
struct Colour {
    int32_t w, h;
    std::vector<uint8_t> px;
    Colour(int32_t width, int32_t height, Rgb back) : w(width), h(height), px(size_t(width) * height * 4) {
        rect(0, 0, w, h, back);
    }
    void put(int32_t x, int32_t y, Rgb c) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = c.b, p[1] = c.g, p[2] = c.r, p[3] = 0;
    }
    void rect(int32_t x, int32_t y, int32_t rw, int32_t rh, Rgb c) {
        for (int32_t j = y; j < y + rh; ++j)
            for (int32_t i = x; i < x + rw; ++i) put(i, j, c);
    }
    void disc(int32_t cx, int32_t cy, int32_t r, Rgb c) {
        for (int32_t j = -r; j <= r; ++j)
            for (int32_t i = -r; i <= r; ++i)
                if (i * i + j * j <= r * r) put(cx + i, cy + j, c);
    }
    void save(const char* name) {
        const fs::path p = gui_dir / name;
        if (tga_save(p.string().c_str(), px.data(), w, h, 2, 0) != 0) {
            std::fprintf(stderr, "infogen: cannot write %s\n", p.string().c_str());
            failed = true;
        }
    }
};

// A grey canvas, one byte a pixel.
struct Grey {
    int32_t w, h;
    std::vector<uint8_t> px;
    Grey(int32_t width, int32_t height, uint8_t back) : w(width), h(height), px(size_t(width) * height, back) {}
    void put(int32_t x, int32_t y, uint8_t v) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = v;
    }
    void rect(int32_t x, int32_t y, int32_t rw, int32_t rh, uint8_t v) {
        for (int32_t j = y; j < y + rh; ++j)
            for (int32_t i = x; i < x + rw; ++i) put(i, j, v);
    }
    void save(const char* name) {
        const fs::path p = gui_dir / name;
        if (tga_save(p.string().c_str(), px.data(), w, h, 1, 0) != 0) {
            std::fprintf(stderr, "infogen: cannot write %s\n", p.string().c_str());
            failed = true;
        }
    }
};

const Rgb PANEL{40, 40, 48}, WHITE{255, 255, 255}, RED{220, 30, 30}, DARK_RED{90, 20, 20}, GREEN{40, 220, 60},
    GREY{140, 140, 150}, YELLOW{250, 210, 40}, BLUE{60, 120, 240};

void top_bar_icons() {
    {
        // Test card: colour bars over a grey band.
        Colour c(32, 24, PANEL);
        const Rgb bars[6] = {WHITE, YELLOW, GREEN, BLUE, RED, GREY};
        for (int i = 0; i < 6; ++i) c.rect(1 + 5 * i, 1, 5, 16, bars[i]);
        c.rect(1, 18, 30, 5, GREY);
        c.save("ico_monoscope.tga");
    }
    for (const auto& [name, dot] : {std::pair{"ico_rec_on.tga", RED}, std::pair{"ico_rec_off.tga", DARK_RED}}) {
        Colour c(16, 16, PANEL);
        c.disc(7, 7, 5, dot);
        c.save(name);
    }
    {
        // A camera: body and lens.
        Colour c(17, 16, PANEL);
        c.rect(2, 4, 13, 9, GREY);
        c.rect(5, 2, 4, 2, GREY);
        c.disc(8, 8, 3, WHITE);
        c.save("ico_snap.tga");
    }
    {
        // The power sign: a ring open at the top with a bar.
        Colour c(24, 17, PANEL);
        for (int32_t j = -7; j <= 7; ++j)
            for (int32_t i = -7; i <= 7; ++i) {
                const int32_t d = i * i + j * j;
                if (d <= 49 && d >= 25 && !(j < 0 && std::abs(i) < 3)) c.put(12 + i, 8 + j, GREEN);
            }
        c.rect(11, 1, 2, 8, GREEN);
        c.save("ico_off.tga");
    }
    {
        // The maker's mark: a diamond.
        Colour c(17, 17, PANEL);
        for (int32_t j = -7; j <= 7; ++j)
            for (int32_t i = -7; i <= 7; ++i)
                if (std::abs(i) + std::abs(j) <= 7) c.put(8 + i, 8 + j, std::abs(i) + std::abs(j) < 4 ? WHITE : BLUE);
        c.save("ico_quimbo.tga");
    }
    {
        // A page with lines.
        Colour c(17, 16, PANEL);
        c.rect(3, 1, 11, 14, WHITE);
        for (int i = 0; i < 4; ++i) c.rect(5, 3 + 3 * i, 7, 1, GREY);
        c.save("ico_preset.tga");
    }
    {
        // Three sliders.
        Colour c(17, 16, PANEL);
        for (int i = 0; i < 3; ++i) {
            c.rect(3 + 5 * i, 2, 1, 12, GREY);
            c.rect(2 + 5 * i, 4 + 3 * i, 3, 2, YELLOW);
        }
        c.save("ico_setup.tga");
    }
    {
        // Boxes joined by lines.
        Colour c(21, 16, PANEL);
        c.rect(1, 2, 6, 4, BLUE);
        c.rect(1, 10, 6, 4, BLUE);
        c.rect(14, 6, 6, 4, GREEN);
        c.rect(7, 4, 4, 1, WHITE);
        c.rect(7, 12, 4, 1, WHITE);
        c.rect(10, 4, 1, 9, WHITE);
        c.rect(10, 8, 4, 1, WHITE);
        c.save("ico_structure.tga");
    }
    for (const auto& [name, lit] : {std::pair{"ico_fps25_off.tga", GREY}, std::pair{"ico_fps25_on.tga", YELLOW}}) {
        // A clock face with one hand.
        Colour c(16, 16, PANEL);
        c.disc(7, 7, 6, lit);
        c.disc(7, 7, 4, PANEL);
        c.rect(7, 3, 1, 5, lit);
        c.save(name);
    }
}

void overlay_icons() {
    {
        Grey g(16, 8, 0);  // loop: two arrows around
        g.rect(1, 1, 12, 1, 255);
        g.rect(3, 6, 12, 1, 255);
        g.rect(12, 0, 1, 3, 255);
        g.rect(3, 5, 1, 3, 255);
        g.save("info_loop.tga");
    }
    {
        Grey g(8, 8, 0);  // loop start: a bracket opening right
        g.rect(1, 0, 1, 8, 255);
        g.rect(1, 0, 4, 1, 255);
        g.rect(1, 7, 4, 1, 255);
        g.save("info_loop_start.tga");
    }
    {
        Grey g(8, 8, 0);  // loop end: a bracket opening left
        g.rect(6, 0, 1, 8, 255);
        g.rect(3, 0, 4, 1, 255);
        g.rect(3, 7, 4, 1, 255);
        g.save("info_loop_end.tga");
    }
    // One icon for each addressable row: n + 1 marks across.
    const char* const rows[6] = {"info_row0.tga", "info_row1.tga", "info_row2.tga",
                                 "info_row4.tga", "info_row5.tga", "info_row6.tga"};
    const int32_t marks[6] = {1, 2, 3, 4, 5, 6};
    for (int i = 0; i < 6; ++i) {
        Grey g(8, 16, 0);
        for (int k = 0; k < marks[i]; ++k) g.rect(1, 1 + 2 * k + (i >= 3 ? 2 : 0), 6, 1, i >= 3 ? 200 : 255);
        g.save(rows[i]);
    }
    {
        Grey g(11, 11, 0);  // pointer: a cross with its centre at (5, 5)
        g.rect(5, 0, 1, 11, 255);
        g.rect(0, 5, 11, 1, 255);
        g.save("info_pointer.tga");
    }
    {
        Grey on(8, 8, 1), off(8, 8, 1);  // meter steps, 1 transparent
        on.rect(1, 1, 6, 6, 255);
        off.rect(1, 1, 6, 6, 64);
        on.save("info_meter_on.tga");
        off.save("info_meter_off.tga");
    }
}
void timeline_pictures() {
    {
        Colour c(1568, 16, PANEL);
        c.rect(0, 15, 1568, 1, GREY);
        c.save("tml.tga");
    }
    {
        Colour c(21, 64, Rgb{0, 0, 0});
        c.rect(4, 0, 1, 64, WHITE);  // cursor, centre column 4
        c.rect(0, 0, 9, 2, WHITE);
        c.rect(9, 0, 1, 64, GREEN);  // loop start
        c.rect(9, 0, 6, 2, GREEN);
        c.rect(20, 0, 1, 64, RED);   // loop end
        c.rect(15, 0, 6, 2, RED);
        c.save("tml_cur.tga");
    }
    {
        // Play, stop, loop start, loop end; rows: normal, lit, pointed at, pointed at and lit.
        Colour c(44, 44, PANEL);
        const Rgb rows[4] = {GREY, GREEN, WHITE, YELLOW};
        for (int r = 0; r < 4; ++r)
            for (int b = 0; b < 4; ++b) {
                const int32_t x = 11 * b, y = 11 * r;
                if (b == 0)
                    for (int32_t j = 0; j < 7; ++j) c.rect(x + 3, y + 2 + j, 1 + (j < 4 ? j : 6 - j), 1, rows[r]);
                else if (b == 1)
                    c.rect(x + 3, y + 3, 5, 5, rows[r]);
                else
                    c.rect(x + (b == 2 ? 3 : 7), y + 2, 1, 7, rows[r]);
            }
        c.save("tml_buttons.tga");
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    gui_dir = fs::path(argv[1]) / "pack" / "velmora" / "gui";
    fs::create_directories(gui_dir);
    top_bar_icons();
    overlay_icons();
    timeline_pictures();
    {
        Colour c(152, 14, PANEL);
        const int32_t tabs[5][2] = {{0, 32}, {35, 75}, {79, 109}, {113, 128}, {132, 151}};
        for (const auto& t : tabs) {
            c.rect(t[0], 0, t[1] - t[0] + 1, 7, YELLOW);
            c.rect(t[0] + 1, 1, t[1] - t[0] - 1, 5, PANEL);
            c.rect(t[0] + 2, 3, t[1] - t[0] - 3, 1, YELLOW);
            c.rect(t[0] + 2, 10, t[1] - t[0] - 3, 1, GREY);
        }
        c.rect(32, 0, 3, 7, GREY);
        c.save("winfoview_sel.tga");
    }
    return failed ? 1 : 0;
}
