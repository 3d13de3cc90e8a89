// Content generator of the crypto source's shooter stage and route labels, written below the
// generated folder given as the first argument; the second argument is the TrueType font the
// route labels are rendered with, copied as it is:
//
//   pack/crypto/tovarek.png tovarek_.png tovarek__.png   64 x 64 ship, three flame frames
//   pack/crypto/tovarek_shot2.png                        6 x 20 ship's shot
//   pack/crypto/tovarek2.png tovarek2_.png               64 x 64 enemy, two frames
//   pack/crypto/tovarek2_shot.png tovarek2_shot2.png     12 x 12 enemy shot, fired and falling
//   pack/crypto/tovarek_terrain.png                      328 x 2288 rock for the canyon walls
//   pack/crypto/explozia1.png .. explozia16.png          48 x 48 explosion, growing and fading
//   pack/crypto/tovarek_shot_blast1.png .. 7.png         10 x 16 muzzle blast
//   pack/crypto/tovarek_stage_end.png                    352 x 40 "STAGE CLEAR" with alpha
//   pack/fonts/arial.ttf                                 the label font
//
// The stage draws its pictures with opaque black as see-through, so their backgrounds are
// opaque black; only the stage-end banner carries alpha. Integer arithmetic and a fixed
// generator only: the same bytes on every build.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gfx/fonts/bitmap_fonts.h"
#include "tools-host/png_writer.h"

namespace {

void fail(const char* what) {
    std::fprintf(stderr, "cryptostagegen: %s\n", what);
    std::exit(1);
}

struct Rgba {
    int w, h;
    std::vector<uint8_t> px;
    // Opaque black: see-through for the stage's keyed copies.
    Rgba(int w_, int h_, uint8_t alpha = 255) : w(w_), h(h_), px(size_t(w_) * h_ * 4, 0) {
        for (size_t i = 3; i < px.size(); i += 4) px[i] = alpha;
    }
    void set(int x, int y, int r, int g, int b, int a = 255) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        auto c = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
        p[0] = c(r), p[1] = c(g), p[2] = c(b), p[3] = c(a);
    }
};

std::vector<uint8_t> png(const Rgba& p) {
    std::vector<uint8_t> out;
    if (!pngw::png_encode(p.px.data(), p.w, p.h, 4, 6, out)) fail("zlib failed");
    return out;
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (!pngw::write_file(path, bytes)) fail("cannot write a file");
}

struct Lcg {
    uint32_t state;
    int next() {
        state = state * 214013u + 2531011u;
        return int(state >> 16 & 0x7FFF);
    }
};

// Squared distance from (cx, cy) in half pixels, for round shapes centred between pixels.
int d2(int x, int y, int cx2, int cy2) {
    const int dx = 2 * x + 1 - cx2, dy = 2 * y + 1 - cy2;
    return (dx * dx + dy * dy) / 4;
}

// The ship: a pointed hull with two wings, a cockpit and a flame whose length is the frame's.
Rgba ship(int frame) {
    Rgba p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int ax = std::abs(2 * x + 1 - 64) / 2;  // distance from the middle column
            const bool hull = y >= 4 && y < 52 && ax <= (y - 4) / 5 + 2;
            const bool wing = y >= 30 && y < 46 && ax <= 8 + (y - 30) * 3 / 2 && ax >= 4;
            if (wing) p.set(x, y, 90 + y, 110 + y, 170 + y);
            if (hull) p.set(x, y, 200 - ax * 6, 205 - ax * 6, 220 - ax * 3);
            if (d2(x, y, 64, 52) < 16) p.set(x, y, 80, 220, 255);
        }
    const int flame = 6 + 3 * frame;
    for (int y = 52; y < 52 + flame && y < 64; ++y)
        for (int x = 28; x < 36; ++x)
            if (std::abs(2 * x + 1 - 64) / 2 <= (52 + flame - y) / 2) p.set(x, y, 255, 200 - (y - 52) * 12, 40);
    return p;
}

// The enemy: a saucer with a ring of lights that moves by one between the two frames.
Rgba enemy(int frame) {
    Rgba p(64, 64);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const int dx = 2 * x + 1 - 64, dy = 2 * y + 1 - 64;
            const int ellipse = dx * dx / 4 + dy * dy;  // half as tall as wide
            if (ellipse < 26 * 26) p.set(x, y, 150, 40 + y, 60);
            if (d2(x, y, 64, 44) < 9 * 9) p.set(x, y, 120, 255, 140);
            if (ellipse < 26 * 26 && std::abs(dy) < 3 && (x / 6 + frame) % 2 == 0) p.set(x, y, 255, 240, 80);
        }
    return p;
}

