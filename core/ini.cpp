// The configuration table and its getters.
#include "core/ini.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/log.h"
#include "core/text.h"
#include "platform/file_open.h"

namespace {
struct IniRow {
    char key[INI_TEXT_MAX + 1];    // lower case, trimmed
    char value[INI_TEXT_MAX + 1];  // lower case, trimmed; empty for a bare flag
    std::atomic<bool> removed;     // set by ini_remove; readers pass over the row
};

IniRow ini_table[INI_TABLE_ROWS];
std::atomic<int> ini_count{0};

constexpr const char* ini_builtin_lines[] = {
    "fastquit",
    "no_shutdown_logo",
    "master_with_fx",
    "mmx",
    "res_x=1280",
    "res_y=720",
    "render_mth=4",
    "fps_max=120",
    "bpm=123",
    "log",
    "fastquit",
    "glgpu",
    "preset_xfmotion_frames=0",
    "source_mk-3d",
    "source_noise",
    "source_render",
    "source_picplasma",
    "source_picwave",
    "source_picmaze",
    "source_picblock",
    "source_picblur",
    "source_picliner",
    "source_mtadist",
    "source_mk-schm",
    "source_genetron",
    "source_alfapic",
    "source_source",
    "source_orvek",
    "sound_device=0",
    "timeline_music=Pellorind.mp3",
    "timeline_js=timeline_demo.js",
    "state_dir=state.tesbrak\\",
};
static_assert(sizeof ini_builtin_lines / sizeof ini_builtin_lines[0] == 32);

constexpr const char* ini_first_run_lines[] = {
    "log",           "master_with_fx",   "fps_nolimit",         "mmx",
    "interactive",   "resolution=800x600", "render_cores=4",    "display_primary=gui",
    "display_secondary=output", "source_painter", "source_copper", "source_render",
    "tool_painter",  "replay=welcome.crs",
};

const IniRow* ini_find(const char* key) {
    const int count = ini_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const IniRow& row = ini_table[i];
        const char* row_key = row.removed.load(std::memory_order_acquire) ? "" : row.key;
        if (std::strcmp(row_key, key) == 0) return &row;
    }
    return nullptr;
}

// A configuration line, read the same way from a file, the built-in lines and a test run's
// added lines: a line whose first character is ';' or '#' is a comment and one of blanks only
// (0x20) is nothing, both skipped; otherwise the key is the text before the first '=' and the
// value all behind it (no '=': a bare flag, its value empty), each with the blanks at its ends
// dropped and lower-cased (trim_lower); tabs and inner blanks stay. A key or value over
// INI_TEXT_MAX characters does not fit. An empty key is a line of its own here; a file refuses
// it (read_file_line).
enum class IniLineKind : uint8_t { nothing, entry, too_long };
struct IniLine {
    IniLineKind kind = IniLineKind::nothing;
    std::string key, value;
};

IniLine parse_ini_line(std::string_view line) {
    IniLine out;
    if (line.empty() || line[0] == ';' || line[0] == '#') return out;
    if (line.find_first_not_of(' ') == std::string_view::npos) return out;
    const size_t eq = line.find('=');
    out.key.assign(line.substr(0, eq));
    if (eq != std::string_view::npos) out.value.assign(line.substr(eq + 1));
    trim_lower(out.key);
    trim_lower(out.value);
    const bool fits = out.key.size() <= static_cast<size_t>(INI_TEXT_MAX) &&
                      out.value.size() <= static_cast<size_t>(INI_TEXT_MAX);
    out.kind = fits ? IniLineKind::entry : IniLineKind::too_long;
    return out;
}

// Appends a parsed line's row; `line` is what the log shows of a line that is refused.
void install_ini_line(const IniLine& parsed, std::string_view line) {
    if (parsed.kind == IniLineKind::nothing) return;
    const int count = ini_count.load(std::memory_order_relaxed);
    const std::string shown(line.substr(0, 60));
    if (count >= INI_TABLE_ROWS) {
        log_printf("ini: table full, line ignored: %s", shown.c_str());
        return;
    }
    if (parsed.kind == IniLineKind::too_long) {
        log_printf("ini: line too long, ignored: %s", shown.c_str());
        return;
    }
    IniRow& row = ini_table[count];
    std::memcpy(row.key, parsed.key.c_str(), parsed.key.size() + 1);
    std::memcpy(row.value, parsed.value.c_str(), parsed.value.size() + 1);
    row.removed.store(false, std::memory_order_relaxed);
    ini_count.store(count + 1, std::memory_order_release);
}
}  // namespace

void ini_add_line(const char* line) {
    if (line) install_ini_line(parse_ini_line(line), line);
}

