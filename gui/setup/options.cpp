// The setup's option tables and the configuration writer.
#include "gui/setup/options.h"

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "control/midi/midi_input.h"
#include "core/text.h"
#include "gui/setup/option_rows.h"

// Holds the four option tables and turns them into configuration text, either whole or merged into
// the file being replaced. A reset copies the declared rows into the tables; each keyed record
// then writes one option line, and a source with a hot key a second one. Marking the records as
// loaded keeps a copy of those lines, and the merge compares against it to tell edited records
// from untouched ones. Marking therefore has to come after the values are loaded and before they
// are edited.
const char* const setup_resolution_list = "640x480|800x600|1024x768|1280x720|1920x1080";
const char* const setup_window_type_list = "small|normal|wide";
const char* const setup_output_mode_list =
    "640x480|768x576|800x480|800x600|1024x576|1024x600|1024x768|1152x768|1152x864|1280x720|1280x768|"
    "1280x800|1280x864|1280x960|1280x1024|1366x768|1440x900|1440x960|1440x1050|1440x1080|1600x900|"
    "1600x1200|1680x1050|1920x1080|1920x1200|2560x1200|2560x1440|2560x1600|3840x2160";
// "1920x1080" and "1920x1200" stand twice: stored files name the entries by their place.
const char* const setup_gui_mode_list =
    "1024x768|1152x864|1280x768|1280x800|1280x960|1280x1024|1360x768|1366x768|1400x1050|1440x900|"
    "1600x900|1600x1200|1680x1050|1920x1080|1920x1200|2048x1152|1920x1080|1920x1200|2560x1440|"
    "2560x1600|3840x2160|1536x864";
// The index is the hot key number held in a source's value: 3 gives "f3" and 13 gives "cf3". The
// same words are the keys looked up when the configuration is loaded.
const char* const setup_hotkey_names[21] = {"",    "f1",  "f2",  "f3",  "f4",  "f5",  "f6",
                                            "f7",  "f8",  "f9",  "f10", "cf1", "cf2", "cf3",
                                            "cf4", "cf5", "cf6", "cf7", "cf8", "cf9", "cf10"};

std::array<SetupOption, SETUP_MAIN_COUNT + 1> setup_options_main;
std::array<SetupOption, SETUP_SOURCES_COUNT + 1> setup_options_sources;
std::array<SetupOption, SETUP_MIDI_MIXER_COUNT + SETUP_MONITOR_ROWS + 1> setup_options_midi_mixer;
std::array<SetupOption, SETUP_MIDI_MISC_COUNT + SETUP_MONITOR_ROWS + 1> setup_options_midi_misc;

SetupMidiNames setup_midi_in_extra;
SetupMidiNames setup_midi_out_extra;

