// The logo show without the engine: a pack of small drawn pictures and written models at a
// small screen size, the load, the packing, the fly-in render, the mesh walks and the drawing
// toolkit.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/timing.h"
#include "data/datapack_writer.h"
#include "data/tga.h"
#include "gfx/alpha_blit.h"
#include "gfx/curves.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/datavis/logoshow/ulmologo.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/datavis/ulmologo_fixture.h"
#include "tools-host/modelwriter.h"

namespace {
constexpr int32_t W = LOGO_TEST_W, H = LOGO_TEST_H;
using Leave = LogoLeave;
std::vector<DatapackInput> logo_pack(Leave leave = Leave::none, int faces = 10) { return logo_test_pack(leave, faces); }
bool in_disc(int32_t x, int32_t y) { return logo_test_in_disc(x, y); }
uint32_t colour_pixel(int32_t x, int32_t y) { return logo_test_colour(x, y); }

// Counts lines equal to the whole text, and only among the last `depth` lines, so a long log needs
// a larger depth.
int count_log(const std::string& text, size_t depth = 200) {
    int n = 0;
    for (const std::string& line : log_recent_text(depth)) n += line == text;
    return n;
}

// Alpha counts too: a white pixel with alpha 0 fails.
bool all_white(const std::vector<uint32_t>& f) {
    return std::all_of(f.begin(), f.end(), [](uint32_t p) { return p == 0xFFFFFFFFu; });
}
}  // namespace

TEST(UlmologoPacking, RingSamplesTruncateTowardZero) {
    // Size 3 samples the ring of radius 2 first, then radius 1.
    std::vector<std::pair<int32_t, int32_t>> seen;
    // The truncation applies to the finished coordinate, not to the offset. On radius 2 the
    // diagonal offset is 1.41, so row 50 - 1.41 = 48.59 becomes 48, where a truncated offset would
    // have given 49.
    logo_ring_samples(100, 50, 3, [](int32_t c, int32_t r, void* u) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(u)->push_back({c, r});
    }, &seen);
    // Two rings of nine samples. The steps are 45 degrees and the ninth sample falls on the first
    // again, as (100, 52) does in the list below.
    ASSERT_EQ(seen.size(), 18u);
    const std::vector<std::pair<int32_t, int32_t>> ring2 = {{100, 52}, {101, 51}, {102, 50}, {101, 48}, {100, 48},
                                                            {98, 48},  {98, 50},  {98, 51},  {100, 52}};
    using Samples = std::vector<std::pair<int32_t, int32_t>>;
    EXPECT_EQ(Samples(seen.begin(), seen.begin() + 9), ring2);
    seen.clear();
    logo_ring_samples(100, 50, 2, [](int32_t c, int32_t r, void* u) {
        static_cast<std::vector<std::pair<int32_t, int32_t>>*>(u)->push_back({c, r});
    }, &seen);
    EXPECT_EQ(seen.size(), 9u) << "size 2 samples one ring of radius 1";
}

