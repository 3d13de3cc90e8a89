// Content generator of the data river, written below the generated folder given as the first
// argument:
//
//   pack/btcriver/data.csv   rows of rising whole-second times, some seconds holding groups
//                            of two to four rows; column 1 of 64 hex characters (the position),
//                            column 7 value_a = disc * 1e8 + ring * 1e6 + noise, column 8 two
//                            letters, column 9 value_b the same way; the other columns filler
//   pack/btcriver/logo.tga   480 x 160 colour emblem on black: a ring, a bar chart, a wave
//
// A fixed linear congruential sequence and integer arithmetic: the same bytes on every build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tga.h"

namespace {
namespace fs = std::filesystem;

uint32_t seed = 20261219u;
uint32_t next(uint32_t n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
}

std::string data_csv() {
    static const char hex[] = "0123456789abcdef";
    std::string out;
    int32_t time = 1700000000;  // seconds of a clock; playback counts from row 0's time
    int32_t rows = 0;
    while (rows < 420) {
        // One to four rows a second, sometimes a quiet second.
        const uint32_t group = next(10) < 2 ? 0 : 1 + next(4);
        for (uint32_t g = 0; g < group; ++g, ++rows) {
            std::string position;
            for (int k = 0; k < 64; ++k) position += hex[next(16)];
            const int64_t disc = next(5), ring = 5 + next(95), noise = next(1000000);
            const int64_t value_a = disc * 100000000 + ring * 1000000 + noise;
            const int64_t value_b = next(3) == 0 ? (1 + next(2)) * 100000000 + (5 + next(60)) * 1000000 : (5 + next(40)) * 1000000;
            const char tag[3] = {static_cast<char>('a' + next(26)), static_cast<char>('a' + next(26)), 0};
            out += std::to_string(time) + "," + position + ",blk" + std::to_string(rows) + ",0,1,in,out," +
                   std::to_string(value_a) + "," + tag + "," + std::to_string(value_b) + ",end\n";
        }
        ++time;
    }
    return out;
}

std::vector<uint32_t> logo(int32_t w, int32_t h) {
    std::vector<uint32_t> px(size_t(w) * h, 0);
    auto put = [&](int32_t x, int32_t y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * w + x] = c;
    };
    // A ring on the left.
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < 160; ++x) {
            const int32_t dx = x - 80, dy = y - 80, d2 = dx * dx + dy * dy;
            if (d2 >= 50 * 50 && d2 < 70 * 70) put(x, y, 0x00F0A020u);
            if (d2 < 20 * 20) put(x, y, 0x00FFFFFFu);
        }
    // Rising bars.
    for (int32_t b = 0; b < 8; ++b)
        for (int32_t y = 140 - 14 * (b + 2); y < 140; ++y)
            for (int32_t x = 180 + 20 * b; x < 194 + 20 * b; ++x) put(x, y, 0x0030C0F0u);
    // A wave under them, a parabola sampled per column.
    for (int32_t x = 180; x < 470; ++x) {
        const int32_t t = (x - 180) % 96 - 48, y = 150 - (48 * 48 - t * t) / 200;
        for (int32_t k = 0; k < 3; ++k) put(x, y + k, 0x0060F060u);
    }
    return px;
}

bool write(const fs::path& path, const void* data, size_t size) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) std::fprintf(stderr, "btcrivergen: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path folder = fs::path(argv[1]) / "pack" / "btcriver";
    const std::string csv = data_csv();
    const std::vector<uint32_t> pixels = logo(480, 160);
    std::vector<uint8_t> tga;
    if (!tga_encode(tga, pixels.data(), 480, 160, 2)) {
        std::fprintf(stderr, "btcrivergen: cannot encode the logo\n");
        return 1;
    }
    return write(folder / "data.csv", csv.data(), csv.size()) && write(folder / "logo.tga", tga.data(), tga.size()) ? 0 : 1;
}
