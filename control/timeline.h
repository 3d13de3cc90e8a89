// The timeline: the show's cues (a state script at a time, optionally crossfading into it),
// collected once from the timeline script or the timeline list file, and turned into timed
// record events before the first frame, with the timeline music started at the same time.
// The editing operations are what a timeline panel calls.
//
// Threads: the core thread only.
#pragma once
#include <cstdint>
#include <string>

struct Picture;

constexpr int TIMELINE_MAX_ENTRIES = 1024;
// The crossfade type words by index.
constexpr const char* TIMELINE_XFADE_TYPES = "cross|adds|blow|stripe_shift|block_move|motion|adds_blur|banner";
constexpr uint8_t TIMELINE_XFADE_MOTION = 5;  // starts half its duration early
// Statements and calls one run of the timeline script may take. The show's script takes about
// 2,300 and a loop filling the whole cue table about 8,000, so real timelines stay far below;
// a runaway script (nested loops) ends within about a second instead of holding start-up.
constexpr uint64_t TIMELINE_STEP_BUDGET = 1000000;

struct TimelineEntry {
    int32_t time;        // ms
    uint8_t xfade;       // 1 crossfades into the state, 0 cuts
    uint8_t active;      // 0: no events
    int32_t xfade_time;  // ms
    uint8_t xfade_type;  // index into TIMELINE_XFADE_TYPES
    int32_t param;       // 0..255
    int32_t launcher_bank, launcher_index;
    Picture* thumbnail;  // display only
    std::string file;    // state script name below "state_dir"
};

struct TimelineState {
    int32_t selected;
    int32_t selected_time, selected_xfade_time;
    uint8_t running;
    uint8_t loop;
    uint8_t music_loaded, music_enabled;
    int32_t loop_start, loop_end;
};

extern TimelineEntry timeline_entries[TIMELINE_MAX_ENTRIES];
extern int32_t timeline_count;
extern TimelineState timeline_state;
extern int32_t timeline_cursor;  // the panel's cursor, ms

void timeline_init();
// Runs the timeline script ("timeline_js") for its cues. A script error, the step budget or a
// quit (app_state 2) ends the run with an "ERROR: " line and keeps the cues made before it.
void timeline_load_script();
// Reads the list file ("timeline", default "timeline.ctd") into the entries.
void timeline_load_list();
void timeline_start();
// Starts the timeline when it is not running, else stops it (timeline_reset).
void timeline_toggle();
// Stops the timeline: its music, every queued record event, the scene fade; the show time
// back to 0. The transport's stop and the MIDI clock device's start and stop use it.
void timeline_reset();
// A seek of the show clock ("goto"): the running timeline's music follows it.
void timeline_music_follow(int32_t time);
// Appends an entry; false (logged once per load) when the table is full.
bool timeline_entry_add(const TimelineEntry& entry);

// ---- editing operations of the timeline panel ----
int32_t timeline_entry_count();
void timeline_entry_set_time(int32_t index, int32_t time);
void timeline_select_entry(int32_t index);
void timeline_select_step(bool forward);
void timeline_delete_selected();
void timeline_save_list();
void timeline_apply_selected_time();
void timeline_apply_selected_xfade_time();
uint8_t timeline_selected_xfade();
void timeline_set_selected_xfade(uint8_t on);
int32_t timeline_selected_param();
void timeline_set_selected_param(int32_t param);
uint8_t timeline_selected_type();
void timeline_set_selected_type(uint8_t type);
uint8_t timeline_selected_active();
void timeline_set_selected_active(uint8_t on);
// Strip geometry: x of a time (-1 outside [start, start + span)) and the time of an x.
int32_t timeline_time_to_x(int32_t time, int32_t start, int32_t span, int32_t width);
int32_t timeline_x_to_time(int32_t x, int32_t start, int32_t span, int32_t width);
void timeline_follow_time();
// 0 start, 1 stop, 2 loop start at the cursor, 3 loop end at the cursor; returns loop_end.
int32_t timeline_button(int32_t n);
bool timeline_button_lit(int32_t n);
void timeline_set_music(uint8_t on);
uint8_t timeline_music();
int32_t timeline_redraw_stamp();  // frames of panel redraw asked for
// A launcher entry (bank 0..7, index 0..63) as a new enabled cue at the cursor; a full table
// or a place outside the launcher takes none.
void timeline_add_entry(int32_t bank, int32_t index);
// The selected cue takes the launcher entry's place, name and thumbnail.
void timeline_set_launcher_entry(int32_t bank, int32_t index);

void timeline_reset_for_test();
