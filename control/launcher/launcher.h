// The launcher's preset banks: eight banks of 64 saved states (a state script's text, its
// name, thumbnail and MIDI note), filled by the state snapshots and launched by bank and
// index, by MIDI note or by part of the name. A launch makes the preset pending; the record
// pass plays it once its time has come.
//
// Threads: the core thread, except launcher_preset_drop, which the UI thread calls: it only
// queues the path, and the core thread reads the file at its next record pass.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "core/picture.h"

constexpr int LAUNCHER_BANKS = 8;
constexpr int LAUNCHER_BANK_SIZE = 64;
constexpr uint8_t LAUNCHER_NO_NOTE = 255;

struct LauncherEntry {
    uint8_t used;      // 1 once a preset is stored; never emptied again
    uint8_t marked;    // for the presets' automatic change
    std::string name;  // the path the preset was added from, as given
    std::string text;  // the whole state script
    Picture thumb;     // the preset's thumbnail at its own size; no pixels when there is none
    uint8_t note;      // MIDI note that launches it, 255 none
};

struct LauncherBank {
    uint8_t kind;  // 0 preset bank (nothing sets another kind)
    LauncherEntry entries[LAUNCHER_BANK_SIZE];
};
extern LauncherBank launcher_banks[LAUNCHER_BANKS];

// The pending preset: a copy of the launched text, due at an engine time. Keeping a copy
// means a replaced entry or a new drop cannot pull the text away before it plays.
struct LauncherPending {
    std::optional<std::string> text;
    int32_t due;  // ms
};
extern LauncherPending launcher_pending;

// Every bank empty (entries released), nothing pending, no drop queued.
void launcher_clear();
// Reads the state script `path` (a data file on disk, as state snapshots write them) and its
// ".tga" thumbnail beside it. Not `replace`: the first free entry; `replace`: the used entry
// of exactly that name. 0 stored, 1 not (unreadable, all 512 used, no such name).
int launcher_add_preset(const char* path, uint8_t replace);
// The first used entry whose note is `note`: 0 and its place, or 1 (outputs untouched).
int launcher_find_note(uint8_t note, int32_t* bank, int32_t* index);
// The first used entry whose name contains `text` becomes pending, due now.
void launcher_find_name(const char* text);
// A used entry becomes pending, due `delay` ms from now; an unused one changes nothing.
void launcher_entry_launch(int32_t bank, int32_t index, int32_t delay);
int32_t launcher_count_marked();
// The n-th used and marked entry (from 0) in bank and index order: 0, or 1 (untouched).
int launcher_nth_marked(int32_t n, int32_t* bank, int32_t* index);
// Entry accessors; a bank outside 0..7 or an index outside 0..63 reads as an unused entry
// and is never written.
const char* launcher_entry_name(int32_t bank, int32_t index);  // null unless used
uint8_t launcher_entry_used(int32_t bank, int32_t index);
uint8_t launcher_entry_marked(int32_t bank, int32_t index);
void launcher_entry_set_marked(int32_t bank, int32_t index, uint8_t value);
// The thumbnail (no pixels when there is none); null outside the table.
const Picture* launcher_entry_thumb(int32_t bank, int32_t index);

// UI thread: a dropped file; a ".crs" is queued for the core thread.
void launcher_preset_drop(const char* path);
// Core thread, the record pass: queued drops are read (from anywhere: the operator picked
// them) and made pending; then a pending preset whose time has come is scheduled as record
// events at time_now, once. True when something was scheduled.
bool launcher_pass();

// The MIDI mapper's launch by note: the entry with that note, launched as the presets panel
// launches (engine_hooks.gui.presets_launch); nothing when no entry has it.
void presets_launch_note(uint8_t note);

// Fills engine_hooks.control's launcher part (control_install_hooks calls it).
void launcher_install_hooks();
