// The MIDI mapper: key bindings from the configuration, values that exist only during their
// own change, the store family, relative groups, the touch pad, the key actions and the tick
// that drains the controller ring into "midi" record lines.
#include "control/midi/midi_mapper.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control/commands.h"
#include "control/midi/midi_input.h"
#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "platform/audio.h"
#include "tests/control/commands_fixture.h"
#include "tests/core/module_fixture.h"

namespace {

class Mapper : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        midi_mapper_reset_for_test();
        midi_in_reset_for_test();
    }
    void TearDown() override {
        midi_mapper_reset_for_test();
        midi_in_reset_for_test();
        audio_set_volume(100);
        Commands::TearDown();
    }
    // The engine up with these configuration lines bound by the mapper's start-up.
    void start(const std::vector<const char*>& lines) {
        start_engine(lines);
        mixer_reset();
    }
    // The mapper's start-up again over exactly these lines.
    static void rebind(const std::vector<const char*>& lines) {
        ini_clear_for_test();
        for (const char* line : lines) ini_add_line(line);
        midi_mapper_reset_for_test();
        midi_mapper_init();
    }
    // One change as the controller event runs it, with the key's value visible meanwhile.
    static void press(uint8_t controller, uint8_t value) { midi_controller_event(controller, value); }
    // A push button: a press, then its release.
    static void click(uint8_t controller) {
        press(controller, 127);
        press(controller, 0);
    }
    static std::vector<std::string> midi_lines(const char* command) {
        std::vector<std::string> out;
        for (const Ev& e : record_snapshot())
            if (e.command == command && e.args) out.push_back(*e.args);
        return out;
    }
};

TEST_F(Mapper, KeyBindingFromTheConfiguration) {
    struct Case {
        std::vector<const char*> lines;
        int32_t controller;
        int enabled;
    };
    const Case cases[] = {
        {{"midi_mixer_xfade=21"}, 21, 1},
        {{"midi_mixer_xfade=xf", "xf=21"}, 21, 1},         // one step of naming
        {{"midi_mixer_xfade=xf", "xf=yy", "yy=5"}, 0, 1},  // only one step: "yy" reads as 0
        {{"midi_mixer_xfade=xf"}, 0, 1},                   // a name that is no key binds controller 0
        {{"midi_mixer_xfade"}, 0, 1},
        {{"midi_mixer_xfade="}, 0, 1},
        {{"midi_mixer_xfade=300"}, 44, 1},  // low 8 bits
        {{"midi_mixer_xfade=-1"}, 255, 1},
        {{}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? "none" : c.lines[0]);
        rebind(c.lines);
        EXPECT_EQ(midi_key_controller("midi_mixer_xfade"), c.controller);
        EXPECT_EQ(midi_key_enabled("midi_mixer_xfade"), c.enabled);
    }
}

TEST_F(Mapper, LookupsWithoutConfiguration) {
    rebind({});
    EXPECT_TRUE(log_has("> midi_mapper < init"));
    EXPECT_FALSE(log_contains("touchpad on"));
    EXPECT_EQ(midi_touchpad_state.enabled, 0);
    EXPECT_EQ(midi_touchpad_state.mode, 0);
    EXPECT_EQ(midi_touchpad_state.mouse_slot, -1);
    EXPECT_EQ(midi_touchpad_state.channel.load(), -1);
    for (const MidiRelativeGroup& g : midi_relative_groups) EXPECT_EQ(g.enabled, 0);
    for (const MidiKey* k = midi_keys.data(); k->name; ++k) {
        EXPECT_EQ(midi_key_has_value(k->name), 0) << k->name;
        EXPECT_EQ(midi_key_value(k->name), -1) << k->name;
        EXPECT_EQ(midi_key_controller(k->name), 0) << k->name;
    }
    for (const char* name : {"midi_mixer_xfad", "", "MIDI_MIXER_XFADE", "midi_mixer_xfade "})
        EXPECT_EQ(midi_key_controller(name), -1) << name;
    // Every unbound row holds controller 0, yet none is found by it.
    EXPECT_EQ(midi_key_name_for_controller(0), nullptr);
    EXPECT_EQ(midi_key_name_for_controller(-1), nullptr);
    EXPECT_EQ(midi_key_name_for_controller(256), nullptr);
}

