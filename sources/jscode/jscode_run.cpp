// "jscode": the load (texts, interpreters, per-slot buffers) and the per-frame script run;
// see jscode.h.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/frame_ops.h"
#include "gfx/picture.h"
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_editor.h"

// Loads the script texts, gives each source slot an interpreter and a draw context, and runs a
// slot's script once per frame. jscode_compile has to come before jscode_frame_prelude for a
// script to run; without an interpreter the frame still gets its background, mouse replay and
// smoothed spectrum. State fields reach the script as generated source text, then the slot's run
// text executes and its error lands in the state. The script texts are shared by the slots behind
// jscode_texts_lock.
char script_texts[JSCODE_SCRIPT_COUNT][JSCODE_TEXT_BYTES];
std::mutex jscode_texts_lock;
char run_text[JSCODE_SLOTS][JSCODE_RUN_BYTES];
ScriptInterpreter* jscode_interpreters[JSCODE_SLOTS];
JscodeDrawContext jscode_contexts[JSCODE_SLOTS];
Picture fft_pictures[JSCODE_SLOTS];
float fft_smooth[JSCODE_SLOTS][JSCODE_SPECTRUM_BINS];
JscodeTrackPoint mouse_track[JSCODE_SLOTS][JSCODE_TRACK_POINTS];

namespace {
bool compiled = false;

// Defines x_res and y_res once per compile; the per-frame prelude text does not repeat them. A
// failure of either assignment falls through to the one error line.
void set_resolution(ScriptInterpreter* interp) {
    char text[48];
    std::string error;
    std::snprintf(text, sizeof text, "x_res=%d", screen_width);
    if (script_evaluate(interp, text, nullptr, &error)) {
        std::snprintf(text, sizeof text, "y_res=%d", screen_height);
        if (script_evaluate(interp, text, nullptr, &error)) return;
    }
    log_printf("ERROR: %s", error.c_str());
}
}  // namespace

void jscode_compile() {
    // Repeated calls do nothing until jscode_release clears the flag; a second pass would
    // overwrite the interpreter pointers without destroying what they point to.
    if (compiled) return;
    compiled = true;
    {
        std::lock_guard<std::mutex> hold(jscode_texts_lock);
        for (int n = 0; n < JSCODE_SCRIPT_COUNT; ++n) jscode_load_text(n, script_texts[n]);
    }
    for (int c = 0; c < JSCODE_SLOTS; ++c) {
        JscodeDrawContext& ctx = jscode_contexts[c];
        ctx.slot = c;
        ScriptInterpreter* interp = script_create();
        jscode_interpreters[c] = interp;
        script_register_builtins(interp);
        if (!jscode_register_natives(interp, &ctx)) log_printf("jscode: slot %d lacks drawing functions", c);
        script_register_math(interp);
        script_set_output(interp, jscode_script_output, &ctx);
        script_set_step_budget(interp, JSCODE_STEP_BUDGET);
        set_resolution(interp);
        if (pic_alloc8(fft_pictures[c], JSCODE_FFT_W, JSCODE_FFT_H) && fft_pictures[c].pixels)
            std::memset(fft_pictures[c].pixels, 192, JSCODE_FFT_W * JSCODE_FFT_H);
        std::memset(fft_smooth[c], 0, sizeof fft_smooth[c]);
        std::memset(mouse_track[c], 0, sizeof mouse_track[c]);
    }
}

void jscode_release() {
    for (int c = 0; c < JSCODE_SLOTS; ++c) {
        script_destroy(jscode_interpreters[c]);
        jscode_interpreters[c] = nullptr;
        jscode_log_flush(&jscode_contexts[c]);
    }
    compiled = false;
}

// Maps item 0..127 onto a bin between the scaled start and end, both included: with start 0 and
// end 127 the range is 0..512, and item 64 gives 64 * 512 / 127 = 258. A reversed or out-of-range
// pair falls back to the whole 0..512.
int32_t jscode_fft_bin(const JscodeState& s, int32_t item) {
    int32_t first = s.fft_start * 512 / 127, last = s.fft_end * 512 / 127;
    if (first > last || first < 0 || last > 512) {
        first = 0;
        last = 512;
    }
    return first + item * (last - first) / 127;
}

