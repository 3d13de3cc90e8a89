// The UI thread's handling of our windows' events: keys as the key hook queues and acts on
// them, window events queued for the core thread, close and quit requests, dropped files.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/splash.h"
#include "app/ui_thread.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/timing.h"

namespace {
// Feeds hand-made key and platform events straight into key_hook and ui_handle_event on the test's
// own thread, then reads the shared state they leave behind. The table tests go row by row: reset,
// set the flags and window ids the row depends on, send the event, compare key_queue,
// window_events, app_state or the recorded drops. Configuration lines and engine hooks outlive
// reset() and are taken back in TearDown. app_state reads 0 while running, 1 while the quit
// question is open and 2 once the program is to quit.
constexpr uint32_t MAIN = 5, DISPLAY = 7, GL = 9, SPLASH = 11;

class UiEventTest : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override {
        reset();
        engine_hooks_reset();
        // Takes back a "fastquit" line, which would otherwise change what Esc does in the next
        // test; the test without fastquit adds no line and relies on finding none.
        ini_clear_for_test();
    }
    // Runs around each test and again for each table row. The window ids go back to 0 because an
    // id left from an earlier row would change which kind of window the next event is taken for.
    static void reset() {
        shell_reset();
        printscreen_request = 0;
        main_window = 0;
        splash.window = 0;
    }
    // The caller holds message_lock around the handler. A std::mutex cannot be locked twice by one
    // thread, so neither the handler nor a hook it calls may take this lock itself.
    static void handle(const PlatformEvent& e) {
        std::lock_guard<std::mutex> hold(message_lock);
        ui_handle_event(e);
    }
    // Enters at the hook itself, past the scancode translation, so that a row can choose the vk,
    // scan, extended and Alt values freely.
    static void hook(const KeyHookEvent& k) {
        std::lock_guard<std::mutex> hold(message_lock);
        key_hook(k);
    }
};

// One row: the state before the key, the key, then what must be left afterwards. The key's values
// read down, vk, scan, extended, Alt, so {1, VK_TAB, 0x0F, 0, 1} is Tab pressed with Alt held.
struct KeyCase {
    const char* name;
    uint8_t ready;          // windows_ready
    uint8_t background;     // app_in_background
    int32_t queued_before;  // records already in key_queue
    KeyHookEvent key;
    // Whether the key becomes a record. This is separate from app_state: with fastquit, Esc in the
    // background or into a full queue is not queued and still quits.
    bool queued;
    uint8_t app_state;
    // 1 where Esc ends the run during loading; quitting once loaded leaves 0.
    int exit_code;
    uint8_t printscreen;
};

