// The mtadist source: columns of a picture stretched by two waves and moved by the spectrum.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/image_cache.h"
#include "sources/picture/mtadist.h"
#include "tests/sources/picture/slot_frame_fixture.h"

namespace {
// Pixel (x, y) of the test pictures: its own column and row.
uint32_t place(int32_t x, int32_t y) { return uint32_t(x) | uint32_t(y) << 16; }

// Each case drives the source through its message function: pictures are cached first, `load` lets
// the source build its list from the cache, and a state from `fresh` is adjusted with `parse`
// before it is rendered. The picture list and the spectrum are globals that outlive a case, so
// both are emptied at the end; a spectrum left over would move the columns of the next case.
class MtadistTest : public SlotFrameTest {
protected:
    void TearDown() override {
        mtadist_pictures.reset_for_test();
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        SlotFrameTest::TearDown();
    }
    // The defaults are read back from the global mtadist_block, not from the local s, which merely
    // serves as the state argument of the call.
    MtadistState fresh() {
        MtadistState s{};
        call(mtadist_source, MSG_DEFAULTS, 0, &s);
        return mtadist_block;
    }
    void parse(MtadistState& s, const std::string& line) { call(mtadist_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void load() {
        ModuleCall c;
        c.module_name = "mtadist";
        mtadist_source(MSG_POSTLOAD, &c);
    }
};

TEST_F(MtadistTest, TakesCachePicturesAtLeastTheScreenAndClampsItsLines) {
    // Four candidates, of which one qualifies: the first is a column too narrow, the second is
    // grey, the third belongs to the source's own group, and the last is wide and high enough. It
    // therefore gets index 0.
    cached("a\\small", "a", WIDTH - 1, HEIGHT, PICTURE_COLOR, place);
    cached("a\\grey", "a", WIDTH, HEIGHT, PICTURE_GREY, place);
    cached("mtadist\\own", "mtadist", WIDTH, HEIGHT, PICTURE_COLOR, place);
    const Picture* big = cached("a\\big", "a", 100, HEIGHT, PICTURE_COLOR, place);
    load();
    ASSERT_EQ(mtadist_pictures.size(), 1);
    EXPECT_EQ(mtadist_pictures.at(0), big);

    MtadistState s = fresh();
    const std::vector<std::string> defaults = {"pic,a\\big",  "div1_add,10",  "div1_mul,256",    "div2_add,0",
                                               "div2_mul,256", "time1,4000",  "time1_mul,3",     "time1_amp,360",
                                               "time2,6000",  "time2_amp,360", "time2_fft_mul,5", "hor_shift_speed,25",
                                               "hor_fft_mul,5"};
    EXPECT_EQ(save_lines(mtadist_source, &s), defaults);
    struct Case {
        const char* line;
        int32_t MtadistState::*field;
        int32_t want;
    };
    // One state runs through the whole table, so the order matters. `pic,1` ends at -4 because a
    // list of one picture has 0 as its highest index; `pic,a\\big` then has to bring the value
    // back to 0, and the two names after it, which are not in the list, end at 0 as well.
    const Case cases[] = {{"div1_add,99", &MtadistState::div1_add, 64},   {"time1,0", &MtadistState::time1, 1},
                          {"time2_fft_mul,-3", &MtadistState::time2_fft_mul, 1},
                          {"hor_shift_speed,500", &MtadistState::hor_shift_speed, 128},
                          {"hor_fft_mul,70000", &MtadistState::hor_fft_mul, 60000},
                          {"pic,-4", &MtadistState::pic, -4},     {"pic,-5", &MtadistState::pic, -4},
                          {"pic,1", &MtadistState::pic, -4},      {"pic,a\\big", &MtadistState::pic, 0},
                          {"pic,a\\small", &MtadistState::pic, 0}, {"pic,nothing", &MtadistState::pic, 0}};
    const size_t logged = log_size();
    for (const Case& c : cases) {
        parse(s, c.line);
        EXPECT_EQ(s.*c.field, c.want) << c.line;
    }
    EXPECT_EQ(log_size(), logged);  // no line names a picture that is not found

    // Save, parse into a fresh slot, save again: the same lines.
    parse(s, "pic,-2");
    const std::vector<std::string> lines = save_lines(mtadist_source, &s);
    MtadistState copy = fresh();
    for (const std::string& line : lines) parse(copy, line);
    EXPECT_EQ(save_lines(mtadist_source, &copy), lines);
}

TEST_F(MtadistTest, KeysRunThroughChannelsAndPictures) {
    for (const char* name : {"a\\1", "a\\2"}) cached(name, "a", WIDTH, HEIGHT, PICTURE_COLOR, place);
    load();
    MtadistState s = fresh();
    // Two pictures have the indices 0 and 1, and the channels -1 to -4 lie below them. Q steps
    // down and W steps up, each wrapping at its end: Q from -4 lands on 1, W from 1 on -4. E
    // leaves the choice alone.
    const struct {
        int32_t from;
        uint8_t key;
        int32_t to;
    } steps[] = {{-4, 'Q', 1}, {1, 'W', -4}, {0, 'Q', -1}, {-1, 'W', 0}, {0, 'E', 0}};
    for (const auto& step : steps) {
        s.pic = step.from;
        key(mtadist_source, 0, &s, step.key);
        EXPECT_EQ(s.pic, step.to) << step.from << " " << step.key;
    }
}

TEST_F(MtadistTest, SilenceScrollsColumnsAndMirrorsThemAtTheRightEdge) {
    cached("a\\pic", "a", 100, HEIGHT, PICTURE_COLOR, place);
    load();
    MtadistState s = fresh();
    int32_t d1 = 0, d2 = 0;
    // In silence the first divisor is plain div1_add, 10. div2_add is 0, yet the second divisor
    // comes out as 1, never as a zero to divide by.
    mtadist_divisors(s, 0.0f, d1, d2);
    EXPECT_EQ(d1, 10);
    EXPECT_EQ(d2, 1);
    // Zero amplitudes take both waves out, so that the scroll and the window alone decide which
    // pixel is read.
    for (const char* line : {"time1_amp,0", "time2_amp,0"}) parse(s, line);
    time_now.store(1000);  // sideways scroll 1000 / 25 = 40
    const std::vector<uint32_t> frame = render_slot(mtadist_source, &s);
    // Window heights 0 + (48 - 48) are raised to 32 rows, centred: row j reads 8 + j * 32 / 48.
    for (int32_t x : {0, 59, 60, 63})
        for (int32_t j : {0, 1, 47}) {
            // The last column is read twice at the turn: x = 59 reads 99, x = 60 would be 100 and
            // becomes 199 - 100 = 99, and x = 63 becomes 96.
            const int32_t c = 40 + x < 100 ? 40 + x : 199 - (40 + x);
            // The row is summed in 16.16 fixed point with the step cut to 43690, so j = 1 still
            // reads row 8 and j = 47 reads row 39, the last of the 32.
            const int32_t row = int32_t((8 * 65536 + int64_t(j) * (32 * 65536 / 48)) >> 16);
            EXPECT_EQ(frame[size_t(j) * WIDTH + x], place(c, row)) << x << "," << j;
        }
}

TEST_F(MtadistTest, NothingToShowGivesBlack) {
    MtadistState s = fresh();
    s.pic = -2;
    fill_channel(1, 0x123456);
    fill_slot(0, [](int32_t, int32_t) { return 0xABCDEFu; });
    std::vector<uint32_t> frame = render_slot(mtadist_source, &s);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; }));  // empty list
    // With a picture in the list, black can no longer be blamed on an empty one. Slot 1 is filled
    // and is also the slot rendered, so -2 would have it show itself.
    cached("a\\pic", "a", WIDTH, HEIGHT, PICTURE_COLOR, place);
    load();
    s.pic = -2;  // its own channel
    fill_slot(1, [](int32_t, int32_t) { return 0xABCDEFu; });
    frame = render_slot(mtadist_source, &s, 1);
    EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return p == 0; }));
}

