// Configuration lines: one table of "key=value" and bare-flag lines, read through getters.
// Filled on the main thread before other threads start; afterwards read from any thread
// (ini_remove is the one later write, made safe for concurrent readers).
#pragma once
#include <cstdint>

constexpr int INI_TABLE_ROWS = 260;
constexpr int INI_TEXT_MAX = 63;  // characters of a key or a value

// Installs the built-in lines (the name is recorded, no file is read), then `added_lines`
// ("LINE;LINE;...", null for none: a test run's own lines), then the display lines chosen by
// the start-up flags. The earliest line of a key wins, so added lines add keys and display
// roles but change no built-in line. Returns 0.
int ini_load(const char* config_name, bool windowed_start, bool second_display_start,
             const char* added_lines = nullptr);
// Appends one line by the line syntax; a comment or empty line is ignored, a line that does
// not fit (row count or text width) is refused with a log line.
void ini_add_line(const char* line);
int ini_has(const char* key);
int ini_has_value(const char* key);
const char* ini_get_str(const char* key);  // "" when missing; the text lives as long as the program
int32_t ini_get_int(const char* key);      // -1 when missing
int32_t ini_get_int_clamped(const char* key, int32_t lo, int32_t hi);  // -1 when missing, unclamped
int ini_value_is(const char* key, const char* text);
int ini_value_is_number(const char* key);
void ini_remove(const char* key);
void ini_dump();
void ini_setup_defaults();
int ini_row_count();
// Empties the table (tests only: the engine never rebuilds it while running).
void ini_clear_for_test();
