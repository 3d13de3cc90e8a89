// "jscode": every source slot runs a drawing script in its own interpreter, each frame, with
// the time, the mouse, three sliders, three buttons, two values and a smoothed spectrum as
// script variables; an on-screen editor edits the 26 shared script texts.
//
// Threads: MSG_RENDER and MSG_OVERLAY run on the thread rendering the slot; every per-slot
// buffer is indexed by the source slot, so the four slots run at once. The other messages,
// the key hook and the page callbacks run on the core thread. The 26 script texts are shared:
// every reader and writer holds jscode_texts_lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/widgets/widget_types.h"
#include "script/script.h"
#include "sources/jscode/jscode_natives.h"

constexpr int JSCODE_SCRIPT_COUNT = 26;
// A full editor grid writes back 25 lines of 80 characters with their line feeds (2,025
// bytes and the terminator), so a text holds that and never cuts an edit.
constexpr size_t JSCODE_TEXT_BYTES = 2048;
constexpr size_t JSCODE_RUN_BYTES = 2400;
constexpr int JSCODE_TRACK_POINTS = 999;
constexpr int JSCODE_SPECTRUM_BINS = 1024;
constexpr int JSCODE_FFT_W = 128, JSCODE_FFT_H = 64;
constexpr size_t JSCODE_ERROR_BYTES = 256;
// Statements and calls one run (the prelude or the script) may take before it fails like any
// script error. bench/sources/jscode/jscode_bench.cpp measures about 25 million steps a second, so a run
// that spends it all holds its thread some 4 ms, a fifth of a 50 fps frame; the pack's
// scripts take a few hundred.
constexpr uint64_t JSCODE_STEP_BUDGET = 100000;

struct JscodeState {
    int32_t slot;         // script slot 0..25 this source slot runs and edits
    int32_t editor_slot;  // script slot whose text the editor grid holds, -1 none
    int32_t bg_red, bg_green, bg_blue;
    int32_t mouse_x, mouse_y;
    int32_t tick_step;  // step byte of the latest tick (the script's "frames")
    uint8_t editor_on;
    uint8_t tfx;  // 1: the frame run draws the editor before the posteffects
    uint8_t init;
    uint8_t mouse_in;
    int32_t slider1, slider2, slider3;  // 0..1024
    uint8_t button1, button2, button3;
    int32_t value1, value2;  // 0..999
    int32_t fft_mul;         // 1024..131072, 1024 = 1.0
    int32_t fft_blur;        // 0..1024
    int32_t fft_start, fft_end;  // spectrum columns 0..127
    int32_t time_shift;          // 0..1024
    uint8_t replay, realtime, record;
    int32_t samples;  // recorded points 0..999
    int32_t replay_index;
    int32_t record_start;   // ms of the first recorded point
    int32_t replay_origin;  // ms at which the track's time 0 falls in a paced replay
    int32_t tail_pause;     // ms from the last recorded point to the end of the recording
    int32_t col1[3];           // blue, green, red
    int32_t col2[3];           // blue, green, red
    int32_t editor_colour[3];  // blue, green, red
    int32_t editor_x, editor_y;
    char error_text[JSCODE_ERROR_BYTES];  // last script error of the slot; empty none
};

struct JscodeTrackPoint {
    int32_t x, y, ms;
};

extern JscodeState jscode_block;  // the template block the page edits
extern char script_texts[JSCODE_SCRIPT_COUNT][JSCODE_TEXT_BYTES];
extern std::mutex jscode_texts_lock;
extern char run_text[JSCODE_SLOTS][JSCODE_RUN_BYTES];
extern ScriptInterpreter* jscode_interpreters[JSCODE_SLOTS];
extern JscodeDrawContext jscode_contexts[JSCODE_SLOTS];
extern Picture fft_pictures[JSCODE_SLOTS];
extern float fft_smooth[JSCODE_SLOTS][JSCODE_SPECTRUM_BINS];
extern JscodeTrackPoint mouse_track[JSCODE_SLOTS][JSCODE_TRACK_POINTS];
extern GuiWindow jscode_page[2];
extern GuiPictureDesc* jscode_fft_widgets[2];  // the pages' spectrum pictures

int jscode_source(int message, ModuleCall* call);

// Load: the 26 texts from the pack, four interpreters with their natives, x_res and y_res,
// the spectrum pictures. Once; a second call does nothing.
void jscode_compile();
// Frees the interpreters (program end, tests).
void jscode_release();

// The defaults into `s`; source slot c's run text emptied and its pen reset.
void jscode_defaults(JscodeState& s, int c);
void jscode_save(const JscodeState& s, const ModuleCall& call);
void jscode_parse(JscodeState& s, int c, const char* line);
void jscode_input(ModuleCall& call);

// The whole render of source slot c into `frame` (screen size).
void jscode_frame_prelude(ModuleCall& call);
// What the editor overlay shows of a block: its editor switch, colour, place and last error.
struct JscodeOverlayView;
JscodeOverlayView jscode_overlay_view(const JscodeState& s);
// The prelude text for `s` with the slot's smoothed spectrum (exposed for tests).
std::string jscode_prelude_text(const JscodeState& s, const float* smooth, int32_t now_ms);
// Item i (0..127) of the script's spectrum reads this bin.
int32_t jscode_fft_bin(const JscodeState& s, int32_t item);

// Text n (0..25) from the pack into `out` (JSCODE_TEXT_BYTES), else "// empty slot %d".
void jscode_load_text(int n, char* out);
// Text n, or all 26 for -1, to "dat/js/code%02d.js"; a file that fails is logged.
void jscode_scripts_save(int n);
void jscode_page_buttons(int32_t index);
const char* jscode_script_label(int32_t user, uint8_t* force);
void jscode_fft_graph(int32_t bit);
void jscode_fft_pick(GuiPictureDesc* desc);
int32_t jscode_replay_get();
void jscode_replay_set(int32_t value);
// Script text n into source slot c's editor grid; what the grid then holds is remembered, so
// that a write-back of a grid nobody edited leaves the text exactly as it was (a line longer
// than the grid's 80 columns, carriage returns, rows past 25). Under the texts' lock.
void jscode_grid_load_locked(int c, int n);
// The editor grid of source slot c into script text n when it was edited since its load.
// Under the texts' lock held by the caller.
void jscode_write_back_locked(int c, int n);
