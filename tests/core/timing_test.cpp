// Engine clocks: fixed and timer steps, seek and resync, the beat clock and tap tempo, the
// order of the engine tick, Print Screen, the loop jump and the spectrum.
#include "core/timing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "platform/audio.h"
#include "platform/clock.h"
#include "tests/core/module_fixture.h"

namespace {

std::vector<std::string> calls;

class TimingTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset();
        calls.clear();
        engine_options.fps_video = 25;
    }
    void TearDown() override {
        clock_use_real();
        engine_test_reset();
    }
    // The timer at `start`, the engine started then.
    static void start_timer(uint32_t start, uint32_t step) {
        clock_use_fixed(start, step);
        time_start();
    }
};

TEST_F(TimingTest, FixedStepsAdvanceByWholeVideoFrames) {
    struct Case {
        int32_t fps;
        bool by_avi;  // AVI recording instead of "fps25"
        int32_t after_ten;
    } cases[] = {
        {25, false, 400}, {25, true, 400}, {30, false, 333}, {60, false, 166}, {1000, false, 10}, {1, false, 10000},
    };
    for (const Case& c : cases) {
        engine_test_reset();
        start_timer(5000, 7);  // the timer moves, and must not matter
        engine_options.fps_video = c.fps;
        engine_options.fixed_step_mode = c.by_avi ? 0 : 1;
        saveavi_on = c.by_avi ? 1 : 0;
        time_now = 1000;
        time_now_exact = 1000.0;
        for (int frame = 0; frame < 10; ++frame) {
            time_step();
            engine_tick();
            clock_step();
        }
        EXPECT_EQ(time_now.load(), 1000 + c.after_ten) << "fps " << c.fps << " avi " << c.by_avi;
        EXPECT_EQ(time_real.load(), c.after_ten) << "fps " << c.fps;
    }
}

TEST_F(TimingTest, TimerStepsFollowTheClockFromTheFirstStep) {
    // Start just before the 32-bit timer wraps: show time and real time run on through it.
    start_timer(0xFFFFFFF0u, 16);
    time_base = 3000;
    clock_step();
    time_step();  // takes the origin now: no time has passed yet for the show
    EXPECT_EQ(time_origin.load(), static_cast<int32_t>(0x00000000u));
    EXPECT_EQ(time_now.load(), 3000);
    EXPECT_EQ(time_real.load(), 16);
    engine_tick();
    for (int frame = 1; frame <= 3; ++frame) {
        clock_step();
        time_step();
        EXPECT_EQ(time_delta.load(), 16);
        EXPECT_EQ(time_now.load(), 3000 + 16 * frame);
        EXPECT_EQ(time_real.load(), 16 + 16 * frame);
        EXPECT_EQ(time_now_exact, time_now.load());
        engine_tick();
    }
}

