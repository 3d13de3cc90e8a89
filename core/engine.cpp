// Engine globals, frame buffers, engine values and engine start-up.
#include "core/engine.h"

#include <unistd.h>

#include <chrono>
#include <climits>
#include <cstring>
#include <thread>
#include <vector>

#include "core/generator.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/memory.h"
#include "core/mixer_state.h"
#include "core/text.h"
#include "core/timing.h"
#include "platform/clock.h"

// frame_buffer_bytes works from these two, so they must hold the working resolution before the
// frame buffers are made.
int32_t screen_width = 640;
int32_t screen_height = 480;
std::string working_dir;
// Reason for the last failed engine_init, empty after a successful one. The gfxlib_init hook may
// put its own text here, which is then kept.
std::string engine_init_failure;

// Not part of engine_frames: frame_buffers_alloc does not fill it, and engine_reset_for_test
// clears it separately.
uint32_t* frame_current = nullptr;
uint32_t* frame_main = nullptr;
uint32_t* frame_output = nullptr;
uint32_t* frame_mixer_a = nullptr;
uint32_t* frame_mixer_b = nullptr;
uint32_t* frame_mixer_c = nullptr;
uint32_t* frame_scratch[FRAME_SCRATCH_COUNT] = {};
uint32_t* frame_scratch2[FRAME_CHANNEL_COUNT] = {};
uint32_t* frame_scratch3[FRAME_CHANNEL_COUNT] = {};
uint32_t* frame_store[FRAME_STORE_COUNT] = {};
// Also outside engine_frames. engine_init expects them to be filled once faders_init has run.
uint32_t* channel_buffers[CHANNEL_BUFFER_COUNT] = {};

EngineOptions engine_options = {};
float fps_sum = 0.0f;
int32_t fps_frames = 0;
std::atomic<uint8_t> windows_ready{0};
uint8_t fast_gpu = 1;
int32_t music_kind = -1;
int32_t music_last_order = -1;
int32_t music_last_row = -1;
uint8_t screen_mode = 0;
// Holds a picture that load_output_shader has to give back through free_picture before it puts
// another one here.
Picture output_shader;
MixerState mixer_state;
MixerFrame mixer_frame;

namespace {
// The 27 engine frame buffers in their allocation order.
uint32_t** const engine_frames[FRAME_BUFFER_TOTAL] = {
    &frame_main,        &frame_output,      &frame_mixer_c,     &frame_scratch[0],  &frame_scratch[1],
    &frame_scratch[2],  &frame_scratch[3],  &frame_scratch[4],  &frame_scratch[5],  &frame_scratch2[0],
    &frame_scratch3[0], &frame_scratch2[1], &frame_scratch3[1], &frame_scratch2[2], &frame_scratch3[2],
    &frame_scratch2[3], &frame_scratch3[3], &frame_store[0],    &frame_mixer_b,     &frame_mixer_a,
    &frame_store[1],    &frame_store[2],    &frame_store[3],    &frame_store[4],    &frame_store[5],
    &frame_store[6],    &frame_store[7],
};

// Every frame buffer made by frame_buffer_alloc, so that tests can give them back.
struct AllocatedFrame {
    // The size is kept with the pointer because free_mem needs it, and the screen size may have
    // changed since the buffer was made.
    uint32_t* frame;
    size_t bytes;
};
// Frames are found here by address, so exchanging pointers with swap_frame_buffers does not
// disturb a later free.
std::vector<AllocatedFrame> allocated_frames;
}  // namespace

