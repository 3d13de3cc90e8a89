// Slot, input and module commands: sources into slots, parameter lines to modules and
// posteffects, replayed keys, mouse and MIDI input, and the module's music events.
#include <cstring>
#include <string>

#include "control/commands_local.h"
#include "control/launcher/launcher.h"
#include "control/triggers.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"

// Carries out the text arguments of record events: sources go into slots, parameter lines to
// modules and posteffects, and key, mouse and MIDI words into the shared input_event and on to
// their receivers. Key and MIDI commands lay their named modifiers over input_event and put the
// earlier ones back afterwards, while mouse values stay there. Source and key commands do nothing
// while the replay loop holds the slot words. The music commands store position or instrument data
// first and then fire the triggers that may depend on it.
ModuleInstrument module_instruments[MODULE_INSTRUMENT_COUNT];

namespace {
// The replay loop may hold back the slot words.
bool slot_events_held() { return loop_record.on && !loop_record.command_permit; }

// Ties a word in the command text to its byte in InputEvent and its bit in the mask, so that
// parsing the text and building the mask walk the same table.
struct ModifierWord {
    const char* word;
    uint8_t InputEvent::*side;
    uint8_t side_bit;
};
constexpr ModifierWord modifier_words[] = {
    {"lctrl", &InputEvent::lctrl, MOD_LCTRL},
    {"rctrl", &InputEvent::rctrl, MOD_RCTRL},
    {"lalt", &InputEvent::lalt, MOD_LALT},
    {"ralt", &InputEvent::ralt, MOD_RALT},
    {"shift", &InputEvent::shift, MOD_SHIFT},
};
// A further word also needs a byte in SavedModifiers and a line in both functions that copy it, or
// a command would leave that modifier changed.
static_assert(std::size(modifier_words) == 5);

// The five left/right/shift bytes and the mask, kept while a command holds its own.
struct SavedModifiers {
    // The combined ctrl and alt bytes are not kept, because restoring derives them from the left
    // and right ones.
    uint8_t lctrl, rctrl, lalt, ralt, shift, mask;
};

SavedModifiers save_modifiers() {
    const InputEvent& e = input_event;
    return {e.lctrl, e.rctrl, e.lalt, e.ralt, e.shift, e.modifiers};
}

// Derives ctrl, alt and the mask from the side bytes. Only the MOD_WIN bit survives from the old
// mask, as no byte here stands for it. With lctrl alone set, the mask gets MOD_LCTRL and MOD_CTRL.
void apply_group_bytes() {
    InputEvent& e = input_event;
    e.ctrl = e.lctrl | e.rctrl;
    e.alt = e.lalt | e.ralt;
    uint8_t mask = e.modifiers & static_cast<uint8_t>(MOD_WIN);
    for (const ModifierWord& m : modifier_words)
        if (e.*m.side) mask |= m.side_bit;
    if (e.ctrl) mask |= MOD_CTRL;
    if (e.alt) mask |= MOD_ALT;
    e.modifiers = mask;
}

void restore_modifiers(const SavedModifiers& s) {
    InputEvent& e = input_event;
    e.lctrl = s.lctrl;
    e.rctrl = s.rctrl;
    e.lalt = s.lalt;
    e.ralt = s.ralt;
    e.shift = s.shift;
    e.ctrl = e.lctrl | e.rctrl;
    e.alt = e.lalt | e.ralt;
    // The saved mask goes back as it was, not rebuilt from the bytes, so that the event ends with
    // exactly the bits it had.
    e.modifiers = s.mask;
}

// Sets the modifier bytes named anywhere in `text`.
void set_modifiers(std::string_view text) {
    InputEvent& e = input_event;
    e.ctrl = e.alt = e.shift = 0;
    for (const ModifierWord& m : modifier_words)
        if (text.find(m.word) != std::string_view::npos) e.*m.side = 1;
    // Gives ctrl and alt, cleared above, their values from the side bytes and brings the mask in
    // line.
    apply_group_bytes();
}

// Looks at the part after the last dash for a key name, and otherwise takes the last character,
// with letters in upper case: "lctrl-a" gives 'A'. The character comes from the whole text because
// the name may be empty: "lctrl--" gives '-'. Empty text gives 0.
uint8_t key_code_of(std::string_view text) {
    const size_t dash = text.rfind('-');
    const std::string_view name = dash == std::string_view::npos ? text : text.substr(dash + 1);
    if (name == "enter") return VK_RETURN;
    if (name == "space") return VK_SPACE;
    if (text.empty()) return 0;
    char c = text.back();
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return static_cast<uint8_t>(c);
}

// Routing goes by selected_row, so the command points it at its own slot for one call and then
// puts it back.
void key_command(const RecordEvent& event, int32_t kind) {
    if (slot_events_held()) return;
    const std::string_view args = event_args(event);
    const SavedModifiers saved = save_modifiers();
    const int32_t saved_row = selected_row;
    const int32_t code = slot_word_code(csv_first_field(args));
    // Any other slot word leaves the current row as the target.
    if ((code >= 0 && code <= 4) || code == SLOT_WORD_ALL) selected_row = code;
    const std::string key = csv_second_field(args);
    InputEvent& e = input_event;
    e.key = key_code_of(key);
    e.scan = -1;
    set_modifiers(key);
    e.event_type = kind;
    input_route_selected();
    // Must follow the routing, so that the receivers see the command's modifiers.
    restore_modifiers(saved);
    selected_row = saved_row;
}

// The mouse views of the slots that selected_row addresses (none for other rows).
int row_views(int32_t views[2]) {
    // Source rows 0 to 3 have views 3 to 6, so row 2 gives view 5. Row 4 addresses the views of
    // rows 0 and 1 together, the one case that fills both entries.
    if (selected_row >= 0 && selected_row <= 3) {
        views[0] = selected_row + 3;
        return 1;
    }
    if (selected_row == 4) {
        views[0] = 3;
        views[1] = 4;
        return 2;
    }
    if (selected_row == 8) {
        views[0] = MOUSE_VIEW_TOOL;
        return 1;
    }
    return 0;
}

// A mouse command: its values go into the event and into the views of the addressed slots
// (each module reads its own view), then MSG_INPUT by selected_row.
template <typename Set>
void mouse_command(Set set) {
    input_fill_view(input_event, -1);
    set(input_event, -1);
    int32_t views[2] = {};
    const int n = row_views(views);
    // Both views hold the new values before the first one is routed. The setter tells the event's
    // own fields from a view's by the sign of its second argument.
    for (int i = 0; i < n; ++i) set(input_event, views[i]);
    for (int i = 0; i < n; ++i) input_route_view(views[i]);
}

// The slot code of field 1 and the parameter line after it; false when there is none.
bool slot_and_line(const RecordEvent& event, int32_t& code, std::string& line) {
    // Only the first comma splits, so the parameter line keeps its own commas: after the slot
    // word, "size,3" arrives whole. The code is not checked here; callers must test its range
    // before they use it as a slot.
    const std::string_view args = event_args(event);
    code = slot_word_code(csv_first_field(args));
    std::string_view rest;
    if (!text_after_comma(args, 1, rest)) return false;
    line.assign(rest);
    return true;
}
}  // namespace

