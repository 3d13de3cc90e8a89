// Trigger list, insertion, removal and the per-type checks.
#include "control/triggers.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "control/commands.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"

// Keeps a list of triggers and turns the matching ones into record events. triggers_fire walks the
// list for one type and trigger_check picks the test for it. The test reads its condition from the
// leading comma-separated fields of the data and lets fire_from append the command behind them at
// the current time. What the test returns becomes `done`: 1 retires the trigger, 0 leaves it
// armed. Retired triggers stay in the list and are skipped.
std::vector<Trigger> trigger_list;
// Button n is at index n - 1. The checks look for 1 (down) and 2 (up), so the initial 0 matches
// neither.
uint8_t joystick_button_states[32] = {};

namespace {
// The position of a word is its type number, so the order must follow the TRIGGER_ constants.
constexpr std::array<const char*, TRIGGER_TYPE_COUNT> trigger_type_words = {
    "time", "module_instrument", "module_position", "key_down", "key_up",
    "joy_button_down", "joy_button_up", "joy_analog",
};
// A new type without a word would leave a null pointer at the end of the array for strcmp to read;
// this stops the build when the count changes.
static_assert(trigger_type_words.size() == 8);

constexpr size_t TRIGGER_FIELD_MAX = 127;  // characters a data field keeps

int32_t trigger_type_of(const char* word) {
    for (int32_t t = 0; t < TRIGGER_TYPE_COUNT; ++t)
        if (std::strcmp(word, trigger_type_words[t]) == 0) return t;
    return -1;
}

// Field k (from 0) of the data, blanks trimmed at both ends, case kept (a capital key field
// never matches the lower-cased key).
std::string data_field(std::string_view data, int k) {
    // A missing field and a blank one both give an empty text. Example: field 1 of "a, b ,c" is
    // "b".
    size_t from = 0;
    for (int i = 0; i < k; ++i) {
        const size_t comma = data.find(',', from);
        if (comma == std::string_view::npos) return {};
        from = comma + 1;
    }
    std::string_view field = data.substr(from);
    field = field.substr(0, field.find(','));
    while (!field.empty() && field.front() == ' ') field.remove_prefix(1);
    while (!field.empty() && field.back() == ' ') field.remove_suffix(1);
    return std::string(field.substr(0, TRIGGER_FIELD_MAX));
}

// The command of field k and, after the k-th comma, its argument text: appended to run now.
void fire_from(const Trigger& trigger, int k) {
    const std::string& data = trigger.data;
    const std::string name = std::string(trigger_type_words[static_cast<size_t>(trigger.type)]) + "," + data;
    // The key is made of type and data, so a trigger set off again through its own command meets
    // the same key.
    const RecordChainLink link("trigger," + name, "trigger," + name);
    if (link.cut()) return;
    const std::string word = data_field(data, k);
    // Finds where field k starts. For k = 2 and "4,16,insert,a.crs" that is "insert", and the
    // arguments are "a.crs". The arguments go out as written, while the word has been trimmed and
    // cut by data_field.
    size_t from = 0;
    bool has_args = true;
    for (int i = 0; i < k; ++i) {
        const size_t comma = data.find(',', from);
        if (comma == std::string::npos) {
            has_args = false;
            break;
        }
        from = comma + 1;
    }
    // The argument text starts behind the comma that ends the command word.
    const size_t comma = has_args ? data.find(',', from) : std::string::npos;
    if (comma == std::string::npos) {
        records_append(time_now, word.c_str(), nullptr, 0);
        return;
    }
    const std::string args = data.substr(comma + 1);
    records_append(time_now, word.c_str(), args.c_str(), 0);
}

uint8_t bad_data() {
    log_line("bad trigger data");
    // The 1 retires the trigger, so bad data is logged once and not at every check.
    return 1;
}

uint8_t check_time(const Trigger& trigger) {
    const std::string& data = trigger.data;
    const std::string when = data_field(data, 0);
    if (when.empty()) return bad_data();
    if (data_field(data, 1).empty()) return 0;
    // Only a text of exactly 12 characters can be a stamp; anything else has to be a plain number.
    const bool stamp = when.size() == 12 && records_is_timestamp(when.c_str());
    // A number past the show clock's end (read saturated) would wait for good.
    if (stamp ? records_timestamp_fault(when.c_str()) != nullptr
              : !records_is_number(when) || decimal_value(when) > SHOW_TIME_MAX) {
        static LogRepeat refused;
        log_line_repeated(refused, ("time trigger with a bad time refused: it takes a time stamp or a number: " +
                                    log_printable(when)).c_str());
        return 1;
    }
    const int32_t at = stamp ? records_parse_timestamp(when.c_str()) : decimal_value(when);
    // Compared with "less than", because a frame can step over the exact time: a trigger for 5000
    // fires at 5007 if the check before came at 4990. It then returns 1, so it fires once.
    if (time_now < at) return 0;
    fire_from(trigger, 1);
    return 1;
}

uint8_t check_instrument(const Trigger& trigger) {
    const std::string& data = trigger.data;
    const std::string field = data_field(data, 0);
    if (field.empty()) return bad_data();
    const int32_t n = decimal_value(field);
    // The table has 32 rows; other numbers never match.
    if (n < 0 || n >= MODULE_INSTRUMENT_COUNT) return 0;
    if (!module_instruments[n].hit) return 0;
    // Taking the hit clears it, so one hit fires one trigger: the first armed one in list order.
    // It is used up even if the trigger names no command.
    module_instruments[n].hit = 0;
    if (!data_field(data, 1).empty()) fire_from(trigger, 1);
    return 0;
}

uint8_t check_position(const Trigger& trigger) {
    const std::string& data = trigger.data;
    const std::string a = data_field(data, 0), b = data_field(data, 1);
    if (a.empty() || b.empty()) return bad_data();
    // The command starts at field 2, behind order and row. The trigger stays armed and can fire
    // again when the position returns.
    if (decimal_value(a) == music_last_order && decimal_value(b) == music_last_row) fire_from(trigger, 2);
    return 0;
}

uint8_t check_key(const Trigger& trigger) {
    const std::string& data = trigger.data;
    const std::string key = data_field(data, 0);
    if (key.empty()) return 0;
    // Only the first character of the field counts, so "a" and "abc" wait for the same key. Key
    // down and key up share this test; the type given to triggers_fire tells them apart.
    if (ascii_lower(static_cast<char>(input_event.key)) != key[0]) return 0;
    // A match without a command retires the trigger, while one with a command stays armed for the
    // next press.
    if (data_field(data, 1).empty()) return 1;
    fire_from(trigger, 1);
    return 0;
}

uint8_t check_joystick(const Trigger& trigger, uint8_t state) {
    const std::string& data = trigger.data;
    const std::string field = data_field(data, 0);
    if (field.empty()) return 0;
    // The clamp keeps the index below in 0..31: a field of 40 reads as button 32, and 0 as button
    // 1.
    const int32_t button = atoi_clamped(field, 1, 32);
    if (joystick_button_states[button - 1] != state) return 0;
    if (data_field(data, 1).empty()) return 1;
    fire_from(trigger, 1);
    return 0;
}
}  // namespace

