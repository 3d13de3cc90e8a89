// The mixer's start-up: the blur mask, the back frame, the trail ring and its delay map,
// and the saturation and grey tables.
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "mixer/mixer_local.h"

Picture mixer_mask;
uint32_t* frame_back = nullptr;

namespace {
size_t trail_bytes = 0, map_bytes = 0;

void release_trail() {
    free_mem(motion_trail, trail_bytes, true);
    free_mem(trail_map, map_bytes, true);
    motion_trail = nullptr;
    trail_map = nullptr;
    trail_bytes = map_bytes = 0;
}
}  // namespace

bool mixer_init() {
    log_line("> mixer < init");
    free_picture(mixer_mask);
    mixer_mask = Picture{};
    // Missing pictures are logged by the loader; the mixer works without them (the
    // monoscope then shows black, the stamp nothing).
    load_picture("velmora\\motionblur\\mask.tga", mixer_mask, screen_width, screen_height);
    for (Picture* p : {&monoscope_picture, &monoscope_digits, &stamp_picture}) {
        free_picture(*p);
        *p = Picture{};
    }
    load_picture("velmora\\monoscope\\picture.tga", monoscope_picture, -1, -1);
    load_picture("velmora\\monoscope\\digits.tga", monoscope_digits, -1, -1);
    load_picture("velmora\\stamp.tga", stamp_picture, -1, -1);
    release_trail();
    const size_t n = frame_pixels();
    bool ok = frame_buffer_alloc(&frame_back) != 0;
    if (alloc_mem(&motion_trail, n * 4 * MOTION_TRAIL_FRAMES, true)) trail_bytes = n * 4 * MOTION_TRAIL_FRAMES;
    else ok = false;
    if (alloc_mem(&trail_map, n, true)) map_bytes = n;
    else ok = false;
    trail_write_index = 0;
    trail_map_cache[0] = trail_map_cache[1] = -1;
    trail_primed = 0;
    blur_primed = 0;
    for (int i = 0; i < 512; ++i) sat_table[i] = static_cast<uint8_t>(i < 256 ? i : 255);
    for (int i = 0; i < 256; ++i) grey_table[3 * i] = grey_table[3 * i + 1] = grey_table[3 * i + 2] = static_cast<uint8_t>(i);
    xf_motion_alloc();
    overlays_alloc_buffers();
    return ok && n > 0;
}

void mixer_init_reset_for_test() {
    release_trail();
    for (Picture* p : {&mixer_mask, &monoscope_picture, &monoscope_digits, &stamp_picture}) {
        free_picture(*p);
        *p = Picture{};
    }
    frame_back = nullptr;  // engine_reset_for_test gives the frame back
}
