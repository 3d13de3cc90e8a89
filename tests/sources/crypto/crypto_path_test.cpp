// The crypto source's path grid: the walk that hides the key, its wraps, the fills and the
// fixed cells; and the plate that draws the grid by reveal step.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/fonts/fonts.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_plates.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {

// path_two_pending is a global that survives a grid build, so it is cleared on both sides of a
// test; otherwise the grids would depend on the order in which tests run.
class CryptoPathTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        crypto_settings_parse(shipped_settings(), crypto_settings);
        path_two_pending = 0;
    }
    void TearDown() override {
        path_two_pending = 0;
        CryptoTest::TearDown();
    }
};

// Fixed cells overwrite what the walk or the fills left there, so the tests use this to leave them
// out of checks on walked values and fill counts.
bool fixed_cell(int32_t x, int32_t y) {
    for (const PathFixedCell& f : path_fixed_cells)
        if (f.x == x && f.y == y) return true;
    return false;
}

// One step of the walk: the cell it stands on, its heading and the index of the run it belongs to.
struct Walked {
    int32_t x, y, dx, dy, run;
};

// The walk read back from the stored runs: each run's heading from its cross direction, its
// start with the stored adjustment undone, and its cells with the 31-cell wrap. Fails when a
// run does not start where the one before it ended.
std::vector<Walked> walk_of(const CryptoPath& p) {
    std::vector<Walked> steps;
    // The walk enters at cell (0, 15), so the first run is held to that start just as later runs
    // are held to the end of the one before.
    int32_t ex = 0, ey = 15;
    for (int32_t l = 0; l < PATH_RUNS; ++l) {
        const PathRun& r = p.path_runs[l];
        // The heading is the cross direction turned by a right angle: cross (1, 0) gives heading
        // (0, 1), down, and cross (0, -1) gives (1, 0), right.
        const int32_t dx = -r.cross_y, dy = r.cross_x;
        int32_t x = r.x, y = r.y;
        // The stored start depends on the heading: a run down is stored as it is, one to the right
        // a cell lower, one to the left a cell further right, and one up a cell further in both. A
        // first run to the right from (0, 15) is thus stored as (0, 16).
        if (dx == 1) y -= 1;
        if (dx == -1) x -= 1;
        if (dy == -1) x -= 1, y -= 1;
        EXPECT_EQ(x, ex) << "run " << l;
        EXPECT_EQ(y, ey) << "run " << l;
        EXPECT_EQ(r.length, p.path_run_lengths[l]);
        for (int32_t k = 0; k < r.length; ++k) {
            steps.push_back({x, y, dx, dy, l});
            // PATH_CELLS is added before the remainder because % keeps the sign in C++: stepping
            // left from 0 gives (0 - 1 + 31) % 31 = 30, where -1 % 31 would stay -1.
            x = (x + dx + PATH_CELLS) % PATH_CELLS, y = (y + dy + PATH_CELLS) % PATH_CELLS;
        }
        ex = x, ey = y;
    }
    return steps;
}

// ---- the grid --------------------------------------------------------------------------

