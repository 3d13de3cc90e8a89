// The picslicer source: strips, skipping, shade edges, the mesh and its lines.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/picture/picslicer.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Checks how the picslicer source cuts a picture into strips, skips some of them, draws shaded
// edges or a mesh, and reads and writes its settings. Pixels carry their own coordinates plus one,
// so a strip shown out of place, or not at all, is told apart from one in place. Pictures are
// cached before the scan, and states then go from defaults through parsed lines to a render or
// overlay message. Where the exact picture is too involved to predict, frames are compared by hash
// or against each other.
uint32_t pattern(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(x + 1) | uint32_t(y + 1) << 8; }

class PicslicerTest : public PictureSourceTest {
protected:
    void TearDown() override {
        picslicer_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    PicslicerState fresh() {
        PicslicerState s{};
        call(picslicer_source, MSG_DEFAULTS, 0, &s);
        return picslicer_block;
    }
    void parse(PicslicerState& s, const std::string& line) {
        call(picslicer_source, MSG_PARSE, 0, &s, nullptr, line.c_str());
    }
    void scan() {
        ModuleCall c;
        c.module_name = "picslicer";
        picslicer_source(MSG_POSTLOAD, &c);
    }
    // The frame starts fully zero, so anything else in it was drawn by this one message; passing
    // MSG_OVERLAY shows the mesh pass by itself.
    std::vector<uint32_t> render(PicslicerState& s, int message = MSG_RENDER) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, 0);
        call(picslicer_source, message, 0, &s, frame.data());
        return frame;
    }
    // Columns that show the picture in place (row 5).
    static std::vector<int> shown_columns(const std::vector<uint32_t>& frame) {
        // The top byte is left out of the comparison. An empty pixel never counts as shown,
        // because at row 5 the pattern's green byte is 6.
        std::vector<int> out;
        for (int32_t x = 0; x < WIDTH; ++x)
            if ((frame[5 * WIDTH + x] & 0xFFFFFF) == (pattern(x, 5) & 0xFFFFFF)) out.push_back(x);
        return out;
    }
};

TEST_F(PicslicerTest, AScreenSizePictureShowsInPlaceAndSkipPicksStrips) {
    cached("tool\\p", "tool", WIDTH, HEIGHT, PICTURE_COLOR, pattern);
    scan();
    PicslicerState s = fresh();
    time_now.store(1234);
    EXPECT_EQ(shown_columns(render(s)).size(), size_t(WIDTH));
    struct Case {
        const char* skip;
        const char* add;
        int first_strip;  // of four 16-pixel strips, the first drawn
    } cases[] = {{"skip,2", "skip_add,0", 0}, {"skip,2", "skip_add,1", 1}};
    // The default strips are 16 pixels wide. With skip 2 and skip_add 0, strips 0 and 2 are drawn,
    // columns 0..15 and 32..47; skip_add 1 moves that to strips 1 and 3.
    for (const Case& c : cases) {
        parse(s, c.skip);
        parse(s, c.add);
        std::vector<int> expected;
        for (int strip = c.first_strip; strip < 4; strip += 2)
            for (int x = 16 * strip; x < 16 * strip + 16; ++x) expected.push_back(x);
        EXPECT_EQ(shown_columns(render(s)), expected) << c.add;
    }
    // Skip 1 draws all strips again even though skip_add is still 1.
    parse(s, "skip,1");
    EXPECT_EQ(shown_columns(render(s)).size(), size_t(WIDTH));
    EXPECT_EQ(picslicer_strip_size(s, 0, 0), 16);
    parse(s, "v1,0");
    // A strip is never narrower than one pixel, so a walk across the screen by strip size always
    // moves on.
    EXPECT_EQ(picslicer_strip_size(s, 7, 99), 1);
}

TEST_F(PicslicerTest, ShadeDrawsFadingEdgesAroundEachStripBoundary) {
    cached("tool\\p", "tool", WIDTH, HEIGHT, PICTURE_COLOR, pattern);
    scan();
    PicslicerState s = fresh();
    for (const char* line : {"shade,1", "v9,3", "v1,20"}) parse(s, line);
    const std::vector<uint32_t> frame = render(s);
    // Boundaries at 20 and 40: columns 18..22 and 38..42 lit around them, the insides empty.
    for (int32_t x : {10, 30, 50}) EXPECT_EQ(frame[5 * WIDTH + x], 0u) << x;
    for (int32_t x : {19, 20, 21, 39, 40, 41}) EXPECT_NE(frame[5 * WIDTH + x] & 0xFFFFFF, 0u) << x;
    parse(s, "v9,100000");  // the edges stop at the screen
    render(s);
    // The huge v9 is still set, so the edges between rows are tried against the screen's bounds as
    // well.
    parse(s, "dir_h,1");
    parse(s, "dir_v,0");
    render(s);
}

