// Timeline cues from the timeline script or list file, their events, start, toggle and the
// timeline music in sample slot 7.
#include "control/timeline.h"

#include <algorithm>
#include <limits>
#include <string>
#include <string_view>

#include "control/commands_local.h"
#include "core/confman.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "data/confman_files.h"
#include "data/files.h"
#include "data/sample_player.h"
#include "script/script.h"

// Collects the show's cues, queues them as record events and keeps the timeline music in step.
// timeline_init resets the state, opens the music and calls one of two loaders, which empty the
// table and refill it through timeline_entry_add. timeline_start turns the active cues into
// "insert" events, with a "fx_scene_fade" for those that crossfade. The running flag tells whether
// the cues are already queued: set, a start only unmarks them; clear, it appends them. The
// script's cmd lines skip the table and go to the records while the script runs.
TimelineEntry timeline_entries[TIMELINE_MAX_ENTRIES];
int32_t timeline_count = 0;
TimelineState timeline_state = {};
int32_t timeline_cursor = 0;

namespace {
// Created at the first script load and kept, so the natives are registered once however often the
// script is loaded again.
ScriptInterpreter* timeline_interpreter = nullptr;
bool table_full_logged = false;
constexpr size_t TIMELINE_WORD_MAX = 31;  // characters of a command word from the script

void native_timeline_xf(ScriptValue* scope, void* /*user*/) {
    TimelineEntry e{};
    e.time = script_value_get_int(script_arg(scope, "time"));
    e.file = script_value_to_string(script_arg(scope, "filename"));
    e.xfade_time = script_value_get_int(script_arg(scope, "xfade_time"));
    // The cast keeps the low 8 bits: 300 from the script becomes 44.
    e.xfade_type = static_cast<uint8_t>(script_value_get_int(script_arg(scope, "xfade_type")));
    e.param = static_cast<uint8_t>(script_value_get_int(script_arg(scope, "xfade_param")));
    e.xfade = 1;
    e.active = 1;
    timeline_entry_add(e);
}

void native_timeline(ScriptValue* scope, void* /*user*/) {
    // The zeroed entry leaves xfade at 0, so this cue is a plain cut and gets no fade event.
    TimelineEntry e{};
    e.time = script_value_get_int(script_arg(scope, "time"));
    e.file = script_value_to_string(script_arg(scope, "filename"));
    e.active = 1;
    timeline_entry_add(e);
}

void native_cmd(ScriptValue* scope, void* /*user*/) {
    const int32_t time = script_value_get_int(script_arg(scope, "time"));
    const std::string text = script_value_to_string(script_arg(scope, "command"));
    std::string word = csv_field(text, 0, ',', true);
    if (word.size() > TIMELINE_WORD_MAX) word.resize(TIMELINE_WORD_MAX);
    const size_t comma = text.find(',');
    if (comma == std::string::npos) {
        records_append(time, word.c_str(), nullptr, 0);
        return;
    }
    // Everything behind the first comma stays one text: "word,a,b" gives the word "word" and the
    // arguments "a,b". The record falls under the RECORD_SCHEDULED scope that timeline_load_script
    // holds around the run.
    const std::string args = text.substr(comma + 1);
    records_append(time, word.c_str(), args.c_str(), 0);
}

// Start-up runs the script before the frame loop, so a quit would otherwise wait for its end.
const char* quit_requested(void* /*user*/) { return app_state.load() == 2 ? "Quit requested" : nullptr; }

// A sum of show times, clamped to what the show clock can hold.
int32_t show_time(int64_t t) {
    return static_cast<int32_t>(
        std::clamp<int64_t>(t, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Dividing by 1000.0 keeps the fraction: 1500 ms becomes 1.5, where an integer division would give
// 1.
void music_start_at(int32_t seek) {
    if (!timeline_state.music_loaded || !timeline_state.music_enabled) return;
    sample_play(SAMPLE_SLOT_TIMELINE, 0);
    // The exact millisecond of the show clock, so the music and the cues stay together.
    sample_set_position(SAMPLE_SLOT_TIMELINE, seek / 1000.0);
}

void schedule_entries() {
    const RecordOriginScope schedule(RECORD_SCHEDULED);  // a seek back plays the cues again
    const std::string state_dir = ini_get_str("state_dir");
    for (int32_t i = 0; i < timeline_count; ++i) {
        const TimelineEntry& e = timeline_entries[i];
        if (!e.active) continue;
        // A looping start seeks to loop_start, so earlier cues are queued as already played and
        // don't all come due at once. With loop_start 8000, a cue at 5000 gets 1 and a cue at 8000
        // gets 0.
        const uint8_t played = timeline_state.loop && e.time < timeline_state.loop_start ? 1 : 0;
        // Joined as they are, with no separator added, so "state_dir" has to end with its own.
        const std::string path = state_dir + e.file;
        records_append(e.time, "insert", path.c_str(), played);
        if (!e.xfade) continue;
        const std::string word = option_entry(TIMELINE_XFADE_TYPES, e.xfade_type);
        const std::string args = std::to_string(e.xfade_time) + "," + word + "," + std::to_string(e.param);
        // A motion fade is centred on its cue: a cue at 10000 with a fade of 2000 starts fading at
        // 9000. The 64-bit subtraction and the clamp keep extreme times from wrapping. The played
        // mark still follows the cue's time, not the fade's.
        const int32_t fade_time =
            e.xfade_type == TIMELINE_XFADE_MOTION ? show_time(int64_t{e.time} - (int64_t{e.xfade_time} >> 1)) : e.time;
        records_append(fade_time, "fx_scene_fade", args.c_str(), played);
    }
}
}  // namespace

// The count is also the next free index, so the limit is tested before the write. The list loader
// stops on false; the script natives ignore it and let the script run on.
bool timeline_entry_add(const TimelineEntry& entry) {
    if (timeline_count >= TIMELINE_MAX_ENTRIES) {
        if (!table_full_logged) log_printf("> timeline < more than %d cues: the rest are ignored", TIMELINE_MAX_ENTRIES);
        table_full_logged = true;
        return false;
    }
    timeline_entries[timeline_count++] = entry;
    return true;
}

void timeline_init() {
    // Both music flags start at 0 and are set only after the file has opened. Music that fails to
    // open is logged, and the cues load all the same.
    timeline_state = TimelineState{};
    if (ini_has_value("timeline_music")) {
        const char* file = ini_get_str("timeline_music");
        if (sample_open(SAMPLE_SLOT_TIMELINE, file) == 0) {
            timeline_state.music_loaded = 1;
            timeline_state.music_enabled = 1;
        } else {
            log_printf("> timeline < error init sound file: %s", file);
            log_line(log_printable(sample_open_reason()).c_str());
        }
    }
    // The script takes precedence: once "timeline_js" is set the list file is not read, even if
    // the script can't be loaded.
    if (ini_has("timeline_js")) {
        timeline_load_script();
        return;
    }
    timeline_load_list();
}

void timeline_load_script() {
    if (!timeline_interpreter) {
        timeline_interpreter = script_create();
        script_register_builtins(timeline_interpreter);
        script_register_math(timeline_interpreter);
        script_add_native(timeline_interpreter,
                          "function timelineXF(time, filename, xfade_time, xfade_type, xfade_param)",
                          native_timeline_xf, nullptr);
        script_add_native(timeline_interpreter, "function timeline(time, filename)", native_timeline, nullptr);
        script_add_native(timeline_interpreter, "function cmd(time, command)", native_cmd, nullptr);
        script_set_step_budget(timeline_interpreter, TIMELINE_STEP_BUDGET);
        script_set_stop_check(timeline_interpreter, quit_requested, nullptr);
    }
    // Emptied before the file is read, so a failed read leaves no cues from an earlier load.
    timeline_count = 0;
    table_full_logged = false;
    char* text = nullptr;
    const char* name = ini_get_str("timeline_js");
    const int32_t size = load_file(name, &text, false);
    if (size < 0 || !text) {
        log_printf("> timeline < can't read %s: the show has no cues", log_printable(name).c_str());
        return;
    }
    // A script error is logged as "ERROR: ..." and the cues registered before it stay.
    {
        const RecordOriginScope schedule(RECORD_SCHEDULED);  // the script's "cmd" lines are cues too
        script_execute(timeline_interpreter, std::string_view(text, static_cast<size_t>(size)));
    }
    free_file(text, size);
}

namespace {
// The list file's seven columns; the values carry from line to line.
struct ListColumns {
    std::string preset;
    int32_t time = 0;
    uint8_t xfade = 0;
    int32_t xfade_time = 0;
    std::string type_word;
    uint8_t active = 1;
    uint8_t param = 0;
};

ConfmanDesc timeline_list_desc() { return ConfmanDesc{"TIMELINE", "", "timeline.ctd", "timeline", TIMELINE_MAX_ENTRIES}; }

// The fields hold addresses inside `c`, so `c` must stay in place as long as they are used. The
// last entry is the end mark, which is why callers need room for eight.
void point_columns(ConfmanField* fields, ListColumns& c) {
    fields[0] = {CONFMAN_TEXT, "preset", &c.preset, 0, 0, 128};
    fields[1] = {CONFMAN_INT, "time", &c.time, 0, 0, 0};
    fields[2] = {CONFMAN_BYTE, "xfade", &c.xfade, 0, 0, 0};
    fields[3] = {CONFMAN_INT, "xfade_time", &c.xfade_time, 0, 0, 0};
    fields[4] = {CONFMAN_TEXT, "xfade_type", &c.type_word, 0, 0, 16};
    fields[5] = {CONFMAN_BYTE, "active", &c.active, 0, 0, 0};
    fields[6] = {CONFMAN_BYTE, "param", &c.param, 0, 0, 0};
    fields[7] = {CONFMAN_END, nullptr, {}, 0, 0, 0};
}
}  // namespace

void timeline_load_list() {
    timeline_count = 0;
    table_full_logged = false;
    ConfmanDesc desc = timeline_list_desc();
    if (!confman_open(desc)) return;
    ListColumns c;
    ConfmanField fields[8];
    point_columns(fields, c);
    uint8_t type = 0;
    while (confman_read_line(desc, fields)) {
        // A word of the list or a number; anything else keeps the previous line's type.
        parse_option_index(type, c.type_word, TIMELINE_XFADE_TYPES);
        TimelineEntry e{};
        e.file = c.preset;
        e.time = c.time;
        e.xfade = c.xfade;
        e.xfade_time = c.xfade_time;
        e.xfade_type = type;
        e.active = c.active;
        e.param = c.param;
        // Leaves the loop only, so the list is still closed when the table is full.
        if (!timeline_entry_add(e)) break;
    }
    confman_close(desc);
}

void timeline_save_list() {
    ConfmanDesc desc = timeline_list_desc();
    ListColumns c;
    ConfmanField fields[8];
    point_columns(fields, c);
    // The callback copies cue i into `c`, where the fields already point. It must capture this
    // same `c` by reference, or the saver would not see the values.
    const bool saved = confman_save_list(desc, fields, timeline_count, [&c](int32_t i) {
        const TimelineEntry& e = timeline_entries[i];
        c.preset = e.file;
        c.time = e.time;
        c.xfade = e.xfade;
        c.xfade_time = e.xfade_time;
        // Saved as its word, which parse_option_index turns back into the index on loading.
        c.type_word = option_entry(TIMELINE_XFADE_TYPES, e.xfade_type);
        c.active = e.active;
        c.param = static_cast<uint8_t>(e.param);
    });
    if (saved) log_line("timeline saved");  // a refusal has its own line
}

void timeline_start() {
    scene_fade_clear();
    const int32_t start = ini_has("timeline_time") ? ini_get_int("timeline_time") : 0;
    // The loop start wins over "timeline_time"; with neither the show starts at 0.
    const int32_t seek = timeline_state.loop ? timeline_state.loop_start : start;
    if (timeline_state.running) {
        // Started again while running (the MIDI start): the same events replay from the
        // start instead of a second copy of every cue.
        records_unmark_from(seek);
    } else {
        schedule_entries();
    }
    timeline_state.running = 1;
    // The clock and the music get the same value, so they begin at the same point.
    time_seek(seek);
    music_start_at(seek);
}

void timeline_toggle() {
    if (!timeline_state.running) {
        timeline_start();
        bpm_reset_phase();
        return;
    }
    timeline_reset();
}

void timeline_reset() {
    if (timeline_state.music_loaded && timeline_state.music_enabled) sample_stop(SAMPLE_SLOT_TIMELINE);
    // This removes every queued record, not just the cues. It belongs together with clearing
    // `running`: were the flag left at 1, the next start would only unmark an empty queue and no
    // cue would play.
    records_clear();
    scene_fade_clear();
    time_seek(0);
    timeline_state.running = 0;
}

void timeline_music_follow(int32_t time) {
    // Does nothing while the timeline is stopped, so a "goto" can't start its music.
    if (timeline_state.running) music_start_at(time);
}

void timeline_reset_for_test() {
    // Whole entries are cleared, not just the count, which also drops their file names and
    // thumbnail pointers. The interpreter is kept.
    for (TimelineEntry& e : timeline_entries) e = TimelineEntry{};
    timeline_count = 0;
    timeline_state = TimelineState{};
    timeline_cursor = 0;
    table_full_logged = false;
}
