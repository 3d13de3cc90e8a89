// The rotozoom source: its list, its two turned pictures and their ten blend modes.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/pixel_ops.h"
#include "kernels/kernels.h"
#include "sources/picture/rotozoom.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// The tests compare rotozoom's renders with frames built from the same parts: rotozoom_angle_zoom
// gives the turn and zoom for a moment, and pic_rotozoom_tiled draws the expected picture. Other
// tests cover the picture list, lines, keys and the clock formulas, and golden hashes pin the ten
// blend modes. Results depend on the global clock, the picture list and the slot and scratch
// frames, so tests set the clock before they build an expected frame and empty the list at the
// end.
uint32_t pattern_a(int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u) | 0xFF000000u; }
uint32_t pattern_b(int32_t x, int32_t y) { return uint32_t((x * 9 + y * 31) * 0x010203u) | 0xFF000000u; }

class RotozoomTest : public SlotFrameTest {
protected:
    void TearDown() override {
        rotozoom_pictures.reset_for_test();
        SlotFrameTest::TearDown();
    }
    RotozoomState fresh() {
        RotozoomState s{};
        call(rotozoom_source, MSG_DEFAULTS, 0, &s);
        // MSG_DEFAULTS leaves its values in rotozoom_block, and the copy lets a test change its
        // state without touching them.
        return rotozoom_block;
    }
    void parse(RotozoomState& s, const std::string& line) { call(rotozoom_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void message(int msg) {
        ModuleCall c;
        c.module_name = "rotozoom";
        rotozoom_source(msg, &c);
    }
    // Two pictures listed: "a\\a" (index 0) and "a\\b" (index 1).
    void two_pictures() {
        cached("a\\a", "a", 40, 30, PICTURE_COLOR, pattern_a);
        cached("a\\b", "a", 24, 36, PICTURE_COLOR, pattern_b);
        message(MSG_POSTLOAD);
    }
    // Picture `index` turned and zoomed as `which` of `s` at the current time.
    std::vector<uint32_t> tiled(const RotozoomState& s, int which, int32_t index) {
        std::vector<uint32_t> out(pixels());
        float angle = 0, zoom = 0;
        rotozoom_angle_zoom(s, which, time_now.load(), angle, zoom);
        // The kernel takes the y offset before the x offset. The time is read from time_now, so
        // the clock must already stand where the compared render will see it.
        pic_rotozoom_tiled(out.data(), screen_width, screen_height, *rotozoom_pictures.at(index),
                           which == 1 ? s.y1 : s.y2, which == 1 ? s.x1 : s.x2, angle, zoom);
        return out;
    }
};

TEST_F(RotozoomTest, ListLinesAreAllPicturesAndOnlyColourOnesStay) {
    const auto tga = tga_bytes(4, 4, PICTURE_COLOR, pattern_a);
    // Nothing in the list file is skipped or merged: the empty line and the "# note" line are
    // tried as file names and logged as errors, and a.tga is loaded twice. The grey file fails
    // too, which leaves 2 entries.
    open_pack({{"rotozoom\\list.txt", text_bytes("a.tga\n\n# note\ngrey.tga\na.tga\n")},
               {"rotozoom\\a.tga", tga},
               {"rotozoom\\grey.tga", tga_bytes(4, 4, PICTURE_GREY, pattern_a)}});
    message(MSG_LOAD);
    EXPECT_EQ(rotozoom_pictures.size(), 2);
    for (const char* line : {"error loading rotozoom picture rotozoom\\", "error loading rotozoom picture rotozoom\\# note",
                             "error loading rotozoom picture rotozoom\\grey.tga"})
        EXPECT_TRUE(log_has(line)) << line;
    // Cache pictures of other owners follow; announced colour pictures join whatever their owner.
    cached("a\\c", "a", 3, 3, PICTURE_COLOR, pattern_b);
    cached("b\\grey", "b", 3, 3, PICTURE_GREY, pattern_b);
    message(MSG_POSTLOAD);
    // a\c joins the two entries from the list file; b\grey is left out for its kind.
    EXPECT_EQ(rotozoom_pictures.size(), 3);
    for (uint8_t kind : {PICTURE_GREY, PICTURE_COLOR}) {
        ModuleCall c;
        c.picture = picture(2, 2, kind, pattern_a);
        rotozoom_source(MSG_PICTURE_ADDED, &c);
    }
    // Of the two announced pictures the grey one is ignored and the colour one added.
    EXPECT_EQ(rotozoom_pictures.size(), 4);
}

TEST_F(RotozoomTest, LinesRoundTripAndPicturesFallBackToNumbers) {
    // These three take indexes 0 to 2, so a\a and a\b from two_pictures() land at 3 and 4.
    for (const char* name : {"a\\c", "a\\d", "a\\e"}) cached(name, "a", 4, 4, PICTURE_COLOR, pattern_a);
    two_pictures();
    ASSERT_EQ(rotozoom_pictures.size(), 5);
    RotozoomState s = fresh();
    parse(s, "p1,3");
    // The text is looked up as a name first, which logs the miss, and is then used as an index. 3
    // lies within the five pictures and stays, while 9 below is out of range and becomes 0.
    EXPECT_EQ(s.p1, 3);
    EXPECT_TRUE(log_has("Rotozoom: image1 3 not found"));
    parse(s, "p2,9");
    EXPECT_EQ(s.p2, 0);
    EXPECT_TRUE(log_has("Rotozoom: image2 9 not found"));
    parse(s, "p2,a\\b");
    EXPECT_EQ(s.p2, 4);
    parse(s, "adir1,257");  // the low byte
    // 257 is 0x101, and its low byte is 1.
    EXPECT_EQ(s.adir1, 1);
    for (const char* line : {"blend,12", "alfa,300", "alfa_t,-5", "zms2,7x", "anp1, -40", "x2,abc"}) parse(s, line);
    // Parsing keeps blend and alfa as given, even beyond their useful range; the limits are
    // applied when rendering. Numbers end at the first character that doesn't fit, so "7x" gives 7
    // and "abc" gives 0, and a leading space is accepted.
    EXPECT_EQ(s.blend, 12);
    EXPECT_EQ(s.alfa, 300);
    EXPECT_EQ(s.alfa_t, -5);
    EXPECT_EQ(s.zms2, 7);
    EXPECT_EQ(s.anp1, -40);
    EXPECT_EQ(s.x2, 0);
    const std::vector<std::string> lines = save_lines(rotozoom_source, &s);
    EXPECT_EQ(lines.front(), "blend,12");
    // p1 was set by number but is saved by name, so the line still finds its picture when the list
    // order changes.
    EXPECT_EQ(lines[4], "p1,a\\a");
    EXPECT_EQ(lines[5], "p2,a\\b");
    EXPECT_EQ(lines.back(), "y2,0");
    EXPECT_EQ(lines.size(), 26u);
    RotozoomState copy = fresh();
    for (const std::string& line : lines) parse(copy, line);
    EXPECT_EQ(save_lines(rotozoom_source, &copy), lines);
}

TEST_F(RotozoomTest, KeysNeedPicturesAndWrap) {
    RotozoomState s = fresh();
    key(rotozoom_source, 0, &s, 'X');
    EXPECT_EQ(s.blend, 0);  // an empty list takes no key
    // An index with no picture behind it is saved as "unknown".
    EXPECT_EQ(save_lines(rotozoom_source, &s)[4], "p1,unknown");
    EXPECT_EQ(save_lines(rotozoom_source, &s)[5], "p2,unknown");
    two_pictures();
    const struct {
        // A pointer to member lets one table drive blend, p1 and p2. Blend wraps between 0 and 9.
        // With two pictures a step in either direction leads to the other index.
        int32_t RotozoomState::*field;
        int32_t from;
        uint8_t key;
        int32_t to;
    } steps[] = {{&RotozoomState::blend, 0, 'Z', 9}, {&RotozoomState::blend, 9, 'X', 0}, {&RotozoomState::p1, 0, 'Q', 1},
                 {&RotozoomState::p1, 1, 'W', 0},    {&RotozoomState::p2, 1, 'S', 0},    {&RotozoomState::p2, 0, 'A', 1}};
    for (const auto& step : steps) {
        s.*step.field = step.from;
        key(rotozoom_source, 0, &s, step.key);
        EXPECT_EQ(s.*step.field, step.to) << step.from << " " << step.key;
    }
}

TEST_F(RotozoomTest, AnglesAndZoomsFollowTheClock) {
    RotozoomState s = fresh();
    const double quarter = 1.5707963;
    // A full turn is 256 units of ans1, so 64 gives a quarter turn in radians. anp1 is the time of
    // one turn: 250 of 1000 is a quarter as well, and adir1 reverses it. For the swing set by
    // ant1, 250 of 1000 is the peak of the sine, where ana1 at 128 adds 1 radian.
    const struct {
        std::vector<std::string> lines;
        int32_t t;
        double angle, zoom;
    } cases[] = {
        {{}, 0, 0.0, 1.0},
        {{"ans1,64"}, 0, quarter, 1.0},
        {{"anp1,1000"}, 250, quarter, 1.0},
        {{"anp1,1000", "adir1,1"}, 250, -quarter, 1.0},
        {{"ant1,1000", "ana1,128"}, 250, 1.0, 1.0},
        {{"zms1,64", "zmt1,1000", "zma1,128"}, 250, 0.0, 1.0},
    };
    for (const auto& c : cases) {
        RotozoomState k = s;
        for (const std::string& line : c.lines) parse(k, line);
        float angle = 0, zoom = 0;
        rotozoom_angle_zoom(k, 1, c.t, angle, zoom);
        EXPECT_NEAR(angle, c.angle, 1e-5) << c.lines.size() << " at " << c.t;
        EXPECT_NEAR(zoom, c.zoom, 1e-5) << c.lines.size() << " at " << c.t;
    }
    // The level is alfa plus a sine swing of height alfa_a and period alfa_t, limited to 0..255.
    // At 250 of 1000 the sine is 1, so 100 + 50 gives 150; at 750 it is -1, so 100 - 200 ends at
    // 0.
    const struct {
        int32_t alfa, alfa_t, alfa_a, t, level;
    } levels[] = {{300, 0, 0, 0, 255}, {-3, 0, 0, 0, 0}, {100, 1000, 50, 250, 150}, {100, 1000, 200, 750, 0}};
    for (const auto& l : levels) {
        RotozoomState k = s;
        k.alfa = l.alfa, k.alfa_t = l.alfa_t, k.alfa_a = l.alfa_a;
        EXPECT_EQ(rotozoom_level(k, l.t), l.level) << l.alfa;
    }
}

TEST_F(RotozoomTest, LevelsZeroAndFullShowOnePictureAlone) {
    two_pictures();
    RotozoomState s = fresh();
    s.p2 = 1;
    for (const char* line : {"ans1,20", "x1,5", "y1,7", "zms2,200", "anp2,900"}) parse(s, line);
    time_now.store(1234);
    // Both expected frames are built after the clock is set, since the angle from anp2 depends on
    // it.
    const std::vector<uint32_t> one = tiled(s, 1, 0), two = tiled(s, 2, 1);
    // Level 0 shows picture 2 alone and level 255 picture 1 alone; 300 is limited to 255 and gives
    // the same.
    const struct {
        int32_t alfa;
        const std::vector<uint32_t>* want;
    } cases[] = {{0, &two}, {255, &one}, {300, &one}};
    for (const auto& c : cases) {
        s.alfa = c.alfa;
        EXPECT_EQ(render_slot(rotozoom_source, &s), *c.want) << c.alfa;
    }
    // A mode outside 0..9 mixes nothing; picture 2 shows alone.
    s.alfa = 128, s.blend = 12;
    EXPECT_EQ(render_slot(rotozoom_source, &s), two);
}

// Mode 7's mix is built in the scratch frame and must end in the slot frame.
TEST_F(RotozoomTest, DisplacementReachesTheSlotFrame) {
    two_pictures();
    RotozoomState s = fresh();
    s.p2 = 1, s.blend = 7;
    parse(s, "zms1,40");
    time_now.store(500);
    // One level on each side of 127, where the mix changes its form.
    for (int32_t a : {100, 200}) {
        s.alfa = a;
        std::vector<uint32_t> want = tiled(s, 1, 0);
        const std::vector<uint32_t> two = tiled(s, 2, 1);
        // The displacement strength rises up to the middle level and falls again after it: 100
        // gives 100, and 200 gives 55. From 127 on the displaced frame is also blended with
        // picture 2, at 2 * 200 - 256 = 144 for level 200.
        gfx_frame_displace(want.data(), two.data(), want.data(), static_cast<uint8_t>(a < 127 ? a : 255 - a));
        if (a >= 127) gfx_frame_blend(want.data(), two.data(), 2 * a - 256, -1);
        const std::vector<uint32_t> got = render_slot(rotozoom_source, &s);
        EXPECT_EQ(got, want) << a;
        // Picture 2 alone is what the slot would show if the mix stayed behind in the scratch
        // frame.
        EXPECT_NE(got, two) << a;
    }
}

// With no picture to draw, the slot shows the scratch frame exchanged in, mixed with the slot's
// old frame as a drawn picture 2 would be mixed with a drawn picture 1: one-colour pictures give
// the same frames as their colours left in the two buffers.
TEST_F(RotozoomTest, WithoutPicturesOnlyTheFramesAreExchangedAndMixed) {
    // In a one-colour picture no turn, zoom or offset can show, so the whole drawn frame is one
    // value and the angles don't matter.
    cached("a\\a", "a", 8, 8, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF3060A0u; });
    cached("a\\b", "a", 8, 8, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFC08020u; });
    message(MSG_POSTLOAD);
    RotozoomState s = fresh();
    s.p2 = 1;
    time_now.store(900);
    // The colours are read back from drawn frames, so whatever the kernel does to a pixel is
    // already in them.
    const uint32_t one = tiled(s, 1, 0)[0], two = tiled(s, 2, 1)[0];
    const int32_t levels[] = {0, 60, 127, 200, 254};
    auto render = [&](int32_t mode, int32_t level) {
        // Both buffers start with colours unlike the pictures', so leftovers from an earlier
        // render cannot pass for drawn pixels.
        fill_slot(0, [](int32_t, int32_t) { return 0x00112233u; });
        std::fill(frame_scratch[0], frame_scratch[0] + pixels(), 0x00445566u);
        s.blend = mode, s.alfa = level;
        return render_slot(rotozoom_source, &s);
    };
    std::vector<std::vector<uint32_t>> drawn;
    for (int32_t mode = 0; mode < 10; ++mode)
        for (int32_t level : levels) drawn.push_back(render(mode, level));

