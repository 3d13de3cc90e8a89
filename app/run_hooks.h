// Run hooks: environment settings that make a run headless, bounded and deterministic, and
// send the presented frames to files. They are not engine configuration and change nothing
// when unset.
//
//   VELMORA_HEADLESS=1     offscreen video, dummy audio, frames presented into the frame sink
//   VELMORA_FRAMES=N       after N frames the program shuts down in its normal order, exit 0
//   VELMORA_SINK=PATH      the primary display's frames: a folder gets frame000000.tga, ...;
//                          a name ending ".avi" gets one AVI file
//   VELMORA_SINK_EVERY=K   only every K-th presented frame is written (default 1)
//   VELMORA_STEP_MS=MS     fixed time steps of MS ms a frame, no frame-limiter wait
//   VELMORA_INPUT=PATH     (tests) scripted input at given frames (app/run_input.h)
//   VELMORA_INI_LINES="LINE;LINE;..."  (tests) configuration lines after the built-in lines
//                          and before the display lines: the earliest line of a key wins, so
//                          they add keys and display roles but change no built-in line
//
// Threads: read once by the entry before any engine thread starts, read-only afterwards.
#pragma once
#include <cstdint>
#include <string>

enum class SinkKind : uint8_t { none, tga_folder, avi };

struct RunHooks {
    bool headless = false;  // VELMORA_HEADLESS=1
    int32_t frames = 0;     // frames to run, 0 = unbounded
    std::string sink;       // output path, empty = no sink
    SinkKind sink_kind = SinkKind::none;
    int32_t sink_every = 1;  // 1.. ; write presented frames 0, K, 2K, ...
    int32_t step_ms = 0;     // fixed step in ms, 0 = real time
    std::string input;       // scripted input file, empty = none
    std::string ini_lines;   // "LINE;LINE;...", empty = none
};

extern RunHooks run_hooks;

// Reads the values from texts (null = unset). A value that is not a plain positive
// number (or 0/1 for the headless switch) is logged and left at its default, so a typo never
// changes what a run does silently.
RunHooks run_hooks_parse(const char* headless, const char* frames, const char* sink, const char* sink_every,
                         const char* step_ms, const char* input = nullptr, const char* ini_lines = nullptr);
// run_hooks_parse over the environment, stored in run_hooks.
void run_hooks_read_environment();
