// The watch an interrupt starts: the run is asked to end in its normal order, and one that
// does not is ended at once. A frame or a log line is progress; a run that shows neither for
// QUIT_STALL_MS waits somewhere it cannot leave. Log lines alone keep a run going for at most
// QUIT_LOG_ONLY_MS after its last frame (or the interrupt): an end in order logs its few lines
// and is gone, while a run caught in a loop that logs would otherwise never be ended.
//
// Threads: the signal thread's, one watch at a time.
#pragma once
#include <cstdint>

constexpr int32_t QUIT_STALL_MS = 5000;
constexpr int32_t QUIT_LOG_ONLY_MS = 30000;

struct QuitWatch {
    uint64_t frames = 0, lines = 0;  // the counts at the last look
    int64_t progress_ms = 0;         // when either last moved, or the interrupt
    int64_t frame_ms = 0;            // when a frame last came, or the interrupt
};

// At the interrupt, with the run's frames and log lines so far and the watch's clock.
QuitWatch quit_watch_start(uint64_t frames, uint64_t lines, int64_t now_ms);

// One look: 0 while the run may go on, else the bound in ms it passed (QUIT_STALL_MS or
// QUIT_LOG_ONLY_MS).
int32_t quit_watch_look(QuitWatch& watch, uint64_t frames, uint64_t lines, int64_t now_ms);
