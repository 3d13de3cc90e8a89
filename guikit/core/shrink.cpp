// The GUI shrink transition.
#include "guikit/core/shrink.h"

#include <cstring>

#include "core/input.h"
#include "core/memory.h"
#include "core/picture.h"
#include "gfx/pixel_ops.h"
#include "gfx/resample.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "mixer/mixer.h"

// Shrinks the GUI picture towards its centre over 64 steps, keeping its working state between
// calls in three pixel buffers of the same size. Step 0 copies the picture into gui_shrink_source.
// An accepted step resamples that source to a smaller size, composes it with black borders in
// gui_shrink_frame, copies the frame out to the caller and blends it back into the source. The
// next step starts from the blended source, so the steps have to run in order. The last step, a
// new step 0 or a failed allocation frees the buffers.
uint32_t* gui_shrink_source = nullptr;
uint32_t* gui_shrink_frame = nullptr;
uint32_t* gui_shrink_scaled = nullptr;
int32_t gui_shrink_width = 0;
int32_t gui_shrink_height = 0;

namespace {

constexpr int32_t SHRINK_STEPS = 64;
constexpr int32_t LAST_STEP = SHRINK_STEPS - 1;
constexpr int32_t FEEDBACK_LEVEL = 128;     // the source becomes the mean of itself and the frame
constexpr int32_t FEEDBACK_KEY_OFFSET = 128;

// The buffers' size as allocated, so that a GUI resized mid-transition frees what it got.
int32_t buffer_w = 0, buffer_h = 0;

size_t buffer_bytes() { return size_t(buffer_w) * size_t(buffer_h) * sizeof(uint32_t); }

// Takes the byte count before buffer_w and buffer_h are cleared, and skips null buffers, so it
// also serves a start that got only some of its memory.
void release_buffers() {
    const size_t bytes = buffer_bytes();
    for (uint32_t** b : {&gui_shrink_source, &gui_shrink_frame, &gui_shrink_scaled}) {
        if (*b) free_mem(*b, bytes, true);
        *b = nullptr;
    }
    buffer_w = buffer_h = 0;
}

bool start(const uint32_t* pixels, int32_t pitch, int32_t w, int32_t h) {
    release_buffers();  // an unfinished transition ends here
    buffer_w = w;
    buffer_h = h;
    const size_t bytes = buffer_bytes();
    if (!alloc_mem(&gui_shrink_source, bytes, true) || !alloc_mem(&gui_shrink_frame, bytes, true)) {
        release_buffers();
        return false;
    }
    // Rows are copied one by one because pitch counts bytes and may exceed w * 4, while the
    // buffers have no gaps.
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(gui_shrink_source + size_t(y) * w, reinterpret_cast<const uint8_t*>(pixels) + size_t(y) * pitch,
                    size_t(w) * sizeof(uint32_t));
    if (!alloc_mem(&gui_shrink_scaled, bytes, true)) {
        release_buffers();
        return false;
    }
    return true;
}

// The frame of one step: black borders around the scaled picture at its centre.
void compose(int32_t W, int32_t H, int32_t w, int32_t h) {
    // For a 1024 x 768 GUI at step 16 the picture is 768 x 576, so bx is 128 and by is 96.
    const int32_t bx = (W - w) / 2, by = (H - h) / 2;
    uint32_t* f = gui_shrink_frame;
    std::memset(f, 0, size_t(by) * W * sizeof(uint32_t));
    std::memset(f + size_t(H - by) * W, 0, size_t(by) * W * sizeof(uint32_t));
    for (int32_t y = by; y < H - by; ++y) {
        std::memset(f + size_t(y) * W, 0, size_t(bx) * sizeof(uint32_t));
        std::memset(f + size_t(y) * W + (W - bx), 0, size_t(bx) * sizeof(uint32_t));
    }
    if (w <= 0 || h <= 0) return;
    Picture scaled;
    scaled.kind = PICTURE_COLOR;
    scaled.width = w;
    scaled.height = h;
    scaled.pixels = reinterpret_cast<uint8_t*>(gui_shrink_scaled);
    tgt_pic(bx, by, w, h, &scaled, 0, 0);  // clipped, and reported dirty in the windowed GUI
}

}  // namespace

void gui_shrink_step(uint32_t* pixels, int32_t pitch, uint8_t step) {
    const int32_t W = gui_width, H = gui_height;
    if (step > LAST_STEP || !pixels || W <= 0 || H <= 0) return;
    if (step == 0 && !start(pixels, pitch, W, H)) return;
    if (!gui_shrink_source || !gui_shrink_frame || !gui_shrink_scaled) return;
    if (W != buffer_w || H != buffer_h) return;  // the GUI changed size since step 0

    // Step 0 gives k = 64, the full size; step 63 gives k = 1, which is 16 x 12 for a 1024 x 768
    // GUI. Division rounds down, so a side under 64 pixels ends at 0 and compose draws no picture.
    const int32_t k = SHRINK_STEPS - step;
    const int32_t w = k * W / SHRINK_STEPS, h = k * H / SHRINK_STEPS;
    gui_shrink_width = w;
    gui_shrink_height = h;
    resample_bilinear(gui_shrink_scaled, w, h, gui_shrink_source, W, H, W);

    // tgt_pic draws into the current render target, so the target points at the frame buffer until
    // the blends are done. A return added before the restore would leave later drawing aimed at
    // that buffer.
    uint32_t* const saved_pixels = tgt_pixels;
    const int32_t saved_pitch = tgt_pitch;
    tgt_pixels = gui_shrink_frame;
    tgt_pitch = W * 4;
    compose(W, H, w, h);
    for (int32_t y = 0; y < H; ++y)
        std::memcpy(reinterpret_cast<uint8_t*>(pixels) + size_t(y) * pitch, gui_shrink_frame + size_t(y) * W,
                    size_t(W) * sizeof(uint32_t));
    // The caller already has its frame; these blends change only the source for the next step. A
    // source value of 200 under a black border becomes 100 in the first blend, and the keyed blend
    // then works on that result.
    for (int32_t y = 0; y < H; ++y) {
        uint32_t* src = gui_shrink_source + size_t(y) * W;
        const uint32_t* frame = gui_shrink_frame + size_t(y) * W;
        gfx_frame_blend(src, frame, FEEDBACK_LEVEL, W);
        gfx_frame_blend_lumakey(key_ramps[0].weights, src, frame, FEEDBACK_KEY_OFFSET, W);
    }
    tgt_pixels = saved_pixels;
    tgt_pitch = saved_pitch;

    if (step == LAST_STEP) release_buffers();
}

void gui_shrink_step_target(uint8_t step, uint32_t* pixels) {
    if (pixels) {
        gui_shrink_step(pixels, gui_width * 4, step);
        return;
    }
    if (!tgt_pixels) return;
    // tgt_offset_x counts pixels here, since tgt_pixels is a 32-bit pointer, while tgt_pitch is
    // passed on in bytes.
    gui_shrink_step(tgt_pixels + tgt_offset_x, tgt_pitch, step);
}
