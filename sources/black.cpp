// "black": see black.h.
#include "sources/black.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "gfx/frame_ops.h"
#include "gfx/raster.h"
#include "sources/page_build.h"
#include "sources/panel_frame.h"
#include "sources/param_rows.h"

// Fills the slot's frame with one colour and draws white MIDI marks over it. Input, render, save
// and parse work on the block the call carries, while defaults and the page faders act on the
// static block below. Keys, relative controllers and parameter lines change the levels between
// renders, and the render brings them back into range before using them.
BlackState black_state;
GuiWindow black_pages[2];

namespace {
using Row = ParamRow<BlackState>;
// The first three are saved; the short keys are read only.
constexpr Row rows[] = {
    {"red_level", &BlackState::red_level, nullptr, ParamRead::clamped, 0, 255},
    {"green_level", &BlackState::green_level, nullptr, ParamRead::clamped, 0, 255},
    {"blue_level", &BlackState::blue_level, nullptr, ParamRead::clamped, 0, 255},
    {"red", &BlackState::red_level, nullptr, ParamRead::clamped, 0, 255},
    {"green", &BlackState::green_level, nullptr, ParamRead::clamped, 0, 255},
    {"blue", &BlackState::blue_level, nullptr, ParamRead::clamped, 0, 255},
};
// The save loop takes rows by position, so a new saved key belongs ahead of the short keys, with
// this count raised to match.
constexpr int SAVED_ROWS = 3;

void save(const BlackState& s, const ModuleCall& call) {
    for (int i = 0; i < SAVED_ROWS; ++i) param_save_line(call, param_row_line(s, rows[i]));
}

// The first row that accepts the key ends the search. A null text reads as an empty line, and a
// key no row accepts changes nothing.
void parse(BlackState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    for (const Row& row : rows)
        if (param_row_parse(s, row, key, value)) return;
}

// The key's place in its row of five (QWERT, ASDFG, ZXCVB) sets that row's level.
void key(BlackState& s, uint8_t code) {
    // 'D' is at place 2 of the second row, so it sets green to 128. Code 0 is kept from strchr,
    // which would find the string's terminator at place 5, past the end of the steps. The match is
    // case-sensitive.
    static constexpr const char* letter_rows[3] = {"QWERT", "ASDFG", "ZXCVB"};
    static constexpr int32_t steps[5] = {0, 64, 128, 192, 255};
    int32_t* levels[3] = {&s.red_level, &s.green_level, &s.blue_level};
    for (int r = 0; r < 3; ++r)
        if (const char* at = code ? std::strchr(letter_rows[r], code) : nullptr) *levels[r] = steps[at - letter_rows[r]];
}

void input(BlackState& s, const InputEvent& e, int slot) {
    if (e.event_type == INPUT_KEY_DOWN) {
        if (!e.ctrl) key(s, e.key);
        return;
    }
    if (e.event_type == INPUT_MIDI_CC) {
        // The slot indexes the relative controllers, so one outside 0..3 skips the levels but
        // still records the plain controller values below.
        if (slot >= 0 && slot < 4) {
            int32_t* levels[3] = {&s.red_level, &s.green_level, &s.blue_level};
            // A step of 3 moves a level by 24, or by 48 with lctrl held. The sum is not limited
            // here.
            const int32_t scale = e.lctrl ? 16 : 8;
            for (int c = 0; c < 3; ++c)
                if (e.midi_relative[slot][c].changed) *levels[c] += e.midi_relative[slot][c].step * scale;
        }
        // Controller numbers above 127 have no bar.
        for (int c = 0; c < BLACK_MIDI_NUMBERS; ++c)
            if (e.midi_controllers.seen[c]) s.controllers[c] = e.midi_controllers.values[c];
        return;
    }
    if (e.event_type == INPUT_MIDI_NOTE) {
        // A velocity of 0 removes the note's square; until then it is drawn in every frame.
        const uint8_t note = e.midi_controllers.last_note;
        if (note < BLACK_MIDI_NUMBERS) s.notes[note] = e.midi_controllers.last_velocity;
    }
}

void render(BlackState& s, uint32_t* frame) {
    // Limits come before the narrowing to bytes, where 260 would turn into 4. They are written
    // back to the state, so the next relative step starts from the limit.
    s.red_level = std::clamp(s.red_level, 0, 255);
    s.green_level = std::clamp(s.green_level, 0, 255);
    s.blue_level = std::clamp(s.blue_level, 0, 255);
    const uint8_t rgb[3] = {static_cast<uint8_t>(s.red_level), static_cast<uint8_t>(s.green_level),
                            static_cast<uint8_t>(s.blue_level)};
    gfx_frame_fill(frame, rgb);
    static constexpr uint8_t white[3] = {255, 255, 255};
    // Note 60 at velocity 100 gives a box from 480,400 to 560,480. Neighbouring notes are 8 pixels
    // apart, so their boxes overlap.
    for (int32_t n = 0; n < BLACK_MIDI_NUMBERS; ++n)
        if (const int32_t v = s.notes[n]) gfx_box(frame, 8 * n, 4 * v, 8 * n + 80, 4 * v + 80, white);
    for (int32_t c = 0; c < BLACK_MIDI_NUMBERS; ++c)
        if (const int32_t v = s.controllers[c]) {
            // Centres the bar vertically: at a screen height of 720, value 100 runs from 210 to
            // 510.
            const int32_t y0 = (screen_height - 3 * v) / 2;
            draw_line(frame, 32 * c, y0, 32 * c, y0 + 3 * v, white);
            s.controllers[c] = 0;
        }
}
}  // namespace

namespace {
// Each page has its own descriptors; the two share just the levels their faders point at.
GuiCanvasDesc black_frames[2];
GuiFaderDesc black_faders[2][3];

// Two pages with the same faders, bound to the module's own block.
void build_pages(ModuleCall& call) {
    for (int p = 0; p < 2; ++p) {
        GuiWindow& page = black_pages[p];
        page_reset(page);
        gui_window_init(&page, "BLACK", 0, 0, 0, 0);
        black_frames[p] = panel_frame_descriptor();
        gui_window_add_widget(&page, 0, 0, &black_frames[p], GUI_WIDGET_CANVAS);
        int32_t* levels[3] = {&black_state.red_level, &black_state.green_level, &black_state.blue_level};
        const char* labels[3] = {"  r", "  g", "  b"};
        for (int k = 0; k < 3; ++k) {
            black_faders[p][k] = page_fader(labels[k], 4, 0, 255, levels[k]);
            gui_window_add_widget(&page, 1 + 6 * k, 0, &black_faders[p][k], GUI_WIDGET_FADER);
        }
        gui_window_prepare(&page);
        gui_window_bind(&page);
    }
    call.gui_page = &black_pages[0];
    call.gui_page2 = &black_pages[1];
}
}  // namespace

int black_source(int message, ModuleCall* call) {
    auto* state = static_cast<BlackState*>(call->state);
    // Only the low byte selects the case.
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: black_state = BlackState{}; break;
        case MSG_INPUT:
            if (state && call->input) input(*state, *call->input, call->slot);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, *call->frame);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_GUI: build_pages(*call); break;
        default: break;
    }
    // Set on every message, even one the switch ignores.
    call->state_block = &black_state;
    call->state_size = static_cast<int32_t>(sizeof(BlackState));
    return 0;
}
