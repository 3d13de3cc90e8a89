// The runtime setup page: RESET ALL empties the four slots and resets their posteffect
// channels, MIXER RESET keeps the slots; the screen-size bounds; the stripes toggle's colours;
// built hidden.
#include "gui/panels/runtime_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "control/commands.h"
#include "control/hotkeys.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "gui/core/window.h"
#include "mixer/mixer.h"
#include "tests/core/module_fixture.h"
#include "tests/gui/core/test_screen.h"

namespace {
constexpr int A = 14, B = 20, C = 23, D = 24;  // rows the mocks take

class RuntimeSetup : public ::testing::Test {
protected:
    void SetUp() override { engine_test_reset(1280, 720); }
    void TearDown() override {
        gui_window_free_for_test(&gui_runtime_setup_window);
        gui_windows_reset_for_test();
        engine_test_reset();
    }
    // Mocks in rows A-D loaded into slots 0-3; every slot's mixer row reset counted.
    void start_with_slots() {
        for (int row : {A, B, C, D}) mock_install(row);
        mock_install_posteffects();
        for (const char* line : {"source_shifter", "source_picliner", "source_picwave", "source_picmaze"})
            ini_add_line(line);
        ASSERT_TRUE(engine_init());
        ASSERT_TRUE(sources_load());
        ASSERT_TRUE(posteffects_init());
        const int rows[4] = {A, B, C, D};
        for (int slot = 0; slot < 4; ++slot) slot_assign(slot, rows[slot]);
        mock_clear_events();
        engine_hooks.mixer.mixer_reset = [] { ++mixer_resets; };
    }
    static inline int mixer_resets = 0;
};

TEST_F(RuntimeSetup, ResetAllEmptiesTheSlotsAndResetsTheChannelsMixerResetKeepsThem) {
    start_with_slots();
    mixer_resets = 0;
    info_overlay_on = mouse_pointer_on = monoscope = 1;
    gui_runtime_setup_button(0);
    EXPECT_EQ(mixer_resets, 1);
    EXPECT_EQ(info_overlay_on + mouse_pointer_on + monoscope, 0);
    for (int slot = 0; slot < 4; ++slot) EXPECT_GE(source_slots[slot].module.load(), 0) << slot;
    EXPECT_TRUE(mock_events().empty()) << "no module or channel was told anything";

    gui_runtime_setup_button(1);
    EXPECT_EQ(mixer_resets, 2);
    for (int slot = 0; slot < 4; ++slot) EXPECT_EQ(source_slots[slot].module.load(), -1) << slot;
    std::vector<int> channels_reset;
    for (const MockEvent& e : mock_events(-1))
        if (e.message == MSG_DEFAULTS) channels_reset.push_back(e.slot);
    EXPECT_EQ(channels_reset, (std::vector<int>{0, 1, 2, 3}));
    for (int row : {A, B, C, D}) {
        const std::vector<int> m = mock_messages(row);
        EXPECT_NE(std::find(m.begin(), m.end(), MSG_CLOSE), m.end()) << row;
    }
    // Other indices do nothing.
    gui_runtime_setup_button(3);
    gui_runtime_setup_button(-1);
    EXPECT_EQ(mixer_resets, 2);
}

TEST_F(RuntimeSetup, BoundsFollowTheScreenAndTheStripesTextsChangeColour) {
    std::vector<uint32_t> target;
    gui_test_screen(1408, 768, target);
    gui_runtime_setup_build();
    EXPECT_FALSE(gui_runtime_setup_window.visible);
    int32_t bounds[6];
    gui_runtime_setup_bounds(bounds);
    EXPECT_EQ((std::vector<int32_t>(bounds, bounds + 6)), (std::vector<int32_t>{1279, 719, 360, 360, 719, 719}));
    EXPECT_EQ(std::string(gui_runtime_setup_stripes_text(false)).substr(0, 4), "#23#");
    EXPECT_EQ(std::string(gui_runtime_setup_stripes_text(true)).substr(0, 4), "#20#");
}
}  // namespace
