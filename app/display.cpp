// The display layer: device list, enumeration, open / present / close, recreation and the
// start-up by role with its fallback passes.
#include "app/display.h"

#include <cstring>
#include <new>
#include <thread>

#include "app/output.h"
#include "app/run_hooks.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"

// Keeps the displays as a linked list whose order gives their number, and drives each one through
// backend handles stored in its device. displays_init enumerates devices into the list, writes
// mode and callback by role, then opens each device and creates its surfaces; display_present
// fills and flips them frame by frame until display_close gives them back. The mode must be stored
// before the open, and the open must precede the surfaces. A null handle means that part is
// closed, so the closing and presenting code tests handles instead of keeping a separate state.
DisplayList display_list;
std::atomic<uint8_t> displays_ready{0};
std::atomic<uint8_t> displays_released{0};
std::atomic<uint32_t> display_window{0};
std::atomic<uint32_t> main_window{0};

namespace {
// Null until display_backend picks one or display_set_backend supplies it. The pointer is
// borrowed: nothing here deletes the backend.
DisplayBackend* current_backend = nullptr;
// Devices reported over the whole run; the first enumeration stops at three.
int32_t enum_reported_total = 0;
constexpr int32_t ENUM_FIRST_LIMIT = 3;
constexpr int RECREATE_ATTEMPTS = 4;

bool guid_is_null(const DisplayGuid& guid) {
    return guid == DisplayGuid{};
}

// Accepts null. Deleting a device also closes it, so the backend that opened the devices must
// still be current here.
void destroy_chain(DisplayDevice* head) {
    // The destructor of each device would recurse along `next`; unhook first so a long
    // list cannot run the stack deep.
    while (head) {
        DisplayDevice* next = head->next;
        head->next = nullptr;
        delete head;
        head = next;
    }
}

bool listed(const DisplayList& list, const DisplayGuid& guid) {
    for (const DisplayDevice* d = list.head; d; d = d->next)
        if (d->guid == guid) return true;
    return false;
}

// Walks to the tail so that devices keep the order of their reports; display numbers are positions
// in this list.
void append(DisplayList& list, DisplayDevice* device) {
    if (!list.head) {
        list.head = device;
        return;
    }
    DisplayDevice* last = list.head;
    while (last->next) last = last->next;
    last->next = device;
}

// guid_ptr points into the device itself. That holds because devices cannot be copied and the list
// links them by pointer, so their address never changes.
void set_guid(DisplayDevice* device, const DisplayGuid& guid) {
    device->guid = guid;
    device->guid_ptr = guid_is_null(guid) ? nullptr : &device->guid;
}

// Returns a reference into engine_options, so callers see role changes made by earlier passes.
// Every number other than 0 maps to the secondary role.
int8_t& role_of(int32_t n) {
    return n == 0 ? engine_options.display_role_primary : engine_options.display_role_secondary;
}

// Mode and callback of display n by its role, as a start-up pass sets them.
void apply_role(int32_t n) {
    const char* which = n == 0 ? "primary" : "secondary";
    if (role_of(n) == DISPLAY_OUTPUT) {
        display_set_mode(display_list, n, engine_options.output_width, engine_options.output_height, 32);
        display_set_callback(display_list, n, output_frame_callback);
        log_printf("> %s < output: %d %d", which, engine_options.output_width, engine_options.output_height);
    } else if (role_of(n) == DISPLAY_GUI && !engine_options.gui_windowed_mode) {
        log_printf("> %s < gui: %d %d", which, gui_width, gui_height);
        display_set_mode(display_list, n, gui_width, gui_height, 32);
        display_set_callback(display_list, n, gui_frame_callback);
    }
}

// Tells which step failed, so that the last pass of displays_init can log the matching message.
enum class Bringup { ok, open_failed, surfaces_failed };

// A failure leaves the device as far as it got; releasing it is left to the next pass, which
// closes every device before trying again.
Bringup bring_up(int32_t n, int32_t primary) {
    DisplayDevice* device = display_find(display_list, n);
    if (display_open(device, display_window, primary) != 0) return Bringup::open_failed;
    if (display_create_surfaces(device) != 0) return Bringup::surfaces_failed;
    return Bringup::ok;
}

// Appends a device for `guid`; false when none could be made or the guid is listed already.
// The default driver is reported first without a guid of its own; once a real device
// arrives the list keeps real devices only, the primary monitor's first.
bool insert_device(DisplayList& list, const DisplayGuid& guid) {
    // Allocating before the list is touched means that a failed allocation leaves the existing
    // devices in place.
    DisplayDevice* device = new (std::nothrow) DisplayDevice;
    if (!device) return false;
    // A null guid at the head marks the default driver's entry. It is dropped before the append,
    // so the arriving device becomes display 0.
    if (list.head && list.head->guid == list.null_guid) {
        destroy_chain(list.head);
        list.head = nullptr;
        list.count = 0;
    }
    set_guid(device, guid);
    // The rejected device has no handles yet, so deleting it releases nothing in the backend.
    if (list.head && listed(list, guid)) {
        delete device;
        return false;
    }
    append(list, device);
    ++list.count;
    return true;
}
}  // namespace

