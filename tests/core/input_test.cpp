// Input routing: recorded row keys, modifiers and key characters, keys that bypass the slots,
// quitting, the PC emulator and text entry, mouse views and previews.
#include "core/input.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "tests/core/module_fixture.h"

namespace {

// Row -1 in the mock's event log stands for the posteffects, so filtering by this row leaves just
// the slots' events.
constexpr int ROW = 14;  // the mock module in every slot

// These logs sit at namespace scope because the hook lambdas in set_up capture nothing and can
// write only to variables with static storage. They outlive a fixture object, so set_up empties
// them before each test and wherever a test starts afresh.
std::vector<std::string> records;
std::vector<int> hotkeys;
std::vector<int> triggers;
std::vector<int> fader_inputs;
std::vector<int> msdos_keys;
std::vector<int> text_chars;
std::vector<int> text_scans;
bool msdos_on;
bool text_on;

// One key change, written in the order that reads best in the tables. KeyEvent has another member
// order (down, scan, flags, vk), and InputTest::keys does the conversion.
struct Key {
    uint8_t vk, scan;
    bool down;
    uint8_t flags = 0;
};
constexpr Key press(uint8_t vk, uint8_t scan, uint8_t flags = 0) { return {vk, scan, true, flags}; }
constexpr Key release(uint8_t vk, uint8_t scan, uint8_t flags = 0) { return {vk, scan, false, flags}; }

// The left and right Ctrl share scan code 29, and the two Alt keys share 56. The right-hand ones
// carry flag 1, the extended-key mark, which tells the sides apart when the virtual key does not
// name one.
constexpr Key LCTRL = press(VK_LCONTROL, 29);
constexpr Key RCTRL = press(VK_RCONTROL, 29, 1);
constexpr Key LALT = press(VK_LMENU, 56);
constexpr Key RALT = press(VK_RMENU, 56, 1);
constexpr Key SHIFT = press(VK_LSHIFT, 42);

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { set_up(640, 360); }
    // Kept apart from SetUp so that a test can ask for another frame size. Tests with a case table
    // call it again, directly or through SetUp, to start a case without held keys, captured views
    // or log entries from the one before.
    void set_up(int32_t width, int32_t height) {
        engine_test_reset(width, height);
        input_reset();
        records.clear();
        hotkeys.clear();
        triggers.clear();
        fader_inputs.clear();
        msdos_keys.clear();
        text_chars.clear();
        text_scans.clear();
        msdos_on = text_on = false;
        // Flattens a record into one string so that a test can compare whole lines. A press of A
        // on row 0 gives "4321 key_down down,A 1": time, command, argument, flag.
        engine_hooks.control.records_append = [](int32_t time, const char* command, const char* argument, int flag) {
            records.push_back(std::to_string(time) + " " + command + " " + argument + " " + std::to_string(flag));
        };
        engine_hooks.control.hotkeys_handle = [](uint8_t key) { hotkeys.push_back(key); };
        engine_hooks.control.triggers_fire = [](int type) { triggers.push_back(type); };
        engine_hooks.control.fader_input_by_index = [](int view) { fader_inputs.push_back(view); };
        engine_hooks.sources.msdos_active = [] { return msdos_on; };
        // Keeps just the character. The scan code and the modifier argument are dropped here, so
        // tests that use this log say nothing about them.
        engine_hooks.sources.msdos_key_input = [](uint8_t ch, uint8_t, uint8_t, uint8_t) { msdos_keys.push_back(ch); };
        engine_hooks.gui.gui_text_active = [] { return text_on; };
        engine_hooks.gui.gui_text_char = [](uint8_t ch, uint8_t scan) {
            text_chars.push_back(ch);
            text_scans.push_back(scan);
        };

        mock_install(ROW);
        mock_install_posteffects();
        // The line goes in before sources_load, and the sources must be loaded before slot_assign
        // can put row 14 into a slot. The loop below covers slots 0 to SLOT_TOOL inclusive, which
        // the expected routes show as "s4".
        ini_add_line("source_shifter");
        ASSERT_TRUE(sources_load());
        ASSERT_TRUE(posteffects_init());
        for (int slot = 0; slot <= SLOT_TOOL; ++slot) slot_assign(slot, ROW);
        // Drops whatever the mock logged while it was being loaded and assigned, so a test sees
        // just the events its own input causes.
        mock_clear_events();
        engine_options.interactive_mode = 1;
        // A fixed clock value, which makes the time at the start of a recorded line predictable.
        time_now = 4321;
    }
    void TearDown() override { engine_test_reset(); }

