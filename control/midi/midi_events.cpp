// The controller event: the value, the relative groups, the touch-pad emulation, the key
// actions and the input message to the slots and channels.
#include <algorithm>
#include <cstdio>

#include "control/midi/midi_keys.h"
#include "control/midi/midi_mapper.h"
#include "control/records/records.h"
#include "core/generator.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/timing.h"

MidiRelativeGroup midi_relative_groups[MIDI_RELATIVE_GROUPS];

namespace {
// Relative encoders: 65..127 step up by 1..63, 0..64 step down by 64..1 (64 counts as 0).
int8_t relative_step(uint8_t v) {
    const int s = v >= 65 ? (v & 63) : (v & 63) - 64;
    return static_cast<int8_t>(s);
}

int32_t doubled(uint8_t v) {
    return v == 127 ? 255 : 2 * v;
}

// The group that takes the controller: the first enabled one whose eight controllers hold it.
bool take_relative(uint8_t c, uint8_t v) {
    for (int g = 0; g < MIDI_RELATIVE_GROUPS; ++g) {
        const MidiRelativeGroup& group = midi_relative_groups[g];
        if (!group.enabled || c < group.first_controller || c >= group.first_controller + 8) continue;
        MidiRelative& r = input_event.midi_relative[g][c - group.first_controller];
        r.step = relative_step(v);
        r.changed = 1;
        return true;
    }
    return false;
}

void apply_button(MidiTouchpadState& t, uint8_t button) {
    if (button >= 9 && button <= 12) {
        // Slot s's button: its mouse first, a second press turns it into its parameters.
        const int32_t s = button - 9;
        t.mode = static_cast<uint8_t>(button + 1);
        const bool to_parameters = t.mouse_slot == s;
        t.mouse_slot = to_parameters ? -1 : s;
        t.channel.store(to_parameters ? s : -1, std::memory_order_relaxed);
        return;
    }
    if (button < 1 || button > 8) return;
    // Buttons 5 and 6 alternate between two modes each.
    const uint8_t modes[9] = {
        0, 1, 2, 3, 4, static_cast<uint8_t>(t.mode == 5 ? 6 : 5), static_cast<uint8_t>(t.mode == 7 ? 8 : 7),
        9, 0};
    t.mode = modes[button];
    t.mouse_slot = -1;
    t.channel.store(-1, std::memory_order_relaxed);
}

// Mode 5: the pad is a 640 x 480 mouse, y upward.
void emulated_mouse(bool x_axis, uint8_t v) {
    InputEvent& e = input_event;
    if (x_axis)
        e.pointer_x = v * 639 / 127;
    else
        e.pointer_y = 479 - v * 479 / 127;
    e.event_type = INPUT_MOUSE;
    char line[32];
    std::snprintf(line, sizeof line, "%d,%d", e.pointer_x, e.pointer_y);
    records_append(time_now, "mouse_position", line, 1);
    input_route_selected();
}

void axis_action(MidiTouchpadState& t, bool x_axis, uint8_t v) {
    MixerState& m = mixer_state;
    switch (t.mode) {
        case 1: (x_axis ? m.cross_fade2 : m.cross_fade) = doubled(v); break;
        case 2: (x_axis ? m.brightness : m.contrast) = v; break;
        case 3:
            if (x_axis)
                m.colorize_color = doubled(v);
            else
                m.colorize = v;
            break;
        case 4: (x_axis ? m.blur : m.time_distort) = v; break;
        case 5: emulated_mouse(x_axis, v); break;
        case 6: (x_axis ? m.key_down : m.key_up) = doubled(v); break;
        case 7: (x_axis ? m.effect_row_pos_add : m.effect_row_start_add) = v; break;
        case 8:
            if (!x_axis) m.effect_row_size = v;
            break;
        case 9:
            if (x_axis) m.cross_fade3 = doubled(v);
            break;
        case 10:
        case 11:
        case 12:
        case 13: (x_axis ? t.x : t.y).store(v, std::memory_order_relaxed); break;
        default: break;
    }
}

void touchpad_step(uint8_t v) {
    MidiTouchpadState& t = midi_touchpad_state;
    if (t.pending_button) {
        apply_button(t, t.pending_button);
        t.pending_button = 0;
    }
    if (midi_key_has_value_of("midi_touchpad_onoff")) {
        t.on.store(v != 0 ? 1 : 0, std::memory_order_relaxed);
        return;
    }
    if (t.on.load(std::memory_order_relaxed)) {
        if (midi_key_has_value_of("midi_touchpad_x")) return axis_action(t, true, v);
        if (midi_key_has_value_of("midi_touchpad_y")) return axis_action(t, false, v);
    }
    static constexpr MidiKeyRef BUTTONS[12] = {
        "midi_touchpad_but1", "midi_touchpad_but2",  "midi_touchpad_but3",  "midi_touchpad_but4",
        "midi_touchpad_but5", "midi_touchpad_but6",  "midi_touchpad_but7",  "midi_touchpad_but8",
        "midi_touchpad_but9", "midi_touchpad_but10", "midi_touchpad_but11", "midi_touchpad_but12"};
    for (int n = 1; n <= 12; ++n) {
        if (!midi_key_has_value_of(BUTTONS[n - 1])) continue;
        if (v > 0) t.pending_button = static_cast<uint8_t>(n);
        return;
    }
}

void send_input() {
    for (int slot = 0; slot < 4; ++slot) {
        ModuleCall call;
        call.input = &input_event;
        slot_send(slot, MSG_INPUT, &call);
    }
    for (int channel = 0; channel < 4; ++channel) {
        ModuleCall call;
        call.input = &input_event;
        pe_send(channel, MSG_INPUT, &call);
    }
}
}  // namespace

void midi_controller_event(uint8_t c, uint8_t v) {
    MidiControllers& mc = input_event.midi_controllers;
    mc.last_controller = c;
    mc.last_value = v;
    input_event.event_type = INPUT_MIDI_CC;
    mc.values[c] = v;
    mc.seen[c] = 1;
    // A relative group's controller skips the touch pad (a pending button waits).
    if (!take_relative(c, v) && midi_touchpad_state.enabled) touchpad_step(v);
    midi_keys_apply();
    send_input();
    for (auto& group : input_event.midi_relative)
        for (MidiRelative& r : group) r.changed = 0;
    mc.seen[c] = 0;
}

void midi_control_change(int32_t controller, int32_t value) {
    // A replayed line may carry any number; a MIDI value is 0..127, and doubled or scaled
    // values above it would leave the mixer's ranges.
    midi_controller_event(static_cast<uint8_t>(controller & 255),
                          static_cast<uint8_t>(std::clamp(value, 0, 127)));
}

int midi_touchpad_mouse_slot_is(int32_t slot) {
    const MidiTouchpadState& t = midi_touchpad_state;
    return t.on.load(std::memory_order_relaxed) && t.mouse_slot == slot ? 1 : 0;
}
