// The command interpreter: command lines ("word,argument text") reach the engine as record
// events; the pre-handler takes the words the recorder itself keeps ("set", "trigger",
// "trigger_remove"), the dispatcher runs every other word. State scripts (".crs") are read
// here and scheduled line by line; replay start, the change loggers and shutdown close the
// loop between what the engine does and what it records.
//
// Threads: the core thread only, inside the engine tick (records_play), at start-up and at
// shutdown. Nothing here locks.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "control/records/records.h"

// ---- the dispatcher ----

// Slot codes of the slot words ("down"/"s1" 0 ... "all" SLOT_WORD_ALL); -1 for any other text.
constexpr int32_t SLOT_WORD_ALL = 32;
int32_t slot_word_code(std::string_view word);
// Source row 0..3 by row name or short name, or -1.
int slot_row_by_name(std::string_view text);

// 1 when the event was consumed ("set", "trigger", "trigger_remove"), else 0.
int records_pre_handler(RecordEvent& event);
// Runs one command; an unknown word does nothing.
void records_execute(RecordEvent& event);
void records_execute_event(RecordEvent& event);

// What a command line names that this run does not know, checked where it comes in from
// outside (OSC) before it is scheduled: its word, or the slot row, source, state script or
// mixer value its arguments name. Arguments with a brace block are taken as they come.
enum class CommandFault { none, unknown_word, unknown_name };
// `subject` gets the unknown text ("source nosuch", "slot row bogus", the word).
CommandFault command_line_fault(std::string_view line, std::string& subject);

// The command words in dispatch order (tests and the fuzzer read it).
constexpr int COMMAND_WORD_COUNT = 56;
const char* command_word(int index);  // null outside 0..COMMAND_WORD_COUNT-1

// ---- state scripts and scheduling ----

constexpr int COMMAND_LINE_SIZE = 128;  // a line and its zero
// -1, or the event time of the "insert+" whose script is being read.
extern int32_t insert_time_base;

// Schedules one trimmed command line at the cursor: a time-stamp line sets the cursor, an
// offset line ("+n," or "+$define,") moves it, a plain line takes it.
void records_schedule_line(int32_t& cursor, std::string_view line);
// Reads a state script text (128-character trimmed lines, comments skipped, "EOF" ends) and
// schedules its lines from `cursor`.
void records_schedule_script(int32_t cursor, std::string_view text);
// A typed line (or ';'-separated lines with `multi`) at *time. 0 when "EOF" was met, else 1.
int records_parse_line(int32_t* time, std::string& text, bool multi);
// Rewrites one read line into `out`, given the caller's value.
using TextLineTransform = void (*)(std::string_view line, std::string& out, void* user);
// Schedules a text held in memory as a state script is read, from time_now; with a
// transform every line is rewritten (and trimmed again) first.
void records_schedule_text(std::string_view text, void* user, TextLineTransform transform);
// The first line of `text` (128-character trimmed lines, comments included) holding `word`,
// searched and copied after the transform when one is given. 1 found, 0 not.
int text_find_line(std::string_view text, std::string_view word, std::string& out, void* user,
                   TextLineTransform transform);

// ---- the module's music and instrument state ----

struct ModuleInstrument {
    int32_t on, volume, note;
    uint8_t hit;
};
constexpr int MODULE_INSTRUMENT_COUNT = 32;
extern ModuleInstrument module_instruments[MODULE_INSTRUMENT_COUNT];

// Plays a music file as the command music stream, from the clock's base time.
void music_play_stream(const char* file);
void music_stop_stream();  // stops and frees the command stream (shutdown, tests)

// ---- replay start, change loggers, shutdown ----

// The engine's folders as replay start settled them.
struct EngineFolders {
    std::string snap_dir;   // "snap_dir" or "snap"
    std::string state_dir;  // "state_dir" or "state"
    std::string avi_dir;    // "avi_dir" or "avi\", ending in a backslash
};
extern EngineFolders engine_folders;

// The AVI window and PAL settings the configuration asks for.
struct AviSettings {
    uint8_t nosplit, pal, wide;
    int32_t pal_offset;  // pixel offset in a 720-wide PAL frame
    int32_t x, y, width, height;
    int32_t window_offset;  // x + y * screen_width when the window is not the whole screen
};
extern AviSettings avi_settings;

void replay_start();
void records_log_mixer_changes();
void records_log_module_position();
void shutdown_modules();
// The module's state block into the slot's copy and back (rows 0..5 holding a module).
void slot_state_backup(int row);
void slot_state_restore(int row);

// ---- state snapshots ----

// Writes the engine state as a state script with a 40 x 40 thumbnail of `frame`: to `name`
// (an update) or, with null, to "<state folder>\velm-<time>.crs". 1 when the file was written.
// A written state also enters the launcher (replacing its entry for an update).
int state_snap(const uint32_t* frame, const char* name);
// The engine tick's answer to a snapshot request: state_snap of frame_output.
void state_snap_run(const char* name);
// A screen snapshot: the frame written as a colour TGA "velm-TIMESTAMP.tga" into the snapshot
// folder of the working folder (made when missing), its name logged. The name, or empty when
// nothing was written.
std::string screen_snap(const uint32_t* frame, int32_t width, int32_t height);
// The engine tick's answer to a screen snapshot request: screen_snap of frame_output.
void screen_snap_run();

// Everything of this file's state back to program start (tests).
void commands_reset_for_test();