TEST_F(Mapper, TableOrderDecidesTheName) {
    rebind({"midi_mixer_blur=7", "midi_mixer_xfade=7", "midi_relative_master=9"});
    EXPECT_STREQ(midi_key_name_for_controller(7), "mixer_xfade");
    EXPECT_STREQ(midi_key_name_for_controller(9), "relative_master");
    EXPECT_EQ(MIDI_KEY_COUNT, 107);
    EXPECT_STREQ(midi_keys[0].name, "midi_mixer_xfade");
    EXPECT_STREQ(midi_keys[MIDI_KEY_COUNT - 1].name, "midi_relative_master");
    EXPECT_EQ(midi_keys[MIDI_KEY_COUNT].name, nullptr);
}

// What a posteffect channel reads from the key lookups while it handles the change.
std::vector<std::pair<int32_t, int32_t>> seen_during_input;
int capturing_posteffects(int message, ModuleCall*) {
    if (message == MSG_INPUT)
        seen_during_input.emplace_back(midi_key_value("midi_mixer_xfade"), midi_key_value("midi_mixer_blur"));
    return 0;
}

TEST_F(Mapper, ValuesExistOnlyDuringTheirChange) {
    start({"midi_mixer_xfade=7", "midi_mixer_blur=8"});
    engine_hooks.posteffects.posteffects_handler = capturing_posteffects;
    press(8, 50);
    seen_during_input.clear();
    press(7, 127);
    ASSERT_EQ(seen_during_input.size(), 4u);  // the four channels
    for (const auto& [xfade, blur] : seen_during_input) {
        EXPECT_EQ(xfade, 127);
        EXPECT_EQ(blur, -1);  // controller 8 moved a moment before, not now
    }
    EXPECT_EQ(midi_key_value("midi_mixer_xfade"), -1);
    EXPECT_EQ(midi_key_has_value("midi_mixer_blur"), 0);
    EXPECT_EQ(input_event.midi_controllers.values[7], 127);
    EXPECT_EQ(input_event.midi_controllers.values[8], 50);
    EXPECT_EQ(input_event.midi_controllers.last_controller, 7);
    EXPECT_EQ(input_event.midi_controllers.last_value, 127);
    EXPECT_EQ(input_event.event_type, INPUT_MIDI_CC);
}

TEST_F(Mapper, StoreFamily) {
    rebind({"midi_mixer_xfade=3"});
    struct Case {
        uint8_t v;
        int32_t raw, doubled, range09;
        uint8_t doubled_byte;
    };
    const Case cases[] = {
        {0, 0, 0, 0, 0},         {1, 1, 2, 0, 2},       {64, 64, 128, 4, 128}, {126, 126, 252, 8, 252},
        {127, 127, 255, 9, 255}, {128, 128, 256, 9, 0},  // a value past a MIDI value: the byte form keeps the
                                                         // low 8 bits
    };
    MidiControllers& mc = input_event.midi_controllers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.v);
        mc.values[3] = c.v;
        mc.seen[3] = 1;
        int32_t raw = -5, twice = -5, range = -5, reversed = -5, toggled = 6;
        uint8_t twice_byte = 9, range_byte = 9;
        midi_key_store("midi_mixer_xfade", &raw);
        midi_key_store_255("midi_mixer_xfade", &twice);
        midi_key_store_255_byte("midi_mixer_xfade", &twice_byte);
        midi_key_store_range("midi_mixer_xfade", &range, 0, 9);
        midi_key_store_range_byte("midi_mixer_xfade", &range_byte, 0, 9);
        midi_key_store_range("midi_mixer_xfade", &reversed, 10, 0);
        midi_key_toggle("midi_mixer_xfade", &toggled);
        EXPECT_EQ(raw, c.raw);
        EXPECT_EQ(twice, c.doubled);
        EXPECT_EQ(twice_byte, c.doubled_byte);
        EXPECT_EQ(range, c.range09);
        EXPECT_EQ(range_byte, c.range09);
        EXPECT_EQ(reversed, 10 - 10 * c.v / 127);
        EXPECT_EQ(toggled, 7);
        // Without its change the key stores nothing.
        mc.seen[3] = 0;
        int32_t untouched = -5;
        midi_key_store("midi_mixer_xfade", &untouched);
        midi_key_toggle("midi_mixer_xfade", &untouched);
        EXPECT_EQ(untouched, -5);
    }
}

