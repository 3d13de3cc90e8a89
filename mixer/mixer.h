// The mixer: composition of the source slots into frame_output through the three faders,
// the master stage and the output tail; the fader transitions, fader maps, channel frames
// and key ramps; the motion trail; the blur types, scene crossfades and output overlays; the
// per-frame fader values and slot ticks; the command prompt's text.
//
// Threads: everything runs on the core thread unless a comment says otherwise. Render
// workers call mixer_channel_frame, mixer_channel_picture, fader_build_key_ramp (their own
// channel's block) and motion_trail_push while their slot renders, and run pieces of the
// composition's sliced kernels (mixer_slices) between frames.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

#include "core/picture.h"

// Fills engine_hooks.mixer (start-up, reset, the frame's steps, the fader maps) and the
// prompt's text hooks.
void mixer_install_hooks();

// ---- row slices ----
// A kernel whose pieces are independent runs as `pieces` calls fn(ctx, piece, pieces), on
// the calling thread and, while render workers run, on any of them that is idle (the render
// workers install the runner; without it every piece runs here, in order). Returns once
// every piece has run. Any thread may call it; a piece must not call it again.
using SliceFn = void (*)(void* ctx, int32_t piece, int32_t pieces);
extern void (*mixer_slice_runner)(int32_t pieces, SliceFn fn, void* ctx);
void mixer_slices(int32_t pieces, SliceFn fn, void* ctx);
// Runs f(first, end) over [0, count) cut into pieces whose bounds are multiples of `step`
// (the last one ends at count), through mixer_slices when the work is worth a split.
template <class F>
void mixer_slice_range(int64_t count, int64_t step, F f) {
    constexpr int64_t SMALL = 65536;  // items below which one call does it
    constexpr int32_t PIECES = 16;
    if (count <= SMALL || !mixer_slice_runner) {
        f(int64_t{0}, count);
        return;
    }
    struct Ctx {
        F* f;
        int64_t count, step;
    } ctx{&f, count, step};
    mixer_slices(PIECES, [](void* c, int32_t piece, int32_t pieces) {
        const Ctx& x = *static_cast<Ctx*>(c);
        const auto bound = [&x, pieces](int32_t k) {
            if (k >= pieces) return x.count;
            return x.count * k / pieces / x.step * x.step;
        };
        const int64_t first = bound(piece), end = bound(piece + 1);
        if (first < end) (*x.f)(first, end);
    }, &ctx);
}

// ---- engine-wide switches and pictures the composition reads (core thread) ----
// Times fader 2 lent slot 0's channel buffer to the mix (it may write it): the hand-over
// then no longer knows what that buffer holds.
extern uint32_t mixer_park_count;
extern uint8_t monoscope;          // show the test picture instead of the mix
extern Picture monoscope_picture;  // 640 x 480 32-bit test picture
extern Picture monoscope_digits;   // 8-bit strip of 24 x 40 clock glyphs, glyph n (10 = colon) at row 50n
extern uint8_t credits_shown;      // the about source replaces the whole composition
extern uint8_t stamp_shown;        // add stamp_picture onto the output at (560, 20)
extern Picture stamp_picture;
// The render source's store ring (frame_store): readers, where to store and the ring's index.
extern uint8_t store_point_users;       // render sources reading frame_store
extern uint8_t store_point;             // 0 the mix after fader 3, 1 the output
extern uint8_t store_point_index;       // 0..7, entry written last
extern uint8_t store_point_users_prev;  // store_point_users as the previous frame saw it
extern uint8_t blur_primed;             // frame_back holds a blur history
extern int32_t trail_primed;            // the master stage filled the trail ring
// The frame previews of screen modes 5 and 6.
extern uint32_t*& frame_preview;

