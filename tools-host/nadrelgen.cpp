// Content generator of the pin-field source's mask, written below the generated folder given
// as the first argument:
//
//   pack/demos/nadrel/test_2.tga   1920 x 1080 grey: 0 free, 255 blocked
//
// The blocked shape is a drawn emblem: a disc in the middle with a ring gap around it, and a
// band across the lower third, so the scene-3 points gather around an outline. Integer
// arithmetic only: the same bytes on every build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

#include "data/tga.h"

namespace {

constexpr int32_t W = 1920, H = 1080;

bool blocked(int32_t x, int32_t y) {
    const int64_t dx = x - W / 2, dy = y - H / 2;
    const int64_t d2 = dx * dx + dy * dy;
    if (d2 < int64_t{180} * 180) return true;                                  // the disc
    if (d2 >= int64_t{260} * 260 && d2 < int64_t{300} * 300) return true;      // the ring
    return y >= 760 && y < 820 && (x / 120) % 2 == 0;                          // a dashed band
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> pixels(size_t{W} * H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) pixels[size_t(y) * W + x] = blocked(x, y) ? 255 : 0;
    std::vector<uint8_t> bytes;
    if (!tga_encode(bytes, pixels.data(), W, H, 1)) {
        std::fprintf(stderr, "nadrelgen: cannot encode the mask\n");
        return 1;
    }
    const std::filesystem::path path = std::filesystem::path(argv[1]) / "pack" / "demos" / "nadrel" / "test_2.tga";
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::fprintf(stderr, "nadrelgen: cannot write %s\n", path.string().c_str());
        return 1;
    }
    return 0;
}
