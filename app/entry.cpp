// Program entry: command line, single instance, data pack, configuration, resolution, and
// the road taken: the engine with its UI and core threads, or the launch screen.
#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/quit_watch.h"
#include "app/run_hooks.h"
#include "app/run_input.h"
#include "app/shutdown.h"
#include "app/ui_thread.h"
#include "app/window_events.h"
#include "gui/panels/upbar.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "data/datapack.h"
#include "platform/clock.h"
#include "platform/instance.h"
#include "platform/paths.h"
#include "platform/process.h"
#include "platform/window.h"

ShellStart shell_start;
std::atomic<uint8_t> ui_pumping{0};
std::atomic<uint8_t> core_running{0};
std::atomic<uint8_t> core_finished{0};
std::atomic<uint8_t> frame_loop_on{0};
std::atomic<uint8_t> app_in_background{0};
std::atomic<uint8_t> windowed_run{0};
std::atomic<int32_t> last_key_code{0};
std::atomic<int32_t> last_key_scan{0};
std::atomic<uint32_t> gl_output_window{0};
std::atomic<int> app_exit_code{0};
std::atomic<uint8_t> start_failed{0};
std::atomic<uint8_t> core_abandoned{0};

namespace {
// The clock's value at the first frame of a run in fixed steps; any constant will do.
constexpr uint32_t FIXED_CLOCK_START = 0;

// Set while the engine's threads run. The program must not run the exit handlers then: they
// destroy what those threads still use (the render workers' wake-ups they wait on, the GL
// driver's objects), and the program would crash or hang there for good, its single-instance
// lock held.
std::atomic<bool> engine_threads_up{false};

[[noreturn]] void end_at_once(const char* why) {
    log_line(why);
    std::fflush(stdout);
    log_close_file();
    instance_release();
    std::_Exit(1);
}

// An interrupt asks the run to end in its normal order; the watch (app/quit_watch.h) ends one
// that does not.
constexpr int QUIT_LOOK_MS = 100;
std::atomic<bool> quit_watched{false};

// On the signal thread, once per interrupt.
void termination_requested(int) {
    app_state = 2;
    if (quit_watched.exchange(true)) return;  // the first interrupt's watch goes on
    const auto start = std::chrono::steady_clock::now();
    const auto now_ms = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    QuitWatch watch = quit_watch_start(frame_passes.load(), log_lines_written(), now_ms());
    int32_t passed = 0;
    while (passed == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(QUIT_LOOK_MS));
        passed = quit_watch_look(watch, frame_passes.load(), log_lines_written(), now_ms());
    }
    char line[128];
    std::snprintf(line, sizeof line, "> core < the run did not end within %d ms of the interrupt: ending at once",
                  static_cast<int>(passed));
    log_line_at_end(line);
    std::snprintf(line, sizeof line, "> core < average fps: %f", static_cast<double>(average_fps(fps_sum, fps_frames)));
    log_line_at_end(line);
    instance_release();
    std::_Exit(app_exit_code.load());
}

// Before the window system's exit(): no exit handler has run yet.
void display_lost_while_running() {
    if (engine_threads_up.load()) end_at_once("the display connection was lost while the engine ran: ending at once");
}

// A library's exit() elsewhere: the handlers registered after this one (statics made during
// the run, libraries loaded since) have run already, so this is the fallback.
void exit_while_running() {
    if (engine_threads_up.load()) end_at_once("the program was ended while the engine ran: ending at once");
}

std::string caption() {
    return std::string("Quimbo Velmora ") + APP_VERSION;
}

std::string executable_path() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    path[n] = '\0';
    return path;
}

struct ResolutionName {
    const char* text;
    int32_t width, height, index;
};
constexpr ResolutionName resolution_names[] = {{"800x600", 800, 600, 1},
                                               {"1024x768", 1024, 768, 3},
                                               {"1280x720", 1280, 720, 2},
                                               {"1920x1080", 1920, 1080, 4}};
