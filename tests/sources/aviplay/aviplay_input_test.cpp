// The clip player's input: banks by digits and modifiers, clip keys, the clip commands with
// left Ctrl, their key-up ends, the collection file and scratching with the wheel.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <sstream>

#include "core/generator.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"
#include "tests/small_mount.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

// Feeds made-up keyboard, mouse and MIDI events to the clip player as MSG_INPUT and checks what
// they change in the slot state, the clip table and avi_list.txt. Keyboard tests go through press
// and key, which turn these modifier bits into event flags; the others fill an InputEvent
// themselves. SetUp loads five clips whose table order matters, because tests name them by index.
// Tests that run to their end send MSG_CLOSE for the clips they opened, ahead of the fixture's
// count of open handles.
enum : uint8_t { SHIFT = 1, LCTRL = 2, LALT = 4, RCTRL = 8, ALT_ONLY = 16 };

class AviplayInput : public AviplayTest {
protected:
    void SetUp() override {
        AviplayTest::SetUp();
        write_clip("a.avi", WIDTH, HEIGHT, 30);
        write_clip("b.avi", WIDTH, HEIGHT, 30);
        // Row order gives the indexes used below: 0 and 1 are Q in banks 0 and 12, 2 and 3 share Z
        // in bank 3, and 4 is W in bank 0, the one with a group. A row put in between would shift
        // them.
        write_list("0 q a.avi\n12 q b.avi\n3 z a.avi name=first\n3 z b.avi name=second\n0 w a.avi group=g\n");
        aviplay_load_lists();
        // A fatal failure in SetUp keeps the test body from running, so no test indexes a table of
        // another size.
        ASSERT_EQ(aviplay_clip_count, 5);
    }
    void key(AviplayState& s, int32_t kind, uint8_t code, uint8_t mods = 0, int slot = 0) {
        InputEvent e{};
        e.event_type = kind;
        e.key = code;
        e.shift = mods & SHIFT;
        e.lctrl = mods & LCTRL;
        e.rctrl = (mods & RCTRL) ? 1 : 0;
        // An event has a flag for either Ctrl beside the one for each side, and both must agree as
        // on a real keyboard. ALT_ONLY sets alt without lalt, to tell the general flag from the
        // left key.
        e.ctrl = (mods & (LCTRL | RCTRL)) ? 1 : 0;
        e.lalt = (mods & LALT) ? 1 : 0;
        e.alt = (mods & (LALT | ALT_ONLY)) ? 1 : 0;
        call(aviplay_source, MSG_INPUT, slot, &s, nullptr, nullptr, 0, &e);
    }
    void press(AviplayState& s, uint8_t code, uint8_t mods = 0) { key(s, INPUT_KEY_DOWN, code, mods); }
};

}  // namespace

TEST_F(AviplayInput, DigitsAndPlusMinusChooseTheBank) {
    // A digit picks the bank outright: 7 alone, 17 with left Ctrl, 27 with left Alt, 37 with both,
    // 47 with Shift and 57 with all three; other mixes leave the bank alone. Plus and minus step
    // by 1, or by 10 with left Ctrl, and wrap at 100: 3 - 10 gives 93 and 95 + 10 gives 5.
    const struct {
        int32_t bank;
        uint8_t code, mods;
        int32_t after;
    } cases[] = {
        {0, '7', 0, 7},          {0, '7', LCTRL, 17},         {0, '7', LALT, 27},      {0, '7', LCTRL | LALT, 37},
        {0, '7', SHIFT, 47},     {0, '7', LCTRL | LALT | SHIFT, 57}, {5, '7', RCTRL, 5}, {5, '7', LCTRL | SHIFT, 5},
        {3, '-', LCTRL, 93},     {95, '+', LCTRL, 5},         {0, '-', 0, 99},         {99, '+', 0, 0},
        {40, '-', SHIFT, 39},    {40, '+', RCTRL, 41},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bank << " " << c.code << " " << int(c.mods));
        AviplayState s = fresh_state();
        s.bank = c.bank;
        press(s, c.code, c.mods);
        EXPECT_EQ(s.bank, c.after);
    }
}

