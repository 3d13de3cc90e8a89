// GUI state that the display layer, the drawing code and the GUI share. It lives in core so
// that every layer reaches it without an upward include; the GUI and the 2D graphics library
// install the hooks when they start.
//
// Threads: the core thread writes these during a run (the main thread in the launch screen);
// the UI thread's window procedure only reads tgt_dirty_on.
#pragma once
#include <atomic>
#include <cstdint>

// While set, every drawing into the GUI target reports the rectangle it touched to the
// windowed GUI's dirty list; also the sign that the GUI runs in a window.
extern std::atomic<uint8_t> tgt_dirty_on;
// Frames for which the GUI redraws its whole target; the GUI counts it down.
extern uint8_t gui_redraw_frames;
// The number of frames a full redraw takes (2 once the GUI is built).
extern uint8_t gui_buffer_count;

// Hands an application command (16 bits) to the GUI as an input event of kind 3 and routes
// it (gui_input). Null until the GUI installs it; callers skip a null hook.
extern void (*gui_app_command_hook)(uint16_t command);

// Back to the start values (tests only).
void gui_shared_reset_for_test();