Rgba enemy_shot(int frame) {
    Rgba p(12, 12);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 12; ++x) {
            const int d = d2(x, y, 12, 12);
            if (d < (frame ? 16 : 30)) p.set(x, y, 255, frame ? 80 : 200, 255 - d * 6);
        }
    return p;
}

Rgba ship_shot() {
    Rgba p(6, 20);
    for (int y = 0; y < 20; ++y)
        for (int x = 1; x < 5; ++x) p.set(x, y, 160 + y * 4, 255, 160 + y * 4);
    return p;
}

// Rock: layered bands with cracks and grain from the fixed generator.
Rgba terrain() {
    Rgba p(328, 2288);
    Lcg rng{0x7E22A1u};
    std::vector<int> band(p.h);
    for (int y = 0; y < p.h; ++y) band[y] = (y / 24 % 3) * 18 + rng.next() % 12;
    for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) {
            const int grain = rng.next() % 24;
            const bool crack = (x * 7 + y * 3) % 97 < 2 || (x * 5 + 2 * y) % 131 < 2;
            const int v = 70 + band[y] + grain - (crack ? 50 : 0);
            p.set(x, y, v + 30, v + 10, v - 20);
        }
    return p;
}

// Explosion frame k of 16: a disc that grows for eight frames, then thins out and cools.
Rgba explosion(int k) {
    Rgba p(48, 48);
    Lcg rng{0xE5u + uint32_t(k)};
    const int r = 4 + (k < 8 ? k * 5 / 2 : 20);
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 48; ++x) {
            const int d = d2(x, y, 48, 48);
            const int n = rng.next();
            if (d >= r * r) continue;
            if (k >= 8 && n % 16 < (k - 7) * 2) continue;  // holes as it fades
            const int heat = 255 - d * 200 / (r * r) - (k >= 8 ? (k - 7) * 18 : 0);
            p.set(x, y, heat + 40, heat - 40, heat / 4 - 40);
        }
    return p;
}

Rgba blast(int k) {
    Rgba p(10, 16);
    const int reach = 16 - 2 * k;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 10; ++x)
            if (16 - y <= reach && std::abs(2 * x + 1 - 10) / 2 <= (reach - (16 - y)) / 3 + 1)
                p.set(x, y, 255, 255 - 20 * k, 120 - 15 * k);
    return p;
}

// "STAGE CLEAR" in the 8 x 8 font at four times, white, with a soft alpha edge row.
Rgba stage_end() {
    const char* text = "STAGE CLEAR";
    const int scale = 4, cells = 11;
    Rgba p(cells * 8 * scale, 8 * scale + 8, 0);
    const BitmapFont& f = bitmap_fonts[2];
    for (int c = 0; c < cells; ++c) {
        const int g = uint8_t(text[c]) - f.first;
        for (int gy = 0; gy < 8; ++gy) {
            const uint8_t bits = f.data[g * f.height * f.row_bytes + gy * f.row_bytes];
            for (int gx = 0; gx < 8; ++gx) {
                if (!(bits & (0x80 >> gx))) continue;
                for (int sy = 0; sy < scale; ++sy)
                    for (int sx = 0; sx < scale; ++sx)
                        p.set(c * 8 * scale + gx * scale + sx, 4 + gy * scale + sy, 255, 255, 255, 255);
            }
        }
    }
    for (int x = 0; x < p.w; ++x) p.set(x, 1, 255, 255, 255, 128), p.set(x, p.h - 2, 255, 255, 255, 128);
    return p;
}

std::vector<uint8_t> read_file(const char* path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) fail("cannot read the label font");
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR FONT_FILE\n", argv[0]);
        return 2;
    }
    const std::filesystem::path pack = std::filesystem::path(argv[1]) / "pack";
    const std::filesystem::path dir = pack / "crypto";
    const char* ship_names[3] = {"tovarek.png", "tovarek_.png", "tovarek__.png"};
    for (int k = 0; k < 3; ++k) write_file(dir / ship_names[k], png(ship(k)));
    write_file(dir / "tovarek_shot2.png", png(ship_shot()));
    write_file(dir / "tovarek2.png", png(enemy(0)));
    write_file(dir / "tovarek2_.png", png(enemy(1)));
    write_file(dir / "tovarek2_shot.png", png(enemy_shot(0)));
    write_file(dir / "tovarek2_shot2.png", png(enemy_shot(1)));
    write_file(dir / "tovarek_terrain.png", png(terrain()));
    for (int k = 0; k < 16; ++k) write_file(dir / ("explozia" + std::to_string(k + 1) + ".png"), png(explosion(k)));
    for (int k = 0; k < 7; ++k)
        write_file(dir / ("tovarek_shot_blast" + std::to_string(k + 1) + ".png"), png(blast(k)));
    write_file(dir / "tovarek_stage_end.png", png(stage_end()));
    write_file(pack / "fonts" / "arial.ttf", read_file(argv[2]));
    return 0;
}
