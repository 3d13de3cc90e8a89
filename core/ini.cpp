// The configuration table and its getters.
#include "core/ini.h"

#include <atomic>
#include <cstring>
#include <string>

#include "core/log.h"
#include "core/text.h"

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
}  // namespace

void ini_add_line(const char* line) {
    if (!line || line[0] == '\0' || line[0] == ';' || line[0] == '#') return;
    const char* eq = std::strchr(line, '=');
    std::string key = eq ? std::string(line, eq) : std::string(line);
    std::string value = eq ? std::string(eq + 1) : std::string();
    trim_blanks(key);
    trim_blanks(value);
    const int count = ini_count.load(std::memory_order_relaxed);
    if (count >= INI_TABLE_ROWS) {
        log_printf("ini: table full, line ignored: %.60s", line);
        return;
    }
    if (key.size() > INI_TEXT_MAX || value.size() > INI_TEXT_MAX) {
        log_printf("ini: line too long, ignored: %.60s", line);
        return;
    }
    IniRow& row = ini_table[count];
    std::memcpy(row.key, key.c_str(), key.size() + 1);
    std::memcpy(row.value, value.c_str(), value.size() + 1);
    row.removed.store(false, std::memory_order_relaxed);
    ini_count.store(count + 1, std::memory_order_release);
}

int ini_load(const char* /*config_name*/, bool windowed_start, bool second_display_start,
             const char* added_lines) {
    for (const char* line : ini_builtin_lines) ini_add_line(line);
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