namespace {
std::atomic<int> ini_file_read{0};
IniRefusal last_refusal;  // main thread: written by ini_load before other threads start

// Keys whose values the engine reads as numbers, or as names of files and folders. A file's
// line for one of them is checked at reading; every other value is text kept as written (an
// OSC address starts with "/", a MIDI device name may hold anything).
enum class IniValueKind : uint8_t { number, path };
struct IniKeyKind {
    const char* key;
    IniValueKind kind;
};
constexpr IniValueKind NUMBER = IniValueKind::number, PATH = IniValueKind::path;
constexpr IniKeyKind ini_key_kinds[] = {
    {"res_x", NUMBER},
    {"res_y", NUMBER},
    {"resolution_x", NUMBER},
    {"resolution_y", NUMBER},
    {"render_mth", NUMBER},
    {"fps_max", NUMBER},
    {"fps_video", NUMBER},
    {"bpm", NUMBER},
    {"loader_priority", NUMBER},
    {"preset_xfmotion_frames", NUMBER},
    {"sound_device", NUMBER},
    {"sound_record_device", NUMBER},
    {"osc_port", NUMBER},
    {"saveavi_fps", NUMBER},
    {"saveavi_split_seconds", NUMBER},
    {"saveavi_pal_x", NUMBER},
    {"saveavi_pal_y", NUMBER},
    {"saveavi_x", NUMBER},
    {"saveavi_y", NUMBER},
    {"saveavi_wid", NUMBER},
    {"saveavi_hei", NUMBER},
    {"output_scanline_start", NUMBER},
    {"output_scanline_end", NUMBER},
    {"output_shift_x", NUMBER},
    {"output_shift_y", NUMBER},
    {"timeline_time", NUMBER},
    {"capture", NUMBER},
    {"capture_device", NUMBER},
    {"capture_buffer_size", NUMBER},
    {"aviplay_bank_start", NUMBER},
    {"aviplay_xfd_time", NUMBER},
    {"gifmaker_wid", NUMBER},
    {"gifmaker_hei", NUMBER},
    {"state_dir", PATH},
    {"avi_dir", PATH},
    {"snap_dir", PATH},
    {"state_source_dir", PATH},
    {"browse_states_dir", PATH},
    {"timeline", PATH},
    {"timeline_music", PATH},
    {"timeline_js", PATH},
    {"replay", PATH},
    {"replay_music", PATH},
    {"record", PATH},
    {"music", PATH},
    {"music_hotkey", PATH},
    {"sound_record", PATH},
    {"output_shader", PATH},
    {"gui_wallpaper", PATH},
    {"fader_list", PATH},
    {"aviplay_list", PATH},
    {"aviplay_hd_list", PATH},
    {"geoplay_list", PATH},
    {"swfplay_list", PATH},
    {"noise_list", PATH},
    {"picliner_list", PATH},
    {"picblur_dir", PATH},
    {"typer_font", PATH},
};

const IniKeyKind* key_kind(std::string_view key) {
    for (const IniKeyKind& k : ini_key_kinds)
        if (key == k.key) return &k;
    return nullptr;
}

// A decimal number as the getters read it whole: an optional sign and at least one digit.
bool is_number_text(std::string_view value) {
    size_t i = !value.empty() && (value[0] == '-' || value[0] == '+') ? 1 : 0;
    if (i == value.size()) return false;
    for (; i < value.size(); ++i)
        if (value[i] < '0' || value[i] > '9') return false;
    return true;
}

// A value that names a place outside the data folders: absolute, a drive, or a ".." step.
bool leaves_data_folders(std::string_view value) {
    if (value.empty()) return false;
    if (value[0] == '/' || value[0] == '\\') return true;
    if (value.size() >= 2 && value[1] == ':' &&
        ((value[0] >= 'a' && value[0] <= 'z') || (value[0] >= 'A' && value[0] <= 'Z')))
        return true;
    size_t from = 0;
    while (from <= value.size()) {
        size_t to = value.find_first_of("/\\", from);
        if (to == std::string_view::npos) to = value.size();
        if (value.substr(from, to - from) == "..") return true;
        from = to + 1;
    }
    return false;
}

// The characters of every key the engine asks for (stored keys are lower case): a line whose
// key holds another is text of some other kind, not a configuration line.
bool is_key_text(std::string_view key) {
    for (const char c : key)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' || c == ':' || c == '.'))
            return false;
    return true;
}

// Bytes no text editor writes into a configuration: the file is someone else's.
bool is_binary_byte(unsigned char c) { return (c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7f; }

}  // namespace

const char* ini_file_kind(mode_t mode) { return file_kind_text(mode); }

namespace {

enum class FileRead { ok, missing, refused };

// The file's text, or why it is not read: `why` as the log line says it after "ini: ", `brief`
// in a few words ("a pipe").
FileRead read_config_file(const char* name, std::string& text, std::string& why, std::string& brief) {
    const std::string shown = log_printable(name);
    // The door opens without blocking and takes only a plain file (a link is followed).
    FileOpenError error;
    const int fd = file_read_open(name, &error);
    if (fd < 0) {
        if (error.missing) return FileRead::missing;
        why = error.refused ? shown + " is " + error.reason +
                                  (error.reason.compare(0, 6, "a link") == 0 ? "" : ", not a plain file") + ": not read"
                            : "can't open " + shown + ": " + error.reason;
        brief = error.refused ? error.reason : "can't be opened";
        return FileRead::refused;
    }
    struct stat st {};
    FileRead result = FileRead::ok;
    if (::fstat(fd, &st) != 0) {
        why = "can't read " + shown + ": " + std::strerror(errno);
        brief = "can't be read";
        result = FileRead::refused;
    } else if (st.st_size > INI_FILE_MAX_BYTES) {
        why = shown + " holds " + std::to_string(static_cast<long long>(st.st_size)) + " bytes, more than " +
              std::to_string(INI_FILE_MAX_BYTES) + ": not read";
        brief = "too large";
        result = FileRead::refused;
    } else {
        char buf[8192];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                why = "can't read " + shown + ": " + std::strerror(errno);
                brief = "can't be read";
                result = FileRead::refused;
                break;
            }
            if (n == 0) break;
            text.append(buf, static_cast<size_t>(n));
            // The file may grow while it is read.
            if (text.size() > static_cast<size_t>(INI_FILE_MAX_BYTES)) {
                why = shown + " holds more than " + std::to_string(INI_FILE_MAX_BYTES) + " bytes: not read";
                brief = "too large";
                result = FileRead::refused;
                break;
            }
        }
    }
    ::close(fd);
    if (result != FileRead::ok) return result;
    for (size_t i = 0; i < text.size(); ++i) {
        if (is_binary_byte(static_cast<unsigned char>(text[i]))) {
            char at[64];
            std::snprintf(at, sizeof at, "(0x%02x at offset %zu)", static_cast<unsigned char>(text[i]), i);
            why = shown + " holds a binary byte " + at + ": not read";
            brief = "binary";
            return FileRead::refused;
        }
    }
    return FileRead::ok;
}

