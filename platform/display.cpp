// Display backends over SDL2 (one full-screen window per display, streaming textures) and
// without any window (memory surfaces).
#include "platform/display.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

namespace {
// ---- Shared helpers ----
DisplayGuid guid_of_monitor(int index) {
    DisplayGuid guid{};
    // Byte 0 holds the index plus one, so monitor 0 gives 1 and a zero byte never names a monitor.
    // The other bytes outside the tag stay zero, which keeps equal monitors equal under the
    // 16-byte comparison.
    guid.bytes[0] = static_cast<uint8_t>(index + 1);
    std::memcpy(guid.bytes + 4, "velmora-mon", 11);
    return guid;
}

// The monitor a guid names: -1 when it is not one of ours.
int monitor_of_guid(const DisplayGuid& guid) {
    if (guid.bytes[0] == 0 || std::memcmp(guid.bytes + 4, "velmora-mon", 11) != 0) return -1;
    return guid.bytes[0] - 1;
}

void print_box(const char* text, const char* caption) {
    // A null string is printed as empty, since passing null to %s is undefined.
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
}

// ---- SDL ----
struct SdlDevice;

// Holds no pixels, only the way back to its device; `front` tells whether the handle stands for
// the device's texture or for its back_pixels.
struct SdlSurface {
    SdlDevice* owner = nullptr;
    bool front = false;
};

// Filled in stages: device_create sets the monitor, device_set_mode the window, renderer and size,
// surfaces_create the texture and back_pixels. Methods test these members to learn which stage has
// been reached.
struct SdlDevice {
    int monitor = 0;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;     // the front: what the window shows
    std::vector<uint32_t> back_pixels;  // the back buffer, kept between frames like video memory
    int32_t width = 0, height = 0;
    SdlSurface front_surface, back_surface;
};

// A windowed picture: the caller draws into `pixels`, picture_copy uploads parts into `texture`,
// and picture_show presents it. The window belongs to the parent and is never destroyed from here.
struct SdlPicture {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    bool own_renderer = false;
    SDL_Texture* texture = nullptr;
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
};

// The texture goes before the renderer because SDL frees a renderer's textures with it. Setting
// the pointers to null makes a second call harmless, as when device_release follows
// device_restore_mode. back_pixels is left alone.
void close_window(SdlDevice* d) {
    if (d->texture) SDL_DestroyTexture(d->texture);
    if (d->renderer) SDL_DestroyRenderer(d->renderer);
    if (d->window) SDL_DestroyWindow(d->window);
    d->texture = nullptr;
    d->renderer = nullptr;
    d->window = nullptr;
}

bool screenless_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // SDL gives a null name while video is not running, and that counts as screenless too.
    return !driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy");
}

// Without a screen nothing is gained from a GL renderer; the software one draws into the
// window's memory and needs no GL library.
Uint32 renderer_flags() {
    return screenless_driver() ? SDL_RENDERER_SOFTWARE : 0;
}

class SdlBackend final : public DisplayBackend {
public:
    const char* name() const override { return "sdl"; }

    int32_t enumerate(DisplayEnumReport report, void* context) override {
        // Asks for the count only while video runs; without video, or when SDL reports an error as
        // a negative count, the enumeration fails before `report` is called.
        const int count = SDL_WasInit(SDL_INIT_VIDEO) ? SDL_GetNumVideoDisplays() : 0;
        if (count < 1) return DISPLAY_E_FAIL;
        // A stop requested by the callback is not a failure, so the result is still 0.
        if (!report(nullptr, context)) return 0;
        for (int i = 0; i < count; ++i) {
            const DisplayGuid guid = guid_of_monitor(i);
            if (!report(&guid, context)) break;
        }
        return 0;
    }

    bool window_exists(uint32_t window) override { return window && SDL_GetWindowFromID(window); }

    int32_t device_create(const DisplayGuid* guid, DisplayDeviceHandle* device) override {
        // A null guid means monitor 0. A guid without the tag gives -1, and one for a monitor that
        // is now beyond SDL's count is refused by the same test.
        const int monitor = guid ? monitor_of_guid(*guid) : 0;
        if (monitor < 0 || monitor >= SDL_GetNumVideoDisplays()) return DISPLAY_E_FAIL;
        SdlDevice* d = new SdlDevice;
        d->monitor = monitor;
        // Both surfaces point back at this object, so an SdlDevice must stay at its address and
        // must not be copied. Their handles are valid until device_release.
        d->front_surface = SdlSurface{d, true};
        d->back_surface = SdlSurface{d, false};
        *device = d;
        return 0;
    }