TEST(UlmologoPacking, OverlapKeepsCentresHalfTheSummedSizesApart) {
    // Two circles are apart once their columns or their rows differ by at least half the summed
    // sizes, in integer division. It is a test of squares, not of true distance: in the last case
    // 4 columns and 5 rows are both under 9, so the circles overlap.
    struct Case {
        LogoCircle placed;
        int32_t x, y, size, overlaps;
    } cases[] = {
        {{100, 100, 8, 0, 0, 0}, 108, 100, 8, 0},  // (8 + 8) / 2 = 8
        {{100, 100, 9, 0, 0, 0}, 108, 100, 8, 0},  // (9 + 8) / 2 = 8, rounded down
        {{100, 100, 9, 0, 0, 0}, 108, 100, 9, 1},
        {{100, 100, 9, 0, 0, 0}, 104, 109, 9, 0},  // columns shared, rows apart
        {{100, 100, 9, 0, 0, 0}, 104, 105, 9, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(logo_circle_overlaps(c.x, c.y, c.size, &c.placed, 1), c.overlaps) << c.x << "," << c.y << " size " << c.size;
    }
    // With a count of 0 the table may be null.
    EXPECT_EQ(logo_circle_overlaps(1, 1, 15, nullptr, 0), 0);
}

TEST(UlmologoPacking, LoadPacksTheMaskWithOneSeparatorPerPass) {
    // Cleared before the world is built, because the constructor's load writes the lines counted
    // below.
    log_reset_for_test();
    LogoWorld world;
    EXPECT_EQ(count_log("--------------------"), 12);
    ASSERT_GT(logo_circle_count, 10);
    EXPECT_TRUE(log_has("num: " + std::to_string(logo_circle_count)));
    // What the packing promises for its circles: centre inside the mask, size from 2 to 15, the
    // colour of the picture at the centre, and no overlap with an earlier circle. Testing against
    // j < i covers each pair once.
    for (int32_t i = 0; i < logo_circle_count; ++i) {
        const LogoCircle& c = logo_circles[size_t(i)];
        EXPECT_TRUE(in_disc(c.x, c.y));
        EXPECT_GE(c.size, 2);
        EXPECT_LE(c.size, 15);
        EXPECT_EQ(uint32_t(c.red) << 16 | uint32_t(c.green) << 8 | c.blue, colour_pixel(c.x, c.y) | 0u);
        for (int32_t j = 0; j < i; ++j) EXPECT_FALSE(logo_circle_overlaps(c.x, c.y, c.size, &logo_circles[size_t(j)], 1));
        // The point projects back onto the circle, its depth by its size.
        const LogoPoint& p = logo_points[i];
        // The depth lies in a band 511 wide that moves nearer by 32 for each unit of size: size 2
        // gives 449 to 960, size 15 gives 33 to 544. Large circles thus tend to lie in front, and
        // even the nearest keeps a positive depth.
        EXPECT_GE(p.z, 513.0f - 32 * c.size);
        EXPECT_LE(p.z, 1024.0f - 32 * c.size);
    }
    // The same files give the same circles and depths.
    std::vector<float> depths;
    // Copied by value, since the second load builds the points anew.
    for (int32_t i = 0; i < logo_circle_count; ++i) depths.push_back(logo_points[i].z);
    const int32_t count = logo_circle_count;
    ulmologo_load();
    ASSERT_EQ(logo_circle_count, count);
    for (int32_t i = 0; i < count; ++i) EXPECT_EQ(logo_points[i].z, depths[size_t(i)]);
}

TEST(UlmologoPacking, AFullTableEndsWithOutOfData) {
    LogoWorld world;
    std::vector<uint32_t> mask(size_t(W) * H), colours(size_t(W) * H, 0);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) mask[size_t(y) * W + x] = in_disc(x, y) ? LOGO_MASK_INSIDE : 0xFFFFFFFFu;
    // Cleared after the world's own load, whose "num:" line would otherwise fail the last check.
    log_reset_for_test();
    std::vector<LogoCircle> table(5);
    // Starts at -1 so that a count left unwritten can't pass for a result.
    int32_t count = -1;
    logo_pack_circles(mask.data(), colours.data(), table.data(), &count, 5);
    EXPECT_EQ(count, 5);
    const std::vector<std::string> lines = log_recent_text(4);
    // A full table ends the packing at once: this line comes last and the "num:" total is not
    // logged. The circles placed so far still count.
    EXPECT_EQ(lines.back(), "out of data");
    for (const std::string& l : log_recent_text(40)) EXPECT_NE(l.rfind("num: ", 0), 0u) << l;
}