// The scene crossfade: requested by "fx_scene_fade" (or the launch pad), started and run by
// the composition's crossfade step.
enum : uint8_t { XF_IDLE = 0, XF_REQUESTED = 1, XF_RUNNING = 2, XF_REQUESTED_SNAPSHOT = 3 };
struct SceneCrossfade {
    uint8_t state;       // XF_*
    uint8_t type;        // row of crossfade_types
    int32_t param;       // the row's parameter
    int32_t duration;    // ms
    int32_t start_time;  // show time it started, ms; written by the mixer only
};
extern SceneCrossfade scene_crossfade;
extern uint32_t*& xfade_snapshot;  // the picture taken when a crossfade starts
extern uint32_t*& xfade_work;      // the frame the crossfade renders into
extern uint8_t overlays_running;   // enabled rows of overlay_effects

// ---- tables of named effects (rows in order, looked up by exact name) ----
struct BlurType {
    void (*kernel)(int32_t amount);  // amount 1..127; leaves the result in frame_current; null ends
    const char* name;
    uint32_t key;  // hotkey character | row index << 8
};
constexpr int BLUR_TYPE_COUNT = 6;
using CrossfadeRender = void (*)(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed,
                                 int32_t duration, int32_t param);
struct CrossfadeType {
    const char* name;  // null ends the table
    void (*init)(uint32_t* snapshot);
    uint32_t takes_snapshot;  // 1: starts from a copy of the presented picture
    CrossfadeRender render;   // called with 0 <= elapsed < duration
    int32_t (*parse_param)(const char* text);  // null: the text's decimal value
};
constexpr int CROSSFADE_TYPE_COUNT = 8;
using OverlayRender = void (*)(uint32_t* frame, uint32_t* buffer, int32_t level, int32_t param);
using OverlayInit = int32_t (*)(const char* text);
struct OverlayEffect {
    const char* name;  // null ends the table
    OverlayRender render;
    OverlayInit init;  // parameter text to param; null: the text's decimal value
    uint8_t enabled, snapshot, shown;
    uint32_t* buffer;  // still of the output when the row starts (rows with `snapshot` only)
    int32_t param;
    int32_t start_time;                       // show time of the run's first frame, -1 not stamped
    int32_t length, fade_in, hold, fade_out;  // ms, 0..9999999 each
    int32_t level_edge, level_hold;           // percent 0..100
};
constexpr int OVERLAY_EFFECT_COUNT = 7;
extern const BlurType blur_types[BLUR_TYPE_COUNT + 1];
extern const CrossfadeType crossfade_types[CROSSFADE_TYPE_COUNT + 1];
extern OverlayEffect overlay_effects[OVERLAY_EFFECT_COUNT + 1];

// ---- blur types ----
// Row of the first blur type named exactly `name` / whose key's low byte is `key`, or -1.
int32_t blur_find(const char* name);
int32_t blur_find_key(uint8_t key);
// Row whose name is the master blur's (blur_name), or -1: the mixer panel's choice.
int32_t blur_index();
// Makes row `index` the master blur: blur_name, the next entry of the blur sequence, and a
// played "blur" record at time_now. An index outside the table does nothing.
void blur_select(int32_t index);
// A hotkey: selects the first row with that key; false when no row has it.
bool blur_hotkey(uint8_t key);

// ---- scene crossfade ----
// "fx_scene_fade" with its argument "duration,type name,parameter": a known type name
// requests that crossfade (the duration may name a record define); others do nothing.
void scene_crossfade_request(const char* argument);
// Once at mixer start-up: the "blow" grid, the "motion" history ("preset_xfmotion_frames")
// and the "banner" strips.
void xf_motion_alloc();
// The tempo "motion" took for its first half, back once no motion crossfade runs.
void xf_motion_settle();

// ---- output overlays ----
// "fx_overlay" with its argument: "on", "off" or "end" and a name, or the start form
// "fade_in-hold-fade_out,edge-hold,name,parameter" (parts may name record defines).
void overlay_command(const char* argument);
void overlay_start(const char* timing, const char* levels, const char* name, const char* param);
void overlay_switch(const char* word, const char* name);
// Once at mixer start-up: a buffer for every row that takes a still.
void overlays_alloc_buffers();
// Start of the composition: stills of the previous output for rows about to start.
void overlays_take_snapshots();
// After the crossfade step: every enabled row's level from its envelope, drawn in table order.
void overlays_render_pass();
extern Picture* overlay_pic_picture;  // the "pic" overlay's picture, owned by the image cache

