// The setup's option tables: one record per configuration key, with how its value is edited
// and written, and the writer that turns a table into lines of the configuration file.
//
// Threads: the GUI thread only (the main thread on the launch screen).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "guikit/core/window.h"

// How a record's value is edited and written.
enum SetupOptionKind : uint8_t {
    SETUP_KIND_FLAG = 0,          // the key alone
    SETUP_KIND_INTEGER = 1,       // "=%d" of value, bounded by default_text
    SETUP_KIND_TEXT = 2,          // "=%s" of text
    SETUP_KIND_RAW = 3,           // the key is the whole line
    SETUP_KIND_CONTROLLER = 4,    // "=%d" of value (a MIDI controller)
    SETUP_KIND_BUTTON = 5,        // as a controller
    SETUP_KIND_PRIMARY = 6,       // "=<none>", "=gui", "=output"
    SETUP_KIND_SECONDARY = 7,     // as the primary display
    SETUP_KIND_SOURCE = 8,        // the key alone; a hot-key line follows for value 1-20
    SETUP_KIND_RESOLUTION = 9,    // an entry of setup_resolution_list
    SETUP_KIND_CORES = 10,        // "=auto", "=1", "=2", "=4"
    SETUP_KIND_OUTPUT_MODE = 11,  // an entry of setup_output_mode_list
    SETUP_KIND_GUI_MODE = 12,     // an entry of setup_gui_mode_list
    SETUP_KIND_WINDOW_TYPE = 13,  // an entry of setup_window_type_list
    SETUP_KIND_TOOL = 14,         // as a flag; marks the tool records
    SETUP_KIND_BPM_SYNC = 15,     // "=int", "=ext"
    SETUP_KIND_MIDI_IN = 16,      // the name of a MIDI input
    SETUP_KIND_MIDI_OUT = 17,     // the name of a MIDI output
    SETUP_KIND_RESERVED = 255,    // writes nothing: it keeps space on a page
};

// Layout bits: 0x40 an upper-case label; the rest are placement hints for the setup pages.
constexpr uint8_t SETUP_LAYOUT_UPPER = 0x40;

// The fixed part of a record, as the tables declare it.
struct SetupOptionRow {
    uint8_t layout;            // placement hints (above)
    uint8_t on;                // 1 written plainly, 0 behind ";"
    const char* key;           // the key (kind 3: the whole line); none ends the table
    uint8_t kind;              // SetupOptionKind
    const char* title;         // section title: a banner precedes the record; none for no banner
    const char* default_text;  // kind 1: "format,low,high,default"; kind 2: the default text
};

// One record as the setup edits it: the row's fields and the state the pages change.
struct SetupOption {
    uint8_t layout = 0;
    uint8_t on = 0;
    const char* key = nullptr;
    uint8_t kind = 0;
    const char* title = nullptr;
    const char* default_text = nullptr;
    GuiToggleDesc* label_desc = nullptr;  // the label toggle (the pages set it)
    GuiRow value_widget;                  // the value widget, placed when its page is built; type -1 none
    GuiTextFnDesc* learn_desc = nullptr;  // kinds 4 and 5: the learn button
    char* edit_text = nullptr;            // kind 2: the text field's buffer once the pages are built
    int32_t value = 0;        // kinds 1, 4, 5: the number; list kinds: the entry; kind 8: hot key 0-20
    std::string text;         // kind 2: the text that is written
    uint8_t flash = 0;        // 1 while the row's MIDI controller has just been seen
    uint8_t learn = 0;        // 1 while the row waits to learn a controller
    uint32_t flash_time = 0;  // time_now (ms) when flash was set
    // The record as the configuration gave it once the pages were built (setup_options_mark_loaded):
    // a save keeps the file's own line of a record that still writes these lines.
    uint8_t loaded = 0;          // 1 once marked
    std::string loaded_line;     // the option line it wrote then
    std::string loaded_hotkey;   // the hot-key line it wrote then ("" for none)
};

// Keyed records of the four tables (each table array holds one more record, without a key,
// or the reserved block of the MIDI monitor and then that record).
constexpr int SETUP_MAIN_COUNT = 78;
constexpr int SETUP_SOURCES_COUNT = 55;
constexpr int SETUP_MIDI_MIXER_COUNT = 66;
constexpr int SETUP_MIDI_MISC_COUNT = 33;
constexpr int SETUP_MONITOR_ROWS = 18;  // reserved records after the keyed ones in both MIDI tables

extern std::array<SetupOption, SETUP_MAIN_COUNT + 1> setup_options_main;
extern std::array<SetupOption, SETUP_SOURCES_COUNT + 1> setup_options_sources;
extern std::array<SetupOption, SETUP_MIDI_MIXER_COUNT + SETUP_MONITOR_ROWS + 1> setup_options_midi_mixer;
extern std::array<SetupOption, SETUP_MIDI_MISC_COUNT + SETUP_MONITOR_ROWS + 1> setup_options_midi_misc;

// Lists of the list kinds, entries joined by "|".
extern const char* const setup_resolution_list;
extern const char* const setup_window_type_list;
extern const char* const setup_output_mode_list;
extern const char* const setup_gui_mode_list;
// The entry of setup_gui_mode_list the panels use when no "gui_mode" line is set (1920x1080).
constexpr int32_t SETUP_GUI_MODE_ENGINE_DEFAULT = 13;
// Hot keys 1-20: "f1".."f10", "cf1".."cf10"; entry 0 is unused.
extern const char* const setup_hotkey_names[21];

// A kind 2 record's current text: the text field's buffer once the pages are built, else
// the configured text.
const char* setup_option_text(const SetupOption& option);

// Every table back to its declared rows, with the values as the pages start them: kind 1 its
// default number, kind 2 its default text, everything else 0.
void setup_options_reset();

// The MIDI device names a kind 16 or 17 value picks from: the system's devices first (none
// until MIDI input exists), then the setup's extra names.
constexpr int SETUP_MIDI_EXTRA_MAX = 4;
struct SetupMidiNames {
    std::array<std::string, SETUP_MIDI_EXTRA_MAX> extra;
    int32_t count = 0;  // extra names in use
};
extern SetupMidiNames setup_midi_in_extra;
extern SetupMidiNames setup_midi_out_extra;
// The system's MIDI devices of a direction: count and name (direction 0 in, 1 out). Until the
// MIDI layer exists there are none.
int32_t setup_midi_device_count(int direction);
const char* setup_midi_device_name(int direction, int32_t index);

// Every record of the table from `first` up to the first record without a key, as the
// configuration file's CR LF ended lines (a titled record after its banner).
std::string setup_table_text(const SetupOption* first);

// The lines a record writes: its option line and, for a source with a hot key, the hot-key
// line ("" otherwise). Nothing for a reserved record.
struct SetupRecordLines {
    std::string option;
    std::string hotkey;
};
SetupRecordLines setup_record_lines(const SetupOption& option);

// Marks every record's current lines as the configuration's own (after the pages are built).
void setup_options_mark_loaded();

// The four tables as a configuration file. Without `old_text`, every table's
// setup_table_text. With the text of the file being replaced, that file with the lines the
// tables own brought up to date and every other line kept byte for byte in its place: a
// record's line is its key's first active line, else its first commented (";") one, and a
// source's hot-key line the "fN=name" line its hot key was read from. A record that changed
// since setup_options_mark_loaded rewrites its line there (keeping the line's ending); one that
// did not keeps the file's line as it is; a record without a line in the file is appended at the
// end, in table order, with its banner, in the file's line ending. The raw banner lines of the
// main table are written only in the whole form.
std::string setup_config_text(const std::string* old_text);
