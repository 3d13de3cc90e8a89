// The shell's windows over SDL video, their owner thread and its event pump.
#include "platform/window.h"

#include <SDL.h>
#include <dlfcn.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace {
// Set after SDL video has come up and cleared by window_system_stop. Atomic because threads other
// than the owner read it without a lock before they call into SDL.
std::atomic<bool> video_running{false};

// ---- Ownership and requests ----
struct Request {
    void (*fn)(void*);
    void* arg;
    bool done;
};

std::mutex request_mutex;
std::condition_variable request_cv;  // a request arrived, or one was done
std::deque<Request*> requests;       // guarded by request_mutex
bool owner_active = false;           // guarded by request_mutex
std::thread::id owner_id;            // guarded by request_mutex

// The pump pause: the owner pumps only while it holds it.
std::mutex pump_mutex;
// How many pauses this thread has nested. Being thread-local it needs no lock, and a value above 0
// means that this thread holds pump_mutex.
thread_local int pause_depth = 0;

// ---- Posted titles and pictures ----
struct PostedPicture {
    std::vector<uint32_t> pixels;
    int32_t w = 0, h = 0;
};
// Each map has one slot per window id, so a newer title or picture replaces one that was not yet
// applied.
std::mutex post_mutex;
std::map<uint32_t, std::string> posted_titles;      // guarded by post_mutex
std::map<uint32_t, PostedPicture> posted_pictures;  // guarded by post_mutex

uint32_t held_buttons = 0;  // owner: mouse buttons held, as the events told

// ---- Injected events ----
std::mutex inject_mutex;
// Injected modifiers and buttons are tracked apart from held_buttons, because injecting threads
// change them while held_buttons belongs to the owner.
uint16_t injected_mods = KMOD_NONE;  // guarded by inject_mutex: modifier keys injected down
uint32_t injected_buttons = 0;       // guarded by inject_mutex: SDL button mask injected down
// The marker event that tells an injecting thread how far the pump has come: registered once
// by window_system_start; its user code is the marker's serial.
std::atomic<uint32_t> marker_type{0};
// Atomic because window_keyboard_focus reads it without taking inject_mutex.
std::atomic<uint32_t> injected_window{0};  // the window the latest injected event went to
std::mutex marker_mutex;
std::condition_variable marker_cv;  // a marker was taken
// Serials may wrap around, so they are compared by the sign of their difference and not with < or
// >.
uint32_t markers_sent = 0;          // guarded by marker_mutex
uint32_t markers_taken = 0;         // guarded by marker_mutex

bool unowned() {
    std::lock_guard<std::mutex> hold(request_mutex);
    return !owner_active;
}

// Gives null for id 0, for stopped video and for an id SDL does not know. Posts and requests that
// reach an already closed window therefore do nothing.
SDL_Window* window_of(uint32_t id) {
    return id && video_running.load() ? SDL_GetWindowFromID(id) : nullptr;
}

void apply_title(uint32_t id, const char* title) {
    if (SDL_Window* w = window_of(id)) SDL_SetWindowTitle(w, title);
}

void draw_picture(uint32_t id, const PostedPicture& picture) {
    SDL_Window* window = window_of(id);
    if (!window || picture.w <= 0 || picture.h <= 0) return;
    SDL_Surface* target = SDL_GetWindowSurface(window);
    if (!target) return;
    // The surface wraps the picture's own pixels without copying them, so the picture must outlive
    // it. The pitch is in bytes: a picture 640 pixels wide has rows of 640 * 4 = 2560 bytes.
    SDL_Surface* source =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<uint32_t*>(picture.pixels.data()), picture.w, picture.h,
                                           32, picture.w * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!source) return;
    // Null rectangles stretch the whole picture over the whole window. Only the source is freed
    // afterwards, since the target surface belongs to the window.
    SDL_BlitScaled(source, nullptr, target, nullptr);
    SDL_FreeSurface(source);
    SDL_UpdateWindowSurface(window);
}

// Swaps both maps out under the lock and makes the SDL calls after releasing it, so that a thread
// posting a title or picture never waits for drawing.
void apply_posts() {
    std::map<uint32_t, std::string> titles;
    std::map<uint32_t, PostedPicture> pictures;
    {
        std::lock_guard<std::mutex> hold(post_mutex);
        titles.swap(posted_titles);
        pictures.swap(posted_pictures);
    }
    for (const auto& [id, title] : titles) apply_title(id, title.c_str());
    for (const auto& [id, picture] : pictures) draw_picture(id, picture);
}

