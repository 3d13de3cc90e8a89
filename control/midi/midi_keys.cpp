// The MIDI key table, the lookups by name and by controller, and the store family.
#include <string_view>
#include <unordered_map>

#include "control/midi/midi_keys.h"
#include "control/midi/midi_mapper.h"
#include "core/input.h"

namespace {
constexpr std::array<MidiKey, MIDI_KEY_COUNT + 1> unbound_rows() {
    std::array<MidiKey, MIDI_KEY_COUNT + 1> rows{};
    for (int i = 0; i < MIDI_KEY_COUNT; ++i) rows[static_cast<size_t>(i)] = MidiKey{MIDI_KEY_NAMES[i], 0, 0};
    return rows;
}
}  // namespace

// Bound once by midi_mapper_init.
constinit std::array<MidiKey, MIDI_KEY_COUNT + 1> midi_keys = unbound_rows();

namespace {
// Rows by name, built once, for callers holding a name from outside (the hooks, the slot
// commands, tests); the mapper's own actions reach their rows through MidiKeyRef. Equal
// names keep the first row, as a scan would.
const MidiKey* find(const char* name) {
    static const std::unordered_map<std::string_view, const MidiKey*> rows = [] {
        std::unordered_map<std::string_view, const MidiKey*> m;
        for (const MidiKey* k = midi_keys.data(); k->name; ++k) m.emplace(k->name, k);
        return m;
    }();
    if (!name) return nullptr;
    const auto it = rows.find(name);
    return it == rows.end() ? nullptr : it->second;
}

// The key's value while its controller's change is processed, else -1.
int32_t current_value(const char* name) {
    const MidiKey* k = find(name);
    if (!k || !k->enabled) return -1;
    const MidiControllers& c = input_event.midi_controllers;
    return c.seen[k->controller] ? c.values[k->controller] : -1;
}
}  // namespace

int midi_key_has_value(const char* name) {
    return current_value(name) >= 0 ? 1 : 0;
}
int32_t midi_key_value(const char* name) {
    return current_value(name);
}

int32_t midi_key_controller(const char* name) {
    const MidiKey* k = find(name);
    return k ? k->controller : -1;
}

int midi_key_enabled(const char* name) {
    const MidiKey* k = find(name);
    return k && k->enabled ? 1 : 0;
}

const char* midi_key_name_for_controller(int32_t controller) {
    if (controller < 0 || controller > 255) return nullptr;
    for (const MidiKey* k = midi_keys.data(); k->name; ++k)
        if (k->enabled && k->controller == controller) return k->name + 5;
    return nullptr;
}

void midi_key_store(const char* name, int32_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = v;
}
void midi_key_store_byte(const char* name, uint8_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(v);
}
void midi_key_store_255(const char* name, int32_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = midi_doubled(v);
}
void midi_key_store_255_byte(const char* name, uint8_t* target) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(midi_doubled(v));
}
void midi_key_toggle(const char* name, int32_t* target) {
    if (current_value(name) >= 0) *target ^= 1;
}
void midi_key_toggle_byte(const char* name, uint8_t* target) {
    if (current_value(name) >= 0) *target ^= 1;
}
void midi_key_store_range(const char* name, int32_t* target, int32_t min, int32_t max) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = midi_ranged(v, min, max);
}
void midi_key_store_range_byte(const char* name, uint8_t* target, int32_t min, int32_t max) {
    const int32_t v = current_value(name);
    if (v >= 0) *target = static_cast<uint8_t>(midi_ranged(v, min, max));
}
