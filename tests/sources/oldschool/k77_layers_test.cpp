// The K77 layers by their counts: trail and sparks, bubbles and chains, targets, spiral, ray
// burst, ring fractal, branch tree, star tunnel and line web; the guarded cases (no divisor
// yet, a huge ray size, zero-width bands, a zero cube edge); one seeded key sequence pinned.
#include <algorithm>
#include <cmath>
#include <set>

#include "tests/sources/oldschool/k77_fixture.h"

namespace {
// Mixes one whole pixel per round and masks off the top byte, so only visible colour counts. The
// pinned value in the last test depends on these exact constants and on the pixel order.
uint64_t fnv(const std::vector<uint32_t>& f) {
    uint64_t h = 1469598103934665603ull;
    for (const uint32_t p : f) h = (h ^ (p & 0xFFFFFF)) * 1099511628211ull;
    return h;
}

TEST_F(K77Test, TrailJumpsAheadAndFadesInThirtyTwoSteps) {
    screen(1280, 720);
    K77State& s = *copy;
    // The last two arguments are the hit and the number of steps. One hit and one step take the
    // position from 0 to 201, and the head is read 300 points further on, at 501.
    EXPECT_EQ(k77_layer1_trail(s, frame.data(), 1, 1), 1);
    EXPECT_EQ(k77_trail_pos, 201);
    EXPECT_EQ(k77_trail_fade, 31);
    EXPECT_EQ(s.head_x, k77_points[501].x);
    EXPECT_EQ(s.head_y, k77_points[501].y);
    EXPECT_FALSE(black());
    int32_t frames = 1;
    while (k77_layer1_trail(s, frame.data(), 0, 1)) ++frames;
    // The loop does not count the call that returns 0, hence the added one.
    EXPECT_EQ(frames + 1, 32) << "dark 32 steps after the hit";
    // Across the table's end: the segment from the last point goes to the centre.
    k77_trail_pos = K77_POINT_COUNT - 300;
    k77_layer1_trail(s, frame.data(), 0, 0);
    EXPECT_EQ(s.head_x, 640);
    EXPECT_EQ(s.head_y, 360);
}

TEST_F(K77Test, SparksAreBornAtTheHeadAndFlyOutward) {
    screen(1280, 720);
    K77State& s = *copy;
    s.head_x = s.centre_x, s.head_y = s.centre_y;
    k77_layer3_sparks(s, frame.data(), 1, 1);
    int32_t live = -1;
    // The layer does not tell which slot it used, so the live one is searched for.
    for (int i = 0; i < 64; ++i)
        if (s.spark_age[i] != -1) live = i;
    ASSERT_GE(live, 0);
    EXPECT_EQ(s.spark_x[live], 641) << "nudged off the centre's column";
    EXPECT_EQ(s.spark_y[live], 359) << "and row";
    for (int f = 0; f < 200; ++f) k77_layer3_sparks(s, frame.data(), 0, 1);
    EXPECT_EQ(s.spark_x[live], 641) << "one pixel off the centre it waits for age 256";
    // The bound keeps a spark that never dies from hanging the test; the check after the loop then
    // fails instead.
    for (int f = 0; f < 200 && s.spark_age[live] != -1; ++f) k77_layer3_sparks(s, frame.data(), 0, 1);
    EXPECT_EQ(s.spark_age[live], -1) << "it left the frame";
    // Born at (0, 0) before the trail ran: it dies in its first flight.
    s.head_x = s.head_y = 0;
    k77_layer3_sparks(s, frame.data(), 1, 1);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(s.spark_age[i], -1);
}

TEST_F(K77Test, BubblesRiseTwelveAStepAndAreGoneAfterStepFiftyNine) {
    screen(1280, 720);
    K77State& s = *copy;
    k77_layer6_bubbles(s, frame.data(), 1, 0);
    // The slot just filled is the one before bubble_next; adding 63 instead of subtracting 1 keeps
    // the index from going negative when the cursor has wrapped to 0.
    const int32_t slot = (s.bubble_next + 63) % 64;
    EXPECT_EQ(s.bubble_y[slot], 705);
    EXPECT_GE(s.bubble_x[slot], 20);
    EXPECT_LE(s.bubble_x[slot], 1259);
    int32_t steps = 0;
    while (s.bubble_y[slot] >= 0) {
        const int32_t y = s.bubble_y[slot];
        k77_layer6_bubbles(s, frame.data(), 0, 1);
        ++steps;
        if (s.bubble_y[slot] >= 0) { EXPECT_EQ(y - s.bubble_y[slot], 12); }
    }
    // 705 - 58 * 12 = 9 is still on the screen; step 59 gives -3, and a negative y marks the slot
    // as free.
    EXPECT_EQ(steps, 59);
}

TEST_F(K77Test, ChainLinksTakeTheFifteenLevelsAndMirror) {
    screen(1280, 720);
    K77State& s = *copy;
    // Zero steps, so no link has moved when the start places are checked. Level 14 is at 24 + 49 *
    // 14 = 710, the last one that fits in 720 lines.
    for (int n = 0; n < 16; ++n) k77_layer9_chains(s, frame.data(), 1, 0);
    for (int n = 0; n < 15; ++n) {
        EXPECT_EQ(s.links[n].x, 608);
        EXPECT_EQ(s.links[n].y, 24 + 49 * n);
        EXPECT_TRUE(s.links[n].speed >= 1 && s.links[n].speed <= 5);
    }
    EXPECT_EQ(s.links[15].y, 24) << "the sixteenth hit starts the next chain at the top";
    EXPECT_EQ(k77_chain_next, 16);
    std::fill(frame.begin(), frame.end(), 0u);
    k77_layer9_chains(s, frame.data(), 0, 0);
    // Column 608 mirrors to 1279 - 608 = 671. The probe is six pixels left of that centre, on the
    // ring itself.
    EXPECT_NE(frame[size_t(24) * 1280 + 671 - 6] & 0xFFFFFF, 0u) << "the mirrored ring at column 671";
    const int32_t x = s.links[0].x, speed = s.links[0].speed;
    k77_layer9_chains(s, frame.data(), 0, 1);
    EXPECT_EQ(x - s.links[0].x, 2 * speed);
}

TEST_F(K77Test, TargetsLiveFullStepsAndNeverRepeatACornerTwiceInARow) {
    screen(1280, 720);
    K77State& s = *copy;
    int32_t corner = k77_target_corner;
    for (int n = 0; n < 300; ++n) {
        // Read before the call, because the hit moves the cursor on.
        const int32_t i = k77_target_next;
        k77_layer13_targets(s, frame.data(), 1, 1);
        EXPECT_NE(k77_target_corner, corner);
        corner = k77_target_corner;
        const K77Target& t = s.targets[i];
        EXPECT_EQ(t.age, 1);
        // Bit 0 of the corner picks right, bit 1 bottom. The right and bottom bands mirror the
        // left and top ones: 1279 - 20 = 1259 and 719 - 15 = 704.
        const bool right = corner & 1, bottom = corner & 2;
        EXPECT_TRUE(right ? t.x >= 1100 && t.x <= 1259 : t.x >= 20 && t.x <= 179) << t.x;
        EXPECT_TRUE(bottom ? t.y >= 615 && t.y <= 704 : t.y >= 15 && t.y <= 104) << t.y;
    }
    // Full 48 and half 24: one target's crosshair, then gone at age 48.
    screen(1280, 720);
    // screen() has replaced the state block, so s no longer refers to a living one and a new
    // reference is needed.
    K77State& one = *copy;
    k77_layer13_targets(one, frame.data(), 1, 0);
    const K77Target& t = one.targets[(k77_target_next + 15) % 16];
    for (int age = 1; age <= 47; ++age) {
        std::fill(frame.begin(), frame.end(), 0u);
        k77_layer13_targets(one, frame.data(), 0, 1);
        ASSERT_EQ(t.age, age);
        // The lines move out with age up to 23, jump to 48 at half life and come back in: age 24
        // gives 48, age 47 gives 25.
        const int32_t d = age < 24 ? age : 48 + 24 - age;
        const int32_t inner = (k77_target_corner & 1) ? t.x - d : t.x + d;  // the line on the frame's side
        // The crosshair's vertical line crosses the full height, so row 0 shows it wherever the
        // target sits. The line on the other side may be off the screen: 1259 + 48 is past column
        // 1279.
        EXPECT_NE(frame[size_t(0) * 1280 + inner] & 0xFFFFFF, 0u) << age;
    }
    std::fill(frame.begin(), frame.end(), 0u);
    // The layer still reports itself active in the step that ends the target, though nothing is
    // drawn.
    EXPECT_EQ(k77_layer13_targets(one, frame.data(), 0, 1), 1);
    EXPECT_EQ(t.age, 48);
    EXPECT_TRUE(black());
}

TEST_F(K77Test, TargetsOnZeroWidthBandsAreNotPlaced) {
    screen(6, 6);
    k77_target_next = 3;
    EXPECT_EQ(k77_layer13_targets(*copy, frame.data(), 1, 1), 1);
    // A hit that cannot be placed uses up no slot.
    EXPECT_EQ(k77_target_next, 3);
}

TEST_F(K77Test, SpiralFadesToDarkInTwentySteps) {
    screen(1280, 720);
    // The drop shrinks with the level, three at first, two from 23 and one from 11, but is never
    // zero, so the level does reach 0.
    const int32_t levels[] = {29, 26, 23, 21, 19, 17, 15, 13, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (size_t f = 0; f < std::size(levels); ++f) {
        std::fill(frame.begin(), frame.end(), 0u);
        const int32_t on = k77_layer5_spiral(*copy, frame.data(), f == 0, 1);
        EXPECT_EQ(k77_spiral_level, levels[f]) << f;
        EXPECT_EQ(on, levels[f] != 0 ? 1 : 0) << f;
        uint32_t red = 0, blue = 0;
        for (const uint32_t p : frame) red = std::max(red, p >> 16 & 255), blue = std::max(blue, p & 255);
        EXPECT_LE(red, uint32_t(4 * levels[f]));
        EXPECT_LE(blue, uint32_t(5 * levels[f]));
        // Below level 10 the lines may be too faint to leave any blue, so only the upper limits
        // are checked there.
        if (levels[f] >= 10) { EXPECT_GT(blue, 0u); }
    }
    EXPECT_FLOAT_EQ(k77_spiral_angle, -2.2f);
    EXPECT_EQ(k77_layer5_spiral(*copy, frame.data(), 1, 20), 0) << "twenty steps in one frame";
    // Far from zero the float angle no longer moves by 0.2; the walk still ends.
    k77_spiral_angle = -8.0e6f;
    // Floats near 8 million lie 0.5 apart, so a change of 0.2 rounds away and a loop waiting for
    // the angle to move would not end. The test is that this call returns.
    k77_layer5_spiral(*copy, frame.data(), 1, 0);
}

TEST_F(K77Test, BurstTakesItsDrawsAndLastsSixtyFourSteps) {
    screen(1280, 720);
    K77State& s = *copy;
    // draws() really runs the layer, so the checks below look at the state after this one hit and
    // step.
    EXPECT_EQ(draws([&] { k77_layer7_burst(s, frame.data(), 1, 1, 112); }), 48 + 8 + 32);
    // Each step takes 4 from 256, which gives the 64 steps counted below.
    EXPECT_EQ(k77_burst_fade, 252);
    EXPECT_EQ(k77_burst_count, 1);
    EXPECT_FLOAT_EQ(k77_burst_radius, 90.0f);
    EXPECT_FLOAT_EQ(s.rays[0].spin, 0.005f);
    for (const K77Ray& r : s.rays) EXPECT_TRUE(r.length >= 80 && r.length <= 129);
    EXPECT_FALSE(black());
    int32_t frames = 1;
    while (k77_layer7_burst(s, frame.data(), frames == 10, 1, 112)) ++frames;
    EXPECT_EQ(frames + 1, 64);
    EXPECT_EQ(k77_burst_count, 1) << "a hit at fade 32 or more is dropped";
    k77_layer7_burst(s, frame.data(), 1, 1, 112);
    EXPECT_FLOAT_EQ(s.rays[5].spin, -0.005f) << "the next burst turns the other way";
    // Sizes without bound end at the frame's diagonal; a negative one draws no dots.
    for (const int32_t size : {INT32_MAX, INT32_MIN, -1000}) {
        // A hit during a running burst is dropped, so without this the new size would not be
        // tried.
        k77_burst_fade = 0;
        std::fill(frame.begin(), frame.end(), 0u);
        EXPECT_EQ(k77_layer7_burst(s, frame.data(), 1, 1, size), 1);
    }
}

TEST_F(K77Test, RingsReachFourHundredAfterSeventyEightSteps) {
    screen(1280, 720);
    K77State& s = *copy;
    std::fill(frame.begin(), frame.end(), 0u);
    // Three steps without a hit still turn the angle; the sum at the end of the test counts them.
    EXPECT_EQ(k77_layer8_rings(s, frame.data(), 0, 3), 1);
    EXPECT_TRUE(black()) << "before any hit there is no divisor: nothing is drawn";
    int32_t steps = 1;
    k77_layer8_rings(s, frame.data(), 1, 1);
    EXPECT_EQ(k77_rings_reverse, 1);
    EXPECT_FLOAT_EQ(k77_rings_size, 8.0f);
    EXPECT_FALSE(black());
    while (k77_layer8_rings(s, frame.data(), 0, 1)) {
        ++steps;
        // The growth slows: 8 in the first step, 32.5 over the next five, then about 5 a step
        // until 400 is passed at step 78.
        if (steps == 6) { EXPECT_FLOAT_EQ(k77_rings_size, 40.5f); }
    }
    EXPECT_EQ(steps + 1, 78);
    EXPECT_GE(k77_rings_size, 400.0f);
    // Every drawing: the outer ring and five levels of three children each, with a pen line
    // to every child of the last level too.
    EXPECT_EQ(k77_rings_drawn, 364);
    EXPECT_EQ(k77_rings_lines, 1092);
    EXPECT_NEAR(k77_rings_angle, 3 * 0.005 - 78 * 0.005, 1e-5) << "three steps up before the hit, then down";
    EXPECT_NEAR(k77_rings_divisor, 2.05f, 1e-4);
    // The pen ends at the last spoke's innermost point.
    EXPECT_TRUE(s.pen_prev_x == s.pen_x && s.pen_prev_y == s.pen_y);
}

TEST_F(K77Test, TreeStaysWithinItsRecordsAndEndsAtClockTwentyEight) {
    screen(1280, 720);
    K77State& s = *copy;
    for (uint32_t seed = 1; seed < 40; ++seed) {
        crt_srand(seed);
        // A hit with zero steps builds a new tree without advancing the clock.
        k77_layer10_branches(s, frame.data(), 1, 0);
        // A full tree from the root at generation 0 to generation 11 has 2^12 - 1 = 4095 branches.
        // This must stop the test on failure, because the loop below indexes the table by this
        // count.
        ASSERT_LE(s.branch_count, 4095);
        EXPECT_EQ(s.branch_shown, s.branch_count);
        int32_t top = 0, firsts = 0;
        for (int32_t i = 0; i < s.branch_count; ++i) {
            top = std::max(top, k77_branches[i].generation);
            firsts += k77_branches[i].generation == 1;
        }
        EXPECT_LE(top, 11);
        EXPECT_EQ(firsts, 2) << "the root always has both children";
        EXPECT_EQ(k77_branches[0].x0, 640);
        EXPECT_EQ(k77_branches[0].y0, 360);
    }
    int32_t frames = 1;
    std::fill(frame.begin(), frame.end(), 0u);
    EXPECT_EQ(k77_layer10_branches(s, frame.data(), 1, 1), 1);
    EXPECT_FALSE(black()) << "the root shows at clock 1";
    for (;;) {
        // Cleared before each call, so that the final black check judges the last step alone.
        std::fill(frame.begin(), frame.end(), 0u);
        ++frames;
        if (!k77_layer10_branches(s, frame.data(), 0, 1)) break;
    }
    // Unlike the other loops, this one counts before the call, so the dark frame is already
    // included.
    EXPECT_EQ(frames, 28);
    EXPECT_EQ(k77_branch_clock, 28);
    EXPECT_TRUE(black());
}

TEST_F(K77Test, StarTunnelThinsItsLinesPastSixStars) {
    screen(1280, 720);
    K77State& s = *copy;
    k77_layer2_stars(s, frame.data(), 1, 1);
    EXPECT_EQ(k77_star_next, 0) << "no birth before nine steps";
    // Set by hand in place of nine more calls.
    k77_star_wait = 9;
    k77_layer2_stars(s, frame.data(), 1, 1);
    EXPECT_EQ(k77_star_next, 1);
    EXPECT_FLOAT_EQ(s.stars[0].scale, 1.225f);
    EXPECT_EQ(s.stars[0].alive, 1);
    // K = 3 up to six live stars: no random draw; seven give K = 4 and a draw per candidate.
    struct Case {
        int32_t live, draws;
    };
    // The draws follow 8n + 16(n - 1) for n live stars: seven give 56 + 96 = 152, eight give 64 +
    // 112 = 176.
    for (const Case c : {Case{1, 0}, Case{6, 0}, Case{7, 8 * 7 + 16 * 6}, Case{8, 8 * 8 + 16 * 7}}) {
        for (int i = 0; i < 16; ++i) s.stars[i].alive = i < c.live;
        for (int i = 0; i < 16; ++i) s.stars[i].scale = 1.0f;
        // Zero steps, so that no star moves, dies or is born while the draws are counted.
        EXPECT_EQ(draws([&] { k77_layer2_stars(s, frame.data(), 0, 0); }), c.draws) << c.live;
    }
    // Stars die once a point leaves the screen by the margin.
    for (int i = 0; i < 16; ++i) s.stars[i].alive = i == 0;
    int32_t steps = 0;
    while (s.stars[0].alive && steps < 1000) k77_layer2_stars(s, frame.data(), 0, 1), ++steps;
    EXPECT_EQ(s.stars[0].alive, 0);
    EXPECT_GT(steps, 20);
}

TEST_F(K77Test, WebLivesThirtyTwoSteps) {
    screen(1280, 720);
    K77State& s = *copy;
    int32_t frames = 1;
    EXPECT_EQ(k77_layer12_web(s, frame.data(), 1, 1, 3), 1);
    // Each step takes 2 from 64, so 32 steps use it up.
    EXPECT_EQ(k77_web_life, 62);
    for (const K77WebPoint& p : s.web) EXPECT_TRUE(p.base_x >= 0 && p.base_x < 19 && p.base_y < 19 && p.base_z < 19);
    while (k77_layer12_web(s, frame.data(), 0, 1, 3)) ++frames;
    EXPECT_EQ(frames + 1, 32);
    // This point turns 16 * 0.005 = 0.08 a step, 2.56 in all; the step that ends the web turns it
    // too.
    EXPECT_NEAR(s.web[15].angle, 32 * 0.005 * 16, 1e-9);
    // A cube edge of 0 (size 0 below 480 lines) is taken as 1: every point at the origin.
    screen(320, 240);
    EXPECT_EQ(k77_layer12_web(*copy, frame.data(), 1, 1, 0), 1);
    for (const K77WebPoint& p : copy->web) EXPECT_EQ(p.base_x + p.base_y + p.base_z, 0.0);
}

// A scripted key sequence through the handler, seeded: the frames are pinned.
TEST_F(K77Test, SeededKeySequenceGivesTheSameFrames) {
    auto run = [&] {
        // Resetting the layer globals and reseeding are both needed for a second run to match the
        // first.
        screen(320, 240);
        crt_srand(99);
        std::vector<uint64_t> hashes;
        const char* keys = "FBCDKGJHINM";
        for (int f = 0; f < 40; ++f) {
            // One key a frame for frames 0 to 10, so the layers start staggered and then overlap;
            // D comes again at frame 20.
            if (f < 11) key(k77_source, 1, copy.get(), static_cast<uint8_t>(keys[f]));
            if (f == 20) key(k77_source, 1, copy.get(), 'D');
            tick(1);
            // The clock is set by hand, 40 ms a frame, so real time has no part in the pinned
            // frames.
            time_now.store(1000 + 40 * f);
            render();
            hashes.push_back(fnv(frame));
        }
        return hashes;
    };
    const std::vector<uint64_t> first = run();
    // Fails if any state outlives screen(), for example a new layer global that k77_start_values
    // does not reset.
    EXPECT_EQ(run(), first);
    EXPECT_EQ(first[39], 0x0bbcf7a9c248792cull) << std::hex << first[39];
    // No key falls on frame 11, so the difference comes from movement alone.
    EXPECT_NE(first[10], first[11]);
}
}  // namespace
