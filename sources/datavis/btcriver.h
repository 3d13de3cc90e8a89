// "btcriver": the data river. The rows of "btcriver\data.csv" appear at the times they carry
// as white discs and rings, fade over five seconds while drifting apart, and start again after
// the last row. On channel 2 each row sounds as drum and melodic MIDI notes; on channel 1 the
// logo "btcriver\logo.tga" flashes in at random intervals with a note of its own. The notes go
// to `btcriver_midi_out`, an output nothing opens, so in a run they reach no device.
//
// Threads: MSG_LOAD on the loading thread before any render; the row table, its count and
// the logo are read-only afterwards. MSG_RENDER on the slot's render thread works only on the
// slot's state copy (fade times included) and its frame. MSG_INPUT and the panel's faders
// write the template block's three levels, which no render reads.
#pragma once
#include <atomic>
#include <cstdint>
#include <string_view>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int32_t BTCRIVER_ROWS_MAX = 65536;
constexpr int32_t BTCRIVER_FADE_SLOTS = 64;
constexpr int32_t BTCRIVER_VOICES = 11;
constexpr int32_t BTCRIVER_FADE_MS = 5000;     // a shown row fades over this long
constexpr int32_t BTCRIVER_DRUM_MS = 600;      // a drum voice sounds this long
constexpr int32_t BTCRIVER_MELODY_MS = 50;     // the melodic note sounds this long
constexpr int32_t BTCRIVER_LINE_CHARS = 2047;  // longer lines are read in pieces

// One row of the data file.
struct RiverRow {
    int32_t time;       // column 0, seconds
    int32_t offset_ms;  // spread of rows that share one time; 0 for the first of a group
    int32_t value_a;    // column 7
    int32_t shown_at;   // 0; the fade times live in each slot's state (fade_shown_at)
    int32_t value_b;    // column 9
    int32_t x, y;       // pixels, from the two halves of column 1
    int32_t x2, y2;     // x and y scaled by the first two characters of column 8 (y2 unused)
};

struct BtcriverState {
    int32_t red_level, green_level, blue_level;  // 0..255 by lines; keys and controllers may pass them
    int32_t cursor;                              // next row not yet due
    int32_t pass_start;                          // time_now (ms) when the pass began
    int32_t pass_base_time;                      // time (s) of row 0 then
    int32_t fade_slots[BTCRIVER_FADE_SLOTS];     // row index fading there, -1 empty
    int32_t next_logo_at;                        // ms; the logo shows in the first frame after it
    int32_t drum_started[BTCRIVER_VOICES];       // time_now of the voice's note-on, -1 free
    int32_t melody_started;                      // time_now of the melodic note-on, -1 none
    int32_t melody_note;                         // MIDI note of the melodic note
    // Per slot, so that two slots showing the river keep their own fades.
    int32_t fade_shown_at[BTCRIVER_FADE_SLOTS];  // time_now (ms) the row of fade_slots[k] was shown
};

extern BtcriverState btcriver_state;  // the template block
extern RiverRow* btcriver_rows;       // BTCRIVER_ROWS_MAX rows once loaded, else null
extern int32_t btcriver_row_count;    // rows filled, 0..BTCRIVER_ROWS_MAX
extern int32_t btcriver_spread_done;  // rows below this index are spread
extern Picture btcriver_logo;         // no pixels when missing
extern GuiWindow btcriver_panel;
// MIDI output device of the notes; -1 (none opened) in a run. Tests point it at a loopback output.
extern std::atomic<int32_t> btcriver_midi_out;
extern const uint8_t btcriver_drum_notes[BTCRIVER_VOICES];

// MSG_LOAD: the data file (pack only) into a new row table, then the logo. A missing file or a
// failed table allocation sets call.load_failed and leaves no table. A second load replaces
// the first.
void btcriver_load(ModuleCall& call);
// Rows for every line of `text`, then spreading.
void btcriver_parse_rows(std::string_view text);
// One line into the next free row; nothing when the table is full or missing.
void btcriver_parse_row(std::string_view line);
// Spreads the groups of equal times from btcriver_spread_done to the row count over the time
// up to the next group (the last group over one second).
void btcriver_spread_rows();
// Releases the table and the logo (tests, and a second load).
void btcriver_release();

void btcriver_defaults();
// One frame of the river into the call's frame for the call's channel (its slot).
void btcriver_render(ModuleCall& call);
// The notes of one value, from drum voice `first_voice` on.
void btcriver_play_value(BtcriverState& s, int32_t first_voice, int32_t value);

int btcriver_source(int message, ModuleCall* call);