TEST_F(AviplayInput, AClipKeyOpensTheBanksClipsInTableOrder) {
    AviplayState s = fresh_state();
    press(s, 'Q');
    EXPECT_EQ(s.clip, 0);
    // Left Ctrl adds ten to the digit, so this is bank 12 and the next Q finds clip 1.
    press(s, '2', LCTRL);
    press(s, 'Q');
    EXPECT_EQ(s.clip, 1);
    s.bank = 3;
    press(s, 'Z');
    EXPECT_EQ(s.clip, clip_index("second"));  // both opened, the later row stays
    // Opening the second clip must have released the first, or its count would still be 1.
    EXPECT_EQ(aviplay_clips[clip_index("first")].use_count, 0);
    s.group_countdown = 5;
    press(s, 'Q', RCTRL);  // not a clip key with a Ctrl down
    EXPECT_EQ(s.clip, clip_index("second"));
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayInput, LeftCtrlCommandsChangeTheSlotAndTheClip) {
    AviplayState s = fresh_state();
    // Clips 0 and 4 are both named "a". The G step further down counts on clip 0, the one without
    // a group, being opened.
    send(MSG_PARSE, 0, s, "file,a");
    AviplayClip& c = aviplay_clips[s.clip];
    s.frame = 12;
    press(s, 'I', LCTRL);
    EXPECT_EQ(s.frame_start, 12);
    s.frame = 13;
    press(s, 'O', LCTRL);  // a window of two frames or less is refused
    EXPECT_EQ(s.frame_end, 29);
    s.frame = 20;
    // From 12 to 20 the window is long enough, so the end moves; the try at 13 left it at 29, the
    // last of 30 frames.
    press(s, 'O', LCTRL);
    EXPECT_EQ(s.frame_end, 20);
    press(s, 'Y', LCTRL);
    press(s, 'U', LCTRL);
    EXPECT_EQ(s.frame_start, 0);
    EXPECT_EQ(s.frame_end, 29);
    press(s, 'W', LCTRL);
    press(s, 'Q', LCTRL);
    press(s, 'T', LCTRL);
    press(s, 'X', LCTRL);
    EXPECT_EQ(s.rewind_forward, 250);
    EXPECT_EQ(s.rewind_backward, 500);
    EXPECT_EQ(s.rand_frame + s.mouse_pos, 2);
    key(s, INPUT_KEY_UP, 'W');  // released without left Ctrl: stays on
    EXPECT_EQ(s.rewind_forward, 250);
    for (uint8_t k : {'W', 'Q', 'T', 'X'}) key(s, INPUT_KEY_UP, k, LCTRL);
    EXPECT_EQ(s.rewind_forward + s.rewind_backward + s.rand_frame + s.mouse_pos, 0);
    press(s, 'P', LCTRL);
    press(s, 'L', LCTRL);
    EXPECT_EQ(c.pingpong, 1);
    EXPECT_EQ(c.loop, 0);
    // Deinterlacing doubles the clip's rate and switching it off must bring back the exact old
    // value, so the rate is kept before the first press.
    const double fps = c.fps;
    press(s, 'D', LCTRL);
    EXPECT_EQ(c.deinterlace, 1);
    EXPECT_EQ(c.fps, 2 * fps);
    press(s, 'D', LCTRL);
    EXPECT_EQ(c.fps, fps);
    press(s, 'G', LCTRL);  // the clip has no group
    EXPECT_EQ(s.group_countdown, 0);
    press(s, 'S', LCTRL);
    press(s, 'S', LCTRL);
    std::ifstream list("avi_list.txt", std::ios::binary);
    std::stringstream text;
    text << list.rdbuf();
    EXPECT_EQ(text.str(), "_ _ dat\\aviplay\\a.avi\n_ _ dat\\aviplay\\a.avi\n");
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayInput, AClipListThatCannotTakeTheLineKeepsItsLinesAndSaysWhy) {
    AviplayState s = fresh_state();
    send(MSG_PARSE, 0, s, "file,a");
    // The player writes avi_list.txt in the current folder, so each round moves into the small
    // mount and must find its way back.
    const std::filesystem::path home = std::filesystem::current_path();
    const std::string kept = "_ _ dat\\aviplay\\b.avi\n";
    for (const bool full : {true, false}) {
        SCOPED_TRACE(full ? "full" : "read-only");
        SmallMount here((home / "here").string());
        if (!here.ok) GTEST_SKIP() << here.why;
        ASSERT_TRUE(here.put("avi_list.txt", kept));
        // The old list goes in before the mount is filled or made read-only, as afterwards it
        // could not be written.
        ASSERT_TRUE(full ? here.fill() : here.read_only());
        std::filesystem::current_path(here.path);
        // Counting first limits the comparison to lines logged by this one key press, so an extra
        // message fails the test too.
        const size_t before = log_count();
        press(s, 'S', LCTRL);
        const std::vector<std::string> lines = log_recent_text(log_count() - before);
        // Goes home before the checks, and so before the mount object ends with this round of the
        // loop.
        std::filesystem::current_path(home);
        EXPECT_EQ(lines, std::vector<std::string>{std::string("aviplay: can't add to avi_list.txt: ") +
                                                  (full ? "No space left on device" : "Read-only file system") +
                                                  ", the list is kept as it was"});
        std::ifstream list(here.path + "/avi_list.txt", std::ios::binary);
        std::stringstream text;
        text << list.rdbuf();
        EXPECT_EQ(text.str(), kept);
        int files = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(here.path)) ++files;
        EXPECT_EQ(files, full ? 2 : 1) << "no temporary file left";
    }
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayInput, SpaceReversesAndScratchFollowsTheWheel) {
    AviplayState s = fresh_state();
    send(MSG_PARSE, 0, s, "file,a");
    s.frame = 9;
    press(s, ' ');
    EXPECT_EQ(s.direction, 1);
    EXPECT_EQ(s.ref_frame, 9);
    press(s, ' ', ALT_ONLY);
    EXPECT_EQ(s.scratch, 1);
    EXPECT_EQ(s.scratch_pos, 9);
    // The step is the wheel count times 1, times 4 with left Ctrl (-2 gives -8) or times 100 with
    // left Ctrl and Shift. Each event replaces the last step, so a wheel count of 0 brings it back
    // to 0.
    const struct {
        int32_t wheel;
        bool lctrl, shift;
        int32_t step;
    } wheels[] = {{1, false, false, 1}, {-2, true, false, -8}, {1, true, true, 100}, {0, false, false, 0}};
    for (const auto& w : wheels) {
        InputEvent e{};
        e.event_type = INPUT_MOUSE;
        e.wheel = w.wheel;
        e.lctrl = w.lctrl;
        e.shift = w.shift;
        call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        EXPECT_EQ(s.scratch_step, w.step);
    }
    InputEvent middle{};
    middle.event_type = INPUT_MOUSE;
    middle.button2 = 1;
    call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &middle);
    EXPECT_EQ(s.scratch, 0);
    send(MSG_CLOSE, 0, s);
}

