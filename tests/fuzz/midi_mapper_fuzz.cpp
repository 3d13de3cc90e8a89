// Fuzzes the MIDI mapper: the input's first part (up to a zero byte) is configuration lines
// bound by the mapper's start-up, the rest pairs of controller and value bytes played as live
// changes, and every fourth pair also as a "midiOFF" argument with a value past 127, on an
// engine with no modules. Afterwards no key may have a value and the touch pad must be in range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "control/commands.h"
#include "control/control.h"
#include "control/midi/midi_mapper.h"
#include "control/records/records.h"
#include "control/timeline.h"
#include "core/engine.h"
#include "core/generator.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/timing.h"

namespace {
bool started = false;

void start() {
    if (started) return;
    started = true;
    screen_width = 64;
    screen_height = 32;
    control_install_hooks();
}

void midi_off(uint8_t controller, int32_t value) {
    std::string args = std::to_string(controller) + ",lctrl-" + std::to_string(value);
    std::string word = "midiOFF";
    RecordEvent event{};
    event.command = word.data();
    event.args = args.data();
    records_execute(event);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    start();
    const std::string_view all(reinterpret_cast<const char*>(data), size);
    const size_t zero = all.find('\0');
    const std::string_view lines = all.substr(0, zero);
    ini_clear_for_test();
    for (size_t start = 0; start < lines.size();) {
        size_t end = lines.find('\n', start);
        if (end == std::string_view::npos) end = lines.size();
        ini_add_line(std::string(lines.substr(start, end - start)).c_str());
        start = end + 1;
    }
    midi_mapper_reset_for_test();
    midi_mapper_init();
    const std::string_view changes =
        zero == std::string_view::npos ? std::string_view{} : all.substr(zero + 1);
    for (size_t i = 0; i + 1 < changes.size(); i += 2) {
        const uint8_t c = static_cast<uint8_t>(changes[i]), v = static_cast<uint8_t>(changes[i + 1]);
        midi_controller_event(c, v & 127);
        if (i % 8 == 0) midi_off(c, v * 7 - 300);
    }
    for (const MidiKey* k = midi_keys.data(); k->name; ++k)
        if (midi_key_has_value(k->name)) __builtin_trap();
    const MidiTouchpadState& t = midi_touchpad_state;
    if (t.mode > 13 || t.mouse_slot < -1 || t.mouse_slot > 3 || t.channel.load() < -1 || t.channel.load() > 3)
        __builtin_trap();
    const MixerState& m = mixer_state;
    if (m.cross_fade < 0 || m.cross_fade > 255 || m.blur < 0 || m.blur > 127) __builtin_trap();
    records_reset_for_test();
    commands_reset_for_test();
    timeline_reset_for_test();
    app_state = 0;
    return 0;
}
