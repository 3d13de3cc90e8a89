// "mk-schm": see mkschm.h.
#include "sources/picture/mkschm.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/resample.h"
#include "mixer/mixer.h"
#include "sources/page_builder.h"

// Moves a window or scroll position over one picture and draws the result to the frame, in a
// manner chosen by the type. The tick turns time and the nine values into positions and window
// sizes kept in the state; the draw reads those fields and does not work them out itself, so a
// tick has to come before the first draw of a type. The tiles are the exception: their sizes come
// straight from the time at drawing. Positions are worked out wide and then clamped or wrapped
// into 32 bits, and the window is fitted to the picture again when it is drawn.
MkschmState mkschm_block;
PictureList mkschm_pictures;
GuiWindow mkschm_pages[2];

namespace {
constexpr double TWO_PI = 6.283185306;
constexpr int32_t TYPES = 7;

// Entry k here belongs to entry k of value_keys; save and parse pair them by index, so both lists
// must keep the same order.
constexpr int32_t MkschmState::*values[] = {&MkschmState::v1, &MkschmState::v2, &MkschmState::v3,
                                            &MkschmState::v4, &MkschmState::v5, &MkschmState::v6,
                                            &MkschmState::v7, &MkschmState::v8, &MkschmState::v9};
constexpr const char* value_keys[] = {"v1", "v2", "v3", "v4", "v5", "v6", "v7", "v8", "v9"};
static_assert(std::size(values) == 9 && std::size(value_keys) == 9);

int64_t trunc64(double v) {
    // NaN fails the comparison with itself and becomes 0. The clamp keeps the cast defined, since
    // converting a double outside the integer's range is not.
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -1.0e15, 1.0e15));
}
int32_t clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
// A divisor or period of 0 acts as 1.
int32_t at_least_1(int32_t v) { return v < 1 ? 1 : v; }
double wave(int32_t t, int32_t period) { return picture_time_sine(t, at_least_1(period)); }
// The quarter of n: the arithmetic half, halved again toward zero.
int64_t quarter(int64_t n) { return (n >> 1) / 2; }

void defaults(MkschmState& s) {
    // The two positions are carried over the reset, so the picture does not jump when the other
    // values go back to their defaults.
    const int32_t pos1 = s.pos1, pos2 = s.pos2;
    s = MkschmState{};
    s.start_time = time_now.load();
    s.pos1 = pos1, s.pos2 = pos2;
    s.v1 = 10, s.v2 = 10, s.v3 = 0, s.v4 = 640, s.v5 = 640, s.v6 = 1000, s.v7 = 2000, s.v8 = 1000, s.v9 = 2000;
    s.win_w = s.win_h = 1;
    s.keep_bg = 1;
}

void save(const MkschmState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    for (size_t k = 0; k < std::size(values); ++k)
        call.save_line(call.save_context, (std::string(value_keys[k]) + "," + std::to_string(s.*values[k])).c_str());
    call.save_line(call.save_context, picture_choice_line("scheme", s.scheme, mkschm_pictures).c_str());
    call.save_line(call.save_context, ("type," + std::to_string(s.type)).c_str());
    call.save_line(call.save_context, ("keep_bg," + std::to_string(s.keep_bg)).c_str());
}

void parse(MkschmState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    for (size_t k = 0; k < std::size(values); ++k)
        if (key == value_keys[k]) s.*values[k] = atoi_clamped(value, 0, 100000);
    if (key == "scheme") s.scheme = parse_picture_choice(value, mkschm_pictures, s.scheme, "MK-Scheme: image %s not found");
    // The range is wider than the types that exist. A type without a case in the tick and the
    // draw, such as 2 or 7, leaves the frame untouched.
    if (key == "type") s.type = atoi_clamped(value, 0, 100000);
    if (key == "keep_bg") s.keep_bg = static_cast<uint8_t>(atoi_clamped(value, 0, 1));
}

void input(MkschmState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    const int32_t count = mkschm_pictures.size();
    switch (e.key) {
        // The choices form a ring from -4 to count - 1: with 3 pictures, Q on -4 gives 2 and W on
        // 2 gives -4. With none, the ring is -4..-1.
        case 'Q': s.scheme = s.scheme - 1 < -4 ? count - 1 : s.scheme - 1; break;
        case 'W': s.scheme = s.scheme + 1 == count ? -4 : s.scheme + 1; break;
        case 'Z': s.type = s.type - 1 < 0 ? TYPES - 1 : s.type - 1; break;
        case 'X': s.type = (s.type + 1) % TYPES; break;
        default: break;
    }
}

