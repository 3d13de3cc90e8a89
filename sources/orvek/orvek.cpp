// "orvek": the show's GPU scene as a visual source. The instance in slot 0 (core thread, GL
// context) has the scene render its time and copies the picture; instances in other slots
// copy a held picture that slot 0 renders at their time. Every instance feeds one colour
// channel of its frame into a fader map.
#include "sources/orvek/orvek.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>

#include "core/engine.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/scale.h"
#include "mixer/mixer.h"
#include "show/show.h"
#include "sources/page_builder.h"

// Turns engine time, a scene number and four sliders into a scene time, has the show scene drawn
// for it, and copies the picture into the slot's frame and one byte per pixel into a fader map.
// parse and save share one parameter table; orvek_times does the time arithmetic for render. Slot
// 0 alone has the scene drawn. Another slot leaves its time and first slider in orvek_held and
// copies the held picture, which slot 0 refreshes when it next renders. orvek_held_lock covers
// both the request and the held picture.
OrvekState orvek_block;
std::atomic<int32_t> orvek_slot_origins[4];
OrvekHeld orvek_held;
std::mutex orvek_held_lock;

namespace {
constexpr double TWO_PI = 6.283185306;

// ---- parameter lines ----
enum class Kind : uint8_t { flag_on, fx, clamped, on_off, decimal };
// One of the two member pointers is set and the other null. parse goes by kind and save by which
// pointer is set, so the two must agree in an entry.
struct Param {
    const char* key;
    Kind kind;
    int32_t OrvekState::*field;  // int32 fields
    uint8_t OrvekState::*byte;   // byte fields
    int32_t low, high;           // for clamped
};
// save writes in this order, and the order matters on loading: keep_time must precede fx, which
// reads it to choose the clock's origin, and time_wrap and time_shift must follow fx, which sets
// them to 60 and 0.
constexpr Param params[] = {
    {"keep_time", Kind::flag_on, nullptr, &OrvekState::keep_time, 0, 0},
    {"fx", Kind::fx, &OrvekState::fx, nullptr, 0, 255},
    {"time_wrap", Kind::clamped, &OrvekState::time_wrap, nullptr, 0, 255},
    {"fader_ch", Kind::clamped, &OrvekState::fader_ch, nullptr, 0, 3},
    {"fader_ch_inv", Kind::on_off, nullptr, &OrvekState::fader_ch_inv, 0, 0},
    {"time_shift", Kind::clamped, &OrvekState::time_shift, nullptr, 0, 128000},
    {"slider1", Kind::decimal, &OrvekState::slider1, nullptr, 0, 0},
    {"slider2", Kind::decimal, &OrvekState::slider2, nullptr, 0, 0},
    {"slider3", Kind::decimal, &OrvekState::slider3, nullptr, 0, 0},
    {"slider4", Kind::decimal, &OrvekState::slider4, nullptr, 0, 0},
    {"sld1_per", Kind::decimal, &OrvekState::sld1_per, nullptr, 0, 0},
    {"sld1_amp", Kind::decimal, &OrvekState::sld1_amp, nullptr, 0, 0},
    {"sld2_per", Kind::decimal, &OrvekState::sld2_per, nullptr, 0, 0},
    {"sld2_amp", Kind::decimal, &OrvekState::sld2_amp, nullptr, 0, 0},
    {"sld3_per", Kind::decimal, &OrvekState::sld3_per, nullptr, 0, 0},
    {"sld3_amp", Kind::decimal, &OrvekState::sld3_amp, nullptr, 0, 0},
    {"time_per", Kind::decimal, &OrvekState::time_per, nullptr, 0, 0},
    {"time_amp", Kind::decimal, &OrvekState::time_amp, nullptr, 0, 0},
    {"time2_per", Kind::decimal, &OrvekState::time2_per, nullptr, 0, 0},
    {"time2_amp", Kind::decimal, &OrvekState::time2_amp, nullptr, 0, 0},
    {"speed", Kind::decimal, &OrvekState::speed, nullptr, 0, 0},
    {"scratch", Kind::decimal, &OrvekState::scratch, nullptr, 0, 0},
    {"speed_mul", Kind::decimal, &OrvekState::speed_mul, nullptr, 0, 0},
};
static_assert(std::size(params) == 23);

// A sine of period `period` ms at `now`; a zero period is a constant 0.
double period_sine(int32_t now, int32_t period) {
    if (period == 0) return 0.0;
    // Period 4000 at now 5000 leaves r = 1000, a quarter turn, so the sine is 1.
    const int64_t r = int64_t{now} % int64_t{period};
    return std::sin(TWO_PI * static_cast<double>(static_cast<float>(r)) / period);
}

int32_t to_int32_trunc(double value) {
    // NaN would pass through clamp and make the cast undefined; values outside int32 end at its
    // limits.
    if (!(value == value)) return 0;
    const double lo = std::numeric_limits<int32_t>::min(), hi = std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(std::clamp(std::trunc(value), lo, hi));
}

void defaults(OrvekState& s) {
    s.fx = 0;
    s.origin = time_now.load();
    s.slider1 = s.slider2 = s.slider3 = s.slider4 = 0;
    s.time_wrap = 30;
    // A period of 1 holds a sine at 0 whatever its amplitude, since now % 1 is 0.
    s.sld1_per = s.sld2_per = s.sld3_per = 1;
    s.time_per = s.time2_per = 1;
    s.speed = 1000;
    s.scratch = 0;
    s.speed_mul = 1;
    s.fader_ch = 0;
    s.keep_time = 0;
}

void parse(OrvekState& s, const char* line, int slot) {
    const std::string key = csv_first_field(line ? line : "");
    const std::string value = csv_second_field(line ? line : "");
    for (const Param& p : params) {
        if (key != p.key) continue;
        switch (p.kind) {
            case Kind::flag_on: s.*p.byte = 1; break;
            case Kind::fx:
                s.fx = atoi_clamped(value, p.low, p.high);
                // With keep_time the clock goes on from the origin this slot rendered last instead
                // of starting again now. The mask keeps the index within the four entries.
                s.origin = s.keep_time ? orvek_slot_origins[slot & 3].load() : time_now.load();
                s.time_shift = 0;
                s.time_wrap = 60;
                break;
            case Kind::clamped: s.*p.field = atoi_clamped(value, p.low, p.high); break;
            case Kind::on_off: s.*p.byte = static_cast<uint8_t>(parse_on_off(value)); break;
            case Kind::decimal: s.*p.field = decimal_value(value); break;
        }
        return;
    }
}

void save(const OrvekState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    char line[64];
    // keep_time is a bare key: its presence sets the flag, whatever value follows, so it is
    // written just when the flag is set.
    if (s.keep_time) call.save_line(call.save_context, "keep_time");
    for (const Param& p : params) {
        if (p.kind == Kind::flag_on) continue;
        const int32_t value = p.field ? s.*p.field : s.*p.byte;
        std::snprintf(line, sizeof line, "%s,%d", p.key, value);
        call.save_line(call.save_context, line);
    }
}

// The picture of the show into a slot frame of the screen's size: copied as it is at 1280 x
// 720, scaled into the frame at any other size. No picture: black.
void copy_picture(uint32_t* frame, const uint8_t* picture) {
    const int32_t w = screen_width, h = screen_height;
    if (!frame || w <= 0 || h <= 0) return;
    if (!picture) {
        std::memset(frame, 0, size_t{4} * w * h);
        return;
    }
    if (w == SHOW_WIDTH && h == SHOW_HEIGHT) {
        std::memcpy(frame, picture, SHOW_FRAME_BYTES);
        return;
    }
    gfx_scale_bilinear_rgba(frame, w, h, reinterpret_cast<const uint32_t*>(picture), SHOW_WIDTH, SHOW_HEIGHT, 0, 0);
}

// Fader map `index` of the mixer's table with its thumbnail; a map the list did not load (or
// not of screen size) is skipped.
bool fader_map_target(int index, uint8_t** map, uint8_t** thumb) {
    if (index < 0 || index >= fader_map_count || index > FADER_MAPS_MAX) return false;
    FaderMap& entry = fader_maps[index];
    if (!entry.map.pixels || !entry.thumbnail.pixels) return false;
    if (entry.map.width != screen_width || entry.map.height != screen_height) return false;
    *map = entry.map.pixels;
    *thumb = entry.thumbnail.pixels;
    return true;
}

void render(ModuleCall* call) {
    OrvekState& s = *static_cast<OrvekState*>(call->state);
    const int slot = call->slot & 3;
    const int32_t now = time_now.load();
    const OrvekTimes times = orvek_times(s, now);
    uint32_t* frame = call->frame ? *call->frame : nullptr;
    const float engine_seconds = static_cast<float>(now) / 1000.0f;

    if (slot == 0) {
        const float show_seconds = static_cast<float>(times.ms) / 1000.0f;
        show_scene_mouse_frame(s.fx, show_seconds, engine_seconds, static_cast<float>(times.sv[0]),
                               static_cast<float>(times.sv[1]), static_cast<float>(times.sv[2]),
                               static_cast<float>(times.sv[3]));
        // The slot's own picture must be copied before the held one is drawn, since both are read
        // from show_scene_frame_pixels.
        copy_picture(frame, show_scene_frame_pixels());
        std::lock_guard<std::mutex> hold(orvek_held_lock);
        // pending stays set after serving, so the held picture is redrawn on each slot-0 render
        // until MSG_CLOSE clears it. The lock is kept through drawing and copying, so another slot
        // does not read a half-written picture.
        if (orvek_held.pending) {
            // time_ms already holds the scene number as fx x 30000 ms. Time and slider 1 come from
            // the asking slot, sliders 2 to 4 from this one.
            show_scene_mouse_frame(0, static_cast<float>(orvek_held.time_ms) / 1000.0f, engine_seconds,
                                   orvek_held.slider1, static_cast<float>(times.sv[1]),
                                   static_cast<float>(times.sv[2]), static_cast<float>(times.sv[3]));
            const uint8_t* from = show_scene_frame_pixels();
            uint8_t* to = show_scene_held_pixels();
            if (from && to) std::memcpy(to, from, SHOW_FRAME_BYTES);
        }
    }
    orvek_slot_origins[slot].store(s.origin);
    if (slot != 0) {
        std::lock_guard<std::mutex> hold(orvek_held_lock);
        // With several asking slots the last request before slot 0's render wins, and they copy
        // the same held picture. A new time shows only after that render.
        orvek_held.pending = 1;
        orvek_held.time_ms = times.ms;
        orvek_held.slider1 = static_cast<float>(times.sv[0]);
        copy_picture(frame, show_scene_held_pixels());
    }
    uint8_t* map = nullptr;
    uint8_t* thumb = nullptr;
    // The slot feeds entry slot + 1, so entry 0 is not touched from here. The frame must be filled
    // by now, as the map is made from its pixels.
    if (frame && fader_map_target(slot + 1, &map, &thumb)) {
        orvek_map_feed(frame, screen_width * screen_height, s.fader_ch, s.fader_ch_inv != 0, map);
        gfx_map_thumb32x24(map, thumb);
    }
}
}  // namespace