namespace {
// The default number of a kind 1 record: the fourth field of "format,low,high,default".
int32_t integer_default(const char* default_text) {
    if (!default_text) return 0;
    // Fields count from 0, so "%d,0,100,50" gives 50.
    return csv_field_int(default_text, 3, ',');
}

template <size_t N, typename Rows>
void reset_table(std::array<SetupOption, N>& table, const Rows& rows) {
    // The row array must match the table in length, end record included; a row added without
    // raising its count stops the build here.
    static_assert(sizeof(Rows) == N * sizeof(SetupOptionRow));
    for (size_t i = 0; i < N; ++i) {
        const SetupOptionRow& row = rows[i];
        // Starting from a fresh record also drops what the pages add later: widget pointers,
        // edit_text and the loaded lines.
        SetupOption option;
        option.layout = row.layout;
        option.on = row.on;
        option.key = row.key;
        option.kind = row.kind;
        option.title = row.title;
        option.default_text = row.default_text;
        if (row.kind == SETUP_KIND_INTEGER) option.value = integer_default(row.default_text);
        if (row.kind == SETUP_KIND_TEXT && row.default_text) option.text = row.default_text;
        // Without a "gui_mode" line the panels run at 1920x1080: the page shows that size.
        if (row.kind == SETUP_KIND_GUI_MODE) option.value = SETUP_GUI_MODE_ENGINE_DEFAULT;
        table[i] = std::move(option);
    }
}

// Set at start-up: the tables hold their rows before anything reads them.
[[maybe_unused]] const bool tables_ready = (setup_options_reset(), true);

const char* fixed_word(int32_t value, std::initializer_list<const char*> words) {
    // A value outside the list gives "", so the line is still written but ends at "=".
    if (value < 0 || static_cast<size_t>(value) >= words.size()) return "";
    return words.begin()[value];
}

// Devices and extra names share one numbering: with 2 devices, value 1 is the second device and
// value 3 is extra name 1. The same number can mean another name once the device count changes.
// midi_list_name in pages.cpp numbers the choices the same way, and the two must agree.
std::string midi_name(int direction, int32_t value) {
    const int32_t devices = setup_midi_device_count(direction);
    if (value < 0) return {};
    if (value < devices) return setup_midi_device_name(direction, value);
    const SetupMidiNames& extra = direction == 0 ? setup_midi_in_extra : setup_midi_out_extra;
    const int32_t n = value - devices;
    if (n < extra.count && n < SETUP_MIDI_EXTRA_MAX) return extra.extra[static_cast<size_t>(n)];
    return {};
}

std::string list_entry(int32_t value, const char* list) {
    // The entry is passed on as a byte; without this check 256 would wrap and be taken for entry
    // 0.
    if (value < 0 || value > 255) return {};
    return save_option_line("", static_cast<uint8_t>(value), list);
}

// What follows the key on the option line.
std::string kind_suffix(const SetupOption& option) {
    // The fixed words must stand in the same order as in kind_words in pages.cpp, which turns them
    // back into values. An order changed on one side alone would load another choice than was
    // saved.
    switch (option.kind) {
        case SETUP_KIND_INTEGER:
        case SETUP_KIND_CONTROLLER:
        case SETUP_KIND_BUTTON: return "=" + std::to_string(option.value);
        case SETUP_KIND_TEXT: return std::string("=") + setup_option_text(option);
        case SETUP_KIND_PRIMARY:
        case SETUP_KIND_SECONDARY:
            return std::string("=") + fixed_word(option.value, {"<none>", "gui", "output"});
        case SETUP_KIND_RESOLUTION: return "=" + list_entry(option.value, setup_resolution_list);
        case SETUP_KIND_CORES: return std::string("=") + fixed_word(option.value, {"auto", "1", "2", "4"});
        case SETUP_KIND_OUTPUT_MODE: return "=" + list_entry(option.value, setup_output_mode_list);
        case SETUP_KIND_GUI_MODE: return "=" + list_entry(option.value, setup_gui_mode_list);
        case SETUP_KIND_WINDOW_TYPE: return "=" + list_entry(option.value, setup_window_type_list);
        case SETUP_KIND_BPM_SYNC: return std::string("=") + fixed_word(option.value, {"int", "ext"});
        case SETUP_KIND_MIDI_IN: return "=" + midi_name(0, option.value);
        case SETUP_KIND_MIDI_OUT: return "=" + midi_name(1, option.value);
        default: return {};  // flags, raw lines, sources, tools
    }
}

// The lines above and below a banner's title.
const std::string dashes = "# " + std::string(34, '-');
}  // namespace

// Also runs while this file's globals are being initialised, through tables_ready. The four tables
// are defined above that line and exist by then; dashes is defined below it, so nothing called
// from here may use it.
void setup_options_reset() {
    reset_table(setup_options_main, setup_rows_main);
    reset_table(setup_options_sources, setup_rows_sources);
    reset_table(setup_options_midi_mixer, setup_rows_midi_mixer);
    reset_table(setup_options_midi_misc, setup_rows_midi_misc);
}

const char* setup_option_text(const SetupOption& option) {
    return option.edit_text ? option.edit_text : option.text.c_str();
}

// The device tables are written by the thread that starts and closes MIDI, which on the setup
// screen is the thread that runs the pages.
int32_t setup_midi_device_count(int direction) {
    const int32_t n = direction == 0 ? midi_in_count : midi_out_count;
    return n < 0 ? 0 : (n > MIDI_MAX_DEVICES ? MIDI_MAX_DEVICES : n);
}

