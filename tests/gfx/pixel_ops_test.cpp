// Full-screen pixel operations: the lane rules and their quirks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/pixel_ops.h"
#include "gfx_fixture.h"

namespace {

constexpr int32_t W = 8, H = 2;

struct PixelOps : ::testing::Test {
    ScreenSize screen{W, H};
    std::vector<uint32_t> a = make_frame(), b = make_frame();
    void fill(uint32_t av, uint32_t bv) {
        std::fill(a.begin(), a.end(), av);
        std::fill(b.begin(), b.end(), bv);
    }
};

// One lane value in every byte.
constexpr uint32_t all(uint32_t v) { return v * 0x01010101u; }

TEST_F(PixelOps, TwoFrameLaneRules) {
    struct Case {
        const char* what;
        uint32_t d, s;
        void (*op)(uint32_t*, const uint32_t*);
        uint32_t out;
    };
    const Case cases[] = {
        {"blend 256 copies", all(7), all(200), [](uint32_t* d, const uint32_t* s) { gfx_frame_blend(d, s, 256, -1); }, all(200)},
        {"blend 255 from 0 to 255", all(0), all(255), [](uint32_t* d, const uint32_t* s) { gfx_frame_blend(d, s, 255, -1); }, all(254)},
        {"blend floors downwards", all(255), all(0), [](uint32_t* d, const uint32_t* s) { gfx_frame_blend(d, s, 1, -1); }, all(254)},
        {"xfade_add 127 mirrors", all(200), all(200), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_add(d, s, 127, -1); }, all(111)},
        {"xfade_add 126", all(10), all(20), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_add(d, s, 126, -1); }, all(10 + (20 * 126 >> 7))},
        {"xfade_add 255 gives B", all(90), all(20), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_add(d, s, 255, -1); }, all(20)},
        {"xfade_add2 128 saturates", all(200), all(200), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_add2(d, s, 128, -1); }, all(255)},
        {"xfade_add2 127", all(10), all(20), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_add2(d, s, 127, -1); }, all(10 + (20 * 127 >> 7))},
        {"xfade_sub 127 folds", all(10), all(20), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_sub(d, s, 127); }, all(9)},
        {"xfade_sub 127 difference", all(30), all(20), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_sub(d, s, 127); }, all(10)},
        {"xfade_sub 255", all(30), all(20), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_sub(d, s, 255); }, all(19)},
        {"xfade_sub 255 of 0", all(30), all(0), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_sub(d, s, 255); }, all(0)},
        {"xfade_mul 128 is the product", all(200), all(128), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_mul(d, s, 128); }, all(100)},
        {"xfade_mul 255 one short of B", all(0), all(255), [](uint32_t* d, const uint32_t* s) { gfx_frame_xfade_mul(d, s, 255); }, all(253)},
        {"add", all(200), all(100), [](uint32_t* d, const uint32_t* s) { gfx_frame_add(d, s); }, all(255)},
        {"sub", all(100), all(200), [](uint32_t* d, const uint32_t* s) { gfx_frame_sub(d, s); }, all(0)},
        {"mul", all(255), all(255), [](uint32_t* d, const uint32_t* s) { gfx_frame_mul(d, s); }, all(254)},
        {"scale32", all(1), all(255), [](uint32_t* d, const uint32_t* s) { gfx_frame_scale32(d, s, 128); }, all(127)},
    };
    for (const Case& c : cases) {
        fill(c.d, c.s);
        c.op(a.data(), b.data());
        for (int i = 0; i < W * H; ++i) ASSERT_EQ(a[i], c.out) << c.what << " pixel " << i;
        EXPECT_EQ(a[W * H], c.d) << c.what << ": the spare row";
    }
}

TEST_F(PixelOps, PixelCounts) {
    fill(0, all(255));
    gfx_frame_blend(a.data(), b.data(), 256, 5);
    EXPECT_EQ(a[3], all(255));
    EXPECT_EQ(a[4], 0u);  // an odd count leaves its last pixel
    fill(0, all(255));
    gfx_frame_blend(a.data(), b.data(), 256, 1);
    gfx_frame_blend(a.data(), b.data(), 256, 0);
    gfx_frame_blend(a.data(), b.data(), 256, -7);
    gfx_frame_xfade_add(a.data(), b.data(), 255, 0);
    gfx_frame_add_const(a.data(), 0x01010101u, 1);
    EXPECT_EQ(a[0], 0u);  // below the minimum: nothing
    gfx_frame_xfade_add(a.data(), b.data(), 255, 3);
    EXPECT_EQ(a[2], all(255));
    EXPECT_EQ(a[3], 0u);
}

