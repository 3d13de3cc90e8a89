// Content generator of the logo show, written below the generated folder given as the first
// argument:
//
//   pack/ulmologo/ulmologo_sm.tga          1280 x 720 32-bit: the emblem in colour, alpha 255
//                                          inside and 0 around it (the tiles and ribbons)
//   pack/ulmologo/ulmologo_sm_updateex.tga 1280 x 720 32-bit: the circles' colours, a warm
//                                          to cool sweep across the picture
//   pack/ulmologo/ulmologo_bw_sm.tga       1280 x 720 32-bit mask: 0xFF000000 inside the
//                                          emblem, opaque white outside
//   pack/ulmologo/colors.tga               11 x 9 32-bit: eleven colour pairs, one a row
//   pack/ulmologo/android.tga              64 x 64 32-bit stand-in (read, never drawn)
//   pack/ulmologo/ulmologo2.3ds            the main mesh: a torus, one object
//   pack/ulmologo/ulmoneuron2.3ds          a sphere
//   pack/ulmologo/ulmo_claim.3ds           the block lettering
//
// The emblem: a ring, a "V" inside it and a bar under the "V". Integer arithmetic for the
// pictures: the same bytes on every build.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tools-host/modelwriter.h"

namespace {
namespace fs = std::filesystem;
constexpr int32_t W = 1280, H = 720;

bool write_file(const fs::path& path, const std::vector<uint8_t>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) return true;
    std::fprintf(stderr, "logoshowgen: cannot write %s\n", path.string().c_str());
    return false;
}

// An uncompressed 32-bit TGA, bottom-up, from 0xAARRGGBB pixels with rows top-down.
std::vector<uint8_t> tga32(const std::vector<uint32_t>& pixels, int32_t w, int32_t h) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = static_cast<uint8_t>(w), out[13] = static_cast<uint8_t>(w >> 8);
    out[14] = static_cast<uint8_t>(h), out[15] = static_cast<uint8_t>(h >> 8);
    out[16] = 32, out[17] = 8;  // 8 alpha bits, rows from the bottom
    for (int32_t y = h - 1; y >= 0; --y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = pixels[static_cast<size_t>(y) * w + x];
            out.insert(out.end(), {static_cast<uint8_t>(p), static_cast<uint8_t>(p >> 8), static_cast<uint8_t>(p >> 16),
                                   static_cast<uint8_t>(p >> 24)});
        }
    return out;
}

// |cross| of (b - a) and (p - a) sign: which side of the edge a-b the point lies on.
int64_t side(int64_t ax, int64_t ay, int64_t bx, int64_t by, int64_t px, int64_t py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool in_quad(const int32_t (&q)[4][2], int32_t x, int32_t y) {
    bool neg = false, pos = false;
    for (int i = 0; i < 4; ++i) {
        const int64_t s = side(q[i][0], q[i][1], q[(i + 1) % 4][0], q[(i + 1) % 4][1], x, y);
        neg |= s < 0, pos |= s > 0;
    }
    return !(neg && pos);
}

bool inside(int32_t x, int32_t y) {
    const int64_t dx = x - W / 2, dy = y - H / 2, d2 = dx * dx + dy * dy;
    if (d2 >= int64_t{250} * 250 && d2 < int64_t{300} * 300) return true;  // the ring
    constexpr int32_t cx = W / 2, top = H / 2 - 170, tip = H / 2 + 90, s = 60;
    const int32_t left[4][2] = {{cx - 150, top}, {cx - 150 + s, top}, {cx + s / 2, tip}, {cx - s / 2, tip}};
    const int32_t right[4][2] = {{cx + 150 - s, top}, {cx + 150, top}, {cx + s / 2, tip}, {cx - s / 2, tip}};
    if (in_quad(left, x, y) || in_quad(right, x, y)) return true;
    return y >= tip + 30 && y < tip + 80 && x >= cx - 170 && x < cx + 170;  // the bar
}

// The colour sweep: red through orange and green to blue from left to right, darker below.
uint32_t sweep(int32_t x, int32_t y) {
    const int32_t t = x * 1023 / (W - 1);
    int32_t r, g, b;
    if (t < 341) r = 230, g = 40 + t / 2, b = 40;
    else if (t < 682) r = 230 - (t - 341) * 2 / 3, g = 210, b = 40 + (t - 341) / 4;
    else r = 0, g = 210 - (t - 682) / 2, b = 125 + (t - 682) / 3;
    const int32_t shade = 255 - y * 80 / (H - 1);
    return 0xFF000000u | uint32_t(r * shade / 255) << 16 | uint32_t(g * shade / 255) << 8 | uint32_t(b * shade / 255);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path dir = fs::path(argv[1]) / "pack" / "ulmologo";
    std::vector<uint32_t> mask(size_t{W} * H), colours(size_t{W} * H), main_pic(size_t{W} * H);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const size_t i = size_t(y) * W + x;
            const bool in = inside(x, y);
            mask[i] = in ? 0xFF000000u : 0xFFFFFFFFu;
            colours[i] = sweep(x, y);
            main_pic[i] = in ? colours[i] : (colours[i] & 0x00FFFFFFu);
        }
    // Eleven pairs: start colour in column 0, end colour in column 8 of each row.
    std::vector<uint32_t> palette(11 * 9);
    for (int32_t k = 0; k < 11; ++k)
        for (int32_t c = 0; c < 9; ++c) {
            const uint32_t r = uint32_t(20 * k + 10), g = uint32_t(200 - 15 * c), b = uint32_t(255 - 20 * k);
            palette[size_t(k) * 9 + c] = 0xFF000000u | r << 16 | g << 8 | b;
        }
    std::vector<uint32_t> stand_in(64 * 64);
    for (int32_t i = 0; i < 64 * 64; ++i) stand_in[size_t(i)] = 0xFF000000u | uint32_t((i % 64) * 4) << 8;
    bool ok = write_file(dir / "ulmologo_sm.tga", tga32(main_pic, W, H));
    ok &= write_file(dir / "ulmologo_sm_updateex.tga", tga32(colours, W, H));
    ok &= write_file(dir / "ulmologo_bw_sm.tga", tga32(mask, W, H));
    ok &= write_file(dir / "colors.tga", tga32(palette, 9, 11));
    ok &= write_file(dir / "android.tga", tga32(stand_in, 64, 64));
    ModelMesh ring = model_torus(60, 18, 24, 10);
    ring.name = "ulmologo";
    ModelMesh neuron = model_sphere(40, 10, 16);
    neuron.name = "neuron";
    ModelMesh claim = model_lettering();
    claim.name = "claim";
    ok &= write_file(dir / "ulmologo2.3ds", model3ds_file_bytes({ring}));
    ok &= write_file(dir / "ulmoneuron2.3ds", model3ds_file_bytes({neuron}));
    ok &= write_file(dir / "ulmo_claim.3ds", model3ds_file_bytes({claim}));
    return ok ? 0 : 1;
}
