// "copper": see copper.h.
#include "sources/plain/copper.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/raster/raster.h"
#include "mixer/mixer.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Paints sine-driven bars into a slot's frame from one block of parameters. On MSG_RENDER, render
// works out the moving rectangle, prepares the background and calls copper_draw_bars once for each
// direction that is on, which goes through draw_bar_line and draw_piece down to blended lines.
// Motion, thickness, opacity and colour come from copper_swing on the shared clock, so the state
// holds no animation position. One table, rows, drives both saving and parsing. MSG_DEFAULTS and
// the page work on copper_state, while rendering, parsing and saving use the block in call->state.
CopperState copper_state;
// Kept outside CopperState, so neither new defaults nor a parsed line changes it; renders of all
// slots share it.
int32_t copper_trail_primed = 0;
GuiWindow copper_page;

namespace {
using Row = ParamRow<CopperState>;
using S = CopperState;
constexpr int32_t ANY = 20000;
constexpr int32_t SCREEN = -1;  // the upper bound is the screen's width or height at parse time

Row flag(const char* key, uint8_t S::*f, int32_t high) { return {key, nullptr, f, ParamRead::clamped, 0, high}; }
Row word(const char* key, int32_t S::*f, int32_t high = ANY) { return {key, f, nullptr, ParamRead::clamped, 0, high}; }

// In saving order.
const Row rows[] = {
    word("bar_cnt", &S::bar_cnt),   word("bar_size", &S::bar_size), word("time2", &S::time2),
    word("amp2", &S::amp2),         word("time1", &S::time1),       word("mul1", &S::mul1),
    word("alfa", &S::alfa),         word("alfa_time", &S::alfa_time), word("alfa_amp", &S::alfa_amp),
    word("levels", &S::levels, 255), flag("dir_h", &S::dir_h, ANY), flag("dir_v", &S::dir_v, ANY),
    flag("shade", &S::shade, ANY),  word("shade_size", &S::shade_size), flag("keep_bg", &S::keep_bg, 1),
    flag("clear_bg", &S::clear_bg, 1), flag("erase", &S::erase, 1), flag("time_ds", &S::time_ds, 1),
    word("x", &S::x),               word("sx", &S::sx),             word("ax", &S::ax),
    word("y", &S::y),               word("sy", &S::sy),             word("ay", &S::ay),
    word("w", &S::w, SCREEN),       word("sw", &S::sw),             word("aw", &S::aw),
    word("h", &S::h, SCREEN),       word("sh", &S::sh),             word("ah", &S::ah),
    word("col_r", &S::col_r),       word("col_rs", &S::col_rs),     word("col_ra", &S::col_ra),
    word("col_rm", &S::col_rm),     word("col_g", &S::col_g),       word("col_gs", &S::col_gs),
    word("col_ga", &S::col_ga),     word("col_gm", &S::col_gm),     word("col_b", &S::col_b),
    word("col_bs", &S::col_bs),     word("col_ba", &S::col_ba),     word("col_bm", &S::col_bm),
};
// One row for each field of CopperState, 7 bytes and 35 words. A field added to the struct needs a
// row too, or it is neither saved nor read.
static_assert(std::size(rows) == 42);

// Starts from all zeros, so the fields not set here are off: ax, ay, aw and ah of 0 keep the
// rectangle still, and alfa_amp of 0 keeps the opacity steady. The screen size must be known by
// now, since w and h are taken from it.
void defaults(CopperState& s) {
    s = CopperState{};
    s.erase = 1;
    s.dir_h = 1;
    s.levels = 255, s.shade_size = 64, s.bar_cnt = 5, s.alfa = 128, s.alfa_time = 2000;
    s.time1 = 5000, s.mul1 = 500, s.bar_size = 32, s.time2 = 10000, s.amp2 = 8;
    s.w = screen_width, s.h = screen_height;
    s.sx = s.sy = s.sw = s.sh = 5000;
    s.col_r = s.col_g = s.col_b = 128;
    s.col_rs = 5000, s.col_gs = 6000, s.col_bs = 7000;
    s.col_ra = s.col_ga = s.col_ba = 32;
    s.col_rm = s.col_gm = s.col_bm = 500;
}

void save(const CopperState& s, const ModuleCall& call) {
    for (const Row& row : rows) param_save_line(call, param_row_line(s, row));
}

void parse(CopperState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    // Each row is copied because the table is const and the screen bound has to be filled in. The
    // first row that takes the line ends the search.
    for (Row row : rows) {
        if (row.high == SCREEN) row.high = row.word == &S::w ? screen_width : screen_height;
        if (param_row_parse(s, row, key, value)) return;
    }
}

// Converting a double outside the int32 range is undefined, so the value is limited first.
// Truncation goes towards zero: -3.7 gives -3.
int32_t trunc_int(double v) { return static_cast<int32_t>(std::clamp(std::trunc(v), -2.0e9, 2.0e9)); }

// Low end plus half the height, swinging by half the height.
int32_t swing_value(int32_t low, int32_t height, int64_t phase, int32_t period) {
    const int32_t half = height / 2;
    // A low end of 128 with a height of 32 moves between 128 and 160 around 144. An odd height
    // loses its last unit: 33 swings like 32.
    return trunc_int(low + half + half * copper_swing(phase, period));
}

// Lets the bar code ignore direction: `across` is the fixed coordinate, and from and to run along
// the bar, both ends included.
void draw_piece(uint32_t* frame, bool vertical, int32_t across, int32_t from, int32_t to, const uint8_t* colour,
                int32_t weight) {
    if (to < from) return;  // a piece of no pixels (a shaded end shorter than its 32 steps)
    if (vertical)
        draw_line_blend(frame, across, from, across, to, colour, weight);
    else
        draw_line_blend(frame, from, across, to, across, colour, weight);
}

// One bar line at `across` (a row, or a column for vertical bars) from s to e along it.
void draw_bar_line(uint32_t* frame, bool vertical, int32_t across, int32_t s, int32_t e, const uint8_t* colour,
                   int32_t weight, bool shade, int32_t seg) {
    if (!shade) {
        draw_piece(frame, vertical, across, s, e, colour, weight);
        return;
    }
    // Both ends fade in 32 pieces of seg pixels. With weight 128, seg 2 and a line from 0 to 639,
    // the weights climb 0, 4 .. 124 over pixels 0..63, the full weight covers 64..575, and the
    // last 64 pixels fall from 124 to 0. With seg 0 the end pieces are empty and the middle one
    // covers the whole line, as without shading.
    for (int32_t j = 0; j < 32; ++j)
        draw_piece(frame, vertical, across, s + j * seg, s + (j + 1) * seg - 1, colour, (j * weight) >> 5);
    draw_piece(frame, vertical, across, s + 32 * seg, e - 32 * seg, colour, weight);
    for (int32_t j = 0; j < 32; ++j)
        draw_piece(frame, vertical, across, e + 1 - 32 * seg + j * seg, e - 32 * seg + (j + 1) * seg, colour,
                   ((31 - j) * weight) >> 5);
}

void render(const CopperState& s, int slot, uint32_t* frame) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t t = time_now.load();
    int32_t X = trunc_int(s.x + s.ax * copper_swing(t, s.sx));
    int32_t Y = trunc_int(s.y + s.ay * copper_swing(t, s.sy));
    int32_t RW = trunc_int(s.w + s.aw * copper_swing(t, s.sw));
    int32_t RH = trunc_int(s.h + s.ah * copper_swing(t, s.sh));
    // The position is limited first, then the size, then the part that sticks out is cut, which
    // gives copper_draw_bars the rectangle inside the frame that it expects. On a 640 wide screen,
    // X 600 with RW 100 leaves a width of 40.
    X = std::clamp(X, 0, std::max(0, W - 1));
    Y = std::clamp(Y, 0, std::max(0, H - 1));
    RW = std::clamp(RW, 0, W);
    RH = std::clamp(RH, 0, H);
    if (X + RW > W) RW = W - X;
    if (Y + RH > H) RH = H - Y;

