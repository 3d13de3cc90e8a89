// Time stamps, numeric defines and replacement pairs of the record text.
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <string_view>

#include "control/records/records.h"
#include "control/records/records_local.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"

DefineEntry record_defines[RECORD_DEFINES_MAX];
int32_t record_define_count = 0;
ReplacePair record_replacements[RECORD_REPLACEMENTS_MAX];
int32_t record_replacement_count = 0;

namespace {
bool is_digit(char c) { return c >= '0' && c <= '9'; }

std::string_view trimmed_blanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}
}  // namespace

int records_is_timestamp(const char* text) {
    if (strnlen(text, 12) < 12) return 0;
    return text[2] == ':' && text[5] == ':' && text[8] == '.' ? 1 : 0;
}

int32_t records_parse_timestamp(const char* text) {
    // Any byte counts as a digit; a wild one can take the sum past 32 bits, which wraps.
    // A caller that did not test the text may hand a short one: its zero stands for every
    // position past its end, and nothing past the zero is read.
    const size_t length = strnlen(text, 12);
    auto d = [text, length](size_t k) { return int64_t{k < length ? static_cast<signed char>(text[k]) : 0} - '0'; };
    const int64_t ms = (10 * d(0) + d(1)) * 3600000 + (10 * d(3) + d(4)) * 60000 + (10 * d(6) + d(7)) * 1000 +
                       100 * d(9) + 10 * d(10) + d(11);
    return static_cast<int32_t>(ms);
}

const char* records_timestamp_fault(const char* text) {
    // The fields as records_parse_timestamp reads them, every byte a digit.
    auto d = [text](int k) { return int64_t{static_cast<signed char>(text[k])} - '0'; };
    const int64_t minutes = 10 * d(3) + d(4), seconds = 10 * d(6) + d(7);
    if (minutes > 59) return "minutes over 59";
    if (seconds > 59) return "seconds over 59";
    if (minutes < 0 || seconds < 0) return "a field below 0";
    const int64_t ms = (10 * d(0) + d(1)) * 3600000 + minutes * 60000 + seconds * 1000 + 100 * d(9) + 10 * d(10) + d(11);
    if (ms < SHOW_TIME_MIN || ms > SHOW_TIME_MAX) return "outside the show clock's range";
    // Checked last, so a field out of range keeps the reason it always had.
    for (int k : {0, 1, 3, 4, 6, 7, 9, 10, 11})
        if (!is_digit(text[k])) return "a field that is not digits";
    return nullptr;
}

int records_is_number(std::string_view text) {
    text = trimmed_blanks(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty()) return 0;
    for (const char c : text)
        if (!is_digit(c)) return 0;
    return 1;
}

int records_is_offset(std::string_view text) {
    if (records_is_number(text)) return 1;
    // A define name as records_define_lookup takes one: one optional sign, '$', a name.
    text = trimmed_blanks(text);
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    return text.size() > 1 && text[0] == '$' ? 1 : 0;
}

const char* records_line_time_fault(std::string_view line) {
    const std::string_view first = line.substr(0, line.find(','));
    if (line.size() > 12 && line[12] == ',') {
        const std::string stamp(line.substr(0, 12));
        if (records_is_timestamp(stamp.c_str())) return records_timestamp_fault(stamp.c_str());
    }
    if (!first.empty() && first[0] == '+') return records_is_offset(first.substr(1)) ? nullptr : "an offset that is not +n";
    // No command word opens with a digit: a time and a command such as "100:00:00.000,log" was
    // meant as a stamp line. A line without a comma holds no command to time: a plain line.
    if (first.size() == line.size() || first.empty() || !is_digit(first[0]) ||
        first.find(':') == std::string_view::npos)
        return nullptr;
    size_t hours = 0;
    while (hours < first.size() && is_digit(first[hours])) ++hours;
    return hours > 2 && first[hours] == ':' ? "hours over 99" : "not hh:mm:ss.mmm";
}

void records_format_timestamp(char* buffer, int32_t time) {
    const int32_t ms = time % 1000;
    const int32_t whole_seconds = time / 1000;
    const int32_t seconds = whole_seconds % 60;
    const int32_t whole_minutes = whole_seconds / 60;
    std::snprintf(buffer, RECORD_TIMESTAMP_SIZE, "%02d:%02d:%02d.%03d", whole_minutes / 60, whole_minutes % 60,
                  seconds, ms);
}

void records_define_add(const char* name, int32_t value) {
    if (record_define_count >= RECORD_DEFINES_MAX) return;
    const size_t length = std::strlen(name);
    if (length > static_cast<size_t>(RECORD_DEFINE_NAME_MAX)) {
        log_printf("Record define name over %d characters dropped: $%.40s...", RECORD_DEFINE_NAME_MAX, name);
        return;
    }
    DefineEntry& row = record_defines[record_define_count];
    row.name[0] = '$';
    std::memcpy(row.name + 1, name, length + 1);
    row.value = value;
    ++record_define_count;
}

namespace {
// The undefined names already logged (core thread), so that a line played again says nothing new.
constexpr size_t UNDEFINED_LOGGED_MAX = 256;
std::set<std::string> undefined_logged;
}  // namespace

void records_undefined_logged_reset() { undefined_logged.clear(); }

int32_t records_define_lookup(const char* text) {
    const char* rest = text;
    bool negative = false;
    if (*rest == '+' || *rest == '-') negative = *rest++ == '-';
    for (int32_t i = 0; i < record_define_count; ++i) {
        if (std::strcmp(record_defines[i].name, rest) != 0) continue;
        const uint32_t value = static_cast<uint32_t>(record_defines[i].value);
        // Negated in unsigned arithmetic: -INT32_MIN wraps to itself.
        return static_cast<int32_t>(negative ? 0u - value : value);
    }
    // An undefined name reads as 0, as the defines promise; a mistyped one would fire its line
    // at once unseen, so its name is logged, once.
    if (*rest == '$' && undefined_logged.size() < UNDEFINED_LOGGED_MAX && undefined_logged.insert(rest).second)
        log_line(("Record define " + log_printable(rest) + " is not defined: it reads as 0").c_str());
    return decimal_value(text);
}

int records_define_exists(const char* text) {
    for (int32_t i = 0; i < record_define_count; ++i)
        if (std::strcmp(record_defines[i].name, text) == 0) return 1;
    return 0;
}

int32_t records_define_value_clamped(const char* text, int32_t min, int32_t max) {
    const int32_t v = records_define_lookup(text);
    if (v < min) return min;
    if (v > max) return max;
    return v;
}

void records_replace(const char* name, const char* value) {
    if (record_replacement_count >= RECORD_REPLACEMENTS_MAX) return;
    for (int32_t i = 0; i < record_replacement_count; ++i) {
        ReplacePair& row = record_replacements[i];
        if (std::strcmp(row.name, name) != 0) continue;
        // The old value stays when no memory is left for the new one.
        char* copy = records_copy_text(value, true);
        if (!copy) return;
        records_free_text(row.value, true);
        row.value = copy;
        log_line("replac");
        return;
    }
    char* name_copy = records_copy_text(name, true);
    char* value_copy = name_copy ? records_copy_text(value, true) : nullptr;
    if (!value_copy) {
        records_free_text(name_copy, true);
        return;
    }
    record_replacements[record_replacement_count++] = ReplacePair{name_copy, value_copy};
}

const char* records_replacement(const char* name) {
    for (int32_t i = 0; i < record_replacement_count; ++i)
        if (std::strcmp(record_replacements[i].name, name) == 0) return record_replacements[i].value;
    return nullptr;
}