    rotozoom_pictures.reset_for_test();
    // Static, because the lambda handed to fill_slot captures nothing and can still read variables
    // of static storage.
    static uint32_t old_slot, old_scratch;
    old_slot = one, old_scratch = two;
    auto render_empty = [&](int32_t mode, int32_t level) {
        // The slot's old frame stands in for picture 1 and the scratch frame for picture 2. The
        // other way round, the modes that treat their two inputs differently would give other
        // colours.
        fill_slot(0, [](int32_t, int32_t) { return old_slot; });
        std::fill(frame_scratch[0], frame_scratch[0] + pixels(), old_scratch);
        s.blend = mode, s.alfa = level;
        return render_slot(rotozoom_source, &s);
    };
    size_t k = 0;
    for (int32_t mode = 0; mode < 10; ++mode)
        for (int32_t level : levels) {
            SCOPED_TRACE(testing::Message() << "mode " << mode << " level " << level);
            // k walks through drawn in the order it was filled, modes outside and levels inside;
            // both loops must keep that order.
            EXPECT_EQ(render_empty(mode, level), drawn[k++]);
        }
    // At full level nothing is mixed: the exchanged scratch frame shows alone.
    for (int32_t mode = 0; mode < 10; ++mode)
        EXPECT_EQ(render_empty(mode, 255), std::vector<uint32_t>(pixels(), two)) << mode;
}