TEST_F(CryptoPathTest, TheShippedWalkTakes128StepsAndSetsEveryKeyBitOnce) {
    PathKeyTrace trace;
    mark_log();
    crypto_path_grid_build(&trace);
    const std::vector<std::string> lines = log_since_mark();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("pos check: 128"), std::string::npos) << lines[0];
    EXPECT_EQ(trace.steps, 128);
    // 128 steps of two bits make 256, so a count of exactly one for each bit means that no step
    // overwrites another's bits and none is left out.
    for (int32_t bit = 0; bit < 256; ++bit) EXPECT_EQ(trace.bit_sets[bit], 1) << "bit " << bit;

    const CryptoPath& p = crypto_path;
    int32_t sum = 0;
    for (int32_t length : p.path_run_lengths) {
        EXPECT_GE(length, 2);
        EXPECT_LE(length, 9);
        sum += length;
    }
    EXPECT_EQ(sum, 128);
    for (int32_t turn : p.path_turns) EXPECT_TRUE(turn >= -1 && turn <= 1);
    for (int32_t k = 0; k < PATH_LINES; ++k) {
        // Each line is moved at most 0.15 from the middle of its unit, so lines stay in order and
        // neighbours are at least 0.7 units apart.
        EXPECT_GE(p.path_pos_x[k], k + 0.35f);
        EXPECT_LT(p.path_pos_x[k], k + 0.65f);
        EXPECT_GE(p.path_pos_y[k], k + 0.35f);
        EXPECT_LT(p.path_pos_y[k], k + 0.65f);
    }
    // Every walked cell holds a value set by its run or an earlier one (fixed cells aside),
    // and the key is each step's code from the cell that the walk left there.
    uint8_t key[32] = {};
    int32_t m = 0;
    for (const Walked& w : walk_of(p)) {
        const PathCell& c = p.path_cells[w.x][w.y];
        if (!fixed_cell(w.x, w.y)) {
            EXPECT_GE(c.value, 0);
            EXPECT_LE(c.mark, w.run) << w.x << "," << w.y;
            // Step m owns two bits, lowest first within the byte: step 5 goes to byte 1, shifted
            // left by 2.
            key[m / 4] |= uint8_t(crypto_settings.path_code_table[c.value] << (2 * (m % 4)));
        } else {
            // The walked value under a fixed cell is gone, so its code cannot be read back. The
            // trace's own two bits are used for that step, and the comparison below rests on the
            // other steps.
            key[m / 4] |= trace.key[m / 4] & uint8_t(3 << (2 * (m % 4)));
        }
        ++m;
    }
    EXPECT_EQ(std::vector<uint8_t>(key, key + 32), std::vector<uint8_t>(trace.key, trace.key + 32));
    for (const PathFixedCell& f : path_fixed_cells) {
        EXPECT_EQ(p.path_cells[f.x][f.y].value, f.value);
        EXPECT_EQ(p.path_cells[f.x][f.y].mark, f.mark);
    }
}

// Several turn tables: the walk wraps at both edges, runs join end to start, and the fills
// stay off the border lines, filling only crowded lines.
TEST_F(CryptoPathTest, WalksWrapAtTheEdgesAndTheFillsNeverTouchTheBorderLines) {
    bool wrapped_x = false, wrapped_y = false;
    // Not every turn table has to reach both edges, so seeds are tried until both wraps have been
    // seen. The two checks at the end fail if 40 seeds are not enough.
    for (uint32_t seed = 1; seed <= 40 && !(wrapped_x && wrapped_y); ++seed) {
        crypto_settings.path_turn_seed = seed;
        PathKeyTrace trace;
        crypto_path_grid_build(&trace);
        ASSERT_EQ(trace.steps, 128);
        const CryptoPath& p = crypto_path;
        const std::vector<Walked> steps = walk_of(p);
        ASSERT_EQ(steps.size(), 128u);
        for (size_t k = 0; k + 1 < steps.size(); ++k) {
            const Walked& a = steps[k];
            const Walked& b = steps[k + 1];
            if (a.x == 30 && a.dx == 1 && a.run == b.run) {
                wrapped_x = true;
                EXPECT_EQ(b.x, 0);
            }
            if (a.y == 0 && a.dy == -1 && a.run == b.run) {
                wrapped_y = true;
                EXPECT_EQ(b.y, 30);
            }
        }
        for (int32_t x = 0; x < PATH_CELLS; ++x)
            for (int32_t y = 0; y < PATH_CELLS; ++y) {
                const PathCell& c = p.path_cells[x][y];
                const bool border = x == 0 || x == 30 || y == 0 || y == 30;
                if (border) {
                    // Mark 33 belongs to the column fill and mark 34 to the row fill; lower marks
                    // from 0 up are run indices or later walk marks, and -1 is an empty cell.
                    EXPECT_TRUE(c.mark != 33 && c.mark != 34) << seed << ": " << x << "," << y;
                }
                EXPECT_EQ(c.value == -1, c.mark == -1);
            }
        // A line that got fill cells held more than 6 (columns) or 10 (rows) before (lines
        // with fixed cells aside: those overwrite marks after the fills).
        for (int32_t k = 0; k < PATH_CELLS; ++k) {
            int32_t column = 0, column_fill = 0, row = 0, row_fill = 0;
            bool fixed_column = false, fixed_row = false;
            for (int32_t j = 0; j < PATH_CELLS; ++j) {
                const int32_t cm = p.path_cells[k][j].mark, rm = p.path_cells[j][k].mark;
                // A column is judged by the cells present before the column fill, marks 0 to 32.
                // The row count also takes mark 33, since the row fill comes second and sees the
                // cells that the column fill added.
                column += cm >= 0 && cm <= 32, column_fill += cm == 33;
                row += rm >= 0 && rm <= 33, row_fill += rm == 34;
                fixed_column = fixed_column || fixed_cell(k, j), fixed_row = fixed_row || fixed_cell(j, k);
            }
            if (column_fill && !fixed_column) {
                EXPECT_GT(column, 6) << seed << ": column " << k;
            }
            if (row_fill && !fixed_row) {
                EXPECT_GT(row, 10) << seed << ": row " << k;
            }
        }
    }
    EXPECT_TRUE(wrapped_x);
    EXPECT_TRUE(wrapped_y);
}

