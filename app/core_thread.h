// The core thread: brings the engine up in a fixed order, runs the frame loop and shuts the
// engine down. Started once by the UI thread.
//
// Start-up, in order: wait for the UI thread's pump; the banner; the GL window (with
// "glgpu"); the splash and its loader thread (unless "noloader" or headless); engine_init
// and the number of render threads; sound and recording (unless "nosound"); the display
// window; the modules and the posteffects; the windowed main window ("gui_windowed"); the
// mouse; the cursor; the end of the splash; the displays; the show's scene; the render
// workers; the timeline; then the frame loop.
//
// A start-up failure that leaves no engine to run (an allocation failed, the engine's
// buffers, the sound device, the modules' state copies) is fatal: it is logged and shown,
// app_exit_code becomes 1 and the run ends (in the shutdown order once the engine started).
//
// Threads: core thread. Its windows are made by the UI thread on request (platform/window.h).
#pragma once
#include <cstdint>

// The thread's body: start-up, frame loop, shutdown. Returns 0.
int core_thread_main();
// Start-up up to the first frame. False after a fatal failure.
bool core_startup();
// The number of render threads "auto" (255) stands for: 4 with 4 or more processors, 2 with
// 2 or 3, none with one.
int32_t render_threads_for_processors(uint32_t processors);
