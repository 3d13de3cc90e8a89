// The picliner source: where its columns and bands land, its photo key and its lines.
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/image_cache.h"
#include "sources/picture/picliner.h"
#include "tests/sources/picture_fixture.h"

namespace {
// Every test drives picliner_source through messages: cache pictures, then load() to have them
// picked up, then fresh() for a state, then parse() or direct field writes, then render() at a
// time set in time_now. The picture list, picliner_block and frame_scratch3 are globals outside
// the state, so what one call leaves there is visible to the next.
class PiclinerTest : public PictureSourceTest {
protected:
    // The picture list outlives a test, and KeptBackgroundAccumulatesAndAnEmptyListClears relies
    // on starting with none loaded.
    void TearDown() override {
        picliner_pictures.reset_for_test();
        PictureSourceTest::TearDown();
    }
    // The defaults are taken from the global picliner_block after the call; the local state only
    // serves as the message's argument.
    PiclinerState fresh() {
        PiclinerState s{};
        call(picliner_source, MSG_DEFAULTS, 0, &s);
        return picliner_block;
    }
    void parse(PiclinerState& s, const std::string& line) {
        call(picliner_source, MSG_PARSE, 0, &s, nullptr, line.c_str());
    }
    // Pictures must already be cached: a test that skips this call renders with an empty list.
    void load() {
        ModuleCall c;
        c.module_name = "picliner";
        picliner_source(MSG_POSTLOAD, &c);
    }
    void white(const char* name, int32_t w, int32_t h) {
        cached(name, "tool", w, h, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
    }
    // Draws from a copy, so changes the source makes to the state are not seen by the caller. A
    // kept background still carries over between calls, because it lives in frame_scratch3[slot].
    std::vector<uint32_t> render(const PiclinerState& s, int slot = 0, uint32_t start = 0) {
        std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT, start);
        PiclinerState copy = s;
        call(picliner_source, MSG_RENDER, slot, &copy, frame.data());
        return frame;
    }
    // Columns holding a pixel that differs from `start`.
    static std::set<int> columns(const std::vector<uint32_t>& frame, uint32_t start = 0) {
        std::set<int> out;
        // The top byte is masked off, so a pixel that differs from start only in alpha does not
        // count.
        for (int32_t i = 0; i < WIDTH * HEIGHT; ++i)
            if ((frame[i] & 0xFFFFFF) != (start & 0xFFFFFF)) out.insert(i % WIDTH);
        return out;
    }
};

TEST_F(PiclinerTest, DefaultColumnsDriftOnceASecondAndMirrorWithDirH) {
    white("tool\\w", WIDTH, HEIGHT);
    load();
    PiclinerState s = fresh();
    s.keep_bg = 0;
    // WIDTH is 64 here, so t = 250 gives 16 + 100 = 116, column 52. 990 lies just before the wrap,
    // and 1250 must land on 52 again because the drift repeats each 1000 ms.
    for (int32_t t : {0, 250, 990, 1250}) {
        time_now.store(t);
        const int x = static_cast<int>(((t % 1000) * WIDTH / 1000 + 100) % WIDTH);
        EXPECT_EQ(columns(render(s)), std::set<int>{x}) << t;
        s.dirh = 1;
        EXPECT_EQ(columns(render(s)), std::set<int>{WIDTH - 1 - x}) << t;
        s.dirh = 0;
    }
    // Three columns spaced ten apart: at time 0 they land on 36, 46 and 56.
    s.v7 = 10, s.v1 = 3;
    time_now.store(0);
    EXPECT_EQ(columns(render(s)), (std::set<int>{(100) % WIDTH, (110) % WIDTH, (120) % WIDTH}));
}

TEST_F(PiclinerTest, BandsAreElevenRowsAndReadsStayInsideSmallPictures) {
    white("tool\\small", 20, 5);  // narrower and shorter than the screen
    load();
    PiclinerState s = fresh();
    // Columns are switched off so that only the band can light pixels in the probed column 22,
    // which is also (64 - 20) / 2, the left margin of a centred 20-wide picture.
    s.keep_bg = 0, s.hor = 0, s.ver = 1, s.v4 = 0, s.v9 = 512, s.v8 = 400;
    time_now.store(0);
    std::vector<uint32_t> frame = render(s);
    int rows = 0;
    for (int32_t y = 0; y < HEIGHT; ++y) rows += (frame[y * WIDTH + 22] & 0xFFFFFF) != 0;  // the band starts at -ox = 22
    EXPECT_EQ(rows, 5);  // cut at the picture's last row
    s.ver = 0, s.hor = 1;
    // A step of 37 does not divide 1000, so the two drift cycles are sampled at differing phases.
    // Nothing is asserted; the renders only have to finish.
    for (int32_t t = 0; t < 2000; t += 37) {
        time_now.store(t);
        render(s);
    }
    s.v1 = 100000, s.v4 = 100000, s.v7 = 100000, s.v6 = 100000;
    s.ver = 1;
    render(s);
}

TEST_F(PiclinerTest, KeptBackgroundAccumulatesAndAnEmptyListClears) {
    PiclinerState s = fresh();
    // With no picture loaded the frame comes back all zero, alpha included, even though the
    // default state keeps its background.
    EXPECT_EQ(render(s, 1, 0xFF123456), std::vector<uint32_t>(WIDTH * HEIGHT, 0));
    white("tool\\w", WIDTH, HEIGHT);
    load();
    // Slot 1's buffer may hold earlier pixels, which would show up as extra columns below.
    std::fill(frame_scratch3[1], frame_scratch3[1] + WIDTH * HEIGHT, 0u);
    for (int32_t t : {0, 250, 500}) {
        time_now.store(t);
        render(s, 1);
    }
    std::vector<uint32_t> kept(frame_scratch3[1], frame_scratch3[1] + WIDTH * HEIGHT);
    // The columns for 0, 250 and 500 ms: 100, 116 and 132, each modulo 64.
    EXPECT_EQ(columns(kept), (std::set<int>{36, 52, 4}));
    s.keep_bg = 0;  // not cleared: what the frame held stays
    // Just the column for 500 ms differs from the start colour, so the three kept in the scratch
    // buffer are not drawn.
    EXPECT_EQ(columns(render(s, 1, 0x00111111), 0x00111111).size(), 1u);
}

TEST_F(PiclinerTest, PhotoNamesNumbersAndKeys) {
    white("tool\\a", 8, 8);
    white("tool\\b", 8, 8);
    white("tool\\c", 8, 8);
    white("tool\\outside", 8, 8);
    load();
    EXPECT_EQ(picliner_pictures.size(), 4);
    PiclinerState s = fresh();
    parse(s, "photo,tool\\c");
    EXPECT_EQ(s.photo, 2);
    // The text is tried as a name first, which logs the miss, and then taken as an index.
    parse(s, "photo,1");
    EXPECT_EQ(s.photo, 1);
    EXPECT_TRUE(log_has("Picliner: image 1 not found"));
    // Four pictures give indexes 0 to 3, so 9 is refused and the earlier choice stays.
    parse(s, "photo,9");
    EXPECT_EQ(s.photo, 1);
    // The results fit Q stepping back with wrap, 1 to 0 to 3, and W stepping forward, 3 to 0.
    key(picliner_source, 0, &s, 'Q');
    key(picliner_source, 0, &s, 'Q');
    EXPECT_EQ(s.photo, 3);
    key(picliner_source, 0, &s, 'W');
    EXPECT_EQ(s.photo, 0);
    key(picliner_source, 0, &s, 'W', true);
    EXPECT_EQ(s.photo, 0);
}

TEST_F(PiclinerTest, ZeroPeriodsAndClampedValuesDrawWithoutFault) {
    white("tool\\w", WIDTH * 2, HEIGHT * 2);
    load();
    PiclinerState s = fresh();
    // v9 is set twice, and the last value is cut to 100000. The count of 70 exceeds the 64 columns
    // of the frame.
    for (const char* line : {"v2,0", "v3,0", "v8,0", "v9_s,0", "v11,0", "v9,-5", "v9,999999", "v1,70", "ver,257"})
        parse(s, line);
    EXPECT_EQ(s.v9, 100000);
    EXPECT_EQ(s.ver, 1);
    time_now.store(777);
    render(s);
}

TEST_F(PiclinerTest, SavedLinesParseBackIntoTheSameState) {
    white("tool\\a", 8, 8);
    white("tool\\b", 8, 8);
    load();
    PiclinerState s = fresh();
    for (const char* line : {"v1,5", "v2,700", "v3,33", "v4,20", "v5,7", "v6,3", "v7,9", "v8,50", "v9,100", "v9_m,4",
                             "v9_s,60", "v9_a,8", "v10,200", "v11,90", "v12,30", "v13,11", "photo,tool\\b", "hor,0",
                             "ver,1", "dirh,1", "dirv,1", "keep_bg,0"})
        parse(s, line);
    const std::vector<std::string> lines = save_lines(picliner_source, &s);
    ASSERT_EQ(lines.size(), 22u);
    // The photo is saved by name rather than index, so the line does not depend on list order.
    EXPECT_EQ(lines[16], "photo,tool\\b");
    PiclinerState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    // Compares the saved text, not the structs, so a field that is never saved would go unnoticed.
    EXPECT_EQ(save_lines(picliner_source, &back), lines);
}

TEST_F(PiclinerTest, GoldenFrame) {
    cached("tool\\g", "tool", WIDTH + 30, HEIGHT + 10, PICTURE_COLOR,
           [](int32_t x, int32_t y) { return uint32_t(x * 5) | uint32_t(y * 7) << 8 | uint32_t(x ^ y) << 16 | uint32_t(128 + x) << 24; });
    load();
    PiclinerState s = fresh();
    for (const char* line : {"v1,12", "v3,900", "v4,30", "v5,60", "v7,5", "v8,700", "v9,300", "v9_m,40", "v9_s,1300",
                             "v9_a,100", "v12,200", "v13,80", "ver,1"})
        parse(s, line);
    // The background is kept by default, so each of the five frames builds on the one before; a
    // dirty buffer or another order of times would change the hash.
    std::fill(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT, 0u);
    uint64_t hash = 1469598103934665603ull;
    for (int32_t t = 100; t < 600; t += 100) {
        time_now.store(t);
        // FNV-1a style, but folding in whole 32-bit pixels, alpha included. Unsigned overflow
        // simply wraps.
        for (uint32_t p : render(s)) hash = (hash ^ p) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 427291301922374439ull);
}
// A frame draws at most one column per frame column and one band per frame row. Up to that
// bound the frames are those the unbounded drawing gave (prints taken before the bound
// existed, all four bytes); any larger count, up to the parser's top, draws the bound's frame
// and is still saved as parsed.
TEST_F(PiclinerTest, LineCountsPastTheFramesPlacesDrawTheBoundsFrame) {
    // The picture exceeds the frame both ways, and its channels vary by position so that a shifted
    // read changes the print. From x = 52 on, x * 5 passes 255 and spills into the green byte.
    cached("tool\\g", "tool", WIDTH + 30, HEIGHT + 10, PICTURE_COLOR,
           [](int32_t x, int32_t y) { return uint32_t(x * 5) | uint32_t(y * 7) << 8 | uint32_t(x ^ y) << 16 | uint32_t(128 + x) << 24; });
    load();
    struct Case {
        const char* direction;
        int32_t count;  // WIDTH and HEIGHT are the bounds
        uint64_t print;
    };
    const Case cases[] = {
        {"hor", 16, 4811995519676898275ull}, {"hor", WIDTH - 1, 232282957452174115ull},
        {"hor", WIDTH, 1084590399616818851ull}, {"ver", 16, 5716752378510063116ull},
        {"ver", HEIGHT - 1, 1849223125385946033ull}, {"ver", HEIGHT, 15325636568633969393ull},
    };
    auto print_of = [](const std::vector<uint32_t>& frame) {
        uint64_t hash = 1469598103934665603ull;
        for (uint32_t p : frame) hash = (hash ^ p) * 1099511628211ull;
        return hash;
    };
    for (const Case& c : cases) {
        PiclinerState s = fresh();
        // With keep_bg off, a frame does not depend on earlier renders, which the repeated
        // comparisons below need. hor is cleared here so that the direction line parsed next
        // decides what is drawn.
        for (const char* line : {"v3,900", "v4,30", "v5,60", "v7,3", "v8,700", "v9,300", "v9_m,40", "v9_s,1300",
                                 "v9_a,100", "v10,150", "v12,200", "v13,80", "hor,0", "keep_bg,0"})
            parse(s, line);
        parse(s, std::string(c.direction) + ",1");
        parse(s, "v1," + std::to_string(c.count));
        time_now.store(1234);
        // The start colour is nonzero in all four bytes, so pixels left untouched also feed the
        // print.
        const std::vector<uint32_t> frame = render(s, 0, 0x20304050);
        EXPECT_EQ(print_of(frame), c.print) << c.direction << " " << c.count;
        // Only the case whose count equals its own bound, WIDTH for hor and HEIGHT for ver, goes
        // on to the larger counts.
        if (c.count != (c.direction[0] == 'h' ? WIDTH : HEIGHT)) continue;
        for (const char* huge : {"v1,1000", "v1,100000", "v1,2147483647"}) {
            parse(s, huge);
            EXPECT_EQ(render(s, 0, 0x20304050), frame) << c.direction << " " << huge;
        }
        // The last parsed count, 2147483647, was cut to 100000 by the parser; the drawing bound
        // does not reach the saved value.
        EXPECT_EQ(save_lines(picliner_source, &s)[0], "v1,100000");
    }
}
}  // namespace