// Energy in bins 1000 and up, small enough that the second divisor stays 1: columns past 1023
// read bin 1023 and are moved by it; nothing is read past the spectrum.
TEST_F(MtadistTest, BinsPastTheSpectrumReadItsLastBin) {
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}}) {
        // List, cache and screen size are set up anew for each width; both widths are larger than
        // the spectrum.
        mtadist_pictures.reset_for_test();
        img_cache_reset_for_test();
        reset(w, h);
        // The 400 spare columns keep the moved reads short of the right edge, where mirroring
        // would change the expected numbers.
        cached("a\\wide", "a", w + 400, h, PICTURE_COLOR, place);
        load();
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        std::fill(spectrum_data + 1000, spectrum_data + SPECTRUM_SIZE, 0.05f);
        MtadistState s = fresh();
        for (const char* line : {"hor_fft_mul,200", "time1_amp,0", "time2_amp,0"}) parse(s, line);
        int32_t d1 = 0, d2 = 0;
        // Bins 1000 to 1023 are 24 bins of 0.05, a sum of 1.2, which lifts the first divisor from
        // 10 to 11.
        mtadist_divisors(s, 24 * 0.05f, d1, d2);
        EXPECT_EQ(d1, 11);
        EXPECT_EQ(d2, 1);
        time_now.store(0);
        const std::vector<uint32_t> frame = render_slot(mtadist_source, &s);
        const int32_t moved = int32_t(0.05f * 200.0f);
        // The low 16 bits hold the column that was read. The move is 0.05 x 200 = 10, so 999 stays
        // 999, 1000 reads 1010, and 1024, which has no bin of its own, reads 1034.
        for (int32_t x : {0, 999, 1000, 1023, 1024, 1279, w - 1})
            EXPECT_EQ(frame[size_t(h / 2) * w + x] & 0xFFFF, uint32_t(x + (x >= 1000 ? moved : 0))) << w << " " << x;
        slot_frames[0] = nullptr;
    }
}

TEST_F(MtadistTest, GoldenFrames) {
    cached("a\\pic", "a", 90, 60, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u); });
    load();
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = float(i % 7) * 0.01f;
    const struct {
        std::vector<std::string> lines;
        int32_t t;
        uint64_t hash;
    } cases[] = {
        {{}, 1234, 1282926304994849099ull},
        {{"div2_add,3", "hor_fft_mul,900", "time2_fft_mul,3000"}, 98765, 11155761160343398019ull},
        {{"time1,700", "time1_mul,40", "time1_amp,30", "time2_amp,5", "hor_shift_speed,1"}, 5555, 9553850841576428653ull},
    };
    // Each case starts from fresh defaults, so its hash depends on its own lines and time, not on
    // the case before it. The picture and the spectrum are computed from formulas to keep the
    // input identical between runs.
    for (const auto& c : cases) {
        MtadistState s = fresh();
        for (const std::string& line : c.lines) parse(s, line);
        time_now.store(c.t);
        EXPECT_EQ(hash_of(render_slot(mtadist_source, &s)), c.hash) << c.t;
    }
}
}  // namespace
