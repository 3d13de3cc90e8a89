// The keyboard pass to the PC emulator source: which keys go over as a character and which as
// a scan code, and that the slots get none of the frame's keys while the source captures.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"
#include "tests/core/module_fixture.h"

namespace {
constexpr int ROW = 14;
std::vector<std::pair<int, int>> handed;  // character, scan code
std::vector<int> ctrl_flags;

class InputMsdosTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_test_reset(640, 360);
        input_reset();
        handed.clear(), ctrl_flags.clear();
        engine_hooks.sources.msdos_active = [] { return true; };
        engine_hooks.sources.msdos_key_input = [](uint8_t ch, uint8_t scan, uint8_t ctrl, uint8_t) {
            handed.emplace_back(ch, scan);
            ctrl_flags.push_back(ctrl);
        };
        mock_install(ROW);
        ini_add_line("source_shifter");
        ASSERT_TRUE(sources_load());
        for (int slot = 0; slot <= SLOT_TOOL; ++slot) slot_assign(slot, ROW);
        mock_clear_events();
        engine_options.interactive_mode = 1;
    }
    void TearDown() override { engine_test_reset(); }
    static void key(uint8_t vk, uint8_t scan, uint8_t flags = 0, bool down = true) {
        key_queue_push(KeyEvent{down ? uint8_t{1} : uint8_t{0}, scan, flags, vk});
        input_keyboard();
    }
};

TEST_F(InputMsdosTest, KeysGoOverAsCharacterOrScanCodeAndNeverReachTheSlots) {
    struct Case {
        const char* name;
        uint8_t vk, scan, flags;
        std::pair<int, int> pair;
    };
    const Case cases[] = {
        {"A without Shift", 'A', 0x1E, 0, {'a', 0}},
        {"the digit 1", '1', 0x02, 0, {'1', 0}},
        {"Enter", VK_RETURN, 0x1C, 0, {13, 0}},
        {"Space", VK_SPACE, 0x39, 0, {' ', 0}},
        {"the up arrow", 0x26, 0x48, 1, {0, 0x48}},
        {"F1", 0x70, 0x3B, 0, {0, 0x3B}},
        {"the Ctrl key itself", VK_LCONTROL, 0x1D, 0, {0, 0x1D}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        handed.clear();
        mock_clear_events();
        key(c.vk, c.scan, c.flags);
        ASSERT_EQ(handed.size(), 1u);
        EXPECT_EQ(handed[0], c.pair);
        for (const MockEvent& e : mock_events()) EXPECT_NE(e.message, MSG_INPUT) << "the press reached slot " << e.slot;
        key(c.vk, c.scan, c.flags, false);
    }
}

// Typed faster than a key a frame: every press of the frame goes over, in order, with the
// modifiers as they stood at it; the frame's record keeps its first press as before.
TEST_F(InputMsdosTest, EveryPressOfAFrameGoesOverInOrder) {
    const KeyEvent frame[] = {{1, 0x20, 0, 'D'}, {0, 0x20, 0, 'D'},     {1, 0x2A, 0, VK_LSHIFT}, {1, 0x17, 0, 'I'},
                              {0, 0x17, 0, 'I'}, {0, 0x2A, 0, VK_LSHIFT}, {1, 0x13, 0, 'R'},     {0, 0x13, 0, 'R'}};
    for (const KeyEvent& k : frame) ASSERT_TRUE(key_queue_push(k));
    input_keyboard();
    const std::vector<std::pair<int, int>> typed = {{'d', 0}, {'I', 0}, {'r', 0}};
    EXPECT_EQ(handed, typed);
    for (const MockEvent& e : mock_events()) EXPECT_NE(e.message, MSG_INPUT) << "a key reached slot " << e.slot;
    EXPECT_EQ(input_event.key, 'D');
    EXPECT_EQ(input_event.event_type, INPUT_KEY_DOWN);
    EXPECT_EQ(input_event.shift, 0) << "the Shift release counted";
}
}  // namespace