TEST_F(PicslicerTest, DirLinesSetFlagsAndTheLowByteIsKept) {
    PicslicerState s = fresh();
    s.dir_v = 0;
    // A "dir" line only switches a flag on: 0 sets dir_v, 1 sets dir_h, and neither clears the
    // other. The flag is cleared by hand first so that the change can be seen.
    parse(s, "dir,0");
    EXPECT_EQ(s.dir_v, 1);
    EXPECT_EQ(s.dir_h, 0);
    parse(s, "dir,1");
    EXPECT_EQ(s.dir_h, 1);
    EXPECT_EQ(s.dir_v, 1);
    // 256 is 0x100, whose low byte is 0, so this line turns the flag off.
    parse(s, "dir_h,256");
    EXPECT_EQ(s.dir_h, 0);
    key(picslicer_source, 0, &s, 'W');  // empty list: nothing
    EXPECT_EQ(s.photo, 0);
    render(s);
}

TEST_F(PicslicerTest, LevelsDarkenTheStripsButNotTheMeshWhichComesTwice) {
    cached("tool\\p", "tool", WIDTH, HEIGHT, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF808080u; });
    scan();
    PicslicerState s = fresh();
    parse(s, "levels,128");
    parse(s, "keep_bg,1");
    EXPECT_EQ(render(s)[100] & 0xFFFFFF, 0x404040u);
    parse(s, "overlay,1");
    parse(s, "col_g,0");
    const std::vector<uint32_t> meshed = render(s);
    EXPECT_NE(meshed, std::vector<uint32_t>(WIDTH * HEIGHT, 0xFF404040u));
    // The kept copy in frame_scratch holds the darkened strips without the mesh: 0x80 at level 128
    // is 0x40.
    for (int32_t i = 0; i < WIDTH * HEIGHT; ++i) EXPECT_EQ(frame_scratch[0][i] & 0xFFFFFF, 0x404040u) << i;
    std::vector<uint32_t> overlaid = render(s, MSG_OVERLAY);  // over an empty frame
    EXPECT_NE(overlaid, std::vector<uint32_t>(WIDTH * HEIGHT, 0u));
    parse(s, "overlay,0");
    EXPECT_EQ(render(s, MSG_OVERLAY), std::vector<uint32_t>(WIDTH * HEIGHT, 0u));
}

// The picture is narrower and much taller than the screen, and the values are zeros or far too
// large. Nothing is compared; rendering has to come through at each time.
TEST_F(PicslicerTest, UnusableValuesDrawWithoutFault) {
    cached("tool\\p", "tool", 30, 200, PICTURE_COLOR, pattern);
    scan();
    PicslicerState s = fresh();
    for (const char* line : {"v2,0", "v5,0", "v7,0", "photo_alfa,100000", "dir_h,1", "v3,100000", "shade,1",
                             "skip,3", "skip_add,100000"})
        parse(s, line);
    for (int32_t t : {0, 500, 99999}) {
        time_now.store(t);
        render(s);
    }
    parse(s, "photo_alfa,7");
    render(s);
}

TEST_F(PicslicerTest, SavedLinesParseBackIntoTheSameState) {
    cached("tool\\a", "tool", 8, 8, PICTURE_COLOR, pattern);
    cached("tool\\b", "tool", 8, 8, PICTURE_COLOR, pattern);
    scan();
    PicslicerState s = fresh();
    for (const char* line : {"photo,tool\\b", "v4,3", "skip,2", "pos_x,-30000", "level2_y,-9", "col_b,7", "shade,1"})
        parse(s, line);
    EXPECT_EQ(s.pos_x, -20000);
    // The lines have fixed places, with the photo at index 9 and written by name. Two states are
    // compared through their saved lines rather than field by field.
    const std::vector<std::string> lines = save_lines(picslicer_source, &s);
    ASSERT_EQ(lines.size(), 31u);
    EXPECT_EQ(lines[9], "photo,tool\\b");
    PicslicerState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(picslicer_source, &back), lines);
    // An unknown name is logged and leaves the choice at 1, where the round trip had put it.
    parse(back, "photo,tool\\nothing");
    EXPECT_TRUE(log_has("Picslicer: image tool\\nothing not found"));
    EXPECT_EQ(back.photo, 1);
}