// A mask pixel must match the inside value in full, alpha included: 0xFE000000 is one step of
// alpha away and 0x00000000 has the right colour, yet neither takes a circle. The last case is
// inside everywhere, but 10 rows are too few to place one.
TEST(UlmologoPacking, NoInsidePixelOrNoRowPlacesNothing) {
    LogoWorld world;
    struct Case {
        int32_t w, h;
        uint32_t inside;  // every mask pixel
    } cases[] = {{W, H, 0xFFFFFFFFu}, {W, H, 0xFE000000u}, {W, H, 0x00000000u}, {W, 10, LOGO_MASK_INSIDE}};
    for (const Case& c : cases) {
        screen_width = c.w, screen_height = c.h;
        std::vector<uint32_t> mask(size_t(c.w) * c.h, c.inside), colours(mask.size(), 0);
        std::vector<LogoCircle> table(16);
        int32_t count = -1;
        log_reset_for_test();
        logo_pack_circles(mask.data(), colours.data(), table.data(), &count, 16);
        EXPECT_EQ(count, 0) << std::hex << c.inside << std::dec << " at height " << c.h;
        // The passes run and log their separators even when there is nothing to place.
        EXPECT_EQ(count_log("--------------------"), 12);
        EXPECT_EQ(log_recent_text(1).back(), "num: 0");
    }
    screen_width = W, screen_height = H;
}

TEST(UlmologoPacking, FaultyPicturesSkipThePackingWithALogLine) {
    for (Leave leave : {Leave::mask, Leave::mask_grey, Leave::colour_small}) {
        SCOPED_TRACE(int(leave));
        // The faulty picture is reported during the constructor's load, so the log is cleared
        // before it.
        log_reset_for_test();
        LogoWorld world(logo_pack(leave));
        EXPECT_EQ(logo_circle_count, 0);
        EXPECT_TRUE(log_has("ulmologo: mask or colour picture"));
        // 6000 ms is past the end of the fly-in, so a white frame here means that there are no
        // circles, not that they have yet to arrive.
        UlmologoState s = world.reset(0);
        EXPECT_TRUE(all_white(world.render(s, 6000))) << "no circles: the white frame";
        EXPECT_GT(logo_walk_entries, 0) << "the walks still run";
    }
}

TEST(UlmologoLoad, WalksHaveRoomForEveryWalkAndASecondLoadFreesTheFirst) {
    // The sizes fit 64 entries for every started group of four faces: 10 faces make three groups
    // and 192 entries, 4 faces one group and 64, 5 faces two groups and 128.
    struct Case {
        int faces;
        int32_t entries;
    } cases[] = {{10, 192}, {1, 64}, {3, 64}, {4, 64}, {5, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.faces);
        LogoWorld world(logo_pack(Leave::none, c.faces));
        EXPECT_EQ(logo_walk_entries, c.entries);
        const int64_t after_one = mem_counter.load();
        // Copied before the second load frees the array. The comparison after it also shows that
        // the random walks repeat from load to load.
        const std::vector<int32_t> walks(logo_walks, logo_walks + logo_walk_entries);
        ulmologo_load();
        EXPECT_EQ(mem_counter.load(), after_one) << "the second load keeps nothing of the first";
        EXPECT_EQ(std::vector<int32_t>(logo_walks, logo_walks + logo_walk_entries), walks);
    }
    log_reset_for_test();
    LogoWorld world(logo_pack(Leave::main_model));
    // Without a main model the load leaves a null pointer and a count of 0, so code that reads the
    // walks must go by the count.
    EXPECT_EQ(logo_walks, nullptr);
    EXPECT_EQ(logo_walk_entries, 0);
    EXPECT_TRUE(log_has("ulmologo: main model has no object"));
}

