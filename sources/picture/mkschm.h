// "mk-schm": one picture (the scheme) or another channel's live frame moved through the slot
// frame by one of seven motion types: a wrapping scroll with a growing drift, a wandering
// window enlarged to the screen, a hold, three zoom windows and a grid of pulsing tiles.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct MkschmState {
    int32_t scheme;      // picture choice: list index, or -1..-4 a mixer channel
    int32_t start_time;  // start of the type-0 drift, ms
    int32_t pos1;        // type 0: scroll position; types 3, 5: window's left edge
    int32_t pos2;        // types 4, 5: window's top edge
    int32_t type;        // motion type 0..6
    int32_t v1, v2, v3, v4, v5, v6, v7, v8, v9;  // speed, divisor, subtrahend, two amplitudes, four periods
    int32_t win_x, win_y;  // type 1: the wandering window's corner
    int32_t win_w, win_h;  // the source window's size (types 1, 3, 4, 5)
    uint8_t keep_bg;       // kept, saved and parsed; it changes nothing drawn
};

extern MkschmState mkschm_block;
extern PictureList mkschm_pictures;
extern GuiWindow mkschm_pages[2];  // built by MSG_GUI, bound to mkschm_block

// Advances the motion of `state` at time `t`.
void mkschm_tick(MkschmState& state, int32_t t);
// One frame of `state` from `picture` into `frame` (screen size) at time `t`; type 6 cuts its
// tiles through `scratch` (a frame buffer of the screen's size).
void mkschm_draw(const MkschmState& state, const Picture& picture, int32_t t, uint32_t* frame, uint32_t* scratch);

int mkschm_source(int message, ModuleCall* call);
