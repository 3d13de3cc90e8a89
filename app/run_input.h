// Scripted input, a run hook for tests (VELMORA_INPUT=PATH): a file of lines
//
//   FRAME key NAME      a key pressed and released    FRAME move X Y    the pointer to X, Y
//   FRAME down NAME     a key pressed                 FRAME click X Y   the pointer to X, Y, a left click
//   FRAME up NAME       a key released                FRAME wheel N     N wheel notches (negative: towards the user)
//   FRAME text CHARS    each character typed as its key on a US keyboard, with Shift where it needs it
//   FRAME press X Y     the pointer to X, Y, the left button pressed and held (a drag's start)
//   FRAME release X Y   the pointer to X, Y, the left button let go (a drag's end)
//
// whose events go into the UI thread's pump at that frame, as if the user had given them to
// the window the frame's caller names. FRAME counts from 0; NAME is an SDL key name ("Return",
// "Escape", "Space", "A", "F5", "Left Ctrl"), CHARS printable ASCII (after the one blank that
// follows "text"); X and Y are the window's pixels. The engine takes at most 128 key events a
// frame (a press and a release each, Shift around capitals): a longer text is cut there, as a
// flood of real keys would be, so a script spreads it over frames.
//
// Threads: run_input_load on the entry before any engine thread starts; run_input_frame on
// one thread at a time (the core thread's frame loop, or the launch screen's loop).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class RunInputKind : uint8_t { key, down, up, move, click, wheel, text, press, release };

struct RunInputLine {
    int32_t frame = 0;  // 0 .. RUN_INPUT_FRAME_MAX
    RunInputKind kind = RunInputKind::key;
    int32_t scancode = 0;  // key, down, up: SDL scancode of a key the engine knows
    int32_t x = 0, y = 0;  // move, click, press, release: window pixels; wheel: notches in x
    std::string text;      // text: the characters to type
};

constexpr int32_t RUN_INPUT_FRAME_MAX = 1000000000;
constexpr int32_t RUN_INPUT_COORD_MAX = 100000;  // |X|, |Y|
constexpr int32_t RUN_INPUT_WHEEL_MAX = 1000;    // |N|, not 0

// One line (without its line end). False for a line that is not one of the forms above.
bool run_input_parse_line(std::string_view line, RunInputLine& out);
// A whole script: its lines in frame order (lines of one frame in file order); blank lines
// are passed over. False with `bad_line` the number (from 1) of the first line it cannot read.
bool run_input_parse(std::string_view text, std::vector<RunInputLine>& lines, int32_t& bad_line);

// Reads the script at `path` for run_input_frame. A file that can't be read or a line that
// can't be parsed is logged (with the line's number) and gives false: the run ends with exit 1.
bool run_input_load(const std::string& path);
// Queues the events of every line up to `frame` not queued yet, for `window`, then (off the
// window owner) waits until the pump has taken them, so that the frame's own input reading
// sees them. Nothing without a script.
void run_input_frame(int32_t frame, uint32_t window);
// Forgets the script (tests).
void run_input_reset();