    const size_t bytes = size_t{4} * size_t(W) * size_t(H);
    // A slot without a scratch buffer gets null here, and keep_bg then has no effect.
    uint32_t* keep = slot >= 0 && slot < FRAME_SCRATCH_COUNT ? frame_scratch[slot] : nullptr;
    if (s.keep_bg && keep) std::memcpy(frame, keep, bytes);
    if (s.clear_bg) {
        std::memset(frame, 0, bytes);
    } else if (s.levels < 255) {
        // Each colour channel is scaled by l / 256 and the top byte is kept: 200 at level 128
        // becomes 100. Level 255 skips this loop, because 255 * 255 >> 8 is 254 and would still
        // darken the picture.
        const uint32_t l = static_cast<uint32_t>(std::clamp(s.levels, 0, 255));
        for (size_t i = 0, n = size_t(W) * size_t(H); i < n; ++i) {
            const uint32_t p = frame[i];
            frame[i] = (p & 0xFF000000u) | (((p >> 16 & 255) * l >> 8) << 16) | (((p >> 8 & 255) * l >> 8) << 8) |
                       ((p & 255) * l >> 8);
        }
    }
    if (s.dir_h) copper_draw_bars(frame, s, X, Y, RW, RH, 0, s.erase, s.shade, s.shade_size);
    if (s.dir_v) copper_draw_bars(frame, s, X, Y, RW, RH, 1, s.erase, s.shade, s.shade_size);
    if (s.time_ds) motion_trail_push(frame, &copper_trail_primed);
    // Saved last, so the next render of this slot starts from the finished picture. With levels
    // below 255 the older bars are therefore dimmed again on each frame and fade out.
    if (s.keep_bg && keep) std::memcpy(keep, frame, bytes);
}
}  // namespace

