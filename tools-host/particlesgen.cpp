// Content generator of the particle scene's pictures, written below the generated folder given
// as the first argument, for the canvas of a 1280 x 720 screen (2560 x 1440):
//
//   pack/ulmologo/colors-pestre.tga        256 x 1 colour row, the particles' colours
//   pack/ulmologo/30years_2x.png           2560 x 1440 RGBA target: opaque white = no landing;
//                                          a ring of hues around two bars and a wide band
//   pack/ulmologo/30years_mask_2x.png      2560 x 1440 grey reveal order: 255 in the middle,
//                                          falling outwards (never 0 inside the picture)
//   pack/ulmologo/ulmologo_trans_2x.png    2560 x 1440 RGBA logo: a dark disc with a light bar,
//                                          soft-edged alpha, transparent elsewhere
//
// Integer arithmetic (square roots corrected to exact integers): the same bytes on every build.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/tga.h"
#include "tools-host/png_writer.h"

namespace {

constexpr int32_t W = 2560, H = 1440;

void fail(const char* what) {
    std::fprintf(stderr, "particlesgen: %s\n", what);
    std::exit(1);
}

// PNG of 8-bit samples, one (grey) or four (RGBA) a pixel, rows unfiltered.
std::vector<uint8_t> png(const std::vector<uint8_t>& samples, int w, int h, int channels) {
    std::vector<uint8_t> out;
    if (!pngw::png_encode(samples.data(), w, h, channels, 6, out)) fail("zlib failed");
    return out;
}

void write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    if (!pngw::write_file(path, bytes)) fail("cannot write a file");
}

struct Rgb {
    uint8_t r, g, b;
};

// Hue 0..1535 at full saturation, kept a little below white so no colour reads as "no landing".
Rgb hue(int32_t h) {
    h = ((h % 1536) + 1536) % 1536;
    const int32_t f = h % 256;
    Rgb c{};
    switch (h / 256) {
        case 0: c = {255, uint8_t(f), 0}; break;
        case 1: c = {uint8_t(255 - f), 255, 0}; break;
        case 2: c = {0, 255, uint8_t(f)}; break;
        case 3: c = {0, uint8_t(255 - f), 255}; break;
        case 4: c = {uint8_t(f), 0, 255}; break;
        default: c = {255, 0, uint8_t(255 - f)}; break;
    }
    return {uint8_t(c.r * 15 / 16), uint8_t(c.g * 15 / 16), uint8_t(c.b * 15 / 16)};
}

// Integer angle of (dx, dy) in 0..1535 by octant, rough but monotone.
int32_t angle1536(int64_t dx, int64_t dy) {
    const int64_t ax = dx < 0 ? -dx : dx, ay = dy < 0 ? -dy : dy;
    if (ax == 0 && ay == 0) return 0;
    const int64_t part = ax >= ay ? ay * 192 / ax : 384 - ax * 192 / ay;  // 0..384 in the quadrant
    if (dx >= 0 && dy >= 0) return int32_t(part);
    if (dx < 0 && dy >= 0) return int32_t(768 - part);
    if (dx < 0) return int32_t(768 + part);
    return int32_t(1536 - part) % 1536;
}

int64_t isqrt(int64_t v) {
    int64_t r = static_cast<int64_t>(std::sqrt(static_cast<double>(v)));
    while (r > 0 && r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return r;
}

// Where the target picture takes particles: a ring, two upright bars inside it, a band below.
bool target_inside(int32_t x, int32_t y, int32_t& shade) {
    const int64_t dx = x - W / 2, dy = y - H / 2 + 80;
    const int64_t d2 = dx * dx + dy * dy;
    shade = angle1536(dx, dy);
    if (d2 >= int64_t{420} * 420 && d2 < int64_t{560} * 560) return true;
    if (y >= 380 && y < 1000 && ((x >= 1090 && x < 1210) || (x >= 1350 && x < 1470))) {
        shade = 300 + y / 2;
        return true;
    }
    if (y >= 1180 && y < 1330 && x >= 360 && x < W - 360) {
        shade = 900 + x / 4;
        return true;
    }
    return false;
}

std::vector<uint8_t> target() {
    std::vector<uint8_t> px(size_t(W) * H * 4);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            uint8_t* p = &px[(size_t(y) * W + x) * 4];
            int32_t shade = 0;
            if (target_inside(x, y, shade)) {
                const Rgb c = hue(shade);
                p[0] = c.r, p[1] = c.g, p[2] = c.b, p[3] = 255;
            } else {
                p[0] = p[1] = p[2] = p[3] = 255;
            }
        }
    return px;
}

std::vector<uint8_t> mask() {
    std::vector<uint8_t> px(size_t(W) * H);
    const int64_t far = isqrt(int64_t{W / 2} * (W / 2) + int64_t{H / 2} * (H / 2));
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int64_t dx = x - W / 2, dy = y - H / 2;
            const int64_t d = isqrt(dx * dx + dy * dy);
            px[size_t(y) * W + x] = uint8_t(255 - d * 254 / far);
        }
    return px;
}

std::vector<uint8_t> logo() {
    std::vector<uint8_t> px(size_t(W) * H * 4, 0);
    const int64_t R = 380;
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const int64_t dx = x - W / 2, dy = y - H / 2;
            const int64_t d2 = dx * dx + dy * dy;
            uint8_t* p = &px[(size_t(y) * W + x) * 4];
            // Soft edge over the outer 16 pixels of the disc.
            const int64_t d = isqrt(d2);
            if (d >= R) continue;
            const int64_t a = d > R - 16 ? (R - d) * 255 / 16 : 255;
            const bool bar = (dx > -70 && dx < 70 && dy > -250 && dy < 250) || (dy > 150 && dy < 250 && dx > -200 && dx < 200);
            if (bar) p[0] = 240, p[1] = 200, p[2] = 60;
            else p[0] = 20, p[1] = 40, p[2] = uint8_t(90 + (dy + R) * 80 / (2 * R));
            p[3] = uint8_t(a);
        }
    return px;
}

std::vector<uint8_t> colour_row() {
    std::vector<uint8_t> px(256 * 4);
    for (int i = 0; i < 256; ++i) {
        const Rgb c = hue(i * 6 * 97 % 1536);
        px[i * 4] = c.b, px[i * 4 + 1] = c.g, px[i * 4 + 2] = c.r, px[i * 4 + 3] = 255;
    }
    return px;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const std::filesystem::path dir = std::filesystem::path(argv[1]) / "pack" / "ulmologo";
    std::vector<uint8_t> tga;
    const std::vector<uint8_t> row = colour_row();
    if (!tga_encode(tga, row.data(), 256, 1, 2)) fail("cannot encode the colour row");
    write_file(dir / "colors-pestre.tga", tga);
    write_file(dir / "30years_2x.png", png(target(), W, H, 4));
    write_file(dir / "30years_mask_2x.png", png(mask(), W, H, 1));
    write_file(dir / "ulmologo_trans_2x.png", png(logo(), W, H, 4));
    return 0;
}
