// The runtime setup page: RESET ALL empties the four slots and resets their posteffect
// channels, MIXER RESET keeps the slots; MIDI INIT closes the inputs and opens those the
// configuration names; the screen-size bounds; the stripes toggle's colours; built hidden, with
// the cells the popups share.
#include "gui/panels/runtime_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "control/commands.h"
#include "control/hotkeys.h"
#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "mixer/mixer.h"
#include "platform/midi.h"
#include "tests/core/module_fixture.h"
#include "tests/guikit/core/test_screen.h"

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
    // The frame shades these cells while a popup is open, or the preview drawn each frame
    // hides the page.
    EXPECT_EQ((std::vector<int32_t>(gui_popup_rect, gui_popup_rect + 4)),
              (std::vector<int32_t>{gui_runtime_setup_window.x, gui_runtime_setup_window.y, 80, 60}));
}

class RuntimeSetupMidi : public RuntimeSetup {
protected:
    void SetUp() override {
        RuntimeSetup::SetUp();
        midi_in_reset_for_test();
        engine_options.interactive_mode = 1;
        // Inputs 0-3, the launch pad's output 0.
        midi_loopback_use({"USB Keys", "Launch Pad MK2", "Clock Box", "Drum Pads"}, {"Launch Pad MK2 out"});
        for (const char* line : {"midi_control_device=keys", "midi_launch_device=launch pad", "midi_sync_device=clock",
                                 "midi_launch_device_out=launch"})
            ini_add_line(line);
        midi_devices_open();
    }
    void TearDown() override {
        midi_in_reset_for_test();
        midi_loopback_off();
        for (const char* key : {"midi_control_device", "midi_launch_device", "midi_sync_device", "midi_launch_device_out"})
            ini_remove(key);
        RuntimeSetup::TearDown();
    }
    static constexpr int32_t MIDI_INIT = 2;
    // Which of the four inputs take a controller change now.
    static std::vector<bool> inputs_open() {
        std::vector<bool> open;
        for (int32_t device = 0; device < 4; ++device) open.push_back(midi_loopback_send(device, 0x7F15B0));
        midi_in_clear();
        return open;
    }
};

TEST_F(RuntimeSetupMidi, MidiInitReopensTheInputsTheConfigurationNamesNow) {
    ASSERT_STREQ(midi_backend_name(), "loopback");
    ASSERT_EQ(inputs_open(), (std::vector<bool>{true, true, true, false}));
    const size_t lights = midi_loopback_sent(0).size();
    ASSERT_GT(lights, 0u);

    // The controls now come from the drum pads and nothing sends the clock.
    ini_remove("midi_control_device");
    ini_add_line("midi_control_device=drum");
    ini_remove("midi_sync_device");
    gui_runtime_setup_button(MIDI_INIT);
    EXPECT_EQ(inputs_open(), (std::vector<bool>{false, true, false, true}));
    EXPECT_EQ(midi_in_open.load(), 1);
    EXPECT_EQ(launchpad_device.load(), 1);
    EXPECT_EQ(midi_clock_device.load(), -1);
    MidiCcChange change;
    ASSERT_TRUE(midi_loopback_send(3, 0x4016B0));
    ASSERT_TRUE(midi_cc_take(&change));
    EXPECT_EQ(change.device, 3);
    EXPECT_EQ(change.controller, 0x16);
    // The output opens again with the inputs (a pad that went away and came back is a new
    // port), and the pad's lights are sent to it anew.
    EXPECT_EQ(midi_out_handle, 0);
    EXPECT_TRUE(midi_loopback_sent(0).empty());
    launchpad_page_leds_pass();
    EXPECT_EQ(midi_loopback_sent(0).size(), lights);

    // A second press opens the same inputs again.
    gui_runtime_setup_button(MIDI_INIT);
    EXPECT_EQ(inputs_open(), (std::vector<bool>{false, true, false, true}));
}

TEST_F(RuntimeSetupMidi, MidiInitWithNoInputNamedOnlyClosesTheInputs) {
    for (const char* key : {"midi_control_device", "midi_launch_device", "midi_sync_device"}) ini_remove(key);
    gui_runtime_setup_button(MIDI_INIT);
    EXPECT_EQ(inputs_open(), (std::vector<bool>(4, false)));
    EXPECT_EQ(midi_in_open.load(), 0);
    EXPECT_STREQ(midi_backend_name(), "loopback");
    EXPECT_EQ(midi_out_handle, 0);
    EXPECT_TRUE(midi_output_send(0, 0x007790)) << "the launch pad's output stays open";
}
}  // namespace