// The show clock holds at the ends of its range, however long the set runs or far it was
// sent, by the timer and in fixed steps; each frame still takes its step, and a seek back
// runs on from there.
TEST_F(TimingTest, TheShowClockHoldsWithinItsRange) {
    struct Case {
        const char* name;
        bool fixed;          // fixed steps of 40 ms, else the timer moving `step` a frame
        uint32_t step;       // timer ms a frame
        int32_t from;        // show time seeked to before the frames
        int frames;
        int32_t held;        // the show time after them
        int32_t last_delta;  // the step of the last frame
    } cases[] = {
        {"100 hours in, by the timer", false, 40, SHOW_TIME_MAX - 100, 10, SHOW_TIME_MAX, 40},
        {"100 hours in, in fixed steps", true, 0, SHOW_TIME_MAX - 100, 10, SHOW_TIME_MAX, 40},
        {"24.8 days in one stretch of the timer", false, 0x80000010u, 0, 1, SHOW_TIME_MAX, INT32_MAX},
        {"two stretches of 20 days", false, 20u * 86400000u, 0, 2, SHOW_TIME_MAX, 20 * 86400000},
        {"seeked to the end (goto,+2147480000)", false, 40, SHOW_TIME_MAX, 400, SHOW_TIME_MAX, 40},
        {"seeked below 0", false, 40, -1000, 1, 0, 40},
        {"seeked below 0, in fixed steps", true, 0, -1000, 1, 0, 40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        engine_test_reset();
        engine_options.fps_video = 25;
        engine_options.fixed_step_mode = c.fixed ? 1 : 0;
        start_timer(5000, c.step);
        time_step();  // takes the timer's origin
        engine_tick();
        time_seek(c.from);
        time_prev = c.from;  // the frame before was one step
        for (int frame = 0; frame < c.frames; ++frame) {
            clock_step();
            time_step();
            EXPECT_GE(time_now.load(), SHOW_TIME_MIN);
            EXPECT_LE(time_now.load(), SHOW_TIME_MAX);
            engine_tick();
        }
        EXPECT_EQ(time_now.load(), c.held);
        EXPECT_EQ(time_delta.load(), c.last_delta);
        if (c.step <= 1000 && c.from >= 0) {
            EXPECT_FLOAT_EQ(engine_options.fps_current, 25.0f);
        }
        // Sent back, the clock runs on from there.
        time_seek(10000);
        clock_step();
        time_step();
        EXPECT_EQ(time_now.load(), show_time_clamp(10000 + int64_t{c.fixed ? 40u : c.step}));
    }
}

TEST_F(TimingTest, SeekKeepsTheLastStepAndResyncMakesOneFrame) {
    start_timer(100, 0);
    time_now = 5000;
    time_prev = 4980;
    time_seek(10000);
    EXPECT_EQ(time_now.load(), 10000);
    EXPECT_EQ(time_prev.load(), 9980);
    EXPECT_EQ(time_origin.load(), 100);
    clock_use_fixed(107, 0);  // 7 ms pass before the next frame
    time_step();
    EXPECT_EQ(time_delta.load(), 27);
    EXPECT_EQ(time_now.load(), 10007);

    // A backward step never gives a negative delta.
    time_now = 100;
    time_prev = 500;
    time_base = 100;
    time_origin = 107;
    time_step();
    EXPECT_EQ(time_delta.load(), 0);

    // Timer mode: the next frame is one video frame long and the origin is taken anew.
    time_now = 2000;
    time_resync();
    EXPECT_EQ(time_prev.load(), 1960);
    EXPECT_EQ(time_base.load(), 2000);
    EXPECT_EQ(time_origin.load(), -1);
    time_step();
    EXPECT_EQ(time_delta.load(), 40);

    // Fixed-step mode: the carry restarts from the show time.
    engine_options.fixed_step_mode = 1;
    time_now_exact = 12.5;
    time_resync();
    EXPECT_EQ(time_now_exact, 2000.0);
    EXPECT_FLOAT_EQ(engine_options.fps_current, 25.0f);
}

TEST_F(TimingTest, EngineTickRunsItsStepsInOrderAndMeasuresTheFrame) {
    engine_hooks.control.records_log_module_position = [] { calls.push_back("module_position"); };
    engine_hooks.midi.midi_mapper_tick = [] { calls.push_back("midi"); };
    engine_hooks.control.records_log_mixer_changes = [] { calls.push_back("mixer_changes"); };
    engine_hooks.control.triggers_fire = [](int type) { calls.push_back("triggers " + std::to_string(type)); };
    engine_hooks.control.records_play = [](int32_t t) { calls.push_back("play " + std::to_string(t)); };
    engine_hooks.mixer.mixer_render_frame = [](int32_t step) { calls.push_back("render " + std::to_string(step)); };
    engine_hooks.tools.clipboard_tool_tick = [] { calls.push_back("paste"); };

    struct Case {
        int32_t music_kind;
        bool paste;
        int32_t prev, now;
        float fps;
        std::vector<std::string> calls;
    } cases[] = {
        {-1, false, 980, 1000, 50.0f, {"midi", "mixer_changes", "triggers 0", "play 1000", "render 20"}},
        {1, true, 1000, 1000, 1000.0f,
         {"module_position", "midi", "mixer_changes", "triggers 0", "play 1000", "render 20", "paste"}},
        {0, false, 960, 1000, 25.0f, {"midi", "mixer_changes", "triggers 0", "play 1000", "render 20"}},
    };
    for (const Case& c : cases) {
        calls.clear();
        music_kind = c.music_kind;
        clipboard_paste_pending = c.paste ? 1 : 0;
        time_prev = c.prev;
        time_now = c.now;
        time_delta = 20;
        engine_tick();
        EXPECT_EQ(calls, c.calls) << "music " << c.music_kind;
        EXPECT_FLOAT_EQ(engine_options.fps_current, c.fps);
        EXPECT_EQ(time_prev.load(), c.now);
        EXPECT_EQ(clipboard_paste_pending.load(), 0);
    }
}

TEST_F(TimingTest, EngineTickRunsTheQueuedSlotOperationAndEndsTheInputFrame) {
    engine_hooks.mixer.mixer_render_frame = [](int32_t) {};  // no frame buffers here
    mock_install(14);
    mock_install(15);
    ini_add_line("source_shifter");
    ini_add_line("source_render");
    ASSERT_TRUE(sources_load());
    slot_assign(0, 14);
    slot_assign(1, 15);

    slot_op_index = 1;
    slot_op_request[1] = SlotOpRequest{SLOT_OP_SWAP, 0, 0, 0, 1};
    slot_op_request[0] = SlotOpRequest{SLOT_OP_COPY, 0, 0, 0, 2};  // not the entry to run
    input_event.key = 'Q';
    input_event.scan = 16;
    input_event.event_type = INPUT_KEY_DOWN;
    engine_tick();
    EXPECT_EQ(source_slots[0].module.load(), 15);
    EXPECT_EQ(source_slots[1].module.load(), 14);
    EXPECT_EQ(slot_op_request[1].op, SLOT_OP_NONE);
    EXPECT_EQ(slot_op_request[0].op, SLOT_OP_COPY);
    EXPECT_EQ(source_slots[2].module.load(), -1);
    EXPECT_EQ(input_event.key, 0);
    EXPECT_EQ(input_event.event_type, INPUT_NONE);
    EXPECT_EQ(last_key, 'Q');
    EXPECT_EQ(last_scan, 16);

    slot_op_index = 0;
    engine_tick();
    EXPECT_EQ(source_slots[2].module.load(), 15);
    EXPECT_EQ(slot_op_request[0].op, SLOT_OP_NONE);
}

// Print Screen by the modifiers held: what happens and whether the request is used up.
TEST_F(TimingTest, PrintScreenActsByModifiers) {
    enum Effect { SCREEN, STATE, AVI_REFUSED, FIXED_ON, PENDING };
    struct Case {
        const char* name;
        uint8_t lctrl, rctrl, lalt, ralt;
        uint8_t recording;
        Effect effect;
    } cases[] = {
        {"none", 0, 0, 0, 0, 0, SCREEN},
        {"left ctrl", 1, 0, 0, 0, 0, AVI_REFUSED},
        {"left ctrl right alt", 1, 0, 0, 1, 0, AVI_REFUSED},
        {"left ctrl left alt", 1, 0, 1, 0, 0, STATE},
        {"right ctrl", 0, 1, 0, 0, 0, FIXED_ON},
        {"right ctrl while recording", 0, 1, 0, 0, 1, PENDING},
        {"left ctrl while recording", 1, 0, 0, 0, 1, PENDING},
        {"alt only", 0, 0, 1, 0, 0, PENDING},
        {"right alt only", 0, 0, 0, 1, 0, PENDING},
    };
    for (const Case& c : cases) {
        engine_test_reset();
        engine_options.fps_video = 25;
        gui_shown = 1;
        saveavi_on = c.recording;
        input_event.lctrl = c.lctrl;
        input_event.rctrl = c.rctrl;
        input_event.ctrl = c.lctrl || c.rctrl;
        input_event.lalt = c.lalt;
        input_event.ralt = c.ralt;
        input_event.alt = c.lalt || c.ralt;
        time_prev = 500;
        time_now = 520;
        printscreen_request = 1;
        engine_tick();
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printscreen_request.load(), c.effect == PENDING ? 1 : 0);
        EXPECT_EQ(gui_snap_screen_flag.load(), c.effect == SCREEN ? 1 : 0);
        EXPECT_EQ(gui_snap_state_flag.load(), c.effect == STATE ? 1 : 0);
        EXPECT_EQ(log_has("AVI recording is not available"), c.effect == AVI_REFUSED);
        EXPECT_EQ(saveavi_on.load(), c.recording);
        EXPECT_EQ(saveavi_frame_count.load(), 0);
        EXPECT_EQ(engine_options.fixed_step_mode, c.effect == FIXED_ON ? 1 : 0);
        // The one-frame requests are gone by the end of the tick.
        EXPECT_EQ(snap_screen_request.load(), 0);
        EXPECT_EQ(snap_state_request.load(), 0);
    }
}

