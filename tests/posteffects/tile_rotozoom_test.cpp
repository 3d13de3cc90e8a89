// Tile, rotozoom, the 4 x 4 shuffle, the card-flip rows and the negative.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "core/picture.h"
#include "kernels/kernels.h"
#include "platform/crt_rand.h"

namespace {
std::vector<uint32_t> noise(size_t n, uint32_t seed = 5) {
    std::vector<uint32_t> v(n);
    for (auto& p : v) p = seed = seed * 1103515245u + 12345u;
    return v;
}
uint32_t scale_bytes(uint32_t p, uint32_t alpha_from) {  // floor(byte * 255 / 256) for B, G, R
    uint32_t out = alpha_from & 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= (((p >> s) & 255) * 255 / 256) << s;
    return out;
}
}  // namespace

// Width 1: only the outermost columns and rows change, each edge by 255/256 of the other.
TEST(Tile, WidthOneTouchesOnlyTheOuterRing) {
    constexpr int32_t W = 9, H = 7;
    const auto before = noise(size_t(W) * H);
    auto f = before;
    pe_tile(f.data(), W, H, 1);
    auto want = before;
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* row = want.data() + size_t(y) * W;
        row[W - 1] = scale_bytes(row[0], row[W - 1]);
        row[0] = scale_bytes(row[W - 1], row[0]);
    }
    for (int32_t x = 0; x < W; ++x) {
        want[x] = scale_bytes(want[size_t(H - 1) * W + x], want[x]);
        want[size_t(H - 1) * W + x] = scale_bytes(want[x], want[size_t(H - 1) * W + x]);
    }
    EXPECT_EQ(f, want);
}

// Wider bands: the blend written out per channel, 24-bit weights; alpha never changes, also
// where the bands of opposite borders overlap.
TEST(Tile, BandsFadeLinearlyAndKeepAlpha) {
    for (int32_t n : {2, 5, 6, 255}) {
        constexpr int32_t W = 11, H = 10;
        const auto before = noise(size_t(W) * H, uint32_t(n));
        auto f = before;
        pe_tile(f.data(), W, H, n);
        auto want = before;
        const uint64_t full = 16711680, step = full / uint64_t(n);
        auto mix = [](uint32_t x, uint64_t wx, uint32_t y, uint64_t wy, uint32_t keep) {
            uint32_t out = keep & 0xFF000000u;
            for (int s = 0; s < 24; s += 8)
                out |= uint32_t(((((x >> s) & 255) * wx + ((y >> s) & 255) * wy) >> 24) << s);
            return out;
        };
        for (int32_t y = H - 1; y >= 0; --y)
            for (int32_t k = 0; k < std::min(n, W); ++k) {
                uint32_t* row = want.data() + size_t(y) * W;
                const uint64_t wa = full - k * step, wb = k * step;
                row[W - 1 - k] = mix(row[k], wa, row[W - 1 - k], wb, row[W - 1 - k]);
                row[k] = mix(row[W - 1 - k], wa, row[k], wb, row[k]);
            }
        for (int32_t i = 0; i < std::min(n, H); ++i) {
            const uint64_t wa = full - i * step, wb = i * step;
            uint32_t* t = want.data() + size_t(i) * W;
            uint32_t* u = want.data() + size_t(H - 1 - i) * W;
            for (int32_t x = 0; x < W; ++x) t[x] = mix(t[x], wb, u[x], wa, t[x]);
            for (int32_t x = 0; x < W; ++x) u[x] = mix(u[x], wb, t[x], wa, u[x]);
        }
        EXPECT_EQ(f, want) << n;
        for (size_t i = 0; i < f.size(); ++i) ASSERT_EQ(f[i] >> 24, before[i] >> 24) << n << " at " << i;
    }
}

// Angle 0, zoom 1: a frame row walks down a picture column (one picture row per pixel) and
// the next frame row takes the next picture column, wrapping without gaps at any placement.
TEST(Rotozoom, AngleZeroStepsOneRowPerPixelAndWraps) {
    constexpr int32_t PW = 5, PH = 7, W = 23, H = 17;
    std::vector<uint32_t> pic(size_t(PW) * PH);
    for (int32_t r = 0; r < PH; ++r)
        for (int32_t c = 0; c < PW; ++c) pic[size_t(r) * PW + c] = uint32_t(r << 8 | c);
    Picture p;
    p.kind = PICTURE_COLOR, p.width = PW, p.height = PH, p.pixels = reinterpret_cast<uint8_t*>(pic.data());
    const struct {
        int32_t pu, pv;
    } places[] = {{0, 0}, {3, 2}, {-4, -9}, {1000003, -777777}, {-2147483, 2147483}};
    for (const auto& pl : places) {
        std::vector<uint32_t> dst(size_t(W) * H, 0xFFFFFFFFu);
        pic_rotozoom_tiled(dst.data(), W, H, p, pl.pu, pl.pv, 0.0f, 1.0f);
        const uint32_t first = dst[0];
        const int32_t c0 = int32_t(first & 255), r0 = int32_t(first >> 8);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const uint32_t want = uint32_t(((r0 + x) % PH) << 8 | ((c0 + y) % PW));
                ASSERT_EQ(dst[size_t(y) * W + x], want) << pl.pu << "," << pl.pv << " at " << x << "," << y;
            }
    }
    // At (0, 0) the picture's centre sits at the frame's origin.
    std::vector<uint32_t> dst(size_t(W) * H);
    pic_rotozoom_tiled(dst.data(), W, H, p, 0, 0, 0.0f, 1.0f);
    EXPECT_EQ(dst[0], uint32_t((PH / 2) << 8 | (PW / 2)));
}