// A file's lines that do not read are each logged up to this many; past it they are counted,
// so that a file of some other kind named by mistake does not flood the log.
constexpr int SKIPPED_LINES_LOGGED = 20;

// One line of a file: its key and value, and why it does not read (empty: it reads).
struct FileLine {
    int32_t number;
    IniLine parsed;
    std::string reason;
    bool shows_value = false;  // the log line names the key and value
};

FileLine read_file_line(int32_t number, std::string_view line) {
    FileLine out{number, parse_ini_line(line), {}};
    const std::string& key = out.parsed.key;
    const std::string& value = out.parsed.value;
    if (key.empty()) {
        out.reason = "has no key";
    } else if (out.parsed.kind == IniLineKind::too_long) {
        out.reason = "is longer than " + std::to_string(INI_TEXT_MAX) + " characters a key or value";
    } else if (!is_key_text(key)) {
        out.reason = "is not a configuration line";
    } else {
        const IniKeyKind* kind = key_kind(key);
        if (kind && kind->kind == IniValueKind::number && !is_number_text(value))
            out.reason = "is not a number";
        else if (kind && kind->kind == IniValueKind::path && leaves_data_folders(value))
            out.reason = "names a path outside the data folders";
        out.shows_value = !out.reason.empty();
    }
    return out;
}

// The lines of a file's text that are not empty, comments or blanks, in order.
std::vector<FileLine> file_lines(const std::string& text) {
    std::vector<FileLine> lines;
    int32_t number = 0;
    for (size_t from = 0; from < text.size();) {
        size_t to = text.find('\n', from);
        if (to == std::string::npos) to = text.size();
        std::string line = text.substr(from, to - from);
        from = to + 1;
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        FileLine read = read_file_line(number, line);
        if (read.parsed.kind != IniLineKind::nothing) lines.push_back(std::move(read));
    }
    return lines;
}

// A file of which no line reads is no configuration: the log line that refuses it whole, or ""
// when a line reads (or the file has none).
std::string no_configuration_line(const std::string& shown, const std::vector<FileLine>& lines) {
    int skipped = 0;
    for (const FileLine& l : lines) skipped += l.reason.empty() ? 0 : 1;
    if (skipped == 0 || skipped != static_cast<int>(lines.size())) return {};
    return shown + " holds no configuration line (" + std::to_string(skipped) + " line" + (skipped == 1 ? "" : "s") +
           " that do not read): not read";
}