// ---- fader transitions ----
enum : int32_t { FADER_OP_RENDER = 0, FADER_OP_SELECT = 1, FADER_OP_LEAVE = 2, FADER_OP_INPUT = 3 };
struct InputEvent;
struct FaderState {
    int32_t value;      // render: the fader's position 0..255
    char param[30];     // the parameter text (at most 29 characters)
    uint8_t fader;      // render: scratch index, 1 for faders 1 and 2, 2 for fader 3
    InputEvent* input;  // input op only
};
using FaderKernel = int32_t (*)(int32_t op, FaderState* state);
struct FaderTransition {
    FaderKernel kernel;  // null ends the table
    const char* name;
    uint32_t hotkey;     // character code
};
constexpr int FADER_TRANSITION_COUNT = 26;
extern const FaderTransition fader_transitions[FADER_TRANSITION_COUNT + 1];

// The fetch callbacks of the fader being rendered: input A and input B. Within one kernel
// call a second fetch returns the first one's frame without rendering or exchanging again.
// Outside a composition they return null.
using FaderFetch = uint32_t* (*)();
extern FaderFetch fader_fetch_a;
extern FaderFetch fader_fetch_b;

// Row of the first transition named exactly `name`, or -1.
int32_t fader_find(const char* name);
// Makes the named transition fader n's (leave to the old kernel, select to the new one, and
// the name and parameter recorded into the sequence). An unknown name changes nothing.
void fader1_select(const char* name);
void fader2_select(const char* name);
void fader3_select(const char* name);
// The current input event to fader n's kernel; a changed parameter text is stored, recorded
// ("fader_param", "fader2_param", "fader3_param") and written into the sequence.
void fader1_input();
void fader2_input();
void fader3_input();
// "cross": a + floor((b - a) * v / 256) on every byte.
int32_t fader_cross(int32_t op, FaderState* state);

// ---- keying operations (no state; any thread, on the caller's own frames) ----
// Brightness sum s = b + g + r, threshold T = 765 - 3t (t usually 0..255).
// Every src pixel with s > T replaces the dst pixel.
void frame_key_bright(uint32_t* dst, const uint32_t* src, int32_t t);
// The same on the pixels of rows [first, end) alone (held to the screen).
void frame_key_bright_rows(uint32_t* dst, const uint32_t* src, int32_t t, int32_t first, int32_t end);
// Every dst pixel i from W + 1 through (H - 1) W - 2 with a src neighbour (i -+ 1, i -+ W)
// of s > T becomes `colour` (a whole pixel).
void frame_outline_bright(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour);
// The same on the dst pixels of rows [first, end) alone, reading src on the rows either side
// too: bands of rows may run apart on threads of their own (each has its own mask).
void frame_outline_bright_rows(uint32_t* dst, const uint32_t* src, int32_t t, uint32_t colour, int32_t first, int32_t end);
// Every src pixel with s < T (the same T) replaces the dst pixel.
void frame_key_dark(uint32_t* dst, const uint32_t* src, int32_t t);
// Darkens blue, green and red of dst by the row k of key ramp block `block` at position
// 2 level + (b + g + r of src) / 3: each byte becomes row 127 - k of the blend table at
// itself. The caller builds the block first (fader_build_key_ramp).
void frame_lumashade(int32_t block, uint32_t* dst, const uint32_t* src, int32_t level);

// The hue wheel of the colour stage: 256 saturated colours in hue order, {red, green, blue}
// (entry 0 red, 41 yellow, 84 green, 130 cyan, 171 blue, 218 magenta). Static data; the GUI's
// colour picker reads its hues and its nearest-hue search from it.
extern const uint8_t (&hue_ramp)[256][3];