TEST_F(Mapper, RelativeGroups) {
    start({"midi_relative_source1=16", "midi_relative_source2=20", "midi_mixer_xfade=17"});
    ASSERT_TRUE(midi_relative_groups[0].enabled);
    ASSERT_EQ(midi_relative_groups[0].first_controller, 16);
    struct Case {
        uint8_t value;
        int8_t step;
    };
    const Case cases[] = {{65, 1}, {127, 63}, {63, -1}, {0, -64}, {64, -64}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        press(18, c.value);
        EXPECT_EQ(input_event.midi_relative[0][2].step, c.step);  // kept after the change
        EXPECT_EQ(input_event.midi_relative[0][2].changed, 0);    // set for the change alone
    }
    // Overlapping groups: 20..23 belong to group 0 as well, which comes first.
    press(21, 70);
    EXPECT_EQ(input_event.midi_relative[0][5].step, 6);
    EXPECT_EQ(input_event.midi_relative[1][1].step, 0);
    // A relative controller still drives the keys bound to it.
    press(17, 127);
    EXPECT_EQ(mixer_state.cross_fade, 255);
    EXPECT_EQ(input_event.midi_relative[0][1].step, 63);
}

TEST_F(Mapper, RelativeStepVisibleToTheChannels) {
    start({"midi_relative_source1=16"});
    static std::vector<int> changed;
    changed.clear();
    engine_hooks.posteffects.posteffects_handler = [](int message, ModuleCall* call) {
        if (message == MSG_INPUT) changed.push_back(call->input->midi_relative[0][1].changed);
        return 0;
    };
    press(17, 66);
    EXPECT_EQ(changed, (std::vector<int>{1, 1, 1, 1}));
}

TEST_F(Mapper, TouchPadButtons) {
    rebind({"midi_touchpad_on", "midi_touchpad_but5=30", "midi_touchpad_but9=34", "midi_touchpad_but10=35",
            "midi_touchpad_but11=35"});
    EXPECT_TRUE(log_has("> midi_mapper < touchpad on (0+0 @ 0)"));
    MidiTouchpadState& t = midi_touchpad_state;
    EXPECT_EQ(t.mode, 1);
    // A press is applied by the next change: its own release.
    for (int expected : {5, 6, 5}) {
        click(30);
        EXPECT_EQ(t.mode, expected);
    }
    struct Step {
        uint8_t controller;
        int mode, mouse, param;
    };
    const Step steps[] = {
        {34, 10, 0, -1},
        {34, 10, -1, 0},
        {34, 10, 0, -1},  // slot 0: mouse, parameters, mouse
        {35, 11, 1, -1},  // buttons 10 and 11 share 35: 10 acts
    };
    for (const Step& s : steps) {
        click(s.controller);
        EXPECT_EQ(t.mode, s.mode);
        EXPECT_EQ(t.mouse_slot, s.mouse);
        EXPECT_EQ(t.channel.load(), s.param);
    }
}

