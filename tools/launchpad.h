// The launchpad tool: keeps a show moving without an operator. At an interval (plus a random
// part) it has the launch pad's records picked at random, optionally with a crossfade, and it
// turns three bands of the music spectrum into the fader generators' modulation.
#pragma once
#include <cstdint>

#include "core/registry.h"

struct LaunchpadState {
    uint8_t randomize;       // launch at intervals
    uint8_t crossfade;       // a crossfade with each launch
    int32_t interval;        // ms of show time, 100..30000
    int32_t random_part;     // upper bound (exclusive) of the random addition, ms; 0 none
    uint8_t crossfade_type;  // 0 "cross", 1 "adds", 2 "blow"
    int32_t fade;            // crossfade duration, ms
    uint8_t fft;             // drive the fader generators from the spectrum
    int32_t gain[3];         // multiplier of each band's sum; 0 = band off
    int32_t band_start[3];   // first of the band's 256 bins, 0..768
    uint8_t target[3];       // 0 rand, 1 sin, 2 freq of fader generator n
};

extern LaunchpadState launchpad_state;
extern int32_t launchpad_last_launch;  // show time of the last launch, 0 at start
extern int32_t launchpad_due;          // the interval the last tick compared against

int launchpad_tool(int message, ModuleCall* call);
