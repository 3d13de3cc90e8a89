// The scratch source: its random marks, their lives, their drawing and its empty page.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "guikit/core/window.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/pins/scratch.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Drives the scratch source through its message entry and checks both the state it keeps and the
// pixels it draws. A test usually seeds the generator, takes a copy of the default state, alters
// or ticks that copy, then renders it into a buffer of its own. Since the marks come from one
// generator sequence, seeding must come before the defaults and the order of later ticks decides
// the result. The panel and the default state are shared between tests, while the copies are not.
class ScratchTest : public PictureSourceTest {
protected:
    void SetUp() override { reset(320, 200); }
    ScratchState fresh(uint32_t seed) {
        // The defaults message draws the random marks, so the seed has to be set first. The marks
        // land in the shared scratch_state; returning it by value lets a test tick or damage its
        // own copy.
        crt_srand(seed);
        call(scratch_source, MSG_DEFAULTS, 0, nullptr);
        return scratch_state;
    }
    std::vector<uint32_t> render(ScratchState& s) {
        // The buffer starts non-black, so a pixel the source fails to write shows up in the tests
        // that expect black.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00ABCDEFu);
        call(scratch_source, MSG_RENDER, 0, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    void tick(ScratchState& s, uint8_t steps) { call(scratch_source, MSG_TICK, 0, &s, nullptr, nullptr, steps); }
};

// Hashes in the FNV-1a manner, xor then multiply, over the three colour bytes, lowest first:
// 0x010203 feeds 3, 2, 1. The golden values below hold only for this start value, multiplier and
// byte order.
uint64_t fnv(const std::vector<uint32_t>& f) {
    uint64_t h = 1469598103934665603ull;
    for (uint32_t p : f)
        for (int k = 0; k < 3; ++k) h = (h ^ (p >> (8 * k) & 255)) * 1099511628211ull;
    return h;
}

TEST_F(ScratchTest, GeneratedMarksStayInTheirRanges) {
    const ScratchState s = fresh(99);
    for (const ScratchPath& p : s.paths) {
        EXPECT_EQ(p.segments, 5.0f);
        EXPECT_GE(p.life, 50);
        EXPECT_LE(p.life, 449);
        EXPECT_GE(p.opacity, 32);
        EXPECT_LE(p.opacity, 223);
        EXPECT_GE(p.points[0][0], 0.0f);
        EXPECT_LT(p.points[0][0], float(screen_width));
        // Segments meet at the midpoints of the control points around them.
        for (int j = 1; j < 5; ++j)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(p.points[2 * j][c], (p.points[2 * j - 1][c] + p.points[2 * j + 1][c]) * 0.5f);
    }
    for (const ScratchLine& l : s.lines) {
        // Both speed bounds are whole multiples of 3/1024 (-64 and 63 times), which a float holds
        // exactly, so no tolerance is needed.
        EXPECT_GE(l.speed, -0.1875f);
        EXPECT_LE(l.speed, 0.1845703125f);
        EXPECT_GE(l.life, 200);
        EXPECT_LE(l.life, 599);
        EXPECT_GE(l.opacity, 32);
        EXPECT_LE(l.opacity, 159);
        EXPECT_LT(l.x, float(screen_width));
    }
}

TEST_F(ScratchTest, APathIsAHundredSamplesFromItsStartToItsLastMidpoint) {
    const ScratchState s = fresh(5);
    float samples[SCRATCH_SAMPLES_MAX][2];
    for (const ScratchPath& p : s.paths) {
        // An assertion that stops the test, because samples[99] is read below and would be unset
        // if fewer samples were written.
        ASSERT_EQ(scratch_path_samples(p, samples, SCRATCH_SAMPLES_MAX), 100) << "so 99 steps of four lines: 396";
        EXPECT_EQ(samples[0][0], p.points[0][0]);
        EXPECT_EQ(samples[0][1], p.points[0][1]);
        // The last sample (t = 4.95) lies on the last segment, 5% short of its end.
        auto gap = [&](const float* a, const float* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); };
        // On a quadratic with control points 8, 9 and 10 at 0.95, points 8 and 9 weigh 0.0025 and
        // 0.095. Both are under 0.1, which gives the bound; the 0.01 allows for float rounding.
        EXPECT_LE(gap(samples[99], p.points[10]), 0.1f * (gap(p.points[8], p.points[10]) + gap(p.points[9], p.points[10])) + 0.01f);
    }
    // A segment count past five reads no points beyond the path.
    ScratchPath odd = s.paths[0];
    // The control points run only to index 10, so the count must be capped before it is used as an
    // index.
    odd.segments = 1e9f;
    EXPECT_EQ(scratch_path_samples(odd, samples, SCRATCH_SAMPLES_MAX), 100);
    odd.segments = 0;
    EXPECT_EQ(scratch_path_samples(odd, samples, SCRATCH_SAMPLES_MAX), 0);
}

TEST_F(ScratchTest, TwelveLinesLightSixtyFullHeightColumns) {
    ScratchState s{};
    // The paths stay zero, so only the lines light anything. They stand 25 apart, the last at 10 +
    // 25 * 11 = 285, so their columns neither meet nor leave the 320 wide frame: 12 * 5 = 60.
    for (int i = 0; i < SCRATCH_LINES; ++i) s.lines[i] = {float(10 + 25 * i), 0.0f, 160, 300};
    const std::vector<uint32_t> f = render(s);
    int32_t columns = 0;
    for (int32_t x = 0; x < screen_width; ++x) {
        int32_t lit = 0;
        for (int32_t y = 0; y < screen_height; ++y) lit += f[size_t(y) * screen_width + x] != 0;
        if (lit > 0) {
            ++columns;
            // A column may stop one row short of the full height.
            EXPECT_GE(lit, screen_height - 1) << "column " << x;
        }
    }
    EXPECT_EQ(columns, 60);
    // The middle line of each is the brightest.
    EXPECT_GT(f[100 * screen_width + 10] & 255, f[100 * screen_width + 9] & 255);
    EXPECT_GT(f[100 * screen_width + 10] & 255, f[100 * screen_width + 12] & 255);
}

TEST_F(ScratchTest, AnAllZeroStateDrawsBlack) {
    ScratchState s{};
    const std::vector<uint32_t> f = render(s);
    EXPECT_TRUE(std::all_of(f.begin(), f.end(), [](uint32_t p) { return p == 0; }));
}

TEST_F(ScratchTest, LivesCountDownAndExpiredMarksAreReplaced) {
    ScratchState s = fresh(11);
    const ScratchState start = s;
    tick(s, 0);
    EXPECT_EQ(std::memcmp(&s, &start, sizeof s), 0) << "a step of 0 changes nothing";
    // Lives on both sides of the limit for a step of 5: 5 - 5 = 0 stays, 4 - 5 = -1 is replaced.
    s.paths[0].life = 5;
    s.paths[1].life = 4;
    s.lines[0].life = 5;
    const float x0 = s.lines[0].x, speed0 = s.lines[0].speed;
    const float x1 = s.lines[1].x, speed1 = s.lines[1].speed;
    tick(s, 5);
    EXPECT_EQ(s.paths[0].life, 0) << "a life of exactly 0 survives";
    EXPECT_EQ(std::memcmp(s.paths[0].points, start.paths[0].points, sizeof start.paths[0].points), 0);
    EXPECT_NE(std::memcmp(s.paths[1].points, start.paths[1].points, sizeof start.paths[1].points), 0) << "replaced";
    EXPECT_GE(s.paths[1].life, 50);
    EXPECT_EQ(s.paths[2].life, start.paths[2].life - 5);
    EXPECT_EQ(s.lines[0].life, 0);
    EXPECT_EQ(s.lines[0].x, x0 + 5.0f * speed0);
    EXPECT_EQ(s.lines[1].x, x1 + 5.0f * speed1) << "drift is neither wrapped nor clamped";
    // A step larger than a life replaces the mark once.
    s.paths[0].life = 0;
    // 255 is the largest step the uint8_t argument can carry. The new mark must not be aged by
    // what is left of the step, or its life could fall below 50.
    tick(s, 255);
    EXPECT_GE(s.paths[0].life, 50 - 0);
    // Lives from a foreign state do not overflow.
    s.paths[3].life = INT32_MIN;
    // Subtracting 200 from INT32_MIN would overflow a signed integer, so the countdown has to cope
    // with such a life before or while it subtracts.
    s.lines[3].life = INT32_MIN;
    tick(s, 200);
    EXPECT_GE(s.paths[3].life, 50);
    EXPECT_GE(s.lines[3].life, 200);
}

TEST_F(ScratchTest, SeededFramesAreGolden) {
    // Pinned once from a seeded run: the generator sequence, the curve sampling and the line
    // drawing together decide every pixel.
    ScratchState s = fresh(4242);
    const std::vector<uint32_t> first = render(s);
    EXPECT_GT(std::count_if(first.begin(), first.end(), [](uint32_t p) { return p != 0; }), 2000);
    // 30 ticks of 20 make 600 steps, one more than the longest starting life of 599, so each mark
    // of the first frame has been replaced by the second.
    for (int i = 0; i < 30; ++i) tick(s, 20);
    const std::vector<uint32_t> later = render(s);
    EXPECT_NE(first, later);
    EXPECT_EQ(fnv(first), 529401709063750691ull);
    EXPECT_EQ(fnv(later), 10898926888634552233ull);
    // The same seed gives the same frames.
    ScratchState again = fresh(4242);
    EXPECT_EQ(render(again), first);
}

TEST_F(ScratchTest, LinesChangeNothingAndThePageIsTheBlackFrame) {
    ScratchState s = fresh(3);
    const ScratchState before = s;
    for (const char* line : {"red,1", "", "segments,9", ",,,", "x"}) call(scratch_source, MSG_PARSE, 0, &s, nullptr, line);
    EXPECT_EQ(std::memcmp(&s, &before, sizeof s), 0);
    EXPECT_TRUE(save_lines(scratch_source, &s).empty());
    // The page is asked for twice to show that building it again does not append a second widget.
    for (int round = 0; round < 2; ++round) {
        ModuleCall c;
        scratch_source(MSG_GUI, &c);
        ASSERT_EQ(c.gui_page, &scratch_panel);
        EXPECT_STREQ(scratch_panel.title, "BLACK");
        ASSERT_NE(scratch_panel.widgets, nullptr);
        EXPECT_EQ(scratch_panel.widgets->type, 7);
        EXPECT_EQ(scratch_panel.widgets->x, 0);
        EXPECT_EQ(scratch_panel.widgets->y, 0);
        EXPECT_EQ(scratch_panel.widgets->next, nullptr);
        EXPECT_EQ(c.state_block, &scratch_state);
        EXPECT_EQ(c.state_size, int32_t(sizeof(ScratchState)));
    }
    page_reset(scratch_panel);
}
}  // namespace