// Steps longer than the picture (a big zoom on a tiny picture) still land inside it; a
// picture without pixels draws nothing.
TEST(Rotozoom, LargeStepsAndEmptyPictures) {
    constexpr int32_t W = 64, H = 48;
    std::vector<uint32_t> pic = {1, 2, 3, 4};
    Picture p;
    p.kind = PICTURE_COLOR, p.width = 2, p.height = 2, p.pixels = reinterpret_cast<uint8_t*>(pic.data());
    for (float zoom : {7.5f, -33.0f, 1.0e6f, 3.0e9f}) {
        std::vector<uint32_t> dst(size_t(W) * H, 0);
        pic_rotozoom_tiled(dst.data(), W, H, p, 5, -3, 0.7f, zoom);
        for (uint32_t v : dst) ASSERT_TRUE(v >= 1 && v <= 4) << zoom;
    }
    Picture empty;
    empty.width = 4, empty.height = 4;
    std::vector<uint32_t> dst(size_t(W) * H, 0xABCDu);
    pic_rotozoom_tiled(dst.data(), W, H, empty, 0, 0, 0.3f, 1.0f);
    Picture zero_wide = p;
    zero_wide.width = 0;
    pic_rotozoom_tiled(dst.data(), W, H, zero_wide, 0, 0, 0.3f, 1.0f);
    for (uint32_t v : dst) ASSERT_EQ(v, 0xABCDu);
}

// Each whole 4 x 4 block holds its own 16 pixels in one order shared by every block; the
// order follows the thread's seeded generator.
TEST(Shuffle, PermutesWithinEveryBlock) {
    constexpr int32_t W = 18, H = 13;  // partial blocks on the right and at the bottom
    std::vector<uint32_t> src(size_t(W) * H);
    for (size_t i = 0; i < src.size(); ++i) src[i] = uint32_t(i);
    auto run = [&](uint32_t seed) {
        crt_srand(seed);
        std::vector<uint32_t> dst(size_t(W) * H, 0xFFFFFFFFu);
        frame_shuffle_4x4(dst.data(), src.data(), W, H);
        return dst;
    };
    const auto a = run(77), again = run(77), other = run(78);
    EXPECT_EQ(a, again);
    EXPECT_NE(a, other);
    std::vector<int32_t> order;
    for (int32_t by = 0; by < H / 4; ++by)
        for (int32_t bx = 0; bx < W / 4; ++bx) {
            std::vector<int32_t> seen, here;
            for (int32_t j = 0; j < 4; ++j)
                for (int32_t i = 0; i < 4; ++i) {
                    const uint32_t v = a[size_t(by * 4 + j) * W + bx * 4 + i];
                    const int32_t y = int32_t(v) / W, x = int32_t(v) % W;
                    ASSERT_EQ(y / 4, by);
                    ASSERT_EQ(x / 4, bx);
                    here.push_back((y % 4) * 4 + x % 4);
                }
            if (order.empty()) order = here;
            EXPECT_EQ(here, order);
            std::sort(here.begin(), here.end());
            for (int32_t k = 0; k < 16; ++k) EXPECT_EQ(here[k], k);
        }
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x)
            if (x >= W / 4 * 4 || y >= H / 4 * 4) { EXPECT_EQ(a[size_t(y) * W + x], 0xFFFFFFFFu); }
}

TEST(FlipRows, FrontSqueezedBackMirroredBlackOtherwise) {
    constexpr int32_t W = 20;
    std::vector<uint32_t> front(W), back(W);
    for (int32_t i = 0; i < W; ++i) front[i] = 0x100u + i, back[i] = 0x200u + i;
    const struct {
        int32_t margin;
    } cases[] = {{0}, {3}, {10}, {14}, {20}, {-1}, {21}};
    for (const auto& c : cases) {
        std::vector<uint32_t> row(W, 0xEEEEEEEEu);
        row_flip_stretch(row.data(), front.data(), back.data(), W, c.margin);
        std::vector<uint32_t> want(W, 0);
        const int32_t n = W - 2 * c.margin;
        if (c.margin >= 0 && c.margin <= W && n != 0) {
            const int32_t count = n > 0 ? n : -n;
            const int64_t step = (int64_t{count} << 16) / W;
            const int32_t start = n > 0 ? c.margin : W - c.margin;
            for (int32_t i = 0; i < count; ++i) want[start + i] = (n > 0 ? front : back)[(i * step) >> 16];
        }
        EXPECT_EQ(row, want) << c.margin;
    }
    // The wave draws every row from the rows at the same height.
    constexpr int32_t H = 12;
    std::vector<uint32_t> f(size_t(W) * H), b(size_t(W) * H), d(size_t(W) * H, 1);
    for (size_t i = 0; i < f.size(); ++i) f[i] = uint32_t(i) | 0x10000u, b[i] = uint32_t(i) | 0x20000u;
    frame_flip_wave(d.data(), f.data(), b.data(), W, H, 9);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint32_t v = d[size_t(y) * W + x];
            if (v) { ASSERT_EQ(int32_t(v & 0xFFFFu) / W, y) << x << "," << y; }
        }
}

