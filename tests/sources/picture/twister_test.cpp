// The twister tunnel, reached through its handler: tables, start point, lines, keys and the
// table walk on screens of the tube's size and smaller.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "gfx/image_cache.h"
#include "sources/picture/twister.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// Texture pixel (u, v): its column in the low bits, its row above.
uint32_t texel(int32_t u, int32_t v) { return uint32_t(u) | uint32_t(v) << 12 | 0xFF000000u; }

// Tests the tunnel at two levels: its lookup tables against numbers worked out by hand, and whole
// renders against a hash and against each other. Textures have to be cached before the post-load
// message lists them, and the tables have to be built before a render walks them. The tunnel's
// position, tables and picture list are globals rather than part of the state, as is the spectrum
// it reads.
class TwisterTest : public SlotFrameTest {
protected:
    // The spectrum is shared with other sources, so its values are zeroed along with the twister's
    // own globals.
    void TearDown() override {
        twister_reset_for_test();
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        SlotFrameTest::TearDown();
    }
    TwisterState fresh() {
        TwisterState s{};
        call(twister_source, MSG_DEFAULTS, 0, &s);
        return twister_block;
    }
    void parse(TwisterState& s, const std::string& line) { call(twister_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void message(int msg) {
        ModuleCall c;
        c.module_name = "twister";
        twister_source(msg, &c);
    }
    // `n` textures in the cache and listed; the tables without a bump.
    void textures(int n) {
        // The index is mixed into the top byte, so the textures differ from one another while
        // column and row stay readable in the lower bits.
        for (int i = 0; i < n; ++i)
            cached(("a\\t" + std::to_string(i)).c_str(), "a", TWISTER_TEXTURE, TWISTER_TEXTURE, PICTURE_COLOR,
                   [i](int32_t u, int32_t v) { return texel(u, v) ^ uint32_t(i) << 24; });
        message(MSG_POSTLOAD);
        twister_build_tables(nullptr);
    }
};

TEST_F(TwisterTest, TablesHoldTheirWorkedValues) {
    std::vector<uint8_t> bump(size_t(TWISTER_GRID) * TWISTER_GRID, 0);
    bump[0] = 9;
    bump[size_t(3) * TWISTER_GRID + 4] = 1;
    twister_build_tables(bump.data());
    // The path is a circle of radius 128 around (640, 360), the middle of a 1280 x 720 screen: it
    // starts straight below the centre at 360 + 128 = 488, and a quarter turn later stands at 640
    // + 128 = 768.
    EXPECT_EQ(twister_path_x[0], 640);
    EXPECT_EQ(twister_path_y[0], 488);
    EXPECT_EQ(twister_path_x[256], 768);  // a quarter turn on
    EXPECT_EQ(twister_path_y[256], 360);
    EXPECT_EQ(twister_path_x[1024], 640);  // the circle runs twice over the table
    EXPECT_EQ(twister_depth_u[0], 1023);
    EXPECT_EQ(twister_depth_u[4], 1023 - 31);
    EXPECT_EQ(twister_depth_next[0], 0);
    EXPECT_EQ(twister_depth_next[512], 256 + 128);
    EXPECT_EQ(twister_ring[0], 9);
    // Distances count from the grid's corner, not its middle. Column 4, row 3 lies 5 away; half of
    // that in whole numbers is 2, and the bump adds 1. The far corner gives 2170 / 2 = 1085.
    EXPECT_EQ(twister_ring[3 * TWISTER_GRID + 4], 5 / 2 + 1);
    EXPECT_EQ(twister_ring[size_t(TWISTER_GRID - 1) * TWISTER_GRID + TWISTER_GRID - 1], int32_t(std::sqrt(2.0 * 1535 * 1535)) / 2);
    EXPECT_EQ(twister_angle[768 * TWISTER_GRID + 768], 0);
    for (int32_t i : {0, 1000, TWISTER_GRID * TWISTER_GRID - 1})
        EXPECT_TRUE(twister_angle[i] >= 0 && twister_angle[i] < 1024) << i;
}

TEST_F(TwisterTest, TheStartPointDropsBy1023PastTheEnd) {
    const struct {
        float from;
        uint8_t steps;
        float to;
        int32_t whole;
    } cases[] = {{0.0f, 5, 1.0f, 1}, {1022.0f, 5, 1023.0f, 1023}, {1022.9f, 1, 0.1f, 0}, {1020.0f, 255, 48.0f, 48}};
    // A step adds a fifth: 255 steps add 51, and 1020 + 51 - 1023 = 48. Exactly 1023 is still
    // inside the range and stays. The state is null because the position is a global.
    for (const auto& c : cases) {
        twister_pos = c.from;
        call(twister_source, MSG_TICK, 0, nullptr, nullptr, nullptr, c.steps);
        EXPECT_NEAR(twister_pos, c.to, 1e-3) << c.from;
        EXPECT_EQ(twister_pos_int, c.whole) << c.from;
    }
}

TEST_F(TwisterTest, LinesKeysAndSave) {
    TwisterState s = fresh();
    EXPECT_EQ(save_lines(twister_source, &s), std::vector<std::string>{"pic,unknown"});
    key(twister_source, 0, &s, 'W');
    EXPECT_EQ(s.pic, 0);  // nothing listed: the keys do nothing
    parse(s, "pic,2");
    EXPECT_EQ(s.pic, 0);
    textures(5);
    // Cached after textures() has made its list, so the name exists in the cache but not among the
    // twister's pictures, and choosing it below changes nothing.
    cached("b\\other", "b", 8, 8, PICTURE_COLOR, texel);
    const struct {
        const char* line;
        int32_t pic;
    } picks[] = {{"pic,3", 3}, {"pic,9", 3}, {"pic,-1", 3}, {"pic,a\\t1", 1}, {"pic,b\\other", 1}, {"pic,4", 4}};
    // One state runs through the rows, so an unchanged number means the line was ignored. An index
    // out of range, such as 9 or -1, is dropped and not held at the nearest end.
    for (const auto& p : picks) {
        parse(s, p.line);
        EXPECT_EQ(s.pic, p.pic) << p.line;
    }
    key(twister_source, 0, &s, 'W');
    // From the last of five pictures 'W' goes round to the first, and 'Q' goes back again.
    EXPECT_EQ(s.pic, 0);
    key(twister_source, 0, &s, 'Q');
    EXPECT_EQ(s.pic, 4);
    parse(s, "fft,0");
    EXPECT_EQ(s.fft, 1);
    key(twister_source, 0, &s, 'F');
    EXPECT_EQ(s.fft, 0);
    // The picture is saved by name and not by number, so the line does not depend on its place in
    // the list.
    EXPECT_EQ(save_lines(twister_source, &s), std::vector<std::string>{"pic,a\\t4"});
    // A saved state gives back the picture and nothing else.
    s.fft = 1, s.fft_gain = 3;
    TwisterState copy = fresh();
    for (const std::string& line : save_lines(twister_source, &s)) parse(copy, line);
    EXPECT_EQ(copy.pic, 4);
    EXPECT_EQ(copy.fft, 0);
    EXPECT_EQ(copy.fft_gain, 255);
}

TEST_F(TwisterTest, ListKeepsOnlyTexturesAndAMissingBumpCountsZero) {
    open_pack({{"twister\\list.txt", text_bytes("small.tga\n;comment\ntex.tga\n")},
               {"twister\\small.tga", tga_bytes(4, 4, PICTURE_COLOR, texel)},
               {"twister\\tex.tga", tga_bytes(TWISTER_TEXTURE, TWISTER_TEXTURE, PICTURE_COLOR, texel)}});
    message(MSG_LOAD);
    // The list file has no comment syntax: ";comment" is tried as a file name and logged as an
    // error. small.tga loads but has the wrong size, which leaves one picture.
    EXPECT_EQ(twister_pictures.size(), 1);
    for (const char* line : {"error loading twister picture twister\\small.tga", "error loading twister picture twister\\;comment",
                             "Twister: twister\\d.tga is not an 8-bit picture of 1536 x 1536, the bump is 0"})
        EXPECT_TRUE(log_has(line)) << line;
    EXPECT_EQ(twister_ring[0], 0);

    twister_reset_for_test();
    datapack_close();
    open_pack({{"twister\\d.tga", tga_bytes(TWISTER_GRID, TWISTER_GRID, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t(x + y) & 7; })}});
    message(MSG_LOAD);
    EXPECT_EQ(twister_ring[0], 0);
    // Column 3, row 10 is the root of 109 away, cut to 10 and halved to 5; the bump there is 13 &
    // 7 = 5.
    EXPECT_EQ(twister_ring[10 * TWISTER_GRID + 3], 10 / 2 + 5);
}

TEST_F(TwisterTest, EmptyListClearsTheFrame) {
    twister_build_tables(nullptr);
    TwisterState s = fresh();
    // A nonzero fill makes the check meaningful: the zeros afterwards must have been written by
    // the render.
    fill_slot(0, [](int32_t, int32_t) { return 0x123456u; });
    const std::vector<uint32_t> frame = render_slot(twister_source, &s);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; }));
}

