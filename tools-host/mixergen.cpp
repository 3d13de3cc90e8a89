// Mixer panel content: the colour strips of the master window's custom-drawn faders.
//
//   pack/velmora/gui/wmix_ccol.tga   40 x 32 colorize colours, one row per step of 8 hue
//                                    indices, the top row the highest
//   pack/velmora/gui/wmix_keycl.tga  16 x 32 key colours, the same rows
//
// Usage: velmora_mixergen <generated dir>. Deterministic: integer arithmetic only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <vector>

#include "data/tga.h"

namespace {
namespace fs = std::filesystem;
bool failed = false;

// Hue index 0..255 around the colour wheel as {red, green, blue}, red at 0.
void hue(int32_t index, uint8_t rgb[3]) {
    const int32_t h = index * 6;  // 0 .. 1530: six ramps of 256 steps
    const int32_t sector = h / 256, t = h % 256;
    const uint8_t up = uint8_t(t), down = uint8_t(255 - t);
    const uint8_t table[6][3] = {{255, up, 0},   {down, 255, 0}, {0, 255, up},
                                 {0, down, 255}, {up, 0, 255},   {255, 0, down}};
    for (int c = 0; c < 3; ++c) rgb[c] = table[sector][c];
}

void strip(const fs::path& path, int32_t width) {
    constexpr int32_t H = 32;
    std::vector<uint8_t> px(size_t(width) * H * 4);
    for (int32_t r = 0; r < H; ++r) {
        uint8_t rgb[3];
        hue((H - 1 - r) * 8 + 4, rgb);
        for (int32_t x = 0; x < width; ++x) {
            // A dark edge on both sides sets the strip off the panel.
            const int shade = x == 0 || x == width - 1 ? 2 : 1;
            uint8_t* p = &px[(size_t(r) * width + x) * 4];
            p[0] = uint8_t(rgb[2] / shade), p[1] = uint8_t(rgb[1] / shade), p[2] = uint8_t(rgb[0] / shade),
            p[3] = 0;
        }
    }
    fs::create_directories(path.parent_path());
    if (tga_save(path.string().c_str(), px.data(), width, H, 2, 0) != 0) {
        std::fprintf(stderr, "mixergen: cannot write %s\n", path.string().c_str());
        failed = true;
    }
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path gui = fs::path(argv[1]) / "pack" / "velmora" / "gui";
    strip(gui / "wmix_ccol.tga", 40);
    strip(gui / "wmix_keycl.tga", 16);
    return failed ? 1 : 0;
}
