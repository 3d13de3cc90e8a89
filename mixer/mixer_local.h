// The mixer's own declarations shared between its files.
#pragma once
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "core/engine.h"
#include "mixer/mixer.h"

// ---- colour stage tables (static data) ----
extern const uint8_t palette_hue[256][3];  // red, green, blue around the colour wheel
extern const uint8_t curve_bright[256];
extern const uint8_t curve_dark[256];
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
// Input on fader n (1..3) through `kernel`, the kernel of its current transition.
void fader_input_kernel(int n, FaderKernel kernel);