constexpr ResolutionName resolution_pairs[] = {{"", 640, 480, 0},  {"", 800, 600, 1},   {"", 1280, 720, 2},
                                               {"", 1024, 768, 3}, {"", 1920, 1080, 4}, {"", 4096, 2160, 5}};
constexpr int32_t RESOLUTION_OTHER = 6;

// The value of the first of the two keys present, and that key's name; `fallback` and none
// when neither is.
int32_t key_or(const char* key, const char* second_key, int32_t fallback, const char*& used) {
    used = ini_has(key) ? key : (ini_has(second_key) ? second_key : nullptr);
    return used ? ini_get_int(used) : fallback;
}

// Every folder the saves of a run write their temporary files in: the working folder and the
// data folders, the frame sink's, and the snapshot, GIF, AVI and state folders the configuration
// names.
std::vector<std::pair<std::string, bool>> save_folders() {
    std::vector<std::pair<std::string, bool>> folders = {{".", false}, {"dat", true}};
    const auto add = [&](std::string folder) {
        while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
        if (folder.empty()) folder = ".";
        for (const auto& known : folders)
            if (known.first == folder) return;
        folders.emplace_back(folder, false);
    };
    if (!run_hooks.sink.empty()) {
        const std::string& sink = run_hooks.sink;
        const bool avi = sink.size() >= 4 && sink.compare(sink.size() - 4, 4, ".avi") == 0;
        const size_t slash = sink.rfind('/');
        add(avi ? (slash == std::string::npos ? std::string(".") : sink.substr(0, slash)) : sink);
    }
    add(path_to_disk(ini_has_value("snap_dir") ? ini_get_str("snap_dir") : "snap"));
    add(path_to_disk(ini_has_value("avi_dir") ? ini_get_str("avi_dir") : "avi"));
    // The walk below "dat/" passes over a link, but a state folder linked elsewhere is where the
    // state saves write, and a killed one's picture waits there for the sweep to give it its name.
    const std::string states = ini_has_value("state_dir") ? ini_get_str("state_dir") : "state";
    if (path_is_confined(states)) add("dat/" + path_to_disk(states));
    return folders;
}
}  // namespace

void shell_reset() {
    shell_start = ShellStart{};
    ui_pumping = 0;
    core_running = 0;
    core_finished = 0;
    windows_ready = 0;
    frame_loop_on = 0;
    app_in_background = 0;
    windowed_run = 0;
    last_key_code = 0;
    last_key_scan = 0;
    gl_output_window = 0;
    app_exit_code = 0;
    start_failed = 0;
    core_abandoned = 0;
    app_state = 0;
    std::lock_guard<std::mutex> hold(message_lock);
    window_events_clear();
    key_queue_count = 0;
}

void heap_check() {
    log_line("OK - end of heap\n");
}

