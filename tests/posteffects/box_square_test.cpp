// The square box blur and the block mean tables it reads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/memory.h"
#include "gfx/resample.h"
#include "kernels/kernels.h"
#include "screen_fixture.h"

using BoxSquare = KernelScreen;

namespace {
// The mean written out: red << 16 | green << 8 | blue of the 2a x 2a window at (x - a, y - a).
uint32_t square_mean(const std::vector<uint32_t>& f, int32_t w, int32_t x, int32_t y, int32_t a) {
    uint32_t sum[3] = {};
    for (int32_t j = y - a; j < y + a; ++j)
        for (int32_t i = x - a; i < x + a; ++i)
            for (int c = 0; c < 3; ++c) sum[c] += (f[size_t(j) * w + i] >> (8 * c)) & 255;
    const uint32_t d = uint32_t(4 * a * a);
    return (sum[2] / d) << 16 | (sum[1] / d) << 8 | sum[0] / d;
}
}  // namespace

// Half size 1: 2 x 2 means over pixels 1..w-2 of rows 1..h-3, with a fourth byte of 0, and
// nothing else of the scratch frame written; larger sizes the same over their rectangle.
TEST_F(BoxSquare, WritesItsRectangleOnly) {
    ASSERT_TRUE(pe_average_tables_init());
    for (int32_t a : {1, 2, 5, 16, 17}) {
        constexpr int32_t W = 53, H = 41;
        use(W, H, 0x5A5A5A5Au);
        fill_noise(frame, pixels(), uint32_t(a));
        const std::vector<uint32_t> input(work.begin(), work.begin() + pixels());
        blur_box_square(&frame, 1, a);
        for (int32_t y = 0; y < H; ++y)
            for (int32_t x = 0; x < W; ++x) {
                const bool inside = x >= a && x <= W - a - 1 && y >= a && y <= H - a - 2;
                const uint32_t want = inside ? square_mean(input, W, x, y, a) : 0x5A5A5A5Au;
                ASSERT_EQ(at(frame, x, y), want) << "a " << a << " at " << x << "," << y;
            }
    }
}

// Flat frames stay flat inside the rectangle; sizes beyond the frame are held to the largest
// window that fits, so nothing is read outside it.
TEST_F(BoxSquare, FlatFramesAndOversizedWindows) {
    ASSERT_TRUE(pe_average_tables_init());
    for (int32_t a : {1, 3, 8, 9, 10, 200, 5000}) {
        constexpr int32_t W = 30, H = 21;  // (min - 1) / 2 = 10
        use(W, H, 0);
        std::fill(work.begin(), work.end(), 0xFF3C7DB2u);
        blur_box_square(&frame, 0, a);
        const int32_t held = a < 10 ? a : 10;
        for (int32_t y = held; y <= H - held - 2; ++y)
            for (int32_t x = held; x <= W - held - 1; ++x) ASSERT_EQ(at(frame, x, y), 0x003C7DB2u) << a;
        ASSERT_EQ(at(frame, 0, 0), 0u);
    }
    use(16, 16, 7);
    fill_noise(frame, pixels());
    uint32_t* before = frame;
    blur_box_square(&frame, 0, 0);  // no window: nothing happens
    EXPECT_EQ(frame, before);
}

// The tables and plain division agree for every half size with a table.
TEST_F(BoxSquare, TableAndDivisionGiveTheSameBytes) {
    constexpr int32_t W = 90, H = 70;
    ASSERT_TRUE(pe_average_tables_init());
    std::vector<uint32_t> input(size_t(W) * H);
    fill_noise(input.data(), input.size(), 4242);
    auto run = [&](int32_t a) {
        use(W, H);
        std::copy(input.begin(), input.end(), work.begin());
        blur_box_square(&frame, 0, a);
        return std::vector<uint32_t>(frame, frame + pixels());
    };
    for (int32_t a = 1; a <= 16; ++a) {
        const auto with_table = run(a);
        uint8_t* saved = pe_average_tables[a];
        pe_average_tables[a] = nullptr;  // the division path
        const auto divided = run(a);
        pe_average_tables[a] = saved;
        EXPECT_EQ(with_table, divided) << a;
    }
}

