// The 26 drawing natives of the script drawing source: a pen, an alpha and a draw target per
// source slot, registered into that slot's interpreter with the slot's draw context as user
// data. Scripts name the live pictures of source slots 0..3 by the numbers 10..13; those
// pictures are read only through the mixer's channel pictures (mixer_channel_picture).
//
// Each drawing native charges the pixels it may cover (its shape's box cut to the frame) to a
// budget of JSCODE_DRAW_FRAMES frames per frame; the call that passes it fails the run with
// "drawing budget of the frame used up".
//
// Drawing goes through the 2D library and the rasterizer, which work on screen-size frames:
// a context draws only while its target is set and its width, height and pitch are those of
// the screen (otherwise the drawing natives act as without a target), so nothing is written
// outside the slot's frame. The fills use the slot number as render context.
//
// Threads: a context, its interpreter and its natives belong to the thread rendering the slot;
// contexts of different slots run at the same time and share nothing writable.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "core/picture.h"
#include "script/script.h"

constexpr int JSCODE_SLOTS = 4;
constexpr int JSCODE_NATIVE_COUNT = 26;
constexpr int JSCODE_SOURCE_FIRST = 10;  // src1..src4 = 10..13 name source slots 0..3
constexpr int JSCODE_LOG_LINES = 8;      // distinct lines a slot's log keeps counting
constexpr size_t JSCODE_LOG_TEXT_MAX = 200;  // bytes of a script's text that reach the log
// Pixels the drawing natives of one frame may cover, in whole frames: the step budget counts
// calls, not their area, so a loop of frame-size fills would otherwise hold the render thread.
// Past it a drawing native fails the run like any script error.
constexpr int64_t JSCODE_DRAW_FRAMES = 64;

struct JscodePen {
    int32_t x = 0;  // frame pixels, 0 at the left
    int32_t y = 0;  // frame pixels, 0 at the top, growing downwards
    uint8_t color[3] = {0, 0, 0};  // red, green, blue as the drawing routines take them
    uint8_t col1[3] = {0, 0, 0};   // the state's first colour
    uint8_t col2[3] = {0, 0, 0};   // the state's second colour
    double rot = 0.0;              // radians, used by triangleTo
    int32_t src_mapped[JSCODE_SLOTS] = {0, 0, 0, 0};
    int32_t fill_src = -1;  // source slot 0..3 whose picture fills shapes, -1 none
};

// Where the natives find source slot k's live picture (kind 2, screen size). Null in the
// context means mixer_channel_picture; tests and the fuzzer give their own.
using JscodeSourcePictureFn = void (*)(int32_t slot, Picture* out);

// A line the slot's scripts logged, counted while it repeats.
struct JscodeLogLine {
    bool used = false;
    std::string text;
    uint32_t repeats = 0;     // equal lines since it was logged, not logged
    uint64_t last_frame = 0;  // frame count of the frame that last logged it
};

struct JscodeDrawContext {
    int32_t slot = 0;              // source slot 0..3, also the fills' render context
    uint32_t* target = nullptr;    // the slot's draw target; null: drawing natives do nothing
    int32_t width = 0;             // target size in pixels and row pitch in bytes
    int32_t height = 0;
    int32_t pitch = 0;
    JscodePen pen;
    int32_t alpha = 255;           // 0 invisible .. 255 opaque
    JscodeSourcePictureFn source_picture = nullptr;
    int64_t drawn = 0;  // pixels charged to the drawing budget since the frame began
    // The log's repeat counting: frames begun and the lines seen lately.
    uint64_t frame = 0;
    JscodeLogLine log_lines[JSCODE_LOG_LINES];
};

// One row of the natives' table: the signature text (its parameter names are the script
// interface) and the callback.
struct JscodeNativeRow {
    const char* signature;
    ScriptNativeFn fn;
};
extern const JscodeNativeRow jscode_native_table[JSCODE_NATIVE_COUNT];

// Registers the 26 natives in table order with `ctx` as user data (call between
// script_register_builtins and script_register_math). False when a registration failed.
bool jscode_register_natives(ScriptInterpreter* interp, JscodeDrawContext* ctx);

// The source's defaults for the slot: pen at the screen centre, no rotation, nothing mapped,
// no fill source; colours and alpha stay.
void jscode_pen_defaults(JscodeDrawContext* ctx);

// The natives' part of the frame prelude, before the slot's script runs: the target (a
// screen-size frame of `width` x `height`, pitch width * 4), the pen colour and col1 from
// `col1`, col2 from `col2`; a frame that starts a script (`init`) also resets the alpha to 255
// and clears the mapped sources and the fill source. Starts a new frame of the log's counting.
void jscode_natives_frame(JscodeDrawContext* ctx, uint32_t* target, int32_t width, int32_t height,
                          const uint8_t col1[3], const uint8_t col2[3], bool init);

// Text from the slot's scripts to the engine log as "js log: <text>" (non-printable bytes
// escaped, cut to JSCODE_LOG_TEXT_MAX): a line the slot logs again (every frame, or many
// times in one) is logged once and then counted; when it stops coming, the count is logged.
void jscode_log_text(JscodeDrawContext* ctx, std::string_view text);
// The same as a ScriptOutputFn for script_set_output (user: the context), one log line
// "js: <line>" per printed line.
void jscode_script_output(void* user, std::string_view text);
// Logs the counts of every line still being counted and forgets them.
void jscode_log_flush(JscodeDrawContext* ctx);
