// The show's source: the show time from its parameters, parameter lines and their saved
// form, the held picture for other slots, the copy into frames of other sizes, the map feed.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/gfxlib_init.h"
#include "mixer/mixer.h"
#include "orvek_fixture.h"

namespace {
// Runs the orvek source against a fake scene and checks the times it computes, the states it
// parses and saves, and the pixels it writes. The source keeps its block, held picture and slot
// origins in globals, so each test starts with these cleared, the clock at 0 and the screen at the
// show's size. The fader maps are not part of that reset, and the test that changes them puts them
// back itself.
class Orvek : public ::testing::Test {
protected:
    void SetUp() override {
        time_now = 0;
        screen_width = SHOW_WIDTH;
        screen_height = SHOW_HEIGHT;
        // MSG_DEFAULTS leaves some fields of the block alone, such as the shift and the pause, so
        // without this a value from one test would show up in the next.
        orvek_block = OrvekState{};
        orvek_held = OrvekHeld{};
        for (auto& origin : orvek_slot_origins) origin = 0;
    }
    void TearDown() override {
        screen_width = 640;
        screen_height = 480;
        time_now = 0;
    }
    // Applies the lines in the order given, on top of the defaults. The order counts, because "fx"
    // resets the time window and would undo a shift set before it. The clock is read on the way,
    // so time_now must be set before the call.
    static OrvekState parsed(std::initializer_list<const char*> lines, int slot = 0) {
        OrvekState s = orvek_defaults(slot);
        for (const char* line : lines) orvek_call(MSG_PARSE, slot, s, nullptr, line);
        return s;
    }
};
}  // namespace

TEST_F(Orvek, SceneTimeFromTheClockAndTheWindow) {
    struct Case {
        const char* what;
        std::vector<const char*> lines;
        int32_t origin;  // set after parsing
        int32_t now;
        int32_t ms;
    } cases[] = {
        {"defaults, 45 s in", {}, 0, 45000, 15000},
        {"defaults, 30 s in", {}, 0, 30000, 30000},
        {"defaults, 60 s in: the minute starts again", {}, 0, 60000, 0},
        {"fx 3 starts at 90 s", {"fx,3"}, 0, 0, 90000},
        {"fx 3 runs to 150 s", {"fx,3"}, 0, 59999, 149999},
        {"fx 3 restarts after a minute", {"fx,3"}, 0, 60000, 90000},
        {"shift 50000, wrap 10", {"time_shift,50000", "time_wrap,10"}, 0, 5000, 25000},
        {"double speed", {"speed,2000"}, 0, 10000, 20000},
        {"time sine of period 0 is still", {"time_per,0", "time_amp,5000", "time2_per,0"}, 0, 7000, 7000},
        {"wrap 0 never divides", {"time_wrap,0", "time_shift,1000"}, 0, 50000, 21000},
        {"engine time before the origin", {}, 20000, 5000, 15000},
        {"a wrapping clock product", {"speed,2000000000", "speed_mul,7"}, 0, 59999, -1},
    };
    // The scene time starts at fx * 30000 ms, so fx 3 begins at 90000 and reaches 90000 + 59999 =
    // 149999. With fx 0 the expected times past 30000 drop by 30000: 45000 gives 15000, and a
    // 50000 shift plus 5000 gives 55000 - 30000 = 25000. Exactly 30000 stays as it is.
    for (const Case& c : cases) {
        OrvekState s = orvek_defaults(0);
        for (const char* line : c.lines) orvek_call(MSG_PARSE, 0, s, nullptr, line);
        s.origin = c.origin;
        const OrvekTimes times = orvek_times(s, c.now);
        // A negative ms marks a case where only the range is checked. There the speed product,
        // 2000000000 * 7, does not fit in 32 bits, yet the time must still land in 0 to 29999.
        if (c.ms >= 0)
            EXPECT_EQ(times.ms, c.ms) << c.what;
        else
            EXPECT_TRUE(times.ms >= 0 && times.ms < 30000) << c.what << " " << times.ms;
    }
}