// Produces script source: sliders are divided by 1024, so 512 reads as 0.5, and milliseconds
// become seconds. The fft array is made anew with 128 entries picked by jscode_fft_bin, and
// fft_max is their largest value, or 0 when none is positive.
std::string jscode_prelude_text(const JscodeState& s, const float* smooth, int32_t now_ms) {
    char piece[512];
    std::snprintf(piece, sizeof piece,
                  "src1=10; src2=11; src3=12; src4=13; time=%f; frames=%d;mouse_x=%d; mouse_y=%d; mouse_in = %d; "
                  "init=%d; fft = new Array(); slider1=%f; slider2=%f; slider3=%f; btn1=%d; btn2=%d; "
                  "btn3=%d;val1=%d;val2=%d;PI=3.1415926;\n",
                  static_cast<double>(static_cast<float>(now_ms) / 1000.0f), s.tick_step, s.mouse_x, s.mouse_y,
                  s.mouse_in, s.init, static_cast<double>(static_cast<float>(s.slider1) / 1024.0f),
                  static_cast<double>(static_cast<float>(s.slider2) / 1024.0f),
                  static_cast<double>(static_cast<float>(s.slider3) / 1024.0f), s.button1, s.button2, s.button3,
                  s.value1, s.value2);
    std::string text = piece;
    text.reserve(4096);
    float top = 0.0f;
    for (int i = 0; i < 128; ++i) {
        const float v = smooth[jscode_fft_bin(s, i)];
        if (v > top) top = v;
        // A bin of any size prints whole: the text grows instead of cutting the array.
        const int n = std::snprintf(piece, sizeof piece, "fft[%d]=%f; ", i, static_cast<double>(v));
        if (n > 0 && static_cast<size_t>(n) < sizeof piece) {
            text += piece;
        } else {
            std::string big(static_cast<size_t>(n > 0 ? n : 0) + 1, '\0');
            std::snprintf(big.data(), big.size(), "fft[%d]=%f; ", i, static_cast<double>(v));
            big.pop_back();
            text += big;
        }
    }
    std::string tail(64 + 320, '\0');
    const int n = std::snprintf(tail.data(), tail.size(), "fft_num=%d; fft_max=%f;", 128, static_cast<double>(top));
    tail.resize(n > 0 ? static_cast<size_t>(n) : 0);
    return text + tail;
}

namespace {
// Feeds recorded points in as the mouse. Without realtime it plays one point per frame and wraps;
// with it, points fall due by their ms since replay_origin. With origin 1000, now 1050 and points
// at 0, 20 and 60, the one at 20 is used and index 2 waits.
void replay_step(JscodeState& s, int c) {
    if (!s.replay || s.samples <= 0) return;
    const int32_t count = s.samples < JSCODE_TRACK_POINTS ? s.samples : JSCODE_TRACK_POINTS;
    const JscodeTrackPoint* track = mouse_track[c];
    const int32_t now = time_now.load();
    auto restart = [&] {
        s.replay_index = 0;
        // An origin in the future makes the elapsed time negative, which holds back the next round
        // for tail_pause milliseconds.
        s.replay_origin = now + s.tail_pause;
    };
    if (!s.realtime) {
        const int32_t i = s.replay_index >= 0 && s.replay_index < count ? s.replay_index : 0;
        s.mouse_x = track[i].x;
        s.mouse_y = track[i].y;
        s.mouse_in = 1;
        s.replay_index = (i + 1) % count;
        return;
    }
    if (s.replay_index < 0 || s.replay_index >= count) {
        restart();
        return;
    }
    const int64_t t = int64_t{now} - s.replay_origin;
    while (s.replay_index < count && t > track[s.replay_index].ms) {
        s.mouse_x = track[s.replay_index].x;
        s.mouse_y = track[s.replay_index].y;
        s.mouse_in = 1;
        if (++s.replay_index >= count) {
            restart();
            return;
        }
    }
}

void background(JscodeState& s, uint32_t* frame) {
    // The clamped values go back into the state; unclamped ones would spill into neighbouring
    // colour bytes when packed, where 1, 2, 3 becomes 0x010203.
    s.bg_red = clamp_int(s.bg_red, 0, 255);
    s.bg_green = clamp_int(s.bg_green, 0, 255);
    s.bg_blue = clamp_int(s.bg_blue, 0, 255);
    if (!s.bg_red && !s.bg_green && !s.bg_blue) {
        gfx_frame_clear(frame);
        return;
    }
    const uint32_t value = static_cast<uint32_t>(s.bg_red) << 16 | static_cast<uint32_t>(s.bg_green) << 8 |
                           static_cast<uint32_t>(s.bg_blue);
    const int64_t count = int64_t{screen_width} * screen_height;
    for (int64_t i = 0; i < count; ++i) frame[i] = value;
}

// Weighs old against new by fft_blur / 1024: blur 512 and mul 2 turn a stored 4 and an input of 6
// into 4 * 0.5 + 6 * 1 = 8. A blur of 1024 freezes the values, and a missing spectrum leaves them
// as they are.
void smooth_spectrum(const JscodeState& s, float* smooth) {
    const float* spectrum = get_spectrum();
    if (!spectrum) return;
    const float b = static_cast<float>(s.fft_blur) / 1024.0f;
    const float m = static_cast<float>(s.fft_mul) * (1.0f - b);
    for (int i = 0; i < JSCODE_SPECTRUM_BINS; ++i) smooth[i] = smooth[i] * b + spectrum[i] * m;
}

// Reverses the component order and clamps: {10, 20, 300} becomes {255, 20, 10}.
void rgb_of(const int32_t (&bgr)[3], uint8_t (&rgb)[3]) {
    for (int k = 0; k < 3; ++k) rgb[k] = static_cast<uint8_t>(clamp_int(bgr[2 - k], 0, 255));
}

}  // namespace

