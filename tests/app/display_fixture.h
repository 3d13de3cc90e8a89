// A display backend for tests: monitors in memory, every call recorded, failures on demand.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/display.h"

class FakeDisplayBackend final : public DisplayBackend {
public:
    // What enumerate reports after the default driver's null guid: monitor indices (a repeat
    // reports the same guid again).
    std::vector<int> reported{0};
    int32_t enumerate_code = 0;
    // Failures: open of a monitor (-1 = the default driver), modes refused, surfaces refused
    // for the next n creations, presents whose lock fails, a lost front that won't restore.
    std::set<int> open_fails;
    std::set<std::pair<int32_t, int32_t>> modes_refused;
    bool all_modes_refused = false;
    int surfaces_fail_next = 0;
    bool lock_fails = false;
    bool lost = false;
    bool restore_works = true;
    bool picture_fails = false;
    bool picture_shown = true;  // what picture_visible answers
    bool shown = true;          // what devices_shown answers
    // Windows that window_exists denies, as closed ones.
    std::set<uint32_t> gone_windows;

    std::vector<std::string> calls;  // every call, in order
    int open_devices = 0;            // devices made and not yet released
    int flips = 0;
    int32_t back_width = 0, back_height = 0;
    std::vector<uint32_t> last_back;           // the back buffer at the last flip
    std::vector<std::vector<int32_t>> copies;  // picture copies: x, y, w, h

    static DisplayGuid guid_of(int monitor);
    int count(const std::string& call) const;

    const char* name() const override { return "fake"; }
    int32_t enumerate(DisplayEnumReport report, void* context) override;
    bool window_exists(uint32_t window) override { return window != 0 && !gone_windows.count(window); }
    int32_t device_create(const DisplayGuid* guid, DisplayDeviceHandle* device) override;
    int32_t device_set_exclusive(DisplayDeviceHandle device, uint32_t window, bool primary) override;
    int32_t device_set_mode(DisplayDeviceHandle device, int32_t width, int32_t height, int32_t bpp) override;
    void device_restore_mode(DisplayDeviceHandle device) override;
    void device_set_normal(DisplayDeviceHandle, uint32_t) override { calls.push_back("normal"); }
    void device_release(DisplayDeviceHandle device) override;
    uint32_t device_window(DisplayDeviceHandle device) override;
    int32_t surfaces_create(DisplayDeviceHandle device, DisplaySurfaceHandle* primary,
                            DisplaySurfaceHandle* back) override;
    int32_t surface_is_lost(DisplaySurfaceHandle surface) override;
    int32_t surface_restore(DisplaySurfaceHandle surface) override;
    int32_t surface_lock(DisplaySurfaceHandle surface, uint32_t** pixels, int32_t* pitch) override;
    void surface_unlock(DisplaySurfaceHandle) override { calls.push_back("unlock"); }
    void surface_release(DisplaySurfaceHandle) override { calls.push_back("release surface"); }
    void wait_vertical_blank(DisplayDeviceHandle) override { calls.push_back("vblank"); }
    int32_t flip(DisplaySurfaceHandle primary, DisplaySurfaceHandle back) override;
    int32_t picture_create(uint32_t parent, int32_t width, int32_t height, DisplaySurfaceHandle* picture,
                           uint32_t** pixels) override;
    void picture_copy(DisplaySurfaceHandle, int32_t x, int32_t y, int32_t w, int32_t h) override;
    void picture_show(DisplaySurfaceHandle) override { calls.push_back("show"); }
    bool picture_visible(DisplaySurfaceHandle) override { return picture_shown; }
    bool devices_shown() override { return shown; }
    void picture_destroy(DisplaySurfaceHandle picture) override;
    void cursor_show(bool show) override { calls.push_back(show ? "cursor on" : "cursor off"); }
    void mouse_capture(uint32_t window, bool on) override;
    void window_focus(uint32_t window) override { calls.push_back("focus " + std::to_string(window)); }
    void window_raise(uint32_t window) override { calls.push_back("raise " + std::to_string(window)); }
    void window_set_title(uint32_t window, const char* title) override;
    void window_hide(uint32_t window) override { calls.push_back("hide " + std::to_string(window)); }
    void message_box(const char* text, const char* caption) override;
};

// Engine state for display tests: a screen of width x height with frame_output pointing at
// an owned frame, default options, fresh display layer, log and sink; the fake installed.
// Everything goes back to the start values on destruction.
class DisplayTestScope {
public:
    DisplayTestScope(int32_t width, int32_t height);
    ~DisplayTestScope();
    FakeDisplayBackend fake;
    std::vector<uint32_t> frame;  // frame_output, one row taller like the engine's buffers
    // The log texts written since the scope began that equal `text`.
    int log_lines(const char* text) const;
};
