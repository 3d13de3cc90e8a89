// Block swap: a seeded shuffle of nearby blocks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
// run shuffles frame into scratch frame 0, and check_blocks reads that result back as a map of
// origins. This works only after fill_places, since noise pixels carry no coordinates.
class BlockSwap : public KernelScreen {
protected:
    // Each source pixel names its own place, so every output pixel tells where it came from.
    void fill_places() {
        // Row in the upper 16 bits, column in the lower 16: pixel (5, 2) holds 0x00020005.
        for (int32_t y = 0; y < screen_height; ++y)
            for (int32_t x = 0; x < screen_width; ++x) at(frame, x, y) = uint32_t(y) << 16 | uint32_t(x);
    }
    int32_t run(int32_t type, int32_t size, int32_t amount, int32_t direction, int32_t seed) {
        // Refilled before each run, so no run can build on entries left by the one before or count
        // on zeros.
        table.assign(pixels(), 0xDEADBEEFu);
        return pe_block_swap(scratch[0].data(), frame, table.data(), type, size, amount, direction, seed);
    }
    // Checks that dst is src moved block by block and returns the largest block move (x, y).
    std::pair<int32_t, int32_t> check_blocks(int32_t bw, int32_t bh) {
        int32_t far_x = 0, far_y = 0;
        const int32_t w = screen_width, h = screen_height;
        std::vector<int> seen(pixels(), 0);
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = at(scratch[0].data(), x, y);
                const int32_t sx = int32_t(p & 65535u), sy = int32_t(p >> 16);
                EXPECT_LT(sx, w);
                EXPECT_LT(sy, h);
                // Together with the last loop this demands a permutation: no source pixel lost,
                // none used twice.
                ++seen[size_t(sy) * size_t(w) + size_t(sx)];
                // A whole block moves: the offset inside the block is kept, and block sizes match.
                EXPECT_EQ(sx % bw, x % bw);
                EXPECT_EQ(sy % bh, y % bh);
                // The last column or row is partial when the block size does not divide the side:
                // 1280 in blocks of 100 leaves column 12 only 80 wide. Such a column may trade
                // blocks up and down but not sideways, and a partial row the other way round.
                const bool part_col = w % bw != 0 && x / bw == (w - 1) / bw, part_row = h % bh != 0 && y / bh == (h - 1) / bh;
                EXPECT_EQ(part_col, w % bw != 0 && sx / bw == (w - 1) / bw) << x << "," << y;
                EXPECT_EQ(part_row, h % bh != 0 && sy / bh == (h - 1) / bh) << x << "," << y;
                if (part_col) { EXPECT_EQ(sx, x); }
                if (part_row) { EXPECT_EQ(sy, y); }
                // Distances are counted in blocks, not pixels.
                far_x = std::max(far_x, std::abs(sx / bw - x / bw));
                far_y = std::max(far_y, std::abs(sy / bh - y / bh));
            }
        for (int v : seen) EXPECT_EQ(v, 1);
        return {far_x, far_y};
    }
    std::vector<uint32_t> table;
};

TEST_F(BlockSwap, AmountZeroCopies) {
    use(100, 37);
    fill_noise(frame, pixels());
    EXPECT_EQ(run(0, 16, 0, 0, 5), 0);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], work[i]);
}

TEST_F(BlockSwap, SquareBlocksStayNear) {
    use(1280, 720);
    fill_places();
    // The grid is 80 x 45 = 3600 blocks, and an amount of 256 asks for one swap per block: (256 *
    // 3600) >> 8 = 3600.
    EXPECT_EQ(run(0, 16, 256, 0, 0), 3600);  // seed 0 works too
    const auto [fx, fy] = check_blocks(16, 16);
    EXPECT_GT(fx, 0);
    EXPECT_GT(fy, 0);
}

TEST_F(BlockSwap, PartialBlocksKeepTheirColumnAndRow) {
    use(1280, 720);
    fill_places();
    // Partial blocks count too: 13 columns by 8 rows is 104 blocks, and amount 512 doubles that to
    // 208.
    EXPECT_EQ(run(0, 100, 512, 0, 77), (512 * 13 * 8) >> 8);
    check_blocks(100, 100);
}

TEST_F(BlockSwap, RowsAndColumnsStayInTheirLine) {
    struct Case {
        int32_t type, direction, bw, bh;
    };
    for (const Case& c : {Case{1, 1, 40, 1}, Case{2, 2, 1, 40}, Case{1, 0, 40, 1}, Case{2, 0, 1, 40}}) {
        use(330, 170);
        fill_places();
        const int32_t cols = (330 + c.bw - 1) / c.bw, rows = (170 + c.bh - 1) / c.bh;
        // Line blocks multiply the count by size / 16, here 2. For 40 x 1 blocks the grid is 9 x
        // 170 = 1530, so (100 * 1530) >> 8 = 597 and the result is 1194.
        EXPECT_EQ(run(c.type, 40, 100, c.direction, 9), ((100 * cols * rows) >> 8) * (40 >> 4));
        const auto [fx, fy] = check_blocks(c.bw, c.bh);
        if (c.direction == 1) { EXPECT_EQ(fy, 0); }
        if (c.direction == 2) { EXPECT_EQ(fx, 0); }
        if (c.direction == 0) { EXPECT_TRUE(fx > 0 && fy > 0); }
    }
}

TEST_F(BlockSwap, EqualSettingsEqualPictures) {
    use(640, 480);
    fill_noise(frame, pixels());
    run(0, 32, 300, 0, 12);
    // A copy is needed because the next run writes over scratch frame 0.
    const std::vector<uint32_t> first(scratch[0].begin(), scratch[0].begin() + long(pixels()));
    run(0, 32, 300, 0, 12);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), scratch[0].begin()));
    run(0, 32, 300, 0, 13);
    EXPECT_FALSE(std::equal(first.begin(), first.end(), scratch[0].begin()));
}

TEST_F(BlockSwap, OneColumnGridMovesNoBlockSideways) {
    // One block fills the width, and the 200 rows make 12 whole blocks and a partial one of 8
    // rows, so only vertical moves remain.
    use(16, 200);
    fill_places();
    run(0, 16, 512, 0, 3);
    const auto [fx, fy] = check_blocks(16, 16);
    EXPECT_EQ(fx, 0);
    EXPECT_GT(fy, 0);
}
}  // namespace
