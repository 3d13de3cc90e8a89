// The data river: its file, its parameter lines, keys and controllers, its plot and its notes
// (recorded through a loopback MIDI output).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/memory.h"
#include "core/timing.h"
#include "guikit/core/window.h"
#include "data/datapack.h"
#include "platform/midi.h"
#include "sources/page_builder.h"
#include "sources/datavis/btcriver.h"
#include "tests/sources/picture_fixture.h"

namespace {
using Notes = std::vector<std::vector<int>>;

// A data line with the columns the river reads; the others are filler.
std::string row_line(int32_t time, const std::string& position, int64_t value_a, const std::string& tag = "",
                     int64_t value_b = 0) {
    return std::to_string(time) + "," + position + ",c2,c3,c4,c5,c6," + std::to_string(value_a) + "," + tag + "," +
           std::to_string(value_b);
}

class BtcriverTest : public PictureSourceTest {
protected:
    void TearDown() override {
        btcriver_release();
        btcriver_midi_out.store(-1);
        midi_system_stop();
        midi_loopback_off();
        PictureSourceTest::TearDown();
    }
    // MSG_LOAD over a pack holding these entries; the call's load-failed flag.
    int load(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& entries) {
        datapack_close();
        open_pack(entries);
        ModuleCall c;
        btcriver_source(MSG_LOAD, &c);
        return c.load_failed;
    }
    int load_text(const std::string& csv) { return load({{"btcriver\\data.csv", text_bytes(csv)}}); }
    // Rows from lines; each row's position then set by hand where a test needs one.
    void rows(const std::vector<std::string>& lines) {
        std::string text;
        for (const std::string& l : lines) text += l + "\n";
        ASSERT_EQ(load_text(text), 0);
    }
    BtcriverState fresh(int32_t now) {
        time_now = now;
        ModuleCall c;
        btcriver_source(MSG_DEFAULTS, &c);
        return btcriver_state;
    }
    std::vector<uint32_t> render(BtcriverState& s, int channel, int32_t now) {
        time_now = now;
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x00123456u);
        call(btcriver_source, MSG_RENDER, channel, &s, frame.data());
        for (uint32_t& p : frame) p &= 0xFFFFFF;
        return frame;
    }
    void record_notes() {
        midi_loopback_use({}, {"river out"});
        ASSERT_TRUE(midi_system_start());
        ASSERT_TRUE(midi_output_open(0));
        btcriver_midi_out.store(0);
    }
    // Every message sent since the last call, as (status, note, velocity).
    Notes notes() {
        Notes out;
        const std::vector<uint32_t> sent = midi_loopback_sent(0);
        for (size_t i = seen_; i < sent.size(); ++i)
            out.push_back({int(sent[i] & 255), int(sent[i] >> 8 & 255), int(sent[i] >> 16 & 255)});
        seen_ = sent.size();
        return out;
    }
    void parse(BtcriverState& s, const std::string& line) { call(btcriver_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    size_t seen_ = 0;
};

// The farthest lit pixel from (cx, cy), in whole pixels; -1 when nothing is lit.
int32_t reach(const std::vector<uint32_t>& f, int32_t cx, int32_t cy) {
    double best = -1;
    for (int32_t y = 0; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x)
            if (f[size_t(y) * screen_width + x]) best = std::max(best, std::hypot(x - cx, y - cy));
    return best < 0 ? -1 : int32_t(std::lround(best));
}

int64_t brightness(const std::vector<uint32_t>& f) {
    int64_t sum = 0;
    for (uint32_t p : f) sum += (p & 255) + (p >> 8 & 255) + (p >> 16 & 255);
    return sum;
}

TEST_F(BtcriverTest, ColumnOneAndEightGiveThePositions) {
    reset(1280, 720);
    const std::string f64(64, 'f'), ones(64, '1');
    struct Case {
        std::string position, tag;
        int32_t x, y, x2, y2;
    } cases[] = {
        {std::string(64, '0'), "", 1, 1, 0, 0},
        {ones, "", 529, 529, 0, 0},
        {f64, "", 353, 433, 0, 0},
        {ones, "ab", 529, 529, 529 * 97 % 1280, 529 * 98 % 720},
        {ones, "a", 529, 529, 529 * 97 % 1280, 0},
        // A short column: the missing characters count as '0'.
        {"11", "", 4, 1, 0, 0},
        {"", "", 1, 1, 0, 0},
        // Codes below '0' count negative: a negative sum gives a negative position.
        {std::string(32, ' '), "", 1 - 16 * 528 % 1280, 1, 0, 0},
    };
    std::vector<std::string> lines;
    for (const Case& c : cases) lines.push_back(row_line(1, c.position, 0, c.tag));
    rows(lines);
    ASSERT_EQ(btcriver_row_count, int32_t(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const RiverRow& r = btcriver_rows[i];
        EXPECT_EQ(r.x, cases[i].x);
        EXPECT_EQ(r.y, cases[i].y);
        EXPECT_EQ(r.x2, cases[i].x2);
        EXPECT_EQ(r.y2, cases[i].y2);
    }
}

TEST_F(BtcriverTest, FieldsReadAsIntegersAndMissingOnesAsZero) {
    // A field far past the old 127-character buffers is read whole and safely.
    rows({"12,0,2,3,4,5,6,-350000000,zz,77", "7", "", " 9x,1,2,3,4,5,6,+5", std::string(3000, '7') + ",1", "x,,,,,,,99999999999"});
    ASSERT_EQ(btcriver_row_count, 7);  // the 3000-character line is read as two lines
    EXPECT_EQ(btcriver_rows[0].time, 12);
    EXPECT_EQ(btcriver_rows[0].value_a, -350000000);
    EXPECT_EQ(btcriver_rows[0].value_b, 77);
    EXPECT_EQ(btcriver_rows[1].time, 7);
    EXPECT_EQ(btcriver_rows[1].value_a, 0);
    EXPECT_EQ(btcriver_rows[2].time, 0) << "a blank line is a row of zeros";
    EXPECT_EQ(btcriver_rows[3].time, 9);
    EXPECT_EQ(btcriver_rows[3].value_a, 5);
    EXPECT_EQ(btcriver_rows[6].value_a, INT32_MAX) << "a number past the range saturates";
    for (int i = 0; i < btcriver_row_count; ++i) EXPECT_EQ(btcriver_rows[i].shown_at, 0);
}

TEST_F(BtcriverTest, EqualTimesSpreadOverTheTimeToTheNextGroup) {
    struct Case {
        std::vector<int32_t> times, offsets;
    } cases[] = {
        {{10, 10, 10, 11}, {0, 326, 659, 0}},
        {{5, 5, 8}, {0, 1493, 0}},
        {{4, 6, 9}, {0, 0, 0}},
        // The last group has no next time: it spreads over one second.
        {{1, 3, 3}, {0, 0, 493}},
        {{2, 2, 2, 2}, {0, 243, 493, 743}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        for (int32_t t : c.times) lines.push_back(row_line(t, "", 0));
        rows(lines);
        std::vector<int32_t> got;
        for (int i = 0; i < btcriver_row_count; ++i) got.push_back(btcriver_rows[i].offset_ms);
        EXPECT_EQ(got, c.offsets) << "times from " << c.times[0];
        EXPECT_EQ(btcriver_spread_done, btcriver_row_count);
        btcriver_release();
        datapack_close();
    }
}

TEST_F(BtcriverTest, LineEndsAndTheRowLimit) {
    rows({"1,11", "2,22"});
    const RiverRow a = btcriver_rows[1];
    btcriver_release();
    ASSERT_EQ(load_text("1,11\r\n2,22\r\n"), 0);
    EXPECT_EQ(btcriver_row_count, 2) << "a final line end adds no row";
    EXPECT_EQ(btcriver_rows[1].x, a.x);
    EXPECT_EQ(btcriver_rows[1].time, 2);
    btcriver_release();
    std::string many;
    for (int i = 0; i < BTCRIVER_ROWS_MAX + 1; ++i) many += std::to_string(i) + "\n";
    ASSERT_EQ(load_text(many), 0);
    EXPECT_EQ(btcriver_row_count, BTCRIVER_ROWS_MAX);
    EXPECT_EQ(btcriver_rows[BTCRIVER_ROWS_MAX - 1].time, BTCRIVER_ROWS_MAX - 1);
    btcriver_parse_row("5");
    EXPECT_EQ(btcriver_row_count, BTCRIVER_ROWS_MAX) << "a full table takes no more";
}

TEST_F(BtcriverTest, LoadFailuresAndAMissingLogo) {
    // No data file: the load fails and reads no logo.
    EXPECT_EQ(load({{"btcriver\\logo.tga", tga_bytes(4, 2, 2, [](int32_t, int32_t) { return 0x00FF0000u; })}}), 1);
    EXPECT_EQ(btcriver_rows, nullptr);
    EXPECT_EQ(btcriver_logo.pixels, nullptr);
    datapack_close();
    // A failed table allocation fails the load and leaves no table.
    open_pack({{"btcriver\\data.csv", text_bytes("1,1\n")}});
    for (int nth = 1; nth <= 6; ++nth) {
        alloc_mem_fail_nth(nth);
        ModuleCall c;
        btcriver_source(MSG_LOAD, &c);
        alloc_mem_fail_nth(0);
        if (btcriver_rows == nullptr) {
            EXPECT_EQ(c.load_failed, 1);
            EXPECT_EQ(btcriver_row_count, 0);
        }
        btcriver_release();
    }
    EXPECT_TRUE(log_has("btcriver: no memory for the rows")) << "no round reached the table's allocation";
    datapack_close();
    // Without a logo the source plays, and the logo event still sends its notes.
    rows({row_line(1, "", 35000000)});
    EXPECT_EQ(btcriver_logo.width, 0);
    record_notes();
    BtcriverState s = fresh(1000);
    render(s, 1, 2001);
    EXPECT_EQ(notes(), (Notes{{0x99, 49, 103}, {0x90, 68, 127}}));
}

TEST_F(BtcriverTest, ParameterLinesClampAndSave) {
    rows({"1"});
    struct Case {
        const char* line;
        int32_t red, green, blue;
    } cases[] = {
        {"red,300", 255, 5, 5},       {"green_level,-5", 5, 0, 5}, {"  blue , 17 ", 5, 5, 17},
        {"Red_level,9", 9, 5, 5},     {"red_level", 0, 5, 5},      {"redd,9", 5, 5, 5},
        {"GREEN,x", 5, 0, 5},         {"blue_level,44,1", 5, 5, 44},
    };
    for (const Case& c : cases) {
        BtcriverState s = fresh(0);
        s.red_level = s.green_level = s.blue_level = 5;
        parse(s, c.line);
        EXPECT_EQ(s.red_level, c.red) << c.line;
        EXPECT_EQ(s.green_level, c.green) << c.line;
        EXPECT_EQ(s.blue_level, c.blue) << c.line;
    }
    BtcriverState s = fresh(0);
    parse(s, "red,300");
    parse(s, "green,1");
    EXPECT_EQ(save_lines(btcriver_source, &s), (std::vector<std::string>{"red_level,255", "green_level,1", "blue_level,0"}));
}

TEST_F(BtcriverTest, KeysAndControllersSetTheTemplateLevels) {
    rows({"1"});
    BtcriverState slot = fresh(0);
    key(btcriver_source, 1, &slot, 'E');
    EXPECT_EQ(btcriver_state.red_level, 128);
    EXPECT_EQ(slot.red_level, 0) << "the slot's copy keeps its own level";
    key(btcriver_source, 1, &slot, 'G');
    key(btcriver_source, 1, &slot, 'X');
    EXPECT_EQ(btcriver_state.green_level, 255);
    EXPECT_EQ(btcriver_state.blue_level, 64);
    key(btcriver_source, 1, &slot, 'Q', true);
    key(btcriver_source, 1, &slot, 'H');
    EXPECT_EQ(btcriver_state.red_level, 128);

    // Controllers of the call's channel's group: +3 adds 24, 48 with left Ctrl; not clamped.
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    e.midi_relative[2][0] = {3, 1};
    e.midi_relative[2][2] = {-2, 1};
    e.midi_relative[1][1] = {5, 1};  // another channel's group
    call(btcriver_source, MSG_INPUT, 2, &slot, nullptr, nullptr, 0, &e);
    EXPECT_EQ(btcriver_state.red_level, 152);
    EXPECT_EQ(btcriver_state.green_level, 255);
    EXPECT_EQ(btcriver_state.blue_level, 48);
    e.lctrl = e.ctrl = 1;
    for (int i = 0; i < 3; ++i) call(btcriver_source, MSG_INPUT, 2, &slot, nullptr, nullptr, 0, &e);
    EXPECT_EQ(btcriver_state.red_level, 152 + 3 * 48);
    EXPECT_EQ(btcriver_state.blue_level, 48 - 3 * 32);
}

TEST_F(BtcriverTest, DefaultsStartAPassAndKeepTheLevels) {
    rows({row_line(77, "", 0), row_line(78, "", 0)});
    btcriver_state.red_level = 3;
    btcriver_state.melody_note = 70;
    btcriver_state.fade_slots[5] = 1;
    btcriver_state.cursor = 1;
    const BtcriverState s = fresh(4000);
    EXPECT_EQ(s.red_level, 3);
    EXPECT_EQ(s.melody_note, 70);
    EXPECT_EQ(s.cursor, 0);
    EXPECT_EQ(s.pass_start, 4000);
    EXPECT_EQ(s.pass_base_time, 77);
    EXPECT_EQ(s.next_logo_at, 5000);
    EXPECT_EQ(s.melody_started, -1);
    for (int32_t v : s.fade_slots) EXPECT_EQ(v, -1);
    for (int32_t v : s.drum_started) EXPECT_EQ(v, -1);
    // Codes the source does not handle change nothing and still report the block.
    for (int message : {int(MSG_TICK), int(MSG_CLOSE), 12, 200}) {
        ModuleCall c;
        BtcriverState copy = s;
        c.state = &copy;
        btcriver_source(message, &c);
        EXPECT_EQ(c.state_block, &btcriver_state);
        EXPECT_EQ(c.state_size, int32_t(sizeof(BtcriverState)));
        EXPECT_EQ(copy.cursor, s.cursor);
    }
}

TEST_F(BtcriverTest, ADueRowDrawsDiscAndRingThenFadesAsTheDiscAlone) {
    reset(200, 150);
    rows({row_line(30, "", 2 * 100000000 + 50 * 1000000), row_line(60, "", 0)});
    btcriver_rows[0].x = 100, btcriver_rows[0].y = 75;
    BtcriverState s = fresh(1000);
    // Due strictly after the pass start.
    EXPECT_EQ(brightness(render(s, 0, 1000)), 0);
    EXPECT_EQ(s.cursor, 0);
    const std::vector<uint32_t> due = render(s, 0, 1001);
    EXPECT_EQ(s.cursor, 1);
    EXPECT_NEAR(reach(due, 100, 75), 50, 1) << "the ring of radius 50";
    const uint32_t full = due[75 * 200 + 100] & 255;
    EXPECT_GE(full, 0xF0u) << "the disc's middle at full strength";
    // A second later: the disc of radius 8 only, 10 pixels to the right, faded.
    const std::vector<uint32_t> later = render(s, 0, 2001);
    EXPECT_NEAR(reach(later, 110, 75), 8, 1);
    const uint32_t middle = later[75 * 200 + 110] & 255;
    EXPECT_GT(middle, 0u);
    EXPECT_LT(middle, full / 2);
    EXPECT_EQ(s.fade_shown_at[0], 1001);
    EXPECT_EQ(btcriver_rows[0].shown_at, 0) << "the shared row keeps no slot's time";
    // Five seconds after it was shown the slot is empty and nothing is drawn.
    EXPECT_EQ(brightness(render(s, 0, 6001)), 0);
    EXPECT_EQ(s.fade_slots[0], -1);
}

TEST_F(BtcriverTest, TwoSlotsKeepTheirOwnFades) {
    reset(200, 150);
    rows({row_line(0, "", 35 * 1000000), row_line(100, "", 0)});
    btcriver_rows[0].x = 60, btcriver_rows[0].y = 75;
    BtcriverState one = fresh(0);
    BtcriverState two = one;
    render(one, 0, 1);
    render(two, 3, 3000);
    // One shows the ring at age 4 s, two at age 1 s: their drifts differ by 30 pixels.
    const std::vector<uint32_t> a = render(one, 0, 4001), b = render(two, 3, 4001);
    EXPECT_NEAR(reach(a, 60 + 40, 75), 35, 1);
    EXPECT_NEAR(reach(b, 60 + 10, 75), 35, 1);
    EXPECT_LT(brightness(a), brightness(b)) << "the older fade is fainter";
}

TEST_F(BtcriverTest, RowsBeyondTheSixtyFourFadingSlotsShowInTheirDueFrameOnly) {
    reset(200, 150);
    std::vector<std::string> lines;
    for (int i = 0; i < 70; ++i) lines.push_back(row_line(i, "", 20 * 1000000));
    lines.push_back(row_line(500, "", 0));
    rows(lines);
    for (int i = 0; i < 70; ++i) btcriver_rows[i].x = i < 64 ? 30 : 150, btcriver_rows[i].y = 75;
    BtcriverState s = fresh(0);
    const std::vector<uint32_t> due = render(s, 0, 70000);
    EXPECT_EQ(s.cursor, 70);
    for (int k = 0; k < BTCRIVER_FADE_SLOTS; ++k) EXPECT_EQ(s.fade_slots[k], k);
    EXPECT_NE(due[75 * 200 + 150 + 20], 0u) << "the late rows' rings in their due frame";
    const std::vector<uint32_t> later = render(s, 0, 70100);
    EXPECT_NE(later[75 * 200 + 30 + 1 + 20], 0u) << "the first 64 fade";
    for (int32_t y = 0; y < 150; ++y)
        for (int32_t x = 120; x < 200; ++x) ASSERT_EQ(later[size_t(y) * 200 + x], 0u) << x << "," << y;
}

TEST_F(BtcriverTest, ThePassRestartsAfterTheLastRow) {
    rows({row_line(100, "", 0), row_line(101, "", 0)});
    BtcriverState s = fresh(0);
    render(s, 0, 500);
    EXPECT_EQ(s.cursor, 1);
    render(s, 0, 1200);
    EXPECT_EQ(s.cursor, 0);
    EXPECT_EQ(s.pass_start, 1200);
    EXPECT_EQ(s.pass_base_time, 100);
    render(s, 0, 1201);
    EXPECT_EQ(s.cursor, 1) << "row 0 again, counted from the restart";
    // Both rows were put into fading slots on the first pass.
    EXPECT_EQ(s.fade_slots[0], 0);
    EXPECT_EQ(s.fade_slots[1], 1);
    EXPECT_EQ(s.fade_slots[2], 0);
}

TEST_F(BtcriverTest, ChannelTwoSoundsEachRow) {
    rows({row_line(0, "", 3 * 100000000), row_line(1, "", 99 * 1000000), row_line(2, "", -99 * 1000000),
          row_line(3, "", 0, "", 2 * 100000000), row_line(50, "", 0)});
    record_notes();
    BtcriverState s = fresh(0);
    render(s, 2, 1);
    EXPECT_EQ(notes(), (Notes{{0x99, 36, 47}, {0x90, 72, 7}}));
    // r = 99 from voice 2 on: drum note 43 at 102, melodic 63 at 62, after the earlier note's
    // off (its 50 ms are over: the time-out sends it first).
    // 1000 ms on, the earlier notes' time-outs first, then r = 99 from voice 2 on: drum note
    // 43 at 102, melodic 63 at 62.
    render(s, 2, 1001);
    EXPECT_EQ(notes(), (Notes{{0x89, 36, 80}, {0x80, 72, 0}, {0x99, 43, 102}, {0x90, 63, 62}}));
    render(s, 2, 1020);
    EXPECT_EQ(notes(), Notes{});
    // A negative ring value: the ring draws nothing and the velocities clamp at 0.
    render(s, 2, 2001);
    EXPECT_EQ(notes(), (Notes{{0x89, 43, 80}, {0x80, 63, 0}, {0x99, 43, 0}, {0x90, 60 + (-99 & 15), 0}}));
    // value_b's hundreds of millions: voice 0 with qb, then voice 5 with r (0).
    render(s, 2, 3001);
    EXPECT_EQ(notes(), (Notes{{0x89, 43, 80}, {0x80, 73, 0}, {0x99, 36, 41}, {0x90, 62, 1}, {0x99, 37, 40},
                              {0x80, 62, 0}, {0x90, 60, 0}}));
}

TEST_F(BtcriverTest, BusyVoicesTimeOutsAndOtherChannels) {
    rows({row_line(0, "", 3 * 100000000), row_line(50, "", 0)});
    record_notes();
    time_now = 10;
    BtcriverState s = fresh(10);
    std::fill(std::begin(s.drum_started), std::end(s.drum_started), 5);
    s.melody_started = 9, s.melody_note = 61;
    const BtcriverState before = s;
    btcriver_play_value(s, 0, 12);
    EXPECT_EQ(notes(), (Notes{{0x89, 36, 80}, {0x99, 36, 80}}));
    EXPECT_EQ(s.melody_started, before.melody_started);
    EXPECT_EQ(s.melody_note, 61);
    // Channel 0 draws the row and sends only the note-offs of sounding voices.
    render(s, 0, 59);
    EXPECT_EQ(notes(), Notes{}) << "the melodic note sounds until more than 50 ms";
    render(s, 0, 60);
    EXPECT_EQ(notes(), (Notes{{0x80, 61, 0}}));
    render(s, 0, 605);
    EXPECT_EQ(notes(), Notes{}) << "the drums sound until more than 600 ms";
    render(s, 0, 606);
    Notes offs;
    for (int i = 0; i < BTCRIVER_VOICES; ++i) offs.push_back({0x89, btcriver_drum_notes[i], 80});
    EXPECT_EQ(notes(), offs);
    EXPECT_EQ(s.cursor, 1);
}

TEST_F(BtcriverTest, TheLogoFlashesOnChannelOne) {
    reset(64, 48);
    load({{"btcriver\\data.csv", text_bytes("100\n200\n")},
          {"btcriver\\logo.tga", tga_bytes(8, 4, 2, [](int32_t, int32_t) { return 0x00C8C8C8u; })}});
    ASSERT_EQ(btcriver_logo.width, 8);
    record_notes();
    BtcriverState s = fresh(0);
    EXPECT_EQ(brightness(render(s, 1, 1000)), 0) << "not before one second";
    const std::vector<uint32_t> f = render(s, 1, 1001);
    EXPECT_EQ(f[0], 0x646464u) << "the logo added at level 128";
    EXPECT_EQ(f[8], 0u);
    EXPECT_EQ(notes(), (Notes{{0x99, 49, 103}, {0x90, 68, 127}}));
    EXPECT_GE(s.next_logo_at, 1001 + 5000);
    EXPECT_LE(s.next_logo_at, 1001 + 5000 + 327670);
    EXPECT_EQ(brightness(render(s, 1, 1002)), 0) << "one frame only";
    // The next flash with voice 9 still sounding takes voice 10; with both, the fallback pair.
    s.next_logo_at = 1002;
    render(s, 1, 1003);
    EXPECT_EQ(notes(), (Notes{{0x99, 51, 103}, {0x80, 68, 0}, {0x90, 68, 127}}));
    s.next_logo_at = 1003;
    render(s, 1, 1004);
    EXPECT_EQ(notes(), (Notes{{0x89, 36, 80}, {0x99, 36, 80}}));
    // Other channels never flash.
    BtcriverState other = fresh(0);
    EXPECT_EQ(brightness(render(other, 2, 1001)), 0);
}

TEST_F(BtcriverTest, ANullOutputAndForeignStatesAreSafe) {
    rows({row_line(0, "", 3 * 100000000), row_line(1, "", 0)});
    // No output opened: the notes go nowhere.
    BtcriverState s = fresh(0);
    render(s, 2, 5);
    EXPECT_EQ(s.drum_started[0], 5);
    // A state whose indices and times came from elsewhere.
    BtcriverState odd = s;
    odd.cursor = 1 << 30;
    std::fill(std::begin(odd.fade_slots), std::end(odd.fade_slots), 99999);
    odd.fade_slots[3] = -77;
    odd.fade_shown_at[0] = INT32_MIN;
    odd.pass_start = INT32_MIN;
    odd.drum_started[2] = INT32_MAX;
    render(odd, 2, INT32_MAX);
    for (int32_t v : odd.fade_slots) EXPECT_EQ(v, -1);
}

TEST_F(BtcriverTest, ThePanelIsTheBlackPageWithThreeFaders) {
    rows({"1"});
    for (int round = 0; round < 2; ++round) {
        ModuleCall c;
        btcriver_source(MSG_GUI, &c);
        ASSERT_EQ(c.gui_page, &btcriver_panel);
        EXPECT_STREQ(btcriver_panel.title, "BLACK");
        EXPECT_EQ(btcriver_panel.bound, 0);
        std::vector<std::vector<int32_t>> cells;
        for (GuiWidget* w = btcriver_panel.widgets; w; w = w->next) cells.push_back({w->type, w->x, w->y});
        EXPECT_EQ(cells, (std::vector<std::vector<int32_t>>{{7, 0, 0}, {0, 1, 0}, {0, 7, 0}, {0, 13, 0}}));
    }
    const auto* red = static_cast<GuiFaderDesc*>(btcriver_panel.widgets->next->descriptor);
    EXPECT_EQ(red->value, &btcriver_state.red_level);
    EXPECT_STREQ(red->label, "  r");
    EXPECT_EQ(red->width, 5);
    EXPECT_EQ(red->max, 255);
    page_reset(btcriver_panel);
}
}  // namespace