// The file's lines in order; a line that does not read is logged with its number and skipped.
// A file of which no line reads is refused whole (false, `refused` saying why), with one line,
// so that nothing of it reaches the log or the table.
bool install_file_lines(const char* name, const std::string& text, std::string& refused) {
    const std::string shown = log_printable(name);
    const std::vector<FileLine> lines = file_lines(text);
    refused = no_configuration_line(shown, lines);
    if (!refused.empty()) {
        log_printf("ini: %s", refused.c_str());
        return false;
    }
    int logged = 0;
    for (const FileLine& l : lines) {
        if (l.reason.empty()) {
            if (ini_count.load(std::memory_order_relaxed) >= INI_TABLE_ROWS) {
                log_printf("ini: %s line %d: the table's %d rows are full, the rest of the file is skipped",
                           shown.c_str(), l.number, INI_TABLE_ROWS);
                break;
            }
            install_ini_line(l.parsed, {});
        } else if (++logged <= SKIPPED_LINES_LOGGED) {
            if (!l.shows_value)
                log_printf("ini: %s line %d %s: skipped", shown.c_str(), l.number, l.reason.c_str());
            else
                log_printf("ini: %s line %d %s (%s=%s): skipped", shown.c_str(), l.number, l.reason.c_str(),
                           log_printable(l.parsed.key).c_str(), log_printable(l.parsed.value).c_str());
        }
    }
    if (logged > SKIPPED_LINES_LOGGED)
        log_printf("ini: %s: %d more lines skipped", shown.c_str(), logged - SKIPPED_LINES_LOGGED);
    return true;
}
}  // namespace

int ini_load(const char* config_name, bool windowed_start, bool second_display_start, const char* added_lines,
             IniMissing missing) {
    ini_file_read = 0;
    last_refusal = {};
    std::string text, why, brief;
    const FileRead read =
        config_name && config_name[0] ? read_config_file(config_name, text, why, brief) : FileRead::missing;
    if (read == FileRead::refused) {
        log_printf("ini: %s", why.c_str());
        last_refusal = {config_name, why, brief};
        return 1;
    }
    if (read == FileRead::missing) {
        if (missing == IniMissing::refuse) return 1;
        // The show's lines are its own configuration; a file's lines are never mixed with them.
        if (missing == IniMissing::show)
            for (const char* line : ini_builtin_lines) ini_add_line(line);
        else
            ini_setup_defaults();
    } else {
        if (!install_file_lines(config_name, text, why)) {
            last_refusal = {config_name, why, "not config text"};
            return 1;
        }
        ini_file_read = 1;
    }
    for (const char* p = added_lines; p && *p;) {
        const char* end = std::strchr(p, ';');
        const size_t n = end ? static_cast<size_t>(end - p) : std::strlen(p);
        ini_add_line(std::string(p, n).c_str());
        p += end ? n + 1 : n;
    }
    if (windowed_start) {
        ini_add_line("display_primary=output");
        ini_add_line("gui_windowed");
    } else if (second_display_start) {
        ini_add_line("display_secondary=output");
    } else {
        ini_add_line("display_primary=output");
    }
    return 0;
}

int ini_from_file() { return ini_file_read.load(); }

IniRefusal ini_last_refusal() { return last_refusal; }

void ini_setup_defaults() {
    for (const char* line : ini_first_run_lines) ini_add_line(line);
}

int ini_has(const char* key) { return ini_find(key) ? 1 : 0; }

int ini_has_value(const char* key) {
    const IniRow* row = ini_find(key);
    return row && row->value[0] != '\0' ? 1 : 0;
}

const char* ini_get_str(const char* key) {
    const IniRow* row = ini_find(key);
    return row ? row->value : "";
}

int32_t ini_get_int(const char* key) {
    const IniRow* row = ini_find(key);
    return row ? decimal_value(row->value) : -1;
}

int32_t ini_get_int_clamped(const char* key, int32_t lo, int32_t hi) {
    const IniRow* row = ini_find(key);
    if (!row) return -1;
    const int32_t v = decimal_value(row->value);
    if (v < lo) return lo;
    if (v > hi) return hi;
    return v;
}

int ini_value_is(const char* key, const char* text) {
    const IniRow* row = ini_find(key);
    return row && std::strcmp(row->value, text) == 0 ? 1 : 0;
}

int ini_value_is_number(const char* key) {
    const IniRow* row = ini_find(key);
    if (!row) return 0;
    for (const char* c = row->value; *c; ++c)
        if (*c < '0' || *c > '9') return 0;
    return 1;
}

void ini_remove(const char* key) {
    const IniRow* row = ini_find(key);
    if (row) const_cast<IniRow*>(row)->removed.store(true, std::memory_order_release);
}

void ini_dump() {
    const int count = ini_count.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        const IniRow& row = ini_table[i];
        log_printf("INI: %s %s", row.removed.load() ? "" : row.key, row.value);
    }
}

int ini_row_count() { return ini_count.load(std::memory_order_acquire); }

void ini_clear_for_test() { ini_count.store(0, std::memory_order_release); }