const char* setup_midi_device_name(int direction, int32_t index) {
    if (index < 0 || index >= setup_midi_device_count(direction)) return "";
    return direction == 0 ? midi_in_devices[index].name : midi_out_devices[index].name;
}

SetupRecordLines setup_record_lines(const SetupOption& option) {
    SetupRecordLines lines;
    if (option.kind == SETUP_KIND_RESERVED || !option.key) return lines;
    lines.option = option.on ? "" : ";";
    lines.option += option.key;
    if (option.kind == SETUP_KIND_SOURCE) {
        // Hot key 3 on "source_noise" gives "f3=noise": the first 7 characters, "source_", are
        // dropped. Value 0 means no hot key and leaves the line empty. The line gets no ";" even
        // when the source itself is off.
        if (option.value >= 1 && option.value <= 20) {
            const std::string_view key = option.key;
            lines.hotkey = std::string(setup_hotkey_names[option.value]) + "=" +
                           std::string(key.size() > 7 ? key.substr(7) : std::string_view{});
        }
    } else {
        lines.option += kind_suffix(option);
    }
    return lines;
}

std::string setup_table_text(const SetupOption* first) {
    std::string out;
    for (const SetupOption* option = first; option->key; ++option) {
        if (option->kind == SETUP_KIND_RESERVED) continue;
        if (option->title) out += dashes + "\r\n# " + option->title + "\r\n" + dashes + "\r\n";
        const SetupRecordLines lines = setup_record_lines(*option);
        out += lines.option + "\r\n";
        if (!lines.hotkey.empty()) out += lines.hotkey + "\r\n";
    }
    return out;
}

namespace {
// The order here is the order of the sections in a newly written file and of the lines appended to
// an old one.
SetupOption* const setup_tables[4] = {setup_options_main.data(), setup_options_sources.data(),
                                      setup_options_midi_mixer.data(), setup_options_midi_misc.data()};

// One line of the file being replaced.
struct FileLine {
    std::string text;    // without its ending
    std::string ending;  // "\r\n", "\n" or "" (a last line without one)
    std::string key;     // as the reader stores it; "" for a banner, a remark or an empty line
    bool commented = false;
    bool claimed = false;
};

std::vector<FileLine> split_lines(const std::string& text) {
    std::vector<FileLine> lines;
    for (size_t from = 0; from < text.size();) {
        size_t to = text.find('\n', from);
        FileLine line;
        if (to == std::string::npos) {
            line.text = text.substr(from);
            from = text.size();
        } else {
            line.text = text.substr(from, to - from);
            line.ending = "\n";
            from = to + 1;
        }
        // A '\r' belongs to the ending only when a '\n' follows. In a last line without '\n' it
        // stays in the text, so text plus ending gives back the original bytes.
        if (!line.text.empty() && line.text.back() == '\r' && !line.ending.empty()) {
            line.text.pop_back();
            line.ending = "\r\n";
        }
        if (!line.text.empty() && line.text[0] != '#') {
            line.commented = line.text[0] == ';';
            // ";Res_X=640" gives the key "res_x". In a line without "=" find returns npos, and the
            // whole line is the key.
            std::string key = line.text.substr(line.commented ? 1 : 0);
            key = key.substr(0, key.find('='));
            trim_lower(key);
            line.key = key;
        }
        lines.push_back(std::move(line));
    }
    return lines;
}

// The first line not yet claimed with `key`: an active one, else a commented one; -1 for none.
int claim(std::vector<FileLine>& lines, const std::string& key, bool active_only) {
    // Pass 0 looks at active lines and pass 1 at commented ones, so an active line further down
    // beats a commented one above it. A hot key is read from an active line only, which is why
    // that search ends after pass 0.
    for (int pass = 0; pass < (active_only ? 1 : 2); ++pass)
        for (size_t i = 0; i < lines.size(); ++i)
            if (!lines[i].claimed && lines[i].commented == (pass == 1) && lines[i].key == key) {
                lines[i].claimed = true;
                return static_cast<int>(i);
            }
    return -1;
}
}  // namespace

