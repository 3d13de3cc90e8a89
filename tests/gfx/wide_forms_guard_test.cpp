// The 2D library's wide forms (core/wide_clones.h) over buffers that end exactly at a page no
// access may touch, or begin just after one: a load or store past the last row (before the
// first) stops the test with SIGSEGV. Run in the optimised build, where the wide forms are the
// ones picked; widths off every lane boundary.
//
// Wide forms here: pixel_ops.cpp gfx_frame_add; alpha_blit.cpp alpha_accum_exact and
// accum_lines (the accumulating blit and lines on the exact blend table); scale.cpp
// bilinear32_avx2.
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/picture.h"
#include "core/wide_clones.h"
#include "gfx/alpha_blit.h"
#include "gfx/pixel_ops.h"
#include "gfx/scale.h"
#include "gfx/tables.h"
#include "tests/guard_pages.h"

namespace {
struct Size {
    int32_t w, h;
};

void noise(GuardedBuffer& b, uint32_t seed) {
    uint32_t* p = b.as<uint32_t>();
    for (size_t i = 0; i < b.size() / 4; ++i) p[i] = seed = seed * 1103515245u + 12345u;
}

std::string side_name(GuardSide side) { return side == GuardSide::after ? ", guard after" : ", guard before"; }

class WideFormsGuard : public ::testing::Test {
protected:
    void TearDown() override {
        screen_width = 640, screen_height = 480;
        blend_table = saved_blend_;
    }
    // The exact blend table (the accumulating blits' fast forms want it), held by the fixture.
    void use_exact_blend_table() {
        exact_.assign(BLEND_TABLE_BYTES, 0);
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 256; ++c) exact_[size_t(r) * 256 + size_t(c)] = uint8_t(c * r / 127);
        blend_table = exact_.data();
        ASSERT_TRUE(gfx_blend_rows_exact());
    }
    // A screen-sized frame and a colour picture, both guarded on `side` and filled with noise;
    // the screen takes the frame's size.
    struct GuardedBlit {
        GuardedBlit(Size screen, Size picture, GuardSide side, uint32_t seed)
            : frame(size_t(screen.w) * size_t(screen.h) * 4, side), pixels(size_t(picture.w) * size_t(picture.h) * 4, side) {
            screen_width = screen.w, screen_height = screen.h;
            noise(frame, seed), noise(pixels, seed + 1);
            pic.kind = PICTURE_COLOR, pic.width = picture.w, pic.height = picture.h;
            pic.pixels = pixels.as<uint8_t>();
        }
        GuardedBuffer frame, pixels;
        Picture pic;
    };
    static std::string blit_case(const char* kind, Size screen, Size picture, GuardSide side) {
        return std::string(kind) + " of " + std::to_string(picture.w) + "x" + std::to_string(picture.h) + " on " +
               std::to_string(screen.w) + "x" + std::to_string(screen.h) + side_name(side);
    }
    uint8_t* saved_blend_ = blend_table;
    std::vector<uint8_t> exact_;
};

TEST_F(WideFormsGuard, FrameAddStaysInsideItsFrames) {
    RecordProperty("form", wide_clones_label(false));
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const Size s : {Size{37, 23}, Size{61, 17}, Size{9, 33}, Size{203, 45}, Size{1, 7}, Size{1030, 3}}) {
            const std::string what = "frame add at " + std::to_string(s.w) + "x" + std::to_string(s.h) + side_name(side);
            const GuardCase in_case(what);
            screen_width = s.w, screen_height = s.h;
            GuardedBuffer dst(size_t(s.w) * size_t(s.h) * 4, side), src(size_t(s.w) * size_t(s.h) * 4, side);
            noise(dst, 1), noise(src, 2);
            gfx_frame_add(dst.as<uint32_t>(), src.as<uint32_t>());
        }
}

