// Output overlays: the table, the "fx_overlay" command, the stills, the per-frame pass with
// each row's envelope, and the "fade", "flash" and "pic" renders.
#include <cstdio>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/memory.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/image_cache.h"
#include "gfx/pixel_ops.h"
#include "mixer/mixer_local.h"

// Keeps a fixed table of output overlays and runs the enabled ones over frame_output, each under
// its own timed envelope. A command goes either to overlay_start, which fills a row and leaves its
// start time at -1, or to overlay_switch, which ends, shows or hides one. In a frame,
// overlays_take_snapshots has to come before overlays_render_pass, because the render pass stamps
// the start time that the snapshot test looks for. Both return at once while overlays_running is
// zero, so that counter has to move with each change of a row's enabled flag.
Picture* overlay_pic_picture = nullptr;

// The row with a null name ends each walk over the table, so it has to stay last. A row without an
// init function gets its parameter read as a plain decimal number.
OverlayEffect overlay_effects[OVERLAY_EFFECT_COUNT + 1] = {
    {"fade", overlay_fade, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"rgb_split", overlay_rgb_split, overlay_rgb_split_init, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_osci", overlay_fft_osci, overlay_fft_osci_init, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_hex", overlay_fft_hex, overlay_fft_pos_init, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"fft_lines", overlay_fft_lines, overlay_fft_pos_init, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"flash", overlay_flash, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {"pic", overlay_pic, overlay_pic_init, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
    {nullptr, nullptr, nullptr, 0, 0, 0, nullptr, 0, 0, 0, 0, 0, 0, 0, 0},
};
static_assert(sizeof overlay_effects / sizeof overlay_effects[0] == OVERLAY_EFFECT_COUNT + 1);

namespace {
constexpr int32_t TIME_MAX = 9999999;  // ms, the longest fade or hold a command gives
constexpr size_t PIC_TEXT_MAX = 127;

// The comparison is exact and case-sensitive; a null or unknown name gives null, which both
// callers take as nothing to do.
OverlayEffect* overlay_row(const char* name) {
    if (!name) return nullptr;
    for (OverlayEffect* row = overlay_effects; row->name; ++row)
        if (std::strcmp(row->name, name) == 0) return row;
    return nullptr;
}

// Part `n` of a "-"-joined field, untrimmed, through the record defines.
int32_t part(const std::string& field, int n, int32_t max) {
    return engine_hooks.control.records_define_value_clamped(csv_field(field, n, '-', false).c_str(), 0, max);
}

// Byte level 0..255 of an overlay level 0..2047.
uint32_t byte_level(int32_t level) {
    // The division rounds down: 2047 gives 255, 1023 gives 127, and levels below 9 give 0.
    return static_cast<uint32_t>(level * 255 / 2047) & 255;
}

// The envelope level of a row at t ms of its run; -1 once the run is over. Products in 64
// bits: times up to 9,999,999 ms meet level spans up to 2047.
int64_t envelope(const OverlayEffect& row, int64_t t) {
    // Percentages become levels first: 100 is 2047 and 50 is 1023. With levels 0-100 and times
    // 500-1000-500, t = 250 gives 250 * 2047 / 500 = 1023, t from 500 to 1499 gives 2047, and t =
    // 1750 gives 2047 - 1023 = 1024.
    const int64_t edge = int64_t{row.level_edge} * 2047 / 100, hold = int64_t{row.level_hold} * 2047 / 100;
    if (t < row.fade_in) return row.fade_in > 0 ? edge + t * (hold - edge) / row.fade_in : edge;
    if (t < int64_t{row.fade_in} + row.hold) return hold;
    if (t < row.length) {
        if (row.fade_out == 0) return edge;
        return hold - (t - row.fade_in - row.hold) * (hold - edge) / row.fade_out;
    }
    return -1;
}
}  // namespace

// A start for a row that is still enabled is ignored, so a running overlay keeps its timing and is
// counted once.
void overlay_start(const char* timing, const char* levels, const char* name, const char* param) {
    OverlayEffect* row = overlay_row(name);
    if (!row || row->enabled) return;
    row->enabled = 1;
    ++overlays_running;
    const std::string t = timing ? timing : "", l = levels ? levels : "";
    row->fade_in = part(t, 0, TIME_MAX);
    row->hold = part(t, 1, TIME_MAX);
    row->fade_out = part(t, 2, TIME_MAX);
    // Three parts of at most TIME_MAX add up to 29,999,997, well inside 32 bits.
    row->length = row->fade_in + row->hold + row->fade_out;
    row->level_edge = part(l, 0, 100);
    row->level_hold = part(l, 1, 100);
    // -1 marks a run that has not reached its first frame; the clock starts in the render pass,
    // not when the command arrives.
    row->start_time = -1;
    const char* text = param ? param : "";
    row->param = row->init ? row->init(text) : decimal_value(text);
}

// "end" stops the overlay at once, without its fade-out. "off" only hides it: its time runs on, so
// it can expire while hidden.
void overlay_switch(const char* word, const char* name) {
    OverlayEffect* row = overlay_row(name);
    if (!row || !row->enabled || !word) return;
    if (std::strcmp(word, "end") == 0) {
        row->enabled = 0;
        if (overlays_running) --overlays_running;
    } else if (std::strcmp(word, "on") == 0) {
        row->shown = 1;
    } else if (std::strcmp(word, "off") == 0) {
        row->shown = 0;
    }
}

// A first field that is not one of the three words is taken as the timing, as in
// "500-1000-500,0-100,fade".
void overlay_command(const char* argument) {
    const std::string text = argument ? argument : "";
    const std::string first = csv_field(text, 0, ',', true);
    if (first == "on" || first == "off" || first == "end") {
        overlay_switch(first.c_str(), csv_field(text, 1, ',', true).c_str());
        return;
    }
    overlay_start(first.c_str(), csv_field(text, 1, ',', true).c_str(), csv_field(text, 2, ',', true).c_str(),
                  csv_field(text, 3, ',', true).c_str());
}

void overlays_alloc_buffers() {
    const size_t bytes = frame_pixels() * 4;
    for (OverlayEffect* row = overlay_effects; row->name; ++row) {
        row->buffer = nullptr;  // an earlier start-up's block went with its engine
        // Rows without the snapshot flag keep a null buffer, and their render function receives
        // that null.
        if (row->snapshot && bytes) alloc_mem(&row->buffer, bytes, true);
    }
}

// Copies the output once per run, before the row's first render, so the still holds none of that
// overlay's own drawing.
void overlays_take_snapshots() {
    if (!overlays_running) return;
    for (OverlayEffect* row = overlay_effects; row->name; ++row)
        if (row->enabled && row->snapshot && row->start_time == -1 && row->buffer)
            frame_copy(row->buffer, frame_output);
}

void overlays_render_pass() {
    if (!overlays_running) return;
    // Rows draw in table order, each on top of what the earlier ones left in frame_output.
    for (OverlayEffect* row = overlay_effects; row->name; ++row) {
        if (!row->enabled) continue;
        if (row->start_time == -1) {
            row->start_time = time_now;
            row->shown = 1;
        }
        int64_t t = int64_t{time_now} - row->start_time;
        if (t < 0) t = 0;  // a show time that jumped back before the start counts from it
        const int64_t level = envelope(*row, t);
        // The row is switched off without a last draw, so a run of length 0 never shows.
        if (level < 0) {
            row->enabled = 0;
            if (overlays_running) --overlays_running;
            continue;
        }
        if (row->shown)
            row->render(frame_output, row->buffer, static_cast<int32_t>(level > 2047 ? 2047 : level),
                        row->param);
    }
}

void overlay_fade(uint32_t* frame, uint32_t*, int32_t level, int32_t) {
    const uint32_t v = byte_level(level);
    gfx_frame_tint(frame, v | v << 8 | v << 16);
}

void overlay_flash(uint32_t* frame, uint32_t*, int32_t level, int32_t) {
    const uint32_t v = byte_level(level);
    gfx_frame_add_const(frame, v | v << 8 | v << 16, -1);
}

int32_t overlay_pic_init(const char* text) {
    std::string s = text ? text : "";
    if (s.size() > PIC_TEXT_MAX) s.resize(PIC_TEXT_MAX);
    // "logo+col:ff8000" looks up "logo" and returns 0xff8000. The search follows the cut to
    // PIC_TEXT_MAX, so a tag beyond it is not seen, and text that begins with the tag is used
    // whole as a name.
    const size_t at = s.find("+col:");
    if (at == std::string::npos || at == 0) {
        overlay_pic_picture = img_cache_find(s.c_str());
        return 0;
    }
    overlay_pic_picture = img_cache_find(s.substr(0, at).c_str());
    unsigned colour = 0;
    if (std::sscanf(s.c_str() + at + 5, "%x", &colour) != 1) colour = 0;
    return static_cast<int32_t>(colour);
}

void overlay_pic(uint32_t* frame, uint32_t*, int32_t level, int32_t param) {
    const Picture* pic = overlay_pic_picture;
    // A name that found no picture, or one of another kind, leaves the frame untouched while the
    // envelope still runs out.
    if (!pic || pic->kind != PICTURE_COLOR || !pic->pixels) return;
    gfx_blit_alpha(frame, 0, 0, pic->width, pic->height, *pic, 0, 0, 1, static_cast<uint32_t>(param),
                   static_cast<uint8_t>(byte_level(level)));
}

void mixer_effects_reset_for_test() {
    for (OverlayEffect* row = overlay_effects; row->name; ++row) {
        // Only the name and the two function pointers survive; the buffer pointer is cleared with
        // the rest.
        OverlayEffect fresh{};
        fresh.name = row->name, fresh.render = row->render, fresh.init = row->init;
        *row = fresh;
    }
    overlays_running = 0;
    overlay_pic_picture = nullptr;
    scene_crossfade = SceneCrossfade{};
    xf_motion_reset_for_test();
}
