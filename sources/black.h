// "black": the slot's frame in one colour of three levels, set by letter keys, relative MIDI
// controllers and parameter lines; sounding MIDI notes show as white squares and controller
// changes, for one frame, as white vertical bars over the colour.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "gui/core/window.h"

constexpr int BLACK_MIDI_NUMBERS = 128;

struct BlackState {
    int32_t red_level, green_level, blue_level;  // 0..255 after a render; keys may push them past
    int32_t notes[BLACK_MIDI_NUMBERS];           // last second data byte per note; a square while not 0
    int32_t controllers[BLACK_MIDI_NUMBERS];     // last value per controller; one bar, then 0
};

extern BlackState black_state;
extern GuiWindow black_pages[2];  // built by MSG_GUI, bound to black_state

int black_source(int message, ModuleCall* call);