void triggers_insert(int32_t created, const char* type_word, const char* data) {
    if (!type_word || !data) {
        log_line("!! error insert trigger");
        return;
    }
    const int32_t type = trigger_type_of(type_word);
    if (type < 0) {
        char message[100];
        std::snprintf(message, sizeof message, "trigger: unknown type '%s'", type_word);
        log_line(message);
        return;
    }
    // The data is stored unchecked; a bad field shows only when the trigger is tested.
    trigger_list.push_back(Trigger{created, type, data, 0});
}

void triggers_remove(const char* type_word, const char* data) {
    if (!type_word || !data) {
        log_line("!! error trigger remove");
        return;
    }
    const int32_t type = trigger_type_of(type_word);
    // Module triggers are marked done rather than erased, and all that match are taken. Fields are
    // compared as text, so "04" does not remove "4". For an instrument the first field alone
    // decides.
    if (type == TRIGGER_MODULE_INSTRUMENT || type == TRIGGER_MODULE_POSITION) {
        const std::string a = data_field(data, 0), b = data_field(data, 1);
        for (Trigger& t : trigger_list) {
            if (t.type != type || t.done) continue;
            if (data_field(t.data, 0) != a) continue;
            if (type == TRIGGER_MODULE_POSITION && data_field(t.data, 1) != b) continue;
            t.done = 1;
        }
        return;
    }
    // Time and joystick triggers are not removed here; the call leaves them as they are.
    if (type != TRIGGER_KEY_DOWN && type != TRIGGER_KEY_UP) return;
    const std::string first = data_field(data, 0);
    if (first.empty()) return;
    const char key = ascii_lower(first[0]);
    for (size_t i = 0; i < trigger_list.size(); ++i) {
        const Trigger& t = trigger_list[i];
        const std::string field = data_field(t.data, 0);
        if (t.type != type || field.empty() || field[0] != key) continue;
        log_line("...");
        // `t` refers into the list, so it must not be used after this line.
        trigger_list.erase(trigger_list.begin() + static_cast<std::ptrdiff_t>(i));
        // A removed first trigger hands its place to the next one, which is not tested again.
        if (i != 0 || trigger_list.empty()) return;
        i = 0;
    }
}

uint8_t trigger_check(Trigger& trigger) {
    switch (trigger.type) {
    case TRIGGER_TIME: return check_time(trigger);
    case TRIGGER_MODULE_INSTRUMENT: return check_instrument(trigger);
    case TRIGGER_MODULE_POSITION: return check_position(trigger);
    case TRIGGER_KEY_DOWN:
    case TRIGGER_KEY_UP: return check_key(trigger);
    case TRIGGER_JOY_BUTTON_DOWN: return check_joystick(trigger, 1);
    case TRIGGER_JOY_BUTTON_UP: return check_joystick(trigger, 2);
    default: return 0;
    }
}

void triggers_fire(int type) {
    // A check only appends record events, so the list stays as it is during the walk.
    for (size_t i = 0; i < trigger_list.size(); ++i) {
        Trigger& t = trigger_list[i];
        // A finished trigger is passed over before its test, which keeps a time trigger from
        // firing again on later walks.
        if (t.type == type && !t.done) t.done = trigger_check(t);
    }
}

void triggers_reset_for_test() {
    trigger_list.clear();
    std::memset(joystick_button_states, 0, sizeof joystick_button_states);
}