// Each row holds the name, the variable, the last value, the lower and upper bound, and optional
// functions that parse a text or print a value. The loops over the table stop at the first null
// name, so the closing row must stay last. ENGINE_VALUE_COUNT has to follow the number of named
// rows: surplus rows do not compile, and missing ones would be filled with zeros.
EngineValue engine_values[ENGINE_VALUE_COUNT + 1] = {
    {"cross_fade", &mixer_state.cross_fade, -1, 0, 255, nullptr, nullptr},
    {"cross_fade2", &mixer_state.cross_fade2, -1, 0, 255, nullptr, nullptr},
    {"cross_fade3", &mixer_state.cross_fade3, -1, 0, 255, nullptr, nullptr},
    {"fader_map", &mixer_state.fader_map, -1, 0, 255, fadermap_find, fadermap_name},
    {"fader_map_3rd", &mixer_state.fader_map_3rd, -1, 0, 1, nullptr, nullptr},
    {"fader2_map", &mixer_state.fader2_map, -1, 0, 255, fadermap_find, fadermap_name},
    {"fader3_map", &mixer_state.fader3_map, -1, 0, 255, fadermap_find, fadermap_name},
    {"blur", &mixer_state.blur, -1, 0, 127, nullptr, nullptr},
    {"contrast", &mixer_state.contrast, -1, 0, 127, nullptr, nullptr},
    {"brightness", &mixer_state.brightness, -1, 0, 127, nullptr, nullptr},
    {"colorize", &mixer_state.colorize, -1, 0, 127, nullptr, nullptr},
    {"colorize_color", &mixer_state.colorize_color, -1, 0, 255, nullptr, nullptr},
    {"key_down", &mixer_state.key_down, -1, 0, 255, nullptr, nullptr},
    {"key_up", &mixer_state.key_up, -1, 0, 255, nullptr, nullptr},
    {"key_color", &mixer_state.key_color, -1, 0, 255, nullptr, nullptr},
    {"blur_gen", &mixer_state.blur_gen, -1, 0, 1, nullptr, nullptr},
    {"time_distort_gen", &mixer_state.time_distort_gen, -1, 0, 1, nullptr, nullptr},
    {"contrast_gen", &mixer_state.contrast_gen, -1, 0, 1, nullptr, nullptr},
    {"brightness_gen", &mixer_state.brightness_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_gen", &mixer_state.colorize_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_color_gen", &mixer_state.colorize_color_gen, -1, 0, 1, nullptr, nullptr},
    {"colorize_color_gen", &mixer_state.colorize_color_gen, -1, 0, 1, nullptr, nullptr},
    {"cross_fade_gen", &mixer_state.cross_fade_gen.on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade_gen_wave", &mixer_state.cross_fade_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade_gen_rand", &mixer_state.cross_fade_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_sin", &mixer_state.cross_fade_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_freq", &mixer_state.cross_fade_gen.freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade_gen_off", &mixer_state.cross_fade_gen.off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_len", &mixer_state.cross_fade_gen.len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade_gen_hold", &mixer_state.cross_fade_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen", &mixer_state.cross_fade2_gen.on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade2_gen_wave", &mixer_state.cross_fade2_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade2_gen_rand", &mixer_state.cross_fade2_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_sin", &mixer_state.cross_fade2_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_freq", &mixer_state.cross_fade2_gen.freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade2_gen_off", &mixer_state.cross_fade2_gen.off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_len", &mixer_state.cross_fade2_gen.len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade2_gen_hold", &mixer_state.cross_fade2_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen", &mixer_state.cross_fade3_gen.on, -1, 0, 1, nullptr, nullptr},
    {"cross_fade3_gen_wave", &mixer_state.cross_fade3_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"cross_fade3_gen_rand", &mixer_state.cross_fade3_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_sin", &mixer_state.cross_fade3_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_freq", &mixer_state.cross_fade3_gen.freq, -1, 0, 128, nullptr, nullptr},
    {"cross_fade3_gen_off", &mixer_state.cross_fade3_gen.off, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_len", &mixer_state.cross_fade3_gen.len, -1, 0, 127, nullptr, nullptr},
    {"cross_fade3_gen_hold", &mixer_state.cross_fade3_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_wave", &mixer_state.mouse_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"mouse_gen_rand", &mixer_state.mouse_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_sin", &mixer_state.mouse_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_freq", &mixer_state.mouse_gen.freq, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_off", &mixer_state.mouse_gen.off, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_len", &mixer_state.mouse_gen.len, -1, 0, 127, nullptr, nullptr},
    {"mouse_gen_hold", &mixer_state.mouse_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"gen_wave", &mixer_state.mixer_gen.wave, -1, 0, 7, nullptr, nullptr},
    {"gen_rand", &mixer_state.mixer_gen.rand, -1, 0, 127, nullptr, nullptr},
    {"gen_sin", &mixer_state.mixer_gen.sin, -1, 0, 127, nullptr, nullptr},
    {"gen_freq", &mixer_state.mixer_gen.freq, -1, 0, 127, nullptr, nullptr},
    {"gen_off", &mixer_state.mixer_gen.off, -1, 0, 127, nullptr, nullptr},
    {"gen_len", &mixer_state.mixer_gen.len, -1, 0, 127, nullptr, nullptr},
    {"gen_hold", &mixer_state.mixer_gen.hold, -1, 0, 127, nullptr, nullptr},
    {"time_distort", &mixer_state.time_distort, -1, 0, 255, nullptr, nullptr},
    {"time_distort_map", &mixer_state.time_distort_map, -1, 0, 255, fadermap_find, fadermap_name},
    {"fader_mix", &mixer_state.fader_mix, -1, 0, 1, nullptr, nullptr},
    {"fader_invert", &mixer_state.fader_invert, -1, 0, 1, nullptr, nullptr},
    {"fader_outline", &mixer_state.fader_outline, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_fade", &mixer_state.fader_outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_fade_dir", &mixer_state.fader_outline_fade_dir, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate", &mixer_state.fader_rotate, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_gen", &mixer_state.fader_rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader_rotate_add", &mixer_state.fader_rotate_add, -1, 0, 127, nullptr, nullptr},
    {"fader_rotate_dir", &mixer_state.fader_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader_rotate_pos", &mixer_state.fader_rotate_pos, -1, 0, 255, fader_rotate_pos_parse, nullptr},
    {"fader_seq_play", &mixer_state.fader_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader_seq_delay", &mixer_state.fader_seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader2_mix", &mixer_state.fader2_mix, -1, 0, 1, nullptr, nullptr},
    {"fader2_invert", &mixer_state.fader2_invert, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline", &mixer_state.fader2_outline, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline_fade", &mixer_state.fader2_outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader2_outline_fade_dir", &mixer_state.fader2_outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader2_rotate", &mixer_state.fader2_rotate, -1, 0, 1, nullptr, nullptr},
    {"fader2_rotate_gen", &mixer_state.fader2_rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader2_rotate_add", &mixer_state.fader2_rotate_add, -1, 0, 127, nullptr, nullptr},
    {"fader2_rotate_dir", &mixer_state.fader2_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader2_rotate_pos", &mixer_state.fader2_rotate_pos, -1, 0, 255, fader2_rotate_pos_parse, nullptr},
    {"fader2_seq_play", &mixer_state.fader2_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader2_seq_delay", &mixer_state.fader2_seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader3_mix", &mixer_state.fader3_mix, -1, 0, 1, nullptr, nullptr},
    {"fader3_invert", &mixer_state.fader3_invert, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline", &mixer_state.fader3_outline, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline_fade", &mixer_state.fader3_outline_fade, -1, 0, 1, nullptr, nullptr},
    {"fader3_outline_fade_dir", &mixer_state.fader3_outline_fade_dir, -1, -1, 1, nullptr, nullptr},
    {"fader3_rotate", &mixer_state.fader3_rotate, -1, 0, 1, nullptr, nullptr},
    {"fader3_rotate_gen", &mixer_state.fader3_rotate_gen, -1, 0, 1, nullptr, nullptr},
    {"fader3_rotate_add", &mixer_state.fader3_rotate_add, -1, 0, 127, nullptr, nullptr},
    {"fader3_rotate_dir", &mixer_state.fader3_rotate_dir, -1, -1, 1, nullptr, nullptr},
    {"fader3_rotate_pos", &mixer_state.fader3_rotate_pos, -1, 0, 255, fader3_rotate_pos_parse, nullptr},
    {"fader3_seq_play", &mixer_state.fader3_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader3_seq_delay", &mixer_state.fader3_seq_delay, -1, 0, 127, nullptr, nullptr},
    {"fader_key_level", &mixer_state.fader_key_level, -1, 0, 127, nullptr, nullptr},
    {"fader2_key_level", &mixer_state.fader2_key_level, -1, 0, 127, nullptr, nullptr},
    {"fader3_key_level", &mixer_state.fader3_key_level, -1, 0, 127, nullptr, nullptr},
    {"blur_seq_play", &mixer_state.blur_seq_play, -1, 0, 1, nullptr, nullptr},
    {"fader_outline_r", &mixer_state.fader_outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader_outline_g", &mixer_state.fader_outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader_outline_b", &mixer_state.fader_outline_b, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_r", &mixer_state.fader2_outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_g", &mixer_state.fader2_outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader2_outline_b", &mixer_state.fader2_outline_b, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_r", &mixer_state.fader3_outline_r, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_g", &mixer_state.fader3_outline_g, -1, 0, 255, nullptr, nullptr},
    {"fader3_outline_b", &mixer_state.fader3_outline_b, -1, 0, 255, nullptr, nullptr},
    {"time_distort_type", &mixer_state.time_distort_type, -1, 0, 3, nullptr, nullptr},
    {"gray", &mixer_state.gray, -1, 0, 1, nullptr, nullptr},
    {"key_level_clear", &mixer_state.key_level_clear, -1, 0, 1, nullptr, nullptr},
    {"effect_row_start", &mixer_state.effect_row_start, -1, 0, 255, nullptr, nullptr},
    {"effect_row_start_add", &mixer_state.effect_row_start_add, -1, 0, 255, nullptr, nullptr},
    {"effect_row_start_add_rand", &mixer_state.effect_row_start_add_rand, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos", &mixer_state.effect_row_pos, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos_add", &mixer_state.effect_row_pos_add, -1, 0, 255, nullptr, nullptr},
    {"effect_row_pos_add_rand", &mixer_state.effect_row_pos_add_rand, -1, 0, 255, nullptr, nullptr},
    {"effect_row_size", &mixer_state.effect_row_size, -1, 0, 255, nullptr, nullptr},
    {"effect_row_size_rand", &mixer_state.effect_row_size_rand, -1, 0, 255, nullptr, nullptr},
    {"midi_note", &mixer_state.midi_note, -1, 0, 255, nullptr, nullptr},
    {"master_levels", &mixer_state.master_levels, -1, 0, 255, nullptr, nullptr},
    {nullptr, nullptr, -1, 0, 0, nullptr, nullptr},
};
static_assert(sizeof engine_values / sizeof engine_values[0] == ENGINE_VALUE_COUNT + 1);

// ---- frame buffers ----

size_t frame_buffer_bytes() {
    // A size of 0 tells frame_buffer_alloc that there is no usable resolution, and keeps negative
    // numbers out of the unsigned product.
    if (screen_width <= 0 || screen_height <= 0) return 0;
    // Four bytes a pixel and one row more than the screen height: 640x480 gives 640 * 4 * 481 =
    // 1231360 bytes. The casts come before the products, so these are worked out in size_t.
    return static_cast<size_t>(screen_width) * 4 * (static_cast<size_t>(screen_height) + 1);
}

// Returns 1 when *frame holds a new buffer and 0 otherwise. An old pointer in *frame is
// overwritten without being freed, so callers free it first or, like frame_buffers_alloc, pass
// just empty ones.
int frame_buffer_alloc(uint32_t** frame) {
    const size_t bytes = frame_buffer_bytes();
    if (bytes == 0) {
        log_printf("frame buffer: no working resolution (%dx%d)", screen_width, screen_height);
        *frame = nullptr;
        return 0;
    }
    if (!alloc_mem(frame, bytes, true)) return 0;
    // From here on the buffer belongs to the list, which frame_buffer_free and
    // engine_reset_for_test work from.
    allocated_frames.push_back({*frame, bytes});
    return 1;
}

// Frees a buffer made by frame_buffer_alloc and sets the caller's pointer to null. A null pointer,
// or one that is not in the list, is left as it is. Other variables holding the same address are
// not cleared.
void frame_buffer_free(uint32_t** frame) {
    for (size_t i = 0; *frame && i < allocated_frames.size(); ++i) {
        if (allocated_frames[i].frame != *frame) continue;
        free_mem(*frame, allocated_frames[i].bytes, true);
        // Erasing shifts the later entries down, which does no harm: the pointer becomes null next
        // and the loop condition ends the search.
        allocated_frames.erase(allocated_frames.begin() + static_cast<std::ptrdiff_t>(i));
        *frame = nullptr;
    }
}

// A failure does not stop the loop, and buffers already made are kept, so a later call tries just
// the missing ones. Existing buffers also keep their size: after a change of resolution they must
// be freed before this call can make new ones.
bool frame_buffers_alloc() {
    bool ok = true;
    for (uint32_t** frame : engine_frames) {
        if (*frame) continue;  // each buffer is made once
        if (!frame_buffer_alloc(frame)) ok = false;
    }
    return ok;
}

// engine_init does not make the frame buffers itself; it asks here, after replay_start, whether
// all are present and gives up if one is missing.
bool frame_buffers_complete() {
    for (uint32_t** frame : engine_frames)
        if (!*frame) return false;
    return true;
}

// Exchanges the pointers and copies no pixels, so the cost does not depend on the resolution.
// Copies of the pointers held elsewhere still lead to the old buffer.
void swap_frame_buffers(uint32_t** a, uint32_t** b) {
    uint32_t* t = *a;
    *a = *b;
    *b = t;
}

// ---- engine value parse and print functions ----

namespace {
// Sets the whole-number position and its float counterpart together, so that the two agree after a
// value is entered. With bounds 0 and 255 the text "300" gives acc 255.0, pos 255 and the result
// 255. The fader functions below differ just in the pair of mixer_state fields they pass.
int32_t rotate_pos_parse(std::string_view text, int32_t min, int32_t max, float& acc, int32_t& pos) {
    const int32_t value = atoi_clamped(text, min, max);
    acc = static_cast<float>(value);
    pos = static_cast<int32_t>(acc);
    return value;
}
}  // namespace

int32_t fader_rotate_pos_parse(std::string_view text, int32_t min, int32_t max) {
    return rotate_pos_parse(text, min, max, mixer_state.fader_rotate_acc, mixer_state.fader_rotate_pos);
}
int32_t fader2_rotate_pos_parse(std::string_view text, int32_t min, int32_t max) {
    return rotate_pos_parse(text, min, max, mixer_state.fader2_rotate_acc, mixer_state.fader2_rotate_pos);
}
int32_t fader3_rotate_pos_parse(std::string_view text, int32_t min, int32_t max) {
    return rotate_pos_parse(text, min, max, mixer_state.fader3_rotate_acc, mixer_state.fader3_rotate_pos);
}

// Turns a text into a fader map index. The table's bounds are ignored because the real range is
// the number of maps the mixer hook reports. An unknown key gives 0, the same result as the first
// map, so the log line is the one sign of a miss.
int32_t fadermap_find(std::string_view text, int32_t /*min*/, int32_t /*max*/) {
    const int count = engine_hooks.mixer.fader_map_count();
    // A number is taken as an index and clamped: with 10 maps "12" gives 9. With no maps the
    // result is 0, which avoids an upper bound of -1. A key made up of digits alone can therefore
    // not be found by name.
    if (!text.empty() && is_int_text(text)) return count > 0 ? atoi_clamped(text, 0, count - 1) : 0;
    for (int i = 0; i < count; ++i) {
        const char* key = engine_hooks.mixer.fader_map_key(i);
        // Keys are compared with letter case, and the first of several equal keys wins. A null key
        // is passed over.
        if (key && text == key) return i;
    }
    log_printf("fadermap %s not found", std::string(text).c_str());
    return 0;
}

// The way back from index to key. An index outside the present maps, or a map without a key, gives
// an empty text.
void fadermap_name(int32_t index, std::string& out) {
    const char* key = index >= 0 && index < engine_hooks.mixer.fader_map_count() ? engine_hooks.mixer.fader_map_key(index) : nullptr;
    out = key ? key : "";
}

// ---- time stamp ----

std::string timestamp_text_at(const std::tm& local) {
    // The result has 13 characters, day, month and two-digit year before the dash, so it fits the
    // buffer with room to spare. Because the day comes first, sorting such texts does not sort
    // them by time.
    char text[32];
    std::strftime(text, sizeof text, "%d%m%y-%H%M%S", &local);
    return text;
}

std::string timestamp_text() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // localtime_r fills the caller's own structure, where localtime would use one shared by all
    // threads.
    localtime_r(&now, &local);
    return timestamp_text_at(local);
}

// ---- engine_init ----

namespace {
// Entries are separated by '|', and settle_output_mode splits the chosen one at 'x', so a new
// entry needs the same form with a small x.
constexpr const char* OUTPUT_MODES =
    "640x480|768x576|800x480|800x600|1024x576|1024x600|1024x768|1152x768|1152x864|1280x720|1280x768|1280x800|"
    "1280x864|1280x960|1280x1024|1366x768|1440x900|1440x960|1440x1050|1440x1080|1600x900|1600x1200|1680x1050|"
    "1920x1080|1920x1200|2560x1200|2560x1440|2560x1600|3840x2160";

// Gives up the processor for at least a millisecond between the groups of start-up calls in
// engine_init.
void pause_between_groups() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

// The bounds apply to a configured value; absent is returned as given. With no "output_mode_width"
// a screen_width of 3840 comes back unchanged, although the upper bound there is 2560.
int32_t key_clamped(const char* key, int32_t lo, int32_t hi, int32_t absent) {
    return ini_has(key) ? ini_get_int_clamped(key, lo, hi) : absent;
}

// A missing key and an unknown word both end as DISPLAY_NONE. With gui_allowed false "gui" does
// too; settle_display_roles reads that word for the secondary display itself.
int8_t display_role(const char* key, bool gui_allowed) {
    if (ini_value_is(key, "<none>")) return DISPLAY_NONE;
    if (ini_value_is(key, "output")) return DISPLAY_OUTPUT;
    if (gui_allowed && ini_value_is(key, "gui")) return DISPLAY_GUI;
    return DISPLAY_NONE;
}

// Relies on options that engine_init has just reset, since the flags are set here but not cleared.
// With neither display configured the primary becomes the GUI and the secondary the output. With
// just "display_primary" set to "gui" the GUI is alone and gui_single_display is set. With just
// the primary set to "output" no branch applies.
void settle_display_roles(EngineOptions& o) {
    o.display_role_primary = display_role("display_primary", true);
    o.display_role_secondary = display_role("display_secondary", false);
    // Tested first, so a GUI on the secondary display stands whatever the primary is, and the
    // fallback for two unset displays does not replace it.
    if (ini_value_is("display_secondary", "gui")) {
        o.display_role_secondary = DISPLAY_GUI;
        o.gui_present = 1;
    } else if (o.display_role_primary == DISPLAY_NONE && o.display_role_secondary == DISPLAY_NONE) {
        o.display_role_primary = DISPLAY_GUI;
        o.display_role_secondary = DISPLAY_OUTPUT;
        o.gui_present = 1;
    } else if (o.display_role_primary == DISPLAY_GUI) {
        o.gui_present = 1;
        if (o.display_role_secondary == DISPLAY_NONE) o.gui_single_display = 1;
    }
    // Comes last because it replaces the roles chosen above: a windowed GUI takes the primary
    // display and leaves the secondary without a role.
    if (ini_has("gui_windowed")) {
        o.gui_windowed_mode = 1;
        o.display_role_primary = DISPLAY_GUI;
        o.display_role_secondary = DISPLAY_NONE;
    }
}

// A mode from the list goes first: "1280x720" is split at 'x' into 1280 and 720. Without a usable
// one the separate width and height keys apply, and a missing key falls back to the render size.
// The limits 2560 and 1920 hold for those keys but not for the list, which also has 3840x2160.
void settle_output_mode(EngineOptions& o) {
    uint8_t index = 255;
    if (ini_has("output_mode") && parse_option_index(index, ini_get_str("output_mode"), OUTPUT_MODES)) {
        const std::string entry = option_entry(OUTPUT_MODES, index);
        if (!entry.empty()) {
            o.output_width = decimal_value(csv_field(entry, 0, 'x', false));
            o.output_height = decimal_value(csv_field(entry, 1, 'x', false));
            return;
        }
    }
    o.output_width = key_clamped("output_mode_width", 320, 2560, screen_width);
    o.output_height = key_clamped("output_mode_height", 200, 1920, screen_height);
}

// Needs the output size, so it runs after settle_output_mode.
void settle_output_geometry(EngineOptions& o) {
    o.output_nostretch = ini_has("output_mode_nostretch") ? 1 : 0;
    // The height test protects the division that follows.
    if (ini_has("output_mode_keep_aspect") && o.output_height > 0) {
        o.output_keep_aspect = 1;
        // Margin in render pixels left and right of the picture part that has the output's
        // proportions. For 640x480 rendered and 1280x1024 shown, 480 * 1280 / 1024 = 600 columns;
        // (640 - 600) >> 1 = 20, so the part runs from 20 to 620. For an output wider in
        // proportion than the render size the margin turns negative. Multiplying before dividing
        // keeps the precision.
        o.output_aspect_margin = (screen_width - screen_height * o.output_width / o.output_height) >> 1;
        o.output_aspect_right = screen_width - o.output_aspect_margin;
    }
    const int32_t last_row = screen_height > 0 ? screen_height - 1 : 0;
    o.output_scanline_first = key_clamped("output_scanline_start", 0, last_row, 0);
    o.output_scanline_last = key_clamped("output_scanline_end", 0, last_row, last_row);
    // A start below the end of the range is dropped in favour of the top row: start 400 with end
    // 100 becomes 0 to 100.
    if (o.output_scanline_last < o.output_scanline_first) o.output_scanline_first = 0;
}

void load_output_shader() {
    // The old picture is given back first, even when no new one is configured, and the variable is
    // then emptied so that the same picture is not freed twice.
    engine_hooks.data.free_picture(output_shader);
    output_shader = Picture{};
    if (!ini_has("output_shader")) return;
    Picture picture;
    const bool loaded = engine_hooks.data.load_picture(picture, ini_get_str("output_shader"));
    // The picture must have the render size exactly, not the output size; it is not scaled here.
    if (loaded && picture.kind == PICTURE_COLOR && picture.width == screen_width && picture.height == screen_height &&
        picture.pixels) {
        // The pixels now belong to output_shader, so the local picture must not be freed on this
        // path.
        output_shader = picture;
        return;
    }
    log_printf("! output_shader in wrong format, needed in RGB and render resolution (%dx%d)!", screen_width,
               screen_height);
    // Reached after a failed load as well as for a picture of the wrong kind or size.
    // output_shader stays empty and start-up goes on.
    engine_hooks.data.free_picture(picture);
}

// "auto" gives 255 and has to be tested before the value is read as a number. Otherwise
// "render_cores" goes before "render_mth", and the number is rounded down to 0, 2 or 4: 1 gives 0,
// 3 gives 2, 8 gives 4. With neither key the result is 4.
int32_t render_threads_from_config() {
    if (ini_value_is("render_cores", "auto")) return 255;
    const char* key = ini_has("render_cores") ? "render_cores" : (ini_has("render_mth") ? "render_mth" : nullptr);
    if (!key) return 4;
    const int32_t cores = ini_get_int_clamped(key, 0, 8);
    if (cores <= 1) return 0;
    if (cores <= 3) return 2;
    return 4;
}

// faders_init hands back no result that engine_init looks at, so its success is judged by these
// pointers.
bool channel_buffers_complete() {
    for (uint32_t* frame : channel_buffers)
        if (!frame) return false;
    return true;
}
}  // namespace

// Brings the engine up in a fixed order: options and display settings from the configuration, then
// graphics, fonts, faders, mixer, MIDI and control hooks, then the remaining options and the
// clock. The hooks and the resolution must be set and the configuration readable beforehand. On
// failure it returns false with the reason in engine_init_failure; what was started up to that
// point is not undone here.
bool engine_init() {
    EngineOptions& o = engine_options;
    // Start from defaults, so that a second start does not inherit flags which the settle
    // functions set but do not clear.
    o = EngineOptions{};
    char cwd[PATH_MAX];
    working_dir = getcwd(cwd, sizeof cwd) ? cwd : "";
    // Must be emptied before the hooks run, or a reason from an earlier attempt would be taken for
    // one set by gfxlib_init.
    engine_init_failure.clear();
    o.display_role_primary = DISPLAY_NONE;
    o.display_role_secondary = DISPLAY_NONE;

    engine_hooks.control.replay_start();
    if (!frame_buffers_complete()) {
        log_line("> engine < no memory for the frame buffers");
        engine_init_failure = "the engine's frame buffers could not be made";
        return false;
    }
    log_printf("> engine < init %dx%d", screen_width, screen_height);

    settle_display_roles(o);
    settle_output_mode(o);
    settle_output_geometry(o);

    o.fixed_step_mode = ini_has("fps25") ? 1 : 0;
    o.no_frame_limit = ini_has("fps_nolimit") ? 1 : 0;
    o.fps_max = key_clamped("fps_max", 1, 99, 50);

    if (!engine_hooks.gfx.gfxlib_init()) {
        // A reason set by the hook is more exact than this general one, so it is not overwritten.
        if (engine_init_failure.empty()) engine_init_failure = "the graphics library could not start";
        return false;
    }
    pause_between_groups();
    engine_hooks.gfx.freetype_init();
    pause_between_groups();
    engine_hooks.mixer.faders_init();
    if (!channel_buffers_complete()) {
        log_line("> engine < no memory for the channel buffers");
        engine_init_failure = "the channel buffers could not be made";
        return false;
    }
    pause_between_groups();
    if (!engine_hooks.mixer.mixer_init()) {
        log_line("> engine < no memory for the mixer");
        engine_init_failure = "the mixer's buffers could not be made";
        return false;
    }
    // Runs once mixer_init has succeeded, and before the engine values are copied further down.
    engine_hooks.mixer.mixer_reset();
    pause_between_groups();
    engine_hooks.midi.midi_mapper_init();
    pause_between_groups();
    engine_hooks.control.launcher_clear();
    pause_between_groups();
    engine_hooks.control.timeline_init();
    pause_between_groups();

    if (ini_has("glgpu")) {
        o.gl_output_on = 1;
        engine_hooks.gfx.glshaders_load_list();
    }
    load_output_shader();
    const int32_t last_x = screen_width > 0 ? screen_width - 1 : 0;
    const int32_t last_y = screen_height > 0 ? screen_height - 1 : 0;
    // The shift is limited to the last column and row of the render size, so at least one of each
    // remains; a size of 0 gives the range 0 to 0.
    o.output_shift_x = key_clamped("output_shift_x", 0, last_x, 0);
    o.output_shift_y = key_clamped("output_shift_y", 0, last_y, 0);

    input_reset();
    engine_hooks.midi.midi_in_clear();
    o.info_show = ini_has("info_show") ? 1 : 0;
    // Replaces the whole record. command_permit is set further down and has to stay behind this
    // line, or it would be overwritten.
    loop_record = LoopRecord{};

    music_kind = -1;
    music_last_order = -1;
    music_last_row = -1;
    screen_mode = 0;

    o.interactive_mode = ini_has("interactive") ? 1 : 0;
    o.norecord = ini_has("norecord") ? 1 : 0;
    if (o.norecord) log_line("norecord: no event is recorded or scheduled, and no record file is written");
    o.quadra_raw = ini_has("quadra_raw") ? 1 : 0;
    o.app_switch_on = ini_has("app_switch_on") ? 1 : 0;
    o.mac_keyb = ini_has("mac_keyb") ? 1 : 0;
    o.master_with_fx_on = ini_has("master_with_fx") ? 1 : 0;
    o.master_last_on = ini_has("master_last") ? 1 : 0;
    // The start fields keep the configured setting apart from the two working flags.
    o.master_with_fx_start = o.master_with_fx_on;
    o.master_last_start = o.master_last_on;

    // "fps_video" goes before "saveavi_fps": with both set the first counts, with neither the rate
    // is 25.
    o.fps_video = ini_has("fps_video") ? ini_get_int_clamped("fps_video", 1, 1000)
                                       : key_clamped("saveavi_fps", 1, 1000, 25);
    o.saveavi_split_seconds = key_clamped("saveavi_split_seconds", 1, 999, 60);

    o.render_thread_count = render_threads_from_config();
    o.render_opti_disp = ini_has("render_opti_disp") ? 1 : 0;

    loop_record.command_permit = 1;
    // Takes the present value as the last one, in place of the table's -1. The loop relies on the
    // row with the null name to end.
    for (EngineValue* v = engine_values; v->name; ++v) v->last_value = *v->value;

    o.mmx_on = 1;  // "mmx" is looked up by older configurations; it changes nothing
    engine_hooks.gui.info_text_clear();

    midi_clock_pos.store(-1);
    bpm.store(90);
    // Keeps just the low 32 bits of the clock, so differences from this start should be taken in
    // the same width.
    midi_clock_start.store(static_cast<int32_t>(clock_ms()));
    beat_count.store(0);
    // Replaces the 90 stored above just when the key is present; the value is held between 1 and
    // 999.
    if (ini_has("bpm")) bpm.store(ini_get_int_clamped("bpm", 1, 999));
    // Any text other than "int" or "ext", or a missing key, leaves bpm_sync_external as it was,
    // also from an earlier start.
    if (ini_value_is("bpm_sync", "int")) bpm_sync_external.store(0);
    if (ini_value_is("bpm_sync", "ext")) bpm_sync_external.store(1);
    o.timeline_midi_start_play = ini_has("timeline_midi_start_play") ? 1 : 0;
    gen_old_on = ini_has("gen_old") ? 1 : 0;
    return true;
}

// Puts back the state before engine_init, so that one test does not see the buffers or values of
// another. Pointers kept elsewhere to the freed frames are invalid afterwards.
void engine_reset_for_test() {
    // Frees from the list and not through the named pointers, so buffers made by
    // frame_buffer_alloc for other owners are covered too, each with the size it was made with.
    for (const AllocatedFrame& f : allocated_frames) free_mem(f.frame, f.bytes, true);
    allocated_frames.clear();
    for (uint32_t** frame : engine_frames) *frame = nullptr;
    // The entries are cleared but not freed here; those that came from frame_buffer_alloc went
    // with the list above.
    for (uint32_t*& frame : channel_buffers) frame = nullptr;
    frame_current = nullptr;
    engine_hooks.data.free_picture(output_shader);
    output_shader = Picture{};
    screen_width = 640;
    screen_height = 480;
    engine_options = EngineOptions{};
    engine_init_failure.clear();
    music_kind = -1;
    music_last_order = -1;
    music_last_row = -1;
    screen_mode = 0;
    // The flags are atomic and are therefore stored one by one.
    for (auto& flag : mixer_frame.slot_done_flags) flag.store(0);
    for (EngineValue* v = engine_values; v->name; ++v) {
        *v->value = 0;
        // Back to the -1 of the table, which engine_init replaces with the value then present.
        v->last_value = -1;
    }
}