void run_requests() {
    std::unique_lock<std::mutex> lock(request_mutex);
    while (!requests.empty()) {
        Request* request = requests.front();
        requests.pop_front();
        // The lock is dropped while the request runs: other threads can queue more meanwhile, and
        // a request that itself calls window_run_on_owner can take this non-recursive mutex. The
        // loop then also serves what arrived in between.
        lock.unlock();
        request->fn(request->arg);
        lock.lock();
        // Set under the lock, so the waiting caller can't miss it between its check and its wait.
        // The caller can't return and destroy the request before the lock is released again.
        request->done = true;
        request_cv.notify_all();
    }
}

bool screenless_driver() {
    const char* driver = SDL_GetCurrentVideoDriver();
    // A null driver counts as screenless and is tested first, because strcmp must not be given
    // null.
    return !driver || !std::strcmp(driver, "offscreen") || !std::strcmp(driver, "dummy");
}

uint32_t button_bit(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return PLATFORM_BUTTON_LEFT;
        case SDL_BUTTON_RIGHT: return PLATFORM_BUTTON_RIGHT;
        case SDL_BUTTON_MIDDLE: return PLATFORM_BUTTON_MIDDLE;
        // Further buttons, such as the side buttons, give 0, and translate then drops their
        // events.
        default: return 0;
    }
}

// SDL's mask and the shell's bits differ, so the bits are mapped one by one. Middle and right held
// is 2 | 4 = 6 in SDL's mask and becomes 0x10 | 2 = 0x12 here.
uint32_t buttons_of_state(uint32_t state) {
    uint32_t bits = 0;
    if (state & SDL_BUTTON_LMASK) bits |= PLATFORM_BUTTON_LEFT;
    if (state & SDL_BUTTON_RMASK) bits |= PLATFORM_BUTTON_RIGHT;
    if (state & SDL_BUTTON_MMASK) bits |= PLATFORM_BUTTON_MIDDLE;
    return bits;
}

// One SDL event in the shell's terms; false for events the shell does not use.
bool translate(const SDL_Event& e, PlatformEvent& out) {
    // Clears whatever the caller's event held before, so fields that a kind does not use read as
    // their defaults.
    out = PlatformEvent{};
    switch (e.type) {
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            out.kind = PlatformEventKind::key;
            out.window = e.key.windowID;
            out.scancode = e.key.keysym.scancode;
            out.down = e.type == SDL_KEYDOWN ? 1 : 0;
            out.repeat = e.key.repeat ? 1 : 0;
            out.alt = (e.key.keysym.mod & KMOD_ALT) ? 1 : 0;
            return true;
        case SDL_MOUSEMOTION:
            out.kind = PlatformEventKind::mouse_move;
            out.window = e.motion.windowID;
            out.x = e.motion.x;
            out.y = e.motion.y;
            // Motion carries the full button state, so it replaces held_buttons and corrects any
            // press or release that was missed.
            held_buttons = buttons_of_state(e.motion.state);
            out.buttons = held_buttons;
            return true;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            const uint32_t bit = button_bit(e.button.button);
            if (!bit) return false;
            const bool down = e.type == SDL_MOUSEBUTTONDOWN;
            // A button event names only its own button, so the held set is worked out step by
            // step. With left held (1), pressing right gives 1 | 2 = 3, and releasing left then
            // gives 3 & ~1 = 2.
            held_buttons = down ? (held_buttons | bit) : (held_buttons & ~bit);
            out.kind = down ? PlatformEventKind::mouse_down : PlatformEventKind::mouse_up;
            out.window = e.button.windowID;
            out.button = bit;
            out.clicks = e.button.clicks;
            out.x = e.button.x;
            out.y = e.button.y;
            out.buttons = held_buttons;
            return true;
        }
        case SDL_MOUSEWHEEL: {
            // A purely horizontal scroll has y = 0 and is passed over.
            if (e.wheel.y == 0) return false;
            // A flipped wheel reports its values negated, so they are turned back: a flipped y of
            // -2 becomes 2 notches and then 2 * 120 = 240.
            const int32_t notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
            out.kind = PlatformEventKind::wheel;
            out.window = e.wheel.windowID;
            out.wheel = notches * 120;
            out.buttons = held_buttons;
            return true;
        }
        case SDL_WINDOWEVENT:
            out.window = e.window.windowID;
            switch (e.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED: out.kind = PlatformEventKind::focus_gained; return true;
                case SDL_WINDOWEVENT_FOCUS_LOST: {
                    out.kind = PlatformEventKind::focus_lost;
                    // By the time the event is taken SDL knows where the focus went.
                    SDL_Window* focus = SDL_GetKeyboardFocus();
                    const uint32_t to = focus ? SDL_GetWindowID(focus) : 0;
                    // Focus that SDL still reports on the losing window itself is given as 0, so
                    // the event never names its own window as the new holder.
                    out.focus_to = to == out.window ? 0 : to;
                    return true;
                }
                case SDL_WINDOWEVENT_RESTORED: out.kind = PlatformEventKind::restored; return true;
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_MOVED: out.kind = PlatformEventKind::exposed; return true;
                case SDL_WINDOWEVENT_CLOSE: out.kind = PlatformEventKind::close; return true;
                default: return false;
            }
        case SDL_DROPFILE:
            out.kind = PlatformEventKind::drop;
            out.window = e.drop.windowID;
            if (e.drop.file) {
                out.path = e.drop.file;
                // SDL allocates the file name and leaves it to the receiver to free, so it is
                // copied into the event first.
                SDL_free(e.drop.file);
            }
            return true;
        case SDL_QUIT: out.kind = PlatformEventKind::quit; return true;
        default: return false;
    }
}

