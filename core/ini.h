// Configuration lines: one table of "key=value" and bare-flag lines, read through getters.
// Filled on the main thread before other threads start; afterwards read from any thread
// (ini_remove is the one later write, made safe for concurrent readers).
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <string>

constexpr int INI_TABLE_ROWS = 260;
constexpr int INI_TEXT_MAX = 63;  // characters of a key or a value

// What ini_load installs when the configuration file does not exist.
enum class IniMissing : uint8_t {
    show,       // the built-in lines: the show's configuration
    first_run,  // the first-run line set of ini_setup_defaults (the setup screen's start)
    refuse,     // nothing: a file that was asked for by name must be there
};
// A configuration file larger than this is refused unread.
constexpr long INI_FILE_MAX_BYTES = 1 << 20;

// Installs the configuration: the lines of the file `config_name` in the working folder, in
// file order, when it exists; else the lines `missing` names. Then `added_lines`
// ("LINE;LINE;...", null for none: a test run's own lines), then the display lines chosen by
// the start-up flags. The earliest line of a key wins, so added lines add keys and display
// roles but change no earlier line. A file line that does not read (too long, no key, a key
// of other characters than a-z, 0-9, '_', '-', ':', '.', a number key's value that is not a
// number, a file or folder key's path outside the data folders) is logged with its number
// and skipped. The file is opened without blocking and read only when it is a plain file (a
// link, when what it leads to is one); one that is not, is too large or holds binary bytes
// is refused whole. Returns 0 when the configuration is installed, 1 (nothing installed)
// when the file cannot be opened or is refused, or is missing under IniMissing::refuse.
int ini_load(const char* config_name, bool windowed_start, bool second_display_start,
             const char* added_lines = nullptr, IniMissing missing = IniMissing::show);
// 1 after an ini_load that read its lines from a file, 0 after built-in or first-run lines.
int ini_from_file();
// The file the last ini_load refused: its name as given ("" when it refused none), why (its log
// line, after "ini: ") and the same in a few words for a status line ("a pipe", "binary").
struct IniRefusal {
    std::string name, why, brief;
};
IniRefusal ini_last_refusal();
// What a name that is no plain file is, in words ("a pipe", "a device", "a folder").
const char* ini_file_kind(mode_t mode);
// Appends one line, read as a file's line is (core/ini.cpp, parse_ini_line); a comment, empty
// line or line of blanks is ignored, a line that does not fit (row count or text width) is
// refused with a log line. Unlike a file's, a line without a key is kept, under the key "".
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
