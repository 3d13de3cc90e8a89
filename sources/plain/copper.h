// "copper": coloured bars swinging across a rectangle of the slot's frame, each a stack of
// blended lines whose weight rises from its edges to its centre line; colours, thickness,
// opacity and the rectangle breathe by sine. Reached through the module registry.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int32_t COPPER_BARS_MAX = 32;  // entries of the painter's colour table

struct CopperState {
    uint8_t keep_bg, clear_bg, erase, time_ds, dir_h, dir_v, shade;
    int32_t levels, shade_size, bar_cnt, alfa, alfa_time, alfa_amp, time1, mul1, bar_size, time2, amp2;
    int32_t x, y, w, h, sx, ax, sy, ay, sw, aw, sh, ah;
    int32_t col_r, col_rs, col_ra, col_g, col_gs, col_ga, col_b, col_bs, col_ba, col_rm, col_gm, col_bm;
};

extern CopperState copper_state;
extern int32_t copper_trail_primed;
extern GuiWindow copper_page;  // built by MSG_GUI; its widgets point at copper_state  // handed to the mixer's motion trail; stays 1 once used

// sin(2 pi r / p) with r = phase mod p (sign of the phase); a period below 1 acts as 1.
double copper_swing(int64_t phase, int32_t period);
// One pass of bars into `frame` (screen size) over the rectangle x, y, w, h (already inside
// the frame); vertical 0 draws horizontal bars.
void copper_draw_bars(uint32_t* frame, const CopperState& state, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t vertical, uint8_t erase, uint8_t shade, int32_t shade_size);
// Sets the rectangle's pixels (all four bytes) to zero; the part outside the frame is skipped.
void copper_clear_rect(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h);

int copper_source(int message, ModuleCall* call);