TEST(UlmologoRender, FlyInStepsAndOffsets) {
    LogoWorld world;
    // The curve table holds x and y in turn, so point i sits at 2 * i and 2 * i + 1. Curve 1 has
    // points 0 to 1024 and runs from (0, 512) to (0.8, 1024).
    EXPECT_EQ(logo_curves[1][0], 0.0);
    EXPECT_EQ(logo_curves[1][1], 512.0);
    EXPECT_DOUBLE_EQ(logo_curves[1][2 * 1024], 0.8);
    EXPECT_DOUBLE_EQ(logo_curves[1][2 * 1024 + 1], 1024.0);
    // Halfway, at k = 512, the sideways shift and the angle are half of what they were at 0, but
    // the depth offset is -384 and not -512: it follows a curve and covers more of its way early.
    struct Case {
        int32_t k;
        float oz, ox, angle;
    } cases[] = {{0, -1024.0f, 16.0f, 0.0981747704f}, {512, -384.0f, 8.0f, 0.0490873852f}, {1024, 0.0f, 0.0f, 0.0f}};
    for (const Case& c : cases) {
        const LogoFlyIn f = logo_fly_in(c.k);
        EXPECT_NEAR(f.oz, c.oz, 0.5f) << c.k;
        EXPECT_NEAR(f.ox, c.ox, 0.01f) << c.k;
        EXPECT_NEAR(f.angle, c.angle, 1e-6f) << c.k;
    }
    EXPECT_EQ(logo_fly_in(0).oz, -1024.0f);
    EXPECT_EQ(logo_fly_in(0).ox, 16.0f);
    // One step lasts 5 ms, rounded down and held to 0..1024: 5119 ms gives 1023 and 5120 ms gives
    // 1024. A negative time counts as step 0.
    const std::pair<float, int32_t> steps[] = {{-40.0f, 0}, {0.0f, 0}, {4.9f, 0}, {5.0f, 1}, {5119.0f, 1023},
                                               {5120.0f, 1024}, {90000.0f, 1024}};
    for (auto [ms, k] : steps) EXPECT_EQ(logo_fly_step(ms), k) << ms;
    // Points stay at full level below radius 128 and fade above it. The level reaches 0 just short
    // of 256 and is -1 at 256, so callers must allow for a negative level.
    const std::pair<float, int32_t> levels[] = {{10.0f, 255}, {127.99f, 255}, {128.0f, 254}, {255.5f, 0}, {256.0f, -1}};
    for (auto [r, level] : levels) EXPECT_EQ(logo_point_level(r), level) << r;
}

TEST(UlmologoRender, WhiteAtTheStartThenTheFlatLogoFrom5120) {
    LogoWorld world;
    ASSERT_GT(logo_circle_count, 0);
    UlmologoState s = world.reset(1000);
    EXPECT_TRUE(all_white(world.render(s, 1000)));
    // The elapsed time is -600 ms here, which the step function holds at 0.
    EXPECT_TRUE(all_white(world.render(s, 400))) << "a clock set back counts as the start";
    const std::vector<uint32_t> moving = world.render(s, 1000 + 2500);
    // One millisecond before the end is still step 1023, so this frame must differ from the
    // settled one.
    const std::vector<uint32_t> near_end = world.render(s, 1000 + 5119);
    const std::vector<uint32_t> settled = world.render(s, 1000 + 5120);
    EXPECT_FALSE(all_white(moving));
    EXPECT_NE(near_end, settled);
    EXPECT_EQ(world.render(s, 1000 + 9000), settled);
    // Settled: each point on its circle's centre at its circle's size, drawn deepest first.
    const LogoSlotWork& work = ulmologo_slot_work[0];
    std::vector<uint32_t> expect(size_t(W) * (H + 1), 0xFFFFFFFFu);
    // The drawing order matters where circles touch, because the smoothed edges blend with what is
    // already there.
    for (const int32_t i : work.order) {
        const LogoCircle& c = logo_circles[size_t(i)];
        EXPECT_NEAR(work.points[size_t(i)].screen_x, float(c.x), 0.01f);
        EXPECT_NEAR(work.points[size_t(i)].screen_y, float(c.y), 0.01f);
        const uint8_t rgb[3] = {c.red, c.green, c.blue};
        const int32_t x = int32_t(work.points[size_t(i)].screen_x), y = int32_t(work.points[size_t(i)].screen_y);
        // The perspective size is cut to an integer, so a value just under the circle's size comes
        // out one lower; hence the tolerance of 1 below.
        const int32_t r = int32_t(work.points[size_t(i)].size * LOGO_FOCAL / work.points[size_t(i)].turned_z);
        EXPECT_NEAR(r, c.size, 1);
        // The disc first and its smoothed ring on top, both at full level, in the same order as
        // the render, or the exact comparison fails.
        gfx_disc(expect.data(), x, y, r, rgb, 255);
        gfx_ring_aa(expect.data(), x, y, r, rgb, 255);
    }
    expect.resize(size_t(W) * H);
    EXPECT_EQ(settled, expect);
    // Points of equal depth keep one order: the deepest first.
    for (size_t i = 1; i < work.order.size(); ++i)
        EXPECT_GE(logo_points[work.order[i - 1]].z, logo_points[work.order[i]].z);
}

