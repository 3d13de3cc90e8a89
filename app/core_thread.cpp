// The core thread: start-up, frame loop and shutdown.
#include "app/core_thread.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <new>
#include <thread>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/gui_window.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "app/shutdown.h"
#include "app/sound.h"
#include "app/splash.h"
#include "app/window_events.h"
#include "control/joystick.h"
#include "control/midi/midi_input.h"
#include "control/osc/osc.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/registry.h"
#include "gui/panels/vj_gui.h"
#include "core/slots.h"
#include "gfx/shaders/glshaders.h"
#include "platform/window.h"
#include "show/show.h"

namespace {
constexpr const char* DISPLAY_WINDOW_TITLE = "[ PELLORIND ]";

// Which part of the engine is up, so that a fatal failure ends in the right order.
enum class Started { nothing, engine };

void fatal(const char* why) {
    log_printf("FATAL: %s", why);
    const std::string caption = std::string("Quimbo Velmora ") + APP_VERSION;
    window_message_box(why, caption.c_str());
    app_exit_code = 1;
    app_state = 2;
}

bool fail_start(const char* why, Started started) {
    fatal(why);
    start_failed = 1;
    splash_stop();
    if (started == Started::engine) core_shutdown();
    return false;
}

// The main window of a full-screen run: it only carries the title.
uint32_t open_plain_main_window() {
    const uint32_t window = window_open(APP_TITLE, 0, 0, 1, 1, WINDOW_BORDERLESS);
    window_set_title(window, APP_TITLE);
    return window;
}

// The windowed run's main window with the GUI picture in it; on failure the run goes on full
// screen with a plain main window.
void windowed_main_window() {
    window_close(main_window.exchange(0));
    // The VJ GUI's window has the GUI's size, the output's the screen size.
    const bool vj = gui_vj_picture() != nullptr;
    const int32_t w = vj ? gui_width : screen_width, h = vj ? gui_height : screen_height;
    const uint32_t window = window_open(APP_TITLE, 0, 0, w, h, WINDOW_SHOWN | WINDOW_CENTRED);
    bool built = false;
    if (window) {
        main_window = window;
        WindowPumpPause pause;  // the picture's renderer may remake the window
        built = gui_window_create(window, w, h);
    }
    if (built) {
        window_set_title(window, APP_TITLE);
        return;
    }
    window_close(main_window.exchange(0));
    main_window = open_plain_main_window();
    engine_options.gui_windowed_mode = 0;
    tgt_dirty_on = 0;  // the GUI goes full screen, where it draws its own pointer
}

void clear_modifiers() {
    InputEvent& e = input_event;
    e.modifiers = 0;
    e.ctrl = e.lctrl = e.rctrl = 0;
    e.alt = e.lalt = e.ralt = 0;
    e.shift = 0;
}
}  // namespace

int32_t render_threads_for_processors(uint32_t processors) {
    if (processors >= 4) return 4;
    if (processors >= 2) return 2;
    return 0;
}

bool core_startup() {
    while (!ui_pumping.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    frame_loop_reset();
    log_banner();

    {
        WindowPumpPause pause;
        // The show's scene draws 1280 x 720 into the window's back buffer whatever the screen.
        glshaders_startup(std::max(screen_width, SHOW_WIDTH), std::max(screen_height, SHOW_HEIGHT));
    }
    gl_output_window = gl_window_id(gl_window);

    if (!ini_has("noloader") && !run_hooks.headless && window_system_running()) splash_start();

    // The loaders clear the flag after each load, so here it tells of a failed allocation.
    if (file_error_flag) return fail_start("no memory for the start-up buffers", Started::nothing);
    if (!engine_init()) return fail_start(engine_init_failure.c_str(), Started::nothing);
    EngineOptions& o = engine_options;
    if (o.render_thread_count == 255)
        o.render_thread_count = render_threads_for_processors(std::thread::hardware_concurrency());
    if (o.render_thread_count != 0) log_printf("> core < using %d render threats", o.render_thread_count);

    music_kind = -1;
    // No sound device (a box without a card, a container, no sound server) ends no run.
    if (!ini_has("nosound") && !sound_init(false))
        return fail_start("can't init sound system", Started::engine);

    display_window = window_open(DISPLAY_WINDOW_TITLE, 0, 0, 1, 1, WINDOW_BORDERLESS);
    if (!display_window) log_line("> windows < error CreateWindowEx");

    if (!sources_load()) return fail_start("no memory for the slots' module states", Started::engine);
    if (!posteffects_init()) return fail_start("no memory for the posteffects", Started::engine);

    gui_vj_start();  // before the window and the displays: both take the GUI's size
    if (o.gui_windowed_mode) windowed_main_window();
    windowed_run = o.gui_windowed_mode;

    {
        std::lock_guard<std::mutex> hold(message_lock);
        mouse_state = MouseState{320, 240, 0, 0, 0, 0};
    }
    if (!o.gui_windowed_mode) {
        splash_blank_request.fetch_add(1);
        window_cursor_show(false);
        clear_modifiers();
    }
    splash_stop();

    {
        WindowPumpPause pause;
        displays_init();
    }
    if (const int code = engine_hooks.show.create_show_scene(); code != 0) {
        fail_start("the show scene could not be started", Started::engine);
        app_exit_code = code;
        return false;
    }

    midi_devices_open();  // only what an interactive configuration names
    osc_open();           // only when "osc_port" is set
    joystick_start();     // only in an interactive configuration
    log_printf(". memory usage: %d MB", static_cast<int>(mem_counter.load() / 1048576));
    log_line("> VELMORA < inner loop start");
    windows_ready = 1;
    log_set_title_sink(nullptr);
    window_set_title(main_window, APP_TITLE);

    render_workers_start(o.render_thread_count, run_hooks.step_ms > 0);
    // A live configuration names no script: the performer starts the timeline by hand.
    if (ini_has("timeline_js")) engine_hooks.control.timeline_start();

    frame_loop_on = 1;
    core_running = 1;
    {
        std::lock_guard<std::mutex> hold(message_lock);
        window_events_clear();
    }
    if (ini_has("music")) engine_hooks.control.music_play_stream(ini_get_str("music"));
    return true;
}

namespace {
void core_run() {
    if (core_startup()) {
        if (app_state != 2) frame_loop();
        core_shutdown();
        gui_vj_stop();
    }
    // The windowed picture's renderer and the GL window (which outlives the output-shader
    // path) were made on this thread, and their contexts are current here: they are given
    // back here too.
    {
        WindowPumpPause pause;
        gui_window_destroy();
        gl_shutdown();
    }
    gl_output_window = 0;
    window_thread_end();
    windows_ready = 0;
    core_running = 0;
    core_finished = 1;
}
}  // namespace

int core_thread_main() {
    try {
        core_run();
    } catch (const std::bad_alloc&) {
        // The address space ran out inside a container (a start under a tight memory limit):
        // no orderly end can be counted on, so the process ends without this thread's teardown.
        try {
            log_line("FATAL: out of memory");
        } catch (const std::bad_alloc&) {
            std::fputs("FATAL: out of memory\n", stderr);
        }
        app_exit_code = 1;
        start_failed = 1;
        core_abandoned = 1;
        app_state = 2;
    }
    return 0;
}
