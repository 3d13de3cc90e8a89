// The shared frame routines: the shifted copy, the row plane shift and the border fill.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"

namespace {
std::vector<uint32_t> noise(size_t n, uint32_t seed = 99) {
    std::vector<uint32_t> v(n);
    for (auto& p : v) p = seed = seed * 1103515245u + 12345u;
    return v;
}
}  // namespace

// Every pixel, alpha included, from its wrapped place; x right, y up.
TEST(FrameRoutines, ShiftedCopyWrapsBothWays) {
    constexpr int32_t W = 37, H = 23;
    const auto src = noise(size_t(W) * H);
    const struct {
        int32_t x, y;
    } cases[] = {{0, 0}, {1, 0}, {0, 1}, {W - 1, H - 1}, {17, 5}};
    for (const auto& c : cases) {
        std::vector<uint32_t> dst(size_t(W) * H, 0);
        frame_copy_shifted(dst.data(), src.data(), W, H, c.x, c.y);
        for (int32_t r = 0; r < H; ++r)
            for (int32_t col = 0; col < W; ++col)
                ASSERT_EQ(dst[size_t(r) * W + col], src[size_t((r + c.y) % H) * W + (col - c.x + W) % W])
                    << c.x << "," << c.y << " at " << col << "," << r;
    }
    // The worked cases: column 0 from column w - 1, and the last row from row 0.
    std::vector<uint32_t> dst(size_t(W) * H);
    frame_copy_shifted(dst.data(), src.data(), W, H, 1, 0);
    EXPECT_EQ(dst[0], src[W - 1]);
    EXPECT_EQ(dst[1], src[0]);
    frame_copy_shifted(dst.data(), src.data(), W, H, 0, 1);
    EXPECT_EQ(dst[size_t(H - 1) * W], src[0]);
    EXPECT_EQ(dst[0], src[W]);
}

// One byte plane moves; zeros enter on the side it left; the other three bytes stay.
TEST(FrameRoutines, RowPlaneShiftMovesOneByte) {
    constexpr int32_t W = 16;
    const auto src = noise(W, 7);
    const struct {
        int32_t n;
        int32_t move;  // pixels to the left (negative: to the right)
    } cases[] = {{0, 0}, {1, 1}, {-1, -1}, {W - 1, -1}, {W / 2, -W / 2}, {3, 3}, {-5, -5}, {W + 2, 2}, {2 * W - 1, -1}};
    for (int plane = 0; plane < 3; ++plane)
        for (const auto& c : cases) {
            std::vector<uint32_t> dst(W, 0xDEADBEEFu);
            row_plane_shift(reinterpret_cast<const uint8_t*>(src.data()) + plane,
                            reinterpret_cast<uint8_t*>(dst.data()) + plane, W, c.n);
            for (int32_t k = 0; k < W; ++k) {
                const int32_t from = k + c.move;
                const uint32_t want_byte = from >= 0 && from < W ? (src[from] >> (8 * plane)) & 255 : 0;
                const uint32_t mask = 255u << (8 * plane);
                ASSERT_EQ((dst[k] & mask) >> (8 * plane), want_byte) << "n " << c.n << " plane " << plane << " k " << k;
                ASSERT_EQ(dst[k] & ~mask, 0xDEADBEEFu & ~mask) << "n " << c.n << " plane " << plane << " k " << k;
            }
        }
}

// Rows first over the inner columns, then the columns of every row, corners from the
// refilled rows; widths 0 and below change nothing.
TEST(FrameRoutines, BorderFillMirrorsTheRing) {
    constexpr int32_t W = 20, H = 14;
    auto gradient = [] {
        std::vector<uint32_t> f(size_t(W) * H);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) f[size_t(y) * W + x] = uint32_t(y * 16 + x) | uint32_t(x) << 24;
        return f;
    };
    for (int32_t n : {1, 2, 3, 4, 5}) {
        auto f = gradient();
        const auto before = f;
        pe_border_fill(f.data(), W, H, n);
        // Expected by the two steps written out on a copy.
        auto want = before;
        for (int32_t i = 0; i < n; ++i)
            for (int32_t x = n; x < W - n; ++x) {
                want[size_t(i) * W + x] = want[size_t(2 * n - 1 - i) * W + x];
                want[size_t(H - 1 - i) * W + x] = want[size_t(H - 2 * n + i) * W + x];
            }
        if (n <= 4)
            for (int32_t y = 0; y < H; ++y)
                for (int32_t k = 0; k < n; ++k) {
                    want[size_t(y) * W + k] = want[size_t(y) * W + 2 * n - 1 - k];
                    want[size_t(y) * W + W - 1 - k] = want[size_t(y) * W + W - 2 * n + k];
                }
        EXPECT_EQ(f, want) << n;
        if (n == 1) {
            for (int32_t x = 0; x < W; ++x) {
                EXPECT_EQ(f[x], f[W + x]) << x;                                   // row 0 = row 1
                EXPECT_EQ(f[size_t(H - 1) * W + x], f[size_t(H - 2) * W + x]) << x;  // row h-1 = row h-2
            }
            for (int32_t y = 0; y < H; ++y) {
                EXPECT_EQ(f[size_t(y) * W], f[size_t(y) * W + 1]) << y;
                EXPECT_EQ(f[size_t(y) * W + W - 1], f[size_t(y) * W + W - 2]) << y;
            }
        }
        if (n == 2) {
            EXPECT_EQ(f[2], before[3 * W + 2]);
            EXPECT_EQ(f[W + 2], before[2 * W + 2]);
            EXPECT_EQ(f[size_t(H - 1) * W + 2], before[size_t(H - 4) * W + 2]);
            EXPECT_EQ(f[size_t(H - 2) * W + 2], before[size_t(H - 3) * W + 2]);
            EXPECT_EQ(f[5 * W + 0], before[5 * W + 3]);
            EXPECT_EQ(f[5 * W + 1], before[5 * W + 2]);
            EXPECT_EQ(f[5 * W + W - 1], before[5 * W + W - 4]);
            EXPECT_EQ(f[0], before[3 * W + 3]);  // the corner from the refilled row
        }
        if (n == 5) {
            for (int32_t y = 0; y < H; ++y) EXPECT_EQ(f[size_t(y) * W], before[size_t(y) * W]) << y;  // columns alone
        }
    }
    for (int32_t n : {0, -1, -100, 8}) {  // 8: the frame is lower than 2n
        auto f = gradient();
        pe_border_fill(f.data(), W, H, n);
        EXPECT_EQ(f, gradient()) << n;
    }
}