double copper_swing(int64_t phase, int32_t period) {
    // A period of 0 has no swing of its own; it acts as 1 (the sine of 0).
    const int64_t p = std::max<int32_t>(period, 1);
    // The remainder is taken in integers, so a large clock value loses no precision in the float
    // as long as the period is below 2^24. A negative phase keeps its sign and still fits the
    // curve: -250 of 1000 gives -1, the same as 750.
    const int64_t r = phase % p;
    return std::sin(6.283185306 * static_cast<double>(static_cast<float>(r)) / static_cast<double>(p));
}

void copper_clear_rect(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h) {
    // The far edges are added in 64 bits so that they can't overflow. An x of -10 with a width of
    // 30 clears columns 0 to 19.
    const int64_t x0 = std::max<int64_t>(x, 0), x1 = std::min<int64_t>(int64_t{x} + w, screen_width);
    const int64_t y0 = std::max<int64_t>(y, 0), y1 = std::min<int64_t>(int64_t{y} + h, screen_height);
    // A negative difference would turn into a huge size_t in memset. Rows need no such test, as
    // the loop simply doesn't run.
    if (x1 <= x0) return;
    for (int64_t row = y0; row < y1; ++row) std::memset(frame + row * screen_width + x0, 0, size_t(x1 - x0) * 4);
}