// Requests of one frame, from any of their sources, are answered by one save of that frame,
// and the log says how many were merged into it; a request made after the answer is the next
// frame's.
int state_saves = 0, screen_saves = 0;
TEST_F(TimingTest, SnapshotRequestsOfOneFrameMakeOneSaveAndSayHowManyWereMerged) {
    const auto kept = engine_hooks.control;
    engine_hooks.control.state_snap_run = [](const char*) { ++state_saves; };
    engine_hooks.control.screen_snap_run = [] { ++screen_saves; };
    const struct {
        const char* name;
        int states, screens;
        const char* logged;  // nullptr: no merge line at all
    } cases[] = {
        {"one of each", 1, 1, nullptr},
        {"two states", 2, 0, "state_snap: 2 requests in one frame: merged into one save"},
        {"three screens", 0, 3, "screen_snap: 3 requests in one frame: merged into one save"},
        {"past the count's end", 300, 0, "state_snap: 255 requests in one frame: merged into one save"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log_reset_for_test();
        state_saves = screen_saves = 0;
        for (int i = 0; i < c.states; ++i) snap_ask(snap_state_request);
        for (int i = 0; i < c.screens; ++i) snap_ask(snap_screen_request);
        engine_tick();
        EXPECT_EQ(state_saves, c.states > 0 ? 1 : 0);
        EXPECT_EQ(screen_saves, c.screens > 0 ? 1 : 0);
        const std::vector<std::string> lines = log_recent_text(256);
        const auto merged = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
            return line.find("merged into one save") != std::string::npos;
        });
        EXPECT_EQ(merged, c.logged ? 1 : 0);
        if (c.logged) {
            EXPECT_TRUE(log_has(c.logged));
        }
        engine_tick();
        EXPECT_EQ(state_saves + screen_saves, (c.states > 0) + (c.screens > 0));
    }
    engine_hooks.control = kept;
}