TEST_F(UiEventTest, KeyHookQueuesKeysAndActsOnEscAndPrintScreen) {
    const KeyCase cases[] = {
        {"a letter", 1, 0, 0, {1, 'A', 0x1E, 0, 0}, true, 0, 0, 0},
        {"a release", 1, 0, 0, {0, 'A', 0x1E, 0, 0}, true, 0, 0, 0},
        {"tab alone", 1, 0, 0, {1, VK_TAB, 0x0F, 0, 0}, true, 0, 0, 0},
        {"tab with alt", 1, 0, 0, {1, VK_TAB, 0x0F, 0, 1}, false, 0, 0, 0},
        {"another key with alt", 1, 0, 0, {1, 'Q', 0x10, 0, 1}, true, 0, 0, 0},
        {"right ctrl, extended", 1, 0, 0, {1, VK_RCONTROL, 0x1D, 1, 0}, true, 0, 0, 0},
        {"esc once loaded", 1, 0, 0, {1, VK_ESCAPE, 0x01, 0, 0}, true, 2, 0, 0},
        {"esc released once loaded", 1, 0, 0, {0, VK_ESCAPE, 0x01, 0, 0}, true, 2, 0, 0},
        {"esc while loading", 0, 0, 0, {1, VK_ESCAPE, 0x01, 0, 0}, true, 2, 1, 0},
        {"print screen press", 1, 0, 0, {1, VK_SNAPSHOT, 0x37, 1, 0}, true, 0, 0, 1},
        {"print screen release", 1, 0, 0, {0, VK_SNAPSHOT, 0x37, 1, 0}, true, 0, 0, 0},
        {"in the background", 1, 1, 0, {1, 'A', 0x1E, 0, 0}, false, 0, 0, 0},
        {"esc in the background", 1, 1, 0, {1, VK_ESCAPE, 0x01, 0, 0}, false, 2, 0, 0},
        {"full queue", 1, 0, KEY_QUEUE_SIZE, {1, 'A', 0x1E, 0, 0}, false, 0, 0, 0},
        {"esc into a full queue", 1, 0, KEY_QUEUE_SIZE, {1, VK_ESCAPE, 0x01, 0, 0}, false, 2, 0, 0},
        {"print screen into a full queue",
         1,
         0,
         KEY_QUEUE_SIZE,
         {1, VK_SNAPSHOT, 0x37, 1, 0},
         false,
         0,
         0,
         1},
    };
    ini_add_line("fastquit");  // the show's configuration: Esc quits at once
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Leaves the configuration alone, so the one "fastquit" line added above holds for each
        // row.
        reset();
        windows_ready = c.ready;
        app_in_background = c.background;
        // Sets just the count, since the checks read no older record. At KEY_QUEUE_SIZE the queue
        // is full, and the key must be dropped without moving the count.
        key_queue_count = c.queued_before;
        hook(c.key);
        EXPECT_EQ(key_queue_count, c.queued_before + (c.queued ? 1 : 0));
        // The new record lies at the old count, index 0 for an empty queue. A full queue has no
        // record at that index, so the fields are compared for queued keys alone.
        if (c.queued) {
            const KeyEvent& k = key_queue[c.queued_before];
            EXPECT_EQ(k.down, c.key.down);
            EXPECT_EQ(k.scan, c.key.scan);
            EXPECT_EQ(k.flags, c.key.extended);
            EXPECT_EQ(k.vk, c.key.vk);
        }
        EXPECT_EQ(app_state.load(), c.app_state);
        EXPECT_EQ(app_exit_code.load(), c.exit_code);
        EXPECT_EQ(printscreen_request.load(), c.printscreen);
        // Holds for unqueued keys too: the last key is noted in the background, with a full queue
        // and for Alt+Tab.
        EXPECT_EQ(last_key_code.load(), c.key.vk);
        EXPECT_EQ(last_key_scan.load(), c.key.scan);
    }
}

