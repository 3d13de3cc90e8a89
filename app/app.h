// The application: program entry and command line, and the state that the entry, the UI
// thread, the core thread and the loader thread share.
//
// Threads: the entry (main thread) fills shell_start before any other thread starts; it is
// read-only afterwards. The flags below are written by one thread and polled by others.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/engine.h"  // windows_ready, which lower layers read too

// Runs the program with its command-line tokens; returns the process exit code.
int app_main(int argc, char** argv);
// Points the engine's hooks at the libraries linked into the program: each library's
// <folder>_install_hooks, then the shell's own group.
// app_main calls it first; in-process tests call it before start-up.
void app_install_hooks();

// ---- Process-wide: set by the entry, then read-only ----
struct ShellStart {
    std::string exe_path;       // the executable's full path
    int32_t desktop_width = 0;  // pixels of the first monitor's desktop, measured once
    int32_t desktop_height = 0;
    uint8_t launch_screen_mode = 1;    // 1: the set-up launch screen instead of the engine
    int32_t start_windowed = 0;        // 1: the command line asks for a windowed run
    int32_t start_second_display = 0;  // 1: the output goes to the second display
    uint8_t fast_gpu = 1;              // GPU choice: "fgpu" 1, "sgpu" 0
    std::string config_name;           // configuration file named on the command line or by the
                                       // setup's question; empty: "velmora.ini"
    int32_t resolution_index = 0;      // 0 640x480, 1 800x600, 2 1280x720, 3 1024x768,
                                       // 4 1920x1080, 5 4096x2160, 6 any other size
};
extern ShellStart shell_start;

// The tokens after the program name: "0"/"win" windowed, "1"/"fs" full screen on the first
// display, "2" the second display, "fgpu"/"sgpu" the GPU choice, "fhd"/"hdr" accepted without
// effect. Tokens are compared trimmed and lower-cased; an empty token ends the list; any
// other token is ignored. A token ending in ".ini" (any case) names the configuration file:
// it sets config_name (as written, the last such token wins) and, like a display token,
// clears launch_screen_mode. Only these tokens clear it. "setup" anywhere on the line keeps
// the launch screen whatever the others say: with a named file its pages edit that file.
bool is_config_token(const std::string& lowered_token);
void parse_command_line(int argc, const char* const* argv, ShellStart& start);
// The working resolution from the configuration lines: screen_width, screen_height and
// start.resolution_index.
void settle_resolution(ShellStart& start);

// The full-screen road once the configuration is installed and the window system runs (on
// this thread, which becomes the UI thread): main_window, the UI thread with the core
// thread, and the windows taken down. Returns the run's exit code.
int run_engine_road();
// The launch-screen road once the configuration is installed and the window system runs: the
// setup's launch window in a 960 x 296 window, its loop on this thread until the screen is
// left. Returns the exit code (1 when a relaunch could not start the program).
int launch_screen_road();

// ---- Shared between the UI, core and loader threads ----
extern std::atomic<uint8_t> ui_pumping;         // the UI thread pumps; the core thread waits for it
extern std::atomic<uint8_t> core_running;       // raised before the first frame, lowered at the end
extern std::atomic<uint8_t> core_finished;      // the core thread is about to return
extern std::atomic<uint8_t> frame_loop_on;      // set before the first frame, never cleared
extern std::atomic<uint8_t> app_in_background;  // none of our windows has the keyboard focus
extern std::atomic<uint8_t> windowed_run;       // the run shows the GUI in a window (gui_windowed_mode)
extern std::atomic<int32_t> last_key_code;      // virtual-key code of the last key event
extern std::atomic<int32_t> last_key_scan;      // its scan code
extern std::atomic<uint32_t> gl_output_window;  // SDL id of the GL window, 0 when none
extern std::atomic<int> app_exit_code;          // exit code of the run once it ends
extern std::atomic<uint8_t> start_failed;       // core: a fatal error ended the start-up
extern std::atomic<uint8_t> core_abandoned;     // after a failed start the core thread did not
                                                // end in time (set by the UI) or gave up its end
                                                // (set by the core): the process ends without it

constexpr const char* APP_TITLE = "Pellorind by Quimbo + Orvek / Rundoga 2019 /";
constexpr const char* APP_VERSION = "1.0 linux";

// Flags and shell_start back to the start values, app_state to 0 (the entry at start; tests).
void shell_reset();

// A diagnostic walk of the runtime heap; nothing calls it. The C library here offers no walk,
// so it logs "OK - end of heap\n".
void heap_check();