TEST_F(TimingTest, LeftCtrlPrintScreenKeepsTheTimerClock) {
    start_timer(1000, 20);
    input_event.lctrl = input_event.ctrl = 1;
    time_step();
    printscreen_request = 1;
    engine_tick();
    EXPECT_EQ(saveavi_on.load(), 0);
    for (int frame = 0; frame < 3; ++frame) {
        clock_step();
        time_step();
        engine_tick();
    }
    EXPECT_EQ(time_now.load(), 60);  // still the timer's 20 ms, not fixed 40 ms video frames
}

TEST_F(TimingTest, RightCtrlPrintScreenTogglesFixedSteps) {
    start_timer(1000, 20);
    input_event.rctrl = input_event.ctrl = 1;
    time_step();
    clock_step();
    time_step();
    ASSERT_EQ(time_now.load(), 20);
    printscreen_request = 1;
    engine_tick();  // on: the carry starts from the show time
    EXPECT_EQ(engine_options.fixed_step_mode, 1);
    EXPECT_EQ(time_now_exact, 20.0);
    EXPECT_FLOAT_EQ(engine_options.fps_current, 25.0f);
    clock_step();
    time_step();
    EXPECT_EQ(time_now.load(), 60);
    printscreen_request = 1;
    engine_tick();  // off: one video frame long, then the timer again from a new origin
    EXPECT_EQ(engine_options.fixed_step_mode, 0);
    EXPECT_EQ(time_prev.load(), 20);
    EXPECT_EQ(time_base.load(), 60);
    EXPECT_EQ(time_origin.load(), -1);
    clock_step();
    time_step();
    EXPECT_EQ(time_now.load(), 60);
    EXPECT_EQ(time_delta.load(), 40);
}

