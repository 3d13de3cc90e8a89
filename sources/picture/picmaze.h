// "picmaze": two pictures cross-faded through a maze of moving strips. 256 walkers run
// straight horizontal and vertical runs of random length, turning at random and bouncing off
// the edges; each drawing walker stamps a strip of the two pictures (or, in the second type,
// pairs of walkers are joined by lines textured with them).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

constexpr int PICMAZE_WALKERS = 256;

struct PicmazeWalker {
    int32_t run_x, run_y;  // where the current run started
    int32_t x, y;          // current position, inside the screen
    int32_t dir;           // 0 right, 1 left, 2 down, 3 up
    int32_t run_start;     // time_now at the run's start; -1 not started
    int32_t run_steps;     // run length in one-pixel steps
    int32_t step_ms;       // ms per step
    int32_t length;        // strip length of the last render
};

struct PicmazeState {
    int32_t slides;  // walkers that draw
    int32_t type;    // 0 strips, 1 textured lines
    int32_t v1, v2;  // type 1: swept part of the excess width / height, 1/256
    int32_t v3, v4;  // run length: v3 + random part below v4
    int32_t v5;      // ms per step of a new run
    int32_t v6;      // base strip length
    int32_t v7, v8, v9;  // strip-length wave: period, delay per walker, swing
    int32_t v10, v11, v12;  // cross-fade wave: period, swing, base
    int32_t v13;     // overlay distance limit
    int32_t v14, v15;  // drift periods, horizontal and vertical
    int32_t v16;     // overlay opacity factor
    int32_t len_jitter;
    uint8_t keep_bg, overlay, mid, skew;
    int32_t levels;  // brightness of the finished frame, 255 unchanged
    PicmazeWalker walkers[PICMAZE_WALKERS];
    uint8_t col_r, col_g, col_b;
    int32_t pic1, pic2;
    const Picture* line_picture;  // the texture of a type 1 line being drawn
    int32_t line_choice;
    int32_t line_off_x, line_off_y;
};

extern PicmazeState picmaze_block;
extern PictureList picmaze_pictures;
extern GuiWindow picmaze_pages[2];  // built by MSG_GUI, bound to picmaze_block

// One tick of every walker at time `t` on a W x H screen.
void picmaze_walk(PicmazeState& state, int32_t t);
// The overlay of type 0 into `frame`: a ring between every two drawing walkers closer than the
// distance limit, at most PICMAZE_RINGS_MAX a frame (a cluster of 255 walkers has 64770 such
// pairs, tens of milliseconds of rings). Returns the rings drawn.
constexpr int32_t PICMAZE_RINGS_MAX = 80 * 79;  // every pair of the default 80 walkers
int32_t picmaze_draw_rings(const PicmazeState& state, uint32_t* frame);
// The texel of a type 1 line at (x, y) and level, from the state in `user`.
uint32_t picmaze_line_texel(int32_t offset, int32_t x, int32_t y, void* user, int32_t level);

int picmaze_source(int message, ModuleCall* call);
