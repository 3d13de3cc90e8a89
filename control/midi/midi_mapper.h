// The MIDI mapper: named MIDI keys bound to controller numbers from the configuration, the
// controller event with its relative groups and touch-pad emulation, the key actions that
// move engine values, and the per-frame tick that drains the MIDI input into the engine.
//
// Threads: midi_keys is written once by midi_mapper_init (core thread, before the frame
// loop) and only read afterwards, so the MIDI input's thread may name controllers with it.
// Everything else runs on the core thread inside the engine tick (the tick itself and
// replayed "midiOFF" lines); the controller state lives in input_event.midi_controllers,
// which every module receives a copy of.
#pragma once
#include <array>
#include <cstdint>

// ---- the key table ----

struct MidiKey {
    const char* name;    // the configuration key, "midi_..."; null ends the table
    uint8_t controller;  // 0..255
    uint8_t enabled;     // 1 when the configuration names the key
};
constexpr int MIDI_KEY_COUNT = 107;
// The 107 keys in their fixed order (the order decides which key a controller finds first),
// then the end row. The names are listed once, in control/midi/midi_keys.h, where the mapper's
// own files reach a row by a name the compiler checks.
extern std::array<MidiKey, MIDI_KEY_COUNT + 1> midi_keys;

// Lookups by name, for names that come from outside the mapper (hooks, commands): exact,
// case-sensitive comparison, first row wins; an unknown name has no value.
int midi_key_has_value(const char* name);       // bound, enabled and its controller changing now
int32_t midi_key_value(const char* name);       // that controller's value, or -1
int32_t midi_key_controller(const char* name);  // the row's controller (bound or not), -1 for no row
int midi_key_enabled(const char* name);
// The first enabled key on that controller, without its "midi_" prefix; null when none.
const char* midi_key_name_for_controller(int32_t controller);

// The store family: nothing happens unless the key has a value v now.
void midi_key_store(const char* name, int32_t* target);       // v
void midi_key_store_byte(const char* name, uint8_t* target);  // v
void midi_key_store_255(const char* name, int32_t* target);   // 255 for 127, else 2v
void midi_key_store_255_byte(const char* name, uint8_t* target);
void midi_key_toggle(const char* name, int32_t* target);  // target ^ 1
void midi_key_toggle_byte(const char* name, uint8_t* target);
void midi_key_store_range(const char* name, int32_t* target, int32_t min,
                          int32_t max);  // min + (max-min)v/127
void midi_key_store_range_byte(const char* name, uint8_t* target, int32_t min, int32_t max);

// ---- controller events, relative groups, touch pad ----

struct MidiRelativeGroup {
    uint8_t first_controller;  // the group takes first_controller .. first_controller + 7
    uint8_t enabled;
};
constexpr int MIDI_RELATIVE_GROUPS = 4;  // source slots / channels 0..3
extern MidiRelativeGroup midi_relative_groups[MIDI_RELATIVE_GROUPS];

// One controller change: value stored, relative groups, touch pad, key actions, MSG_INPUT to
// the source slots 0-3 and the posteffect channels 0-3. Not reentrant.
void midi_controller_event(uint8_t controller, uint8_t value);
// A change from a "midiOFF" line: controller in its low 8 bits, the value held to 0..127.
void midi_control_change(int32_t controller, int32_t value);
// 1 while the touch pad is active and stands for the mouse of `slot`.
int midi_touchpad_mouse_slot_is(int32_t slot);

// ---- key actions ----

// The last output volume the mapper set, percent 0..100 (the info overlay shows it).
extern int32_t master_volume;
// Every action whose key has a value now, in the order of the action table
// (control/midi/midi_actions.cpp). Inside midi_controller_event.
void midi_keys_apply();

// ---- start-up and tick ----

// Binds the keys from the configuration, sets up the touch pad and the relative groups and
// empties the MIDI input. Engine initialisation, once.
void midi_mapper_init();
// Once per frame in the engine tick: the launch pad's message, the note queue, then every
// controller change waiting in the ring, each recorded as a "midi" line and then applied.
void midi_mapper_tick();
// The "midi" event line of a change with the current modifier keys, as midiOFF reads it.
void midi_event_line(uint8_t controller, uint8_t value, char* out, int size);

// Fills engine_hooks.midi's mapper part (control_install_hooks calls it).
void midi_mapper_install_hooks();

// Keys unbound, controllers, touch pad, groups and volume back to program start (tests).
void midi_mapper_reset_for_test();