    // Plays one frame: the whole list is queued first and input_keyboard runs once over it. Keys
    // that must fall in different frames need separate calls. An empty list runs a frame without
    // keys.
    static void keys(const std::vector<Key>& list) {
        for (const Key& k : list) key_queue_push(KeyEvent{k.down ? uint8_t{1} : uint8_t{0}, k.scan, k.flags, k.vk});
        input_keyboard();
    }
    // MSG_INPUT deliveries: "s<slot>" for a module, "p<channel>" for the posteffects.
    static std::vector<std::string> routes() {
        // Keeps the order of delivery, which the tests compare too: a key on row 4 gives s0, p0,
        // s1, p1, so a slot's module comes before the posteffects of its channel.
        std::vector<std::string> out;
        for (const MockEvent& e : mock_events())
            if (e.message == MSG_INPUT) out.push_back((e.row == -1 ? "p" : "s") + std::to_string(e.slot));
        return out;
    }
    // Runs one mouse frame. The parameters are ordered by how often tests need them, while
    // MouseState takes the wheel before the buttons. The whole state is replaced, so a button left
    // out of the call counts as released.
    static void mouse(int32_t x, int32_t y, int32_t left = 0, int32_t middle = 0, int32_t wheel = 0) {
        mouse_state = MouseState{x, y, wheel, left, 0, middle};
        input_mouse();
    }
};

