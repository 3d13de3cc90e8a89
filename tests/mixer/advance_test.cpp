// The slot ticks at their speeds, the presets' automatic change and the prompt's text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/hooks.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "mixer/mixer.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
class AdvanceTest : public ::testing::Test {
protected:
    void SetUp() override { mixer_test_reset(32, 16); }
    void TearDown() override { mixer_test_reset(32, 16); }
    static int32_t ticks(int slot) { return reinterpret_cast<MockState*>(source_slots[slot].state)->ticks; }
};

TEST_F(AdvanceTest, SlotTicksAtTheirSpeedInTwentyMillisecondSteps) {
    const uint32_t colours[4] = {1, 2, 0, 0};
    ASSERT_TRUE(mixer_test_start(colours));
    struct Case {
        uint8_t speed;
        int32_t frame_ms;
        std::vector<int32_t> steps;  // tick steps of a fixed-tick slot, frame by frame
    };
    const Case cases[] = {
        {50, 17, {0, 0, 1, 0, 1, 0, 0, 1, 0, 1}},
        {200, 13, {1, 1, 1, 2, 1, 1, 2, 1, 1, 2}},  // 13 ticks in 10 frames
        {0, 20, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.speed));
        mixer_install_hooks();  // no remainder from the case before
        source_slots[0].speed = source_slots[1].speed = c.speed;
        source_slots[0].fixed_tick = 1;
        source_slots[1].fixed_tick = 0;
        for (const int32_t step : c.steps) {
            const int32_t t0 = ticks(0), t1 = ticks(1);
            mixer_advance_sources(c.frame_ms);
            EXPECT_EQ(ticks(0) - t0, step);
            // A slot that counts milliseconds gets the scaled frame time every frame.
            EXPECT_EQ(ticks(1) - t1, c.speed * c.frame_ms / 100);
        }
    }
}

std::vector<int32_t> launched;
int32_t marked = 0;

TEST_F(AdvanceTest, AutomaticPresetChangeInItsModes) {
    const uint32_t colours[4] = {0, 0, 0, 0};
    ASSERT_TRUE(mixer_test_start(colours));
    engine_hooks.control.launcher_count_marked = [] { return marked; };
    engine_hooks.control.launcher_nth_marked = [](int32_t n, int32_t* bank, int32_t* entry) {
        if (n < 0 || n >= marked) return 1;
        *bank = 0;
        *entry = n;
        return 0;
    };
    engine_hooks.gui.presets_launch = [](int32_t, int32_t entry) { launched.push_back(entry); };
    struct Case {
        int32_t mode, n;
        std::vector<int32_t> entries;  // launched at 0.25 s (step 0) and each second up to 6 s
    };
    const Case cases[] = {
        {0, 4, {0, 1, 2, 3, 0, 1, 2}},
        {1, 4, {3, 2, 1, 0, 3, 2, 1}},
        {2, 3, {0, 1, 2, 2, 1, 0, 1}},  // the top entry twice in a row, then the period again
        {0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        launched.clear();
        marked = c.n;
        preset_autochange = PresetAutochange{1, c.mode, 1000, 0, -1};
        for (int frame = 0; frame < 24; ++frame) mixer_advance_sources(250);
        EXPECT_EQ(launched, c.entries);
    }
    // A step time of 0 counts as 1 ms instead of dividing by it: 250 ms into the pingpong
    // cycle of 3 (period 5 ms) the step is 0, the first entry.
    launched.clear();
    marked = 3;
    preset_autochange = PresetAutochange{1, 2, 0, 0, -1};
    mixer_advance_sources(250);
    EXPECT_EQ(launched, std::vector<int32_t>{0});
}

TEST_F(AdvanceTest, PromptTextEditing) {
    prompt_text[0] = 0;
    struct Step {
        int character;
        int returns;
        const char* text;
    };
    const Step steps[] = {
        {'a', 0, "a"}, {'b', 1, "ab"}, {'c', 2, "abc"}, {8, 3, "ab"}, {8, 2, "a"},
        {13, 1, "a"},  {27, 1, "a\x1b"}, {8, 2, "a"},  {8, 1, ""},   {8, 0, ""},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(prompt_text_input(s.character, 0, -1), s.returns) << s.character;
        EXPECT_STREQ(prompt_text, s.text);
    }
    for (int i = 0; i < 64; ++i) prompt_text_input('x', 0, -1);
    EXPECT_EQ(prompt_text_input('y', 0, -1), 64);  // the 65th is dropped
    EXPECT_EQ(std::string(prompt_text), std::string(64, 'x'));
    EXPECT_EQ(prompt_text[64], 0);
    // Typed characters reach the installed hook through the text entry.
    prompt_text[0] = 0;
    key_text_hook = prompt_text_input;
    ASSERT_TRUE(engine_hooks.gui.gui_text_active());
    engine_hooks.gui.gui_text_char('q');
    EXPECT_STREQ(prompt_text, "q");
    key_text_hook = nullptr;
    EXPECT_FALSE(engine_hooks.gui.gui_text_active());
}
}  // namespace