struct OpenCall {
    const char* title;
    int32_t x, y, w, h;
    uint32_t flags;
    uint32_t id;
};

// Runs as a request. The new id goes back through the call's id field, which keeps its initial 0
// when video is not running or the window can't be made.
void open_on_owner(void* arg) {
    OpenCall& c = *static_cast<OpenCall*>(arg);
    if (!video_running.load()) return;
    Uint32 sdl_flags = (c.flags & WINDOW_SHOWN) ? SDL_WINDOW_SHOWN : SDL_WINDOW_HIDDEN;
    if (c.flags & WINDOW_BORDERLESS) sdl_flags |= SDL_WINDOW_BORDERLESS;
    if (c.flags & WINDOW_TOPMOST) sdl_flags |= SDL_WINDOW_ALWAYS_ON_TOP;
    if (c.flags & WINDOW_NO_TASKBAR) sdl_flags |= SDL_WINDOW_SKIP_TASKBAR;
    const int x = (c.flags & WINDOW_CENTRED) ? int(SDL_WINDOWPOS_CENTERED) : c.x;
    const int y = (c.flags & WINDOW_CENTRED) ? int(SDL_WINDOWPOS_CENTERED) : c.y;
    // A width or height of zero or less is raised to 1, so such a size still opens a window.
    SDL_Window* window = SDL_CreateWindow(c.title, x, y, c.w > 0 ? c.w : 1, c.h > 0 ? c.h : 1, sdl_flags);
    if (!window) {
        std::fprintf(stderr, "window: can't open \"%s\": %s\n", c.title, SDL_GetError());
        return;
    }
    c.id = SDL_GetWindowID(window);
}

struct PlaceCall {
    uint32_t window;
    int32_t w, h;
    bool centred, topmost;
};

void place_on_owner(void* arg) {
    const PlaceCall& c = *static_cast<PlaceCall*>(arg);
    SDL_Window* window = window_of(c.window);
    if (!window) return;
    // Unless both sizes are positive the window keeps the size it has. Resizing comes before
    // centring, so that the centre is worked out from the new size.
    if (c.w > 0 && c.h > 0) SDL_SetWindowSize(window, c.w, c.h);
    if (c.centred) SDL_SetWindowPosition(window, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED);
    SDL_SetWindowAlwaysOnTop(window, c.topmost ? SDL_TRUE : SDL_FALSE);
    // SDL raises only windows that are shown, so showing comes first.
    SDL_ShowWindow(window);
    SDL_RaiseWindow(window);
}