// The blit's region at the frame's bottom right and at its top left, the whole picture or its
// last rows and columns, so that the last row of either ends at its buffer's end.
TEST_F(WideFormsGuard, AccumulatingBlitStaysInsideFrameAndPicture) {
    ASSERT_NO_FATAL_FAILURE(use_exact_blend_table());
    struct Case {
        Size screen, picture;
    } cases[] = {{{64, 40}, {37, 23}}, {{37, 23}, {37, 23}}, {{300, 20}, {203, 9}}, {{20, 20}, {9, 13}}, {{16, 16}, {3, 5}}};
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const Case& c : cases)
            for (const uint8_t level : {uint8_t(255), uint8_t(100)})
                for (const bool corner : {true, false}) {
                    const GuardCase in_case(blit_case("accumulating blit", c.screen, c.picture, side));
                    GuardedBlit b(c.screen, c.picture, side, 3);
                    GuardedBuffer& frame = b.frame;
                    const Picture& pic = b.pic;
                    const int32_t x = corner ? c.screen.w - c.picture.w : 0, y = corner ? c.screen.h - c.picture.h : 0;
                    gfx_blit_alpha_accum(frame.as<uint32_t>(), x, y, c.picture.w, c.picture.h, pic, 0, 0, 1, 0, level, true);
                    // The picture's last rows and columns only, at the frame's top left.
                    gfx_blit_alpha_accum(frame.as<uint32_t>(), 0, 0, c.picture.w - 1, c.picture.h - 1, pic, 1, 1, 1, 0, level,
                                         true);
                }
}

// Lines blended together at the frame's bottom right and from the picture's last rows and
// columns: wide lines (sixteens, eights and row ends) and one-pixel columns.
TEST_F(WideFormsGuard, AccumulatingLinesStayInsideFrameAndPicture) {
    ASSERT_NO_FATAL_FAILURE(use_exact_blend_table());
    struct Case {
        Size screen, picture;
    } cases[] = {{{61, 19}, {61, 19}},
                 {{37, 23}, {40, 30}},
                 {{16, 9}, {16, 9}},
                 {{7, 12}, {7, 12}},
                 {{203, 11}, {100, 11}}};
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const Case& c : cases) {
            const GuardCase in_case(blit_case("accumulating lines", c.screen, c.picture, side));
            GuardedBlit b(c.screen, c.picture, side, 5);
            GuardedBuffer& frame = b.frame;
            const Picture& pic = b.pic;
            const int32_t W = c.screen.w, H = c.screen.h, pw = c.picture.w, ph = c.picture.h;
            const GfxAccumLine lines[] = {
                {0, 0, W, H, 0, 0, 255},                    // the whole frame
                {W - pw, H - ph, pw, ph, 0, 0, 100},        // the picture's end at the frame's end
                {0, 0, pw, ph, 1, 1, 200},                  // the picture's last rows and columns
                {W - 1, 0, 1, H, pw - 1, 0, 255},           // a column down the last one
                {0, H - 1, W, 11, 0, ph - 1, 90},           // a band over the last row
                {W - 9, H - 3, 9, 3, pw - 9, ph - 3, 255},  // a wide line's end at both ends
            };
            gfx_blit_alpha_accum_lines_part(frame.as<uint32_t>(), lines, std::size(lines), pic, true, 0, 0, W,
                                            H);
        }
}

// Up and down, in steps below a row and above (rows fused into the mix), whole sources and
// sources with a pitch wider than their width.
TEST_F(WideFormsGuard, BilinearScaleStaysInsideSourceAndDestination) {
    struct Case {
        Size from, to;
        int32_t src_pitch, dst_pitch;
    } cases[] = {
        {{37, 23}, {61, 17}, 0, 0},  {{640, 480}, {37, 29}, 0, 0}, {{9, 9}, {203, 45}, 0, 0},
        {{203, 45}, {13, 9}, 0, 0},  {{2, 2}, {37, 23}, 0, 0},     {{61, 40}, {61, 40}, 0, 0},
        {{33, 21}, {130, 70}, 41, 0}, {{100, 30}, {45, 61}, 0, 47}, {{17, 3}, {9, 2}, 0, 0},
    };
    for (const GuardSide side : {GuardSide::after, GuardSide::before})
        for (const Case& c : cases) {
            const std::string what = "bilinear " + std::to_string(c.from.w) + "x" + std::to_string(c.from.h) + " to " +
                                     std::to_string(c.to.w) + "x" + std::to_string(c.to.h) + side_name(side);
            const GuardCase in_case(what);
            const int32_t sp = c.src_pitch ? c.src_pitch : c.from.w, dp = c.dst_pitch ? c.dst_pitch : c.to.w;
            // The last row holds only the width's pixels, not the pitch's.
            GuardedBuffer src((size_t(sp) * size_t(c.from.h - 1) + size_t(c.from.w)) * 4, side);
            GuardedBuffer dst((size_t(dp) * size_t(c.to.h - 1) + size_t(c.to.w)) * 4, side);
            noise(src, 5), noise(dst, 6);
            gfx_scale_bilinear(dst.as<uint32_t>(), c.to.w, c.to.h, src.as<uint32_t>(), c.from.w, c.from.h, c.src_pitch,
                               c.dst_pitch);
        }
}
}  // namespace
