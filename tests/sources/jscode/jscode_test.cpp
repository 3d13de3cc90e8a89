// The script drawing source through its procedure: parameter lines, Ctrl commands, the mouse
// track, MIDI turns, the load from a test pack, the frame run with its prelude, replay, errors
// and budget, the editor's script switch, and the page's files and callbacks.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/raster/raster.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"
#include "tests/sources/jscode/jscode_fixture.h"

namespace {
namespace fs = std::filesystem;

// Drives jscode_source with messages, parameter lines, keys and input events, then checks the
// fields of JscodeState and the globals around it. A typical test calls load() to fill
// script_texts, takes a state from fresh(), acts on it and renders; value_of then reads back what
// the script's globals hold. Three texts must be kept apart: the stored script, the editor grid
// and run_text, which is what a frame executes. Time comes from time_now, set by hand, so paced
// replay and recording are exact. The page tests work on the global jscode_block instead of a
// state passed in.
InputEvent mouse(int32_t x, int32_t y, bool left, bool right) {
    InputEvent e{};
    e.event_type = INPUT_MOUSE;
    e.pointer_x = x;
    e.pointer_y = y;
    e.button0 = left;
    e.button1 = right;
    return e;
}

TEST_F(JscodeTest, ParameterLinesClampAndSideEffectsAsATable) {
    load({{25, "// twenty-five"}, {0, "// zero"}});
    struct Case {
        const char* line;
        int32_t JscodeState::*field;
        int32_t want;
    };
    // Out-of-range numbers go to the nearest limit: slot 30 becomes 25 and fft_mul 10 becomes
    // 1024. Text that is no number reads as 0, and the key matches in either case with spaces
    // around the comma.
    const Case cases[] = {
        {"slot,30", &JscodeState::slot, 25},           {"slot,-4", &JscodeState::slot, 0},
        {"SLOT , 3", &JscodeState::slot, 3},           {"fft_mul,10", &JscodeState::fft_mul, 1024},
        {"fft_mul,200000", &JscodeState::fft_mul, 131072}, {"fft_blur,2000", &JscodeState::fft_blur, 1024},
        {"slider2,-9", &JscodeState::slider2, 0},      {"value1,1000", &JscodeState::value1, 999},
        {"fft_end,x", &JscodeState::fft_end, 0},       {"mouse_x,5000", &JscodeState::mouse_x, 5000},
        {"mouse_y,5000", &JscodeState::mouse_y, 239},  {"time_shift,2048", &JscodeState::time_shift, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto s = fresh();
        // Cleared first, so a 1 found after the line can come from nothing but the line itself.
        s->init = 0;
        parse(*s, c.line);
        EXPECT_EQ((*s).*c.field, c.want);
        // rfind with position 0 tests for a prefix, so this picks out the two spellings of the
        // slot key and leaves the slider lines out.
        const bool slot_line = std::string(c.line).rfind("slot", 0) == 0 || std::string(c.line).rfind("SLOT", 0) == 0;
        EXPECT_EQ(s->init, slot_line ? 1 : 0);
        if (slot_line) {
            // A slot line does more than set the number: it copies the chosen script into the
            // running text.
            EXPECT_STREQ(run_text[0], script_texts[s->slot]);
        }
        // mouse_x marks the mouse as inside, while a mouse_y line leaves the mark alone.
        EXPECT_EQ(s->mouse_in, std::string(c.line).rfind("mouse_x", 0) == 0 ? 1 : 0);
    }
    auto s = fresh();
    parse(*s, "col1,10,20");
    // Colour bytes are stored in reverse order: the first number goes to index 2 and the second to
    // index 1. The missing third number leaves 0 at index 0.
    EXPECT_EQ(s->col1[2], 10);
    EXPECT_EQ(s->col1[1], 20);
    EXPECT_EQ(s->col1[0], 0);
    parse(*s, "button2,on");
    EXPECT_EQ(s->button2, 1);
    parse(*s, "nothing,5");  // an unknown key changes nothing
}

TEST_F(JscodeTest, SaveParseSaveGivesTheSameLines) {
    load({{4, "// four"}});
    auto s = fresh();
    const char* lines[] = {"slot,4", "slider1,100", "slider3,1024", "button1,1", "value2,12", "fft_start,5",
                           "fft_end,90", "fft_mul,4096", "fft_blur,512", "mouse_x,33", "mouse_y,44",
                           "time_shift,7", "col1,1,2,3", "col2,250,128,9"};
    for (const char* l : lines) parse(*s, l);
    const std::vector<std::string> first = save_lines(jscode_source, s.get());
    // Fourteen lines went in. The other four are slider2, button2, button3 and value1, which are
    // saved although no line set them.
    ASSERT_EQ(first.size(), 18u);
    EXPECT_EQ(first.front(), "slot,4");
    EXPECT_EQ(first[4], "button1,1");
    EXPECT_EQ(first.back(), "col2,250,128,9");
    auto t = fresh();
    for (const std::string& l : first) parse(*t, l);
    // The second state has seen nothing but the saved text, so equal output shows that every saved
    // value survives the round trip.
    EXPECT_EQ(save_lines(jscode_source, t.get()), first);
    // init and mouse_in have no lines of their own; the slot and mouse_x lines set them again as
    // side effects.
    EXPECT_EQ(t->init, 1);
    EXPECT_EQ(t->mouse_in, 1);
    EXPECT_STREQ(run_text[0], "// four");
}

TEST_F(JscodeTest, CtrlCommandsStepScriptsFlipButtonsAndKeepTheRunningText) {
    load({});
    auto s = fresh();
    std::snprintf(run_text[0], JSCODE_RUN_BYTES, "x = 1;");
    ctrl(*s, 'N');
    // Stepping wraps at both ends: N goes from 0 back to 25, and M from 25 on to 0.
    EXPECT_EQ(s->slot, 25);
    ctrl(*s, 'M');
    EXPECT_EQ(s->slot, 0);
    ctrl(*s, '1');
    ctrl(*s, '3');
    EXPECT_EQ(s->button1, 1);
    EXPECT_EQ(s->button3, 1);
    // Stepping changes the selected script but not the running text, unlike a slot parameter line.
    EXPECT_STREQ(run_text[0], "x = 1;");
    PictureSourceTest::key(jscode_source, 0, s.get(), 'M', false);  // without Ctrl: nothing
    EXPECT_EQ(s->slot, 0);
}

TEST_F(JscodeTest, MidiTurnsScaleByModifiersAndClamp) {
    load({});
    struct Case {
        uint8_t lctrl, lalt;
        int controller;
        int8_t step;
        int32_t JscodeState::*field;
        int32_t start, want;
    };
    // Alt picks the field and Ctrl the step size. Controller 0 turns slider1 without Alt and
    // fft_mul with it. With Ctrl one step of slider1 is 8, so -5 takes 100 to 60 and stops 30 at
    // 0; without Ctrl a step of slider2 is 2, so 3 takes 10 to 16. With both keys fft_mul moves by
    // 1024 a step and stops at 1024.
    const Case cases[] = {
        {1, 0, 0, -5, &JscodeState::slider1, 100, 60},     {1, 0, 0, -5, &JscodeState::slider1, 30, 0},
        {0, 0, 1, 3, &JscodeState::slider2, 10, 16},       {1, 1, 0, -5, &JscodeState::fft_mul, 10240, 5120},
        {1, 1, 0, -5, &JscodeState::fft_mul, 2048, 1024},  {0, 1, 1, 63, &JscodeState::fft_blur, 1000, 1023},
        {1, 1, 2, 10, &JscodeState::value1, 990, 999},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.controller);
        auto s = fresh();
        (*s).*c.field = c.start;
        InputEvent e{};
        e.event_type = INPUT_MIDI_CC;
        e.lctrl = c.lctrl;
        e.lalt = c.lalt;
        e.midi_relative[0][c.controller] = {c.step, 1};
        e.midi_relative[1][c.controller] = {100, 1};  // another slot's bank is not read
        event(*s, e);
        EXPECT_EQ((*s).*c.field, c.want);
    }
}

TEST_F(JscodeTest, RecordingKeeps999PointsAndButtonsChooseWhatAMouseEventDoes) {
    load({});
    auto s = fresh();
    ctrl(*s, 'Z');
    ASSERT_EQ(s->record, 1);
    time_now = 1000;
    for (int i = 0; i < 1000; ++i) {
        time_now = 1000 + i;
        event(*s, mouse(i % 300, 7, true, false));
    }
    // A thousand moves arrive but the track stops at 999 points, so the last stored one is index
    // 998, taken at time 1998 and kept as 998 ms from 1000.
    EXPECT_EQ(s->samples, 999);
    EXPECT_EQ(mouse_track[0][998].x, 998 % 300);
    EXPECT_EQ(mouse_track[0][998].ms, 998);
    EXPECT_EQ(s->mouse_x, 999 % 300) << "the 1000th move still moves the mouse";
    time_now = 3000;
    ctrl(*s, 'Z');
    // The pause runs from the last stored point to the key that ends the recording: 3000 - 1998 =
    // 1002 ms. Replay waits that long before it starts the track again.
    EXPECT_EQ(s->tail_pause, 3000 - 1000 - 998);
    // L empties the track, so the next two presses of Z start and end a recording without points.
    ctrl(*s, 'L');
    ctrl(*s, 'Z');
    ctrl(*s, 'Z');
    EXPECT_EQ(s->tail_pause, 3000 - 1000 - 998) << "no points: the pause stays";
    // Both buttons: only the editor's cursor moves.
    s->mouse_in = 0;
    event(*s, mouse(100, 60, true, true));
    EXPECT_EQ(s->mouse_x, 999 % 300);
    EXPECT_EQ(s->mouse_in, 0);
    EXPECT_EQ(jscode_editors[0].cursor_col, 6);
    EXPECT_EQ(jscode_editors[0].cursor_row, 2);
    // A move with no button changes nothing.
    event(*s, mouse(5, 5, false, false));
    EXPECT_EQ(s->mouse_x, 999 % 300);
}

TEST_F(JscodeTest, LoadFillsEmptySlotsCutsAtZeroAndLongFilesAndSetsTheResolution) {
    // The explicit length of 13 keeps the zero byte and the text after it in the string; a plain
    // literal would end at the zero and test nothing.
    const std::string with_zero = std::string("a = 1;\0b = 2;", 13);
    const std::string too_long(3000, 'x');
    load({{3, with_zero}, {9, too_long}});
    EXPECT_STREQ(script_texts[0], "// empty slot 0");
    EXPECT_STREQ(script_texts[7], "// empty slot 7");
    EXPECT_STREQ(script_texts[25], "// empty slot 25");
    EXPECT_STREQ(script_texts[3], "a = 1;");
    // The cut leaves room for the terminating zero, hence one less than the buffer size.
    EXPECT_EQ(std::strlen(script_texts[9]), JSCODE_TEXT_BYTES - 1);
    EXPECT_TRUE(log_has("js\\code09.js cut"));
    for (int c = 0; c < JSCODE_SLOTS; ++c) {
        // No frame has run yet, so the load itself must have set the resolution in the interpreter
        // of each slot.
        EXPECT_EQ(value_of(c, "x_res"), "320");
        EXPECT_EQ(value_of(c, "y_res"), "240");
        ASSERT_NE(fft_pictures[c].pixels, nullptr);
        // 8191 is the last byte of the 128 by 64 picture, so the fill reaches its end.
        EXPECT_EQ(fft_pictures[c].pixels[8191], 192);
    }
}

TEST_F(JscodeTest, PreludeTextIsExactForAKnownState) {
    JscodeState s{};
    s.tick_step = 3;
    s.mouse_x = 10;
    s.mouse_y = 20;
    s.mouse_in = 1;
    s.init = 1;
    s.slider1 = 512;
    s.slider3 = 1024;
    s.button2 = 1;
    s.value1 = 7;
    s.value2 = 999;
    s.fft_end = 127;
    std::vector<float> smooth(JSCODE_SPECTRUM_BINS, 0.0f);
    // With the range 0 to 127 the script's fft[1] reads bin 4 and fft[127] reads bin 512, so these
    // two bins show up as entries 1 and 127 of the text, and the larger one as fft_max.
    smooth[4] = 2.5f;
    smooth[512] = 9.0f;
    // Values are scaled on the way to the script: 1500 ms gives time 1.5, slider1 at 512 of 1024
    // gives 0.5, and tick_step appears as frames.
    std::string want =
        "src1=10; src2=11; src3=12; src4=13; time=1.500000; frames=3;mouse_x=10; mouse_y=20; mouse_in = 1; init=1; "
        "fft = new Array(); slider1=0.500000; slider2=0.000000; slider3=1.000000; btn1=0; btn2=1; "
        "btn3=0;val1=7;val2=999;PI=3.1415926;\n";
    for (int i = 0; i < 128; ++i)
        want += "fft[" + std::to_string(i) + "]=" + (i == 1 ? "2.500000" : i == 127 ? "9.000000" : "0.000000") + "; ";
    want += "fft_num=128; fft_max=9.000000;";
    EXPECT_EQ(jscode_prelude_text(s, smooth.data(), 1500), want);
    // A huge bin prints whole: the text grows instead of cutting the array.
    smooth[0] = 1e30f;
    const std::string big = jscode_prelude_text(s, smooth.data(), 0);
    EXPECT_NE(big.find("fft[127]=9.000000; fft_num=128;"), std::string::npos);
}

TEST_F(JscodeTest, BinMappingSpreadsTheChosenColumns) {
    JscodeState s{};
    s.fft_end = 127;
    // The values agree with i * 512 / 127 cut to a whole number: index 31 gives 124.98 and so 124,
    // index 32 gives 129.01 and so 129. That is why the last step here is 5 and not 4.
    const int32_t want[] = {0, 4, 8, 12, 16, 20, 24, 28, 32, 36, 40, 44, 48, 52, 56, 60, 64,
                            68, 72, 76, 80, 84, 88, 92, 96, 100, 104, 108, 112, 116, 120, 124, 129};
    for (int i = 0; i < 33; ++i) EXPECT_EQ(jscode_fft_bin(s, i), want[i]) << i;
    EXPECT_EQ(jscode_fft_bin(s, 127), 512);
    s.fft_start = s.fft_end = 50;
    // A range of a single column gives the same bin for every index: 50 * 512 / 127 = 201.57, cut
    // to 201.
    EXPECT_EQ(jscode_fft_bin(s, 0), 201);
    EXPECT_EQ(jscode_fft_bin(s, 127), 201);
    s.fft_start = 100;
    EXPECT_EQ(jscode_fft_bin(s, 127), 512) << "a start above the end covers the defaults' range";
}

TEST_F(JscodeTest, ReplayOnePointPerFrameAndPaced) {
    load({});
    auto s = fresh();
    mouse_track[0][0] = {1, 1, 0};
    mouse_track[0][1] = {2, 2, 40};
    mouse_track[0][2] = {3, 3, 100};
    s->samples = 3;
    s->replay = 1;
    // Without realtime the clock plays no part: each render takes the next point, and after the
    // third the track starts over at once.
    for (int want : {1, 2, 3, 1, 2}) {
        render(*s);
        EXPECT_EQ(value_of(0, "mouse_x"), std::to_string(want));
        EXPECT_EQ(value_of(0, "mouse_in"), "1");
    }
    s->realtime = 1;
    // The five renders above left the index in mid-track, so the paced part sets its own starting
    // point and time origin.
    s->replay_index = 0;
    s->replay_origin = 1000;
    s->tail_pause = 500;
    // 77 is in none of the points, so reading it back shows that no point was applied.
    s->mouse_x = 77;
    time_now = 1000;
    render(*s);
    EXPECT_EQ(value_of(0, "mouse_x"), "77") << "a point at 0 waits for one millisecond";
    time_now = 1001;
    render(*s);
    EXPECT_EQ(value_of(0, "mouse_x"), "1");
    // 101 ms after the origin both remaining points, at 40 and 100 ms, are due. Reaching the end
    // sets the index to 0 and moves the origin to now plus the tail pause, 1601.
    time_now = 1101;
    render(*s);
    EXPECT_EQ(value_of(0, "mouse_x"), "3") << "several points in one frame: the last wins";
    EXPECT_EQ(s->replay_index, 0);
    EXPECT_EQ(s->replay_origin, 1101 + 500);
    // At 1601 the elapsed time is 0, and a point is due when the elapsed time is greater than its
    // own, so the point at 0 ms still waits.
    time_now = 1601;
    render(*s);
    EXPECT_EQ(s->replay_index, 0) << "the restarted track waits for its pause";
    // With no points the replay, though still on, must leave the mouse where it is.
    s->samples = 0;
    s->mouse_x = 5;
    render(*s);
    EXPECT_EQ(value_of(0, "mouse_x"), "5");
}

TEST_F(JscodeTest, FrameRunPassesInitOnceFramesAsTheTickAndTheBackground) {
    // init restarts the count, so count tells how many frames have run since the last init; seen
    // copies frames for a later check.
    load({{2, "count = init ? 0 : count + 1; seen = frames;"}});
    auto s = fresh();
    parse(*s, "slot,2");
    // The tick stores its step count in the state, and the renders that follow keep reporting 7
    // until another tick comes.
    call(jscode_source, MSG_TICK, 0, s.get(), nullptr, nullptr, 7);
    render(*s);
    EXPECT_EQ(value_of(0, "count"), "0");
    EXPECT_EQ(value_of(0, "seen"), "7");
    // The render clears init once the script has seen it; if it stayed set, count would remain 0
    // in the checks below.
    EXPECT_EQ(s->init, 0);
    render(*s);
    render(*s);
    EXPECT_EQ(value_of(0, "count"), "2");
    EXPECT_EQ(value_of(0, "seen"), "7") << "frames is the tick's step count, not a frame count";
    s->bg_blue = 1;
    // 300 is above the byte range: the render clamps the field itself to 255, and the pixel
    // carries red in its high byte and blue in its low one.
    s->bg_red = 300;
    const std::vector<uint32_t> f = render(*s);
    EXPECT_EQ(s->bg_red, 255);
    EXPECT_EQ(f[0] & 0xFFFFFF, 0xFF0001u);
    // Globals outlive a new running text.
    std::snprintf(run_text[0], JSCODE_RUN_BYTES, "other = count;");
    render(*s);
    // count was 0, 1 and 2 in the first three renders and 3 in the background one. The new text
    // does not touch it, and no init was set to restart it.
    EXPECT_EQ(value_of(0, "other"), "3");
}

// Red-dominant pixels in the bottom rows, where the error line goes.
int red_pixels(const std::vector<uint32_t>& f) {
    int n = 0;
    for (int32_t y = screen_height - 64; y < screen_height; ++y)
        for (int32_t x = 0; x < screen_width; ++x) {
            const uint32_t p = f[size_t(y) * screen_width + x];
            n += ((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80;
        }
    return n;
}

TEST_F(JscodeTest, AFailingScriptKeepsItsDrawingShowsItsErrorAndRecoversAfterTheFix) {
    // The failing call stands between two squares, so the pixels tell whether the run stopped
    // there: the first square must show and the second must not.
    load({{6, "color(0, 0, 255); square(0, 0, 20, 20);\nnoSuchFunction(1);\nsquare(100, 0, 20, 20);"}});
    auto s = fresh();
    s->tfx = 1;  // the run draws the display itself, into the frame under test
    parse(*s, "slot,6");
    std::vector<uint32_t> f = render(*s);
    EXPECT_NE(std::string(s->error_text), "");
    EXPECT_EQ(f[5 * 320 + 5] & 0xFFFFFF, 0x0000FFu) << "what it drew before the error stays";
    EXPECT_EQ(f[5 * 320 + 105] & 0xFFFFFF, 0u);
    EXPECT_GT(red_pixels(f), 20) << "the error line in red";
    // The fix: the next frame shows no error.
    std::snprintf(run_text[0], JSCODE_RUN_BYTES, "color(0, 0, 255); square(0, 0, 20, 20);");
    f = render(*s);
    EXPECT_EQ(std::string(s->error_text), "");
    EXPECT_EQ(red_pixels(f), 0);
    // Without tfx the overlay message draws the same line over the finished frame.
    s->tfx = 0;
    // This text fails for want of a closing bracket, a different kind of error from the unknown
    // function above.
    std::snprintf(run_text[0], JSCODE_RUN_BYTES, "oops(");
    f = render(*s);
    EXPECT_EQ(red_pixels(f), 0);
    call(jscode_source, MSG_OVERLAY, 0, s.get(), f.data());
    EXPECT_GT(red_pixels(f), 20);
}

TEST_F(JscodeTest, AnEndlessLoopNestEndsWithTheBudgetsErrorAndTheNextFrameRuns) {
    load({});
    auto s = fresh();
    // Three nested loops of 8000 make 512 billion rounds, so the test could not finish in useful
    // time unless the budget ends the run.
    std::snprintf(run_text[0], JSCODE_RUN_BYTES,
                  "for (i = 0; i < 8000; i++) { for (j = 0; j < 8000; j++) { for (k = 0; k < 8000; k++) { "
                  "x = 1; } } }");
    render(*s);
    EXPECT_NE(std::string(s->error_text).find("Step budget"), std::string::npos) << s->error_text;
    std::snprintf(run_text[0], JSCODE_RUN_BYTES, "done = 1;");
    // The spent budget must not carry over: the same interpreter runs the next text to its end.
    render(*s);
    EXPECT_EQ(std::string(s->error_text), "");
    EXPECT_EQ(value_of(0, "done"), "1");
}

TEST_F(JscodeTest, ScriptSwitchWritesTheGridBackAndLoadsTheNewText) {
    load({{1, "// one"}, {3, "// three\nsecond"}});
    auto s = fresh();
    parse(*s, "slot,1");
    render(*s);
    // editor_slot names the script the grid holds. A render that finds it different from slot
    // first writes an edited grid back to the old script, then loads the new one.
    EXPECT_EQ(s->editor_slot, 1);
    jscode_editor_set_text(0, "edited");
    s->slot = 3;
    render(*s);
    // The grid returns each row with a newline, so even a text without one comes back with a line
    // end.
    EXPECT_EQ(std::string(script_texts[1]).substr(0, 7), "edited\n");
    char grid[JSCODE_EDITOR_TEXT_MAX];
    jscode_editor_get_text(0, grid, sizeof grid);
    EXPECT_EQ(std::string(grid).substr(0, 16), "// three\nsecond\n");
    EXPECT_STREQ(run_text[0], "// one") << "the running text stays until a slot line or Ctrl+R";
    // A full grid writes back whole.
    std::string full;
    // 25 rows of 80 characters and a newline make 2025 bytes, which the text buffer has to hold
    // together with the terminating zero.
    for (int r = 0; r < 25; ++r) full += std::string(80, char('a' + r % 26)) + "\n";
    jscode_editor_set_text(0, full);
    // The grid holds script 3 at this point, so leaving for 4 stores the full text in script 3.
    s->slot = 4;
    render(*s);
    EXPECT_EQ(std::string(script_texts[3]), full);
}

TEST_F(JscodeTest, AnUneditedGridLeavesItsTextAsItCame) {
    // A line wider than the grid, a carriage return and more than 25 rows: the grid cannot hold
    // the text as it is, so only an edit may replace it.
    std::string text = "x = 1; // " + std::string(100, 'w') + "\r\n";
    for (int r = 0; r < 30; ++r) text += "y = " + std::to_string(r) + ";\n";
    load({{1, text}});
    auto s = fresh();
    parse(*s, "slot,1");
    render(*s);
    // Leaving script 1 is the moment when a write-back could happen. Without an edit the stored
    // text must stay byte for byte, as the grid would lose the long line's end and the rows after
    // the 25th.
    s->slot = 2;
    render(*s);
    EXPECT_EQ(std::string(script_texts[1]), text);
    ctrl(*s, 'N');  // back to 1, then the editor opens and closes without an edit
    render(*s);
    ctrl(*s, 'C');
    ctrl(*s, 'C');
    EXPECT_EQ(std::string(script_texts[1]), text);
    ctrl(*s, 'C');
    // The typed character goes in front of the x that begins the text, which is why the check
    // expects both letters.
    jscode_editor_key(0, 'z');
    ctrl(*s, 'C');
    EXPECT_EQ(std::string(script_texts[1]).substr(0, 2), "zx") << "an edit is written back";
}

TEST_F(JscodeTest, CtrlCOpensTheEditorOnTheScriptAndCtrlRRunsTheGrid) {
    load({{0, "// zero"}});
    auto s = fresh();
    ctrl(*s, 'C');
    EXPECT_EQ(s->editor_on, 1);
    EXPECT_EQ(key_text_hook, &jscode_editor_text_hook);
    jscode_editor_set_text(0, "ran = 5;");
    ctrl(*s, 'R');
    EXPECT_EQ(s->init, 1);
    // Ctrl+R takes the whole grid: one line of text and 24 empty ones, each with its newline.
    EXPECT_STREQ(run_text[0], std::string("ran = 5;\n" + std::string(24, '\n')).c_str());
    render(*s);
    EXPECT_EQ(value_of(0, "ran"), "5");
    ctrl(*s, 'C');
    EXPECT_EQ(s->editor_on, 0);
    EXPECT_EQ(key_text_hook, nullptr);
    // Closing the editor stores the edited grid in the script; Ctrl+R had changed the running
    // text.
    EXPECT_EQ(std::string(script_texts[0]).substr(0, 9), "ran = 5;\n");
}

TEST_F(JscodeTest, CloseClearsOnlyThisSlotsEditorHook) {
    load({});
    // key_text_hook is a single global for all slots, so closing one source must not clear it
    // while another slot's editor is using it.
    auto a = fresh(0);
    auto b = fresh(1);
    ctrl(*b, 'C', 1);
    ASSERT_EQ(key_text_hook, &jscode_editor_text_hook);
    call(jscode_source, MSG_CLOSE, 0, a.get());
    EXPECT_EQ(key_text_hook, &jscode_editor_text_hook) << "slot 1's editor keeps its keys";
    call(jscode_source, MSG_CLOSE, 1, b.get());
    EXPECT_EQ(key_text_hook, nullptr);
    // The hook now belongs to the prompt, so a close may clear it just when it points at the
    // editor's own function.
    key_text_hook = prompt_text_input;
    call(jscode_source, MSG_CLOSE, 1, b.get());
    EXPECT_EQ(key_text_hook, &prompt_text_input) << "an open prompt keeps its keys";
}

// Runs the page's callbacks in a working folder of its own (files go to its "dat/js/").
class JscodePageTest : public JscodeTest {
protected:
    // The callbacks write to paths relative to the working folder, so the test moves into a fresh
    // folder named after the process. The old path has to be read before the move, or TearDown
    // could not return to it.
    void SetUp() override {
        JscodeTest::SetUp();
        old_dir = fs::current_path();
        dir = fs::temp_directory_path() / ("jscode-page-" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir / "dat" / "js");
        fs::current_path(dir);
        source_page_panel = 0;
        source_page_slot[0] = 0;
    }
    // Goes back to the old folder before deleting the one it stood in, and runs the base class's
    // part last.
    void TearDown() override {
        fs::current_path(old_dir);
        fs::remove_all(dir);
        JscodeTest::TearDown();
    }
    // Binary mode keeps carriage returns, which the checks on saved texts compare; a file that
    // cannot be opened reads as an empty string.
    static std::string file(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    fs::path old_dir, dir;
};

TEST_F(JscodePageTest, SaveWritesTheGridAsTwentyFiveLinesAndSaveAllEveryText) {
    load({{2, "a\r\nb"}});
    // The temporary state from fresh() is copied into the global block before it is destroyed at
    // the end of the statement.
    jscode_block = *fresh();
    jscode_block.slot = 7;
    jscode_editor_set_text(0, "line one\nline two");
    // Button 0 saves the grid under the number of the selected script, here 7; button 1 below
    // writes all 26 texts.
    jscode_page_buttons(0);
    const std::string saved = file(dir / "dat" / "js" / "code07.js");
    EXPECT_EQ(saved, "line one\nline two\n" + std::string(23, '\n'));
    EXPECT_FALSE(fs::exists(dir / "dat" / "js" / "code08.js"));
    jscode_page_buttons(1);
    int files = 0;
    for (const auto& e : fs::directory_iterator(dir / "dat" / "js")) files += e.is_regular_file();
    EXPECT_EQ(files, 26);
    EXPECT_EQ(file(dir / "dat" / "js" / "code02.js"), "a\r\nb") << "an unedited text as it came";
    EXPECT_EQ(file(dir / "dat" / "js" / "code10.js"), "// empty slot 10");
    // Without the folder nothing is written, and the failure is logged.
    fs::remove_all(dir / "dat" / "js");
    jscode_page_buttons(0);
    EXPECT_FALSE(fs::exists(dir / "dat" / "js" / "code07.js"));
    EXPECT_TRUE(log_has("jscode: cannot create dat\\js\\code07.js"));
}

TEST_F(JscodePageTest, LoadLabelMxGraphAndPick) {
    load({{3, "short"}, {5, "abcdefghijklmnopqrstuvwxyz0123\nsecond"}});
    jscode_block = *fresh();
    jscode_block.slot = 3;
    // The stored text is made longer than the one in the pack, so a reload that left part of the
    // old tail behind would fail the comparison.
    std::snprintf(script_texts[3], JSCODE_TEXT_BYTES, "a much longer text than the pack's");
    jscode_page_buttons(2);
    EXPECT_STREQ(script_texts[3], "short");
    char grid[JSCODE_EDITOR_TEXT_MAX];
    jscode_editor_get_text(0, grid, sizeof grid);
    EXPECT_EQ(std::string(grid).substr(0, 6), "short\n");
    jscode_block.slot = 5;
    // The label takes the first line alone, cuts it to 20 characters and pads it with spaces; an
    // empty text gives nothing but spaces after the prefix.
    EXPECT_STREQ(jscode_script_label(0, nullptr), "#0f#abcdefghijklmnopqrst      ");
    jscode_block.slot = 0;
    script_texts[0][0] = 0;
    EXPECT_STREQ(jscode_script_label(0, nullptr), "#0f#                          ");
    // Button 3 puts the mouse in the middle of the 320 by 240 screen.
    jscode_page_buttons(3);
    EXPECT_EQ(jscode_block.mouse_x, 160);
    EXPECT_EQ(jscode_block.mouse_y, 120);
    // The graph: zeros draw a line along the bottom, bright inside the range.
    jscode_block.fft_start = 10;
    jscode_block.fft_end = 20;
    for (float& v : fft_smooth[0]) v = 0;
    // Each column covers four bins, so column 50 is fed by bins 200 to 203. The value 63 fills all
    // 64 rows, as 0 already lights the bottom one.
    for (int i = 200; i < 204; ++i) fft_smooth[0][i] = 63.0f;  // column 50: full
    for (int i = 300; i < 304; ++i) fft_smooth[0][i] = -10.0f;  // column 75: black
    jscode_fft_graph(1);
    const uint8_t* p = fft_pictures[0].pixels;
    // Pixels are addressed as row * 128 + column: column 15 lies inside the range 10 to 20 and is
    // drawn at 255, column 5 lies outside and is drawn at 128.
    EXPECT_EQ(p[63 * 128 + 15], 255);
    EXPECT_EQ(p[62 * 128 + 15], 0);
    EXPECT_EQ(p[63 * 128 + 5], 128);
    EXPECT_EQ(p[0 * 128 + 50], 128);
    // A negative value draws no bar at all, not even the bottom pixel that a zero gets.
    EXPECT_EQ(p[63 * 128 + 75], 0);
}

TEST_F(JscodePageTest, PickerSetsTheRangeInsideThePictureAndReplayRestarts) {
    load({});
    jscode_block = *fresh();
    struct Case {
        int32_t x, y, left, right, start, end;
    };
    // The left button sets the start and the right one the end, so both together make a range of
    // one column. A pointer at x 130 or y 64 is outside the 128 by 64 picture and changes nothing,
    // while y 63 is still inside.
    const Case cases[] = {{20, 10, 1, 0, 20, 127}, {130, 10, 1, 0, 0, 127}, {90, 63, 0, 1, 0, 90},
                          {40, 5, 1, 1, 40, 40},   {50, 64, 1, 1, 0, 127}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        jscode_block.fft_start = 0;
        jscode_block.fft_end = 127;
        gui_mouse_x = c.x, gui_mouse_y = c.y, gui_mouse_left = c.left, gui_mouse_right = c.right;
        jscode_fft_pick(nullptr);
        EXPECT_EQ(jscode_block.fft_start, c.start);
        EXPECT_EQ(jscode_block.fft_end, c.end);
    }
    gui_mouse_left = gui_mouse_right = 0;
    // A leftover index and a known time show that switching replay on rewinds the track and starts
    // its clock at that moment.
    jscode_block.replay_index = 5;
    time_now = 777;
    jscode_replay_set(1);
    EXPECT_EQ(jscode_replay_get(), 1);
    EXPECT_EQ(jscode_block.replay_index, 0);
    EXPECT_EQ(jscode_block.replay_origin, 777);
}
}  // namespace