TEST(UlmologoRender, ResetReplaysTheFlyInAndSlotsKeepTheirOwnStart) {
    LogoWorld world;
    UlmologoState a = world.reset(0);
    const std::vector<uint32_t> first = world.render(a, 1000);
    UlmologoState b = world.reset(7000);
    // Slot 1 started at 7000 and slot 0 at 0, so both frames show 1000 ms of fly-in. At 8000 slot
    // 0 is long settled and must differ.
    EXPECT_EQ(world.render(b, 8000, 1), first);
    EXPECT_NE(world.render(a, 8000), first) << "slot 0 keeps its own start";
}

TEST(UlmologoHandler, AcceptsEveryLineSavesNothingAndBuildsOnePage) {
    LogoWorld world;
    UlmologoState s = world.reset(0);
    const UlmologoState before = s;
    int saved = 0;
    for (int message = 0; message <= 16; ++message) {
        // These four do real work and have their own checks; the other messages must leave the
        // state alone yet still report the state block and its size.
        if (message == MSG_LOAD || message == MSG_RENDER || message == MSG_GUI || message == MSG_DEFAULTS) continue;
        ModuleCall call;
        call.state = &s;
        call.param_line = message == MSG_PARSE ? "anything,12" : nullptr;
        call.save_context = &saved;
        // Counts the lines offered for saving; the expected total is 0.
        call.save_line = [](void* ctx, const char*) { ++*static_cast<int*>(ctx); };
        ulmologo_source(message, &call);
        EXPECT_EQ(call.state_block, &ulmologo_state) << message;
        EXPECT_EQ(call.state_size, int32_t(sizeof(UlmologoState))) << message;
    }
    // "start_time,5" names a real field: if lines were parsed, the start would move from 0 to 5
    // and the check below would fail.
    for (const char* line : {"", "start_time,5", "no comma"}) {
        ModuleCall call;
        call.state = &s;
        call.param_line = line;
        ulmologo_source(MSG_PARSE, &call);
    }
    EXPECT_EQ(saved, 0);
    EXPECT_EQ(s.start_time, before.start_time);
    // The second request must find the page already built: a page built again on top of itself
    // would show two widgets.
    for (int round = 0; round < 2; ++round) {
        ModuleCall call;
        ulmologo_source(MSG_GUI, &call);
        ASSERT_EQ(call.gui_page, &ulmologo_panel);
        EXPECT_STREQ(ulmologo_panel.title, "EXTRA3D");
        int widgets = 0;
        for (GuiWidget* w = ulmologo_panel.widgets; w; w = w->next) ++widgets;
        EXPECT_EQ(widgets, 1);
    }
}