void command_source(RecordEvent& event) {
    if (slot_events_held()) return;
    const std::string_view args = event_args(event);
    const std::string row_word = csv_first_field(args);
    const std::string name = csv_second_field(args);
    const int row = slot_row_by_name(row_word);
    if (row < 0) {
        log_printf("Records: no source row %s: source %s not placed", log_printable(row_word).c_str(),
                   log_printable(name).c_str());
        return;
    }
    // The same word that a state snapshot writes for an empty slot, so replaying a snapshot
    // empties it again.
    if (name == "<none>") {
        slot_close(row);
        return;
    }
    // The registry is read up to its first entry without a proc, so an entry after such a gap
    // would not be found. Modules that are not loaded are passed over even when the name fits.
    for (int m = 0; m < MODULE_COUNT && module_registry[static_cast<size_t>(m)].proc; ++m) {
        const ModuleEntry& entry = module_registry[static_cast<size_t>(m)];
        if (entry.load_state != LOAD_LOADED || !entry.name || name != entry.name) continue;
        slot_assign(row, m);
        return;
    }
    // An unknown source empties the slot rather than leaving the earlier one in place.
    slot_close(row);
    log_printf("Records: can't find source %s", name.c_str());
}

void command_key_down(RecordEvent& event) { key_command(event, INPUT_KEY_DOWN); }
void command_key_up(RecordEvent& event) { key_command(event, INPUT_KEY_UP); }

void command_state(RecordEvent& event) {
    int32_t code = -1;
    std::string line;
    if (!slot_and_line(event, code, line)) return;
    ModuleCall call;
    // The call only points into `line`, which must therefore outlive the send.
    call.param_line = line.c_str();
    if (code >= 0 && code <= 3) {
        slot_send(code, MSG_PARSE, &call);
    } else if (code == SLOT_WORD_ALL) {
        for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
            // Each slot gets a fresh call, so that nothing one module writes into it reaches the
            // next.
            ModuleCall each;
            each.param_line = line.c_str();
            slot_send(slot, MSG_PARSE, &each);
        }
    }
}