// Table a holds j / (4a^2) over 1024 a^2 entries; the largest: 0 at 1023, 1 at 1024, 255 last.
// A failed allocation is reported, and a later call fills what is missing.
TEST(AverageTables, EntriesAndFailure) {
    ASSERT_TRUE(pe_average_tables_init());
    for (int32_t a = 1; a <= 16; ++a) {
        const uint32_t n = 1024u * uint32_t(a * a);
        for (uint32_t j = 0; j < n; j += 37) ASSERT_EQ(pe_average_tables[a][j], j / uint32_t(4 * a * a)) << a;
        EXPECT_EQ(pe_average_tables[a][n - 1], 255) << a;
    }
    EXPECT_EQ(pe_average_tables[16][1023], 0);
    EXPECT_EQ(pe_average_tables[16][1024], 1);
    EXPECT_EQ(pe_average_tables[16][262143], 255);

    uint8_t* kept = pe_average_tables[9];
    pe_average_tables[9] = nullptr;
    alloc_mem_fail_next(1);
    EXPECT_FALSE(pe_average_tables_init());
    EXPECT_EQ(pe_average_tables[9], nullptr);
    EXPECT_TRUE(pe_average_tables_init());
    ASSERT_NE(pe_average_tables[9], nullptr);
    EXPECT_EQ(pe_average_tables[9][324 * 5 + 7], 5);
    free_mem(kept, 1024 * 81, true);
}

// Scaler rules that the graphics library's own tests leave open: the one-byte 2 x 2 scaler's
// right-hand column (the half step's whole pixels only), and the 4 x 4 scalers' samples within
// columns and rows 0..src-4, the 32-bit one's fourth byte 255.
TEST(Scalers, OneByteColumnsAndFourByFourRange) {
    constexpr int32_t SW = 640, SH = 8, DW = 32, DH = 2;
    std::vector<uint8_t> grey(size_t(SW) * SH);
    for (int32_t y = 0; y < SH; ++y)
        for (int32_t x = 0; x < SW; ++x) grey[size_t(y) * SW + x] = uint8_t(x & 1 ? 200 : (x / 2) & 63);
    std::vector<uint8_t> out(size_t(DW) * DH);
    downscale_box2x_8bit(out.data(), DW, DH, grey.data(), SW, SH, 0);
    const int32_t hx = ((SW << 16) - 65536) / (2 * DW), hy = ((SH << 16) - 65536) / (2 * DH);
    for (int32_t j = 0; j < DH; ++j)
        for (int32_t i = 0; i < DW; ++i) {
            const int32_t c0 = (2 * i * hx) >> 16, c1 = c0 + (hx >> 16);
            const int32_t r0 = (2 * j * hy) >> 16, r1 = (2 * j * hy + hy) >> 16;
            const int sum = grey[size_t(r0) * SW + c0] + grey[size_t(r0) * SW + c1] + grey[size_t(r1) * SW + c0] +
                            grey[size_t(r1) * SW + c1];
            ASSERT_EQ(out[size_t(j) * DW + i], sum >> 2) << i << "," << j;
        }
    // The fraction of the half step matters for the 32-bit form but not the byte form here.
    bool differs = false;
    for (int32_t i = 0; i < DW; ++i) differs |= ((2 * i * hx + hx) >> 16) != ((2 * i * hx) >> 16) + (hx >> 16);
    EXPECT_TRUE(differs);

    for (auto [sw, sh] : {std::pair{17, 9}, std::pair{64, 48}, std::pair{7, 300}}) {
        // Every pixel from column or row src-3 on is 255, everything else 0: any such sample shows.
        std::vector<uint32_t> src(size_t(sw) * sh);
        std::vector<uint8_t> src8(src.size());
        for (int32_t y = 0; y < sh; ++y)
            for (int32_t x = 0; x < sw; ++x) {
                const bool far = x >= sw - 3 || y >= sh - 3;
                src[size_t(y) * sw + x] = far ? 0x00FFFFFFu : 0x00000000u;
                src8[size_t(y) * sw + x] = far ? 255 : 0;
            }
        for (auto [dw, dh] : {std::pair{1, 1}, std::pair{3, 2}, std::pair{16, 12}, std::pair{40, 50}}) {
            std::vector<uint32_t> d(size_t(dw) * dh, 0x12345678u);
            std::vector<uint8_t> d8(size_t(dw) * dh, 99);
            downscale_box4x(d.data(), dw, dh, src.data(), sw, sh, 0);
            downscale_box4x_8bit(d8.data(), dw, dh, src8.data(), sw, sh, 0);
            for (uint32_t p : d) ASSERT_EQ(p, 0xFF000000u) << sw << "x" << sh << " to " << dw << "x" << dh;
            for (uint8_t p : d8) ASSERT_EQ(p, 0) << sw << "x" << sh << " to " << dw << "x" << dh;
        }
    }
}