TEST_F(Orvek, PauseHoldsTheTimeWhileTheSlidersMove) {
    OrvekState s = parsed({"fx,2", "time_shift,12000", "slider1,512", "sld1_per,1000", "sld1_amp,1024"});
    s.pause = 1;
    // While paused the clock adds nothing, so both calls give 2 * 30000 + 12000 = 72000. The
    // slider sine still follows the engine time: 250 is a quarter of its 1000 ms period, and 40000
    // is 40 whole periods, where the sine is 0. Slider and amplitude count in 1024ths, so 512
    // reads as 0.5.
    const OrvekTimes a = orvek_times(s, 250), b = orvek_times(s, 40000);
    EXPECT_EQ(a.ms, 72000);
    EXPECT_EQ(b.ms, 72000);
    EXPECT_NEAR(a.sv[0], 0.5 + 1.0, 1e-6);  // a quarter period in: the sine is 1
    EXPECT_NEAR(b.sv[0], 0.5, 1e-6);
    s.sld1_per = 0;  // no division by zero: a still sine
    EXPECT_NEAR(orvek_times(s, 250).sv[0], 0.5, 1e-9);
}

TEST_F(Orvek, ParameterLinesClampAndRestartTheClock) {
    time_now = 4000;
    OrvekState s = parsed({"fader_ch,7", "time_shift,200000", "fx,-1", "fader_ch_inv,off"});
    EXPECT_EQ(s.fader_ch, 3);
    EXPECT_EQ(s.fx, 0);
    EXPECT_EQ(s.time_shift, 0);  // "fx" resets the window after the shift was clamped
    EXPECT_EQ(s.time_wrap, 60);
    EXPECT_EQ(s.origin, 4000);
    EXPECT_EQ(s.fader_ch_inv, 0);
    s = parsed({"time_shift,200000", "fader_ch_inv,on", "time_wrap,999", "unknown,5"});
    EXPECT_EQ(s.time_shift, 128000);
    EXPECT_EQ(s.fader_ch_inv, 1);
    EXPECT_EQ(s.time_wrap, 255);
    // "keep_time" then "fx": the clock runs on from the origin this slot rendered last.
    orvek_slot_origins[2] = 1234;
    // Moves the clock away from the stored origin, so the two can be told apart: a restarted clock
    // would give 50000 here.
    time_now = 50000;
    s = parsed({"keep_time", "fx,5"}, 2);
    EXPECT_EQ(s.fx, 5);
    EXPECT_EQ(s.origin, 1234);
}

TEST_F(Orvek, SaveParseSaveGivesTheSameLines) {
    OrvekState s = parsed({"keep_time", "fx,4", "time_wrap,12", "fader_ch,2", "fader_ch_inv,1", "time_shift,777",
                           "slider1,-3", "slider4,900", "sld2_per,333", "sld3_amp,44", "time_per,5", "time2_amp,-6",
                           "speed,1500", "scratch,-9", "speed_mul,3"});
    const std::vector<std::string> first = orvek_save_lines(s);
    ASSERT_EQ(first.size(), 23u);
    // keep_time and fx have to come before the window lines. Parsing "fx" resets the shift and the
    // wrap, so a later "fx" would wipe the values just read back.
    EXPECT_EQ(first[0], "keep_time");
    EXPECT_EQ(first[1], "fx,4");
    EXPECT_EQ(first[2], "time_wrap,12");
    EXPECT_EQ(first[5], "time_shift,777");
    EXPECT_EQ(first.back(), "speed_mul,3");
    OrvekState again = orvek_defaults(0);
    for (const std::string& line : first) orvek_call(MSG_PARSE, 0, again, nullptr, line.c_str());
    EXPECT_EQ(orvek_save_lines(again), first);
    s.keep_time = 0;
    // One line fewer, since keep_time is written only when it is set.
    EXPECT_EQ(orvek_save_lines(s).size(), 22u);
}

