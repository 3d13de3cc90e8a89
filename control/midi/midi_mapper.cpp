// The MIDI mapper's start-up and its per-frame tick: key bindings from the configuration, the
// touch pad and relative groups, and the drain of the MIDI input's inboxes.
#include "control/midi/midi_mapper.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "control/joystick.h"
#include "control/launcher/launcher.h"
#include "control/launcher/launchpad.h"
#include "control/midi/midi_input.h"
#include "control/midi/midi_keys.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/timing.h"

namespace {
// The position in this array is the group index: entry g sets up midi_relative_groups[g], so
// swapping two names moves their controllers to another slot.
constexpr MidiKeyRef RELATIVE_KEYS[MIDI_RELATIVE_GROUPS] = {"midi_relative_source1", "midi_relative_source2",
                                                         "midi_relative_source3", "midi_relative_master"};

// A key's value is a controller number or, one step deep, the name of a key holding one.
void bind_keys() {
    for (MidiKey* k = midi_keys.data(); k->name; ++k) {
        // A key the configuration leaves out keeps its row as it stands; nothing here unbinds a
        // row that was bound earlier.
        if (!ini_has(k->name)) continue;
        const char* value = ini_get_str(k->name);
        // With "midi_bpm_tap" set to "knob" and "knob" set to 20, the key gets 20. If the value
        // names no key, it is itself read as the number.
        const int32_t number = ini_has(value) ? ini_get_int(value) : ini_get_int(k->name);
        // Only the low 8 bits are kept: 300 binds controller 44.
        k->controller = static_cast<uint8_t>(number & 255);
        // Tells a key really bound to controller 0 from the unbound rows, which hold 0 too.
        k->enabled = 1;
    }
}

// Also clears `enabled`, so midi_mapper_init must call this before it looks at "midi_touchpad_on".
void touchpad_start() {
    MidiTouchpadState& t = midi_touchpad_state;
    t.on = 0;
    t.channel = -1;
    t.x = 0;
    t.y = 0;
    t.enabled = 0;
    t.pending_button = 0;
    t.mode = 0;
    t.mouse_slot = -1;
}

// input_event holds a single note, so each one is launched and sent to the slots before the next
// take overwrites it.
void notes_step() {
    LaunchpadNote note;
    while (launchpad_note_take(&note)) {
        MidiControllers& mc = input_event.midi_controllers;
        mc.last_note = static_cast<uint8_t>(note.note);
        mc.last_velocity = static_cast<uint8_t>(note.velocity);
        input_event.event_type = INPUT_MIDI_NOTE;
        // A note off launches as well: the velocity plays no part.
        presets_launch_note(static_cast<uint8_t>(note.note));
        for (int slot = 0; slot < 4; ++slot) {
            ModuleCall call;
            call.input = &input_event;
            slot_send(slot, MSG_INPUT, &call);
        }
    }
}

// A key has a value only while its own controller's change is processed, so changes are applied
// one by one and not merged into one event.
void controllers_step() {
    MidiCcChange change;
    char line[96];
    while (midi_cc_take(&change)) {
        midi_event_line(change.controller, change.value, line, sizeof line);
        // Recorded before it acts, already played: "midi" lines are kept, not replayed.
        records_append(time_now, "midi", line, 1);
        midi_controller_event(change.controller, change.value);
    }
}

int32_t controller_of(MidiKeyRef key) {
    return midi_keys[key.row].controller;
}

bool hook_has_value(const char* name) {
    return midi_key_has_value(name) != 0;
}
}  // namespace

// Unlike midi_key_name_for_controller, this keeps the "midi_" prefix and ignores `enabled`, so
// controller 0 takes the first row holding 0, bound or not.
void midi_event_line(uint8_t controller, uint8_t value, char* out, int size) {
    const char* name = nullptr;
    for (const MidiKey* k = midi_keys.data(); k->name && !name; ++k)
        if (k->controller == controller) name = k->name;
    // Declared outside the branch because `name` may point into it until the final snprintf.
    char number[8];
    if (!name) {
        std::snprintf(number, sizeof number, "%d", controller);
        name = number;
    }
    const InputEvent& e = input_event;
    // Controller 20 without a key, at value 64, gives "20,64"; with lctrl and ctrl set it gives
    // "20,lctrl-64".
    std::snprintf(out, static_cast<size_t>(size), "%s,%s%s%s%s%s%s%d", name, e.lctrl ? "lctrl" : "",
                  e.rctrl ? "rctrl" : "", e.lalt ? "lalt" : "", e.ralt ? "ralt" : "", e.shift ? "shift" : "",
                  e.ctrl || e.alt || e.shift ? "-" : "", value);
}

void midi_mapper_init() {
    log_line("> midi_mapper < init");
    // Drops changes that queued up before the keys were bound, so they are not applied by the
    // first tick.
    midi_in_clear();
    bind_keys();
    touchpad_start();
    launchpad_reset();  // no selections, page 0
    for (MidiRelativeGroup& g : midi_relative_groups) g = MidiRelativeGroup{};
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Only the presence of this entry counts here, its value is not read. It is a plain switch and
    // not a row of the key table.
    if (ini_has("midi_touchpad_on")) {
        midi_touchpad_state.enabled = 1;
        midi_touchpad_state.mode = 1;
        midi_touchpad_state.pending_button = 0;
        log_printf("> midi_mapper < touchpad on (%d+%d @ %d)", controller_of("midi_touchpad_x"),
                   controller_of("midi_touchpad_y"), controller_of("midi_touchpad_onoff"));
    }
    for (int g = 0; g < MIDI_RELATIVE_GROUPS; ++g) {
        const MidiKey& k = midi_keys[RELATIVE_KEYS[g].row];
        if (!k.enabled) continue;
        // Relies on bind_keys having run. A key bound to 16 gives the group controllers 16 to 23.
        midi_relative_groups[g].first_controller = k.controller;
        midi_relative_groups[g].enabled = 1;
    }
}

void midi_mapper_tick() {
    LaunchpadMessage message;
    // Every message of the frame, in order: pads pressed together all act.
    while (launchpad_message_take(&message)) launchpad_handle_message(message.status, message.data1, message.data2);
    notes_step();
    controllers_step();
    if (engine_options.interactive_mode && joystick_is_open()) joystick_poll();
}

// The hooks can be installed before midi_mapper_init: until the keys are bound, value lookups
// return -1.
void midi_mapper_install_hooks() {
    MidiHooks& midi = engine_hooks.midi;
    midi.midi_mapper_init = midi_mapper_init;
    midi.midi_mapper_tick = midi_mapper_tick;
    midi.midi_key_has_value = hook_has_value;
    midi.midi_key_value = midi_key_value;
    midi.midi_key_controller = midi_key_controller;
    midi.midi_key_name_for_controller = midi_key_name_for_controller;
    midi.midi_control_change = midi_control_change;
}

void midi_mapper_reset_for_test() {
    // The names must stay: they end the table scans, and the lookup by name is built once from
    // them.
    for (MidiKey* k = midi_keys.data(); k->name; ++k) k->controller = k->enabled = 0;
    input_event.midi_controllers = MidiControllers{};
    for (auto& group : input_event.midi_relative)
        for (MidiRelative& r : group) r = MidiRelative{};
    for (MidiRelativeGroup& g : midi_relative_groups) g = MidiRelativeGroup{};
    touchpad_start();
    master_volume = 0;
}
