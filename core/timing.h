// Engine clocks: the show time and real time of each frame, the beat clock with tap tempo,
// the per-frame engine tick and the music spectrum.
//
// Threads: the core thread writes the clocks between frames (time_step, engine_tick,
// time_seek, time_resync); every thread may read them. The MIDI input thread also writes
// bpm, beat_tick, beat_count and midi_clock_start (external sync). Values read across
// threads are atomics; the double-precision carries are the core thread's own.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

// ---- Show time and real time (milliseconds) ----
extern std::atomic<int32_t> time_now;         // show time of the current frame; time_step holds it in SHOW_TIME_MIN..MAX
extern std::atomic<int32_t> time_prev;        // show time of the previous frame (engine_tick)
extern std::atomic<int32_t> time_delta;       // time_now - time_prev of the current frame
extern std::atomic<int32_t> time_base;        // show time at the last seek or resync
extern std::atomic<int32_t> time_origin;      // timer value at that moment; -1: take at next step
extern std::atomic<int32_t> time_real;        // real time since time_start_tick
extern std::atomic<int32_t> time_start_tick;  // timer value at engine start-up
extern double time_now_exact;                 // show time carried in double (core thread only)
extern double time_real_exact;                // real time carried in double (core thread only)

// The show clock's range: the times a record time stamp can name, 00:00:00.000 to 99:59:59.999.
constexpr int32_t SHOW_TIME_MIN = 0;
constexpr int32_t SHOW_TIME_MAX = 359999999;
// A sum of show times, taken in 64 bits, held within the show clock's range.
constexpr int32_t show_time_clamp(int64_t t) {
    return t < SHOW_TIME_MIN ? SHOW_TIME_MIN : t > SHOW_TIME_MAX ? SHOW_TIME_MAX : static_cast<int32_t>(t);
}

// ---- AVI recording and one-frame requests ----
extern std::atomic<uint8_t> saveavi_on;             // AVI recording runs: the clocks take fixed steps
extern std::atomic<int32_t> saveavi_frame_count;    // frames written since recording started
extern std::atomic<uint8_t> printscreen_request;    // set by the key hook (UI thread), consumed by engine_tick
extern std::atomic<uint8_t> snap_screen_request;    // screen snapshots asked for this frame
extern std::atomic<uint8_t> snap_state_request;     // state snapshots asked for this frame
// Asks for a snapshot of this frame: one more request (up to 255). The frame answers them with
// one save and a log line saying how many were merged into it.
void snap_ask(std::atomic<uint8_t>& request);
// The state file an update snapshot rewrites; empty: a new snapshot (core thread).
extern std::string snap_state_name;
extern std::atomic<uint8_t> hotkey_frame_request;   // one-frame hotkey request
extern std::atomic<uint8_t> clipboard_paste_pending;  // the clipboard tool has a paste for engine_tick
// Set beside the snapshot requests while the GUI is shown; the GUI reads and clears them.
extern std::atomic<uint8_t> gui_snap_screen_flag;
extern std::atomic<uint8_t> gui_snap_state_flag;

// The show loop: when on and the show time reaches `end`, it jumps back to `start`.
struct LoopRecord {
    uint8_t command_permit;  // 1 after engine_init
    uint8_t on;              // 0/1; nothing in the show switches it on
    int32_t start;           // ms
    int32_t end;             // ms
};
extern LoopRecord loop_record;  // core thread only

// ---- Beat clock (24 ticks a beat) ----
extern std::atomic<int32_t> bpm;                // tempo, 1..999, start 90
extern std::atomic<uint8_t> bpm_sync_external;  // 0 internal clock, 1 external MIDI clock
extern std::atomic<int32_t> beat_tick;          // 0..23 within the beat
extern std::atomic<int32_t> beat_count;         // ticks since the last beat restart
extern double beat_time;                        // real time of the last tick boundary (core thread)
extern double beat_tick_ms;                     // tick length, ms (core thread)
extern int32_t tap_previous;                    // tap tempo state, ms of time_real (core thread)
extern int32_t tap_last;
extern int32_t tap_now;
extern int32_t tap_average;                     // running tempo of the tap sequence
extern std::atomic<int32_t> midi_clock_start;   // timer value at the last MIDI beat boundary
extern std::atomic<int32_t> midi_clock_pos;     // -1 until a MIDI clock position is known

// ---- Spectrum ----
constexpr int SPECTRUM_SIZE = 1024;
// The music spectrum, zero at start. engine_tick fills the first 256 entries from the
// recording channel each frame; sources read it while rendering (after the tick).
extern float spectrum_data[SPECTRUM_SIZE];

// ---- Operations ----
// Once per frame on the core thread before the slots render: advances both clocks (fixed
// steps of 1000 / fps_video while recording AVI or in fixed-step mode, else by the timer),
// the show time in 64 bits and held within the show clock's range (time_delta keeps the step),
// steps the mixer's generators, ticks the slots and advances the internal beat clock.
void time_step();
// Once per frame on the core thread after the slots rendered: records, triggers, spectrum,
// composition, queued slot operation, clipboard paste, Print Screen, end of input, loop.
void engine_tick();
// The next frame is one frame long and the timer origin is taken anew.
void time_resync();
// Sets the show time to `t` ms, keeping the length of the last step.
void time_seek(int32_t t);
// Takes time_start_tick from the timer (engine start-up, before bpm_reset).
void time_start();

float* get_spectrum();
void spectrum_min_max(float* min, float* max, float* range);

void bpm_tap();
void bpm_reset_phase();
void bpm_reset();
void bpm_sync_toggle();
void bpm_key();

// Back to the start state (tests only).
void timing_reset_for_test();