TEST_F(TimingTest, LoopJumpsBackAndReplaysFromItsStart) {
    static int32_t unmarked;
    unmarked = -1;
    for (bool fixed : {false, true}) {
        engine_test_reset();
        engine_hooks.control.records_unmark_from = [](int32_t t) { unmarked = t; };
        engine_options.fps_video = 25;
        engine_options.fixed_step_mode = fixed ? 1 : 0;
        start_timer(7000, 20);
        loop_record.on = 1;
        loop_record.start = 200;
        loop_record.end = 1000;
        time_prev = 980;
        time_now = 1000;
        time_now_exact = 1000.0;
        engine_tick();
        EXPECT_EQ(unmarked, 200);
        EXPECT_EQ(time_base.load(), 200);
        EXPECT_EQ(time_origin.load(), 7000);
        EXPECT_EQ(time_prev.load(), 200);
        clock_step();
        time_step();
        EXPECT_EQ(time_now.load(), fixed ? 240 : 220) << "fixed " << fixed;
        unmarked = -1;
        engine_tick();
        EXPECT_EQ(unmarked, -1) << "the loop end is not reached again at once";
    }
}

TEST_F(TimingTest, BeatClockTicksAtTheTempo) {
    struct Case {
        int32_t tempo;
        int32_t real;
        double tick_ms;
        int32_t beat_count;
        double beat_time;
    } cases[] = {
        {90, 100, 27, 3, 81},
        {90, 81, 27, 2, 54},  // a boundary equal to the real time is not crossed yet
        {120, 100, 20, 4, 80},
        {999, 10, 2, 4, 8},
        {0, 5000, 2500, 1, 2500},  // a tempo of 0 (external clock) counts as 1
        {90, 10000000, 27, 370370, 9999990},
    };
    for (const Case& c : cases) {
        engine_test_reset();
        start_timer(0, 0);
        bpm = c.tempo;
        clock_use_fixed(static_cast<uint32_t>(c.real), 0);
        time_step();
        EXPECT_EQ(beat_tick_ms, c.tick_ms) << "bpm " << c.tempo;
        EXPECT_EQ(beat_count.load(), c.beat_count) << "bpm " << c.tempo << " real " << c.real;
        EXPECT_EQ(beat_tick.load(), c.beat_count % 24) << "bpm " << c.tempo << " real " << c.real;
        EXPECT_EQ(beat_time, c.beat_time) << "bpm " << c.tempo << " real " << c.real;
    }

    // The external clock drives the beat itself.
    engine_test_reset();
    start_timer(0, 0);
    bpm_sync_external = 1;
    clock_use_fixed(1000, 0);
    time_step();
    EXPECT_EQ(beat_count.load(), 0);
}