TEST_F(Mapper, TouchPadModesAndMouse) {
    start({"midi_touchpad_on", "midi_touchpad_onoff=40", "midi_touchpad_x=41", "midi_touchpad_y=42",
           "midi_touchpad_but5=44", "midi_relative_source1=50", "midi_touchpad_but8=51"});
    // A relative group's controller that is also a button: the group takes it, no press.
    click(51);
    press(60, 1);
    EXPECT_EQ(midi_touchpad_state.mode, 1);
    EXPECT_EQ(midi_touchpad_state.pending_button, 0);
    press(41, 100);
    EXPECT_EQ(mixer_state.cross_fade2, 0);  // not active yet
    press(40, 1);
    ASSERT_EQ(midi_touchpad_state.on.load(), 1);
    struct Axis {
        uint8_t controller, value;
        int32_t* target;
        int32_t expected;
    };
    const Axis mode1[] = {{41, 127, &mixer_state.cross_fade2, 255},
                          {42, 126, &mixer_state.cross_fade, 252},
                          {42, 0, &mixer_state.cross_fade, 0}};
    for (const Axis& a : mode1) {
        press(a.controller, a.value);
        EXPECT_EQ(*a.target, a.expected);
    }
    click(44);  // mode 5: the emulated mouse
    ASSERT_EQ(midi_touchpad_state.mode, 5);
    struct Mouse {
        uint8_t controller, value;
        std::string line;
    };
    input_event.pointer_x = input_event.pointer_y = 0;
    const Mouse mouse[] = {
        {41, 64, "322,0"}, {41, 127, "639,0"}, {42, 0, "639,479"}, {42, 64, "639,238"}, {42, 127, "639,0"}};
    for (const Mouse& m : mouse) {
        press(m.controller, m.value);
        EXPECT_EQ(midi_lines("mouse_position").back(), m.line);
        // The route filled the pointer from the mouse view; put back what the pad set.
        const size_t comma = m.line.find(',');
        input_event.pointer_x = std::stoi(m.line.substr(0, comma));
        input_event.pointer_y = std::stoi(m.line.substr(comma + 1));
    }
    EXPECT_EQ(midi_lines("mouse_position").size(), 5u);
    press(40, 0);
    EXPECT_EQ(midi_touchpad_state.on.load(), 0);
    EXPECT_EQ(midi_touchpad_mouse_slot_is(-1), 0);
}

TEST_F(Mapper, KeyActions) {
    start({"midi_mixer_xfade=7", "midi_mixer_blur=7", "midi_mixer_master_volume=10", "midi_monoscope=11",
           "midi_mixer_fader_rotate_dir=12", "midi_mixer_fader_fmap=13", "midi_presets_autochange_time=14",
           "midi_mixer_row_size=15", "midi_save_avi=16", "midi_presets_autochange_xfade_time=17",
           "midi_generators_master_level=18"});
    press(7, 126);
    EXPECT_EQ(mixer_state.cross_fade, 252);
    EXPECT_EQ(mixer_state.blur, 126);  // two keys on one controller both act

    struct Volume {
        uint8_t value;
        int32_t percent;
    };
    for (const Volume& v : {Volume{1, 0}, Volume{2, 1}, Volume{64, 50}, Volume{127, 100}, Volume{0, 0}}) {
        press(10, v.value);
        EXPECT_EQ(master_volume, v.percent);
        EXPECT_EQ(audio_volume(), static_cast<uint32_t>(v.percent));
    }

    // A toggle flips on press and on release.
    const uint8_t before = monoscope;
    click(11);
    EXPECT_EQ(monoscope, before);
    press(11, 127);
    EXPECT_EQ(monoscope, before ^ 1);
    monoscope = 0;

    mixer_state.fader_rotate_dir = 1;
    press(12, 0);
    EXPECT_EQ(mixer_state.fader_rotate_dir, -1);
    press(12, 99);
    EXPECT_EQ(mixer_state.fader_rotate_dir, 1);

    struct Map {
        int32_t maps;
        uint8_t value;
        int32_t expected;
    };
    const int32_t maps_before = fader_map_count;
    for (const Map& m : {Map{10, 64, 4}, Map{10, 127, 9}, Map{1, 127, 0}, Map{0, 127, 33}}) {
        fader_map_count = m.maps;
        mixer_state.fader_map = 33;  // with no map loaded nothing is chosen
        press(13, m.value);
        EXPECT_EQ(mixer_state.fader_map, m.expected) << m.maps;
    }
    fader_map_count = maps_before;

    press(14, 4);
    EXPECT_EQ(preset_autochange.step_time, 1000);
    press(17, 2);
    EXPECT_EQ(presets_state.fade_time, 500);
    press(18, 100);
    EXPECT_EQ(gen_master, 100);
    gen_master = 127;

    press(15, 20);
    input_event.ctrl = 1;
    press(15, 30);
    input_event.ctrl = 0;
    EXPECT_EQ(mixer_state.effect_row_size, 20);
    EXPECT_EQ(mixer_state.effect_row_size_rand, 30);

    press(16, 127);
    EXPECT_TRUE(log_has("AVI recording is not available"));
    EXPECT_EQ(saveavi_on.load(), 0);

    // A snapshot button asks one snapshot a click: its press, not its release.
    rebind({"midi_snap_screen=19", "midi_snap_state=20"});
    for (std::atomic<uint8_t>* request : {&snap_screen_request, &snap_state_request}) *request = 0;
    click(19);
    click(20);
    click(20);
    EXPECT_EQ(snap_screen_request.load(), 1);
    EXPECT_EQ(snap_state_request.load(), 2);
    for (std::atomic<uint8_t>* request : {&snap_screen_request, &snap_state_request}) *request = 0;
}

