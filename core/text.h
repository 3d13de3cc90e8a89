// Text fields and value parsing: how every text format of the engine is cut and read.
// No state; any thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Removes spaces (0x20 only) at both ends and lower-cases A-Z everywhere: the form every
// key, word and value of the text formats is compared in.
void trim_lower(std::string& text);
std::string trimmed_lower(std::string_view text);  // the same, as a copy

// Field `field` of `line` split at `sep` (a negative number selects field 0); a missing
// field is empty. With `trim` the field goes through trim_lower (trimmed and lower-cased).
std::string csv_field(std::string_view line, int field, char sep, bool trim);
std::string csv_first_field(std::string_view line);   // field 0 at ',', through trim_lower
std::string csv_second_field(std::string_view line);  // field 1 at ',', through trim_lower
std::string csv_third_field(std::string_view line);
std::string csv_fourth_field(std::string_view line);
std::string csv_fifth_field(std::string_view line);

// Like csv_field, but a field that starts with a double quote runs to `close`, separators
// included; the character behind `close` is taken as the separator. Always through trim_lower.
std::string csv_field_quoted(std::string_view line, int field, char sep, char close);

// Decimal value of field `field` (at most 31 characters of it are read); missing gives 0.
int32_t csv_field_int(std::string_view line, int field, char sep);

// Decimal value: leading white space, optional sign, digits; saturates at the int32 range.
int32_t decimal_value(std::string_view text);

int is_int_text(std::string_view text);
uint32_t parse_hex_text(std::string& text);  // upper-cases the text in place
int32_t clamp_int(int32_t value, int32_t low, int32_t high);
int32_t atoi_clamped(std::string_view text, int32_t low, int32_t high);
int parse_on_off(std::string_view text);
int parse_on_off_strict(std::string_view text);  // 1, 0 or -1 (keep the old value)
int parse_gen_selector(std::string_view text);   // 0, 1..6, 12, 34 or 56
char ascii_lower(char c);

// Option lists: entries separated by '|', read through trim_lower, at most 63 characters an entry.
int parse_option_index(uint8_t& index, std::string_view text, std::string_view list);
// "key,entry" (or the entry alone when key is empty); a missing entry is empty.
std::string save_option_line(std::string_view key, uint8_t index, std::string_view list);
std::string option_entry(std::string_view list, int index);

// Direction from (x1, y1) to (x2, y2) in 512 or 1024 units a turn, clockwise on screen.
int32_t angle512(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
int32_t angle1024(int32_t x1, int32_t y1, int32_t x2, int32_t y2);

// Milliseconds since local midnight, whole seconds.
int32_t time_of_day_ms();
// The same from an "hh:mm:ss" text (the form the runtime gives the time of day in).
int32_t time_of_day_ms_from(std::string_view hh_mm_ss);
