// "black": the slot's frame in one colour of three levels, set by letter keys, relative MIDI
// controllers and parameter lines; sounding MIDI notes show as white squares and controller
// changes, for one frame, as white vertical bars over the colour.
#pragma once
#include <cstdint>

#include "core/input.h"
#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/param_rows.h"

class PageBuilder;

constexpr int BLACK_MIDI_NUMBERS = 128;

struct BlackState {
    int32_t red_level, green_level, blue_level;  // 0..255 after a render; keys may push them past
    int32_t notes[BLACK_MIDI_NUMBERS];           // last second data byte per note; a square while not 0
    int32_t controllers[BLACK_MIDI_NUMBERS];     // last value per controller; one bar, then 0
};

extern BlackState black_state;
extern GuiWindow black_pages[2];  // built by MSG_GUI, bound to black_state

int black_source(int message, ModuleCall* call);

// The three colour levels, for black and the sources that keep levels of their own the same
// way (fields red_level, green_level and blue_level of their state).
//
// The parameter keys: the long names are saved, the short ones only read; 0..255.
template <typename State>
constexpr ParamRow<State> black_level_rows[6] = {
    {"red_level", &State::red_level, nullptr, ParamRead::clamped, 0, 255},
    {"green_level", &State::green_level, nullptr, ParamRead::clamped, 0, 255},
    {"blue_level", &State::blue_level, nullptr, ParamRead::clamped, 0, 255},
    {"red", &State::red_level, nullptr, ParamRead::clamped, 0, 255},
    {"green", &State::green_level, nullptr, ParamRead::clamped, 0, 255},
    {"blue", &State::blue_level, nullptr, ParamRead::clamped, 0, 255},
};

template <typename State>
void black_levels_save(const State& s, const ModuleCall& call) {
    for (int i = 0; i < 3; ++i) param_save_line(call, param_row_line(s, black_level_rows<State>[i]));
}

template <typename State>
void black_levels_parse(State& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    for (const ParamRow<State>& row : black_level_rows<State>)
        if (param_row_parse(s, row, key, value)) return;
}

// A letter's place in its row of five (QWERT, ASDFG, ZXCVB) sets that row's level to 0, 64,
// 128, 192 or 255; other codes, 0 included, change nothing.
void black_levels_key(int32_t* const levels[3], uint8_t code);
// Relative controllers 0-2 of `slot` (0-3; others change nothing) move the levels 8 a step,
// 16 with left ctrl held, stopping at the ends of int32.
void black_levels_turn(int32_t* const levels[3], const InputEvent& e, int slot);
// Builds `page` through `builder` as a "BLACK" page: the page frame and the faders r, g, b,
// `width` cells wide, over the levels; `bind` as PageBuilder::build.
void black_page_build(PageBuilder& builder, GuiWindow& page, int32_t* const levels[3], uint8_t width, bool bind);