// The tube's own size and a smaller screen: the smaller one shows the top-left part of the
// same walk. The spectrum shift moves every texture column by the same amount.
TEST_F(TwisterTest, DrawsItsAreaInsideTheScreenAndTheSpectrumShiftsColumns) {
    std::vector<uint32_t> big;
    // The large screen has to come first, because its picture is the reference the small one is
    // compared with.
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{640, 480}}) {
        twister_reset_for_test();
        img_cache_reset_for_test();
        reset(w, h);
        // The old buffer has the previous screen's size; a null pointer makes slot_frame()
        // allocate one that fits.
        slot_frames[0] = nullptr;
        textures(1);
        twister_pos = 700.0f;
        // The whole-number position is normally set by the tick. No tick is sent here, so both are
        // set by hand, after the reset that would wipe them.
        twister_pos_int = 700;
        TwisterState s = fresh();
        const std::vector<uint32_t> plain = render_slot(twister_source, &s);
        if (w == 1280) {
            big = plain;
            EXPECT_EQ(hash_of(plain), 12795076447074237167ull);
        } else {
            // Both pictures are read at the same (x, y), each with its own width as row length, so
            // the smaller screen must crop and not scale.
            for (int32_t y : {0, 1, 200, 479})
                for (int32_t x : {0, 1, 320, 639}) EXPECT_EQ(plain[size_t(y) * w + x], big[size_t(y) * 1280 + x]) << x << "," << y;
        }
        spectrum_data[7] = 1.0f;
        s.fft = 1, s.fft_gain = -10;  // shift -10: 246 once brought into 0..255
        const std::vector<uint32_t> shifted = render_slot(twister_source, &s);
        // The step of 4099 is 259 more than a whole number of rows at either width, so the samples
        // move across the columns as well as down.
        for (size_t i = 0; i < shifted.size(); i += 4099) {
            // The shift wraps at the texture's edge: column 900 becomes 1146 & 1023 = 122. The
            // bits above the column, which hold the row, must not change.
            EXPECT_EQ(shifted[i] & 0xFFF, ((plain[i] & 0xFFF) + 246) & 1023) << i;
            EXPECT_EQ(shifted[i] >> 12, plain[i] >> 12) << i;
        }
        spectrum_data[7] = 0.0f;
    }
}
}  // namespace