TEST_F(TimingTest, TapTempoAveragesWithTheRunningTempo) {
    struct Tap {
        int32_t real;
        int32_t bpm;
    };
    struct Case {
        const char* name;
        std::vector<Tap> taps;
    } cases[] = {
        {"first tap more than 10 s after start", {{12000, 90}, {12500, 105}, {13000, 112}}},
        {"a pause over 10 s rearms at the current tempo",
         {{12000, 90}, {12500, 105}, {30000, 105}, {30250, (240 + 105) / 2}}},
        {"first tap early in the run", {{2000, 90}, {2500, 105}}},
        {"slow taps", {{20000, 90}, {29000, (6 + 90) / 2}}},
    };
    for (const Case& c : cases) {
        engine_test_reset();
        bpm_reset();
        for (const Tap& tap : c.taps) {
            time_real = tap.real;
            beat_count = 77;
            bpm_tap();
            EXPECT_EQ(bpm.load(), tap.bpm) << c.name << " at " << tap.real;
        }
        EXPECT_EQ(beat_count.load(), c.taps.size() > 1 ? 0 : 77) << c.name;
        EXPECT_EQ(beat_time, c.taps.back().real) << c.name;
    }

    engine_test_reset();
    bpm_sync_external = 1;
    for (int32_t t : {12000, 12500}) {
        time_real = t;
        bpm_tap();
    }
    EXPECT_EQ(bpm.load(), 90);
}

TEST_F(TimingTest, BeatKeysNeedTheWindowsKey) {
    struct Case {
        uint8_t win, key;
        uint8_t external;
        int32_t beat_count;
    } cases[] = {
        {1, 'S', 0, 0},   // phase reset
        {0, 'S', 0, 50},
        {1, 'B', 1, 50},  // to the external clock
        {1, 'X', 0, 50},
    };
    for (const Case& c : cases) {
        engine_test_reset();
        beat_count = 50;
        input_event.win_down = c.win;
        input_event.key = c.key;
        bpm_key();
        EXPECT_EQ(bpm_sync_external.load(), c.external) << c.key;
        EXPECT_EQ(beat_count.load(), c.beat_count) << c.key;
    }
    // Back to the internal clock resets the beat and the tap sequence.
    bpm_sync_external = 1;
    beat_count = 9;
    tap_last = 1234;
    time_real = 500;
    bpm_sync_toggle();
    EXPECT_EQ(bpm_sync_external.load(), 0);
    EXPECT_EQ(beat_count.load(), 0);
    EXPECT_EQ(beat_time, 500.0);
    EXPECT_EQ(tap_last, 0);
}

TEST_F(TimingTest, SpectrumComesFromTheRecordingChannelOnly) {
    spectrum_data[3] = 0.5f;
    spectrum_data[300] = 7.0f;
    engine_tick();  // no recording: unchanged
    EXPECT_EQ(spectrum_data[3], 0.5f);

    ASSERT_TRUE(audio_record_init(AUDIO_DEVICE_MANUAL));
    const AudioHandle channel =
        audio_record_start(AUDIO_FREQUENCY, 1, [](AudioHandle, const void*, uint32_t, void*) { return true; }, nullptr);
    ASSERT_NE(channel, 0u);
    std::vector<int16_t> tone(1024);
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<int16_t>(16000 * std::sin(2 * 3.14159265358979 * 32 * static_cast<double>(i) / 512));
    audio_record_feed(tone.data(), tone.size());
    engine_tick();
    audio_record_free();
    EXPECT_GT(spectrum_data[32], 0.2f);
    EXPECT_LT(spectrum_data[3], 0.1f);
    EXPECT_EQ(spectrum_data[300], 7.0f);  // only the first 256 entries are written

    float lo, hi, range;
    spectrum_min_max(&lo, &hi, &range);
    EXPECT_EQ(hi, 7.0f);
    EXPECT_EQ(range, hi - lo);
    std::fill(std::begin(spectrum_data), std::end(spectrum_data), 1.5f);
    spectrum_data[1023] = -2.0f;
    spectrum_min_max(&lo, &hi, &range);
    EXPECT_EQ(lo, -2.0f);
    EXPECT_EQ(hi, 1.5f);
    EXPECT_EQ(range, 3.5f);
    EXPECT_EQ(get_spectrum(), spectrum_data);
}

}  // namespace
