// The fader transitions' kernels and what they share: the result frame, the outline colour,
// the key test of their input ops and the state some of them keep between calls.
// Threads: core thread only, inside the mixer or the fader input and selection.
#pragma once
#include <algorithm>
#include <cstdint>

#include "mixer/mixer_local.h"

struct InputEvent;

// ---- the kernels of fader_transitions (fader_cross is declared in mixer.h) ----
int32_t fader_add(int32_t op, FaderState* state);
int32_t fader_addsatur(int32_t op, FaderState* state);
int32_t fader_dif(int32_t op, FaderState* state);
int32_t fader_colorize(int32_t op, FaderState* state);
int32_t fader_alfa(int32_t op, FaderState* state);
int32_t fader_colorkey(int32_t op, FaderState* state);
int32_t fader_lumacut(int32_t op, FaderState* state);
int32_t fader_lumacutinv(int32_t op, FaderState* state);
int32_t fader_lumakey(int32_t op, FaderState* state);
int32_t fader_lumashade(int32_t op, FaderState* state);
int32_t fader_map_transition(int32_t op, FaderState* state);
int32_t fader_mapalfa(int32_t op, FaderState* state);
int32_t fader_mapalfarot(int32_t op, FaderState* state);
int32_t fader_stripe(int32_t op, FaderState* state);
int32_t fader_fatstripe(int32_t op, FaderState* state);
int32_t fader_1hstripe(int32_t op, FaderState* state);
int32_t fader_1vstripe(int32_t op, FaderState* state);
int32_t fader_hstripes(int32_t op, FaderState* state);
int32_t fader_vstripes(int32_t op, FaderState* state);
int32_t fader_movebox(int32_t op, FaderState* state);
int32_t fader_flash(int32_t op, FaderState* state);
int32_t fader_strobo(int32_t op, FaderState* state);
int32_t fader_shift1(int32_t op, FaderState* state);
int32_t fader_shift2(int32_t op, FaderState* state);
int32_t fader_offset(int32_t op, FaderState* state);

// ---- state kept between calls ----
constexpr int FADER_SCRATCH_COUNT = 3;  // scratch indexes 0..2 (the mixer passes 1 and 2)
// "colorkey": 1 while clicks pick colours; the pending pick, (-1, -1) when none.
extern int32_t colorkey_pick_mode;
extern int32_t colorkey_pick_x, colorkey_pick_y;
// "flash": per scratch index, 0 while A is due, 1 while B is due.
extern int32_t flash_phase[FADER_SCRATCH_COUNT];
// The map transitions' level tables, per scratch index, rebuilt on every render call.
extern uint8_t fader_level_tables[FADER_SCRATCH_COUNT][256];
// Everything above back to its start (tests and the mixer's test reset).
void fader_transitions_reset_for_test();

// ---- helpers ----
// The pointer variable that holds the fader's result: frame_output while fader 3 runs after
// the master stage, frame_current otherwise.
uint32_t** fader_result_frame();
// The outline colour of the rendered fader as one pixel, fourth byte 0.
uint32_t fader_outline_pixel();
// The upper-case key of a key-down event with the left Control key held, else 0.
uint8_t fader_ctrl_key(const InputEvent* event);
// The parameter text set to `text` (cut to the field).
void fader_set_param(FaderState* state, const char* text);
// Input B fetched into the B slot's own channel buffer, so that A's frame keeps input A
// whatever the fader's value (a fetch at 255 otherwise leaves B where the mix goes on).
uint32_t* fader_fetch_b_apart();
// Shows B as the fader's output without fetching A: B fetched and copied into the result.
void fader_show_b();
// frame_outline_bright's twin for src neighbours with s < 765 - 3t.
void frame_outline_dark(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour);

// One byte per screen pixel for the calling thread's outline masks, kept between calls.
uint8_t* fader_mask();
// The outline over the pixels i from W + 1 through (H - 1) W - 2 as one run: with `bits` the
// OR of the mask bytes of i - 1, i + 1, i - W and i + W, dst[i] = apply(dst[i], bits).
// The _rows form takes the pixels of that run on rows [row_first, row_end) alone, reading the
// mask on the rows either side of them too.
template <class Apply>
inline void outline_by_mask_rows(uint32_t* dst, const uint8_t* mask, Apply apply, int32_t row_first, int32_t row_end) {
    const int64_t w = screen_width;
    const int64_t first = std::max(w + 1, row_first * w), last = std::min(int64_t{screen_height - 1} * w - 2, row_end * w - 1);
    for (int64_t i = first; i <= last; ++i) dst[i] = apply(dst[i], uint8_t(mask[i - 1] | mask[i + 1] | mask[i - w] | mask[i + w]));
}
template <class Apply>
inline void outline_by_mask(uint32_t* dst, const uint8_t* mask, Apply apply) {
    outline_by_mask_rows(dst, mask, apply, 0, screen_height);
}

// At value 0 (or below) A alone is fetched and at 255 (or above) B alone, so that the shown
// slot still renders, and false comes back; between them both frames, either maybe null.
inline bool fader_ab_frames(int32_t v, uint32_t*& a, const uint32_t*& b) {
    if (v <= 0) {
        if (fader_fetch_a) fader_fetch_a();
        return false;
    }
    if (v >= 255) {
        if (fader_fetch_b) fader_fetch_b();
        return false;
    }
    a = fader_fetch_a ? fader_fetch_a() : nullptr;
    b = fader_fetch_b ? fader_fetch_b() : nullptr;
    return true;
}

// The render frame of the rows that work on A and B alike: the parameter cleared on select;
// A alone at 0, B alone at 255, else pieces(A, B, v) when both frames are there and apart.
template <class Pieces>
int32_t fader_ab_kernel(int32_t op, FaderState* state, Pieces pieces) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    const int32_t v = state->value;
    uint32_t* a = nullptr;
    const uint32_t* b = nullptr;
    if (fader_ab_frames(v, a, b) && a && b && a != b) pieces(a, b, v);
    return 0;
}
