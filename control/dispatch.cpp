// The pre-handler, the dispatcher's word table and the argument helpers every command uses.
#include <cstring>
#include <string>

#include "control/commands_local.h"
#include "control/triggers.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "data/files.h"
#include "platform/paths.h"

namespace {
struct SlotWord {
    const char* word;
    int32_t code;
};
constexpr SlotWord slot_words[] = {
    {"down", 0}, {"s1", 0},     {"up", 1},     {"s2", 1},   {"right", 2},          {"s3", 2},
    {"master", 3}, {"mst", 3},  {"downup", 4}, {"updown", 4}, {"s1s2", 4}, {"all", SLOT_WORD_ALL},
};
static_assert(std::size(slot_words) == 12);

struct CommandRow {
    const char* word;
    void (*run)(RecordEvent& event);
};

// Dispatch order: the first equal word runs.
constexpr CommandRow command_table[] = {
    {"source", command_source},
    {"key_down", command_key_down},
    {"key_up", command_key_up},
    {"mixer", command_mixer},
    {"value", command_mixer},
    {"fader", command_fader},
    {"fader2", command_fader2},
    {"fader3", command_fader3},
    {"fader_param", command_fader_param},
    {"fader_seq", command_fader_seq},
    {"fader_param_seq", command_fader_param_seq},
    {"fader2_param", command_fader2_param},
    {"fader2_seq", command_fader2_seq},
    {"fader2_param_seq", command_fader2_param_seq},
    {"fader3_param", command_fader3_param},
    {"fader3_seq", command_fader3_seq},
    {"fader3_param_seq", command_fader3_param_seq},
    {"blur", command_blur},
    {"blur_seq", command_blur_seq},
    {"midiOFF", command_midi_off},
    {"mouse_position", command_mouse_position},
    {"mouse_buttons", command_mouse_buttons},
    {"mouse_wheel", command_mouse_wheel},
    {"mouse_wheel_button", command_mouse_wheel_button},
    {"posteffect", command_posteffect},
    {"combo", command_combo},
    {"state", command_state},
    {"insert", command_insert},
    {"insert+", command_insert_plus},
    {"insert_rand", command_insert_rand},
    {"goto", command_goto},
    {"music", command_music},
    {"music_play", command_music},
    {"music_replay", command_music_replay},
    {"music_stop", command_music_stop},
    {"module_position", command_module_position},
    {"module_instrument", command_module_instrument},
    {"log", command_log},
    {"time", command_time},
    {"date", command_time},
    {"screen_snap", command_screen_snap},
    {"state_snap", command_state_snap},
    {"timeline_delete_up", command_timeline_delete_up},
    {"quimbo", command_quimbo},
    {"nop", command_nothing},
    {"end", command_end},
    {"cmd", command_cmd},
    {"record", command_record},
    {"screenshot", command_screen_snap},
    {"eof", command_nothing},
    {"fx_scene_fade", command_fx_scene_fade},
    {"fx_overlay", command_fx_overlay},
    {"$define", command_define},
    {"preset", command_preset},
    {"shader", command_shader},
    {"engine", command_engine},
};
static_assert(std::size(command_table) == COMMAND_WORD_COUNT);

// The trigger type word (trimmed) and its data: everything after the first comma, or none.
void trigger_fields(const RecordEvent& event, std::string& type, std::string& data, bool& has_data) {
    const std::string_view args = event_args(event);
    type = csv_first_field(args);
    const size_t comma = args.find(',');
    has_data = comma != std::string_view::npos;
    if (has_data) data.assign(args.substr(comma + 1));
}
}  // namespace

namespace {
// The pre-handler's own words, which the table does not hold.
constexpr const char* pre_handler_words[] = {"set", "trigger", "trigger_remove"};

bool word_known(std::string_view word) {
    for (const CommandRow& row : command_table)
        if (word == row.word) return true;
    for (const char* w : pre_handler_words)
        if (word == w) return true;
    return false;
}

bool source_loaded(std::string_view name) {
    for (int m = 0; m < MODULE_COUNT && module_registry[static_cast<size_t>(m)].proc; ++m) {
        const ModuleEntry& entry = module_registry[static_cast<size_t>(m)];
        if (entry.load_state == LOAD_LOADED && entry.name && name == entry.name) return true;
    }
    return false;
}

bool engine_value_known(std::string_view name) {
    for (const EngineValue* row = engine_values; row->name; ++row)
        if (name == row->name) return true;
    return false;
}

CommandFault unknown(std::string& subject, std::string text) {
    subject = std::move(text);
    return CommandFault::unknown_name;
}
}  // namespace