OrvekTimes orvek_times(const OrvekState& s, int32_t now) {
    OrvekTimes out;
    int64_t t = s.time_shift;
    // When paused, t stays at time_shift and out.run at 0, but the wraps below still apply.
    if (!s.pause) {
        const double l1 = period_sine(now, s.time_per);
        const double l2 = period_sine(now, s.time2_per);
        // The clock's product wraps in 32 bits.
        const int32_t since = static_cast<int32_t>(static_cast<uint32_t>(now) - static_cast<uint32_t>(s.origin));
        // The clock runs in laps of 60000 ms: since = 61500 counts as 1500, which at speed 2000
        // and multiplier 1 gives 3000000 / 1000 = 3000 ms. The product is unsigned because signed
        // overflow would be undefined.
        const int32_t rate = static_cast<int32_t>(static_cast<uint32_t>(s.speed) * static_cast<uint32_t>(s.speed_mul) *
                                                  static_cast<uint32_t>(since % 60000));
        const int32_t run = rate / 1000;
        out.run = run;
        t = to_int32_trunc(static_cast<double>(s.time_shift) + s.time_amp * l1 + s.time2_amp * l2 + run);
    }
    const int64_t shift = s.time_shift;
    const int64_t w = int64_t{s.time_wrap} * 1000;
    // Whole windows are added until t lies in shift - w..shift - 1. With shift 0 and w 30000, t =
    // -45000 gets 44999 / 30000 = 1 window and becomes -15000.
    if (w > 0 && t < shift - w) t += w * ((shift - t - 1) / w);
    // The scene length is added once, which can lift t above the window, so the upper wrap has to
    // come after. With shift 0 and w 10000, -5000 becomes 25000, then 24999 / 10000 = 2 windows
    // come off, leaving 5000.
    if (t < 0) t += 30000;
    // The - 1 leaves an exact multiple on the upper edge: t = 60000 with shift 0 and w 30000
    // becomes 30000, not 0.
    if (w > 0 && t > shift + w) t -= w * ((t - shift - 1) / w);
    // A window under 30 s, or none (w = 0), folds t into one scene length. A larger one lets it
    // run on into the time of later fx numbers: fx 2 with t = 35000 gives 95000 ms, past the 90000
    // where fx 3 starts.
    if (w < 30000) t %= 30000;
    out.t = static_cast<int32_t>(t);
    out.ms = static_cast<int32_t>(int64_t{s.fx} * 30000 + t);
    const int32_t sliders[3] = {s.slider1, s.slider2, s.slider3};
    const int32_t amps[3] = {s.sld1_amp, s.sld2_amp, s.sld3_amp};
    const int32_t pers[3] = {s.sld1_per, s.sld2_per, s.sld3_per};
    // A slider of 512 with amplitude 256 swings between 0.25 and 0.75. The sum is not clamped, so
    // slider and amplitude at 1024 reach 2.0.
    for (int k = 0; k < 3; ++k)
        out.sv[k] = static_cast<double>(static_cast<float>(sliders[k]) * (1.0f / 1024.0f)) +
                    amps[k] * (1.0 / 1024.0) * period_sine(now, pers[k]);
    out.sv[3] = static_cast<float>(s.slider4) * (1.0f / 1024.0f);
    return out;
}