void close_on_owner(void* arg) {
    const uint32_t id = *static_cast<uint32_t*>(arg);
    if (SDL_Window* window = window_of(id)) SDL_DestroyWindow(window);
    // Drops posts still waiting for the closed window, so they don't stay in the maps until the
    // next serve.
    std::lock_guard<std::mutex> hold(post_mutex);
    posted_titles.erase(id);
    posted_pictures.erase(id);
}

void raise_on_owner(void* arg) {
    if (SDL_Window* window = window_of(*static_cast<uint32_t*>(arg))) SDL_RaiseWindow(window);
}

void hide_on_owner(void* arg) {
    if (SDL_Window* window = window_of(*static_cast<uint32_t*>(arg))) SDL_HideWindow(window);
}

void cursor_on_owner(void* arg) {
    if (video_running.load()) SDL_ShowCursor(*static_cast<bool*>(arg) ? SDL_ENABLE : SDL_DISABLE);
}
// ---- The display's connection lost ----
std::atomic<void (*)()> display_lost{nullptr};
// Xlib's handler type; the display it passes is opaque here.
using IoErrorHandler = int (*)(void* display);
std::atomic<IoErrorHandler> earlier_io_handler{nullptr};

// Called by Xlib. The shell's callback goes first because the earlier handler may end the process
// and never return. When there is no earlier handler, returning lets Xlib exit the process itself.
int on_display_io_error(void* display) {
    if (void (*lost)() = display_lost.load()) lost();
    if (IoErrorHandler earlier = earlier_io_handler.load()) return earlier(display);
    return 0;
}

// The handler goes into the libX11 that SDL's X11 driver already loaded; it is process-wide,
// so GL's calls on the same display reach it too.
void watch_display_connection() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return;
    // RTLD_NOLOAD only gives a handle when the library is already in the process, so this never
    // loads a second copy. The dlclose below drops just this reference.
    void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
    if (!x11) return;
    using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler);
    if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
        const IoErrorHandler earlier = set(on_display_io_error);
        // When video is started again, the handler found in place may be this one. Storing it as
        // the earlier one would make on_display_io_error call itself without end.
        if (earlier != on_display_io_error) earlier_io_handler = earlier;
    }
    dlclose(x11);
}
}  // namespace

void window_on_display_lost(void (*lost)()) { display_lost = lost; }


// ---- start and stop ----

bool window_system_start(bool& headless) {
    // SDL picks its driver while it initialises, so the variable has to be set before
    // SDL_InitSubSystem; the retry below follows the same order.
    if (headless) setenv("SDL_VIDEODRIVER", "offscreen", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        if (headless) {
            std::fprintf(stderr, "window: no offscreen video: %s\n", SDL_GetError());
            return false;
        }
        std::fprintf(stderr, "window: no screen (%s): running headless\n", SDL_GetError());
        headless = true;
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            std::fprintf(stderr, "window: no offscreen video: %s\n", SDL_GetError());
            return false;
        }
    }
    // Keys arrive as key events; text input would only bring an input method along.
    SDL_StopTextInput();
    watch_display_connection();
    if (marker_type.load() == 0) {
        const Uint32 type = SDL_RegisterEvents(1);
        // When no event type is left the marker type stays 0, and window_inject_sync then returns
        // at once without waiting.
        if (type != static_cast<Uint32>(-1)) marker_type = type;
    }
    // Starts from the buttons already held, so that events arriving before the first motion carry
    // the right set.
    held_buttons = buttons_of_state(SDL_GetMouseState(nullptr, nullptr));
    // Video is marked as running before ownership is published. A request served as soon as there
    // is an owner would otherwise find video stopped and do nothing.
    video_running = true;
    std::lock_guard<std::mutex> hold(request_mutex);
    owner_active = true;
    owner_id = std::this_thread::get_id();
    return true;
}