CommandFault command_line_fault(std::string_view line, std::string& subject) {
    if (line.empty() || line[0] == '#' || line[0] == ';') return CommandFault::none;
    // A line with a bad time is no unknown word: the line's scheduling refuses it with its
    // bad-time line.
    if (records_line_time_fault(line)) return CommandFault::none;
    // The forms records_schedule_line takes: "hh:mm:ss.mmm,word,...", "+n,word,...", "word,...".
    const std::string text(line);
    const bool stamped = line.size() > 12 && records_is_timestamp(text.c_str()) && line[12] == ',';
    const int word_field = stamped || line[0] == '+' ? 1 : 0;
    const std::string word = csv_field(line, word_field, ',', true);
    if (!word_known(word)) {
        subject = word;
        return CommandFault::unknown_word;
    }
    std::string_view args;
    if (!text_after_comma(line, word_field + 1, args) || args.find('{') != std::string_view::npos)
        return CommandFault::none;
    if (word == "source") {
        const std::string row = csv_first_field(args), name = csv_second_field(args);
        if (slot_row_by_name(row) < 0) return unknown(subject, "slot row " + row);
        if (name != "<none>" && !source_loaded(name)) return unknown(subject, "source " + name);
    } else if (word == "insert" || word == "insert+") {
        const std::string name(args);
        if (!data_name_allowed(name.c_str()) || datapack_entry_offset(path_lower(name).c_str()) == 0)
            return unknown(subject, "state " + name);
    } else if (word == "state" || word == "posteffect" || word == "combo") {
        const std::string slot = csv_first_field(args);
        const int32_t code = slot_word_code(slot);
        const bool every = word == "state" && code == SLOT_WORD_ALL;
        if (!every && (code < 0 || code > 3)) return unknown(subject, "slot " + slot);
    } else if (word == "mixer" || word == "value") {
        const std::string name = csv_first_field(args);
        if (!engine_value_known(name)) return unknown(subject, "mixer value " + name);
    }
    return CommandFault::none;
}

const char* command_word(int index) {
    return index >= 0 && index < COMMAND_WORD_COUNT ? command_table[index].word : nullptr;
}

int32_t slot_word_code(std::string_view word) {
    for (const SlotWord& w : slot_words)
        if (word == w.word) return w.code;
    return -1;
}

int slot_row_by_name(std::string_view text) {
    for (int row = 0; row < SOURCE_SLOT_COUNT; ++row)
        if (text == source_slots[row].row_name || text == source_slots[row].short_row_name) return row;
    return -1;
}

std::string_view rest_after_first(std::string_view text) {
    const size_t comma = text.find(',');
    return comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
}

bool text_after_comma(std::string_view text, int n, std::string_view& rest) {
    size_t from = 0;
    for (int k = 0; k < n; ++k) {
        const size_t comma = text.find(',', from);
        if (comma == std::string_view::npos) return false;
        from = comma + 1;
    }
    rest = text.substr(from);
    return true;
}

std::optional<int32_t> command_time_argument(std::string_view word, std::string_view text, int32_t base,
                                             bool realtime, LogRepeat& refused) {
    const size_t from = text.find_first_not_of(" \t");
    const std::string t(from == std::string_view::npos ? std::string_view{}
                                                       : text.substr(from, text.find_last_not_of(" \t") + 1 - from));
    auto refuse = [&](const std::string& what) -> std::optional<int32_t> {
        log_line_repeated(refused, (std::string(word) + " with " + what + " refused: " + log_printable(t)).c_str());
        return std::nullopt;
    };
    if (realtime && t == "<realtime>") return time_of_day_ms();
    if (t.size() == 12 && records_is_timestamp(t.c_str())) {
        if (const char* fault = records_timestamp_fault(t.c_str())) return refuse(std::string("a bad time (") + fault + ")");
        return records_parse_timestamp(t.c_str());
    }
    if (!t.empty() && (t[0] == '+' || t[0] == '-') && records_is_offset(std::string_view(t).substr(1))) {
        const int64_t offset = records_define_lookup(t.c_str() + 1);
        return show_time_clamp(t[0] == '+' ? int64_t{base} + offset : int64_t{base} - offset);
    }
    if (!records_is_number(t)) return refuse("a bad time (it takes a time stamp, +n, -n or a number)");
    const int32_t at = decimal_value(t);
    if (at < SHOW_TIME_MIN || at > SHOW_TIME_MAX) return refuse("a time outside the show clock's range");
    return at;
}

int records_pre_handler(RecordEvent& event) {
    const char* word = event.command ? event.command : "";
    if (std::strcmp(word, "set") == 0) {
        const std::string_view args = event_args(event);
        if (csv_first_field(args) == "str") {
            std::string_view value;
            // A pair without a value text is ignored: there is nothing to set it to.
            if (text_after_comma(args, 2, value)) {
                const std::string name = csv_second_field(args);
                records_replace(name.c_str(), std::string(value).c_str());
            }
        }
        return 1;
    }
    const bool insert = std::strcmp(word, "trigger") == 0;
    if (insert || std::strcmp(word, "trigger_remove") == 0) {
        std::string type, data;
        bool has_data = false;
        trigger_fields(event, type, data, has_data);
        if (insert)
            triggers_insert(event.time, type.c_str(), has_data ? data.c_str() : nullptr);
        else
            triggers_remove(type.c_str(), has_data ? data.c_str() : nullptr);
        return 1;
    }
    return 0;
}

void records_execute(RecordEvent& event) {
    if (!event.command) return;
    for (const CommandRow& row : command_table) {
        if (std::strcmp(event.command, row.word) == 0) {
            row.run(event);
            return;
        }
    }
}

void records_execute_event(RecordEvent& event) { records_execute(event); }

void command_nothing(RecordEvent& /*event*/) {}