void orvek_map_feed(const uint32_t* frame, int32_t pixels, int32_t channel, bool keep, uint8_t* map) {
    // The double remainder brings a negative channel into 0..3, so -1 reads byte 3. Pixel
    // 0x00FF8040 with channel 1 gives 128, or 127 when complemented.
    const int shift = 8 * (((channel % 4) + 4) % 4);
    const uint8_t flip = keep ? 0 : 255;
    for (int32_t k = 0; k < pixels; ++k) map[k] = static_cast<uint8_t>((frame[k] >> shift) ^ flip);
}

int32_t orvek_get_fx() {
    return orvek_block.fx;
}

// Changes the number alone; unlike an "fx" line it leaves origin, time_shift and time_wrap as they
// are.
void orvek_set_fx(int32_t value) {
    orvek_block.fx = value;
}

void orvek_restart_clock(int32_t icon) {
    // Button 0, the one in restart_items, moves the origin to now, so the clock part starts again
    // from 0.
    if (icon == 0) orvek_block.origin = time_now.load();
}

// The caller must have set call->state, which render reads without the check that MSG_RENDER
// makes.
void showsource_render(ModuleCall* call) {
    render(call);
}

GuiWindow orvek_page;
GuiWindow orvek_page2;

namespace {
constexpr const char* HELP = "^HELP^";

const GuiPlacedItem restart_items[] = {{0, 0, "#09#>r<", HELP}};
PageBuilder orvek_builders[2];

// The two pages are built alike, each by a builder of its own.
void build_page(GuiWindow& page, PageBuilder& builder) {
    // The widgets point into orvek_block, so the pages edit the module's own block and not
    // call->state.
    OrvekState& s = orvek_block;
    const PageWidget rows[] = {
        PageGetValue{1, 0, "#02#~169~fx", orvek_get_fx, orvek_set_fx, 0, 16, HELP},
        PageButtonRow{1, 1, orvek_restart_clock, restart_items},
        PageFader{1, 3, 3, "sl1", &s.slider1, 0, 1024, 8, ""},
        PageFader{4, 3, 1, "t", &s.sld1_per, 1, 10000, 8, ""},
        PageFader{5, 3, 1, "a", &s.sld1_amp, 0, 1024, 8, ""},
        PageFader{7, 3, 3, "sl2", &s.slider2, 0, 1024, 8, ""},
        PageFader{10, 3, 1, "t", &s.sld2_per, 1, 10000, 8, ""},
        PageFader{11, 3, 1, "a", &s.sld2_amp, 0, 1024, 8, ""},
        PageFader{13, 3, 3, "sl3", &s.slider3, 0, 1024, 8, ""},
        PageFader{16, 3, 1, "t", &s.sld3_per, 1, 10000, 8, ""},
        PageFader{17, 3, 1, "a", &s.sld3_amp, 0, 1024, 8, ""},
        PageFader{19, 3, 3, "sl4", &s.slider4, 0, 1024, 8, ""},
        PageFader{23, 3, 1, "t", &s.time_per, 1, 10000, 8, ""},
        PageFader{24, 3, 1, "a", &s.time_amp, 0, 1024, 8, ""},
        PageFader{25, 3, 1, "t", &s.time2_per, 1, 10000, 8, ""},
        PageFader{26, 3, 1, "a", &s.time2_amp, 0, 1024, 8, ""},
        PageXyPad{30, 0, 65, 65, &s.speed, &s.scratch, -2000, 2000, -2000, 2000, 2000, 0, HELP},
        PageValue{30, 10, "#02#~169~spd mul", &s.speed_mul, 1, 255, HELP},
        PageValue{13, 0, "#02#~169~time wrap", &s.time_wrap, 1, 999, HELP},
        PageValue{13, 1, "#02#~169~f-ch", &s.fader_ch, 0, 3, HELP},
        PageToggle{18, 1, "i", &s.fader_ch_inv, HELP},
        PageSlider{7, 13, 32, "start ", &s.time_shift, 0, 30000, ""},
        PageToggle{1, 15, "keep time", &s.keep_time, HELP},
        PageToggle{20, 15, "pause", &s.pause, HELP},
    };
    builder.build(page, "ORVEK", rows, true);
}

void build_pages(ModuleCall& call) {
    build_page(orvek_page, orvek_builders[0]);
    build_page(orvek_page2, orvek_builders[1]);
    call.gui_page = &orvek_page;
    call.gui_page2 = &orvek_page2;
}
}  // namespace

int orvek_source(int message, ModuleCall* call) {
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS:
            defaults(orvek_block);
            if ((call->slot & 3) != 0) {
                std::lock_guard<std::mutex> hold(orvek_held_lock);
                // Asking already here lets slot 0 draw a held picture before this slot's first
                // render.
                orvek_held.pending = 1;
            }
            break;
        case MSG_RENDER:
            if (call->state) render(call);
            break;
        case MSG_SAVE:
            if (call->state) save(*static_cast<const OrvekState*>(call->state), *call);
            break;
        case MSG_PARSE:
            if (call->state) parse(*static_cast<OrvekState*>(call->state), call->param_line, call->slot);
            break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_CLOSE:
            if ((call->slot & 3) != 0) {
                std::lock_guard<std::mutex> hold(orvek_held_lock);
                // Ends slot 0's second scene draw. If another slot still needs it, that slot's
                // next render sets pending again.
                orvek_held.pending = 0;
            }
            break;
        default: break;
    }
    call->state_block = &orvek_block;
    call->state_size = static_cast<int32_t>(sizeof orvek_block);
    return 0;
}