TEST_F(Orvek, DefaultsKeepWhatTheyDoNotReset) {
    OrvekState s{};
    // Preset in the module's block and not in s, because that is where the defaults are written.
    orvek_block.time_shift = 5000;
    orvek_block.sld2_amp = 77;
    orvek_block.pause = 1;
    orvek_block.fader_ch_inv = 1;
    orvek_block.fx = 9;
    time_now = 321;
    orvek_call(MSG_DEFAULTS, 0, s);
    EXPECT_EQ(orvek_block.time_shift, 5000);
    EXPECT_EQ(orvek_block.sld2_amp, 77);
    EXPECT_EQ(orvek_block.pause, 1);
    EXPECT_EQ(orvek_block.fader_ch_inv, 1);
    EXPECT_EQ(orvek_block.fx, 0);
    EXPECT_EQ(orvek_block.origin, 321);
    EXPECT_EQ(orvek_block.speed, 1000);
    EXPECT_EQ(orvek_held.pending, 0);
    // Every message ends by naming the module's block, whatever it was.
    for (int message : {int{MSG_LOAD}, int{MSG_TICK}, int{MSG_UNLOAD}, int{MSG_GUI}, 200}) {
        ModuleCall call;
        call.state = &s;
        orvek_source(message, &call);
        EXPECT_EQ(call.state_block, &orvek_block);
        EXPECT_EQ(call.state_size, static_cast<int32_t>(sizeof(OrvekState)));
    }
}

TEST_F(Orvek, SlotZeroRendersTheSceneAndTheHeldPicture) {
    FakeShowPart part;
    ShowPartInstall install(&part);
    std::vector<uint32_t> frame0(SHOW_WIDTH * SHOW_HEIGHT, 0xabababab), frame1 = frame0;
    OrvekState s0 = parsed({"fx,2"}), s1 = parsed({"fx,7"}, 1);
    EXPECT_EQ(orvek_held.pending, 1);  // the slot-1 reset asks for a held picture
    time_now = 1000;
    // Slot 1 draws no scene itself. It leaves its time, 7 * 30000 + 1000 = 211000 ms, for slot 0
    // to render, and shows whatever picture is held so far.
    orvek_call(MSG_RENDER, 1, s1, frame1.data());
    EXPECT_EQ(orvek_held.time_ms, 211000);
    EXPECT_EQ(frame1[0], 0u);  // nothing held yet: black
    part.fill = 0x00445566;
    orvek_call(MSG_RENDER, 0, s0, frame0.data());
    // One render for slot 0's own time, then one for the time slot 1 asked for. The assertion
    // stops the test before the two list entries are read if either is absent.
    ASSERT_EQ(part.renders, 2);
    EXPECT_FLOAT_EQ(part.show_times[0], 61.0f);
    EXPECT_FLOAT_EQ(part.show_times[1], 211.0f);
    EXPECT_EQ(frame0[0], 0x00445566u);
    EXPECT_EQ(frame0.back(), 0x00445566u);
    orvek_call(MSG_RENDER, 1, s1, frame1.data());
    EXPECT_EQ(frame1[12345], 0x00445566u);
    // Rendering records the slot's origin, which a later "keep_time" followed by "fx" picks up.
    EXPECT_EQ(orvek_slot_origins[1].load(), s1.origin);
    // Closing the other slot ends the second render.
    orvek_call(MSG_CLOSE, 1, s1);
    EXPECT_EQ(orvek_held.pending, 0);
    orvek_call(MSG_RENDER, 0, s0, frame0.data());
    EXPECT_EQ(part.renders, 3);
}

TEST_F(Orvek, WithoutASceneTheFrameIsBlack) {
    ShowPartInstall install(nullptr);
    // The filler is not black, so zeros prove that the frame was written.
    std::vector<uint32_t> frame(SHOW_WIDTH * SHOW_HEIGHT, 0xabababab);
    OrvekState s = orvek_defaults(0);
    orvek_call(MSG_RENDER, 0, s, frame.data());
    EXPECT_EQ(frame[0], 0u);
    EXPECT_EQ(frame.back(), 0u);
}