// The selected row decides where a row key goes: rows 0 to 3 reach the slot of that number, row 4
// reaches slots 0 and 1, row 8 the tool slot without posteffects, and row 5 no slot. A press that
// is not routed goes to the hotkeys instead, as 'A' does on row 5; a release does not.
TEST_F(InputTest, RowKeysAreRecordedAndRoutedToTheSelectedRow) {
    struct Case {
        const char* name;
        int32_t row;
        std::vector<Key> keys;
        std::vector<std::string> records;
        std::vector<std::string> routes;
        // Modifier presses show up here as well, so {SHIFT, RCTRL, RALT, 7} leaves three hotkeys
        // in press order, whereas the record names the modifiers in a fixed order: rctrl, ralt,
        // shift.
        std::vector<int> hotkeys;
    } cases[] = {
        {"downup with left ctrl", 4, {LCTRL, press('A', 30)}, {"4321 key_down downup,lctrl-A 1"},
         {"s0", "p0", "s1", "p1"}, {VK_LCONTROL}},
        {"enter", 2, {press(VK_RETURN, 28)}, {"4321 key_down right,enter 1"}, {"s2", "p2"}, {}},
        {"space", 0, {press(VK_SPACE, 57)}, {"4321 key_down down,space 1"}, {"s0", "p0"}, {}},
        {"equals acts as plus", 3, {press(0xBB, 13)}, {"4321 key_down master,+ 1"}, {"s3", "p3"}, {}},
        {"minus key", 0, {press(0xBD, 12)}, {"4321 key_down down,- 1"}, {"s0", "p0"}, {}},
        {"period by scan code", 1, {press(0xBE, 52)}, {std::string("4321 key_down up,\xBE 1")}, {"s1", "p1"}, {}},
        {"modifiers in order", 1, {SHIFT, RCTRL, RALT, press('7', 8)}, {"4321 key_down up,rctrlraltshift-7 1"},
         {"s1", "p1"}, {VK_LSHIFT, VK_RCONTROL, VK_RMENU}},
        {"tool row records nothing", 8, {press('5', 6)}, {}, {"s4"}, {}},
        {"not a row key", 0, {press(0x74, 63)}, {}, {}, {0x74}},
        {"no slot row", 5, {press('A', 30)}, {}, {}, {'A'}},
        {"press and release", 0, {press('A', 30), release('A', 30)},
         {"4321 key_down down,A 1", "4321 key_up down,A 1"}, {"s0", "p0", "s0", "p0"}, {}},
        {"release of a hotkey", 0, {press(0x74, 63), release(0x74, 63)}, {}, {}, {0x74}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Needed for each case because held modifiers persist. The first case leaves left Ctrl
        // down, and it would otherwise still be held when the second presses Enter.
        SetUp();
        selected_row = c.row;
        keys(c.keys);
        EXPECT_EQ(records, c.records);
        EXPECT_EQ(routes(), c.routes);
        EXPECT_EQ(hotkeys, c.hotkeys);
        // Key triggers belong to the path that bypasses the slots, so with interactive control on
        // they must stay silent even for keys that end up as hotkeys.
        EXPECT_TRUE(triggers.empty());
    }
}

// The general bit of a modifier stays set while either side is down. After left and right Ctrl are
// pressed and the left one released, the mask is MOD_CTRL | MOD_RCTRL; it drops to 0 with the
// second release. The Windows key has one bit and no sides.
TEST_F(InputTest, ModifiersFollowBothSidesOfEachKey) {
    struct Step {
        Key key;
        uint8_t mask, ctrl, alt, shift, win;
    } steps[] = {
        {LCTRL, MOD_CTRL | MOD_LCTRL, 1, 0, 0, 0},
        {RCTRL, MOD_CTRL | MOD_LCTRL | MOD_RCTRL, 1, 0, 0, 0},
        {release(VK_LCONTROL, 29), MOD_CTRL | MOD_RCTRL, 1, 0, 0, 0},
        {release(VK_RCONTROL, 29, 1), 0, 0, 0, 0, 0},
        {LALT, MOD_ALT | MOD_LALT, 0, 1, 0, 0},
        {RALT, MOD_ALT | MOD_LALT | MOD_RALT, 0, 1, 0, 0},
        {release(VK_RMENU, 56, 1), MOD_ALT | MOD_LALT, 0, 1, 0, 0},
        {release(VK_LMENU, 56), 0, 0, 0, 0, 0},
        {press(VK_CONTROL, 29, 1), MOD_CTRL | MOD_RCTRL, 1, 0, 0, 0},  // side from the extended flag
        {release(VK_CONTROL, 29, 1), 0, 0, 0, 0, 0},
        {SHIFT, MOD_SHIFT, 0, 0, 1, 0},
        {release(VK_LSHIFT, 42), 0, 0, 0, 0, 0},
        {press(VK_LWIN, 91, 1), MOD_WIN, 0, 0, 0, 1},
        {release(VK_LWIN, 91, 1), 0, 0, 0, 0, 0},
    };
    int n = 0;
    // The steps build on one another without a reset between them, so their order matters: a
    // step's expected mask includes what earlier steps left held. The step number in the messages
    // shows where a chain first went wrong.
    for (const Step& s : steps) {
        keys({s.key});
        EXPECT_EQ(input_event.modifiers, s.mask) << "step " << n;
        EXPECT_EQ(input_event.ctrl, s.ctrl) << "step " << n;
        EXPECT_EQ(input_event.alt, s.alt) << "step " << n;
        EXPECT_EQ(input_event.shift, s.shift) << "step " << n;
        EXPECT_EQ(input_event.win_down, s.win) << "step " << n;
        ++n;
    }
    // The per-side fields must return to 0 along with the combined ones, or the next check would
    // start with a key still held.
    EXPECT_EQ(input_event.lctrl | input_event.rctrl | input_event.lalt | input_event.ralt, 0);

    // With "mac_keyb" the extended Enter is right Ctrl and the right Windows key right Alt.
    engine_options.mac_keyb = 1;
    // The remapping replaces the key rather than adding to it, hence the zeros expected below for
    // the Windows key and Enter.
    keys({press(VK_RETURN, 28, 1), press(VK_RWIN, 92, 1)});
    EXPECT_EQ(input_event.rctrl, 1);
    EXPECT_EQ(input_event.ralt, 1);
    EXPECT_EQ(input_event.win_down, 0);
    EXPECT_EQ(input_event.enter_down, 0);
}

TEST_F(InputTest, KeyCharactersFollowShiftAndTheScanCodeTable) {
    struct Case {
        uint8_t vk, scan;
        bool shift;
        uint8_t key_char;
    } cases[] = {
        {'A', 30, false, 'a'}, {'A', 30, true, 'A'},   {'1', 2, false, '1'},    {'1', 2, true, '!'},
        {'0', 11, true, ')'},  {0xBA, 39, false, ';'}, {0xBA, 39, true, ':'},   {0xDE, 40, true, '"'},
        {0xC0, 41, true, '~'}, {0xDC, 43, false, '\\'}, {0xBF, 53, true, '?'},  {0xDB, 26, true, '{'},
        {0x70, 59, false, 0x70},  // other keys keep their code
    };
    // Row 5 has no slot, so the keys are translated without being routed or recorded.
    selected_row = 5;
    for (const Case& c : cases) {
        // Shift comes first in the same frame, so it is already held when the key is translated.
        // The event then describes the key itself, not the Shift press before it.
        keys(c.shift ? std::vector<Key>{SHIFT, press(c.vk, c.scan)} : std::vector<Key>{press(c.vk, c.scan)});
        EXPECT_EQ(input_event.key_char, c.key_char) << "vk " << int(c.vk) << " shift " << c.shift;
        EXPECT_EQ(input_event.key, c.vk);
        EXPECT_EQ(input_event.scan, c.scan);
        // There is no SetUp in this loop, so Shift has to be let go by hand. If it stayed down
        // after the shifted 'A', the plain '1' that follows would come out as '!'.
        if (c.shift) keys({release(VK_LSHIFT, 42)});
    }
}

TEST_F(InputTest, KeysBypassTheSlotsWithoutInteractiveControl) {
    overcontrol_module = ROW;
    struct Case {
        const char* name;
        uint8_t interactive;
        std::vector<Key> before;
        uint8_t app;
        bool bypass;  // key triggers and the overcontrol module instead of the slots
        bool any;     // anything at all
    } cases[] = {
        {"interactive", 1, {}, 0, false, true},
        {"not interactive", 0, {}, 0, true, true},
        {"caps lock switched control off", 1, {press(VK_CAPITAL, 58)}, 0, true, true},
        {"caps lock twice", 1, {press(VK_CAPITAL, 58), press(VK_CAPITAL, 58)}, 0, false, true},
        {"quit question open", 1, {}, 1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Set after SetUp because that call resets the engine.
        overcontrol_module = ROW;
        engine_options.interactive_mode = c.interactive;
        selected_row = 0;
        keys(c.before);
        // Caps Lock itself may leave traces in these logs, and just the coming 'A' is to be
        // judged. The records are not cleared, so the count below also shows that Caps Lock adds
        // none.
        triggers.clear();
        hotkeys.clear();
        mock_clear_events();
        app_state = c.app;
        keys({press('A', 30)});
        EXPECT_EQ(triggers, c.bypass ? std::vector<int>{3} : std::vector<int>{});
        // Of the three outcomes, just routing to the slots writes a record. The bypass fires
        // trigger type 3 instead, and an open quit question (app_state 1) blocks both.
        EXPECT_EQ(records.size(), c.any && !c.bypass ? 1u : 0u);
        const std::vector<MockEvent> seen = mock_events(ROW);
        // One event even though row 0 also feeds the posteffects, because those are logged under
        // row -1 and the filter leaves them out.
        ASSERT_EQ(seen.size(), c.any ? 1u : 0u);
        if (c.any) {
            EXPECT_EQ(seen[0].message, MSG_INPUT);
            // The overcontrol module works on its own block, outside the slots.
            EXPECT_EQ(seen[0].state == module_registry[ROW].default_block, c.bypass);
        }
        // A bypassed key leaves no event in the frame's record. With the quit question open the
        // press is still noted there, although it is delivered to nobody.
        EXPECT_EQ(input_event.event_type, c.bypass ? INPUT_NONE : INPUT_KEY_DOWN);
    }
}

// app_state is 0 while running, 1 while the question is open and 2 once quitting is decided. Y and
// N count only in state 1: {'Y', 'N'} from state 0 stays at 0, and an unrelated 'A' leaves the
// question open. With "fastquit" Esc goes straight to 2.
TEST_F(InputTest, EscapeAsksToQuitAndTheAnswerDecides) {
    struct Case {
        bool fastquit;
        bool text_entry;
        std::vector<uint8_t> presses;
        // Runs parallel to presses: entry i is the state expected right after press i, so both
        // lists need the same length.
        std::vector<uint8_t> states;
    } cases[] = {
        {false, false, {VK_ESCAPE, 'N'}, {1, 0}},
        {false, false, {VK_ESCAPE, 'A', 'Y'}, {1, 1, 2}},
        {false, false, {'Y', 'N'}, {0, 0}},
        {true, false, {VK_ESCAPE}, {2}},
        {false, true, {VK_ESCAPE}, {0}},  // Esc belongs to the text entry
    };
    for (const Case& c : cases) {
        SetUp();
        if (c.fastquit) ini_add_line("fastquit");
        text_on = c.text_entry;
        for (size_t i = 0; i < c.presses.size(); ++i) {
            // The same scan code serves for each press, so the virtual key alone must decide the
            // answer.
            keys({press(c.presses[i], 1)});
            EXPECT_EQ(app_state.load(), c.states[i]) << "press " << i << " fastquit " << c.fastquit;
        }
    }
}

TEST_F(InputTest, PcEmulatorTakesEveryPressOfTheFrameAndNothingElseDoes) {
    msdos_on = true;
    selected_row = 0;
    keys({SHIFT, press('A', 30), press('B', 48)});
    EXPECT_EQ(msdos_keys, (std::vector<int>{'A', 'B'}));  // Shift is not handed over, but is held
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(routes(), std::vector<std::string>{});
    keys({press('C', 46)});  // the next frame goes on
    EXPECT_EQ(msdos_keys, (std::vector<int>{'A', 'B', 'C'}));
    msdos_on = false;
    keys({press('D', 32)});
    // The Shift pressed two frames earlier was never released. It is still tracked while the
    // emulator takes the keys, which is why the record says shift-D.
    EXPECT_EQ(records, std::vector<std::string>{"4321 key_down down,shift-D 1"});
}

TEST_F(InputTest, TextEntryGetsCharactersWithoutCtrl) {
    text_on = true;
    selected_row = 5;
    keys({press('A', 30), press(VK_BACK, 14), press(VK_RETURN, 28), SHIFT, press('2', 3), release(VK_LSHIFT, 42),
          LCTRL, press('B', 48), release(VK_LCONTROL, 29), release('C', 46)});
    // Four characters from ten key changes: the Shift presses and releases, the Ctrl+B and the
    // release of C give none. Shift+2 arrives already translated as '@', while its scan code stays
    // 3.
    EXPECT_EQ(text_chars, (std::vector<int>{'a', VK_BACK, VK_RETURN, '@'}));
    EXPECT_EQ(text_scans, (std::vector<int>{30, 14, 28, 3}));  // each with its key's scan code
    text_chars.clear();
    engine_options.interactive_mode = 0;
    keys({press('A', 30)});
    // An active text entry does not outrank the interactive switch: with control off, the
    // character is not delivered.
    EXPECT_TRUE(text_chars.empty());
}

TEST_F(InputTest, KeyQueueHoldsAFramesKeys) {
    // Five presses more than fit. The surplus is dropped without disturbing those already queued,
    // and a repeated press without a release in between still counts as one, so the records match
    // the queue size.
    for (int i = 0; i < KEY_QUEUE_SIZE + 5; ++i) key_queue_push(KeyEvent{1, 30, 0, 'A'});
    EXPECT_EQ(key_queue_count, KEY_QUEUE_SIZE);
    selected_row = 0;
    input_keyboard();
    EXPECT_EQ(key_queue_count, 0);
    EXPECT_EQ(records.size(), static_cast<size_t>(KEY_QUEUE_SIZE));

    // Ending the frame moves its key into last_key and last_scan and then clears the event. A
    // frame without a key must not overwrite them with 0.
    input_end_frame();
    EXPECT_EQ(last_key, 'A');
    EXPECT_EQ(last_scan, 30);
    EXPECT_EQ(input_event.event_type, INPUT_NONE);
    EXPECT_EQ(input_event.key, 0);
    input_end_frame();  // an empty frame keeps the last key
    EXPECT_EQ(last_key, 'A');
}

TEST_F(InputTest, ViewsOfScreenModesAndTheMouseGenerator) {
    // Indexed by screen mode. Modes 1 to 4 show slots 0 to 3, whose views are the slot number plus
    // 3; mode 8 is the tool slot, view 7; -1 means that no single view belongs to the mode.
    const int expected[] = {0, 3, 4, 5, 6, 1, 2, -1, 7, -1};
    for (uint8_t mode = 0; mode < 10; ++mode) {
        screen_mode = mode;
        EXPECT_EQ(input_mode_view(), expected[mode]) << "mode " << int(mode);
    }

    InputEvent record{};
    record.view_x[3] = 620;
    record.view_y[3] = 10;
    record.view_wheel[3] = -2;
    record.view_button0[3] = 1;
    record.view_button2[3] = 1;
    struct Case {
        int32_t gen_x, gen_y;
        int32_t x, y;
    } cases[] = {{0, 0, 620, 10}, {50, -500, 639, 0}, {-20, 5, 600, 15}, {0, 400, 620, 359}};
    // The generator's outputs are added to the view's position, then the sum is held inside the
    // 640 x 360 frame: 620 + 50 = 670 becomes 639, 10 - 500 becomes 0, and 10 + 400 becomes 359.
    // Wheel and buttons pass through unchanged.
    for (const Case& c : cases) {
        mixer_state.mouse_gen.output = c.gen_x;
        mixer_state.mouse_gen.output2 = c.gen_y;
        screen_mode = 1;  // view 3
        EXPECT_EQ(input_fill_view(record, -1), 1);
        EXPECT_EQ(record.pointer_x, c.x);
        EXPECT_EQ(record.pointer_y, c.y);
        EXPECT_EQ(record.wheel, -2);
        EXPECT_EQ(record.button0, 1);
        EXPECT_EQ(record.button2, 1);
    }
    mixer_state.mouse_gen.output = mixer_state.mouse_gen.output2 = 0;
    screen_mode = 7;  // the four-way preview has no single view
    // A marker value: when no view applies, the function returns 0 and must leave the record as it
    // was.
    record.pointer_x = 77;
    EXPECT_EQ(input_fill_view(record, -1), 0);
    EXPECT_EQ(record.pointer_x, 77);
}

// Mouse presses in the GUI layout: left column of slot previews, main preview from column 1.
TEST_F(InputTest, MousePressesReachTheViewUnderThePointer) {
    // The main preview starts at x = 160 and shows the picture from y = 60, so (400, 100) is (240,
    // 40). In the four-way preview a quadrant is half that size: (640, 100) lies 160 right of the
    // quadrant's edge at 480 and 70 below its picture's top at 30, which doubles to (320, 140).
    struct Case {
        const char* name;
        uint8_t mode;
        int32_t x, y;
        bool rctrl;
        int area;
        int view;  // whose position is checked, -1 none
        // Positions scale so that last pixel meets last pixel. In the 160-wide left column x = 80
        // gives 80 * 639 / 159 = 321, not 320, and x = 159 gives 639. The column's cells are 120
        // high with a 90-high picture, slot 3 on top: y = 130 is 10 into slot 2's cell, still in
        // its 15-high bar, and hits no view.
        int32_t view_x, view_y;
        std::vector<std::string> routes;
        std::vector<int> faders;
    } cases[] = {
        {"mode 0 goes to fader 3", 0, 400, 100, false, 1, 0, 240, 40, {}, {0}},
        {"four-way top right is slot 2", 7, 640, 100, false, 1, 5, 320, 140, {"s2", "p2"}, {}},
        {"four-way top left is slot 1", 7, 200, 100, false, 1, 4, 80, 140, {"s1", "p1"}, {}},
        {"four-way bottom left is slot 0", 7, 200, 300, false, 1, 3, 80, 60, {"s0", "p0"}, {}},
        {"four-way bottom right with right ctrl", 7, 700, 400, true, 1, 2, 440, 260, {}, {2}},
        {"four-way bottom right alone", 7, 700, 400, false, 1, 0, 440, 260, {}, {0}},
        {"slot view", 1, 400, 100, false, 1, 3, 240, 40, {"s0", "p0"}, {}},
        {"tool view", 8, 400, 100, false, 1, 7, 240, 40, {"s4"}, {}},
        {"above the letterbox: the picture's top row", 1, 480, 30, false, 1, 3, 320, 0, {"s0", "p0"}, {}},
        {"left column, slot 2", 0, 80, 150, false, 2, 5, 321, 60, {"s2", "p2"}, {}},
        {"left column, slot 3 at its right edge", 0, 159, 20, false, 2, 6, 639, 20, {"s3", "p3"}, {}},
        {"left column bar", 0, 80, 130, false, 2, -1, 0, 0, {}, {}},
        {"outside", 0, 900, 100, false, 0, -1, 0, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gui_width = 1024;
        gui_height = 768;
        gui_preview_column = 1;
        screen_mode = c.mode;
        // Set straight in the event, since input_mouse reads the modifier from there. It makes the
        // bottom-right quadrant pick view 2 instead of view 0.
        input_event.rctrl = input_event.ctrl = c.rctrl ? 1 : 0;
        mouse(c.x, c.y, 1);
        EXPECT_EQ(mouse_area, c.area);
        if (c.view >= 0) {
            EXPECT_EQ(input_event.view_x[c.view], c.view_x);
            EXPECT_EQ(input_event.view_y[c.view], c.view_y);
            EXPECT_EQ(input_event.view_button0[c.view], 1);
            EXPECT_EQ(mouse_capture_view, c.view);
        }
        EXPECT_EQ(routes(), c.routes);
        EXPECT_EQ(fader_inputs, c.faders);
        // Guards the front() below, which must not be called on an empty list.
        if (!c.routes.empty()) {
            // The routed copy carries its slot's view.
            const MockEvent first = mock_events(ROW).front();
            // Slot and view differ by 3 for the tool slot as well: slot 4 is view 7.
            EXPECT_EQ(first.pointer_x, input_event.view_x[first.slot + 3]);
        }
    }
}

// The VJ GUI's layout draws no left column (the preview from x = 0): the strip a left column
// would take is the preview's, in every view that takes the mouse.
TEST_F(InputTest, WithThePreviewAtTheLeftEdgeItsLeftStripIsThePreviews) {
    const struct {
        const char* name;
        uint8_t mode;
        int32_t x;
        int view;
        int32_t view_x;
        std::vector<std::string> routes;
    } cases[] = {
        {"tool view", 8, 120, 7, 120, {"s4"}},
        {"slot view at the edge", 1, 0, 3, 0, {"s0", "p0"}},
        {"slot view at the column's last pixel", 1, 159, 3, 159, {"s0", "p0"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        gui_width = 1024;
        gui_height = 768;
        // With column 0 the preview's x needs no offset: x = 120 stays 120, a point that would
        // fall in the left column if this were 1.
        gui_preview_column = 0;
        screen_mode = c.mode;
        mouse(c.x, 100, 1);
        EXPECT_EQ(mouse_area, 1);
        EXPECT_EQ(mouse_capture_view, c.view);
        EXPECT_EQ(input_event.view_x[c.view], c.view_x);
        EXPECT_EQ(input_event.view_y[c.view], 40);
        EXPECT_EQ(routes(), c.routes);
    }
}

TEST_F(InputTest, AClickReleasedBeforeTheFrameReadsItStillPresses) {
    gui_width = 1024;
    gui_height = 768;
    gui_preview_column = 1;
    screen_mode = 1;
    // Pressed and released between two frames: the frame sees one press, the next the release.
    mouse_state = MouseState{400, 100, 0, 0, 0, 0};
    // The button's level is already 0 again; this flag alone remembers the press. input_mouse
    // consumes it, so one short click makes exactly one pressed frame.
    mouse_state.left_pressed = 1;
    input_mouse();
    EXPECT_EQ(input_event.view_button0[3], 1);
    EXPECT_EQ(routes(), (std::vector<std::string>{"s0", "p0"}));
    EXPECT_EQ(mouse_state.left_pressed, 0);
    input_mouse();
    EXPECT_EQ(input_event.view_button0[3], 0);
}

TEST_F(InputTest, AViewHoldsTheMouseUntilTheButtonsAreReleased) {
    gui_width = 1024;
    gui_height = 768;
    gui_preview_column = 1;
    screen_mode = 7;
    mouse(640, 100, 1);  // press in the top-right quadrant: view 5 takes the mouse
    EXPECT_EQ(mouse_capture_view, 5);
    mock_clear_events();
    mouse(200, 100, 1);  // dragged into the top left: view 4 gets nothing, view 5 its left edge
    // 320 is the middle of the 640-wide frame, where a view's pointer starts. It shows that view 4
    // has not been touched while view 5 holds the mouse.
    EXPECT_EQ(input_event.view_x[4], 320);
    EXPECT_EQ(input_event.view_x[5], 0);
    EXPECT_EQ(routes(), (std::vector<std::string>{"s2", "p2"}));
    mock_clear_events();
    mouse(200, 100, 0);  // released there: the release reaches view 5, and the mouse is free again
    EXPECT_EQ(routes(), (std::vector<std::string>{"s2", "p2"}));
    EXPECT_EQ(input_event.view_button0[5], 0);
    EXPECT_EQ(mouse_capture_view, -1);
    mock_clear_events();
    mouse(200, 110, 0);
    EXPECT_EQ(routes(), (std::vector<std::string>{"s1", "p1"}));
    mock_clear_events();
    mouse(200, 110, 0);  // nothing changed: nothing happens
    EXPECT_TRUE(routes().empty());
}

// Drags over the TOOL view's preview (1280 x 720 shown 640 x 360 from y = 60): the preview's
// corners are the frame's, the bands above and below the picture its nearest row while a
// button is held, a drag leaving the preview stays at its edge until the release, and a press
// outside the preview makes no drag of the view it is dragged into.
TEST_F(InputTest, DragsOverThePreviewReachThePicturesEdgesAndStartOnlyWithAPressThere) {
    // One step is one mouse frame. Whether a held button counts as a drag depends on where it went
    // down, so the steps of a case share their state.
    struct Step {
        int32_t x, y, left;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
        int32_t start_x, start_y;  // the view's pointer at the first routed event, -1 none routed
        int32_t end_x, end_y;      // at the last routed one
        uint8_t last_button;       // the left button of the last routed event
    } cases[] = {
        {"corner to corner through the bands", {{0, 0, 1}, {320, 240, 1}, {639, 479, 1}, {639, 479, 0}}, 0, 0, 1279,
         719, 0},
        {"the picture's corners", {{0, 60, 1}, {639, 419, 1}, {639, 419, 0}}, 0, 0, 1279, 719, 0},
        {"released beside the preview", {{320, 240, 1}, {900, 500, 1}, {900, 500, 0}}, 640, 360, 1279, 719, 0},
        {"pressed beside the preview", {{700, 200, 1}, {400, 250, 1}, {100, 300, 1}, {100, 300, 0}}, -1, -1, -1, -1,
         0},
        {"pressed beside, then a press of its own", {{700, 200, 1}, {400, 250, 1}, {400, 250, 0}, {100, 300, 1}},
         200, 480, 200, 480, 1},
        {"hovering over a band moves nothing", {{320, 20, 0}, {320, 470, 0}}, -1, -1, -1, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The larger frame makes the scaling visible: x = 320 gives 320 * 1279 / 639 = 640 and y =
        // 240 gives (240 - 60) * 719 / 359 = 360, both rounded down, while the preview's corner
        // (639, 419) gives (1279, 719).
        set_up(1280, 720);
        gui_width = 1024;
        gui_height = 768;
        gui_preview_column = 0;
        gui_shown = 1;
        screen_mode = 8;  // the TOOL view: view 7, the tool slot
        std::vector<std::array<int32_t, 3>> seen;
        for (const Step& step : c.steps) {
            // Cleared at each step, so that routes() tells whether this very step was delivered.
            // Steps that reach nobody leave no entry in seen, and front and back are the first and
            // last delivered ones.
            mock_clear_events();
            mouse(step.x, step.y, step.left);
            if (!routes().empty())
                seen.push_back({input_event.view_x[7], input_event.view_y[7], input_event.view_button0[7]});
        }
        // A negative start marks a case in which nothing may be routed. It must leave here, since
        // seen has no front or back to compare.
        if (c.start_x < 0) {
            EXPECT_TRUE(seen.empty());
            continue;
        }
        ASSERT_FALSE(seen.empty());
        EXPECT_EQ(seen.front()[0], c.start_x);
        EXPECT_EQ(seen.front()[1], c.start_y);
        EXPECT_EQ(seen.back()[0], c.end_x);
        EXPECT_EQ(seen.back()[1], c.end_y);
        // 0 here proves that the release itself was delivered, even when it happened outside the
        // preview.
        EXPECT_EQ(seen.back()[2], c.last_button);
    }
    gui_shown = 0;
}

TEST_F(InputTest, WheelButtonChangesAreRecordedAndTheWheelIsPerFrame) {
    gui_width = 1024;
    gui_height = 768;
    gui_preview_column = 1;
    screen_mode = 1;
    // Pressed in one frame and released in the next: each change of the middle button writes one
    // record, with the new state as its argument.
    mouse(480, 240, 0, 1);
    mouse(480, 240, 0, 0);
    EXPECT_EQ(records, (std::vector<std::string>{"4321 mouse_wheel_button 1 1", "4321 mouse_wheel_button 0 1"}));
    mouse(480, 240, 0, 0, 3);
    EXPECT_EQ(input_event.view_wheel[3], 0);  // delivered, then cleared
    // Both the view's copy and the source are back at 0, otherwise the same 3 notches would scroll
    // again in the next frame.
    EXPECT_EQ(mouse_state.wheel, 0);
}

TEST_F(InputTest, WithTheGuiShownHoveringRoutesWithoutMovingTheView) {
    gui_width = 1024;
    gui_height = 768;
    gui_preview_column = 1;
    gui_shown = 1;
    screen_mode = 1;
    mouse(300, 100);  // no button now or before: the view keeps its place
    // Taken, the pointer would be at (140, 40). (320, 180) is the centre of the frame, where the
    // view started; the module and the posteffects get the event all the same.
    EXPECT_EQ(input_event.view_x[3], 320);
    EXPECT_EQ(input_event.view_y[3], 180);
    EXPECT_EQ(routes(), (std::vector<std::string>{"s0", "p0"}));
    mouse(300, 100, 1);  // pressed: taken
    EXPECT_EQ(input_event.view_x[3], 140);
    EXPECT_EQ(input_event.view_y[3], 40);
    mouse(310, 100, 0);  // released this frame, down the last: still taken
    // 310 - 160 = 150: the frame of the release still moves the view, so a drag ends where the
    // button was let go.
    EXPECT_EQ(input_event.view_x[3], 150);
}

// A negative coordinate has one GUI size added, and the result is then limited: -10 becomes 630
// and -20 becomes 460, while -700 + 640 = -60 is held at 0. Large values stop at 636 and 475, a
// little short of the edge.
TEST_F(InputTest, MouseCoordinatesWrapAndClampToTheGui) {
    struct Case {
        int32_t x, y, gx, gy;
    } cases[] = {{-10, -20, 630, 460}, {5000, 5000, 636, 475}, {-700, 3, 0, 3}};
    int n = 0;
    for (const Case& c : cases) {
        SetUp();
        // Static so that the hook lambda below can write to them without a capture.
        static int32_t seen_x, seen_y;
        // Installed after SetUp, which resets the engine, so it has to be set again for each case.
        engine_hooks.gui.gui_mouse = [](int32_t x, int32_t y, const uint8_t*, const uint8_t*, int32_t) {
            seen_x = x;
            seen_y = y;
        };
        gui_shown = 1;
        mouse(c.x, c.y, 1);
        EXPECT_EQ(seen_x, c.gx) << "case " << n;
        EXPECT_EQ(seen_y, c.gy) << "case " << n;
        ++n;
    }
}

}  // namespace