// The size the motion works on: the chosen picture's, else the screen's.
void scheme_size(const MkschmState& s, int64_t& w, int64_t& h) {
    const Picture* p = s.scheme >= 0 ? mkschm_pictures.at(s.scheme) : nullptr;
    w = p ? p->width : screen_width;
    h = p ? p->height : screen_height;
}

// The window (x, y, ww, wh) of a w x h picture resampled to the whole frame, kept inside the
// picture; nothing when it is empty.
void resample_window(const Picture& p, int64_t x, int64_t y, int64_t ww, int64_t wh, uint32_t* frame) {
    const int64_t w = p.width, h = p.height;
    x = std::clamp<int64_t>(x, 0, w - 1);
    y = std::clamp<int64_t>(y, 0, h - 1);
    // The size is cut after the corner is clamped: in a picture 800 wide, x 700 with a width of
    // 300 leaves 100.
    ww = std::min(ww, w - x);
    wh = std::min(wh, h - y);
    if (ww < 1 || wh < 1) return;
    const auto* src = reinterpret_cast<const uint32_t*>(p.pixels) + y * w + x;
    // Rows are independent: they go to idle render workers.
    const int64_t sw = screen_width;
    // The range counts pixels and is divided back into rows, so slices have to begin and end on
    // row bounds. The lambda refers to locals, so its work must be over when the call returns.
    mixer_slice_range(sw * screen_height, sw, [&](int64_t first, int64_t end) {
        resample_bilinear_rows(frame, screen_width, screen_height, src, static_cast<int32_t>(ww),
                               static_cast<int32_t>(wh), static_cast<int32_t>(w), static_cast<int32_t>(first / sw),
                               static_cast<int32_t>(end / sw));
    });
}

void draw_tiles(const MkschmState& s, const Picture& p, int32_t t, uint32_t* frame, uint32_t* scratch) {
    if (s.v2 <= 0 || s.v3 <= 0 || !scratch) return;
    const int64_t w = p.width, h = p.height, sw = screen_width, sh = screen_height;
    const int64_t tw = w / s.v2, th = h / s.v3, cw = sw / s.v2, ch = sh / s.v3;
    // Tiles and cells of no pixels draw nothing (and many columns or rows no longer cost a
    // pass each).
    if (tw < 1 || th < 1 || cw < 1 || ch < 1) return;
    const int64_t period = at_least_1(s.v6), a = s.v1 / 2;
    const auto* pixels = reinterpret_cast<const uint32_t*>(p.pixels);
    for (int64_t j = 0; j < s.v3; ++j)
        for (int64_t i = 0; i < s.v2; ++i) {
            // The phase grows with the product of column and row, so the tiles of the first row
            // and first column, where k is 0, all swing together.
            const int64_t k = i * j * s.v7;
            const double arg = static_cast<double>(static_cast<float>(t % period + k)) * TWO_PI / period + k;
            // The size runs from 0 to 2a in 1/256 of a cell. With v1 256 and cells 160 wide, dw
            // goes from 1 to 161 pixels; the added 1 keeps a tile from vanishing.
            const int64_t size = trunc64(a + a * std::sin(arg));
            // A tile is cut through the scratch frame: it is held to the screen's size.
            const int64_t dw = std::min(((cw * size) >> 8) + 1, sw), dh = std::min(((ch * size) >> 8) + 1, sh);
            // The tiles share one scratch buffer, so each must be blitted before the next is
            // resampled; this loop cannot simply be split among workers.
            resample_bilinear(scratch, static_cast<int32_t>(dw), static_cast<int32_t>(dh), pixels + j * th * w + i * tw,
                              static_cast<int32_t>(tw), static_cast<int32_t>(th), static_cast<int32_t>(w));
            Picture tile;
            tile.kind = PICTURE_COLOR;
            tile.width = static_cast<int32_t>(dw);
            tile.height = static_cast<int32_t>(dh);
            tile.pixels = reinterpret_cast<uint8_t*>(scratch);
            gfx_blit(frame, static_cast<int32_t>(i * cw + cw / 2 - (dw >> 1)), static_cast<int32_t>(j * ch + ch / 2 - (dh >> 1)),
                     -1, -1, tile, 0, 0);
        }
}
}  // namespace

