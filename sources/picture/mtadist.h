// "mtadist": one picture (or another channel's live frame) redrawn column by column, each
// column a window of rows whose height rides two sine waves, scrolled sideways and pushed
// about by the music spectrum; the loudness sets how many columns share one spectrum bin.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

constexpr int MTADIST_PICTURES_MAX = 128;
constexpr int MTADIST_COLUMNS = 4096;  // widest screen drawn; columns past it stay as they were

struct MtadistState {
    int32_t div1_add;         // base of the first bin divisor
    int32_t div1_mul;         // loudness gain of the first bin divisor, 1/256
    int32_t div2_add;         // base of the second bin divisor
    int32_t div2_mul;         // loudness gain of the second bin divisor, 1/256
    int32_t time1;            // period of the first height wave, ms
    int32_t time1_mul;        // phase delay of the first wave per column, ms
    int32_t time1_amp;        // amplitude of the first wave, rows
    int32_t time2;            // period of the second height wave, ms
    int32_t time2_amp;        // amplitude of the second wave, rows
    int32_t time2_fft_mul;    // spectrum value to phase delay of the second wave, ms
    int32_t hor_shift_speed;  // ms per pixel of the sideways scroll
    int32_t hor_fft_mul;      // spectrum value to sideways displacement, pixels
    int32_t pic;              // picture choice: list index, or -1..-4 a mixer channel
};

extern MtadistState mtadist_block;
extern PictureList mtadist_pictures;
extern GuiWindow mtadist_pages[2];  // built by MSG_GUI, bound to mtadist_block

// The bin divisors for a spectrum sum (each at least 1).
void mtadist_divisors(const MtadistState& state, float sum, int32_t& d1, int32_t& d2);
// One frame of `state` from `picture` into `frame` (screen size) at time `t` with `spectrum`
// (SPECTRUM_SIZE values).
void mtadist_render(const MtadistState& state, const Picture& picture, int32_t t, const float* spectrum,
                    uint32_t* frame);

int mtadist_source(int message, ModuleCall* call);