    // Nothing to do here: the full-screen window is made in device_set_mode.
    int32_t device_set_exclusive(DisplayDeviceHandle, uint32_t, bool) override { return 0; }

    int32_t device_set_mode(DisplayDeviceHandle device, int32_t width, int32_t height, int32_t bpp) override {
        SdlDevice* d = static_cast<SdlDevice*>(device);
        // Checked before anything is closed, so a mode refused here leaves the present window and
        // texture working.
        if (bpp != 32 || width <= 0 || height <= 0) return DISPLAY_ERR_MODE;
        // The old texture goes with the old window, so after each mode change surfaces_create has
        // to run again before flip can succeed.
        close_window(d);
        // The desktop keeps its own mode; the renderer scales the mode's picture to the
        // monitor, keeping its aspect.
        d->window = SDL_CreateWindow("[ PELLORIND ]", SDL_WINDOWPOS_UNDEFINED_DISPLAY(d->monitor),
                                     SDL_WINDOWPOS_UNDEFINED_DISPLAY(d->monitor), width, height,
                                     SDL_WINDOW_FULLSCREEN_DESKTOP);
        // If the window could not be made, the renderer stays null and the next test catches both
        // failures.
        if (d->window) d->renderer = SDL_CreateRenderer(d->window, -1, renderer_flags());
        if (!d->renderer || SDL_RenderSetLogicalSize(d->renderer, width, height) != 0) {
            std::fprintf(stderr, "display: mode %dx%d on monitor %d: %s\n", width, height, d->monitor,
                         SDL_GetError());
            // Removes whatever part was made, so a failed mode leaves the device without a window
            // and surface_is_lost reports the loss.
            close_window(d);
            return DISPLAY_ERR_MODE;
        }
        d->width = width;
        d->height = height;
        return 0;
    }

    void device_restore_mode(DisplayDeviceHandle device) override {
        // Closing the window is what gives the desktop back. The device object survives and can
        // take a new mode.
        close_window(static_cast<SdlDevice*>(device));
    }
    void device_set_normal(DisplayDeviceHandle, uint32_t) override {}
    void device_release(DisplayDeviceHandle device) override {
        SdlDevice* d = static_cast<SdlDevice*>(device);
        close_window(d);
        delete d;
    }

    uint32_t device_window(DisplayDeviceHandle device) override {
        SdlDevice* d = static_cast<SdlDevice*>(device);
        // Accepts a null device, and answers 0 before a mode is set or after it is restored.
        return d && d->window ? SDL_GetWindowID(d->window) : 0;
    }

    int32_t surfaces_create(DisplayDeviceHandle device, DisplaySurfaceHandle* primary,
                            DisplaySurfaceHandle* back) override {
        SdlDevice* d = static_cast<SdlDevice*>(device);
        // A mode must have been set first: it supplies the renderer and the size used below.
        if (!d->renderer) return DISPLAY_E_FAIL;
        if (d->texture) SDL_DestroyTexture(d->texture);
        d->texture = SDL_CreateTexture(d->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                       d->width, d->height);
        if (!d->texture) return DISPLAY_E_FAIL;
        // Sizes the back buffer to the mode and clears it, also on a repeated call: 640x480 gives
        // 307200 zero pixels. Pixel pointers from an earlier surface_lock must not be used
        // afterwards.
        d->back_pixels.assign(size_t(d->width) * size_t(d->height), 0);
        *primary = &d->front_surface;
        *back = &d->back_surface;
        return 0;
    }

    int32_t surface_is_lost(DisplaySurfaceHandle surface) override {
        const SdlSurface* s = static_cast<SdlSurface*>(surface);
        // Both surfaces share one answer, as they share the window and texture. They count as lost
        // after a mode change, a restored mode or the release of the front, until surfaces_create
        // has made a new texture.
        return s->owner->window && s->owner->texture ? 0 : DISPLAY_ERR_SURFACE_LOST;
    }
    int32_t surface_restore(DisplaySurfaceHandle) override { return 0; }

    int32_t surface_lock(DisplaySurfaceHandle surface, uint32_t** pixels, int32_t* pitch) override {
        SdlSurface* s = static_cast<SdlSurface*>(surface);
        // Only the back buffer can be locked; the front is a texture with no pixels in memory
        // here. The lock also fails before surfaces_create and after the back has been released.
        if (s->front || s->owner->back_pixels.empty()) return DISPLAY_E_FAIL;
        *pixels = s->owner->back_pixels.data();
        *pitch = s->owner->width * 4;
        return 0;
    }
    void surface_unlock(DisplaySurfaceHandle) override {}