TEST_F(PixelOps, OneFrameRules) {
    fill(0x00FFFFFFu, 0);
    gfx_frame_greyscale(a.data());
    EXPECT_EQ(a[0], all(253));
    fill(0xFF0000FFu, 0);  // blue with a full fourth byte
    gfx_frame_luma_to_alpha(a.data());
    EXPECT_EQ(a[0], 0x1B0000FFu);  // L of pure blue is 27
    std::vector<uint8_t> grey(W * H);
    fill(0x00808080u, 0);
    gfx_frame_to_grey8(grey.data(), a.data());
    EXPECT_EQ(grey[W * H - 1], 127);

    fill(0x00FFFFFFu | 0x80000000u, 0);
    gfx_frame_tint(a.data(), 0x00FFFFFFu);
    EXPECT_EQ(a[0], 0x00FEFEFEu);
    fill(0x00102030u, 0);
    gfx_frame_add_const(a.data(), 0x01FFFF01u, -1);
    EXPECT_EQ(a[0], 0x01FFFF31u);
    fill(0x00102030u, 0);
    gfx_frame_invert_level(a.data(), 256);
    EXPECT_EQ(a[0], 0xFFEFDFCFu);

    // Saturation 64 keeps every byte; 0 makes all four bytes L.
    fill(0x40C08020u, 0);
    gfx_frame_saturation(a.data(), 64);
    EXPECT_EQ(a[0], 0x40C08020u);
    gfx_frame_saturation(a.data(), 0);
    const int L = ((28 * 0x20 + 151 * 0x80) >> 8) + ((76 * 0xC0) >> 8);
    EXPECT_EQ(a[0], all(uint32_t(L)));

    // Threshold at 255: black stays low, b + g + r = 1 goes high; threshold_rgb at 0 is all low.
    fill(0, 0);
    a[1] = 0x00000001u;
    gfx_frame_threshold(a.data(), 255, 0x11, 0x22);
    EXPECT_EQ(a[0], 0x11u);
    EXPECT_EQ(a[1], 0x22u);
    fill(0x00FFFFFFu, 0);
    gfx_frame_threshold(a.data(), 0, 0x11, 0x22);
    EXPECT_EQ(a[0], 0x22u);  // only white at level 0
    gfx_frame_threshold_rgb(a.data(), 0, 0x44332211u, 0x88776655u);
    EXPECT_EQ(a[0], 0x44332211u);
    fill(0x00FF0001u, 0);
    gfx_frame_threshold_rgb(a.data(), 1, 0x44332211u, 0x88776655u);
    EXPECT_EQ(a[0], 0x44772211u);

    std::vector<uint8_t> m(W * H + 8, 200), out(W * H + 8, 1);
    gfx_frame_scale(out.data(), m.data(), 128);
    EXPECT_EQ(out[W * H - 1], 100);
    EXPECT_EQ(out[W * H], 1);  // a quarter of a frame, no more
}

TEST_F(PixelOps, BlendFormsWithTables) {
    // Map: level per pixel from the table.
    fill(0, all(255));
    std::vector<uint8_t> map(W * H, 0), table(256, 0);
    map[1] = 1;
    table[1] = 255;
    gfx_frame_blend_map(a.data(), b.data(), map.data(), table.data());
    EXPECT_EQ(a[0], 0u);
    EXPECT_EQ(a[1], all(254));

    // Stride: the source rows are src_skip bytes further apart.
    std::vector<uint32_t> wide((W + 2) * H, 0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W + 2; ++x) wide[y * (W + 2) + x] = uint32_t(y * 100 + x);
    fill(0, 0);
    gfx_frame_blend_stride(a.data(), wide.data(), 256, 8);
    EXPECT_EQ(a[W + 3], 103u);

    // Lumakey: word 6 * offset + b + g + r; low half for blue and red, high for green and the fourth.
    std::vector<uint32_t> ramp(LUMAKEY_BLOCK_WORDS, 0);
    ramp[6 * 10 + 3] = 256u << 16 | 0u;  // source b + g + r = 3
    fill(0, 0xFF000102u);
    a[0] = 0x00000000u;
    gfx_frame_blend_lumakey(ramp.data(), a.data(), b.data(), 10, -1);
    EXPECT_EQ(a[0], 0xFF000100u);
    // Offsets beyond 255 stay inside the block (ASan checks the reads).
    std::vector<uint32_t> exact(ramp.begin(), ramp.end());
    gfx_frame_blend_lumakey(exact.data(), a.data(), b.data(), 100000, -1);
}