void mkschm_tick(MkschmState& s, int32_t t) {
    // With an empty list nothing moves, even if a live channel is chosen.
    if (mkschm_pictures.size() == 0) return;
    int64_t w = 0, h = 0;
    scheme_size(s, w, h);
    const int64_t sw = screen_width, sh = screen_height;
    switch (s.type) {
        case 0: {
            // The drift in 32-bit integers, wrapping as they do.
            const auto u = [](int64_t v) { return static_cast<uint32_t>(v); };
            const int32_t drift = static_cast<int32_t>(u(int64_t{t} - s.start_time) * u(s.v1)) / at_least_1(s.v2);
            // The last position is part of the new one, so the result depends on how often the
            // tick runs as well as on the time.
            const int32_t base = static_cast<int32_t>(u(drift) + u(s.pos1) - u(s.v3));
            const double a1 = s.v4 / 2, a2 = s.v5 / 2;
            const int64_t y = trunc64(a1 + a1 * wave(t, s.v6) + a2 + a2 * wave(t, s.v7) + base);
            // The remainder of a negative number is negative, hence the second step: for h 600, y
            // -30 becomes 570. The position ends up in 0..h-1, as the two blits of the draw need.
            s.pos1 = h > 0 ? static_cast<int32_t>(((y % h) + h) % h) : 0;
            break;
        }
        case 1: {
            const double a1 = s.v4 / 2, a2 = s.v5 / 2;
            const double b1 = ((int64_t{s.v4} * sh) / std::max<int64_t>(sw, 1)) / 2, b2 = ((int64_t{s.v5} * sh) / 900) / 2;
            // Each wave adds between 0 and its full amplitude, so with v4 and v5 at 640 the width
            // runs from sw to sw + 1280.
            const int64_t W = trunc64(sw + a1 + a1 * wave(t, s.v6) + a2 + a2 * wave(t, s.v7));
            const int64_t H = trunc64(sh + b1 + b1 * wave(t, s.v6) + b2 + b2 * wave(t, s.v7));
            if (s.v9 == 0) s.v9 = 1000;
            const double c = wave(t, s.v8) + wave(t, s.v9);
            // The sum c runs from -2 to 2, so c * qx + 2 * qx sweeps the window from 0 to four
            // quarters, the whole spare width. For w 1600 and W 800, qx is 200 and win_x goes from
            // 0 through 400 to 800. A window larger than the picture makes qx negative, and
            // resample_window then holds the corner at 0.
            const int64_t qx = quarter(w - W), qy = quarter(h - H);
            s.win_x = clamp32(trunc64(c * qx + 2 * qx));
            s.win_y = clamp32(trunc64(c * qy + 2 * qy));
            s.win_w = clamp32(W);
            s.win_h = clamp32(H);
            break;
        }
        case 3:
            // As much is cut on the left as on the right, so the zoom stays centred. For w 800 the
            // quarter is 200: pos1 swings over 0..400 and win_w over 800..0.
            s.pos1 = clamp32(trunc64(quarter(w) + quarter(w) * wave(t, s.v2)));
            s.win_w = clamp32(w - 2 * int64_t{s.pos1});
            s.win_h = clamp32(sh);
            break;
        case 4:
            s.pos1 = clamp32((w - sw) >> 1);
            s.pos2 = clamp32(trunc64(quarter(h) + quarter(h) * wave(t, s.v4)));
            s.win_w = clamp32(sw);
            s.win_h = clamp32(h - 2 * int64_t{s.pos2});
            break;
        case 5:
            s.pos1 = clamp32(trunc64(quarter(w) + quarter(w) * wave(t, s.v2)));
            s.pos2 = clamp32(trunc64(quarter(h) + quarter(h) * wave(t, s.v4)));
            s.win_w = clamp32(w - 2 * int64_t{s.pos1});
            s.win_h = clamp32(h - 2 * int64_t{s.pos2});
            break;
        default: break;
    }
    s.win_h = static_cast<int32_t>(std::min<int64_t>(s.win_h, h));
    // Only a negative size becomes 1. A size of 0 passes, and resample_window then draws nothing.
    if (s.win_h < 0) s.win_h = 1;
    s.win_w = static_cast<int32_t>(std::min<int64_t>(s.win_w, w));
    if (s.win_w < 0) s.win_w = 1;
}