void command_posteffect(RecordEvent& event) {
    int32_t code = -1;
    std::string line;
    if (!slot_and_line(event, code, line) || code < 0 || code > 3) return;
    ModuleCall call;
    call.param_line = line.c_str();
    pe_send(code, MSG_PARSE, &call);
}

void command_combo(RecordEvent& event) {
    int32_t code = -1;
    std::string line;
    if (!slot_and_line(event, code, line) || code < 0 || code > 3) return;
    ModuleCall call;
    // The combo hook takes no slot argument, so the slot travels inside the call.
    call.slot = static_cast<uint8_t>(code);
    call.param_line = line.c_str();
    engine_hooks.posteffects.combos_command(&call);
}

void command_mouse_position(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const int32_t x = decimal_value(csv_first_field(args)), y = decimal_value(csv_second_field(args));
    mouse_command([x, y](InputEvent& e, int view) {
        // A negative view means the event's own pointer; otherwise the same point goes into that
        // view's fields.
        if (view < 0) {
            e.pointer_x = x;
            e.pointer_y = y;
            e.event_type = INPUT_MOUSE;
        } else {
            e.view_x[view] = x;
            e.view_y[view] = y;
        }
    });
}

void command_mouse_buttons(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const uint8_t b0 = static_cast<uint8_t>(decimal_value(csv_first_field(args)));
    const uint8_t b1 = static_cast<uint8_t>(decimal_value(csv_second_field(args)));
    mouse_command([b0, b1](InputEvent& e, int view) {
        if (view < 0) {
            e.button0 = b0;
            e.button1 = b1;
            e.event_type = INPUT_MOUSE;
        } else {
            e.view_button0[view] = b0;
            e.view_button1[view] = b1;
        }
    });
}

void command_mouse_wheel(RecordEvent& event) {
    const int32_t wheel = decimal_value(event_args(event));
    mouse_command([wheel](InputEvent& e, int view) { (view < 0 ? e.wheel : e.view_wheel[view]) = wheel; });
}

void command_mouse_wheel_button(RecordEvent& event) {
    const uint8_t button = static_cast<uint8_t>(decimal_value(event_args(event)));
    mouse_command([button](InputEvent& e, int view) { (view < 0 ? e.button2 : e.view_button2[view]) = button; });
}

// The first field is a key name or a controller number, the second a value that may carry
// modifiers: "lctrl-64" sets lctrl and sends 64.
void command_midi_off(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const std::string key = csv_first_field(args);
    const std::string modifiers = csv_second_field(args);
    const SavedModifiers saved = save_modifiers();
    set_modifiers(modifiers);
    const size_t dash = modifiers.rfind('-');
    const std::string value = dash == std::string::npos ? modifiers : modifiers.substr(dash + 1);
    int32_t controller = engine_hooks.midi.midi_key_controller(key.c_str());
    // A key without a controller of its own is read as the number itself.
    if (controller == -1) controller = decimal_value(key);
    engine_hooks.midi.midi_control_change(controller, decimal_value(value));
    restore_modifiers(saved);
}

void command_module_position(RecordEvent& event) {
    const std::string_view args = event_args(event);
    music_last_order = decimal_value(csv_first_field(args));
    music_last_row = decimal_value(csv_second_field(args));
    // Fired after both values are stored, so that the triggers find the new position.
    triggers_fire(TRIGGER_MODULE_POSITION);
}

void command_module_instrument(RecordEvent& event) {
    const std::string_view args = event_args(event);
    const int32_t n = decimal_value(csv_first_field(args));
    // Only the table's 32 rows exist.
    if (n < 0 || n >= MODULE_INSTRUMENT_COUNT) return;
    ModuleInstrument& row = module_instruments[n];
    const std::string word = csv_second_field(args);
    if (word == "on") {
        // Only "on" fires the trigger, with the row already marked. "note" and "volume" just store
        // their number, and other words change nothing.
        row.on = 1;
        row.hit = 1;
        triggers_fire(TRIGGER_MODULE_INSTRUMENT);
    } else if (word == "note") {
        row.note = decimal_value(csv_third_field(args));
    } else if (word == "volume") {
        row.volume = decimal_value(csv_third_field(args));
    }
}

void command_shader(RecordEvent& event) {
    // The copy gives the parser a terminated string, which a string_view does not promise.
    const std::string line(event_args(event));
    ModuleCall call;
    call.param_line = line.c_str();
    glshaders_parse_setting(call);
}

void command_preset(RecordEvent& event) {
    // Further fields after the preset's name are ignored.
    const std::string part = csv_first_field(event_args(event));
    launcher_find_name(part.c_str());
}
