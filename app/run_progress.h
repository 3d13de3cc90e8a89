// The headless run's progress line, part of the run hooks: a run with VELMORA_HEADLESS=1 writes
// it to stderr, beside the log lines, at most every 5 s of wall time: the show time reached of
// the show's length, frames a second and the time left at the pace since the previous line.
// Nothing of it runs with a display, and it writes nothing to the log file.
//
// Threads: the core thread.
#pragma once
#include <cstdint>
#include <string>

constexpr double RUN_PROGRESS_EVERY_S = 5.0;

struct RunProgress {
    bool started = false;
    double wall_s = 0.0;   // wall time of the previous line (or of the first frame)
    int32_t show_ms = 0;   // show time then
    int32_t frames = 0;    // frames counted since then
};

// Counts one frame shown at wall time `wall_s` and show time `show_ms` of a show `end_ms` long
// (0: length unknown). Returns the line once RUN_PROGRESS_EVERY_S have passed since the
// previous one (or since the first frame), else an empty text.
std::string run_progress_step(RunProgress& progress, double wall_s, int32_t show_ms, int32_t end_ms);
// run_progress_step on the steady clock, the show time and the timeline's last cue, printed
// on stderr. The frame loop calls it in headless runs only.
void run_progress_frame();
