// The frame loop of the core thread: one picture a pass, from the queued window events to
// the present, then the busy-wait limiter that keeps a frame from taking less than
// 1000 / "fps_max" milliseconds.
//
// Threads: core thread. It adds to core's fps_sum and fps_frames (core/engine.h).
#pragma once
#include <atomic>
#include <cstdint>

#include "core/engine.h"

// Passes run since start, for a watcher on another thread (never reset).
extern std::atomic<uint64_t> frame_passes;

// Passes until app_state is 2 at the end of one.
void frame_loop();
// One pass. Returns false when the loop ends after it.
bool frame_pass();

// Milliseconds a frame lasts at least: 1000 / fps_max (integer division); a value below 1
// counts as 1.
uint32_t frame_period_ms(int32_t fps_max);
// The limiter: reads the clock until `period` ms have passed since `frame_mark` (unsigned
// difference, so the clock's wrap is harmless), spinning without sleep. Returns the last
// value read, the next frame's mark.
uint32_t frame_limiter_wait(uint32_t frame_mark, uint32_t period, uint32_t (*now)());

// The loop's counters back to their start (core thread start-up; tests).
void frame_loop_reset();
