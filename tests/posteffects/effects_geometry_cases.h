// The geometry rows on a fixed picture: one case a row, shared by the golden checksums and
// the four-channel thread test.
#pragma once
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "posteffects/params.h"

// Pairs the settings of a geometry pass with the checksum of the picture it gives. A case's setup
// writes into a channel's set, the pass runs over geometry_picture(), and geometry_checksum()
// reduces the result to one number. Both functions read the screen size, so it must be set before
// the picture is made and stay the same until the checksum is taken.
struct GeometryCase {
    const char* name;
    // Writes only the fields its case needs, so the set has to be at its defaults beforehand.
    void (*setup)(PosteffectParams& set);
    uint32_t checksum_1280x720;  // of the picture after one pass
};

inline const std::vector<GeometryCase>& geometry_cases() {
    // Built on the first call and shared by later ones; C++ makes this initialization happen once
    // even with several threads.
    static const std::vector<GeometryCase> cases = {
        {"rotate_90", [](PosteffectParams& s) { s.rotate_90 = 1; }, 0xe23ee5d5u},
        {"rotate_90_ccw_zoom",
         [](PosteffectParams& s) { s.rotate_90 = s.rotate_90_dir = s.rotate_90_zoom = 1; }, 0x06093537u},
        {"lens", [](PosteffectParams& s) { s.lens_twirl = 1; }, 0xe9fd2e15u},
        {"twirl", [](PosteffectParams& s) { s.lens_twirl = s.twirl = 1; }, 0x9a1949c9u},
        {"flip", [](PosteffectParams& s) { s.flip_hor = s.flip_ver = 1; }, 0x0507baa5u},
        {"mirror", [](PosteffectParams& s) { s.mirror_hor = s.mirror_ver = 1; }, 0x1da66785u},
        {"mirror_smooth", [](PosteffectParams& s) { s.mirror_hor_cross = s.mirror_ver_cross = 1; }, 0x9cc07945u},
        {"zoom2x", [](PosteffectParams& s) { s.zoom2x = s.zoom2x_target = 1; s.zoom2x_step = 7; }, 0x4ab66fa5u},
        {"zoom2x_step3", [](PosteffectParams& s) { s.zoom2x = s.zoom2x_target = 1; s.zoom2x_step = 2; }, 0x7bc305c5u},
        {"zoom", [](PosteffectParams& s) { s.zoom_size = 100; }, 0xcfb710e5u},
        {"zoom_aa", [](PosteffectParams& s) { s.zoom_size = 100, s.zoom_aa = 1; }, 0xde2bdf65u},
        {"vertical3d", [](PosteffectParams& s) { s.vertical3d = 1, s.vertical3d_size = 60, s.vertical3d_type = 3; }, 0x5d136f0bu},
        {"offset", [](PosteffectParams& s) { s.offset = 1, s.offset_level = 100; }, 0xba741677u},
        {"shift", [](PosteffectParams& s) { s.pos_x = 333, s.pos_y = 77; }, 0xed6fe1a5u},
        {"3dsphere", [](PosteffectParams& s) { s.sphere3d = 1, s.sphere3d_size = 200, s.sphere3d_type = 1; }, 0x0dbef7eeu},
        {"stretch", [](PosteffectParams& s) { s.stretch = 1, s.stretch_level = 150, s.stretch_type = 2; }, 0xd926c9f3u},
    };
    return cases;
}

// Every pixel a different mix of smooth gradients and a hash, so that moved pixels show.
inline std::vector<uint32_t> geometry_picture() {
    const int32_t w = screen_width, h = screen_height;
    // One row more than the screen; it stays 0 and the checksum leaves it out.
    std::vector<uint32_t> f(size_t(w) * size_t(h + 1));
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Unsigned products wrap, which is well defined. For x = 1, y = 0 the hash is
            // 0x9E3779B1, so r is 0xBB and the pixel 0x9EBB0000.
            const uint32_t hash = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u);
            const uint32_t b = uint32_t(x * 255 / w), g = uint32_t(y * 255 / h), r = (hash >> 13) & 255;
            // The fourth byte comes from the hash too, so a pass that drops or changes it alters
            // the checksum.
            f[size_t(y) * size_t(w) + size_t(x)] = (hash & 0xff000000u) | r << 16 | g << 8 | b;
        }
    return f;
}

inline uint32_t geometry_checksum(const std::vector<uint32_t>& f) {
    // The FNV-1a scheme, taken over whole 32-bit pixels instead of bytes. Each step depends on the
    // sum so far, so the order of pixels matters, not just their values.
    uint32_t sum = 2166136261u;
    for (size_t i = 0; i < size_t(screen_width) * size_t(screen_height); ++i) sum = (sum ^ f[i]) * 16777619u;
    return sum;
}
