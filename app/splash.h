// The splash: while the core thread starts the engine, a borderless 384 x 256 window in the
// middle of the desktop shows the splash picture with the newest log entries printed into it,
// redrawn every few milliseconds by the loader thread. There is no desktop capture: the
// splash stands on black.
//
// Threads: the core thread prepares the splash, starts and stops the loader thread and owns
// the buffers; the loader thread alone writes the capture buffer, splash_scratch,
// splash_grey and (on a blank request) splash_background while it runs. The window belongs to
// the UI thread, which draws the pictures the loader thread posts. The UI thread may also
// end the splash early (Esc while loading).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include "core/picture.h"

constexpr int32_t SPLASH_WIDTH = 384;
constexpr int32_t SPLASH_HEIGHT = 256;
constexpr int32_t SPLASH_PIXELS = SPLASH_WIDTH * SPLASH_HEIGHT;             // 98,304
constexpr size_t SPLASH_BACKGROUND_BYTES = size_t{SPLASH_PIXELS} * 3;       // 294,912
constexpr int32_t SPLASH_SCRATCH_PIXELS = SPLASH_WIDTH * 64;                // the first 64 rows
constexpr size_t SPLASH_SCRATCH_BYTES = size_t{SPLASH_SCRATCH_PIXELS} * 3;  // 73,728
constexpr int SPLASH_LOG_LINES = 18;

struct Splash {
    Picture splash_picture;  // "velmora\splash.tga": 32-bit 384 x 256, else no splash
    Picture splash_mask;     // "velmora\splash_mask.tga": 8-bit 384 x 256, else no masking
    Picture splash_grey;     // 8-bit 384 x 256, rows top-down: the log entries are printed here
    uint8_t* splash_background =
        nullptr;                        // SPLASH_BACKGROUND_BYTES: 3 bytes (B, G, R) a pixel, rows bottom-up
    uint8_t* splash_scratch = nullptr;  // SPLASH_SCRATCH_BYTES: the splash's first 64 rows, 3 bytes a pixel
    std::vector<uint8_t> capture;       // the composed splash, laid out like the background
    bool mask_ok = false;               // splash_mask is usable
    std::atomic<uint32_t> window{0};    // the splash window, 0 when none (the UI thread may close it)
    std::thread loader;                 // the loader thread
};
extern Splash splash;

extern std::atomic<uint8_t> loader_stop;           // the core thread asks the loader thread to end
extern std::atomic<uint8_t> loader_done;           // the loader thread has ended its passes
extern std::atomic<uint8_t> splash_active;         // set while the splash objects exist
extern std::atomic<int32_t> splash_blank_request;  // nonzero: the next pass clears the background

// The splash of start-up (core thread): loads the two pictures, makes the buffers, opens the
// window and starts the loader thread. Skipped (logged) when the splash picture is missing
// or not 32-bit 384 x 256; a mask that is missing or of another kind or size only leaves the
// darkening and the masked pass out. Returns whether the splash runs.
bool splash_start();
// The end of the splash (core thread): stops the loader thread and waits for it, closes the
// window and frees the capture. The pictures and the two buffers stay. Nothing happens when
// no splash runs.
void splash_stop();
// Esc while loading (UI thread): the loader thread is told to stop and the window closes at
// once; splash_stop still waits for the thread.
void splash_abort();

// The parts of splash_start without window and thread: pictures, buffers, darkening and the
// grey picture. False when the splash cannot run (the reason logged).
bool splash_prepare();
// Starts the loader thread on the prepared splash. False when it could not start (logged).
bool loader_start();

// One drawing pass without the copy to the screen and the sleep: the blank request, the
// background into the capture, the log entries into splash_grey (`recent` oldest first, as
// log_recent gives them; the newest 18 are printed), then the picture, the masked first 64
// rows and the grey levels added to the capture.
void splash_compose(Splash& s, const std::vector<std::string>& recent);
// The capture as the window shows it: 384 x 256 pixels 0xFFRRGGBB, rows top-down.
void splash_to_screen(const std::vector<uint8_t>& capture, uint32_t* out);
// The sleep after each pass: 25 ms, or 25 ms times "loader_priority" (clamped to 0..20),
// plus 1 ms.
int32_t loader_pass_sleep_ms();

// Frees everything and clears the flags (tests only).
void splash_reset_for_test();