// Without "fastquit" a loaded program's Esc only goes into the queue, where the keyboard pass
// asks the quit question; while loading it still ends the run.
TEST_F(UiEventTest, WithoutFastquitEscIsLeftToTheQuitQuestion) {
    // Against the fastquit table, the loaded rows now expect state 0 instead of 2, while Esc
    // during loading still gives state 2 and exit code 1. In the background Esc has no effect
    // here, as it is not queued either.
    const KeyCase cases[] = {
        {"esc once loaded", 1, 0, 0, {1, VK_ESCAPE, 0x01, 0, 0}, true, 0, 0, 0},
        {"esc released once loaded", 1, 0, 0, {0, VK_ESCAPE, 0x01, 0, 0}, true, 0, 0, 0},
        {"esc in the background", 1, 1, 0, {1, VK_ESCAPE, 0x01, 0, 0}, false, 0, 0, 0},
        {"esc while loading", 0, 0, 0, {1, VK_ESCAPE, 0x01, 0, 0}, true, 2, 1, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        windows_ready = c.ready;
        app_in_background = c.background;
        key_queue_count = c.queued_before;
        hook(c.key);
        EXPECT_EQ(key_queue_count, c.queued_before + (c.queued ? 1 : 0));
        EXPECT_EQ(app_state.load(), c.app_state);
        EXPECT_EQ(app_exit_code.load(), c.exit_code);
    }
}

// The position is fixed at 12, 34 so that the queue test can see it arrive unchanged. Fields not
// set here keep the defaults of PlatformEvent.
PlatformEvent event(PlatformEventKind kind, uint32_t window) {
    PlatformEvent e;
    e.kind = kind;
    e.window = window;
    e.x = 12;
    e.y = 34;
    return e;
}

// For rows with queued false, kind, message and value are fillers that no check reads.
struct QueueCase {
    const char* name;
    PlatformEvent event;
    bool queued;
    WindowKind kind;
    WindowMessage message;
    int32_t value;
};

TEST_F(UiEventTest, WindowEventsAreQueuedForTheCoreThreadOnceLoaded) {
    // Works on its own copy of the event, so each row can be built in place from a fresh one.
    auto with = [](PlatformEvent e, uint32_t button, int32_t clicks, uint32_t buttons) {
        e.button = button;
        e.clicks = clicks;
        e.buttons = buttons;
        return e;
    };
    PlatformEvent wheel = event(PlatformEventKind::wheel, DISPLAY);
    wheel.wheel = -240;
    PlatformEvent lost = event(PlatformEventKind::focus_lost, MAIN);
    // The losing window's record carries the id that gets the focus, here 7; the row for another
    // program leaves focus_to at its default and expects 0.
    lost.focus_to = DISPLAY;
    const QueueCase cases[] = {
        {"move over a display",
         with(event(PlatformEventKind::mouse_move, DISPLAY), 0, 0, PLATFORM_BUTTON_LEFT), true,
         WindowKind::display, WindowMessage::mouse_move, 0},
        {"left press on main", with(event(PlatformEventKind::mouse_down, MAIN), PLATFORM_BUTTON_LEFT, 1, 1),
         true, WindowKind::main, WindowMessage::mouse_down, 1},
        {"left double click", with(event(PlatformEventKind::mouse_down, MAIN), PLATFORM_BUTTON_LEFT, 2, 1),
         true, WindowKind::main, WindowMessage::mouse_double, 1},
        {"right release", with(event(PlatformEventKind::mouse_up, MAIN), PLATFORM_BUTTON_RIGHT, 1, 0), true,
         WindowKind::main, WindowMessage::mouse_up, 2},
        {"middle press", with(event(PlatformEventKind::mouse_down, MAIN), PLATFORM_BUTTON_MIDDLE, 1, 0x10),
         true, WindowKind::main, WindowMessage::mouse_down, 0x10},
        {"middle release", with(event(PlatformEventKind::mouse_up, MAIN), PLATFORM_BUTTON_MIDDLE, 1, 0),
         false, WindowKind::main, WindowMessage::none, 0},
        {"middle double click",
         with(event(PlatformEventKind::mouse_down, MAIN), PLATFORM_BUTTON_MIDDLE, 2, 0x10), false,
         WindowKind::main, WindowMessage::none, 0},
        {"wheel", wheel, true, WindowKind::display, WindowMessage::wheel, -240},
        {"focus gained", event(PlatformEventKind::focus_gained, MAIN), true, WindowKind::main,
         WindowMessage::activate, 1},
        {"focus to another of ours", lost, true, WindowKind::main, WindowMessage::kill_focus,
         int32_t(DISPLAY)},
        {"focus to another program", event(PlatformEventKind::focus_lost, DISPLAY), true, WindowKind::display,
         WindowMessage::kill_focus, 0},
        {"restored", event(PlatformEventKind::restored, MAIN), true, WindowKind::main, WindowMessage::restore,
         0},
        {"the GL window", event(PlatformEventKind::focus_gained, GL), true, WindowKind::gl,
         WindowMessage::activate, 1},
        {"the splash", event(PlatformEventKind::mouse_move, SPLASH), false, WindowKind::main,
         WindowMessage::none, 0},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row runs twice: before loading is done even an event marked queued must leave no
        // record.
        for (uint8_t ready : {0, 1}) {
            reset();
            // Set after reset(), which clears two of these ids. DISPLAY is registered nowhere: an
            // id that matches none of the three is taken for a display.
            main_window = MAIN;
            gl_output_window = GL;
            splash.window = SPLASH;
            windows_ready = ready;
            handle(c.event);
            const bool expect = ready && c.queued;
            // Stops the test on a wrong count, so that records[0] is not read when nothing was
            // written there.
            ASSERT_EQ(window_events.count, expect ? 1 : 0) << "ready " << int(ready);
            if (!expect) continue;
            const WindowEvent& r = window_events.records[0];
            EXPECT_EQ(r.window, c.event.window);
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.message, c.message);
            EXPECT_EQ(r.value, c.value);
            EXPECT_EQ(r.x, 12);
            EXPECT_EQ(r.y, 34);
            EXPECT_EQ(r.buttons, c.event.buttons);
        }
    }
}

TEST_F(UiEventTest, FullQueueDropsFurtherEvents) {
    windows_ready = 1;
    // The moves are all identical, yet each takes a record of its own; the last five find the
    // queue full and must leave the count at the maximum.
    for (int i = 0; i < WINDOW_EVENTS_MAX + 5; ++i) handle(event(PlatformEventKind::mouse_move, DISPLAY));
    EXPECT_EQ(window_events.count, WINDOW_EVENTS_MAX);
}