void window_system_stop() {
    {
        WindowPumpPause pause;
        // Requests already queued run while their windows and video still exist, so their callers
        // are released and get real results.
        run_requests();
    }
    {
        std::lock_guard<std::mutex> hold(request_mutex);
        // From here on calls no longer queue: window_run_on_owner runs them on the calling thread.
        owner_active = false;
    }
    {
        std::lock_guard<std::mutex> hold(post_mutex);
        posted_titles.clear();
        posted_pictures.clear();
    }
    // The exchange makes a repeated stop harmless: only the call that finds the flag set gives up
    // the video subsystem, matching the one successful start.
    if (video_running.exchange(false)) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool window_system_running() {
    return video_running.load();
}

void window_thread_end() {
    SDL_TLSCleanup();
}

// ---- serving ----

void window_owner_serve() {
    WindowPumpPause pause;
    run_requests();
    apply_posts();
}

void window_owner_wait(int ms) {
    {
        std::unique_lock<std::mutex> lock(request_mutex);
        // Only a queued request ends the wait early. Posting a title or picture does not notify,
        // so a post made during the wait is applied when the time runs out or a request arrives.
        request_cv.wait_for(lock, std::chrono::milliseconds(ms), [] { return !requests.empty(); });
    }
    window_owner_serve();
}

bool window_owner_try_wait(int ms) {
    {
        std::unique_lock<std::mutex> lock(request_mutex);
        request_cv.wait_for(lock, std::chrono::milliseconds(ms), [] { return !requests.empty(); });
    }
    // The pause is tried after the wait, with request_mutex already released. On false, requests
    // and posts stay queued for a later serve; true means that a serve took place, even if nothing
    // was waiting.
    WindowPumpPause pause(std::try_to_lock);
    if (!pause.held()) return false;
    run_requests();
    apply_posts();
    return true;
}

void window_run_on_owner(void (*fn)(void*), void* arg) {
    std::unique_lock<std::mutex> lock(request_mutex);
    // A thread that is the owner, or that holds the pause, must not queue and wait. The owner
    // would wait for itself, and a pause holder would wait for an owner that is blocked on
    // pump_mutex.
    const bool direct = !owner_active || owner_id == std::this_thread::get_id() || pause_depth > 0;
    if (direct) {
        // Released before the pause is taken, since serving takes the two in the opposite order
        // and both threads could block. It also lets fn make further calls into here.
        lock.unlock();
        WindowPumpPause pause;
        fn(arg);
        return;
    }
    Request request{fn, arg, false};
    requests.push_back(&request);
    // The owner and the waiting callers share this condition variable. Waking just one thread
    // might wake a caller whose request is not done and leave the owner asleep.
    request_cv.notify_all();
    request_cv.wait(lock, [&] { return request.done; });
}

WindowPumpPause::WindowPumpPause() {
    // Only the outermost pause locks, because std::mutex can't be locked twice by one thread.
    // Nested pauses just count: 0 to 1 locks, 1 to 2 does not.
    if (pause_depth++ == 0) pump_mutex.lock();
}

WindowPumpPause::WindowPumpPause(std::try_to_lock_t) {
    // A thread that already holds the pause succeeds through its depth, without calling try_lock
    // on a mutex it owns, which is undefined behaviour.
    held_ = pause_depth > 0 || pump_mutex.try_lock();
    if (held_) ++pause_depth;
}

WindowPumpPause::~WindowPumpPause() {
    // A pause that was not obtained changed neither the count nor the mutex, so the held_ test
    // comes first and skips both.
    if (held_ && --pause_depth == 0) pump_mutex.unlock();
}

// ---- windows ----

uint32_t window_open(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags) {
    // The call can live on the stack because window_run_on_owner returns only after open_on_owner
    // has run.
    OpenCall call{title ? title : "", x, y, w, h, flags, 0};
    window_run_on_owner(open_on_owner, &call);
    return call.id;
}

void window_close(uint32_t window) {
    if (window) window_run_on_owner(close_on_owner, &window);
}

void window_place(uint32_t window, int32_t w, int32_t h, bool centred, bool topmost) {
    PlaceCall call{window, w, h, centred, topmost};
    window_run_on_owner(place_on_owner, &call);
}

void window_raise(uint32_t window) {
    window_run_on_owner(raise_on_owner, &window);
}

void window_hide(uint32_t window) {
    if (window) window_run_on_owner(hide_on_owner, &window);
}

void window_cursor_show(bool show) {
    window_run_on_owner(cursor_on_owner, &show);
}

void window_set_title(uint32_t window, const char* title) {
    if (!window || !title) return;
    // Posted even on the owner: a title may be set under the log's lock, and taking the
    // pump pause there would invert the order in which the core thread takes the two.
    if (unowned()) {
        apply_title(window, title);
        return;
    }
    std::lock_guard<std::mutex> hold(post_mutex);
    posted_titles[window] = title;
}

void window_post_picture(uint32_t window, const uint32_t* pixels, int32_t w, int32_t h) {
    if (!window || !pixels || w <= 0 || h <= 0) return;
    PostedPicture picture;
    // The pixels are copied, so the caller may reuse its buffer on return. The count is worked out
    // in 64 bits: 50000 x 50000 is 2,500,000,000, more than an int32_t holds. Copying before
    // post_mutex is taken keeps the lock short.
    picture.pixels.assign(pixels, pixels + int64_t{w} * h);
    picture.w = w;
    picture.h = h;
    if (unowned()) {
        WindowPumpPause pause;
        draw_picture(window, picture);
        return;
    }
    std::lock_guard<std::mutex> hold(post_mutex);
    posted_pictures[window] = std::move(picture);
}

bool window_desktop_size(int32_t& w, int32_t& h) {
    if (!video_running.load()) return false;
    SDL_DisplayMode mode;
    // On failure w and h are left as the caller set them.
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) return false;
    w = mode.w;
    h = mode.h;
    return true;
}

