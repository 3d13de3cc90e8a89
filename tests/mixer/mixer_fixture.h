// The mixer over mock modules: the engine started with the mixer's own start-up, mock
// sources in slots 0-3 drawing solid colours, and helpers to play one frame's road.
#pragma once
#include <cstdint>

#include "core/mixer_state.h"
#include "mixer/mixer.h"

// Engine, mixer and mocks back to their start at width x height; the mixer's hooks in.
void mixer_test_reset(int width, int height);
// engine_init with the mixer's start-up, sources_load and posteffects_init; mock sources
// in slots 0-3 drawing `colours` (0 leaves a slot empty). False when start-up failed.
bool mixer_test_start(const uint32_t colours[4]);
// The frame loop's part before the composition: done flags cleared and, with render
// threads, the hand-over's renders (slot 0 into frame_current, 1-3 into their buffers).
void mixer_test_begin_frame(bool render_threads);
// MSG_RENDER calls the mock in `slot` has seen.
int32_t mixer_test_renders(int slot);
// Blue, green and red of every pixel of the frame are those of `colour`.
bool frame_colour_is(const uint32_t* frame, uint32_t colour);
// "cross" of two pixels at v: every byte a + floor((b - a) * v / 256).
uint32_t cross_pixel(uint32_t a, uint32_t b, int32_t v);