// Inside destroy_chain `next` is already null, so this goes no further than the one device.
// Deleting a device that is still linked takes everything behind it too.
DisplayDevice::~DisplayDevice() {
    display_close(this);
    destroy_chain(next);
}

DisplayList::~DisplayList() {
    destroy_chain(head);
    head = nullptr;
}

// Devices that are open now would later be closed through the new backend with the old one's
// handles, so switch only while all are closed. Passing null makes the next display_backend call
// choose again.
void display_set_backend(DisplayBackend* backend) {
    current_backend = backend;
}

// The choice is kept for later calls, so a screen that appears afterwards does not change it. The
// headless setting is tested first, before SDL is asked anything.
DisplayBackend* display_backend() {
    if (current_backend) return current_backend;
    if (run_hooks.headless) {
        current_backend = display_backend_headless();
    } else if (display_sdl_available() && !display_sdl_screenless()) {
        current_backend = display_backend_sdl();
    } else {
        log_line("> display < no screen: frames go to the frame sink only");
        current_backend = display_backend_headless();
    }
    return current_backend;
}

// A null guid pointer stands for the default driver and is stored as the all-zero guid.
int display_enum_report(const DisplayGuid* guid, void* context) {
    if (!context) return 0;
    DisplayList& list = *static_cast<DisplayList*>(context);
    // Duplicates and failed allocations are not counted, and the enumeration goes on after them.
    if (!insert_device(list, guid ? *guid : DisplayGuid{})) return 1;
    // With the default driver, monitor A and monitor B reported in turn, the count reaches 3 at B
    // and stops there; A has replaced the default entry, so the list holds two devices. The test
    // is for equality, so a count already past 3 stops no later enumeration.
    return ++enum_reported_total == ENUM_FIRST_LIMIT ? 0 : 1;
}

int32_t display_enumerate(DisplayList& list) {
    return display_backend()->enumerate(display_enum_report, &list);
}

// Also fails when the allocation fails. Devices added this way do not count towards the
// enumeration limit.
int32_t display_add(DisplayList& list, const DisplayGuid& guid) {
    return insert_device(list, guid) ? 0 : DISPLAY_E_FAIL;
}

// Returns null for a negative number or one past the end. For n = 1 the loop steps once, to the
// second device.
DisplayDevice* display_find(DisplayList& list, int32_t n) {
    if (n < 0) return nullptr;
    DisplayDevice* d = list.head;
    while (d && n-- > 0) d = d->next;
    return d;
}

// Only stores the values: the backend receives them at the next display_open. A number without a
// device is ignored.
void display_set_mode(DisplayList& list, int32_t n, int32_t width, int32_t height, int32_t bpp) {
    if (DisplayDevice* d = display_find(list, n)) {
        d->width = width;
        d->height = height;
        d->bpp = bpp;
    }
}

