// The record and log columns of the information overlay: the replay events already due and the
// newest log lines, printed into a screen-size frame.
//
// Threads: the core thread (the record list is its own; the log is copied under its lock).
#pragma once
#include <cstdint>

constexpr int32_t OVERLAY_TEXT_LINES = 32;  // lines of each column

// "^^^ record" at (0, 416), then up to 32 events at or before time_now, newest first, upward
// from y 400 in 8-pixel lines, as "time,command,argument" (no argument: "time,command").
void records_draw_overlay(uint32_t* target);
// "^^^ log" at (320, 416), then up to 32 log lines, newest first, upward from y 400.
void log_draw_overlay(uint32_t* target);