TEST_F(RotozoomTest, GoldenFramesOfEveryBlendMode) {
    two_pictures();
    RotozoomState s = fresh();
    s.p2 = 1;
    // alfa_t and alfa_a make the level swing with time, so the hashes cover the moving level
    // together with turn, zoom and offsets.
    for (const char* line : {"anp1,3000", "zms1,90", "ant2,2000", "ana2,60", "x2,20", "y2,-7", "alfa_t,4000", "alfa_a,90"})
        parse(s, line);
    // Indexed by blend mode. Each value holds for the settings above and the time used for its
    // mode, so a change to either changes the hashes.
    static const uint64_t golden[10] = {587438287815040714ull,   5807884701743451046ull,  5668707889184342189ull,
                                        405117766189257744ull,   1501521202640275ull,     7399288823936255280ull,
                                        10722073902823135715ull, 15535464224134370718ull, 17001598793407810256ull,
                                        9477347218265359485ull};
    for (int32_t mode = 0; mode < 10; ++mode) {
        s.blend = mode;
        // Each mode gets its own moment, from 1700 for mode 0 to 1790 for mode 9.
        time_now.store(1700 + mode * 10);
        EXPECT_EQ(hash_of(render_slot(rotozoom_source, &s)), golden[mode]) << mode;
    }
}
}  // namespace