void display_set_callback(DisplayList& list, int32_t n, FrameCallback callback) {
    if (DisplayDevice* d = display_find(list, n)) d->frame_callback = callback;
}

void display_set_hook(DisplayList& list, int32_t n, PrepresentHook hook) {
    if (DisplayDevice* d = display_find(list, n)) d->prepresent_hook = hook;
}

// The mode must be set beforehand with display_set_mode, or the device opens at its 640 x 480
// default. When a step after device_create fails, the handle stays in the device, and
// display_close or the next display_open gives it back.
int32_t display_open(DisplayDevice* device, uint32_t window, int32_t primary) {
    DisplayBackend* backend = display_backend();
    if (!device || window == 0 || !backend->window_exists(window)) return DISPLAY_E_FAIL;
    // Opening over a device that is still open would lose its objects (and, over SDL, leave
    // its window on screen); give them back first.
    if (device->ddraw || device->primary || device->back) display_close(device);
    device->window = window;
    // The primary display is created with a null guid, which selects the default driver; a
    // secondary one needs its own guid to reach its monitor.
    int32_t code = backend->device_create(primary ? nullptr : device->guid_ptr, &device->ddraw);
    if (code != 0) return code;
    code = backend->device_set_exclusive(device->ddraw, window, primary != 0);
    if (code != 0) return code;
    code = backend->device_set_mode(device->ddraw, device->width, device->height, device->bpp);
    // Only negative codes count as failure here; a positive code from the mode change is accepted
    // as success.
    return code < 0 ? code : 0;
}

// Needs the device handle from display_open. The surfaces are stored straight into the device,
// where display_present and display_close find them.
int32_t display_create_surfaces(DisplayDevice* device) {
    if (!device || !device->ddraw) return DISPLAY_E_FAIL;
    return display_backend()->surfaces_create(device->ddraw, &device->primary, &device->back);
}

int32_t display_present(DisplayDevice* device) {
    if (!device || !device->ddraw || !device->primary || !device->back) return DISPLAY_E_FAIL;
    DisplayBackend* backend = display_backend();
    // Both surfaces are restored, then the front one is tested again: if it is still not usable
    // the present fails, and nothing is drawn into it.
    if (backend->surface_is_lost(device->primary) == DISPLAY_ERR_SURFACE_LOST) {
        backend->surface_restore(device->primary);
        backend->surface_restore(device->back);
        if (backend->surface_is_lost(device->primary) != 0) return DISPLAY_E_FAIL;
    }
    // Runs ahead of the callback test, so a display with a hook but no callback still gets its
    // hook at every present.
    if (device->prepresent_hook) device->prepresent_hook();
    if (!device->frame_callback) return 0;
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (backend->surface_lock(device->back, &pixels, &pitch) != 0) return DISPLAY_E_FAIL;
    if (pixels) device->frame_callback(pixels, pitch);
    // The buffer is unlocked before the flip, and the wait for the vertical blank comes between
    // them so the swap falls in the blank.
    backend->surface_unlock(device->back);
    backend->wait_vertical_blank(device->ddraw);
    backend->flip(device->primary, device->back);
    return 0;
}

// Works on a half-opened device as well, since each handle is tested by itself, and a second call
// finds them all null and releases nothing.
void display_close(DisplayDevice* device) {
    if (!device) return;
    std::this_thread::yield();
    if (!device->back && !device->primary && !device->ddraw) return;
    DisplayBackend* backend = display_backend();
    // Surfaces go before the device that made them, the back buffer first.
    if (device->back) {
        backend->surface_release(device->back);
        device->back = nullptr;
    }
    if (device->primary) {
        backend->surface_release(device->primary);
        device->primary = nullptr;
    }
    if (device->ddraw) {
        backend->device_restore_mode(device->ddraw);
        // The window may have been destroyed before the display was closed, so it is returned to
        // normal only while it exists.
        if (backend->window_exists(device->window)) backend->device_set_normal(device->ddraw, device->window);
        backend->device_release(device->ddraw);
        device->ddraw = nullptr;
    }
}