// ---- fader maps, channel frames, key ramps ----
constexpr int FADER_MAPS_MAX = 64;
struct FaderMap {
    char key;           // upper-cased first character of the list's key word ('q' for the fallback)
    Picture map;        // one byte per screen pixel
    Picture thumbnail;  // 32 x 24 bytes
    std::string name;   // "velmora\fadermaps\" + file, or "missing-fader"
    std::string file;   // the file name as the list gives it
};
extern FaderMap fader_maps[FADER_MAPS_MAX + 1];
extern int32_t fader_map_count;

// Key ramp blocks 0-6: 0-3 the channels' (built on the thread rendering that channel), 5-6
// the faders' (scratch index + 4, core thread). Row and weight tables of 2304 words, indexed
// by 6v + r + g + b; the channel row table of 768 words, by 2v + c.
constexpr int KEY_RAMP_BLOCKS = 7;
struct KeyRampBlock {
    uint32_t rows[2304];     // blend-table row offset (row * 256)
    uint32_t weights[2304];  // w | w << 16
    uint32_t channel_rows[768];
};
extern KeyRampBlock key_ramps[KEY_RAMP_BLOCKS];
// Rebuilds block 0..6 for threshold -255..255 (others do nothing).
void fader_build_key_ramp(int32_t block, int32_t threshold);
constexpr int COLORKEY_SET_BYTES = 1 << 18;
extern uint8_t colorkey_set[COLORKEY_SET_BYTES];

// Fader maps, channel buffers and key ramps; the fallback map when the list gives none.
void faders_init();
// A source in `slot` showing another channel (choice -1..-4 = channel 0..3, its previous
// picture) or its own picture (choice >= 0 with `have`): 1 when `out` was filled. Render thread.
int mixer_channel_frame(int32_t slot, int32_t choice, Picture* out, const Picture* given, int32_t have);
// Channel 0..3's previous picture as a 32-bit picture record (no pixels outside 0..3).
void mixer_channel_picture(int32_t channel, Picture* out);

// ---- the mixer's own start-up and settings ----
// Buffers and tables; false when one could not be allocated (logged).
bool mixer_init();
// mixer_state to its start values (scanline settings from the configuration).
void mixer_reset();
// The frame's composition into frame_output.
void mixer_render_frame(int32_t elapsed);

// ---- motion trail ----
constexpr int MOTION_TRAIL_FRAMES = 17;
// Stores a copy of `frame` in the ring and, with a nonzero amount, time-distorts `frame`.
// `primed` is the caller's own flag. Pushes from several threads take turns.
void motion_trail_push(uint32_t* frame, int32_t* primed);

// ---- per-frame steps ----
void mixer_update_autofades();
void mixer_swap_fader_values();
void mixer_advance_sources(int32_t elapsed);

// The presets panel's automatic change, stepped by mixer_advance_sources.
struct PresetAutochange {
    uint8_t on;
    int32_t mode;       // 0 upward, 1 downward, 2 up and down, 3 random; others act as 0
    int32_t step_time;  // ms, 1000 at start; 0 pauses the change
    int32_t elapsed;    // ms
    int32_t last_step;  // -1 none
};
extern PresetAutochange preset_autochange;

// ---- command prompt ----
constexpr int PROMPT_TEXT_MAX = 64;
extern char prompt_text[PROMPT_TEXT_MAX + 1];
extern uint8_t prompt_open;
// The one key-text hook of the system (character, scan code, slot word) and its slot word.
using KeyTextHook = int (*)(int character, int scan, int32_t slot);
extern KeyTextHook key_text_hook;
extern int32_t key_text_hook_slot;
// Backspace (8) removes the last character, carriage return (13) nothing, anything else is
// appended while fewer than 64 are held. Returns the length before the edit.
int prompt_text_input(int character, int scan, int32_t slot);

// Everything of the mixer back to program start (tests only).
void mixer_reset_for_test();

// The monoscope clock's time text (DDMMYY-HHMMSS); tests set a fixed one.
extern std::string (*mixer_timestamp)();
