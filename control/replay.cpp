// Replay start, the change loggers, shutdown and the slot state copies.
#include <cstring>
#include <string>

#include "control/commands_local.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "platform/clock.h"
#include "platform/crt_rand.h"

// Takes a run from its ini keys to a started clock, and holds the folder names and AVI geometry
// read from them. replay_start loads the named recording, if there is one, before it settles
// folders and AVI values and starts the time. While the run goes on, the mixer logger turns
// changed engine values into records, and shutdown_modules saves the records before it unloads the
// modules. The slot state copies move bytes between a slot's state and the default block of the
// module in it.
EngineFolders engine_folders;
AviSettings avi_settings;

namespace {
std::string folder_key(const char* key, const char* fallback) {
    return ini_has_value(key) ? ini_get_str(key) : fallback;
}

void replay_file() {
    if (!ini_has("replay")) return;
    const char* name = ini_get_str("replay");
    log_printf("> REPLAY < %s", name);
    records_load(name);
    const int32_t start = records_find_time("start");
    time_seek(start);
    // A start of -1 counts as no start, so the base falls back to 0.
    time_base = start == -1 ? 0 : start;
    if (ini_has("restart")) {
        if (ini_has("restart_time")) {
            const int32_t restart = ini_get_int("restart_time");
            // The restart time replaces the start as the base: with start 5000 and restart_time
            // 12000 the base is 12000 and the mark below gets 11999, so that records at 12000
            // itself are still due.
            time_base = restart;
            records_append(restart, "restart", nullptr, 1);
            log_printf(">> RESTART = %d", restart);
        } else {
            log_line("!! NO_RESTART_TIME !!");
        }
    }
    if (time_base > 0) records_mark_played_until(time_base - 1);
}

void settle_avi() {
    AviSettings& a = avi_settings;
    a = AviSettings{};
    // The clock is left alone: nothing would write the frames (the frame sink records).
    if (ini_has("saveavi")) log_line("AVI recording is not available");
    a.nosplit = ini_has("saveavi_nosplit") ? 1 : 0;
    a.pal = ini_has("saveavi_pal") ? 1 : 0;
    a.wide = ini_has("saveavi_16:9") ? 1 : 0;
    const int32_t pal_x = ini_has("saveavi_pal_x") ? clamp_int(ini_get_int("saveavi_pal_x"), 0, 79) : 0;
    const int32_t pal_y = ini_has("saveavi_pal_y") ? clamp_int(ini_get_int("saveavi_pal_y"), 0, 95) : 0;
    a.pal_offset = pal_x + pal_y * 720;
    // An offset is x plus 720 per line: x 10 and y 2 give 1450. A sum of 0, also from two keys set
    // to 0, becomes 34600, which is x 40 and y 48.
    if (a.pal_offset == 0) a.pal_offset = 34600;
    a.width = screen_width;
    a.height = screen_height;
    // Width and height still hold the full screen here, so the corner must be read before the size
    // keys change them.
    if (ini_has("saveavi_x")) a.x = clamp_int(ini_get_int("saveavi_x"), 0, a.width - 1);
    if (ini_has("saveavi_y")) a.y = clamp_int(ini_get_int("saveavi_y"), 0, a.height - 1);
    if (ini_has("saveavi_wid")) a.width = clamp_int(ini_get_int("saveavi_wid"), 1, screen_width);
    if (ini_has("saveavi_hei")) a.height = clamp_int(ini_get_int("saveavi_hei"), 1, screen_height);
    // The corner wins over the size: on an 800 wide screen, x 700 with width 300 leaves width 100.
    // As x is at most 799, at least one column remains.
    if (a.x + a.width > screen_width) a.width = screen_width - a.x;
    if (a.y + a.height > screen_height) a.height = screen_height - a.y;
    if (a.x != 0 || a.y != 0 || a.width != screen_width || a.height != screen_height)
        a.window_offset = a.x + a.y * screen_width;
}
}  // namespace

void replay_start() {
    crt_srand(clock_ms());
    frame_buffers_alloc();  // engine_init refuses to go on without every buffer
    replay_file();
    engine_folders.snap_dir = folder_key("snap_dir", "snap");
    engine_folders.state_dir = folder_key("state_dir", "state");
    engine_folders.avi_dir = folder_key("avi_dir", "avi\\");
    // File names can then follow directly. The state and snapshot folders get their separator
    // where a name is built.
    if (engine_folders.avi_dir.back() != '\\') engine_folders.avi_dir += '\\';
    settle_avi();
    frame_current = frame_main;
    // replay_file has set time_base by now; the clock must not start before it.
    time_start();
    bpm_reset();
}

// Compares each value with the one last recorded and appends "name,value" for those that differ.
// The table ends at the entry without a name.
void records_log_mixer_changes() {
    std::string text;
    for (EngineValue* v = engine_values; v->name; ++v) {
        if (*v->value == v->last_value) continue;
        text = v->name;
        text += ',';
        if (v->print) {
            std::string printed;
            v->print(*v->value, printed);
            text += printed;
        } else {
            text += std::to_string(*v->value);
        }
        // Without this the same change would be recorded again on the next call.
        v->last_value = *v->value;
        records_append(time_now, "mixer", text.c_str(), 1);
    }
}

void records_log_module_position() {
    // The platform layer plays no tracker modules, so no position can change: music_kind
    // never becomes 1 and nothing is recorded here.
}

void shutdown_modules() {
    records_chain_report();
    if (ini_has("record") && !ini_has("norecord")) records_save(ini_get_str("record"));
    modules_unload_all();
}

namespace {
// With to_slot the module's default block goes into the slot's state, otherwise the state goes
// back into the block. An empty row, a missing buffer or a block larger than max_state_size copies
// nothing.
void copy_state(int row, bool to_slot) {
    if (row < 0 || row >= SLOT_COUNT) return;
    const int32_t module = source_slots[row].module;
    if (module < 0 || module >= MODULE_COUNT || !source_slots[row].state) return;
    const ModuleEntry& entry = module_registry[static_cast<size_t>(module)];
    if (!entry.default_block || entry.block_size <= 0 || entry.block_size > max_state_size) return;
    if (to_slot)
        std::memcpy(source_slots[row].state, entry.default_block, static_cast<size_t>(entry.block_size));
    else
        std::memcpy(entry.default_block, source_slots[row].state, static_cast<size_t>(entry.block_size));
}
}  // namespace

void slot_state_backup(int row) { copy_state(row, true); }
void slot_state_restore(int row) { copy_state(row, false); }

void commands_reset_for_test() {
    music_stop_stream();
    insert_time_base = -1;
    for (ModuleInstrument& row : module_instruments) row = ModuleInstrument{};
    engine_folders = EngineFolders{};
    avi_settings = AviSettings{};
}
