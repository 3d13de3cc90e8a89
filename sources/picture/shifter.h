// "shifter": no picture of its own. Every frame it takes what the slot frame already holds and
// fades, moves, twirls, streams and burns it, so whatever was drawn there travels and decays
// as a feedback trail.
#pragma once
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

struct ShifterState {
    float pos_x, pos_y;        // drifting offset, kept within the screen
    int32_t shift_x, shift_y;  // extra move per frame (positive shift_y moves down)
    int32_t smooth;            // damping of the shift, (64 - smooth) / 64; page only
    float step_x, step_y;      // added to the position every tick
    int32_t pulse_x, pulse_y;  // pulse direction -1..1 (kept and saved; nothing draws with it)
    int32_t fade_speed, fade_satur;  // their sum is the blend-table row of the fade
    int32_t drag_x, drag_y;    // pointer at the last drag event
    uint8_t wrap;              // always on: the moves wrap round
    uint8_t hold;              // fade only while the first fader is away from 0
    uint8_t clear_request;     // clear at the next render
    int32_t clear_count;       // nonzero: clear every clear_count frames
    uint8_t clear_countdown;   // frames left to the next periodic clear
    uint8_t twirl, twirl_hold, shift, fire;
};

extern ShifterState shifter_block;
extern Picture shifter_page_pictures[2];  // 80 x 60, one per page, made by MSG_GUI
extern GuiWindow shifter_pages[2];         // built by MSG_GUI, bound to shifter_block
// The maps, one byte a screen pixel (empty when missing or unusable), and the twirl's source
// index per pixel (empty without both twirl maps).
extern Picture shifter_twirl_x, shifter_twirl_y, shifter_shift_map;
extern std::vector<int32_t> shifter_twirl_map;
extern bool shifter_dragging;

// The twirl's source index per pixel of a w x h screen from the two maps' bytes.
void shifter_build_twirl_map(const uint8_t* twirl_x, const uint8_t* twirl_y, int32_t w, int32_t h,
                             std::vector<int32_t>& map);
// Frees the maps (tests).
void shifter_reset_for_test();

int shifter_source(int message, ModuleCall* call);