void display_release_all(DisplayList& list) {
    for (DisplayDevice* d = list.head; d; d = d->next) display_close(d);
}

bool display_is_open(int32_t n) {
    const DisplayDevice* d = display_find(display_list, n);
    return d && d->ddraw && d->primary && d->back;
}

void displays_release() {
    display_release_all(display_list);
}

// The close and each retry start from a clean device, because display_open gives back what a
// failed attempt left.
void display_recreate(int32_t n, int32_t primary) {
    DisplayDevice* device = display_find(display_list, n);
    if (!device) return;
    display_close(device);
    for (int attempt = 0; attempt < RECREATE_ATTEMPTS; ++attempt) {
        // The result is ignored on purpose: without a device handle the surface step fails by
        // itself, while a refused mode still counts as success if the surfaces can be made.
        display_open(device, display_window, primary);  // only the surfaces decide
        if (display_create_surfaces(device) == 0) break;
    }
}

// Each pass sets both roles up afresh; a failure in the first two passes moves on to the next one,
// and in the last it switches that display's role off and carries on. The result is therefore 0
// even when no display came up.
int32_t displays_init() {
    log_line("> display(s) init <");
    if (display_enumerate(display_list) != 0) return 2;
    for (int pass = 0; pass < 3; ++pass) {
        const bool last_pass = pass == 2;
        if (pass > 0) {
            display_release_all(display_list);
            display_enumerate(display_list);
            // A configured output of 1920 x 1080 is tried as such, then as 1920 x 800, then as
            // 1440 x 900. The sizes are written to engine_options and stay there after the
            // start-up; the GUI's size is the same in all passes.
            engine_options.output_height = 800;
            if (last_pass) {
                engine_options.output_width = 1440;
                engine_options.output_height = 900;
            }
        }
        // Must follow the size changes above and precede bring_up, which opens with the mode
        // stored in the device.
        apply_role(0);
        apply_role(1);

        if (engine_options.display_role_primary != DISPLAY_NONE && !engine_options.gui_windowed_mode) {
            const Bringup result = bring_up(0, 1);
            if (result != Bringup::ok) {
                // Skips the secondary display for this pass; the next pass releases everything and
                // starts again with the primary.
                if (!last_pass) continue;
                engine_options.display_role_primary = DISPLAY_NONE;
                log_line(result == Bringup::open_failed ? "> primary < can't init"
                                                        : "> primary < can't init createSurfaces");
            }
        }

        // Reaching this point means the primary is up, not wanted or given up, so without a
        // secondary role the work is done.
        if (engine_options.display_role_secondary == DISPLAY_NONE) break;
        if (display_list.count < 2) {
            log_line("DISPLAY_SECONDARY: no dual-head graphics card");
            engine_options.display_role_secondary = DISPLAY_NONE;
            // The GUI is then the only display: it shows the output in its preview.
            if (engine_options.display_role_primary == DISPLAY_GUI) engine_options.gui_single_display = 1;
            break;
        }
        const Bringup result = bring_up(1, 0);
        if (result == Bringup::ok) break;
        // A failed secondary also costs the primary its open device: the next pass closes both and
        // reopens them at the fallback size.
        if (!last_pass) continue;
        engine_options.display_role_secondary = DISPLAY_NONE;
        log_line(result == Bringup::open_failed ? "> secondary < can't init"
                                                : "> secondary < can't init createSurfaces");
        break;
    }
    displays_ready = 1;
    return 0;
}

// Stops at the first failure, so the displays behind it are not presented in that call.
int32_t displays_present_all(DisplayList& list) {
    for (DisplayDevice* d = list.head; d; d = d->next) {
        const int32_t code = display_present(d);
        if (code != 0) return code;
    }
    return 0;
}