void mkschm_draw(const MkschmState& s, const Picture& p, int32_t t, uint32_t* frame, uint32_t* scratch) {
    if (!p.pixels || p.kind != PICTURE_COLOR || p.width <= 0 || p.height <= 0) return;
    switch (s.type) {
        case 0:
            // The second copy follows directly below the first and closes the scroll. With a
            // height of 600 and pos1 570, the first shows its last 30 rows and the second starts
            // at row 30.
            gfx_blit(frame, 0, -s.pos1, -1, -1, p, 0, 0);
            gfx_blit(frame, 0, static_cast<int32_t>(int64_t{p.height} - s.pos1), -1, -1, p, 0, 0);
            break;
        case 1: resample_window(p, s.win_x, s.win_y, s.win_w, s.win_h, frame); break;
        case 3: resample_window(p, s.pos1, 0, s.win_w, s.win_h, frame); break;
        case 4: resample_window(p, 0, s.pos2, s.win_w, s.win_h, frame); break;
        case 5: resample_window(p, s.pos1, s.pos2, s.win_w, s.win_h, frame); break;
        case 6: draw_tiles(s, p, t, frame, scratch); break;
        default: break;
    }
}

namespace {
constexpr PictureSourceCommon<MkschmState> common = {&mkschm_block, input, save, parse};
}  // namespace

namespace {
PageBuilder mkschm_builders[2];

void scheme_step(int32_t direction) { picture_step_choice(mkschm_block.scheme, mkschm_pictures.size(), direction); }

// A new motion type starts from now; type 6 (the tiles) comes with its own speed and grid.
void type_step(int32_t direction) {
    MkschmState& s = mkschm_block;
    s.type = direction == 0 ? (s.type - 1 < 0 ? 6 : s.type - 1) : (s.type + 1) % 7;
    if (s.type == 6) {
        // At 256 a tile swells to its full cell, here in a grid of 4 by 3.
        s.v1 = 256;
        s.v2 = 4;
        s.v3 = 3;
    }
    const int32_t now = time_now.load();
    // Types 1, 3, 4 and 5 draw from fields set by the tick, so it runs at once; otherwise a draw
    // could use what the previous type left there.
    mkschm_tick(s, now);
    s.start_time = now;
}

void build_pages(ModuleCall& call) {
    MkschmState& s = mkschm_block;
    const PageWidget rows[] = {
        PageFader{1, 0, 4, "spd", &s.v1, 1, 512},
        PageFader{6, 0, 4, "divs", &s.v2, 1, 4096},
        PageFader{11, 0, 4, "subs", &s.v3, 0, 128},
        PageFader{16, 0, 4, "amp1", &s.v4, 1, 1024},
        PageFader{21, 0, 4, "amp2", &s.v5, 1, 1024},
        PageFader{26, 0, 4, "tim1", &s.v6, 1, 10000},
        PageFader{31, 0, 4, "tim2", &s.v7, 1, 10000},
        PageFader{36, 0, 4, "tim3", &s.v8, 1, 10000},
        PageFader{41, 0, 4, "tim4", &s.v9, 1, 10000},
        PageToggle{1, 10, "keep bg", &s.keep_bg},
        PagePair{20, 10, "prev", "next", scheme_step},
        PageValue{30, 10, "", &s.scheme, -4, mkschm_pictures.size() - 1},
        PagePair{20, 12, "fx--", "fx++", type_step},
    };
    for (int p = 0; p < 2; ++p) mkschm_builders[p].build(mkschm_pages[p], "BLACK", rows, true);
    call.gui_page = &mkschm_pages[0];
    call.gui_page2 = &mkschm_pages[1];
}
}  // namespace

int mkschm_source(int message, ModuleCall* call) {
    auto* state = static_cast<MkschmState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(mkschm_block); break;
        case MSG_POSTLOAD: scan_cache_pictures("mkscheme", picture_is_color, mkschm_pictures); break;
        case MSG_TICK:
            if (state) mkschm_tick(*state, time_now.load());
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) {
                Picture picture;
                if (picture_choice_resolve(call->slot, state->scheme, mkschm_pictures, &picture)) {
                    // A slot beyond the scratch frames gets null, which stops just the tiles; the
                    // other types do not use the buffer.
                    uint32_t* scratch = call->slot < FRAME_SCRATCH_COUNT ? frame_scratch[call->slot] : nullptr;
                    mkschm_draw(*state, picture, time_now.load(), *call->frame, scratch);
                } else {
                    gfx_frame_clear(*call->frame);
                }
            }
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