TEST_F(CryptoPathTest, CellValuesFollowTheStepAndThePendingTwo) {
    struct Case {
        int32_t m, pending;
    };
    for (const Case c : {Case{1, 1}, Case{1, 0}, Case{2, 0}, Case{2, 1}, Case{7, 0}, Case{8, 1}}) {
        for (uint32_t seed = 1; seed < 200; ++seed) {
            crt_srand(seed);
            // The next two draws are read ahead and the generator is seeded again, so
            // path_cell_value() meets the same r0 and r1 and its result can be predicted from
            // them.
            const int r0 = crt_rand(), r1 = crt_rand();
            crt_srand(seed);
            path_two_pending = c.pending;
            const int32_t v = path_cell_value(c.m);
            if (c.m % 2 && c.pending) {
                EXPECT_EQ(v, 2);
                EXPECT_EQ(path_two_pending, 0);
                // The generator must still stand at its first value: a pending 2 is handed out
                // without using up a draw, which would otherwise shift the rest of the sequence.
                EXPECT_EQ(crt_rand(), r0) << "no draw";
            } else if (c.m % 2) {
                EXPECT_TRUE(v == 0 || v == 1 || v == 3);
                // The value 2 is kept out of this choice by turning a remainder of 2 into 3: a
                // draw of 5 gives 3, a draw of 4 gives 1.
                EXPECT_EQ(v, r0 % 3 == 2 ? 3 : r0 % 3);
                EXPECT_EQ(path_two_pending, 0);
            } else if (r0 % 8 < 4) {
                // Half of the remainders, 0 to 3, give a 2 at an even step, and this takes one
                // draw.
                EXPECT_EQ(v, 2);
                EXPECT_EQ(path_two_pending, c.pending) << "a drawn 2 leaves it";
            } else {
                EXPECT_EQ(v, r1 % 3 == 2 ? 3 : r1 % 3);
                // An even step that did not give a 2 owes one to the odd step after it. Starting
                // with a clear flag, an even step followed by an odd one therefore yields exactly
                // one 2: either now, with the odd step avoiding it, or at the odd step through the
                // flag.
                EXPECT_EQ(path_two_pending, 1);
            }
        }
    }
}

TEST_F(CryptoPathTest, ASecondRunStartsWithThePendingTwoTheFirstLeft) {
    crypto_path_grid_build();
    const int32_t left = path_two_pending;
    crypto_path_grid_build();
    const CryptoPath second = crypto_path;
    // Restoring the flag to what the first build left must reproduce the second grid byte for
    // byte. That holds only if the flag is the one piece of state carried between builds and the
    // random sequence starts afresh in each.
    path_two_pending = left;
    crypto_path_grid_build();
    EXPECT_EQ(std::memcmp(&second, &crypto_path, sizeof second), 0);

    // Started with and without a pending two, the walks differ and both still hide 256 bits.
    PathKeyTrace with, without;
    path_two_pending = 1;
    crypto_path_grid_build(&with);
    const CryptoPath grid_with = crypto_path;
    path_two_pending = 0;
    crypto_path_grid_build(&without);
    EXPECT_NE(std::memcmp(&grid_with.path_cells, &crypto_path.path_cells, sizeof grid_with.path_cells), 0);
    for (int32_t bit = 0; bit < 256; ++bit) EXPECT_EQ(with.bit_sets[bit], 1);
}