TEST(UlmologoPoints, NearestPointWithinTheBand) {
    std::vector<LogoPoint> p(4, LogoPoint{});
    // The distances from the origin are 10, 5, 5 and 20.
    const float at[4][2] = {{10, 0}, {0, 5}, {3, 4}, {20, 0}};
    for (int i = 0; i < 4; ++i) p[size_t(i)].screen_x = at[i][0], p[size_t(i)].screen_y = at[i][1];
    // Both limits are exclusive and `exclude` is an index to skip. {3, 10, 30} finds nothing:
    // point 3 at 20 is skipped and point 0 lies exactly on the lower limit. An index outside the
    // table, such as 4 or -7, skips nothing.
    struct Case {
        int32_t exclude, lo, hi, expect;
    } cases[] = {
        {-1, 0, 100, 1},   // 1 and 2 both at 5: the lower index
        {1, 0, 100, 2},    {-1, 5, 100, 0},  // exactly at min: not taken
        {-1, 0, 5, -1},    // exactly at max: not taken
        {3, 10, 30, -1},   {-1, 10, 30, 3},  {4, 0, 100, 1},  {-7, 0, 100, 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(logo_nearest_point(p.data(), 4, c.exclude, 0, 0, c.lo, c.hi), c.expect)
            << c.exclude << " " << c.lo << ".." << c.hi;
    EXPECT_EQ(logo_nearest_point(p.data(), 0, -1, 0, 0, 0, 100), -1);
}

TEST(UlmologoWalk, StepsAlongSharedFacesAndEndsOnADegenerateFace) {
    // A hand-built object: faces 0..2 a strip, face 3 with all corners on vertex 4.
    std::vector<Vertex3D> v(6);
    // The walks store vertex numbers taken from `index`, so a hand-built object must fill it in.
    for (int i = 0; i < 6; ++i) v[size_t(i)].index = i;
    std::vector<Face3D> f(4);
    const int corners[4][3] = {{0, 1, 2}, {1, 2, 3}, {2, 3, 4}, {4, 4, 4}};
    for (int i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) f[size_t(i)].v[c] = &v[size_t(corners[i][c])];
    Object3D o{};
    o.vertex_count = 6, o.face_count = 4, o.vertices = v.data(), o.faces = f.data();
    // Four faces times three corners make 12 walks of 30 entries, 360 in all. The buffer gets one
    // more, whose -99 must survive.
    EXPECT_EQ(mesh_walk_entries(4, 1, 1, 30), 4 * 3 * 30);
    std::vector<int32_t> out(size_t(mesh_walk_entries(4, 1, 1, 30)) + 1, -99);
    crt_srand(7);
    mesh_random_walks(out.data(), o, 1, 1, 30);
    EXPECT_EQ(out.back(), -99) << "writes exactly the entries it promises";
    for (int walk = 0; walk < 12; ++walk) {
        // Walks are stored one after another, face by face and corner by corner: walk 7 starts at
        // corner 1 of face 2, which is vertex 3.
        EXPECT_EQ(out[size_t(walk) * 30], corners[walk / 3][walk % 3]);
        for (int s = 1; s < 30; ++s) {
            const int32_t a = out[size_t(walk) * 30 + s - 1], b = out[size_t(walk) * 30 + s];
            // Standing still is allowed on vertex 4 alone, where the degenerate face offers no
            // other corner. Any other step must join two different corners of one face.
            bool shares = a == b && a == 4;
            for (const auto& face : corners)
                shares |= a != b && std::count(face, face + 3, a) && std::count(face, face + 3, b);
            EXPECT_TRUE(shares) << "walk " << walk << " step " << s << ": " << a << " to " << b;
        }
    }
    // A fan of 10 faces about vertex 0: only the eight lowest-numbered faces are candidates, so
    // a step from vertex 0 never reaches the rim vertices that only faces 8 and 9 hold.
    std::vector<Vertex3D> fan_v(12);
    for (int i = 0; i < 12; ++i) fan_v[size_t(i)].index = i;
    std::vector<Face3D> fan_f(10);
    // Face i holds vertices 0, i + 1 and i + 2. Faces 0 to 7 therefore reach up to vertex 9, while
    // 10 and 11 belong only to faces 8 and 9.
    for (int i = 0; i < 10; ++i) fan_f[size_t(i)].v[0] = &fan_v[0], fan_f[size_t(i)].v[1] = &fan_v[size_t(i + 1)],
                                 fan_f[size_t(i)].v[2] = &fan_v[size_t(i + 2)];
    Object3D fan{};
    fan.vertex_count = 12, fan.face_count = 10, fan.vertices = fan_v.data(), fan.faces = fan_f.data();
    // A corner step of 3 starts one walk per face, at its first corner, so this makes 10 walks of
    // 200 entries.
    std::vector<int32_t> fan_walks(size_t(mesh_walk_entries(10, 1, 3, 200)));
    mesh_random_walks(fan_walks.data(), fan, 1, 3, 200);
    // An index divisible by 200 begins a new walk, so the entry before it belongs to another walk
    // and the pair is no step.
    for (size_t i = 1; i < fan_walks.size(); ++i)
        if (fan_walks[i - 1] == 0 && i % 200 != 0) { EXPECT_LE(fan_walks[i], 9) << "step " << i; }
    // Length 1 writes only the starts.
    std::vector<int32_t> starts(4);
    // Shares the vertex and face arrays of `o` and only lowers the face count. The two walks write
    // one entry each, vertex 0 of face 0 and vertex 1 of face 1, and leave the other two entries
    // at 0.
    Object3D two = o;
    two.face_count = 2;
    mesh_random_walks(starts.data(), two, 1, 3, 0);
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 1, 0, 0}));
}