TEST_F(PixelOps, RemapAndDisplace) {
    std::vector<uint32_t> table(W * H);
    for (int i = 0; i < W * H; ++i) table[i] = uint32_t((W * H - 1 - i) * 4);
    table[1] = uint32_t(W * H * 4);  // outside the frame
    table[2] = 6;                    // between two pixels
    for (int i = 0; i < W * H; ++i) b[i] = uint32_t(i + 1);
    gfx_frame_remap(b.data(), a.data(), table.data());
    EXPECT_EQ(a[0], uint32_t(W * H));
    EXPECT_EQ(a[1], 0u);
    EXPECT_EQ(a[2], 0u);
    EXPECT_EQ(a[3], uint32_t(W * H - 3));

    // A black displacement frame copies; a bright one sticks to the last column and row.
    std::vector<uint32_t> disp = make_frame(0);
    gfx_frame_displace(a.data(), b.data(), disp.data(), 128);
    for (int i = 0; i < W * H; ++i) EXPECT_EQ(a[i], b[i]);
    std::fill(disp.begin(), disp.end(), 0x00FFFFFFu);
    gfx_frame_displace(a.data(), b.data(), disp.data(), 128);
    EXPECT_EQ(a[0], b[W * H - 1]);
}

TEST(Deinterlace, RowsCopiedAndRebuilt) {
    const int w = 4, h = 6;
    std::vector<uint32_t> src(w * h), even(w * h, 0xEEEEEEEEu), odd(w * h, 0xEEEEEEEEu);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) src[y * w + x] = all(uint32_t(y * 20 + 1));
    gfx_deinterlace_even(src.data(), even.data(), w, h);
    gfx_deinterlace_odd(src.data(), odd.data(), w, h);
    // Even: k = 2; rows 0, 2, 4 copied, 1 and 3 rebuilt, row 5 left.
    EXPECT_EQ(even[0], src[0]);
    EXPECT_EQ(even[1 * w], all((1 >> 1) + (41 >> 1)));
    EXPECT_EQ(even[4 * w], src[4 * w]);
    EXPECT_EQ(even[5 * w], 0xEEEEEEEEu);
    // Odd: rows 1, 3, 5 copied, 2 and 4 rebuilt, row 0 left.
    EXPECT_EQ(odd[0], 0xEEEEEEEEu);
    EXPECT_EQ(odd[2 * w + 3], all((21 >> 1) + (61 >> 1)));
    EXPECT_EQ(odd[5 * w], src[5 * w]);
}

// The saturating crossfade by bands of rows gives the whole frame's bytes at any split, with an
// odd width too, where the whole frame's pairs leave its last pixel as it is.
TEST(PixelOpsRows, CrossfadeAdd2BandsEqualTheWholeFrame) {
    struct Size {
        int32_t w, h;
    } const sizes[] = {{8, 6}, {7, 5}, {1, 3}};
    for (const Size z : sizes) {
        ScreenSize screen{z.w, z.h};
        const size_t n = static_cast<size_t>(z.w) * z.h;
        std::vector<uint32_t> src(n), whole(n), banded(n);
        for (size_t i = 0; i < n; ++i) {
            src[i] = static_cast<uint32_t>(i * 2246822519u);
            whole[i] = banded[i] = static_cast<uint32_t>(i * 2654435761u);
        }
        for (const int32_t level : {128, 40, 200, 300})
            for (const int32_t bands : {1, 2, 3, z.h}) {
                SCOPED_TRACE(std::to_string(z.w) + "x" + std::to_string(z.h) + " level " + std::to_string(level) +
                             " bands " + std::to_string(bands));
                gfx_frame_xfade_add2(whole.data(), src.data(), level, -1);
                for (int32_t b = bands - 1; b >= 0; --b)
                    gfx_frame_xfade_add2_rows(banded.data(), src.data(), level, z.h * b / bands, z.h * (b + 1) / bands);
                ASSERT_EQ(banded, whole);
            }
    }
}

}  // namespace