// Opens every device before creating any surfaces, the head of the list as primary. On failure the
// devices opened so far stay open, for the caller to release with display_release_all.
int32_t displays_open_all(DisplayList& list, uint32_t window) {
    if (!list.head) return DISPLAY_E_FAIL;
    for (DisplayDevice* d = list.head; d; d = d->next) {
        const int32_t code = display_open(d, window, d == list.head ? 1 : 0);
        if (code != 0) return code;
    }
    for (DisplayDevice* d = list.head; d; d = d->next) {
        const int32_t code = display_create_surfaces(d);
        if (code != 0) return code;
    }
    return 0;
}

// Copies from the top left without scaling, between the back buffers, so the result shows only
// after a flip. Both displays need their surfaces.
int32_t display_copy(DisplayList& list, int32_t from, int32_t to) {
    DisplayDevice* a = display_find(list, from);
    DisplayDevice* b = display_find(list, to);
    if (!a || !b || !a->back || !b->back) return DISPLAY_E_FAIL;
    DisplayBackend* backend = display_backend();
    uint32_t* src = nullptr;
    int32_t src_pitch = 0;
    const int32_t code = backend->surface_lock(a->back, &src, &src_pitch);
    if (code != 0) return code;
    if (src) {
        uint32_t* dst = nullptr;
        int32_t dst_pitch = 0;
        if (backend->surface_lock(b->back, &dst, &dst_pitch) == 0) {
            if (dst) {
                // Copy the part both surfaces hold, so two modes of different size stay inside.
                const int32_t rows = a->height < b->height ? a->height : b->height;
                // From 1920 x 1080 to 1280 x 720 with pitches of 7680 and 5120 bytes, 720 rows of
                // 5120 bytes are copied: the left 1280 pixels of each row.
                const int32_t row_bytes = src_pitch < dst_pitch ? src_pitch : dst_pitch;
                for (int32_t y = 0; y < rows; ++y)
                    std::memcpy(reinterpret_cast<uint8_t*>(dst) + int64_t{y} * dst_pitch,
                                reinterpret_cast<const uint8_t*>(src) + int64_t{y} * src_pitch, row_bytes);
            }
            backend->surface_unlock(b->back);
        }
    }
    backend->surface_unlock(a->back);
    return 0;
}

// Writes the back buffer only; a later present with a frame callback draws over it.
int32_t display_fill(DisplayList& list, int32_t n, uint32_t colour) {
    DisplayDevice* d = display_find(list, n);
    if (!d || !d->back) return DISPLAY_E_FAIL;
    DisplayBackend* backend = display_backend();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    const int32_t code = backend->surface_lock(d->back, &pixels, &pitch);
    if (code != 0) return code;
    if (pixels) {
        for (int32_t y = 0; y < d->height; ++y) {
            // Rows are stepped by the pitch in bytes, which may exceed width x 4; the padding is
            // left untouched. The 64-bit product keeps the offset from overflowing.
            uint32_t* row =
                reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(pixels) + int64_t{y} * pitch);
            for (int32_t x = 0; x < d->width; ++x) row[x] = colour;
        }
    }
    backend->surface_unlock(d->back);
    return 0;
}

// Reads current_backend directly, so that a mere question about a window does not make
// display_backend pick one.
bool display_owns_window(uint32_t window) {
    if (window == 0 || !current_backend) return false;
    for (DisplayDevice* d = display_list.head; d; d = d->next)
        if (d->ddraw && current_backend->device_window(d->ddraw) == window) return true;
    return false;
}

void displays_reset_for_test() {
    // Comes before the backend is cleared: destroying the devices closes them, and that must go
    // through the backend that opened them.
    destroy_chain(display_list.head);
    display_list.head = nullptr;
    display_list.count = 0;
    enum_reported_total = 0;
    displays_ready = 0;
    displays_released = 0;
    display_window = 0;
    main_window = 0;
    current_backend = nullptr;
}