    // Frees the contents only, because the handle is a member of the device. Releasing the same
    // surface twice does no harm.
    void surface_release(DisplaySurfaceHandle surface) override {
        SdlSurface* s = static_cast<SdlSurface*>(surface);
        if (s->front) {
            if (s->owner->texture) SDL_DestroyTexture(s->owner->texture);
            s->owner->texture = nullptr;
        } else {
            // Swapping with an empty vector gives the memory back, whereas clear() would keep the
            // capacity. Lock and flip then see an empty buffer and fail.
            std::vector<uint32_t>().swap(s->owner->back_pixels);
        }
    }

    void wait_vertical_blank(DisplayDeviceHandle) override {}  // the frame limiter paces frames

    int32_t flip(DisplaySurfaceHandle primary, DisplaySurfaceHandle) override {
        // The device is reached through the front handle, so the back handle is not needed.
        SdlDevice* d = static_cast<SdlSurface*>(primary)->owner;
        if (!d->texture || d->back_pixels.empty()) return DISPLAY_E_FAIL;
        // Uploads the whole frame, with the pitch in bytes. back_pixels keeps its contents, so the
        // next frame starts from the picture just shown.
        SDL_UpdateTexture(d->texture, nullptr, d->back_pixels.data(), d->width * 4);
        // Clearing first paints the bars that the logical size leaves when mode and monitor differ
        // in aspect.
        SDL_RenderClear(d->renderer);
        SDL_RenderCopy(d->renderer, d->texture, nullptr, nullptr);
        SDL_RenderPresent(d->renderer);
        return 0;
    }
    bool devices_shown() override { return true; }

    int32_t picture_create(uint32_t parent, int32_t width, int32_t height, DisplaySurfaceHandle* picture,
                           uint32_t** pixels) override {
        SDL_Window* window = parent ? SDL_GetWindowFromID(parent) : nullptr;
        if (!window || width <= 0 || height <= 0) return DISPLAY_E_FAIL;
        SdlPicture* p = new SdlPicture;
        p->window = window;
        // SDL allows one renderer per window, so one that exists already is borrowed. own_renderer
        // records whether picture_destroy has to destroy it.
        p->renderer = SDL_GetRenderer(window);
        if (!p->renderer) {
            p->renderer = SDL_CreateRenderer(window, -1, renderer_flags());
            p->own_renderer = p->renderer != nullptr;
        }
        if (p->renderer)
            p->texture = SDL_CreateTexture(p->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                           width, height);
        // Catches a missing renderer as well as a failed texture. The error text is read before
        // the cleanup, and picture_destroy copes with a half-built picture.
        if (!p->texture) {
            std::fprintf(stderr, "display: windowed picture: %s\n", SDL_GetError());
            picture_destroy(p);
            return DISPLAY_E_FAIL;
        }
        // The size never changes after this, so the pointer handed out below stays valid until
        // picture_destroy.
        p->pixels.assign(size_t(width) * size_t(height), 0);
        p->width = width;
        p->height = height;
        *picture = p;
        *pixels = p->pixels.data();
        return 0;
    }

    void picture_copy(DisplaySurfaceHandle picture, int32_t x, int32_t y, int32_t w, int32_t h) override {
        SdlPicture* p = static_cast<SdlPicture*>(picture);
        // A rectangle that reaches outside is dropped whole, not clipped: in a picture 320 wide, x
        // 300 with w 40 ends at 340 and copies nothing.
        if (x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > p->width || y + h > p->height) return;
        const SDL_Rect rect{x, y, w, h};
        // Starts at the rectangle's first pixel and steps by full picture rows: at width 320, x 10
        // and y 2 begin 650 pixels in, with a pitch of 1280 bytes. This changes the texture only;
        // the window follows at picture_show.
        SDL_UpdateTexture(p->texture, &rect, p->pixels.data() + size_t(y) * p->width + x, p->width * 4);
    }

    bool picture_visible(DisplaySurfaceHandle picture) override {
        const SdlPicture* p = static_cast<const SdlPicture*>(picture);
        return p && p->window && !(SDL_GetWindowFlags(p->window) & (SDL_WINDOW_HIDDEN | SDL_WINDOW_MINIMIZED));
    }

    void picture_show(DisplaySurfaceHandle picture) override {
        SdlPicture* p = static_cast<SdlPicture*>(picture);
        // Draws the whole texture at the window's top left in the picture's own size, so parts not
        // copied in this pass show what earlier copies left there.
        const SDL_Rect rect{0, 0, p->width, p->height};
        SDL_RenderCopy(p->renderer, p->texture, nullptr, &rect);
        SDL_RenderPresent(p->renderer);
    }

