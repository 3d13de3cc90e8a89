// Hotkeys: rows, the Right-Ctrl table, time distortion, the state browser and sources staged
// on the function keys.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "control/hotkeys.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "tests/control/commands_fixture.h"

namespace {

// Drives the handler the way a key press would, with the modifiers set for one call. The row comes
// from selected_row, which each test sets first.
class Hotkeys : public Commands {
protected:
    // Sets the side flag and the common ctrl or alt flag together and clears them afterwards. It
    // leaves lctrl alone, so a test can hold Left Ctrl across a press and must release it itself.
    static void press(uint8_t key, bool rctrl = false, bool ralt = false) {
        input_event.rctrl = rctrl;
        input_event.ctrl = rctrl;
        input_event.ralt = ralt;
        input_event.alt = ralt;
        input_event.key = key;
        hotkeys_handle(key);
        input_event.rctrl = input_event.ctrl = input_event.ralt = input_event.alt = 0;
    }
};

TEST_F(Hotkeys, RightCtrlKeysWorkOnlyInAFaderRow) {
    mixer_state.gray = 1;
    // Row 0 is a slot row and row 5 a fader row; the same kind of press acts only in the second.
    selected_row = 0;
    press('R', true);
    EXPECT_EQ(mixer_state.gray, 1);
    selected_row = 5;
    press('G', true);
    EXPECT_EQ(mixer_state.gray, 0);
    // The first T turns distortion type 1 on and the second turns it off again.
    press('T', true);
    EXPECT_EQ(mixer_state.time_distort_type, 1);
    press('T', true);
    EXPECT_EQ(mixer_state.time_distort_type, 0);
    press('U', true);
    press('Y', true);
    EXPECT_EQ(mixer_state.time_distort_type, 2);
    press('S', true);
    EXPECT_EQ(snap_state_request.load(), 1);
    // The request is a global flag, so it is taken back before it can show up in another test.
    snap_state_request = 0;
    fader_input_by_index(3);  // no such fader: nothing
}

TEST_F(Hotkeys, RightCtrlRightTwiceQuicklySelectsFaderThree) {
    const uint8_t right = 0x27;
    struct Case {
        int32_t gap_ms;
        bool ralt;
        int32_t row;
    };
    // The limit is exclusive: 199 ms after the first press is still a double press and gives row
    // 7, or 8 with Right Alt, while 200 ms counts as a new single press and gives row 3.
    for (const Case c : {Case{199, false, 7}, Case{199, true, 8}, Case{200, false, 3}}) {
        selected_row = 5;
        time_now = 10000;
        // Puts the previous press 110 seconds back, so the first press of each case cannot pair
        // with one from the case before.
        last_right_press = -100000;
        press(right, true);
        EXPECT_EQ(selected_row, 3);
        time_now = 10000 + c.gap_ms;
        press(right, true, c.ralt);
        EXPECT_EQ(selected_row, c.row) << c.gap_ms;
    }
    selected_row = 0;
    press(0x09);  // Tab queues a swap of slots 0 and 1
    EXPECT_EQ(slot_op_request[slot_op_index].op, SLOT_OP_SWAP);
    slot_op_request[slot_op_index] = {};
}

// A sender of X key events by name holds Left Ctrl beside the Right Ctrl it was asked for:
// the Right Ctrl arrows still do their own work, not Left Ctrl's resets.
TEST_F(Hotkeys, RightCtrlArrowsWinOverALeftCtrlHeldBeside) {
    const uint8_t down = 0x28, up = 0x26, right = 0x27;
    struct Case {
        uint8_t key;
        uint8_t from, to;  // the copy queued; from == to: none
        int32_t row;       // the selected row after it
    };
    // Each arrow is tried without and with Left Ctrl against the same expected result, so any
    // effect of Left Ctrl shows as a difference.
    for (const bool left_too : {false, true})
        for (const Case c : {Case{down, 1, 0, 5}, Case{up, 0, 1, 5}, Case{right, 0, 0, 3}}) {
            SCOPED_TRACE(std::to_string(c.key) + (left_too ? " with Left Ctrl" : ""));
            selected_row = 5;
            last_right_press = -100000;
            // Both slots get a module so that a copy in either direction has something to work on,
            // and the queue is cut back to an empty entry 0, where the checks look.
            source_slots[0].module = source_slots[1].module = 0;
            slot_op_index = 0;
            slot_op_request[0] = {};
            input_event.lctrl = left_too;
            press(c.key, true);
            input_event.lctrl = 0;
            EXPECT_EQ(selected_row, c.row);
            EXPECT_EQ(slot_op_request[0].op, c.from == c.to ? SLOT_OP_NONE : SLOT_OP_COPY);
            if (c.from != c.to) {
                EXPECT_EQ(slot_op_request[0].from, c.from);
                EXPECT_EQ(slot_op_request[0].to, c.to);
            }
        }
    slot_op_request[0] = {};
    source_slots[0].module = source_slots[1].module = -1;
}

TEST_F(Hotkeys, TheStateBrowserStepsThroughItsFolderAndWraps) {
    const std::filesystem::path states = folder.path() / "dat" / "looks";
    std::filesystem::create_directories(states);
    // The text file must never turn up among the inserted names.
    for (const char* name : {"a.crs", "b.crs", "c.crs", "notes.txt"}) write_bytes((states / name).string(), {});
    ini_add_line("browse_states_dir=looks");
    selected_row = 5;
    time_now = 500;
    // A press steps first and inserts then, so from a.crs the four W presses give b, c, a, b,
    // wrapping after c. Q goes back from there: a, then c by wrapping, then b.
    for (int i = 0; i < 4; ++i) press('W', true);
    press('Q', true);
    press('Q', true);
    press('Q', true);
    std::vector<std::string> inserted;
    for (const Ev& e : record_snapshot()) inserted.push_back(*e.args);
    EXPECT_EQ(inserted, (std::vector<std::string>{"looks\\b.crs", "looks\\c.crs", "looks\\a.crs", "looks\\b.crs",
                                                  "looks\\a.crs", "looks\\c.crs", "looks\\b.crs"}));
}

TEST_F(Hotkeys, FunctionKeysStageConfiguredSourcesForTheRow) {
    // Only F3 gets a source name; F2 stays without one and must do nothing.
    start_engine({"f3=picwave"});
    selected_row = 5;
    press(0x72);  // F3 in a fader row: nothing
    EXPECT_EQ(source_slots[2].module.load(), -1);
    selected_row = 2;
    press(0x71);  // F2: no name configured
    EXPECT_TRUE(record_snapshot().empty());
    time_now = 80;
    press(0x72);
    EXPECT_EQ(source_slots[2].module.load(), MOCK_C);
    EXPECT_EQ(source_slots[2].pending_name[0], '\0');
    // The source is already in the slot, so the event is recorded with its played flag at 1 and
    // the record does not run it a second time in passing.
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{80, "source", "right,picwave", 1}}));
}

}  // namespace
