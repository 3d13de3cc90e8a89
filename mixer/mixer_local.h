// The mixer's own declarations shared between its files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/engine.h"
#include "mixer/mixer.h"
#include "kernels/kernels1.h"  // the brightness curves

// ---- colour stage tables (static data) ----
extern const uint8_t palette_hue[256][3];  // red, green, blue around the colour wheel
extern uint8_t colour_tables[768];  // blue, green, red tables, rebuilt every frame
extern uint8_t grey_table[768];     // indexed by b + g + r
extern uint8_t sat_table[512];      // x for x <= 255, else 255

// ---- mixer_init's buffers ----
extern Picture mixer_mask;
extern uint32_t* frame_back;
extern uint32_t* motion_trail;  // MOTION_TRAIL_FRAMES frames of w x h pixels
extern uint8_t* trail_map;      // w x h delay codes
extern int32_t trail_write_index;
extern int32_t trail_map_cache[2];  // amount and map index the delay map was built from; -1 none
// Pushes into the ring take turns (the master stage on the core thread, sources on workers).
extern std::mutex motion_trail_lock;

// Pixels and bytes of one screen-size frame.
inline size_t frame_pixels() {
    return screen_width > 0 && screen_height > 0 ? size_t(screen_width) * size_t(screen_height) : 0;
}
void frame_copy(uint32_t* dst, const uint32_t* src);
// The row of crossfade_types at `type`, or null past the end row.
const CrossfadeType* crossfade_row(uint8_t type);
// A text into a field of `size` bytes, cut to size - 1 characters and always terminated.
void mixer_copy_text(char* field, size_t size, const char* text);

// Whether render threads render the slots before the composition.
bool render_threads_on();
// The fetch callbacks outside a composition: no frame.
uint32_t* fader_fetch_none();
// The seven fetch callbacks.
uint32_t* mixer_fetch_slot0();
uint32_t* mixer_fetch_slot1();
uint32_t* mixer_fetch_result();
uint32_t* mixer_fetch_slot2();
uint32_t* mixer_fetch_work();
uint32_t* mixer_fetch_output();
uint32_t* mixer_fetch_slot3();
// Slot 1..3's picture of this frame in its channel buffer, rendered there now when no render
// thread has; the work frame keeps what it holds, whatever the faders' values.
uint32_t* mixer_slot_picture(int slot);
// Starts a kernel call: the next fetch of each side is a first fetch again.
void fetch_call_begin();

// Runs one fader: n 1..3, its transition name and parameter, the fetch pair, the mouse view
// and mix point, and the frame the mix point works on (through its pointer variable).
void mixer_apply_fader(int n, const char* name, const char* param, FaderFetch a, FaderFetch b, int view,
                       int mix_point, uint32_t** mix_frame);
// The master stage and the output tail (the solo path runs the tail alone).
void mixer_master_stage(int32_t elapsed, int32_t mouse_x, int32_t mouse_y, const char* blur_name,
                        const char* fader3_name, const char* fader3_param);
void mixer_output_tail();
// The colour tables from the settings, and their pass from frame_current into frame_output.
void mixer_build_colour_tables();
void mixer_apply_colour_tables();
// Row shift of frame_current through scratch frame 0.
void mixer_row_shift(int32_t elapsed);
// The master stage's trail step on frame_output.
void mixer_time_distort();
// The monoscope test picture into frame_output.
void mixer_monoscope();
// Fader 2's mix waits in channel buffer 0 while slot 2 may render into the work frame;
// mixer_fetch_result (or the fader's end, when its kernel never fetched A) takes it back.
void mixer_park_mix();
void mixer_unpark_mix();
// The store ring at point 0 (the mix) or 1 (the output), when a reader asks for it.
void mixer_store_point(uint8_t point, const uint32_t* frame);
// The tick remainders back to 0 (a new run).
void mixer_advance_reset_for_test();
void mixer_init_reset_for_test();
int mixer_fader_map_count();
const char* mixer_fader_map_key(int index);
void faders_reset_for_test();