// The add, difference and saturated add crossfades in their plain int form, at every level of
// a byte and beyond it, over every pair of bytes: the fast lanes must give the same bytes.
TEST(PixelOpsCrossfades, EveryLevelAndBytePairAsThePlainForm) {
    ScreenSize screen(128, 128);  // 65536 bytes: every (A, B) pair once
    std::vector<uint32_t> a = make_frame(), b = make_frame();
    uint8_t* pa = reinterpret_cast<uint8_t*>(a.data());
    const uint8_t* pb = reinterpret_cast<const uint8_t*>(b.data());
    struct Op {
        const char* what;
        void (*run)(uint32_t*, const uint32_t*, int32_t);
        int (*plain)(int d, int s, int level);
    };
    const Op ops[] = {
        {"add", [](uint32_t* d, const uint32_t* s, int32_t l) { gfx_frame_xfade_add(d, s, l, -1); },
         [](int d, int s, int l) {
             const auto m = [](int v) { return v > 255 ? 511 - v : v; };
             return l < 127 ? m(d + ((s * l) >> 7)) : m(s + ((d * (255 - l)) >> 7));
         }},
        {"sub", [](uint32_t* d, const uint32_t* s, int32_t l) { gfx_frame_xfade_sub(d, s, l); },
         [](int d, int s, int l) {
             const auto f = [](int v) { return v < 0 ? -v - 1 : v; };
             return l < 127 ? f(d - ((s * l) >> 7)) : f(((d * (255 - l)) >> 7) - s);
         }},
        {"add2", [](uint32_t* d, const uint32_t* s, int32_t l) { gfx_frame_xfade_add2(d, s, l, -1); },
         [](int d, int s, int l) { return l < 128 ? std::min(255, d + ((s * l) >> 7)) : std::min(255, s + ((d * (255 - l)) >> 7)); }},
    };
    for (const Op& op : ops)
        for (int level = -2; level <= 300; ++level) {
            for (int i = 0; i < 65536; ++i) pa[i] = uint8_t(i), reinterpret_cast<uint8_t*>(b.data())[i] = uint8_t(i >> 8);
            op.run(a.data(), b.data(), level);
            for (int i = 0; i < 65536; ++i)
                ASSERT_EQ(pa[i], uint8_t(op.plain(i & 255, pb[i], level))) << op.what << " level " << level << " byte " << i;
        }
}

// The saturating add in both its forms (the one picked at load and the plain loop): every
// pair of bytes at 128 x 128, then noise on odd widths, where the pairs stop short of the
// last screen_height pixels, which stay as they were with the spare row, and on frames whose
// bytes end off every step of the wide form (64 and 16 bytes), down to no pair at all; the
// frames start a few pixels into their buffers, apart and alike, so the wide form's first
// aligned step falls at every place.
TEST(PixelOpsAdd, BothFormsAsTheSaturatedSum) {
    struct Case {
        int32_t w, h;
        size_t dst_at, src_at;  // pixels into the buffers
    };
    constexpr Case CASES[] = {{128, 128, 0, 0}, {37, 9, 0, 0}, {1, 1, 0, 0},  {2, 1, 1, 1},  {3, 2, 0, 0},
                              {4, 1, 3, 0},     {6, 1, 0, 5},  {9, 3, 1, 1},  {17, 1, 2, 2}, {18, 1, 0, 3},
                              {20, 1, 7, 7},    {33, 5, 5, 2}, {1280, 3, 0, 0}, {1280, 3, 3, 3}, {1281, 2, 6, 1}};
    for (void (*add)(uint32_t*, const uint32_t*) : {gfx_frame_add, gfx_frame_add_plain})
        for (const Case c : CASES) {
            ScreenSize screen(c.w, c.h);
            std::vector<uint32_t> a = make_frame(), b = make_frame();
            a.resize(a.size() + 8), b.resize(b.size() + 8);
            uint8_t* pa = reinterpret_cast<uint8_t*>(a.data());
            uint8_t* pb = reinterpret_cast<uint8_t*>(b.data());
            const size_t bytes = a.size() * 4;
            uint32_t seed = uint32_t(c.w);
            for (size_t i = 0; i < bytes; ++i) {
                seed = seed * 1103515245u + 12345u;
                pa[i] = c.w == 128 ? uint8_t(i) : uint8_t(seed >> 16);
                pb[i] = c.w == 128 ? uint8_t(i >> 8) : uint8_t(seed >> 24);
            }
            std::vector<uint8_t> want(pa, pa + bytes);
            const size_t summed = size_t(c.w / 2) * 2 * size_t(c.h) * 4;
            for (size_t i = 0; i < summed; ++i)
                want[4 * c.dst_at + i] = uint8_t(std::min(255, pa[4 * c.dst_at + i] + pb[4 * c.src_at + i]));
            add(a.data() + c.dst_at, b.data() + c.src_at);
            for (size_t i = 0; i < bytes; ++i)
                ASSERT_EQ(pa[i], want[i]) << (add == gfx_frame_add ? "picked" : "plain") << " " << c.w << "x" << c.h
                                          << " at " << c.dst_at << "/" << c.src_at << " byte " << i;
        }
}