void copper_draw_bars(uint32_t* frame, const CopperState& s, int32_t x, int32_t y, int32_t w, int32_t h,
                      int32_t vertical, uint8_t erase, uint8_t shade, int32_t shade_size) {
    const int64_t t = time_now.load();
    // Half the thickness in lines; a bar is drawn as two halves of this size. With bar_size 32 and
    // amp2 8 it moves between 12 and 20.
    const int32_t half = trunc_int(s.bar_size + s.amp2 * copper_swing(t, s.time2)) >> 1;
    const int32_t alpha = std::clamp(swing_value(s.alfa, s.alfa_amp, t, s.alfa_time), 0, 128);
    const int32_t seg = shade_size >> 5;
    // The colour table holds 32 bars: a larger count draws 32.
    const int32_t count = std::clamp(s.bar_cnt, 0, COPPER_BARS_MAX);
    uint8_t colours[COPPER_BARS_MAX][3];
    for (int32_t i = 0; i < count; ++i) {
        // Bar i has the colour that bar 0 had i * col_rm clock units earlier, so the colours
        // travel along the bars. The phase may go below zero, which copper_swing handles.
        const int32_t r = swing_value(s.col_r, s.col_ra, t - int64_t{i} * s.col_rm, s.col_rs);
        const int32_t g = swing_value(s.col_g, s.col_ga, t - int64_t{i} * s.col_gm, s.col_gs);
        const int32_t b = swing_value(s.col_b, s.col_ba, t - int64_t{i} * s.col_bm, s.col_bs);
        colours[i][0] = static_cast<uint8_t>(std::clamp(r, 0, 255));
        colours[i][1] = static_cast<uint8_t>(std::clamp(g, 0, 255));
        colours[i][2] = static_cast<uint8_t>(std::clamp(b, 0, 255));
    }
    if (erase && h > 0) copper_clear_rect(frame, x, y, w, h);
    const bool vert = vertical != 0;
    const int32_t c = vert ? x + w / 2 : y + h / 2;
    // The centre line travels this far each way, so the bar's edges just reach the rectangle's
    // edges. With y 0, h 480 and half 16, c is 240 and a is 224; the centre runs from 16 to 464
    // and the lines from 0 to 479.
    const int32_t a = (vert ? w / 2 : h / 2) - half;
    const int32_t s0 = vert ? y : x;
    const int32_t e0 = vert ? y + h - 1 : x + w - 1;
    // Also keeps the divisions by half below from dividing by zero. It stands after the clearing,
    // so a bar swung down to nothing still leaves an erased rectangle.
    if (half <= 0) return;
    for (int32_t i = 0; i < count; ++i) {
        // Each bar runs mul1 ahead of the one before: 500 in a period of 5000 is a tenth of a
        // cycle. Later bars blend over earlier ones where they cross.
        const int32_t pos = trunc_int(c + a * copper_swing(t + int64_t{i} * s.mul1, s.time1));
        // A weight of 128 blends as 127, the blend table's last row (draw_line_blend caps it).
        for (int32_t k = 0; k < half; ++k)
            draw_bar_line(frame, vert, pos - half + k, s0, e0, colours[i], k * alpha / half, shade, seg);
        // The falling half starts at full weight on the centre line. With half 16 and alpha 128
        // the rising half gives 0, 8 .. 120 and this one 128, 120 .. 8.
        for (int32_t k = 0; k < half; ++k)
            draw_bar_line(frame, vert, pos + k, s0, e0, colours[i], alpha - k * alpha / half, shade, seg);
    }
}