bool is_config_token(const std::string& lowered_token) {
    constexpr std::string_view suffix = ".ini";
    return lowered_token.size() > suffix.size() &&
           lowered_token.compare(lowered_token.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void parse_command_line(int argc, const char* const* argv, ShellStart& start) {
    start.launch_screen_mode = 1;
    bool setup = false;
    for (int i = 1; i < argc; ++i) {
        const std::string token = trimmed_lower(argv[i] ? argv[i] : "");
        if (token.empty()) break;
        if (is_config_token(token)) {
            // The name as written: the file system tells capitals apart.
            std::string name = argv[i];
            const size_t first = name.find_first_not_of(' ');
            name = name.substr(first, name.find_last_not_of(' ') - first + 1);
            start.config_name = name;
            start.launch_screen_mode = 0;
        } else if (token == "0" || token == "win") {
            start.start_windowed = 1;
            start.launch_screen_mode = 0;
        } else if (token == "1" || token == "fs") {
            start.start_second_display = 0;
            start.launch_screen_mode = 0;
        } else if (token == "2") {
            start.start_second_display = 1;
            start.launch_screen_mode = 0;
        } else if (token == "fgpu") {
            start.fast_gpu = 1;
        } else if (token == "sgpu") {
            start.fast_gpu = 0;
        } else if (token == "setup") {
            setup = true;
        }
        // "fhd" and "hdr" are accepted and change nothing; other tokens are ignored.
    }
    // A named file's own road into the setup pages: its token alone would start the engine.
    if (setup) start.launch_screen_mode = 1;
}

void settle_resolution(ShellStart& start) {
    int32_t width = 640, height = 480, index = 0;
    if (ini_has("resolution")) {
        const std::string value = ini_get_str("resolution");
        bool known = false;
        for (const ResolutionName& r : resolution_names) {
            if (value == r.text) {
                width = r.width;
                height = r.height;
                index = r.index;
                known = true;
            }
        }
        // 640x480 is the size taken anyway.
        if (!known && value != "640x480")
            log_printf("WARNING >> resolution \"%s\" is not one of the known sizes: %dx%d taken",
                       log_printable(value.substr(0, 40)).c_str(), width, height);
    } else {
        const char *width_key = nullptr, *height_key = nullptr;
        const int32_t x = key_or("resolution_x", "res_x", 640, width_key);
        const int32_t y = key_or("resolution_y", "res_y", 480, height_key);
        if (x >= SCREEN_WIDTH_MIN && x <= SCREEN_WIDTH_MAX && y >= SCREEN_HEIGHT_MIN && y <= SCREEN_HEIGHT_MAX) {
            width = x;
            height = y;
            index = RESOLUTION_OTHER;
            for (const ResolutionName& r : resolution_pairs)
                if (width == r.width && height == r.height) index = r.index;
        } else {
            // As for an unknown "resolution": the start size, said once.
            log_printf("WARNING >> %s=%d, %s=%d is outside the sizes the engine makes (%dx%d to %dx%d): %dx%d taken",
                       width_key ? width_key : "width", x, height_key ? height_key : "height", y, SCREEN_WIDTH_MIN,
                       SCREEN_HEIGHT_MIN, SCREEN_WIDTH_MAX, SCREEN_HEIGHT_MAX, width, height);
        }
    }
    screen_width = width;
    screen_height = height;
    start.resolution_index = index;
}

int run_engine_road() {
    const uint32_t window = window_open(APP_TITLE, 0, 0, 1, 1, WINDOW_BORDERLESS);
    main_window = window;
    window_set_title(window, APP_TITLE);
    const int code = ui_thread();
    // A core thread left stuck holds the window pump: closing a window would wait on it.
    if (core_abandoned.load()) return code;
    window_close(main_window.exchange(0));
    window_close(display_window.exchange(0));
    return code;
}

int app_main(int argc, char** argv) {
    process_keep_heap_memory();
    process_survive_closed_pipes();
    shell_reset();
    process_on_termination(termination_requested);
    app_install_hooks();
    parse_command_line(argc, argv, shell_start);
    fast_gpu = shell_start.fast_gpu;
    shell_start.exe_path = executable_path();

    switch (instance_acquire(instance_lock_path())) {
        case InstanceResult::already_running:
            // The first one runs on; this one says why it ends (no message box).
            std::fprintf(stderr, "velmora: another instance is running, this one ends\n");
            return 0;
        case InstanceResult::failed:
            std::fprintf(stderr, "velmora: running without the single-instance lock\n");
            break;
        case InstanceResult::acquired: break;
    }
    log_open_file("velmora.log");
    run_hooks_read_environment();
    // The top bar's clock follows the fixed steps too, so that repeated runs show the same frames.
    if (run_hooks.step_ms > 0) upbar_time_of_day = upbar_show_time_of_day;
    if (!run_hooks.input.empty() && !run_input_load(run_hooks.input)) {
        log_close_file();
        instance_release();
        return 1;
    }

    // A pack that is there but fails its checks ends the run; no pack at all is allowed.
    if (datapack_open("/proc/self/exe") != 0) {
        log_line("FATAL: DONT MESS WITH QUIMBO DATAPACK - LEET THE RITES");
        window_message_box("FATAL: DONT MESS WITH QUIMBO DATAPACK - LEET THE RITES", caption().c_str());
        log_close_file();
        instance_release();
        return 1;
    }
    const char* added_lines = run_hooks.ini_lines.empty() ? nullptr : run_hooks.ini_lines.c_str();
    // A file named on the command line must be there; "velmora.ini" may be missing: the
    // launch screen then starts from the first-run lines, a display start from the show's.
    const bool named = !shell_start.config_name.empty();
    const std::string config = named ? shell_start.config_name : std::string("velmora.ini");
    const IniMissing missing =
        named ? IniMissing::refuse : (shell_start.launch_screen_mode ? IniMissing::first_run : IniMissing::show);
    bool config_in_force = true;
    if (ini_load(config.c_str(), shell_start.start_windowed != 0, shell_start.start_second_display != 0,
                 added_lines, missing) != 0) {
        // No Yes/No box here: the setup screen that creates the file is the answer, and
        // leaving it with Esc is the "No".
        log_printf("ERROR: can't open config file: %s", log_printable(config).c_str());
        log_line("Do you want to run Velmora Setup and create a new one with this filename? "
                 "The setup screen starts with the first-run lines.");
        shell_start.config_name = config;
        ini_setup_defaults();
        shell_start.launch_screen_mode = 1;
        config_in_force = false;
    }
    if (config_in_force) ini_add_line(("%config=" + config).c_str());
    // What a killed run's saves left half-written beside their files (the files themselves
    // stayed as they were) goes, in the folders the saves write to; a state's picture whose
    // state took its name before the kill takes its own.
    int stale = 0, finished = 0;
    for (const auto& [folder, below] : save_folders()) {
        int done = 0;
        stale += atomic_sweep_stale(folder, below, &done);
        finished += done;
    }
    if (stale > 0) log_printf("removed %d unfinished save file%s of an earlier run", stale, stale == 1 ? "" : "s");
    if (finished > 0)
        log_printf("finished %d state save%s of an earlier run: %s picture took its name", finished,
                   finished == 1 ? "" : "s", finished == 1 ? "its" : "each");
    if (ini_from_file()) ini_dump();
    settle_resolution(shell_start);
    if (ini_has("gui_windowed")) {
        engine_options.gui_windowed_mode = 1;
        windowed_run = 1;
    }

    int code = 0;
    bool headless = run_hooks.headless;
    if (headless) setenv("SDL_AUDIODRIVER", "dummy", 1);
    window_on_display_lost(display_lost_while_running);
    if (!window_system_start(headless)) {
        log_line("FATAL: no video, not even offscreen");
        code = 1;
    } else {
        if (headless && !run_hooks.headless) {
            // No screen could be opened: the run goes on headless, sound included.
            run_hooks.headless = true;
            setenv("SDL_AUDIODRIVER", "dummy", 1);
        }
        window_desktop_size(shell_start.desktop_width, shell_start.desktop_height);
        if (run_hooks.step_ms > 0) clock_use_fixed(FIXED_CLOCK_START, static_cast<uint32_t>(run_hooks.step_ms));
        static const bool exit_watched = std::atexit(exit_while_running) == 0;
        engine_threads_up = exit_watched;
        code = shell_start.launch_screen_mode ? launch_screen_road() : run_engine_road();
        engine_threads_up = false;
        if (core_abandoned.load()) {
            // The stuck thread is still inside the renderer: no teardown of the window
            // system and no exit handlers that could wait on it; the code as logged.
            std::fflush(stdout);
            log_close_file();
            instance_release();
            std::_Exit(code);
        }
        window_system_stop();
    }
    log_close_file();
    instance_release();
    return code;
}