namespace {
// A chain of `n` vertices along a gentle arc in front of the viewer.
struct Chain {
    std::vector<Vertex3D> v;
    std::vector<int32_t> index;
    Object3D object{};
    // Fills in the view coordinates directly, so no transform has to run before the drawing.
    // `object` points into `v`, which must therefore keep its size and place while the chain is in
    // use. It has no faces; the strand and ribbon calls take their path from `index`.
    explicit Chain(int n, float depth = 600) : v(size_t(n)) {
        for (int i = 0; i < n; ++i) {
            v[size_t(i)].tx = -10.0f + 1.5f * float(i);
            v[size_t(i)].ty = 3.0f * std::sin(float(i) * 0.7f);
            v[size_t(i)].tz = depth + float(i);
            index.push_back(i);
        }
        object.vertex_count = n;
        object.vertices = v.data();
    }
};
// Compares colour only, so a pixel whose alpha alone has changed doesn't count.
size_t changed(const std::vector<uint32_t>& a, uint32_t ground) {
    return size_t(std::count_if(a.begin(), a.end(), [&](uint32_t p) { return (p & 0xFFFFFF) != ground; }));
}
}  // namespace

TEST(UlmologoDraw, StrandsNeedFourVerticesInView) {
    LogoWorld world;
    // The clock is fixed so that the strands don't depend on what an earlier test left there.
    time_now = 1234;
    for (int count : {1, 2, 3, 4, 12}) {
        Chain c(12);
        std::vector<uint32_t> f(size_t(W) * (H + 1), 0);
        logo_draw_strand(f.data(), 2, c.object, c.index.data(), count, 255);
        f.resize(size_t(W) * H);
        if (count < 4)
            EXPECT_EQ(changed(f, 0), 0u) << count;
        else
            EXPECT_GT(changed(f, 0), 0u) << count;
    }
    Chain out(12);
    // One vertex near the start is enough to suppress the strand, though the other eleven are in
    // view.
    out.v[1].outside = 1;
    std::vector<uint32_t> f(size_t(W) * (H + 1), 0);
    logo_draw_strand(f.data(), 0, out.object, out.index.data(), 12, 255);
    EXPECT_EQ(changed(f, 0), 0u) << "chain[1] outside the view";
    // Index 99 cuts the chain to two usable vertices, below the four that a strand needs.
    const int32_t bad[] = {0, 1, 99, 3};
    logo_draw_strand(f.data(), 0, out.object, bad, 4, 255);
    EXPECT_EQ(changed(f, 0), 0u) << "an index beyond the vertices ends the chain";
}