TEST_F(Mapper, MidiOffLinesAreClampedAndNamed) {
    start({"midi_mixer_xfade=21", "midi_mixer_row_pos=22"});
    struct Case {
        const char* args;
        int32_t cross_fade;
    };
    const Case cases[] = {
        {"midi_mixer_xfade,100", 200},
        {"midi_mixer_xfade,300", 255},  // held to 127, not its low 8 bits (44)
        {"21,-5", 10},                  // the value is what follows the last '-'
        {"21,0", 0},
        {"midi_mixer_xfade,lctrlshift-64", 128},
    };
    for (const Case& c : cases) {
        run(0, "midiOFF", c.args);
        EXPECT_EQ(mixer_state.cross_fade, c.cross_fade) << c.args;
    }
    // The line's modifiers hold during the change: a control key sends the row to its random part.
    run(0, "midiOFF", "midi_mixer_row_pos,lctrl-9");
    EXPECT_EQ(mixer_state.effect_row_pos_add_rand, 9);
    EXPECT_EQ(input_event.ctrl, 0);
}

// Ring entries written as the MIDI input writes them, the writer moved last.
void ring_put(int32_t slot, uint8_t controller, uint8_t value) {
    MidiCcEntry& e = midi_cc_ring[slot];
    e.controller = controller;
    e.value.store(value);
    e.time = 0;
    midi_cc_write.store(slot, std::memory_order_release);
}

TEST_F(Mapper, TickDrainsTheRingIntoMidiLines) {
    start({"midi_mixer_xfade=7"});
    time_now = 5000;
    midi_cc_read = 1022;
    midi_cc_write = 1022;
    ring_put(1023, 7, 100);
    ring_put(0, 21, 0);
    input_event.lctrl = input_event.ctrl = input_event.shift = 1;
    midi_mapper_tick();
    EXPECT_EQ(midi_lines("midi"),
              (std::vector<std::string>{"midi_mixer_xfade,lctrlshift-100", "21,lctrlshift-0"}));
    EXPECT_EQ(mixer_state.cross_fade, 200);
    input_event.lctrl = input_event.ctrl = input_event.shift = 0;
    ring_put(1, 21, 0);
    midi_mapper_tick();
    EXPECT_EQ(midi_lines("midi").back(), "21,0");
    for (const Ev& e : record_snapshot())
        if (e.command == "midi") {
            EXPECT_EQ(e.time, 5000);
            EXPECT_EQ(e.played, 1);  // kept in the record, never replayed
        }
    // With no key on it, controller 0 is named after the table's first row (all rows hold 0).
    rebind({});
    char line[64];
    midi_event_line(0, 5, line, sizeof line);
    EXPECT_STREQ(line, "midi_mixer_xfade,5");
}

}  // namespace
