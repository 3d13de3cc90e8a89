// "black": see black.h.
#include "sources/plain/black.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "sources/page_builder.h"

// Fills the frame with one colour and marks MIDI activity over it, from state that input changes
// and rendering reads. black_source hands input to the block in call->state, render draws from
// that block, and source_state_tail then gets each message together with the save, parse and page
// functions. Input may leave a level outside 0..255; render brings it back before using it. The
// page faders and MSG_DEFAULTS work on black_state itself, whichever block call->state names.
BlackState black_state;
GuiWindow black_pages[2];

void black_levels_key(int32_t* const levels[3], uint8_t code) {
    static constexpr const char* letter_rows[3] = {"QWERT", "ASDFG", "ZXCVB"};
    static constexpr int32_t steps[5] = {0, 64, 128, 192, 255};
    // strchr also matches the terminator, so code 0 would give index 5, past the five steps; the
    // test on code keeps it out. 'D' is at index 2 of the second row and sets green to 128.
    for (int r = 0; r < 3; ++r)
        if (const char* at = code ? std::strchr(letter_rows[r], code) : nullptr) *levels[r] = steps[at - letter_rows[r]];
}

void black_levels_turn(int32_t* const levels[3], const InputEvent& e, int slot) {
    if (slot < 0 || slot >= 4) return;
    const int64_t scale = e.lctrl ? 16 : 8;
    // The sum is made in 64 bits, so it can't overflow before the clamp. A level of 250 turned one
    // step up becomes 258 and stays so until render limits it.
    for (int c = 0; c < 3; ++c)
        if (e.midi_relative[slot][c].changed)
            *levels[c] = static_cast<int32_t>(std::clamp<int64_t>(*levels[c] + e.midi_relative[slot][c].step * scale,
                                                                  INT32_MIN, INT32_MAX));
}

void black_page_build(PageBuilder& builder, GuiWindow& page, int32_t* const levels[3], uint8_t width, bool bind) {
    const PageWidget rows[] = {
        PageFader{1, 0, width, "  r", levels[0], 0, 255},
        PageFader{7, 0, width, "  g", levels[1], 0, 255},
        PageFader{13, 0, width, "  b", levels[2], 0, 255},
    };
    builder.build(page, "BLACK", rows, bind);
}

namespace {
void input(BlackState& s, const InputEvent& e, int slot) {
    int32_t* const levels[3] = {&s.red_level, &s.green_level, &s.blue_level};
    if (e.event_type == INPUT_KEY_DOWN) {
        if (!e.ctrl) black_levels_key(levels, e.key);
        return;
    }
    if (e.event_type == INPUT_MIDI_CC) {
        black_levels_turn(levels, e, slot);
        // Controller numbers above 127 have no bar.
        for (int c = 0; c < BLACK_MIDI_NUMBERS; ++c)
            if (e.midi_controllers.seen[c]) s.controllers[c] = e.midi_controllers.values[c];
        return;
    }
    if (e.event_type == INPUT_MIDI_NOTE) {
        const uint8_t note = e.midi_controllers.last_note;
        // A velocity of 0 takes the square away again; a note of 128 or more would land outside
        // the array.
        if (note < BLACK_MIDI_NUMBERS) s.notes[note] = e.midi_controllers.last_velocity;
    }
}

void render(BlackState& s, uint32_t* frame) {
    // The clamp is written back to the state, so the next turn starts from the level on screen and
    // not from an overshoot. It must come before the casts, which would wrap 258 to 2.
    s.red_level = std::clamp(s.red_level, 0, 255);
    s.green_level = std::clamp(s.green_level, 0, 255);
    s.blue_level = std::clamp(s.blue_level, 0, 255);
    const uint8_t rgb[3] = {static_cast<uint8_t>(s.red_level), static_cast<uint8_t>(s.green_level),
                            static_cast<uint8_t>(s.blue_level)};
    gfx_frame_fill(frame, rgb);
    static constexpr uint8_t white[3] = {255, 255, 255};
    // Note 60 at velocity 100 gives the corners (480, 400) and (560, 480).
    for (int32_t n = 0; n < BLACK_MIDI_NUMBERS; ++n)
        if (const int32_t v = s.notes[n]) gfx_box(frame, 8 * n, 4 * v, 8 * n + 80, 4 * v + 80, white);
    for (int32_t c = 0; c < BLACK_MIDI_NUMBERS; ++c)
        if (const int32_t v = s.controllers[c]) {
            // Centres the bar: with 480 rows, a value of 100 runs from 90 to 390.
            const int32_t y0 = (screen_height - 3 * v) / 2;
            draw_line(frame, 32 * c, y0, 32 * c, y0 + 3 * v, white);
            s.controllers[c] = 0;
        }
}
}  // namespace

namespace {
PageBuilder black_builders[2];

// Two pages with the same faders, bound to the module's own block.
void build_pages(ModuleCall& call) {
    int32_t* const levels[3] = {&black_state.red_level, &black_state.green_level, &black_state.blue_level};
    for (int p = 0; p < 2; ++p) black_page_build(black_builders[p], black_pages[p], levels, 4, true);
    call.gui_page = &black_pages[0];
    call.gui_page2 = &black_pages[1];
}

const SourceStateTail<BlackState> tail{&black_state, black_levels_save<BlackState>,
                                       black_levels_parse<BlackState>, build_pages};
}  // namespace

int black_source(int message, ModuleCall* call) {
    auto* state = static_cast<BlackState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: black_state = BlackState{}; break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input, call->slot);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call->frame);
            break;
        default: break;
    }
    return source_state_tail(message, *call, tail);
}
