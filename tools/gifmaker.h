// The GIF maker: records a selected rectangle of the composed output, frame by frame, into
// the GIF writer, and saves what it gathered to a time-stamped file.
//
// Threads: the core thread (messages and the page's buttons); the writer is used by nothing else.
#pragma once
#include <cstdint>

#include "core/registry.h"

struct GuiWindow;

struct GifMakerState {
    uint8_t add_request, save_request, reset_request;  // one-shot, served by the render
    int32_t frame_count;       // frames in the GIF being built; 0 = none open
    int32_t start_x, start_y;  // first corner of the selection
    int32_t end_x, end_y;      // second corner
    uint8_t dragging;          // the left button is held since a press here
    uint8_t auto_snap;
    int32_t snap_fps;          // 1..100
    int32_t frame_delay;       // hundredths of a second, when snap delay is off
    uint8_t snap_delay;        // delay = 100 / snap fps
    uint8_t repeat;
    int32_t repeat_count;      // 0..65536; the writer keeps the low 16 bits
    uint8_t endless;           // loop count 65535
    int32_t capture_left, capture_top, capture_width, capture_height;  // latched at the first frame
    int32_t last_frame_time;   // time_real of the last frame
    uint8_t fix_dim;           // keep the selection at the fixed size
    int32_t fix_width, fix_height;
    uint8_t snap_wait_logged;  // auto snap's wait for the TOOL view is in the log
    uint8_t small_logged;      // the refusal of a region too small is in the log
};

// The smallest width and height a GIF is made of: a click marks one pixel, never a GIF.
constexpr int32_t GIFMAKER_MIN_SIDE = 2;

extern GifMakerState gifmaker_state;
extern GuiWindow gifmaker_pages[2];

int gifmaker_tool(int message, ModuleCall* call);
// The page's buttons: 0 create, 1 add frame, 2 save, 3 erase. Outside the TOOL view (screen
// mode 8) nothing is asked: the tool renders only there, and the refusal is logged and shown.
void gifmaker_button(int32_t item);
// The last save's outcome or button refusal ("" before any).
const char* gifmaker_save_status();
// The page's status line: auto snap's wait for the TOOL view, else the save status.
const char* gifmaker_status(const GifMakerState& st);
// Capture buffer freed (tests only).
void gifmaker_reset_for_test();