uint32_t window_keyboard_focus() {
    if (!video_running.load()) return 0;
    SDL_Window* focus = SDL_GetKeyboardFocus();
    if (focus) return SDL_GetWindowID(focus);
    // Without a screen no window ever gets the keyboard and no other program can hold it: the
    // window that scripted input goes to has it, as a user typing into it would give it.
    return screenless_driver() ? injected_window.load() : 0;
}

void window_message_box(const char* text, const char* caption) {
    // The text is logged before the screen is checked, so it is kept even when no box can be
    // shown.
    std::fprintf(stderr, "%s: %s\n", caption ? caption : "", text ? text : "");
    // Without a screen a box would fail or wait for a click nobody can give.
    if (!video_running.load() || screenless_driver()) return;
    SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption, text, nullptr);
}

// ---- events ----

bool window_poll(PlatformEvent& event) {
    if (!video_running.load()) return false;
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
        // Markers are consumed here and never reach the shell. The test against 0 keeps an
        // unregistered marker type from matching an event of type 0.
        if (e.type != 0 && e.type == marker_type.load()) {
            std::lock_guard<std::mutex> hold(marker_mutex);
            const uint32_t serial = static_cast<uint32_t>(e.user.code);
            // Moves forward only. After wrapping, serial 1 against 0xFFFFFFFF gives a difference
            // of 2, which still counts as newer.
            if (static_cast<int32_t>(serial - markers_taken) > 0) markers_taken = serial;
            marker_cv.notify_all();
            continue;
        }
        if (translate(e, event)) return true;
    }
    return false;
}

// ---- scripted input ----