namespace {
PageBuilder copper_builder;

void build_page(ModuleCall& call) {
    CopperState& s = copper_state;
    // From 6 to 13 the faders come in pairs with the same label, first the period of a swing, then
    // its amplitude. The ranges are narrower than the parser's in places: a parameter line can set
    // a bar count of 0, the fader starts at 1. The limits of w and h are the screen size when the
    // page is built.
    const PageWidget rows[] = {
        PageFader{1, 0, 4, "cnt", &s.bar_cnt, 1, 32},
        PageFader{6, 0, 4, "size", &s.bar_size, 1, 128},
        PageFader{11, 0, 4, "stim", &s.time2, 1, 20000},
        PageFader{16, 0, 4, "samp", &s.amp2, 1, 64},
        PageFader{21, 0, 4, "tpos", &s.time1, 1, 20000},
        PageFader{26, 0, 4, "tadd", &s.mul1, 1, 2048},
        PageFader{31, 0, 4, "alfa", &s.alfa, 0, 128},
        PageFader{36, 0, 2, "at", &s.alfa_time, 1, 20000},
        PageFader{39, 0, 2, "aa", &s.alfa_amp, 0, 128},
        PageFader{43, 0, 3, "lvl", &s.levels, 0, 255},
        PageFader{1, 10, 1, "x", &s.x, 0, 1280},
        PageFader{2, 10, 1, "y", &s.y, 0, 720},
        PageFader{3, 10, 1, "w", &s.w, 0, screen_width},
        PageFader{4, 10, 1, "h", &s.h, 0, screen_height},
        PageFader{6, 10, 1, "x", &s.sx, 1, 20000},
        PageFader{7, 10, 1, "x", &s.ax, 0, 640},
        PageFader{8, 10, 1, "y", &s.sy, 1, 20000},
        PageFader{9, 10, 1, "y", &s.ay, 0, 480},
        PageFader{10, 10, 1, "w", &s.sw, 1, 20000},
        PageFader{11, 10, 1, "w", &s.aw, 0, 640},
        PageFader{12, 10, 1, "h", &s.sh, 1, 20000},
        PageFader{13, 10, 1, "h", &s.ah, 0, 480},
        PageFader{15, 10, 1, "R", &s.col_r, 0, 255},
        PageFader{16, 10, 1, "t", &s.col_rs, 1, 20000},
        PageFader{17, 10, 1, "a", &s.col_ra, 0, 255},
        PageFader{18, 10, 1, "m", &s.col_rm, 0, 3000},
        PageFader{20, 10, 1, "G", &s.col_g, 0, 255},
        PageFader{21, 10, 1, "t", &s.col_gs, 1, 20000},
        PageFader{22, 10, 1, "a", &s.col_ga, 0, 255},
        PageFader{23, 10, 1, "m", &s.col_gm, 0, 3000},
        PageFader{25, 10, 1, "B", &s.col_b, 0, 255},
        PageFader{26, 10, 1, "t", &s.col_bs, 1, 20000},
        PageFader{27, 10, 1, "a", &s.col_ba, 0, 255},
        PageFader{28, 10, 1, "m", &s.col_bm, 0, 3000},
        PageFader{30, 10, 2, "ss", &s.shade_size, 32, 256},
        PageToggle{35, 10, "keep bg", &s.keep_bg, "^HELP^"},
        PageToggle{35, 12, "clear bg", &s.clear_bg, "^HELP^"},
        PageToggle{35, 14, "erase", &s.erase, "^HELP^"},
        PageToggle{35, 16, "time ds", &s.time_ds, "^HELP^"},
        PageToggle{35, 18, "hor", &s.dir_h, "^HELP^"},
        PageToggle{35, 19, "ver", &s.dir_v, "^HELP^"},
        PageToggle{35, 21, "shade", &s.shade, "^HELP^"},
    };
    copper_builder.build(copper_page, "QX-COPPER", rows, false);
    call.gui_page = &copper_page;
}
}  // namespace

int copper_source(int message, ModuleCall* call) {
    auto* state = static_cast<CopperState*>(call->state);
    // Just the low byte of the message selects the case.
    switch (static_cast<uint8_t>(message)) {
        case MSG_DEFAULTS: defaults(copper_state); break;
        case MSG_PARSE:
            if (state) parse(*state, call->param_line);
            break;
        case MSG_SAVE:
            if (state) save(*state, *call);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        case MSG_GUI: build_page(*call); break;
        default: break;
    }
    // Set on each message, handled or not, and always to the module's own block, even when
    // call->state names another one.
    call->state_block = &copper_state;
    call->state_size = static_cast<int32_t>(sizeof(CopperState));
    return 0;
}