    void picture_destroy(DisplaySurfaceHandle picture) override {
        SdlPicture* p = static_cast<SdlPicture*>(picture);
        // Null is ignored. Otherwise the texture goes first, then the renderer if this picture
        // made it; a borrowed one stays with its window.
        if (!p) return;
        if (p->texture) SDL_DestroyTexture(p->texture);
        if (p->own_renderer) SDL_DestroyRenderer(p->renderer);
        delete p;
    }

    void cursor_show(bool show) override { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }
    // SDL's capture call takes no window, so the id is unused.
    void mouse_capture(uint32_t, bool on) override { SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE); }
    void window_focus(uint32_t window) override {
        // An id whose window is gone yields null and the request is dropped; the other window
        // calls below do the same.
        if (SDL_Window* w = SDL_GetWindowFromID(window)) SDL_SetWindowInputFocus(w);
    }
    void window_raise(uint32_t window) override {
        if (SDL_Window* w = SDL_GetWindowFromID(window)) SDL_RaiseWindow(w);
    }
    void window_set_title(uint32_t window, const char* title) override {
        if (SDL_Window* w = SDL_GetWindowFromID(window)) SDL_SetWindowTitle(w, title);
    }
    void window_hide(uint32_t window) override {
        if (SDL_Window* w = SDL_GetWindowFromID(window)) SDL_HideWindow(w);
    }
    void message_box(const char* text, const char* caption) override {
        // Without a screen a box would either fail or wait for a click nobody can give.
        if (screenless_driver() ||
            SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr) != 0)
            print_box(text, caption);
    }
};

// ---- Headless: two monitors that exist only in memory ----
constexpr int HEADLESS_MONITORS = 2;

// Serves as front, as back buffer and as windowed picture, with rows packed at width * 4 bytes.
struct MemorySurface {
    std::vector<uint32_t> pixels;
    int32_t width = 0, height = 0;
};

// Owns both surfaces. They are null until surfaces_create, and the size is zero until a mode is
// set.
struct MemoryDevice {
    int32_t width = 0, height = 0;
    MemorySurface* front = nullptr;
    MemorySurface* back = nullptr;
};

class HeadlessBackend final : public DisplayBackend {
public:
    const char* name() const override { return "headless"; }

    int32_t enumerate(DisplayEnumReport report, void* context) override {
        if (!report(nullptr, context)) return 0;
        for (int i = 0; i < HEADLESS_MONITORS; ++i) {
            const DisplayGuid guid = guid_of_monitor(i);
            if (!report(&guid, context)) break;
        }
        return 0;
    }
    // There is no window to lose: any handle will do.
    bool window_exists(uint32_t) override { return true; }

    int32_t device_create(const DisplayGuid* guid, DisplayDeviceHandle* device) override {
        // Uses the same guids as the SDL backend, so null or monitor 0 and 1 are accepted and the
        // rest refused.
        const int monitor = guid ? monitor_of_guid(*guid) : 0;
        if (monitor < 0 || monitor >= HEADLESS_MONITORS) return DISPLAY_E_FAIL;
        *device = new MemoryDevice;
        return 0;
    }
    int32_t device_set_exclusive(DisplayDeviceHandle, uint32_t, bool) override { return 0; }
    int32_t device_set_mode(DisplayDeviceHandle device, int32_t width, int32_t height, int32_t bpp) override {
        // Refuses the same arguments as the SDL backend, so callers meet the same rule without a
        // screen.
        if (bpp != 32 || width <= 0 || height <= 0) return DISPLAY_ERR_MODE;
        MemoryDevice* d = static_cast<MemoryDevice*>(device);
        d->width = width;
        d->height = height;
        return 0;
    }
    void device_restore_mode(DisplayDeviceHandle) override {}
    void device_set_normal(DisplayDeviceHandle, uint32_t) override {}
    void device_release(DisplayDeviceHandle device) override {
        MemoryDevice* d = static_cast<MemoryDevice*>(device);
        // Surface handles end with the device; deleting null covers a device that never got
        // surfaces.
        delete d->front;
        delete d->back;
        delete d;
    }
    uint32_t device_window(DisplayDeviceHandle) override { return 0; }

