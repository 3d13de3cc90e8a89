// Output: the frame callbacks that fill the displays' back buffers from frame_output (1:1,
// letterboxed, a band of rows or cropped to the display's aspect), the present step of the
// frame loop, and the reopening of output and GUI displays.
//
// Threads: core thread (the main thread in the launch screen), like the display layer.
#pragma once
#include <cstdint>

#include "core/picture.h"

// Scales a 32-bit picture: destination (dw x dh, dst_pitch pixels a row) from the source
// (sw x sh, src_pitch pixels a row). The graphics library's bilinear scaler; tests put a
// recorder in its place.
using OutputScaler = void (*)(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw,
                              int32_t sh, int32_t src_pitch, int32_t dst_pitch);
extern OutputScaler output_scaler;

// The shutdown logo: A and B blended through their alpha, C added at full level, composed
// into the output while the program quits (unless "no_shutdown_logo"). Nothing loads the
// pictures; an empty picture draws nothing.
extern Picture output_logo_a, output_logo_b, output_logo_c;

// Time of the last output recreation decision, ms of time_now; -1 at start.
extern int32_t output_recreate_time;

// The output display's frame callback: frame_output into the back buffer of the output mode
// (the shutdown logo into frame_output first); no copy when the backend's devices are shown
// on no screen (headless).
void output_frame_callback(uint32_t* pixels, int32_t pitch);
// The GUI display's frame callback: frame_output 1:1, clipped to the GUI display's mode
// (gui_width x gui_height) where that is smaller than the frame.
void gui_frame_callback(uint32_t* pixels, int32_t pitch);
// Copies screen_height rows of screen_width pixels from the packed source into the
// destination, `pitch` bytes a destination row.
void copy_gui_frame(uint32_t* dst, const uint32_t* src, int32_t pitch);

// The present step, once a frame after the engine tick: the secondary display, then the
// primary, each by its role; output presents that fail reopen the outputs at most once every
// 251 ms. A frame that some display or the window showed also goes to the frame sink.
void displays_present();
// Reopens the output displays.
void output_recreate();
// Reopens the GUI displays and takes back mouse and focus.
void gui_displays_recreate();
// The take-back: no modifier held any more; after a focus loss, a full GUI redraw, the mouse
// captured to main_window and, windowed, the cursor shown and the windows brought forward.
void gui_take_back();

// Back to the start values and hooks (tests only).
void output_reset_for_test();