TEST(Negate, TwiceRestoresAndAlphaStays) {
    const auto before = noise(31 * 17);
    auto f = before;
    frame_negate(f.data(), 31, 17);
    for (size_t i = 0; i < f.size(); ++i) {
        ASSERT_EQ(f[i] >> 24, before[i] >> 24);
        ASSERT_EQ(f[i] & 0xFFFFFFu, ~before[i] & 0xFFFFFFu);
    }
    frame_negate(f.data(), 31, 17);
    EXPECT_EQ(f, before);
}

// The picked form against the plain one over widths that end mid-lane; the pixel past the
// frame stays.
TEST(Negate, PickedFormMatchesPlain) {
    for (const auto& [w, h] : {std::pair{1, 1}, {7, 3}, {31, 17}, {33, 5}, {1283, 7}}) {
        const size_t n = size_t(w) * size_t(h);
        const auto before = noise(n + 1);
        auto picked = before, plain = before;
        frame_negate(picked.data(), w, h);
        frame_negate_plain(plain.data(), w, h);
        ASSERT_EQ(picked, plain) << w << "x" << h;
        EXPECT_EQ(picked[n], before[n]) << w << "x" << h;
    }
}

// The half turn in both forms (the one pass picked at load and the two plain passes) against
// its definition, pixel (x, y) from (w - 1 - x, h - 1 - y), at sizes with odd and even row
// counts and widths off every lane step, tiny ones included; the pixel past the frame stays.
TEST(TurnHalf, BothFormsTurnEveryPixel) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {3, 3}, {4, 2}, {5, 4}, {7, 5}, {8, 2},
                                                 {9, 3}, {16, 1}, {17, 6}, {31, 17}, {33, 4}, {1283, 7}};
    for (const auto& [w, h] : sizes)
        for (void (*turn)(uint32_t*, int32_t, int32_t) : {frame_turn_half, frame_turn_half_plain}) {
            const size_t n = size_t(w) * size_t(h);
            const auto before = noise(n + 1, uint32_t(w * 100 + h));
            auto f = before;
            turn(f.data(), w, h);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x)
                    ASSERT_EQ(f[size_t(y) * size_t(w) + size_t(x)], before[size_t(h - 1 - y) * size_t(w) + size_t(w - 1 - x)])
                        << (turn == frame_turn_half ? "picked" : "plain") << " " << w << "x" << h << " (" << x << ", "
                        << y << ")";
            EXPECT_EQ(f[n], before[n]) << w << "x" << h;
        }
}

// The quarter turn of the middle square in both forms (8 x 8 transposes over tiles, picked at
// load, and pixel by pixel) against its definition, both ways, at squares short of and past
// whole blocks and tiles, with even and odd side margins; the sides come out black and the row
// past the frame stays.
TEST(QuarterTurn, BothFormsTurnTheSquareBothWays) {
    const std::pair<int32_t, int32_t> sizes[] = {{1, 1},  {3, 2},  {8, 8},   {9, 8},   {16, 9},  {23, 17},
                                                 {64, 64}, {80, 65}, {200, 71}, {131, 129}, {160, 136}};
    using Turn = void (*)(uint32_t*, const uint32_t*, int32_t, int32_t, bool);
    for (const auto& [w, h] : sizes)
        for (const bool clockwise : {true, false})
            for (const Turn turn : {frame_square_quarter_turn, frame_square_quarter_turn_plain}) {
                const size_t n = size_t(w) * size_t(h);
                const auto src = noise(n + size_t(w), uint32_t(w * 100 + h));
                const auto before = noise(n + size_t(w), uint32_t(w * 100 + h + 7));
                auto dst = before;
                turn(dst.data(), src.data(), w, h, clockwise);
                const int32_t e = (w - h) / 2;
                for (int32_t y = 0; y < h; ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        uint32_t want = 0;
                        if (x >= e && x < e + h) {
                            const int32_t i = clockwise ? x - e : e + h - 1 - x, k = clockwise ? y : h - 1 - y;
                            want = src[size_t(h - 1 - i) * size_t(w) + size_t(e + k)];
                        }
                        ASSERT_EQ(dst[size_t(y) * size_t(w) + size_t(x)], want)
                            << (turn == frame_square_quarter_turn ? "picked" : "plain") << " " << w << "x" << h
                            << (clockwise ? " clockwise" : " anticlockwise") << " (" << x << ", " << y << ")";
                    }
                EXPECT_TRUE(std::equal(dst.begin() + ptrdiff_t(n), dst.end(), before.begin() + ptrdiff_t(n)));
            }
}
