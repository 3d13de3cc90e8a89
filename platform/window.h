// The shell's windows over SDL video: the video subsystem brought up on the thread that owns
// the windows and pumps their events (the UI thread), requests by which other threads have
// windows made, placed and closed there, the event pump with its events in the engine's
// terms, and a pause that holds the pump still while another thread makes or shows a window
// itself.
//
// Threads: window_system_start makes the calling thread the owner. window_poll,
// window_keyboard_focus and window_owner_serve belong on the owner. Every other call may
// come from any thread: calls that change a window run on the owner while the caller waits,
// except when there is no owner or the caller holds a WindowPumpPause (the pump is still
// then, so the call runs on the caller). Titles and pictures are posted and never wait.
// A thread that holds a lock the owner takes in its pass (message_lock) must not make a
// waiting request: the owner could not serve it.
#pragma once
#include <cstdint>
#include <mutex>
#include <string>

// ---- Start and stop (owner) ----
// Brings SDL video up on this thread and makes it the owner. With `headless` set the
// offscreen driver is used; when no screen can be opened the offscreen driver is taken too
// and `headless` is set (logged on stderr). False when not even offscreen video starts.
bool window_system_start(bool& headless);
// Serves what is still asked, ends the ownership and takes SDL video down again (windows
// still open are closed by SDL).
void window_system_stop();
bool window_system_running();
// Called last by a thread other than the owner that made SDL calls (the core thread): SDL
// keeps per-thread data (its error text) that it does not free when the thread ends.
void window_thread_end();
// `lost` is called on whichever thread finds the connection to the X display gone, before the
// window system ends the process with exit() (it does when `lost` returns). Set before
// window_system_start; other video drivers never call it.
void window_on_display_lost(void (*lost)());

// ---- Serving other threads (owner) ----
// Runs every waiting request in arrival order, then applies posted titles and pictures.
void window_owner_serve();
// Waits up to `ms` milliseconds for a request (returns at once when one is waiting), then
// serves. The owner's wait while it has nothing else to do.
void window_owner_wait(int ms);
// As window_owner_wait, but serves only when no other thread holds the pump pause, so that a
// thread stuck inside a window or GL call cannot hold the owner too. False when it did not serve.
bool window_owner_try_wait(int ms);
// Runs fn(arg) on the owner and returns when it has run (see the thread note above).
void window_run_on_owner(void (*fn)(void* arg), void* arg);

// While an instance lives on a thread, the owner pumps no event and that thread may make
// and show windows itself: some video drivers wait inside such calls for an event that a
// concurrent pump would take away. The owner holds the same pause while it pumps. Nesting
// on one thread is allowed.
class WindowPumpPause {
public:
    WindowPumpPause();
    // Takes the pause only when no other thread holds it; held() tells.
    explicit WindowPumpPause(std::try_to_lock_t);
    ~WindowPumpPause();
    bool held() const { return held_; }
    WindowPumpPause(const WindowPumpPause&) = delete;
    WindowPumpPause& operator=(const WindowPumpPause&) = delete;

private:
    bool held_ = true;
};

// ---- Windows (ids are SDL window ids; 0 is none) ----
enum : uint32_t {
    WINDOW_SHOWN = 1,
    WINDOW_BORDERLESS = 2,
    WINDOW_TOPMOST = 4,
    WINDOW_CENTRED = 8,      // x and y are ignored
    WINDOW_NO_TASKBAR = 16,  // a splash or a helper window
};
// Opens a window with an inner size of w x h. 0 when it cannot be made (logged on stderr)
// or video is not running.
uint32_t window_open(const char* title, int32_t x, int32_t y, int32_t w, int32_t h, uint32_t flags);
void window_close(uint32_t window);
// Sets the inner size, centres the window on the desktop when asked, keeps it above other
// windows when asked, shows it and brings it forward.
void window_place(uint32_t window, int32_t w, int32_t h, bool centred, bool topmost);
void window_raise(uint32_t window);
// Takes the window off the screen at once; it stays open.
void window_hide(uint32_t window);
void window_cursor_show(bool show);
// Posts a title; the owner applies it in its next serve (at once when there is no owner).
void window_set_title(uint32_t window, const char* title);
// Posts a picture of w x h pixels (rows top-down, 0xAARRGGBB) to show in the whole window;
// the owner draws the newest one in its next serve (at once when there is no owner).
void window_post_picture(uint32_t window, const uint32_t* pixels, int32_t w, int32_t h);
// The size of the first monitor's desktop. False when video is not running.
bool window_desktop_size(int32_t& w, int32_t& h);
// The window of ours that has the keyboard focus, 0 when another program has it (owner).
// Without a screen (offscreen or dummy video) it is the window scripted input last went to.
uint32_t window_keyboard_focus();
// Shows a message box with an OK button when a screen is up; the text also goes to stderr.
void window_message_box(const char* text, const char* caption);

// ---- Events (owner) ----
enum class PlatformEventKind : uint8_t {
    key,         // down, repeat, scancode, alt
    mouse_move,  // x, y, buttons
    mouse_down,  // button, clicks, x, y, buttons
    mouse_up,
    wheel,         // wheel: 120 a notch, positive away from the user
    focus_gained,  // the window has the keyboard focus
    focus_lost,    // focus_to: our window that has it now, 0 when none of ours
    restored,      // back from its minimised state
    exposed,       // moved or uncovered: its picture must be drawn whole again
    close,         // the user asks the window to close
    drop,          // path: a file dropped on the window
    quit,          // the program is asked to end (last window closed, interrupt signal)
};
// Bits of PlatformEvent::buttons, and values of PlatformEvent::button.
enum : uint32_t { PLATFORM_BUTTON_LEFT = 1, PLATFORM_BUTTON_RIGHT = 2, PLATFORM_BUTTON_MIDDLE = 0x10 };

struct PlatformEvent {
    PlatformEventKind kind = PlatformEventKind::quit;
    uint32_t window = 0;   // the window it happened to, 0 when none
    int32_t scancode = 0;  // SDL scancode (platform/keymap.h turns it into key codes)
    uint8_t down = 0;      // key pressed (1) or released (0)
    uint8_t repeat = 0;    // a key press repeated by the keyboard
    uint8_t alt = 0;       // an Alt key is held
    int32_t x = 0, y = 0;  // mouse position in the window
    uint32_t buttons = 0;  // PLATFORM_BUTTON_* held after the event
    uint32_t button = 0;   // the button of mouse_down and mouse_up
    int32_t clicks = 0;    // 2 for a double click
    int32_t wheel = 0;
    uint32_t focus_to = 0;
    std::string path;
};
// Takes the next event without waiting. False when none is left. Events of no interest to
// the shell are passed over.
bool window_poll(PlatformEvent& event);

// ---- Scripted input (test runs) ----
// Queues `event` into the pump as if the window `event.window` had it: key (scancode, down),
// mouse_move (x, y), mouse_down and mouse_up (button, clicks, x, y) or wheel (120 a notch).
// Modifier keys and mouse buttons queued here are remembered, so that later events carry
// them as a user's would (`alt` and `buttons` of the event are not read). Other kinds are
// refused. False (logged on stderr) when video is not running or the event is refused. Any thread.
bool window_inject(const PlatformEvent& event);
// Returns once the pump has taken every event injected before the call; at once on the owner
// (its next poll takes them) or without one. Elsewhere it waits up to `ms` milliseconds: false
// when the pump did not get to them in that time. Any thread that holds neither message_lock
// nor a WindowPumpPause.
bool window_inject_sync(int ms);