TEST(UlmologoDraw, RibbonTurnsIntoTheLogoAfter1200ms) {
    LogoWorld world;
    Chain c(20);
    auto ribbon = [&](float elapsed) {
        // Sets the elapsed time of slot 2 by hand in place of a render; the third argument of the
        // ribbon call picks that slot.
        logo_elapsed_ms[2] = elapsed;
        std::vector<uint32_t> f(size_t(W) * (H + 1), 0);
        logo_draw_ribbon(f.data(), 3, 2, c.object, c.index.data(), 20, 1.0f, 0.5f, 6.0f);
        f.resize(size_t(W) * H);
        return f;
    };
    // The change runs between 1200 and 2700 ms and is held at both ends: 0 ms must equal 1200, and
    // 9000 must equal 2700.
    const std::vector<uint32_t> filled = ribbon(1200), blended = ribbon(2700);
    EXPECT_GT(changed(filled, 0), 20u);
    EXPECT_EQ(changed(blended, 0) > 0, true);
    EXPECT_NE(filled, blended);
    EXPECT_EQ(ribbon(0), filled);
    EXPECT_EQ(ribbon(9000), blended);
    // Strand numbers 3 and 14 pick the same colour pair.
    logo_elapsed_ms[2] = 0;
    std::vector<uint32_t> other(size_t(W) * (H + 1), 0);
    logo_draw_ribbon(other.data(), 14, 2, c.object, c.index.data(), 20, 1.0f, 0.5f, 6.0f);
    other.resize(size_t(W) * H);
    EXPECT_EQ(other, filled);
    // Length 0 draws nothing; so does a palette of fewer than 99 pixels.
    std::vector<uint32_t> none(size_t(W) * (H + 1), 0);
    // This call and the two below share one buffer, so the single check at the end fails if any of
    // them draws.
    logo_draw_ribbon(none.data(), 3, 2, c.object, c.index.data(), 20, 1.0f, 0.5f, 0.0f);
    // The picture is global: its description is saved, narrowed by one pixel for the call and put
    // back for the draws that follow.
    const Picture palette = logo_pic_palette;
    logo_pic_palette.width = 98;
    logo_draw_ribbon(none.data(), 3, 2, c.object, c.index.data(), 20, 1.0f, 0.5f, 6.0f);
    logo_pic_palette = palette;
    const Picture logo = logo_pic_main;
    logo_pic_main.height = H - 1;  // the blend reads the logo at every pixel of the frame
    logo_draw_ribbon(none.data(), 3, 2, c.object, c.index.data(), 20, 1.0f, 0.5f, 6.0f);
    logo_pic_main = logo;
    none.resize(size_t(W) * H);
    EXPECT_EQ(changed(none, 0), 0u);
}

TEST(UlmologoDraw, TileMosaicFadesTilesInAndSettlesFrom511) {
    LogoWorld world;
    auto tiles = [&](int32_t progress) {
        std::vector<uint32_t> f(size_t(W) * (H + 1), 0);
        // Moves the shared random sequence on between calls. Two calls with equal progress must
        // still match, so the tile pattern can't depend on where that sequence stands.
        crt_rand();  // draws between calls change nothing
        logo_draw_tiles(f.data(), progress);
        f.resize(size_t(W) * H);
        return f;
    };
    // Progress 1 is still empty, and a negative progress is accepted and draws nothing.
    EXPECT_EQ(changed(tiles(1), 0), 0u);
    EXPECT_EQ(changed(tiles(-50), 0), 0u);
    const std::vector<uint32_t> settled = tiles(511);
    std::vector<uint32_t> whole(size_t(W) * (H + 1), 0);
    // The reference is the whole logo drawn in one piece at alpha 255, so a gap between tiles or a
    // tile short of full level would show.
    gfx_blit_alpha(whole.data(), 0, 0, -1, -1, logo_pic_main, 0, 0, 1, 0, 255);
    whole.resize(size_t(W) * H);
    EXPECT_EQ(settled, whole) << "every tile in place at full level";
    EXPECT_EQ(tiles(768), settled);
    EXPECT_EQ(tiles(5000), settled);
    // At 300 the mosaic is still under way, so it differs from the settled picture but must repeat
    // exactly.
    EXPECT_NE(tiles(300), settled);
    EXPECT_EQ(tiles(300), tiles(300));
}