namespace {
// Left and right keys have separate bits, so releasing left Shift while right Shift is down still
// leaves Shift held. Other keys give no bits and leave the injected state unchanged.
uint16_t modifier_of(SDL_Scancode scancode) {
    switch (scancode) {
        case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
        case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
        case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
        case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
        case SDL_SCANCODE_LALT: return KMOD_LALT;
        case SDL_SCANCODE_RALT: return KMOD_RALT;
        case SDL_SCANCODE_LGUI: return KMOD_LGUI;
        case SDL_SCANCODE_RGUI: return KMOD_RGUI;
        default: return KMOD_NONE;
    }
}

// Takes exactly one button: a combination such as left and right together (3) gives 0 and is
// refused.
uint8_t sdl_button_of(uint32_t bit) {
    switch (bit) {
        case PLATFORM_BUTTON_LEFT: return SDL_BUTTON_LEFT;
        case PLATFORM_BUTTON_RIGHT: return SDL_BUTTON_RIGHT;
        case PLATFORM_BUTTON_MIDDLE: return SDL_BUTTON_MIDDLE;
        default: return 0;
    }
}

// The SDL event for `in`, with the injected modifiers and buttons brought up to date; false
// for an event that cannot be injected. Caller holds inject_mutex.
bool injected_event(const PlatformEvent& in, SDL_Event& e) {
    e = SDL_Event{};
    switch (in.kind) {
        case PlatformEventKind::key: {
            if (in.scancode <= SDL_SCANCODE_UNKNOWN || in.scancode >= SDL_NUM_SCANCODES) return false;
            const auto scancode = static_cast<SDL_Scancode>(in.scancode);
            const uint16_t mod = modifier_of(scancode);
            // As SDL reports it, a modifier's own press already carries its bit.
            injected_mods = in.down ? (injected_mods | mod) : (injected_mods & ~mod);
            e.type = in.down ? SDL_KEYDOWN : SDL_KEYUP;
            e.key.windowID = in.window;
            e.key.state = in.down ? SDL_PRESSED : SDL_RELEASED;
            e.key.keysym.scancode = scancode;
            e.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
            e.key.keysym.mod = injected_mods;
            return true;
        }
        case PlatformEventKind::mouse_move:
            e.type = SDL_MOUSEMOTION;
            e.motion.windowID = in.window;
            e.motion.x = in.x;
            e.motion.y = in.y;
            e.motion.state = injected_buttons;
            return true;
        case PlatformEventKind::mouse_down:
        case PlatformEventKind::mouse_up: {
            const uint8_t button = sdl_button_of(in.button);
            if (!button) return false;
            const bool down = in.kind == PlatformEventKind::mouse_down;
            injected_buttons = down ? (injected_buttons | SDL_BUTTON(button)) : (injected_buttons & ~SDL_BUTTON(button));
            e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
            e.button.windowID = in.window;
            e.button.button = button;
            e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
            // SDL keeps the click count in 8 bits, so a count outside 1 to 255 becomes a single
            // click instead of being cut short; 256 would otherwise turn into 0.
            e.button.clicks = static_cast<Uint8>(in.clicks >= 1 && in.clicks <= 255 ? in.clicks : 1);
            e.button.x = in.x;
            e.button.y = in.y;
            return true;
        }
        case PlatformEventKind::wheel:
            // Whole notches only, rounded towards zero: 300 becomes 2, which window_poll reports
            // as 240, and 119 becomes 0 and is refused.
            if (in.wheel / 120 == 0) return false;
            e.type = SDL_MOUSEWHEEL;
            e.wheel.windowID = in.window;
            e.wheel.y = in.wheel / 120;
            e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
            return true;
        default: return false;
    }
}
}  // namespace

bool window_inject(const PlatformEvent& event) {
    if (!video_running.load()) {
        std::fprintf(stderr, "window: no video, an injected event is lost\n");
        return false;
    }
    // Held until the event is pushed, so events enter the queue in the same order in which their
    // modifier and button states were worked out.
    std::lock_guard<std::mutex> hold(inject_mutex);
    SDL_Event e;
    // An event without a window leaves the last scripted window in place.
    if (event.window) injected_window = event.window;
    if (!injected_event(event, e)) {
        std::fprintf(stderr, "window: an event of kind %d can't be injected\n", static_cast<int>(event.kind));
        return false;
    }
    // SDL_PushEvent gives 1 when the event is queued, 0 when a filter dropped it and a negative
    // value on error, so anything but 1 counts as lost.
    if (SDL_PushEvent(&e) != 1) {
        std::fprintf(stderr, "window: an injected event is lost: %s\n", SDL_GetError());
        return false;
    }
    return true;
}

bool window_inject_sync(int ms) {
    if (!video_running.load() || marker_type.load() == 0) return true;
    {
        std::lock_guard<std::mutex> hold(request_mutex);
        // The owner must not wait here, since it is the thread that would have to take the marker.
        if (!owner_active || owner_id == std::this_thread::get_id()) return true;
    }
    // The lock is kept from numbering to pushing, so markers enter the queue in serial order. The
    // queue is first in, first out, so taking a marker means that the events injected before it
    // were taken too.
    std::unique_lock<std::mutex> lock(marker_mutex);
    const uint32_t serial = ++markers_sent;
    SDL_Event e{};
    e.type = marker_type.load();
    e.user.code = static_cast<Sint32>(serial);
    if (SDL_PushEvent(&e) != 1) return false;
    return marker_cv.wait_for(lock, std::chrono::milliseconds(ms),
                              [&] { return static_cast<int32_t>(markers_taken - serial) >= 0; });
}