// ---- the plate -------------------------------------------------------------------------

constexpr uint32_t SENTINEL = 0x123456;
constexpr uint32_t BACKGROUND = 0xF1F2ED;

// Draws either a built grid or `plain`, which has evenly spaced lines, no runs and empty cells. On
// `plain` a test adds the few runs or cells it needs and can work out their pixels by hand.
class CryptoPathPlateTest : public CryptoPathTest {
protected:
    void SetUp() override {
        CryptoPathTest::SetUp();
        reset(1280, 720);
        font_colour = 0xFFFFFF;
        state = block();
        // Even grid: line k at (k + 0.5) units, 22.5 pixels apart on 720 rows.
        for (int32_t k = 0; k < PATH_LINES; ++k) plain.path_pos_x[k] = plain.path_pos_y[k] = float(k) + 0.5f;
        for (auto& column : plain.path_cells)
            for (PathCell& c : column) c = {-1, -1};
    }
    std::vector<uint32_t> draw(const CryptoPath& p) {
        // The sentinel fill shows which pixels the plate leaves alone; the mask below drops the
        // top byte so that colours compare as plain RGB.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, SENTINEL);
        crypto_draw_path_plate(frame.data(), *state, p);
        for (uint32_t& px : frame) px &= 0xFFFFFF;
        return frame;
    }
    uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) const { return f[size_t(y) * screen_width + x]; }
    static int32_t line(int32_t k) { return int32_t((float(k) + 0.5f) * 0.03125f * 720.0f); }

    std::unique_ptr<CryptoState> state;
    CryptoPath plain{};
};

TEST_F(CryptoPathPlateTest, RevealZeroShowsBackgroundSpineAndTextOnly) {
    crypto_path_grid_build();
    const std::vector<uint32_t> f = draw(crypto_path);
    std::set<uint32_t> colours;
    size_t white = 0;
    for (int32_t y = 0; y < 720; ++y)
        for (int32_t x = 0; x < 1280; ++x) {
            const uint32_t c = at(f, x, y);
            // The grid fills a square as wide as the screen is high, here 720 pixels. To the right
            // of it the plate may write nothing but its white text.
            if (x < 720) {
                colours.insert(c);
            } else if (c == 0xFFFFFF) {
                ++white;
                EXPECT_GE(x, 1100);
                EXPECT_GE(y, 100);
            } else {
                EXPECT_EQ(c, SENTINEL) << x << "," << y;
            }
        }
    EXPECT_EQ(colours, (std::set<uint32_t>{BACKGROUND, 0}));
    EXPECT_GT(white, 200u);
    // The spine of band 0 at line 16 + turn, three pixels wide, from below line 0 to line 1.
    const float x0 = crypto_path.path_pos_x[16 + crypto_path.path_turns[0]] * 0.03125f * 720.0f;
    const int32_t y_mid = int32_t(crypto_path.path_pos_y[0] * 0.03125f * 720.0f) + 3;
    for (const float d : {-1.0f, 0.0f, 1.0f}) EXPECT_EQ(at(f, int32_t(x0 + d), y_mid), 0u);
    // One pixel further out on either side must be background again, which pins the width at
    // exactly three.
    EXPECT_EQ(at(f, int32_t(x0 - 1) - 1, y_mid), BACKGROUND);
    EXPECT_EQ(at(f, int32_t(x0 + 1) + 1, y_mid), BACKGROUND);
}

TEST_F(CryptoPathPlateTest, ARunDownFromLine28OfLength5WrapsToLines0To2) {
    plain.path_runs[0] = {6, 28, 5, 0, 1};
    state->reveal_step = 1;
    const std::vector<uint32_t> f = draw(plain);
    for (int32_t x = line(6) - 1; x <= line(6) + 1; ++x) {
        EXPECT_EQ(at(f, x, line(28)), BACKGROUND) << "starts one pixel below line 28";
        // In pixels the first part covers y 642 to 708 and the second y 11 to 56. The three
        // columns are 145 to 147.
        for (int32_t y = line(28) + 1; y <= line(31); ++y) EXPECT_EQ(at(f, x, y), 0u) << x << "," << y;
        EXPECT_EQ(at(f, x, line(31) + 1), BACKGROUND);
        for (int32_t y = line(0); y <= line(2); ++y) EXPECT_EQ(at(f, x, y), 0u) << x << "," << y;
        for (int32_t y = line(2) + 1; y < line(28); ++y) ASSERT_EQ(at(f, x, y), BACKGROUND) << x << "," << y;
    }
}