TEST_F(UiEventTest, CloseAndQuitRequests) {
    struct Case {
        const char* name;
        PlatformEventKind kind;
        uint8_t ready;
        bool fastquit;
        uint8_t state_before;
        uint8_t state_after;
    };
    const Case cases[] = {
        {"close, loaded, fastquit", PlatformEventKind::close, 1, true, 0, 2},
        {"close, loaded: the quit question", PlatformEventKind::close, 1, false, 0, 1},
        {"close while the question is open", PlatformEventKind::close, 1, false, 1, 1},
        {"close while loading", PlatformEventKind::close, 0, false, 0, 2},
        {"quit (interrupt, last window gone)", PlatformEventKind::quit, 1, false, 0, 2},
        {"quit while loading", PlatformEventKind::quit, 0, false, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        ini_clear_for_test();
        if (c.fastquit) ini_add_line("fastquit");
        windows_ready = c.ready;
        // Set after reset() so that the row starts from it. State 1 stands for an open quit
        // question, which a second close must leave open.
        app_state = c.state_before;
        // main_window is 0 here while the event names window 5, so these results do not depend on
        // the close coming from the main window.
        handle(event(c.kind, MAIN));
        EXPECT_EQ(app_state.load(), c.state_after);
        EXPECT_EQ(window_events.count, 0);
        // Also 0 for a close or quit during loading, unlike Esc at that stage, which gives 1.
        EXPECT_EQ(app_exit_code.load(), 0);
    }
}

// At namespace scope because the hook is a plain function without captures. The paths are kept as
// strings, so they outlast the call that delivers them.
std::vector<std::string> dropped;
void record_drop(const char* path) {
    dropped.push_back(path);
}

TEST_F(UiEventTest, FilesDroppedOnTheWindowedMainWindowGoToThePresetDrop) {
    struct Case {
        const char* name;
        uint8_t ready, windowed;
        uint32_t window;
        bool taken;
    };
    const Case cases[] = {
        {"windowed run, main window", 1, 1, MAIN, true},
        {"full-screen run", 1, 0, MAIN, false},
        {"another window", 1, 1, DISPLAY, false},
        {"while loading", 0, 1, MAIN, false},
    };
    // Set once before the loop, so it has to survive reset(); TearDown removes it.
    engine_hooks.control.preset_drop = record_drop;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reset();
        dropped.clear();
        main_window = MAIN;
        windows_ready = c.ready;
        windowed_run = c.windowed;
        PlatformEvent e = event(PlatformEventKind::drop, c.window);
        // One event per file. The .txt is expected as well: the handler passes paths on in order
        // without sorting by extension. They are checked as soon as handle() returns, so the hook
        // runs inside it, with message_lock held.
        for (const char* path : {"/home/show/a.crs", "/home/show/b.crs", "/home/show/c.txt"}) {
            e.path = path;
            handle(e);
        }
        EXPECT_EQ(dropped.size(), c.taken ? 3u : 0u);
        if (c.taken) {
            EXPECT_EQ(dropped,
                      (std::vector<std::string>{"/home/show/a.crs", "/home/show/b.crs", "/home/show/c.txt"}));
        }
        EXPECT_EQ(window_events.count, 0);
    }
}

TEST_F(UiEventTest, KeysOfAnyOfOurWindowsReachTheHookByTheirScancode) {
    // SDL scancodes 4 (A) and 41 (Escape); 0 has no key code and is passed over. With
    // "fastquit" the Esc quits at once.
    ini_add_line("fastquit");
    windows_ready = 1;
    PlatformEvent e = event(PlatformEventKind::key, DISPLAY);
    e.down = 1;
    for (int32_t scancode : {4, 0, 41}) {
        e.scancode = scancode;
        handle(e);
    }
    // Three events give two records: scancode 0 leaves no gap, so Esc follows at index 1.
    ASSERT_EQ(key_queue_count, 2);
    EXPECT_EQ(key_queue[0].vk, 'A');
    EXPECT_EQ(key_queue[0].scan, 0x1E);
    EXPECT_EQ(key_queue[1].vk, VK_ESCAPE);
    EXPECT_EQ(app_state.load(), 2);
    EXPECT_EQ(window_events.count, 0);
}
}  // namespace