JscodeOverlayView jscode_overlay_view(const JscodeState& s) {
    JscodeOverlayView v{};
    v.editor_on = s.editor_on;
    v.tfx = s.tfx;
    std::memcpy(v.editor_colour, s.editor_colour, sizeof v.editor_colour);
    v.editor_x = s.editor_x;
    v.editor_y = s.editor_y;
    v.error_text = s.error_text;
    return v;
}

void jscode_frame_prelude(ModuleCall& call) {
    auto* sp = static_cast<JscodeState*>(call.state);
    const int c = call.slot;
    if (!sp || !call.frame || !*call.frame || c < 0 || c >= JSCODE_SLOTS) return;
    JscodeState& s = *sp;
    uint32_t* const frame = *call.frame;
    JscodeDrawContext& ctx = jscode_contexts[c];
    ScriptInterpreter* interp = jscode_interpreters[c];

    // Init reset, target and pen colours: a colour the script set last frame does not survive.
    uint8_t col1[3], col2[3];
    rgb_of(s.col1, col1);
    rgb_of(s.col2, col2);
    jscode_natives_frame(&ctx, frame, screen_width, screen_height, col1, col2, s.init != 0);
    // Has to follow jscode_natives_frame, which drops the mappings when a script starts; otherwise
    // pictures mapped by the previous script would be marked once more. The slot's own picture is
    // left out.
    for (int k = 0; k < JSCODE_SLOTS; ++k)
        if (k != c && ctx.pen.src_mapped[k]) mixer_frame.slot_refs[c][k] = 1;
    background(s, frame);
    replay_step(s, c);
    smooth_spectrum(s, fft_smooth[c]);

    if (interp) {
        std::string dropped;
        (void)script_evaluate(interp, jscode_prelude_text(s, fft_smooth[c], time_now.load()), nullptr, &dropped);
    }
    // Cleared once the prelude text has carried them, so the script sees them for one frame unless
    // they are set again.
    s.init = 0;
    s.mouse_in = 0;

    if (s.editor_slot != s.slot) {
        const int n = clamp_int(s.slot, 0, JSCODE_SCRIPT_COUNT - 1);
        std::lock_guard<std::mutex> hold(jscode_texts_lock);
        if (s.editor_slot >= 0 && s.editor_slot < JSCODE_SCRIPT_COUNT) jscode_write_back_locked(c, s.editor_slot);
        jscode_grid_load_locked(c, n);
        // Keeps the raw slot, not the clamped n: with n stored, an out-of-range slot would differ
        // again next frame and reload the grid each time.
        s.editor_slot = s.slot;
    }

    s.error_text[0] = 0;
    if (interp) {
        std::string error;
        // The bounded length lets a text fill the whole buffer without a terminator.
        const std::string_view text(run_text[c], strnlen(run_text[c], JSCODE_RUN_BYTES));
        if (!script_execute(interp, text, &error)) {
            if (error.empty()) error = "script error";
            std::snprintf(s.error_text, JSCODE_ERROR_BYTES, "%s", error.c_str());
        }
    }
    // Drawn last, so the overlay lies over the script's picture and its view carries this frame's
    // error.
    if (s.tfx) jscode_overlay_draw(jscode_overlay_view(s), frame, c);
}