TEST_F(CryptoPathPlateTest, RunsAcrossAndEmptyCellsAndRunsPastTheArrays) {
    plain.path_runs[0] = {4, 20, 6, 1, 0};    // right from column line 4
    plain.path_runs[1] = {25, 3, 9, 0, -1};   // up past the top: held at line 0
    plain.path_runs[2] = {40, -7, 50, 1, 0};  // nonsense indices stay on the plate
    plain.path_runs[3] = {0, 0, INT32_MAX, 0, 1};
    // Start plus length does not fit in 32 bits here, nor does the heading with its sign turned,
    // so this run tries the plate's arithmetic as well as its bounds. The pixel checks below
    // concern the other runs and cells.
    plain.path_runs[4] = {INT32_MIN, INT32_MAX, INT32_MAX, INT32_MIN, 0};
    plain.path_cells[2][2] = {-1, 0};         // empty: never painted
    plain.path_cells[3][3] = {1, 5};
    // Reveal 5 shows runs 0 to 4, while a cell with mark 5 still waits: a mark has to be below the
    // reveal step.
    state->reveal_step = 5;
    std::vector<uint32_t> f = draw(plain);
    for (int32_t y = line(20) - 1; y <= line(20) + 1; ++y) {
        EXPECT_EQ(at(f, line(4), y), BACKGROUND);
        for (int32_t x = line(4) + 1; x <= line(10); ++x) EXPECT_EQ(at(f, x, y), 0u) << x << "," << y;
        EXPECT_EQ(at(f, line(10) + 1, y), BACKGROUND);
    }
    for (int32_t y = line(0) + 1; y <= line(3); ++y) EXPECT_EQ(at(f, line(25), y), 0u) << y;
    EXPECT_EQ(at(f, line(25), line(0)), BACKGROUND) << "a run up ends one pixel below its end line";
    EXPECT_EQ(at(f, line(25), line(3) + 2), BACKGROUND);
    EXPECT_EQ(at(f, line(2) + 5, line(2) + 5), BACKGROUND);
    EXPECT_EQ(at(f, line(3) + 5, line(3) + 5), BACKGROUND) << "mark 5 shows from reveal 6";
    state->reveal_step = 6;
    f = draw(plain);
    EXPECT_EQ(at(f, line(3) + 5, line(3) + 5), 0x3F50A5u);
    EXPECT_EQ(at(f, line(2) + 5, line(2) + 5), BACKGROUND);
    // A painted cell begins one pixel after its line and includes the next line's pixel, here x 79
    // to 101, so neighbouring cells meet without a gap or an overlap.
    for (int32_t x = line(3) + 1; x <= line(4); ++x) EXPECT_EQ(at(f, x, line(3) + 1), 0x3F50A5u);
    EXPECT_EQ(at(f, line(3), line(3) + 5), BACKGROUND);
}

TEST_F(CryptoPathPlateTest, GoldenPlatesAtRevealZeroAndAll) {
    // The prints below depend on the pending flag being clear here, as SetUp() leaves it, since a
    // build that starts with a pending 2 gives other cells.
    crypto_path_grid_build();
    const std::vector<uint32_t> none = draw(crypto_path);
    // 255 is above the highest fill mark, 34, so the walk, both fills and the runs are shown
    // together.
    state->reveal_step = 255;
    const std::vector<uint32_t> all = draw(crypto_path);
    std::set<uint32_t> colours(all.begin(), all.end());
    for (uint32_t c : {0xA33528u, 0x3F50A5u, 0xE8D22Fu, 0xD6D6CEu, 0u, BACKGROUND}) EXPECT_EQ(colours.count(c), 1u) << std::hex << c;
    EXPECT_EQ(frame_print(none), 0xad98c7dfeb5f06c4ull) << std::hex << frame_print(none);
    EXPECT_EQ(frame_print(all), 0x3d4ac8aacf41c3fdull) << std::hex << frame_print(all);
}

}  // namespace
