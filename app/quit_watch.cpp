/*
 * Each look compares both counters with the last look's, restarts the times that movement resets,
 * then tests their ages.
 */
#include "app/quit_watch.h"

QuitWatch quit_watch_start(uint64_t frames, uint64_t lines, int64_t now_ms) {
    return {.frames = frames, .lines = lines, .progress_ms = now_ms, .frame_ms = now_ms};
}

int32_t quit_watch_look(QuitWatch& watch, uint64_t frames, uint64_t lines, int64_t now_ms) {
    if (frames != watch.frames) watch.frame_ms = now_ms;
    if (frames != watch.frames || lines != watch.lines) watch.progress_ms = now_ms;
    watch.frames = frames;
    watch.lines = lines;
    // Tested first, so a stall wins when both bounds have passed: last frame at 0, last line seen
    // at 26000, a look at 31000 returns 5000.
    if (now_ms - watch.progress_ms >= QUIT_STALL_MS) return QUIT_STALL_MS;
    if (now_ms - watch.frame_ms >= QUIT_LOG_ONLY_MS) return QUIT_LOG_ONLY_MS;
    return 0;
}