TEST_F(AviplayInput, TheSlotsSpeedControllerMovesFpsScaleWithinItsRange) {
    AviplayState s = fresh_state();
    // The steps add up on one state, so their order matters: 60, 120, then 180 held at 128; later
    // -127 - 64 = -191 is held at -128.
    const struct {
        int8_t step;
        int32_t fps_scale;
    } steps[] = {{60, 60}, {60, 120}, {60, 128}, {-64, 64}, {-63, 1}, {-64, -63}, {-64, -127}, {-64, -128}};
    for (const auto& st : steps) {
        InputEvent e{};
        e.event_type = INPUT_MIDI_CC;
        e.midi_relative[1][0] = {st.step, 1};
        call(aviplay_source, MSG_INPUT, 1, &s, nullptr, nullptr, 0, &e);
        EXPECT_EQ(s.fps_scale, st.fps_scale);
    }
}

TEST_F(AviplayInput, MidiNotesAndFullControllersOpenTheFirstMatchingClip) {
    // Clips 1 and 3 answer controller 20, clips 2 and 4 note 60.
    aviplay_clips[1].midi_controller = aviplay_clips[3].midi_controller = 20;
    aviplay_clips[2].midi_note = aviplay_clips[4].midi_note = 60;
    // A controller opens a clip only at its full value, 127, while a note does so even at velocity
    // 0. Of two clips with the same number the lower index wins: 1 before 3, 2 before 4.
    const struct {
        int32_t kind;
        uint8_t number, value;
        int32_t clip;  // -1: the slot stays empty
    } cases[] = {
        {INPUT_MIDI_CC, 20, 127, 1}, {INPUT_MIDI_CC, 20, 126, -1}, {INPUT_MIDI_CC, 21, 127, -1},
        {INPUT_MIDI_NOTE, 60, 0, 2}, {INPUT_MIDI_NOTE, 61, 100, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kind << " " << int(c.number) << " " << int(c.value));
        AviplayState s = fresh_state();
        send(MSG_OPEN, 0, s);
        InputEvent e{};
        e.event_type = c.kind;
        if (c.kind == INPUT_MIDI_NOTE) {
            e.midi_controllers.last_note = c.number;
            e.midi_controllers.last_velocity = c.value;
        } else {
            e.midi_controllers.last_controller = c.number;
            e.midi_controllers.last_value = c.value;
        }
        call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        EXPECT_EQ(s.clip, c.clip);
        send(MSG_CLOSE, 0, s);
    }
}

