// "alfapic": see alfapic.h.
#include "sources/picture/alfapic.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/curves.h"
#include "gfx/frame_ops.h"
#include "gfx/image_cache.h"
#include "gfx/raster/raster.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"
#include "sources/picture/picture_blend.h"

// Draws two moving pictures over each other into a slot's frame. The handler at the end fills the
// shared picture list, builds two GUI pages and renders a slot's state; every message then also
// passes through the common picture-source handler, which is given the input, save and parse
// functions from here. A render turns each layer's numbers into a place for the current time and
// draws layer 2 first, then layer 1 straight on top or through a scratch frame and a blend. The
// GUI widgets point into the one default block, while render, save and parse work on the state
// they are handed.
AlfapicState alfapic_block;
// The pic1 and pic2 fields are indices into this one list, so a change of its order changes what
// they show.
PictureList alfapic_pictures;
GuiWindow alfapic_pages[2];

namespace {
using S = AlfapicState;
using Row = ParamRow<S>;
// A NUM row is not clamped, so its low and high go unused and stand at 0. A byte field then takes
// the low 8 bits: "on1,300" stores 44, while the CLAMP row "overlay,300" stores 255.
constexpr ParamRead NUM = ParamRead::number;
constexpr ParamRead CLAMP = ParamRead::clamped;
// Each row sets exactly one of word and byte and leaves the other null; param_row_value follows
// byte unchecked when word is null. No key occurs twice across the four tables, so a parsed line
// changes at most one row's field.
constexpr Row front[] = {
    {"overlay", nullptr, &S::overlay, CLAMP, 0, 255}, {"clear_bg", nullptr, &S::clear_bg, CLAMP, 0, 1},
    {"smooth", nullptr, &S::smooth, CLAMP, 0, 1},     {"level", &S::level, nullptr, NUM, 0, 0},
    {"blend", &S::blend, nullptr, NUM, 0, 0},         {"blend_mode", nullptr, &S::blend_mode, NUM, 0, 0},
    {"on1", nullptr, &S::on1, NUM, 0, 0},             {"on2", nullptr, &S::on2, NUM, 0, 0},
    {"roto1", nullptr, &S::roto1, NUM, 0, 0},         {"roto2", nullptr, &S::roto2, NUM, 0, 0},
};
static_assert(std::size(front) == 10);
// After "pic1" and "pic2" in turn.
constexpr Row layer1[] = {
    {"x1", &S::x1, nullptr, NUM, 0, 0},           {"y1", &S::y1, nullptr, NUM, 0, 0},
    {"xx1", &S::xx1, nullptr, NUM, 0, 0},         {"yy1", &S::yy1, nullptr, NUM, 0, 0},
    {"xx1s", &S::xx1s, nullptr, NUM, 0, 0},       {"yy1s", &S::yy1s, nullptr, NUM, 0, 0},
    {"xx1e", &S::xx1e, nullptr, NUM, 0, 0},       {"yy1e", &S::yy1e, nullptr, NUM, 0, 0},
    {"x1add", &S::x1add, nullptr, NUM, 0, 0},     {"x1addt", &S::x1addt, nullptr, NUM, 0, 0},
    {"y1add", &S::y1add, nullptr, NUM, 0, 0},     {"y1addt", &S::y1addt, nullptr, NUM, 0, 0},
    {"time1_dur", &S::time1_dur, nullptr, NUM, 0, 0}, {"time1_still", &S::time1_still, nullptr, NUM, 0, 0},
    {"time1_fade", &S::time1_fade, nullptr, NUM, 0, 0}, {"int1_lin", nullptr, &S::int1_lin, NUM, 0, 0},
};
// Holds the same fields in the same order as layer1. A field added to both layers needs a row in
// each table and a new count in the assertion below.
constexpr Row layer2[] = {
    {"x2", &S::x2, nullptr, NUM, 0, 0},           {"y2", &S::y2, nullptr, NUM, 0, 0},
    {"xx2", &S::xx2, nullptr, NUM, 0, 0},         {"yy2", &S::yy2, nullptr, NUM, 0, 0},
    {"xx2s", &S::xx2s, nullptr, NUM, 0, 0},       {"yy2s", &S::yy2s, nullptr, NUM, 0, 0},
    {"xx2e", &S::xx2e, nullptr, NUM, 0, 0},       {"yy2e", &S::yy2e, nullptr, NUM, 0, 0},
    {"x2add", &S::x2add, nullptr, NUM, 0, 0},     {"x2addt", &S::x2addt, nullptr, NUM, 0, 0},
    {"y2add", &S::y2add, nullptr, NUM, 0, 0},     {"y2addt", &S::y2addt, nullptr, NUM, 0, 0},
    {"time2_dur", &S::time2_dur, nullptr, NUM, 0, 0}, {"time2_still", &S::time2_still, nullptr, NUM, 0, 0},
    {"time2_fade", &S::time2_fade, nullptr, NUM, 0, 0}, {"int2_lin", nullptr, &S::int2_lin, NUM, 0, 0},
};
static_assert(std::size(layer1) == 16 && std::size(layer2) == 16);
// The "s" is only text behind the number, on angles and scales as well as times: a scale of 102 is
// saved as "roto1_scale,102s" and read back as 102.
constexpr Row back[] = {
    {"alfa1", &S::alfa1, nullptr, NUM, 0, 0},
    {"alfa2", &S::alfa2, nullptr, NUM, 0, 0},
    {"roto1_time", &S::roto1_time, nullptr, NUM, 0, 0, "s"},
    {"roto1_angle", &S::roto1_angle, nullptr, NUM, 0, 0, "s"},
    {"roto1_angle_add", &S::roto1_angle_add, nullptr, NUM, 0, 0, "s"},
    {"roto1_time_angle", &S::roto1_time_angle, nullptr, NUM, 0, 0, "s"},
    {"roto1_scale", &S::roto1_scale, nullptr, NUM, 0, 0, "s"},
    {"roto2_time", &S::roto2_time, nullptr, NUM, 0, 0, "s"},
    {"roto2_angle", &S::roto2_angle, nullptr, NUM, 0, 0, "s"},
    {"roto2_angle_add", &S::roto2_angle_add, nullptr, NUM, 0, 0, "s"},
    {"roto2_time_angle", &S::roto2_time_angle, nullptr, NUM, 0, 0, "s"},
    {"roto2_scale", &S::roto2_scale, nullptr, NUM, 0, 0, "s"},
};
static_assert(std::size(back) == 12);

// The eased path multiplies progress 0 to 65536 by this over 65536, giving an angle in radians
// from 0 to a quarter turn.
constexpr double QUARTER_TURN = 1.5707963265;
constexpr double PI = 3.141592653;
constexpr double TWO_PI = 6.283185306;

// Sums of parsed numbers in 64 bits, held to the int32 range the ramps take.
int32_t held(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// A NaN gives 0 and larger values stop at the int32 ends, because casting such a double to int32_t
// is undefined. The fraction is dropped towards zero: -17.2 becomes -17.
int32_t trunc_held(double v) {
    if (!(v == v)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}
// sin of (t mod p) over the period p, the remainder signed and in single precision.
double wave(int64_t t, int64_t period) {
    // The period must not be 0; callers test it first. With period 1000 and t 1250 the remainder
    // is 250, a quarter of the period, so the result is 1.
    return std::sin(static_cast<double>(static_cast<float>(t % period)) * TWO_PI / static_cast<double>(period));
}

// One layer's fields, whichever layer it is.
struct Layer {
    // Selects the fractional position that path_axis gives layer 1 alone on a linear entry.
    bool first;
    uint8_t on, roto, lin;
    int32_t pic, x, y, xx, yy, xxs, yys, xxe, yye, start, dur, still, fade;
    int32_t xadd, xaddt, yadd, yaddt, alfa;
    int32_t rtime, rangle, radd, rtangle, rscale;
};

// Copies one layer's numbered fields into the common shape; 1 means layer 1 and any other number
// layer 2. The values are matched by position, and nearly all are int32_t, so a swapped pair would
// still compile: keep both lists in the order of Layer's fields.
Layer layer_of(const S& s, int n) {
    if (n == 1)
        return Layer{true, s.on1, s.roto1, s.int1_lin, s.pic1, s.x1, s.y1, s.xx1, s.yy1, s.xx1s, s.yy1s, s.xx1e,
                     s.yy1e, s.time1_start, s.time1_dur, s.time1_still, s.time1_fade, s.x1add, s.x1addt, s.y1add,
                     s.y1addt, s.alfa1, s.roto1_time, s.roto1_angle, s.roto1_angle_add, s.roto1_time_angle,
                     s.roto1_scale};
    return Layer{false, s.on2, s.roto2, s.int2_lin, s.pic2, s.x2, s.y2, s.xx2, s.yy2, s.xx2s, s.yy2s, s.xx2e,
                 s.yy2e, s.time2_start, s.time2_dur, s.time2_still, s.time2_fade, s.x2add, s.x2addt, s.y2add,
                 s.y2addt, s.alfa2, s.roto2_time, s.roto2_angle, s.roto2_angle_add, s.roto2_time_angle,
                 s.roto2_scale};
}

// One axis of the path: rest r, entry offset e_in, exit offset e_out.
struct Axis {
    // The position in whole pixels, for the ordinary draw; at_f may keep the fraction, for the
    // smoothed one.
    int32_t at;
    float at_f;
};
// Up to the end of the still time the layer moves from rest + in to rest and stays there; after
// that it leaves towards rest + out. Both offsets are relative to the rest position, not places on
// the screen.
Axis path_axis(const Layer& l, int32_t t, int32_t rest, int32_t in, int32_t out) {
    // Absolute times: with start 1000, dur 500, still 2000 and fade 300, the entry ends at 1500,
    // the exit begins at 3500 and ends at 3800. The sums are held because the parsed values have
    // no bounds.
    const int32_t S0 = l.start, SD = held(int64_t{l.start} + l.dur);
    const int32_t T = held(int64_t{l.start} + l.dur + l.still), TF = held(int64_t{T} + l.fade);
    if (l.lin) {
        if (t <= T) {
            const int32_t at = gfx_ramp_int(t, S0, SD, held(int64_t{rest} + in), rest);
            // Only layer 1 gets a fractional ramp here. Layer 2's at_f equals its whole position,
            // so smoothing finds no fraction to share out.
            const float at_f = l.first ? gfx_ramp_float(t, S0, SD, static_cast<float>(in) + static_cast<float>(rest),
                                                        static_cast<float>(rest))
                                       : static_cast<float>(at);
            return {at, at_f};
        }
        const int32_t at = gfx_ramp_int(t, T, TF, rest, held(int64_t{rest} + out));
        return {at, static_cast<float>(at)};
    }
    // The eased entry is fast at first and slows into the rest position.
    if (t <= T) {
        const int32_t p = gfx_ramp_int(t, S0, SD, 0, 65536);
        const float pf = gfx_ramp_float(t, S0, SD, 0.0f, 65536.0f);
        const double base = static_cast<double>(int64_t{rest} + in);
        // With rest 100 and in -400 the base is -300. At progress 32768 the sine is 0.7071, giving
        // -17; at 65536 it is 1, giving exactly 100.
        return {trunc_held(base - std::sin(p * QUARTER_TURN / 65536) * in),
                static_cast<float>(base - std::sin(pf * QUARTER_TURN / 65536) * in)};
    }
    const int32_t p = gfx_ramp_int(t, T, TF, 0, 65536);
    const float pf = gfx_ramp_float(t, T, TF, 0.0f, 65536.0f);
    const double base = static_cast<double>(int64_t{rest} + out);
    // The added quarter turn starts the sine at 1, so the exit begins at rest, where the entry
    // stopped, and picks up speed as the sine falls towards 0.
    return {trunc_held(base - std::sin(p * QUARTER_TURN / 65536 + QUARTER_TURN) * out),
            static_cast<float>(base - std::sin(pf * QUARTER_TURN / 65536 + QUARTER_TURN) * out)};
}

// The path gives all four numbers; the swing is then added to the whole x and y, while xf and yf
// carry the path alone.
AlfapicPlace place_of(const Layer& l, int32_t t) {
    const Axis ax = path_axis(l, t, l.xx, l.xxs, l.xxe), ay = path_axis(l, t, l.yy, l.yys, l.yye);
    AlfapicPlace p{ax.at, ay.at, ax.at_f, ay.at_f};
    // xaddt is the period and xadd the reach: with 1000 and 20 the layer is 20 pixels right at t =
    // 250 and 20 left at 750. A period of 0 turns the swing off and must not reach the remainder
    // in wave.
    if (l.xaddt) p.x = trunc_held(static_cast<double>(p.x) + wave(t, l.xaddt) * l.xadd);
    if (l.yaddt) p.y = trunc_held(static_cast<double>(p.y) + wave(t, l.yaddt) * l.yadd);
    return p;
}

// Start of the pan inside a picture larger than the screen, kept inside the picture.
int32_t pan(int32_t picture_size, int32_t screen_size, int32_t at) {
    // A picture narrower or lower than the screen has no room to pan and is read from its first
    // pixel.
    if (picture_size < screen_size) return 0;
    // The position runs from 0 to 1024 over the spare pixels: a 1920 picture on a 1280 screen has
    // 640, so 512 starts at 320. The product needs 64 bits, and the clamp catches positions
    // outside 0 to 1024.
    const int64_t room = int64_t{picture_size} - screen_size;
    return static_cast<int32_t>(std::clamp<int64_t>((room * at) >> 10, 0, room));
}

void plain_draw(const Layer& l, const Picture& p, const AlfapicPlace& at, bool smooth, uint32_t* frame) {
    if (l.alfa == 0) return;
    // Grey pictures have their own blit and return here, so neither the pan nor the smoothing
    // applies to them.
    if (p.kind == PICTURE_GREY) {
        gfx_blit_grey_alpha(frame, at.x, at.y, -1, -1, p, 0, 0, l.alfa);
        return;
    }
    const int32_t sx = pan(p.width, screen_width, l.x), sy = pan(p.height, screen_height, l.y);
    // Screen position and level vary between the draws; the pan start stays the same for all of
    // them.
    auto draw = [&](int32_t x, int32_t y, int64_t level) {
        gfx_blit_alpha(frame, x, y, -1, -1, p, sx, sy, 1, 0, static_cast<uint8_t>(level));
    };
    draw(at.x, at.y, l.alfa);
    // Smoothing adds four weaker copies on top of the full draw above; it does not replace it.
    if (!smooth) return;
    const int32_t ix = trunc_held(at.xf), iy = trunc_held(at.yf);
    // The absolute value keeps the weights positive when a coordinate is negative, since
    // truncation then leaves a negative fraction.
    const float fx = std::fabs(at.xf - static_cast<float>(ix)), fy = std::fabs(at.yf - static_cast<float>(iy));
    // Gives a copy its share of alfa in 256ths. With fx 0.25, fy 0.5 and alfa 255 the four levels
    // below are 31, 95, 31 and 95.
    auto weight = [&](float w) { return (int64_t{trunc_held(static_cast<double>(w) * 256.0)} * l.alfa) >> 8; };
    draw(ix - 1, iy - 1, weight(fx * fy));
    draw(ix, iy - 1, weight(fy * (1 - fx)));
    draw(ix - 1, iy, weight(fx * (1 - fy)));
    draw(ix, iy, weight((1 - fx) * (1 - fy)));
}

void rotozoom_draw(const Layer& l, const Picture& p, const AlfapicPlace& at, int32_t t, int32_t channel,
                   uint32_t* frame) {
    // Only colour pictures are rotated. Neither alfa nor the smooth switch has a part in this
    // path.
    if (p.kind != PICTURE_COLOR) return;
    // 1024 steps make a full turn, so an angle of 256 is a quarter turn.
    float a = static_cast<float>(static_cast<double>(2 * int64_t{l.rangle}) * PI / 1024);
    // A steady spin, one full turn every radd time units, added to the fixed angle. Zero means no
    // spin and would divide by zero.
    if (l.radd)
        a = a + static_cast<float>(static_cast<double>(2 * (int64_t{t} % l.radd)) * PI) / static_cast<float>(l.radd);
    // A swing to either side on top of the angle so far: rtangle 256 reaches a quarter turn each
    // way over a period of rtime.
    if (l.rtime)
        a = static_cast<float>(static_cast<double>(a) + wave(t, l.rtime) * l.rtangle * 2.0 * PI / 1024);
    // A scale of 102 gives about 0.996, close to natural size, and 1024 gives 10.
    const float zoom = static_cast<float>(static_cast<double>(static_cast<float>(l.rscale)) * 10.0 / 1024);
    // Here the pad's x and y shift the centre in pixels, with 512 as the middle; in plain_draw the
    // same fields choose the pan.
    const int32_t cx = held(int64_t{screen_width >> 1} + l.x - 512 + at.x);
    const int32_t cy = held(int64_t{screen_height >> 1} + l.y - 512 + at.y);
    gfx_blit_rotozoom(frame, channel, cx, cy, zoom, a, &p);
}

void draw_layer(const S& s, int n, int32_t t, int32_t channel, uint32_t* frame) {
    const Layer l = layer_of(s, n);
    const AlfapicPlace at = place_of(l, t);
    if (!l.on) return;
    // A layer whose index gives no picture, or one without pixels, is left out and the frame stays
    // as it was.
    const Picture* p = alfapic_pictures.at(l.pic);
    if (!p || !p->pixels) return;
    if (l.roto)
        rotozoom_draw(l, *p, at, t, channel, frame);
    else
        plain_draw(l, *p, at, s.smooth == 1, frame);
}

// The whole-state assignment must come first, because it would wipe out the values set after it.
void defaults(S& s) {
    s = S{};
    s.on1 = s.on2 = 1;
    s.int1_lin = s.int2_lin = 1;
    s.alfa1 = s.alfa2 = 255;
    s.roto1_scale = s.roto2_scale = 102;
}

// Writes the cache name rather than the list index, as parse_picture looks the picture up by name.
void save_picture(const ModuleCall& call, const char* key, int32_t pic) {
    param_save_line(call, std::string(key) + "," + img_cache_name_of(alfapic_pictures.at(pic)));
}

void save(const S& s, const ModuleCall& call) {
    for (const Row& row : front) param_save_line(call, param_row_line(s, row));
    save_picture(call, "pic1", s.pic1);
    for (const Row& row : layer1) param_save_line(call, param_row_line(s, row));
    save_picture(call, "pic2", s.pic2);
    for (const Row& row : layer2) param_save_line(call, param_row_line(s, row));
    for (const Row& row : back) param_save_line(call, param_row_line(s, row));
}

// A picture key's value is a cache name, never a number.
void parse_picture(int32_t& field, const std::string& value, const char* missing) {
    const Picture* p = img_cache_find(value.c_str());
    if (!p) {
        log_printf(missing, value.c_str());
        return;
    }
    // A picture that is in the cache but not in this list leaves the field unchanged, as a missing
    // one does.
    const int32_t found = alfapic_pictures.find(p);
    if (found >= 0) field = found;
}

// A null line counts as empty. "pic" is accepted as another spelling of "pic1", though save writes
// only the latter.
void parse(S& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "pic" || key == "pic1") parse_picture(s.pic1, value, "Alfapic: image1 %s not found");
    if (key == "pic2") parse_picture(s.pic2, value, "Alfapic: image2 %s not found");
    // A duration line restarts that layer's path.
    if (key == "time1_dur") s.time1_start = time_now.load();
    if (key == "time2_dur") s.time2_start = time_now.load();
    for (const Row& row : front) param_row_parse(s, row, key, value);
    for (const Row& row : layer1) param_row_parse(s, row, key, value);
    for (const Row& row : layer2) param_row_parse(s, row, key, value);
    for (const Row& row : back) param_row_parse(s, row, key, value);
}

// Brings a stepped index into 0 to n - 1 from either side: with n = 10, -1 gives 9 and 10 gives 0.
// n must be above 0. The 64-bit argument lets callers step past the int32 ends.
int32_t wrapped(int64_t v, int64_t n) {
    v %= n;
    return static_cast<int32_t>(v < 0 ? v + n : v);
}

void input(S& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t n = alfapic_pictures.size();
    // The blend choice needs no pictures, so its keys are handled before the empty-list test.
    switch (e.key) {
        case 'Z': s.blend = wrapped(int64_t{s.blend} - 1, 10); break;
        case 'X': s.blend = wrapped(int64_t{s.blend} + 1, 10); break;
        default: break;
    }
    // An empty list would make wrapped divide by zero.
    if (n == 0) return;
    switch (e.key) {
        case 'Q': s.pic1 = wrapped(int64_t{s.pic1} - 1, n); break;
        case 'W': s.pic1 = wrapped(int64_t{s.pic1} + 1, n); break;
        case 'A': s.pic2 = wrapped(int64_t{s.pic2} - 1, n); break;
        case 'S': s.pic2 = wrapped(int64_t{s.pic2} + 1, n); break;
        default: break;
    }
}

void load(const ModuleCall& call) {
    const PictureListFile file = {"alfapic", nullptr, call.module_name ? call.module_name : "alfapic", nullptr,
                                  "error loading alfapic picture %s", false};
    load_picture_list(file, nullptr, alfapic_pictures);
}

void postload(const ModuleCall& call) {
    scan_cache_pictures(call.module_name ? call.module_name : "alfapic", picture_is_color, alfapic_pictures);
}

// Save and parse have no case in alfapic_source; they reach the source through this record.
constexpr PictureSourceCommon<S> common = {&alfapic_block, input, save, parse};
}  // namespace

// Uses the same calculation as the drawing, so the result matches the rendered place. It does not
// look at the layer's on switch.
AlfapicPlace alfapic_place(const AlfapicState& s, int layer, int32_t t) { return place_of(layer_of(s, layer), t); }

void alfapic_render(AlfapicState& s, int32_t channel, uint32_t** frame) {
    // Without pictures the frame is blanked even when clear_bg is off.
    if (alfapic_pictures.size() == 0) {
        gfx_frame_clear(*frame);
        return;
    }
    if (s.clear_bg == 1) gfx_frame_clear(*frame);
    // Read once, so that both layers are placed for the same instant.
    const int32_t t = time_now.load();
    draw_layer(s, 2, t, channel, *frame);
    // The range test must come before the scratch lookup, which it keeps inside slots 0 to 3.
    // Without a scratch frame layer 1 is simply drawn over layer 2.
    const bool blending = s.blend_mode && channel >= 0 && channel < 4 && frame_scratch[channel];
    if (blending) {
        // Puts the finished layer 2 aside in the scratch slot. *frame is another buffer from here
        // on, so read it again rather than keeping an earlier copy.
        swap_frame_buffers(frame, &frame_scratch[channel]);
        gfx_frame_clear(*frame);  // layer 1 starts from black on every path
    }
    draw_layer(s, 1, t, channel, *frame);
    if (blending) picture_blend_layers(channel, frame, &frame_scratch[channel], s.blend, s.level);
}

void alfapic_pad_cross(GuiXyPadDesc* pad) { page_pad_cross(pad); }

// Layers count from 0 here, but from 1 in layer_of. Action 0 zeroes the rest, entry and exit
// offsets; any other action restarts the layer's path from now.
void alfapic_gui_action(int32_t layer, int32_t action) {
    AlfapicState& s = alfapic_block;
    if (action == 0) {
        int32_t* offsets[2][6] = {{&s.xx1, &s.yy1, &s.xx1s, &s.yy1s, &s.xx1e, &s.yy1e},
                                  {&s.xx2, &s.yy2, &s.xx2s, &s.yy2s, &s.xx2e, &s.yy2e}};
        for (int32_t* v : offsets[layer == 1]) *v = 0;
    } else {
        (layer == 1 ? s.time2_start : s.time1_start) = time_now.load();
    }
}

namespace {
PageBuilder alfapic_builders[2];

// The button callback receives only the pressed index, so each layer needs its own function; ">r<"
// sends 0 and ">t<" sends 1.
void layer1_buttons(int32_t index) { alfapic_gui_action(0, index); }
void layer2_buttons(int32_t index) { alfapic_gui_action(1, index); }
}  // namespace

// Each layer takes ten rows: its pad, then the path faders above the wobble and rotozoom ones.
void alfapic_build_page(int page, GuiWindow& window) {
    // The widgets keep pointers to these fields, so they must lead into the lasting block and not
    // into a temporary copy.
    AlfapicState& s = alfapic_block;
    struct Layer {
        uint8_t *on, *roto, *lin;
        int32_t *x, *y, *alfa;
        // In the order of the upper faders from left to right: rest x and y, entry x and y,
        // duration, still, fade, exit x and y.
        int32_t* path[9];
        int32_t vertical;  // range of the vertical path faders
        int32_t *xt, *xa, *yt, *ya;
        int32_t *angle, *spin, *swing_time, *swing_angle, *scale;
        GuiIndexCallback buttons;
    };
    const Layer layers[2] = {
        {&s.on1, &s.roto1, &s.int1_lin, &s.x1, &s.y1, &s.alfa1,
         {&s.xx1, &s.yy1, &s.xx1s, &s.yy1s, &s.time1_dur, &s.time1_still, &s.time1_fade, &s.xx1e, &s.yy1e}, 8192,
         &s.x1addt, &s.x1add, &s.y1addt, &s.y1add, &s.roto1_angle, &s.roto1_angle_add, &s.roto1_time,
         &s.roto1_time_angle, &s.roto1_scale, layer1_buttons},
        {&s.on2, &s.roto2, &s.int2_lin, &s.x2, &s.y2, &s.alfa2,
         {&s.xx2, &s.yy2, &s.xx2s, &s.yy2s, &s.time2_dur, &s.time2_still, &s.time2_fade, &s.xx2e, &s.yy2e}, 4096,
         &s.x2addt, &s.x2add, &s.y2addt, &s.y2add, &s.roto2_angle, &s.roto2_angle_add, &s.roto2_time,
         &s.roto2_time_angle, &s.roto2_scale, layer2_buttons},
    };
    static constexpr const char* on_labels[2] = {"on1", "on2"};
    std::vector<PageWidget> rows;
    for (int k = 0; k < 2; ++k) {
        const Layer& l = layers[k];
        // Layer 2 starts at row 11, one free row below layer 1's ten.
        const int32_t y = 11 * k, v = l.vertical;
        // The closing 4 replaces the default height of 8, so two fader rows fit: the upper covers
        // y to y + 3, the lower y + 5 to y + 8.
        const PageWidget layer[] = {
            PagePad{1, y, l.x, l.y, 0, 1024, 0, 1024, alfapic_pad_cross},
            PageFader{10, y, 1, "a", l.alfa, 0, 255, 4},
            PageFader{12, y, 1, "x", l.path[0], -4096, 4096, 4},
            PageFader{14, y, 1, "y", l.path[1], -v, v, 4},
            PageFader{16, y, 1, "X", l.path[2], -4096, 4096, 4},
            PageFader{18, y, 1, "Y", l.path[3], -v, v, 4},
            PageFader{20, y, 1, "I", l.path[4], 0, 120000, 4},
            PageFader{22, y, 1, "S", l.path[5], 0, 20000, 4},
            PageFader{24, y, 1, "E", l.path[6], 0, 20000, 4},
            PageFader{26, y, 1, "X", l.path[7], -4096, 4096, 4},
            PageFader{28, y, 1, "Y", l.path[8], -v, v, 4},
            PageFader{10, y + 5, 1, "x+", l.xt, 0, 50000, 4},
            PageFader{12, y + 5, 1, "", l.xa, 0, 512, 4},
            PageFader{14, y + 5, 1, "y+", l.yt, 0, 50000, 4},
            PageFader{16, y + 5, 1, "", l.ya, 0, 512, 4},
            PageFader{18, y + 5, 1, "ra", l.angle, 0, 1024, 4},
            PageFader{20, y + 5, 1, "a+", l.spin, 0, 50000, 4},
            PageFader{22, y + 5, 1, "rt", l.swing_time, 0, 50000, 4},
            PageFader{24, y + 5, 1, "an", l.swing_angle, 0, 1024, 4},
            PageFader{26, y + 5, 1, "sc", l.scale, 0, 1024, 4},
            PageToggle{31, y, on_labels[k], l.on},
            PageToggle{31, y + 2, "rot", l.roto},
            PageToggle{31, y + 4, "lin", l.lin},
            PagePair{31, y + 6, ">r<", ">t<", l.buttons},
        };
        rows.insert(rows.end(), std::begin(layer), std::end(layer));
    }
    const PageWidget common[] = {
        PageToggle{38, 0, "cb", &s.clear_bg},
        PageToggle{38, 2, "sm", &s.smooth},
        PageToggle{38, 4, "blend", &s.blend_mode},
        PageFader{38, 11, 2, "xf", &s.level, 0, 255},
    };
    rows.insert(rows.end(), std::begin(common), std::end(common));
    // The mask keeps the builder index at 0 or 1 for any page number.
    alfapic_builders[page & 1].build(window, "BLACK", rows, true);
}

namespace {
// Both pages show the same rows over the same block, so a change on either one moves the same
// values.
void build_pages(ModuleCall& call) {
    alfapic_build_page(0, alfapic_pages[0]);
    alfapic_build_page(1, alfapic_pages[1]);
    call.gui_page = &alfapic_pages[0];
    call.gui_page2 = &alfapic_pages[1];
}
}  // namespace

// Only the low 8 bits of the message choose the case. The call must not be null, but its state may
// be: rendering is skipped without a state or a frame.
int alfapic_source(int message, ModuleCall* call) {
    auto* state = static_cast<S*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load(*call); break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(alfapic_block); break;
        case MSG_POSTLOAD: postload(*call); break;
        case MSG_PICTURE_ADDED: take_added_picture(*call, picture_is_color, alfapic_pictures); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) alfapic_render(*state, call->slot, call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
