// The "motion" crossfade: the first half records the outgoing output into a history of
// frames, the second half plays it back in reverse with the live picture added in.
#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/pixel_ops.h"
#include "mixer/mixer_local.h"

int32_t xf_motion_capacity = 1;
int32_t xf_motion_count = 0;
uint32_t* xf_motion_frames[XF_MOTION_MAX_FRAMES];
int32_t xf_motion_times[XF_MOTION_MAX_FRAMES];

namespace {
constexpr int32_t MOTION_BPM = 10;
constexpr int MOTION_ROW = 5;
int32_t saved_bpm = -1;  // the tempo before the first half took it, -1 none
}  // namespace

void xf_motion_history_alloc() {
    int32_t wanted = 1;
    if (ini_has("preset_xfmotion_frames"))
        wanted = clamp_int(ini_get_int("preset_xfmotion_frames"), 1, XF_MOTION_MAX_FRAMES);
    // The engine owns every frame buffer; a later set-up allocates afresh.
    for (uint32_t*& frame : xf_motion_frames) frame = nullptr;
    int32_t got = 0;
    for (int32_t i = 0; i < wanted; ++i)
        if (frame_buffer_alloc(&xf_motion_frames[got])) ++got;
    if (got < wanted) log_printf("motion crossfade: %d of %d history frames", got, wanted);
    xf_motion_capacity = got;
    xf_motion_count = 0;
}

void xf_motion_init(uint32_t*) {
    xf_motion_count = 0;
}

void xf_motion(uint32_t* out, uint32_t*, const uint32_t* live, int32_t elapsed, int32_t duration, int32_t) {
    const int32_t half = duration / 2;
    if (elapsed < half) {
        if (saved_bpm < 0) saved_bpm = bpm.load();
        bpm.store(MOTION_BPM);
        if (xf_motion_count < xf_motion_capacity && xf_motion_frames[xf_motion_count]) {
            frame_copy(xf_motion_frames[xf_motion_count], live);
            xf_motion_times[xf_motion_count] = elapsed;
            ++xf_motion_count;
        }
        frame_copy(out, live);
        return;
    }
    const int32_t e = elapsed - half;
    int32_t k = xf_motion_count - 1;
    while (k >= 0 && xf_motion_times[k] > e) --k;
    if (k < 0) {
        // Without any history frame the crossfade is a plain cut, said once at start-up.
        if (xf_motion_capacity > 0) log_line("full motion buffer");
        frame_copy(out, live);
        return;
    }
    frame_copy(out, xf_motion_frames[xf_motion_count - 1 - k]);
    const int32_t level = half > 0 ? static_cast<int32_t>(int64_t{e} * 255 / half) : 255;
    gfx_frame_xfade_add2(out, live, level > 255 ? 255 : level, -1);
}

void xf_motion_settle() {
    if (saved_bpm < 0) return;
    const SceneCrossfade& x = scene_crossfade;
    if (x.state == XF_RUNNING && x.type == MOTION_ROW) return;
    bpm.store(saved_bpm);
    saved_bpm = -1;
}

void xf_motion_reset_for_test() {
    for (uint32_t*& frame : xf_motion_frames) frame = nullptr;
    xf_motion_capacity = 1;
    xf_motion_count = 0;
    saved_bpm = -1;
}