    int32_t surfaces_create(DisplayDeviceHandle device, DisplaySurfaceHandle* primary,
                            DisplaySurfaceHandle* back) override {
        MemoryDevice* d = static_cast<MemoryDevice*>(device);
        if (d->width <= 0 || d->height <= 0) return DISPLAY_E_FAIL;
        // A repeated call replaces the old pair, so earlier handles and pixel pointers are invalid
        // from here on. The new pixels start at zero.
        delete d->front;
        delete d->back;
        d->front = new MemorySurface{std::vector<uint32_t>(size_t(d->width) * size_t(d->height)), d->width,
                                     d->height};
        d->back = new MemorySurface{std::vector<uint32_t>(size_t(d->width) * size_t(d->height)), d->width,
                                    d->height};
        *primary = d->front;
        *back = d->back;
        return 0;
    }
    int32_t surface_is_lost(DisplaySurfaceHandle) override { return 0; }
    int32_t surface_restore(DisplaySurfaceHandle) override { return 0; }
    int32_t surface_lock(DisplaySurfaceHandle surface, uint32_t** pixels, int32_t* pitch) override {
        MemorySurface* s = static_cast<MemorySurface*>(surface);
        *pixels = s->pixels.data();
        *pitch = s->width * 4;
        return 0;
    }
    void surface_unlock(DisplaySurfaceHandle) override {}
    // The device owns both surfaces and frees them with itself.
    void surface_release(DisplaySurfaceHandle) override {}
    void wait_vertical_blank(DisplayDeviceHandle) override {}
    int32_t flip(DisplaySurfaceHandle primary, DisplaySurfaceHandle back) override {
        // Exchanges the storage without copying. The handles stay valid, but a pixel pointer
        // locked before the flip now belongs to the front, so lock again. The back then holds the
        // previous front picture, unlike the SDL backend, where it keeps the frame just shown.
        static_cast<MemorySurface*>(primary)->pixels.swap(static_cast<MemorySurface*>(back)->pixels);
        return 0;
    }
    bool devices_shown() override { return false; }

    int32_t picture_create(uint32_t, int32_t width, int32_t height, DisplaySurfaceHandle* picture,
                           uint32_t** pixels) override {
        if (width <= 0 || height <= 0) return DISPLAY_E_FAIL;
        // The parent is not looked at. The caller gets real memory to draw into, which
        // picture_destroy frees.
        MemorySurface* s =
            new MemorySurface{std::vector<uint32_t>(size_t(width) * size_t(height)), width, height};
        *picture = s;
        *pixels = s->pixels.data();
        return 0;
    }
    void picture_copy(DisplaySurfaceHandle, int32_t, int32_t, int32_t, int32_t) override {}
    void picture_show(DisplaySurfaceHandle) override {}
    bool picture_visible(DisplaySurfaceHandle) override { return false; }
    void picture_destroy(DisplaySurfaceHandle picture) override {
        delete static_cast<MemorySurface*>(picture);
    }

    void cursor_show(bool) override {}
    void mouse_capture(uint32_t, bool) override {}
    void window_focus(uint32_t) override {}
    void window_raise(uint32_t) override {}
    void window_set_title(uint32_t, const char*) override {}
    void window_hide(uint32_t) override {}
    void message_box(const char* text, const char* caption) override { print_box(text, caption); }
};
}  // namespace

DisplayBackend* display_backend_sdl() {
    // Made at the first call; every later call returns the same object.
    static DisplayBackend* backend = new SdlBackend;  // lives until the process ends
    return backend;
}

DisplayBackend* display_backend_headless() {
    static DisplayBackend* backend = new HeadlessBackend;
    return backend;
}

namespace {
// These two record what display_sdl_available took, so that display_sdl_release gives back just
// that.
bool video_started_here = false;
bool gl_library_kept = false;
}  // namespace

bool display_sdl_available() {
    // Video that is already running is used as it is and the flag stays false, so the release will
    // not stop it.
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "display: no video: %s\n", SDL_GetError());
            return false;
        }
        video_started_here = true;
    }
    // Failing here leaves a subsystem started above running; display_sdl_release still stops it.
    if (SDL_GetNumVideoDisplays() < 1) {
        std::fprintf(stderr, "display: no monitor: %s\n", SDL_GetError());
        return false;
    }
    // Renderers load the GL driver with their first window and unload it with the last one;
    // keeping it loaded spares a reload at every recreation of the displays. Without GL the
    // software renderer is used and this fails harmlessly.
    if (!gl_library_kept) gl_library_kept = SDL_GL_LoadLibrary(nullptr) == 0;
    return true;
}

bool display_sdl_screenless() {
    // screenless_driver also answers true when video is not running, so that case is ruled out
    // first.
    return SDL_WasInit(SDL_INIT_VIDEO) && screenless_driver();
}

void display_sdl_release() {
    // The GL library is unloaded while video still runs, because SDL does it through the video
    // driver. Clearing both flags makes a second release do nothing and lets display_sdl_available
    // start over.
    if (gl_library_kept) SDL_GL_UnloadLibrary();
    gl_library_kept = false;
    if (!video_started_here) return;
    video_started_here = false;
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