// ---- blur kernels (amount 1..127; frame_current in and out, frame_back the history) ----
void mixer_blur_motion(int32_t a);
void mixer_blur_lumasatur(int32_t a);
void mixer_blur_luma(int32_t a);
void mixer_blur_horizontal(int32_t a);
void mixer_blur_vertical(int32_t a);
void mixer_blur_gausian(int32_t a);
// A motion trail weighted per pixel by mixer_mask (8-bit, or the blue byte of a 32-bit
// mask); no table row names it.
void mixer_blur_masked(int32_t a);

// ---- crossfade renders, inits and parameter parsers ----
void xf_cross(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration, int32_t param);
void xf_adds(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration, int32_t param);
void xf_adds_blur(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
                  int32_t param);
void xf_block_move_init(uint32_t* snapshot);
void xf_block_move(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
                   int32_t param);
int32_t xf_stripe_shift_param(const char* text);
void xf_stripe_shift_init(uint32_t* snapshot);
void xf_stripe_shift(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
                     int32_t param);
void xf_blow_init(uint32_t* snapshot);
void xf_blow(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration, int32_t param);
void xf_motion_init(uint32_t* snapshot);
void xf_motion(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
               int32_t param);
void xf_banner(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
               int32_t param);
// Noise kernels beside the table (blue and green only; nothing requests them).
void xf_noise_fold(uint32_t* frame, int32_t elapsed, int32_t duration);
void xf_cross_noise(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
                    int32_t param);
void xf_noise_table(uint32_t* frame, int32_t elapsed, int32_t duration);
// The three set-up steps of xf_motion_alloc.
void xf_blow_grid_build();
void xf_motion_history_alloc();
void xf_banner_geometry_build();

// "blow": a 41 x 31 vertex grid over the screen, two faces a cell, one particle a face.
constexpr int XF_BLOW_COLS = 40, XF_BLOW_ROWS = 30, XF_BLOW_FACES = 2 * XF_BLOW_COLS * XF_BLOW_ROWS;
struct BlowParticle {
    float vx, vy;  // pixels per millisecond
    float cx, cy;  // the cell's centre, pixels
    float spin;    // radians per millisecond
};
extern BlowParticle blow_particles[XF_BLOW_FACES];
// "block_move": one direction 0..7 per block of the 40 x 30 grid.
extern uint8_t block_move_dirs[XF_BLOW_COLS * XF_BLOW_ROWS];

// "motion": the history of the first half.
constexpr int XF_MOTION_MAX_FRAMES = 70;
extern int32_t xf_motion_capacity;  // history frames allocated, 0..70 (1 before the set-up)
extern int32_t xf_motion_count;     // frames recorded in the running (or last) crossfade
extern uint32_t* xf_motion_frames[XF_MOTION_MAX_FRAMES];
extern int32_t xf_motion_times[XF_MOTION_MAX_FRAMES];  // elapsed ms of each recording

// ---- overlay renders and parameter parsers ----
void overlay_fade(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void overlay_flash(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
int32_t overlay_pic_init(const char* text);
void overlay_pic(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
int32_t overlay_fft_pos_init(const char* text);
int32_t overlay_fft_osci_init(const char* text);
void overlay_fft_osci(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void overlay_fft_hex(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
void overlay_fft_lines(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
int32_t overlay_rgb_split_init(const char* text);
void overlay_rgb_split(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);

// A whole pixel coordinate of a computed point, truncated toward zero and held within
// 2^24 of the origin (NaN gives 0): far outside any screen, yet no sum of two overflows.
inline int32_t mixer_to_pixel(double v) {
    constexpr double LIMIT = 1 << 24;
    if (v != v) return 0;
    if (v <= -LIMIT) return -(1 << 24);
    if (v >= LIMIT) return 1 << 24;
    return static_cast<int32_t>(v);
}
// The screen-size 32-bit picture record of a frame (for blits and textures).
Picture frame_picture(uint32_t* frame);
// Crossfades, overlays and the motion history back to program start (tests only).
void mixer_effects_reset_for_test();
void xf_motion_reset_for_test();
// Input on fader n (1..3) through `kernel`, the kernel of its current transition.
void fader_input_kernel(int n, FaderKernel kernel);
