// Display backends: what the engine's display layer asks of full-screen devices, windowed
// pictures and the shell's windows, in the engine's own terms. Three backends exist:
//   - SDL: one SDL window per opened display, full screen on its monitor, with a streaming
//     texture that the back buffer is uploaded into at each flip; the windowed picture is a
//     streaming texture on the parent window;
//   - headless: no window at all, surfaces in memory, every call succeeds; used with
//     VELMORA_HEADLESS=1 or when no display can be opened;
//   - tests bring their own (a fake whose calls can fail on demand).
//
// Threads: every call of a backend belongs on the thread that owns its windows, which for
// the SDL backend is the thread that brought SDL video up: the core thread in a run, the
// main thread in the launch screen. Nothing here locks.
#pragma once
#include <cstdint>
#include <cstring>

// Failure codes (0 is success). The values are those the display layer has always reported.
constexpr int32_t DISPLAY_E_FAIL = static_cast<int32_t>(0x80004005u);
constexpr int32_t DISPLAY_ERR_SURFACE_LOST = static_cast<int32_t>(0x887601C2u);
constexpr int32_t DISPLAY_ERR_MODE = static_cast<int32_t>(0x88760091u);  // mode not available

// Identifies a display device; all zero for the system's default (primary) driver.
struct DisplayGuid {
    uint8_t bytes[16];
};
inline bool operator==(const DisplayGuid& a, const DisplayGuid& b) {
    return std::memcmp(a.bytes, b.bytes, sizeof a.bytes) == 0;
}

// Called by enumerate for each device; returns 1 to go on, 0 to stop.
using DisplayEnumReport = int (*)(const DisplayGuid* guid, void* context);

// Opaque handles of a backend; null means none.
using DisplayDeviceHandle = void*;
using DisplaySurfaceHandle = void*;

class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    virtual const char* name() const = 0;

    // ---- Full-screen devices ----
    // Reports the system's default driver first with a null guid, then every monitor with
    // its own guid, the primary monitor first, until `report` returns 0. 0 or a failure code.
    virtual int32_t enumerate(DisplayEnumReport report, void* context) = 0;
    // Whether the window (an SDL window id) still exists.
    virtual bool window_exists(uint32_t window) = 0;
    // A device object for the monitor of `guid` (null: the default driver, the primary monitor).
    virtual int32_t device_create(const DisplayGuid* guid, DisplayDeviceHandle* device) = 0;
    // Exclusive full-screen use of the device bound to the window.
    virtual int32_t device_set_exclusive(DisplayDeviceHandle device, uint32_t window, bool primary) = 0;
    virtual int32_t device_set_mode(DisplayDeviceHandle device, int32_t width, int32_t height,
                                    int32_t bpp) = 0;
    // Gives the device back: the desktop's mode and normal (shared) use of the window.
    virtual void device_restore_mode(DisplayDeviceHandle device) = 0;
    virtual void device_set_normal(DisplayDeviceHandle device, uint32_t window) = 0;
    virtual void device_release(DisplayDeviceHandle device) = 0;
    // The SDL id of the window that shows the device, 0 when none.
    virtual uint32_t device_window(DisplayDeviceHandle device) = 0;
    // The flip chain: the front surface and one back buffer of the device's mode.
    virtual int32_t surfaces_create(DisplayDeviceHandle device, DisplaySurfaceHandle* primary,
                                    DisplaySurfaceHandle* back) = 0;
    virtual int32_t surface_is_lost(DisplaySurfaceHandle surface) = 0;  // 0 or DISPLAY_ERR_SURFACE_LOST
    virtual int32_t surface_restore(DisplaySurfaceHandle surface) = 0;
    // The whole surface, 32-bit pixels (blue, green, red, fourth byte), rows `pitch` bytes apart.
    virtual int32_t surface_lock(DisplaySurfaceHandle surface, uint32_t** pixels, int32_t* pitch) = 0;
    virtual void surface_unlock(DisplaySurfaceHandle surface) = 0;
    virtual void surface_release(DisplaySurfaceHandle surface) = 0;
    virtual void wait_vertical_blank(DisplayDeviceHandle device) = 0;
    // Shows the back buffer of the chain whose front is `primary`.
    virtual int32_t flip(DisplaySurfaceHandle primary, DisplaySurfaceHandle back) = 0;
    // Whether the devices' pictures reach a screen (false for the headless backend, whose
    // surfaces nothing reads): the copy into the back buffer can then be skipped.
    virtual bool devices_shown() = 0;

    // ---- Windowed picture: a 32-bit picture of width x height inside the parent window ----
    // Creates it and hands out its pixels (rows packed, top-down, zero at start). 0 or a code.
    virtual int32_t picture_create(uint32_t parent, int32_t width, int32_t height,
                                   DisplaySurfaceHandle* picture, uint32_t** pixels) = 0;
    // Copies the rectangle of the picture to the same place in the window.
    virtual void picture_copy(DisplaySurfaceHandle picture, int32_t x, int32_t y, int32_t w, int32_t h) = 0;
    // Ends a pass of copies (the SDL backend presents here).
    virtual void picture_show(DisplaySurfaceHandle picture) = 0;
    // Whether the picture is on a screen now: false while its window is hidden or minimized,
    // and always for the headless backend. Presenting an unseen picture can be skipped.
    virtual bool picture_visible(DisplaySurfaceHandle picture) = 0;
    virtual void picture_destroy(DisplaySurfaceHandle picture) = 0;

    // ---- The shell's windows ----
    virtual void cursor_show(bool show) = 0;
    // Keeps the mouse reported to the window while a button is held outside it (capture).
    virtual void mouse_capture(uint32_t window, bool on) = 0;
    virtual void window_focus(uint32_t window) = 0;
    virtual void window_raise(uint32_t window) = 0;
    virtual void window_set_title(uint32_t window, const char* title) = 0;
    virtual void window_hide(uint32_t window) = 0;
    // A message box with an OK button; without a screen the text goes to stderr.
    virtual void message_box(const char* text, const char* caption) = 0;
};

// The built-in backends; both live until the process ends.
DisplayBackend* display_backend_sdl();
DisplayBackend* display_backend_headless();
// Whether SDL video can be (or already is) brought up on this thread, with at least one
// monitor. Starts the video subsystem when it is not running. Logs why not.
bool display_sdl_available();
// Whether the running SDL video driver draws to no screen (offscreen, dummy).
bool display_sdl_screenless();
// Stops the video subsystem when display_sdl_available started it (end of run, after every
// display and windowed picture is gone). Same thread.
void display_sdl_release();
