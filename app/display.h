// The display layer: up to two full-screen displays, each with a role (nothing, the output
// picture, the GUI), brought up by displays_init with two fallback passes, presented once a
// frame through a frame callback that fills the locked back buffer, closed and reopened when
// presents fail or the program loses and regains the focus. The devices sit behind a
// DisplayBackend (platform/display.h).
//
// Threads: every operation runs on the core thread (the main thread in the launch screen):
// start-up, the present step, recreation and the display events. The layer has no lock.
// displays_ready and displays_released are also read by the UI thread.
#pragma once
#include <atomic>
#include <cstdint>

#include "platform/display.h"

// Fills a display's locked back buffer: `pixels` at its top left, `pitch` bytes a row. It must
// fill width x height of the display's mode and must not call the display layer.
using FrameCallback = void (*)(uint32_t* pixels, int32_t pitch);
using PrepresentHook = void (*)();

struct DisplayDevice {
    DisplayGuid guid{};                      // as enumerated; all zero for the default driver
    const DisplayGuid* guid_ptr = nullptr;   // &guid when it is not all zero, else null
    uint32_t window = 0;                     // the window the device was last opened on
    DisplayDeviceHandle ddraw = nullptr;     // the backend's device, null when closed
    DisplaySurfaceHandle primary = nullptr;  // front of the flip chain, null when closed
    DisplaySurfaceHandle back = nullptr;     // the back buffer, null when closed
    int32_t width = 640;                     // display mode, pixels
    int32_t height = 480;
    int32_t bpp = 32;
    PrepresentHook prepresent_hook = nullptr;  // called at every present before the callback
    FrameCallback frame_callback = nullptr;    // fills the back buffer
    DisplayDevice* next = nullptr;

    DisplayDevice() = default;
    DisplayDevice(const DisplayDevice&) = delete;
    DisplayDevice& operator=(const DisplayDevice&) = delete;
    // Closes the device and destroys the rest of the chain behind it.
    ~DisplayDevice();
};

struct DisplayList {
    DisplayDevice* head = nullptr;
    int32_t count = 0;        // devices appended
    DisplayGuid null_guid{};  // all zero: the default driver's guid
    ~DisplayList();           // destroys every device (each closed)
};

// Displays addressed by list position: 0 the primary monitor, 1 the secondary.
extern DisplayList display_list;
// Set at the end of displays_init.
extern std::atomic<uint8_t> displays_ready;
// The GUI displays were released because the program lost the focus.
extern std::atomic<uint8_t> displays_released;

// Window handles of the shell (SDL window ids, 0 when none). The core thread's start-up sets
// display_window (the window every display is opened on) and, in windowed runs, main_window;
// the entry sets main_window first.
extern std::atomic<uint32_t> display_window;
extern std::atomic<uint32_t> main_window;

// The backend every device uses, picked at first use when none is set: the headless one with
// VELMORA_HEADLESS=1 or when SDL video shows nothing (no monitor, or the offscreen or dummy
// driver), else SDL. Tests set their own.
void display_set_backend(DisplayBackend* backend);
DisplayBackend* display_backend();

// Appends the devices that the backend reports (those already listed stay). 0 or the code.
int32_t display_enumerate(DisplayList& list);
// The enumeration's report for each device (context: the list); 1 to go on, 0 to stop.
int display_enum_report(const DisplayGuid* guid, void* context);
// Appends a device with that guid; DISPLAY_E_FAIL when it is already listed.
int32_t display_add(DisplayList& list, const DisplayGuid& guid);

DisplayDevice* display_find(DisplayList& list, int32_t n);
void display_set_mode(DisplayList& list, int32_t n, int32_t width, int32_t height, int32_t bpp);
void display_set_callback(DisplayList& list, int32_t n, FrameCallback callback);
void display_set_hook(DisplayList& list, int32_t n, PrepresentHook hook);

// Opens the device on the window in exclusive full-screen mode, as the primary display
// (nonzero) or a secondary one. 0 or a failure code.
int32_t display_open(DisplayDevice* device, uint32_t window, int32_t primary);
// The flip chain of one back buffer. 0 or a failure code.
int32_t display_create_surfaces(DisplayDevice* device);
// Restores a lost surface, runs the pre-present hook, locks the back buffer, hands it to the
// frame callback, unlocks and flips. No callback: success without a flip. 0 or a failure code.
int32_t display_present(DisplayDevice* device);
// Releases the surfaces and the device and gives the screen back; mode, callback and hook stay.
void display_close(DisplayDevice* device);
void display_release_all(DisplayList& list);
// Whether display n of display_list has its device and flip chain.
bool display_is_open(int32_t n);
void displays_release();
// Closes display n and reopens it on display_window, up to four attempts.
void display_recreate(int32_t n, int32_t primary);
// Brings the displays up by role (engine_options). 2 when the first enumeration fails, else 0.
int32_t displays_init();

int32_t displays_present_all(DisplayList& list);
int32_t displays_open_all(DisplayList& list, uint32_t window);
int32_t display_copy(DisplayList& list, int32_t from, int32_t to);
int32_t display_fill(DisplayList& list, int32_t n, uint32_t colour);

// Whether the SDL window is one of the displays' own windows. Core thread (it reads the list).
bool display_owns_window(uint32_t window);

// Every device destroyed, the run-wide enumeration count, flags and backend back to the start
// (tests only).
void displays_reset_for_test();