TEST_F(PicslicerTest, GoldenFrame) {
    cached("tool\\p", "tool", WIDTH + 40, HEIGHT + 60, PICTURE_COLOR, pattern);
    scan();
    PicslicerState s = fresh();
    for (const char* line : {"v3,20", "v4,30", "dir_h,1", "photo_alfa,180", "levels,200", "overlay,1", "v9,4", "skip,3"})
        parse(s, line);
    uint64_t hash = 1469598103934665603ull;
    for (int32_t t = 0; t < 3000; t += 700) {
        time_now.store(t);
        // The flag follows the frame number, 0, 1, 0, 1, 0, so one state passes through both ways
        // of drawing and a single hash covers them.
        s.shade = static_cast<uint8_t>((t / 700) & 1);
        for (uint32_t p : render(s)) hash = (hash ^ p) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 17702556689748047660ull);
}
// Shade edges take at most four frames' lines a pass (64 x 48 here: 256 columns, 192 rows).
// Up to that the frames are those the uncut edges gave (prints taken before the cut existed,
// all four bytes); thin strips with huge edges are cut to one reach for every edge, so any
// larger width draws the same frame as a width past that reach.
TEST_F(PicslicerTest, ShadeEdgesPastFourFramesOfLinesAreCutToOneReach) {
    cached("tool\\p", "tool", WIDTH + 40, HEIGHT + 60, PICTURE_COLOR,
           [](int32_t x, int32_t y) { return pattern(x, y) | uint32_t(x * y) << 16 | uint32_t(100 + x) << 24; });
    scan();
    auto print_of = [](const std::vector<uint32_t>& frame) {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : frame) hash = (hash ^ p) * 1099511628211ull;
        return hash;
    };
    struct Case {
        const char* lines;
        uint64_t print;
    };
    const Case under[] = {
        {"v1,16;v9,8;dir_h,0", 8063913437551929315ull},
        {"v1,4;v9,8;dir_h,0", 1107339441582288611ull},  // 16 strips, 256 columns: the budget itself
        {"v1,4;v9,8;dir_h,1", 3539884341539714723ull},  // and 12 strips, 192 rows
        {"v1,5;v9,6;v3,6;v4,9;skip,2;dir_h,1", 5246200840346179363ull},
    };
    // Shade and v4 are set first so that a case can override them, as "v4,9" does. After the last
    // ';' find gives npos, which min cuts to the string's length. "v1,4;v9,8" yields characters
    // 0..3, then 5..8; the start then becomes 10, past the length of 9, and the loop ends.
    auto state_of = [&](const std::string& lines) {
        PicslicerState s = fresh();
        parse(s, "shade,1");
        parse(s, "v4,30");
        for (size_t at = 0; at <= lines.size();) {
            const size_t end = std::min(lines.find(';', at), lines.size());
            parse(s, lines.substr(at, end - at));
            at = end + 1;
        }
        return s;
    };
    // One fixed time for all the states below, since both the stored prints and the frame-to-frame
    // comparisons depend on it.
    time_now.store(900);
    for (const Case& c : under) {
        PicslicerState s = state_of(c.lines);
        EXPECT_EQ(print_of(render(s)), c.print) << c.lines;
    }
    for (const char* direction : {"dir_h,0", "dir_h,1"}) {
        // One-pixel strips number 64 across and 48 down, so four frames' lines leave about four
        // lines to a strip. A width of 1000 is already far past that and serves as the reference
        // for the larger ones.
        PicslicerState wide = state_of(std::string("v1,1;v9,1000;") + direction);
        const std::vector<uint32_t> frame = render(wide);
        for (const char* huge : {"v9,100000", "v9,5000"}) {
            PicslicerState s = state_of(std::string("v1,1;") + huge + ";" + direction);
            EXPECT_EQ(render(s), frame) << huge << " " << direction;
        }
    }
}
}  // namespace