void setup_options_mark_loaded() {
    for (SetupOption* table : setup_tables)
        for (SetupOption* o = table; o->key || o->kind == SETUP_KIND_RESERVED; ++o) {
            if (!o->key) continue;
            // Once the pages are built this reads the text fields, so text that was shortened to
            // fit its field counts as loaded and not as an edit.
            const SetupRecordLines lines = setup_record_lines(*o);
            o->loaded = 1;
            o->loaded_line = lines.option;
            o->loaded_hotkey = lines.hotkey;
        }
}

std::string setup_config_text(const std::string* old_text) {
    if (!old_text) {
        std::string out;
        for (const SetupOption* table : setup_tables) out += setup_table_text(table);
        return out;
    }
    std::vector<FileLine> lines = split_lines(*old_text);
    // New lines take the ending of the last line that has one; CR LF holds only when the file has
    // no line ending at all.
    std::string ending = "\r\n";
    for (const FileLine& line : lines)
        if (!line.ending.empty()) ending = line.ending;
    // What goes after a line of the file: a hot-key line new beside its source's line.
    std::vector<std::vector<std::string>> after(lines.size());
    std::vector<std::string> appended;
    for (const SetupOption* table : setup_tables)
        for (const SetupOption* o = table; o->key; ++o) {
            if (o->kind == SETUP_KIND_RESERVED || o->kind == SETUP_KIND_RAW) continue;
            const SetupRecordLines now = setup_record_lines(*o);
            // Claimed even if the record is unchanged, or a later record with the same key would
            // take this line.
            const int at = claim(lines, o->key, false);
            // The hot-key line its hot key was read from: the first active line of that key.
            int hot_at = -1;
            if (o->loaded && !o->loaded_hotkey.empty()) {
                // The line is sought by the old key: a source loaded from "f3=noise" claims the
                // "f3" line, whatever hot key it has now.
                const std::string hot_key = o->loaded_hotkey.substr(0, o->loaded_hotkey.find('='));
                hot_at = claim(lines, hot_key, true);
            }
            const bool changed = !o->loaded || now.option != o->loaded_line;
            const bool hot_changed = !o->loaded || now.hotkey != o->loaded_hotkey;
            if (at >= 0) {
                if (changed) lines[static_cast<size_t>(at)].text = now.option;
            } else {
                if (o->title) {
                    appended.push_back(dashes);
                    appended.push_back(std::string("# ") + o->title);
                    appended.push_back(dashes);
                }
                appended.push_back(now.option);
            }
            if (hot_at >= 0 && hot_changed) {
                // Moving noise from hot key 3 to 5 turns "f3=noise" into "f5=noise" in place. With
                // no hot key left, text and ending both become empty while key stays set, which is
                // how the output loop tells a removed line from a blank one.
                lines[static_cast<size_t>(hot_at)].text = now.hotkey;
                if (now.hotkey.empty()) lines[static_cast<size_t>(hot_at)].ending.clear();  // the line goes
            } else if (hot_at < 0 && !now.hotkey.empty()) {
                if (at >= 0)
                    after[static_cast<size_t>(at)].push_back(now.hotkey);
                else
                    appended.push_back(now.hotkey);
            }
            // A record switched off: a later copy of its line must not switch it on again.
            if (changed && !o->on)
                for (FileLine& line : lines)
                    if (!line.claimed && !line.commented && line.key == o->key) {
                        // With two active "vsync" lines, switching the record off rewrites the
                        // first as ";vsync". The second would still be found on the next load, so
                        // it is commented out too, keeping its own text.
                        line.text = ";" + line.text;
                        line.commented = true;
                    }
        }
    std::string out;
    for (size_t i = 0; i < lines.size(); ++i) {
        const FileLine& line = lines[i];
        const bool gone = line.text.empty() && line.ending.empty() && !line.key.empty();
        if (!gone) {
            out += line.text;
            // A last line without an ending gets one when more lines follow it.
            out += line.ending.empty() && (!after[i].empty() || i + 1 < lines.size() || !appended.empty()) ? ending
                                                                                                            : line.ending;
        }
        for (const std::string& extra : after[i]) out += extra + ending;
    }
    for (const std::string& extra : appended) out += extra + ending;
    return out;
}
