// The fake display backend and the engine scope of the display tests.
#include "display_fixture.h"

#include "app/display.h"
#include "app/display_events.h"
#include "app/frame_sink.h"
#include "app/gui_window.h"
#include "app/output.h"
#include "core/engine.h"
#include "core/gui_shared.h"
#include "core/input.h"
#include "core/log.h"
#include "core/timing.h"

namespace {
// FakeSurface points back at its device and FakeDevice holds two surfaces by value, so the device
// is declared ahead and the surface type is completed before it.
struct FakeDevice;
struct FakeSurface {
    FakeDevice* owner;
};
// Made by device_create and freed by device_release. Both surfaces live inside it and carry its
// address, so a copied FakeDevice would hold surfaces that still name the old one; pass it by
// pointer only.
struct FakeDevice {
    int monitor = 0;
    int32_t width = 0, height = 0;
    std::vector<uint32_t> back;
    FakeSurface front_surface{this}, back_surface{this};  // the handles point at these
};

// Works for the front and the back alike, since both name the same device. The handle must come
// from surfaces_create: a picture handle points at a FakePicture, which has no owner to read.
FakeDevice* owner_of(DisplaySurfaceHandle surface) {
    return static_cast<FakeSurface*>(surface)->owner;
}

struct FakePicture {
    std::vector<uint32_t> pixels;
};
}  // namespace

DisplayGuid FakeDisplayBackend::guid_of(int monitor) {
    DisplayGuid guid{};
    // Monitor + 1 keeps 0 free for "no monitor": monitor 0 is stored as 1, monitor 4 as 5.
    // device_create and monitors_of subtract 1 again, so the three must change together. Indices
    // from 0 to 254 survive the byte.
    guid.bytes[0] = static_cast<uint8_t>(monitor + 1);
    guid.bytes[15] = 0x5a;
    return guid;
}

// Compares whole entries, arguments included, so "create" alone matches nothing while "create -1"
// counts opens of the default driver.
int FakeDisplayBackend::count(const std::string& call) const {
    int n = 0;
    for (const std::string& c : calls) n += c == call;
    return n;
}

int32_t FakeDisplayBackend::enumerate(DisplayEnumReport report, void* context) {
    calls.push_back("enumerate");
    // A set code ends the call before the first report, so the callback never runs, yet the
    // attempt is still recorded.
    if (enumerate_code != 0) return enumerate_code;
    // The null guid stands for the default driver and goes out first, ahead of the monitors. A
    // false answer from the callback ends the run early, and that still counts as success.
    if (!report(nullptr, context)) return 0;
    for (int monitor : reported) {
        const DisplayGuid guid = guid_of(monitor);
        if (!report(&guid, context)) break;
    }
    return 0;
}

int32_t FakeDisplayBackend::device_create(const DisplayGuid* guid, DisplayDeviceHandle* device) {
    // Undoes guid_of: a first byte of 2 is monitor 1, and a null guid becomes -1, the number
    // open_fails uses for the default driver.
    const int monitor = guid ? guid->bytes[0] - 1 : -1;
    calls.push_back("create " + std::to_string(monitor));
    // On this path *device is left unwritten and open_devices unchanged, so a failed open needs no
    // release.
    if (open_fails.count(monitor)) return DISPLAY_E_FAIL;
    FakeDevice* d = new FakeDevice;
    d->monitor = monitor;
    *device = d;
    ++open_devices;
    return 0;
}

int32_t FakeDisplayBackend::device_set_exclusive(DisplayDeviceHandle, uint32_t window, bool primary) {
    calls.push_back(std::string("exclusive ") + std::to_string(window) +
                    (primary ? " primary" : " secondary"));
    return 0;
}

int32_t FakeDisplayBackend::device_set_mode(DisplayDeviceHandle device, int32_t width, int32_t height,
                                            int32_t bpp) {
    calls.push_back("mode " + std::to_string(width) + "x" + std::to_string(height) + "x" +
                    std::to_string(bpp));
    // The call is recorded before the refusal, so tests see refused attempts too. A refused mode
    // leaves the device at its earlier size; bpp is recorded but plays no part in the choice.
    if (all_modes_refused || modes_refused.count({width, height})) return DISPLAY_ERR_MODE;
    FakeDevice* d = static_cast<FakeDevice*>(device);
    d->width = width;
    d->height = height;
    return 0;
}

void FakeDisplayBackend::device_restore_mode(DisplayDeviceHandle) {
    calls.push_back("restore mode");
}

void FakeDisplayBackend::device_release(DisplayDeviceHandle device) {
    calls.push_back("release");
    // Frees the surfaces and the back buffer along with the device, so surface handles and locked
    // pixel pointers end here. Each handle may be released once only.
    delete static_cast<FakeDevice*>(device);
    --open_devices;
}

uint32_t FakeDisplayBackend::device_window(DisplayDeviceHandle device) {
    // Gives each device a window number a test can predict: the default driver (-1) has 100,
    // monitor 0 has 101, monitor 1 has 102.
    return 100 + static_cast<uint32_t>(static_cast<FakeDevice*>(device)->monitor + 1);
}

int32_t FakeDisplayBackend::surfaces_create(DisplayDeviceHandle device, DisplaySurfaceHandle* primary,
                                            DisplaySurfaceHandle* back) {
    calls.push_back("surfaces");
    // Counts down one failure per call: with 3 set, three creations fail and the fourth works. A
    // failed call leaves both handles unwritten.
    if (surfaces_fail_next > 0) {
        --surfaces_fail_next;
        return DISPLAY_E_FAIL;
    }
    FakeDevice* d = static_cast<FakeDevice*>(device);
    // The size comes from the last accepted mode, so device_set_mode has to run first; without it
    // the buffer is empty. Assigning may move the storage, which ends pointers from an earlier
    // lock.
    d->back.assign(size_t(d->width) * size_t(d->height), 0);
    *primary = &d->front_surface;
    *back = &d->back_surface;
    return 0;
}

