// The setup screen: the launch window shown when the program starts without display options,
// its key handler, the relaunch with the chosen display options, the save prompts and the
// configuration save.
//
// Threads: everything here runs on the GUI thread (the main thread on the launch screen).
#pragma once
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

struct GuiWindow;

// ---- Launch window ----
// Resets the GUI, sizes the text grid to gui_width x gui_height and builds and shows
// "SETUP MAIN" (picture, key handler, the release title from 23 to 27 December in UTC, the
// "fullscreen" toggle, the "WATCH" button and the place of Esc's question). Called once
// before the launch loop.
void gui_setup_init();
// The release title in colours that run along it with the engine time (text callback form).
const char* setup_title_text(int32_t user, uint8_t* force);
// Esc's quit question while the application state asks (1), else blanks (text callback form).
const char* setup_quit_text(int32_t user, uint8_t* force);

extern GuiWindow setup_main_window;
// Launch option bytes, 0 or 1, all starting at 1: "fgpu"/"sgpu", "fs "/"win ", "hdr "/"fhd ".
extern uint8_t setup_opt_fgpu;
extern uint8_t setup_opt_fullscreen;
extern uint8_t setup_opt_hdr;
// The clock the launch window reads its date from, seconds since 1970 in UTC (tests set it).
extern std::time_t (*setup_clock)();

// ---- Main frame, relaunch, prompts ----
// The launch window's key handler: Enter or Space relaunch, Ctrl+S / Ctrl+R / Esc start the
// save prompts, Y and N answer them, M starts the MIDI reconnect.
void setup_main_frame();
// Ends this process and starts the program again with the launch options as its words.
void setup_relaunch();
// The status line's text callback: shows the active prompt with its "(Y/N)" animation,
// lets an old prompt lapse, turns the shell's quit request into a prompt and carries out an
// answered one (saving the configuration for prompts 1 and 2).
const char* setup_save_config(int32_t user, uint8_t* force);
// The reconnect tick's callback (refresh message): closes the MIDI inputs at step 5 and holds
// the sequence at steps 5 and 15 for 1 and 2 seconds without stopping the thread.
void setup_midi_reconnect_tick(int32_t message);
// The setup's extra MIDI device names: "midi not found" for a direction without devices.
void setup_midi_names_reset();

// Setup control state.
extern uint8_t setup_prompt;          // 0 none, 1 save and exit, 2 save and run, 3 forget and exit
extern uint8_t setup_prompt_answer;   // 0 none, 1 yes, 2 no
extern int32_t setup_prompt_time;     // time_now (ms) when the prompt started
extern uint8_t setup_midi_reconnect;  // 0 idle, 1-20 running
extern int32_t setup_page;            // the setup page shown (0-4)

// What the setup needs of the shell, set by the launch road before gui_setup_init.
struct SetupShell {
    std::string exe_path;             // the program to start again
    std::string config_file_name;     // the configuration the screen writes; empty: "velmora.ini"
    void (*hide_window)() = nullptr;  // moves the launch window off the screen at once
    // Grows the launch window to show w x h pixels of the GUI picture (the first page shown).
    void (*grow_window)(int32_t w, int32_t h) = nullptr;
    // Replaces this process by `path` with `words` as its arguments; returns only on failure.
    // Default: execv. Tests put a recorder here.
    void (*exec)(const std::string& path, const std::vector<std::string>& words) = nullptr;
};
extern SetupShell setup_shell;
// 1 once a relaunch could not start the program: the launch road then ends with exit code 1.
extern uint8_t setup_relaunch_failed;

// The configuration file the save writes: config_file_name, or "velmora.ini" in the working
// folder when it is empty.
std::string setup_config_path();

// Everything above back to its start values (tests).
void setup_reset_for_test();
