// Every kernel built in wide forms (core/wide_clones.h: the AVX2 clones and the hand-written
// AVX2 paths) over frames that end exactly at a page no access may touch, and frames that
// begin just after one: a load or store past the last row's end (or before the first row)
// stops the test with SIGSEGV. Widths off every lane boundary, so the wide loops' last steps
// and their tails meet the guard. Run in the optimised build, where the wide forms are the ones
// picked; the sanitizer builds leave them out and the twin tests' frames have slack.
//
// Wide forms here: box_blur.cpp rows_pass, columns_pass; emboss.cpp pe_emboss and its
// emboss_row_avx2; emboss_blur.cpp blur_avx2; frame_shift.cpp row_plane_shift;
// median_lanes.cpp and median_pairs.cpp columns, rows; zoom_median_sort.cpp median_lanes;
// modulo.cpp pe_modulo; tile_rotozoom.cpp pe_tile, frame_negate; vertical3d.cpp
// alfa_rows_exact; zoom_lanczos.cpp zoom_passes_avx2, to_bytes_avx2.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/wide_clones.h"
#include "gfx/tables.h"
#include "kernels/kernels.h"
#include "kernels/kernels1.h"
#include "kernels/streaming.h"
#include "tests/guard_pages.h"

namespace {
struct Size {
    int32_t w, h;
};
// Widths of 1 to 7 past a multiple of 8 pixels (32 bytes), and one wider than a tile.
constexpr Size SIZES[] = {{37, 23}, {61, 17}, {9, 33}, {203, 45}, {13, 9}, {1030, 5}};

class WideFormsGuard : public ::testing::Test {
protected:
    void SetUp() override {
        for (int c = 0; c < FRAME_SCRATCH_COUNT; ++c) saved_scratch_[c] = frame_scratch[c];
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) saved2_[c] = frame_scratch2[c], saved3_[c] = frame_scratch3[c];
        saved_blend_ = blend_table;
    }
    void TearDown() override {
        for (int c = 0; c < FRAME_SCRATCH_COUNT; ++c) frame_scratch[c] = saved_scratch_[c];
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) frame_scratch2[c] = saved2_[c], frame_scratch3[c] = saved3_[c];
        blend_table = saved_blend_;
        screen_width = 640, screen_height = 480;
    }
    // The work frame and every scratch frame exactly w x h pixels, each against a guard page,
    // as noise with runs of white and black.
    void use(Size s, GuardSide side) {
        screen_width = s.w, screen_height = s.h;
        const size_t bytes = size_t(s.w) * size_t(s.h) * 4;
        uint32_t seed = uint32_t(s.w * 31 + s.h);
        const auto make = [&](GuardedBuffer& b) {
            b.reset(bytes, side);
            uint32_t* p = b.as<uint32_t>();
            for (size_t i = 0; i < bytes / 4; ++i) {
                seed = seed * 1103515245u + 12345u;
                p[i] = i % 11 == 0 ? 0xFFFFFFFFu : i % 13 == 0 ? 0xFF000000u : seed;
            }
            return p;
        };
        frame = make(work_);
        other = make(other_);
        for (int c = 0; c < FRAME_SCRATCH_COUNT; ++c) frame_scratch[c] = make(scratch_[c]);
        for (int c = 0; c < FRAME_CHANNEL_COUNT; ++c) frame_scratch2[c] = make(scratch2_[c]), frame_scratch3[c] = make(scratch3_[c]);
    }
    uint32_t* frame = nullptr;  // may be swapped with a scratch frame by a kernel
    uint32_t* other = nullptr;  // a second frame for kernels with a source and a destination

private:
    GuardedBuffer work_, other_, scratch_[FRAME_SCRATCH_COUNT], scratch2_[FRAME_CHANNEL_COUNT],
        scratch3_[FRAME_CHANNEL_COUNT];
    uint32_t* saved_scratch_[FRAME_SCRATCH_COUNT] = {};
    uint32_t* saved2_[FRAME_CHANNEL_COUNT] = {};
    uint32_t* saved3_[FRAME_CHANNEL_COUNT] = {};
    uint8_t* saved_blend_ = nullptr;
};

// The blend table whose rows 0..127 are the exact weights, which sends the vertical 3D alpha
// bars to their wide form.
std::vector<uint8_t> exact_blend_table() {
    std::vector<uint8_t> t(BLEND_TABLE_BYTES, 0);
    for (int r = 0; r < 128; ++r)
        for (int c = 0; c < 256; ++c) t[size_t(r) * 256 + size_t(c)] = uint8_t(c * r / 127);
    return t;
}