TEST_F(AviplayInput, TheTouchPadSetsFastMotionAndTheFrameOffset) {
    // Static, so that the two hook lambdas below can use it without a capture.
    static std::map<std::string, int32_t> pad;
    const MidiHooks saved = engine_hooks.midi;
    engine_hooks.midi.midi_key_has_value = [](const char* name) { return pad.count(name) != 0; };
    engine_hooks.midi.midi_key_value = [](const char* name) { return pad.at(name); };
    midi_touchpad_state.on = 1;
    midi_touchpad_state.channel = 0;
    // For x, these values fit 3 for each step beyond a distance of 3 from 63 going down or 64
    // going up: 68 is 4 away and gives 3, 127 is 63 away and gives 60 * 3 = 180. For y, values up
    // to 48 give y - 47 and those from 79 give y - 79, so 127 gives 48.
    const struct {
        const char* key;
        int32_t value, forward, backward, offset;
    } cases[] = {
        {"midi_touchpad_x", 0, 0, 180, 0},  {"midi_touchpad_x", 59, 0, 3, 0},   {"midi_touchpad_x", 63, 0, 0, 0},
        {"midi_touchpad_x", 64, 0, 0, 0},   {"midi_touchpad_x", 68, 3, 0, 0},   {"midi_touchpad_x", 127, 180, 0, 0},
        {"midi_touchpad_y", 0, 0, 0, -47},  {"midi_touchpad_y", 47, 0, 0, 0},   {"midi_touchpad_y", 48, 0, 0, 1},
        {"midi_touchpad_y", 79, 0, 0, 0},   {"midi_touchpad_y", 80, 0, 0, 1},   {"midi_touchpad_y", 127, 0, 0, 48},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.key << " " << c.value);
        // Holds just one axis, so the player must ask whether a key has a value before reading it:
        // pad.at throws for the missing one.
        pad = {{c.key, c.value}};
        AviplayState s = fresh_state();
        InputEvent e{};
        e.event_type = INPUT_MIDI_CC;
        call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
        EXPECT_EQ(s.rewind_forward, c.forward);
        EXPECT_EQ(s.rewind_backward, c.backward);
        EXPECT_EQ(s.frame_offset, c.offset);
    }
    // The pad state and the hooks are global and would otherwise reach later tests in the same
    // process.
    midi_touchpad_state.on = 0;
    engine_hooks.midi = saved;
}