int32_t FakeDisplayBackend::surface_is_lost(DisplaySurfaceHandle) {
    calls.push_back("is lost");
    // One flag serves the whole backend, so every surface of every device is lost or sound
    // together.
    return lost ? DISPLAY_ERR_SURFACE_LOST : 0;
}

int32_t FakeDisplayBackend::surface_restore(DisplaySurfaceHandle) {
    calls.push_back("restore");
    // A working restore clears the flag, so the next surface_is_lost answers 0. Restoring a
    // surface that was not lost succeeds as well.
    if (restore_works) lost = false;
    return restore_works ? 0 : DISPLAY_ERR_SURFACE_LOST;
}

int32_t FakeDisplayBackend::surface_lock(DisplaySurfaceHandle surface, uint32_t** pixels, int32_t* pitch) {
    calls.push_back("lock");
    if (lock_fails) return DISPLAY_E_FAIL;
    FakeDevice* d = owner_of(surface);
    *pixels = d->back.data();
    *pitch = d->width * 4;
    return 0;
}

int32_t FakeDisplayBackend::flip(DisplaySurfaceHandle, DisplaySurfaceHandle back) {
    calls.push_back("flip");
    ++flips;
    FakeDevice* d = owner_of(back);
    // A copy, so tests can still read the picture after the device is released. The buffers are
    // not swapped; the next lock hands out the same pixels.
    last_back = d->back;
    back_width = d->width;
    back_height = d->height;
    return 0;
}

int32_t FakeDisplayBackend::picture_create(uint32_t parent, int32_t width, int32_t height,
                                           DisplaySurfaceHandle* picture, uint32_t** pixels) {
    calls.push_back("picture " + std::to_string(parent));
    if (picture_fails) return DISPLAY_E_FAIL;
    FakePicture* p = new FakePicture;
    // Filled with a value other than zero, so a pixel the caller never wrote can be told from one
    // it set to black.
    p->pixels.assign(size_t(width) * size_t(height), 0xdeadbeef);
    *picture = p;
    *pixels = p->pixels.data();
    return 0;
}

void FakeDisplayBackend::picture_copy(DisplaySurfaceHandle, int32_t x, int32_t y, int32_t w, int32_t h) {
    calls.push_back("copy");
    // The rectangle is kept here because the call list gets only the bare word "copy".
    copies.push_back({x, y, w, h});
}

void FakeDisplayBackend::picture_destroy(DisplaySurfaceHandle picture) {
    calls.push_back("picture destroy");
    delete static_cast<FakePicture*>(picture);
}

void FakeDisplayBackend::mouse_capture(uint32_t window, bool on) {
    calls.push_back((on ? "capture " : "uncapture ") + std::to_string(window));
}

void FakeDisplayBackend::window_set_title(uint32_t window, const char* title) {
    calls.push_back("title " + std::to_string(window) + " " + title);
}

void FakeDisplayBackend::message_box(const char* text, const char* caption) {
    calls.push_back(std::string("box ") + caption + " / " + text);
}

DisplayTestScope::DisplayTestScope(int32_t width, int32_t height) {
    // The resets run before anything is installed or set, so the values written below are not
    // undone by them.
    displays_reset_for_test();
    output_reset_for_test();
    display_events_reset_for_test();
    gui_shared_reset_for_test();
    tgt_dirty_on = 0;
    frame_sink_reset_for_test();
    gui_window_destroy();
    log_reset_for_test();
    display_set_backend(&fake);
    screen_width = width;
    screen_height = height;
    gui_width = width;
    gui_height = height;
    // At 64 by 32 this makes 64 * 33 = 2112 pixels. frame_output points into the vector, so a test
    // must not resize it while the scope lives.
    frame.assign(size_t(width) * size_t(height + 1), 0);
    frame_output = frame.data();
    engine_options = EngineOptions{};
    engine_options.output_width = width;
    engine_options.output_height = height;
    engine_options.output_scanline_first = 0;
    // The last line is inclusive: 0 to 31 covers a height of 32.
    engine_options.output_scanline_last = height - 1;
    engine_options.display_role_primary = DISPLAY_OUTPUT;
    engine_options.display_role_secondary = DISPLAY_NONE;
    engine_options.fps_max = 50;
    input_event = InputEvent{};
    mouse_state = MouseState{};
    app_state = 0;
    time_now = 0;
    // These numbers turn up in the recorded calls, as in "exclusive 7 primary". They must not be
    // 0, which window_exists denies.
    display_window = 7;
    main_window = 3;
}

DisplayTestScope::~DisplayTestScope() {
    // The body runs before the members are destroyed, so the fake is still alive for whatever
    // these resets call on it.
    gui_window_destroy();
    displays_reset_for_test();
    output_reset_for_test();
    display_events_reset_for_test();
    gui_shared_reset_for_test();
    tgt_dirty_on = 0;
    frame_sink_reset_for_test();
    // The frame vector dies with the scope, so the global pointer must not outlive it.
    frame_output = nullptr;
    screen_width = 640;
    screen_height = 480;
    gui_width = 640;
    gui_height = 480;
    engine_options = EngineOptions{};
    time_now = 0;
}

int DisplayTestScope::log_lines(const char* text) const {
    int n = 0;
    for (const std::string& line : log_recent_text(100000)) n += line == text;
    return n;
}