TEST_F(WideFormsGuard, KernelsStayInsideFramesBetweenGuardPages) {
    RecordProperty("form", wide_clones_label(false));
    std::vector<uint8_t> blend = exact_blend_table();
    std::vector<uint8_t> emboss_table(size_t(EMBOSS_TABLE_SIDE) * EMBOSS_TABLE_SIDE);
    for (size_t i = 0; i < emboss_table.size(); ++i) emboss_table[i] = uint8_t(i * 7 + i / 512);
    struct Kernel {
        const char* name;
        std::vector<int32_t> args;
        std::function<void(uint32_t** frame, uint32_t* other, int32_t arg)> run;
    };
    const Kernel kernels[] = {
        {"box blur", {1, 2, 9, 30, 255}, [](uint32_t** f, uint32_t*, int32_t a) { blur_box_hv(f, a, 1); }},
        {"emboss", {0, 1, 2},
         [&](uint32_t** f, uint32_t*, int32_t a) { pe_emboss(f, 2, emboss_table.data(), uint8_t(a), 90); }},
        {"emboss blur", {1, 7, 100, 255}, [](uint32_t** f, uint32_t*, int32_t a) { pe_emboss_blur(f, 3, a); }},
        {"row plane shift", {-5, 0, 1, 9, 40},
         [](uint32_t** f, uint32_t* o, int32_t a) {
             const size_t row = size_t(screen_width) * 4;
             for (int32_t y = 0; y < screen_height; ++y)
                 for (int plane = 0; plane < 3; ++plane)
                     row_plane_shift(reinterpret_cast<const uint8_t*>(*f) + y * row + plane,
                                     reinterpret_cast<uint8_t*>(o) + y * row + plane, screen_width, a % screen_width);
         }},
        {"median rows", {1, 2, 5, 12, 20, 23, 30, 60, 127},
         [](uint32_t** f, uint32_t* o, int32_t a) { pe_median(o, *f, a, 0); }},
        {"median columns", {1, 2, 5, 12, 20, 26, 30, 60, 127},
         [](uint32_t** f, uint32_t* o, int32_t a) { pe_median(o, *f, a, 1); }},
        {"modulo", {0, 1, 2}, [](uint32_t** f, uint32_t*, int32_t a) { pe_modulo(*f, a); }},
        {"tile", {1, 2, 3, 7}, [](uint32_t** f, uint32_t*, int32_t a) { pe_tile(*f, screen_width, screen_height, a); }},
        {"negate", {0}, [](uint32_t** f, uint32_t*, int32_t) { frame_negate(*f, screen_width, screen_height); }},
        {"vertical 3d alpha bars", {1, 7, 60, 128, 255},
         [&](uint32_t** f, uint32_t*, int32_t a) {
             blend_table = blend.data();
             pe_vertical3d_alfa_luma(f, 0, uint8_t(a));
         }},
        {"zoom", {0, 1, 10, 80, 400}, [](uint32_t** f, uint32_t* o, int32_t a) { pe_zoom(o, *f, a); }},
    };
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const Kernel& k : kernels)
            for (const Size s : SIZES)
                for (const int32_t arg : k.args) {
                    const std::string what = std::string(k.name) + " " + std::to_string(arg) + " at " +
                                             std::to_string(s.w) + "x" + std::to_string(s.h) +
                                             (side == GuardSide::after ? ", guard after" : ", guard before");
                    SCOPED_TRACE(what);
                    const GuardCase in_case(what);
                    use(s, side);
                    k.run(&frame, other, arg);
                }
}

// The zoom's bytes from floats: a row of floats and a row of bytes, each against a guard.
TEST_F(WideFormsGuard, ZoomBytesStayInsideTheirRows) {
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const int32_t n : {1, 7, 8, 9, 15, 17, 203}) {
            const GuardCase in_case("zoom bytes " + std::to_string(n));
            GuardedBuffer in(size_t(n) * sizeof(float), side), out(size_t(n), side);
            for (int32_t i = 0; i < n; ++i) in.as<float>()[i] = float(i * 37 % 300) - 20.5f;
            pe_zoom_to_bytes(in.as<float>(), n, out.as<uint8_t>(), true);
        }
}
}  // namespace