TEST_F(Orvek, OtherScreenSizesGetThePictureScaledIntoTheFrame) {
    FakeShowPart part;
    ShowPartInstall install(&part);
    part.fill = 0xff204060;
    // The scaler's weights have to exist before a frame of another size is rendered.
    gfx_bilinear_weights_build();
    for (auto size : {std::pair{64, 36}, std::pair{1920, 1080}, std::pair{2, 2}}) {
        screen_width = size.first;
        screen_height = size.second;
        // The 16 extra words keep their filler unless the scaler runs past the end of the frame.
        std::vector<uint32_t> frame(size_t(size.first) * size.second + 16, 0xabababab);
        OrvekState s = orvek_defaults(0);
        orvek_call(MSG_RENDER, 0, s, frame.data());
        // The scaler's weights sum to 252..255 of 256: each byte within a few steps.
        for (size_t i = 0; i < frame.size() - 16; ++i)
            for (int shift : {0, 8, 16, 24})
                ASSERT_NEAR(int(frame[i] >> shift & 255), int(0xff204060u >> shift & 255), 4) << i;
        EXPECT_EQ(frame[frame.size() - 16], 0xababababu);  // nothing written past the frame
    }
}

TEST_F(Orvek, MapFeedTakesOneByteComplementedUnlessKept) {
    const uint32_t frame[4] = {0x00112233, 0xff0000ff, 0x80ff0000, 0x12345678};
    uint8_t map[4] = {};
    // Byte 2 is bits 16 to 23: 0x00112233 gives 0x11, stored as 255 - 17 = 238.
    orvek_map_feed(frame, 4, 2, false, map);  // red, complemented
    EXPECT_EQ(map[0], 255 - 0x11);
    EXPECT_EQ(map[1], 255);
    EXPECT_EQ(map[2], 0);
    orvek_map_feed(frame, 4, 2, true, map);
    EXPECT_EQ(map[3], 0x34);
    orvek_map_feed(frame, 4, 7, true, map);  // 7 % 4: alpha
    EXPECT_EQ(map[1], 0xff);
    EXPECT_EQ(map[2], 0x80);
}

TEST_F(Orvek, RenderFeedsTheFaderMapAfterItsSlotAndSkipsMissingMaps) {
    FakeShowPart part;
    ShowPartInstall install(&part);
    part.fill = 0x00405060;
    const int saved_count = fader_map_count;
    FaderMap& entry = fader_maps[1];
    const FaderMap saved = entry;
    // Both buffers start at 7, which differs from the fed value 255 - 64 = 191, so a skipped write
    // is visible.
    std::vector<uint8_t> map(size_t(SHOW_WIDTH) * SHOW_HEIGHT, 7), thumb(32 * 24, 7);
    entry.map = Picture{PICTURE_GREY, SHOW_WIDTH, SHOW_HEIGHT, map.data()};
    entry.thumbnail = Picture{PICTURE_GREY, 32, 24, thumb.data()};
    std::vector<uint32_t> frame(size_t(SHOW_WIDTH) * SHOW_HEIGHT, 0);
    OrvekState s = parsed({"fader_ch,2"});

    fader_map_count = 1;  // map 1 not loaded: nothing written
    orvek_call(MSG_RENDER, 0, s, frame.data());
    EXPECT_EQ(map[0], 7);

    fader_map_count = 2;  // slot 0 feeds map 1: red 0x40, complemented
    orvek_call(MSG_RENDER, 0, s, frame.data());
    EXPECT_EQ(map[0], 255 - 0x40);
    EXPECT_EQ(map.back(), 255 - 0x40);
    EXPECT_EQ(thumb[0], 255 - 0x40);

    entry.map.width = SHOW_WIDTH / 2;  // a map of another size is never written
    // Refilled, because the feed before this left 191 in the map.
    std::fill(map.begin(), map.end(), 7);
    orvek_call(MSG_RENDER, 0, s, frame.data());
    EXPECT_EQ(map[0], 7);

    // The entry points into this test's own vectors, so it must be put back before they are
    // destroyed.
    entry.map = saved.map;
    entry.thumbnail = saved.thumbnail;
    fader_map_count = saved_count;
}
