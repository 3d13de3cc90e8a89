// "poemviz": layouts, drift, the frame's pose and projection, and the word drawing.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/timing.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/resample.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/datavis/poemviz.h"

namespace {
// Places a poem's words in a cube, moves them and draws them as a turning cloud. Layouts and drift
// write the words' model positions; poemviz_render then sets the pose from the clock, projects the
// words in a first pass and draws them in a second. The second pass needs the first to be
// finished, because size, opacity and gradient depend on the depth and box bounds of the whole
// poem. PoemvizState carries the pose and bounds from one step to the next. Words are drawn in
// text order, not sorted by depth.
constexpr double TWO_PI = 6.283185306;
constexpr double PI = 3.141592653;
// Screen points far off the frame are held here, so that integer line arithmetic stays defined.
constexpr double SCREEN_LIMIT = 1.0e6;

int32_t rnd(int32_t n) { return crt_rand() % n; }
int32_t centred1024() { return rnd(1024) - 512; }

// C's remainder of t by a period (sign of t); a period of 0 acts as 1.
int64_t remainder_of(int64_t t, int32_t period) { return period == 0 ? 0 : t % period; }
// The remainder is taken in integers first, so the sine's argument stays within one turn however
// long the clock has run. With period 1000, t = 250 gives 1; period 0 gives a constant 0, which
// switches the swing off.
double wave(int64_t t, int32_t period) {
    const int32_t p = period == 0 ? 1 : period;
    return std::sin(TWO_PI * static_cast<double>(remainder_of(t, p)) / p);
}

// Toward zero, with NaN as 0 and the ends held, so a cast never meets a value it can't hold.
double held_trunc(double v, double limit = SCREEN_LIMIT) {
    if (!(v == v)) return 0.0;
    return std::trunc(std::clamp(v, -limit, limit));
}
// The limit of 2.0e9 lies just inside the int32_t range, so the cast is defined for every input.
int32_t to_int(double v) { return static_cast<int32_t>(held_trunc(v, 2.0e9)); }

// The acquire load pairs with the release store in poemviz_add_poem: an index below the count
// refers to a filled entry. Null means there is nothing to move or draw.
PoemItem* shown_poem(const PoemvizState& s) {
    if (s.poem < 0 || s.poem >= poem_count.load(std::memory_order_acquire)) return nullptr;
    return &poem_table[s.poem];
}

float wrap512(float v) {
    // Large values are cut down first. Beyond that the loops would take very many rounds, and for
    // huge floats subtracting 1024 changes nothing, so they would not end. 600 becomes -424; both
    // 512 and -512 stay as they are.
    if (std::fabs(v) > 1.0e5f) v = std::fmod(v, 1024.0f);
    while (v > 512.0f) v -= 1024.0f;
    while (v < -512.0f) v += 1024.0f;
    return v;
}
}  // namespace

void poemviz_apply_layout(PoemvizState& s, int32_t k) {
    // Set before the poem is looked up, so the choice is kept even when no poem is shown.
    s.layout = k;
    PoemItem* poem = shown_poem(s);
    if (!poem) return;
    auto place = [](PoemWord& w, int32_t x, int32_t y, int32_t z) {
        w.model_x = static_cast<float>(x), w.model_y = static_cast<float>(y), w.model_z = static_cast<float>(z);
    };
    switch (k) {
        case 0: {
            // A step is -param1-1..param1 per axis: 63 gives -64..63, the same walk as at loading.
            // A negative value gives a fixed step instead, such as +4 for -5.
            const int64_t p = s.param1;
            // Below 0 the range would be empty or negative: it holds one value then.
            const int32_t range = static_cast<int32_t>(std::clamp<int64_t>(2 * p + 2, 1, INT32_MAX));
            int32_t x = centred1024(), y = centred1024(), z = centred1024();
            auto step = [&](int32_t v) {
                return static_cast<int32_t>(std::clamp<int64_t>(int64_t{v} + rnd(range) - p - 1, -512, 512));
            };
            for (PoemWord& w : poem->words) {
                x = step(x), y = step(y), z = step(z);
                place(w, x, y, z);
                // The new spot is where the next word steps from, so each sentence forms a cluster
                // of its own.
                if (w.sentence_end) x = centred1024(), y = centred1024(), z = centred1024();
            }
            break;
        }
        case 1:
            for (PoemWord& w : poem->words) {
                const int32_t x = centred1024(), y = centred1024(), z = centred1024();
                place(w, x, y, z);
            }
            break;
        case 2: {
            // Words fill columns along z, stepping by param1 in z and param2 in y. With 256 and 0
            // they stand at z -512, -256, 0, 256 and 512; the next would be 768, so a new column
            // starts 64 further in x. The sums are 64-bit because a negative step is not turned
            // back and may run far down; the values are clamped when placed.
            int64_t x = -512, y = -512, z = -512;
            for (PoemWord& w : poem->words) {
                place(w, static_cast<int32_t>(x), static_cast<int32_t>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)),
                      static_cast<int32_t>(std::clamp<int64_t>(z, INT32_MIN, INT32_MAX)));
                if (w.sentence_end) {
                    x = centred1024(), y = centred1024(), z = centred1024();
                    continue;
                }
                z += s.param1;
                y += s.param2;
                if (z > 512) x += 64, y = -512, z = -512;
                // The column after x = 512 would be 576 and becomes -448.
                if (x > 512) x -= 1024;
            }
            break;
        }
        case 3:
            for (PoemWord& w : poem->words) {
                // The x range is -3071..-1024, outside the cube. The next poemviz_drift call folds
                // it back through wrap512, even at zero speed: -1024 becomes 0.
                const int32_t x = -rnd(2048) - 1024, y = centred1024(), z = centred1024();
                place(w, x, y, z);
            }
            break;
        default: break;
    }
}

void poemviz_drift(const PoemvizState& s, int32_t steps) {
    PoemItem* poem = shown_poem(s);
    if (!poem) return;
    // The product is formed in floats, so a large speed times many steps can't overflow an
    // integer. A speed of 512 over 4 steps moves a word by 2 units.
    const float n = static_cast<float>(steps);
    for (PoemWord& w : poem->words) {
        w.model_x = wrap512(w.model_x + static_cast<float>(s.shift_x) * n / 1024.0f);
        w.model_y = wrap512(w.model_y + static_cast<float>(s.shift_y) * n / 1024.0f);
        w.model_z = wrap512(w.model_z + static_cast<float>(s.shift_z) * n / 1024.0f);
    }
}

void poemviz_pose(PoemvizState& s, int32_t t) {
    // The fixed part of the position is in tenths of a unit, the swing in whole units: pos_x 1000
    // is an offset of 100, and pos_xa 100 swings by 100 either way.
    s.offset_x = static_cast<float>(s.pos_x / 10.0 + wave(t, s.pos_xs) * s.pos_xa);
    s.offset_y = static_cast<float>(s.pos_y / 10.0 + wave(t, s.pos_ys) * s.pos_ya);
    s.offset_z = static_cast<float>(s.pos_z / 10.0 + wave(t, s.pos_zs) * s.pos_za);
    auto angle = [t](int32_t rot, int32_t period, int32_t amp, int32_t add) {
        // One full turn takes `add` ms, and a negative value turns the other way. In the sum
        // below, 1024 steps of `rot` are a full turn, while a swing of 1024 is one radian.
        const double turn = add != 0 ? static_cast<double>(remainder_of(t, add)) * 2.0 * PI / add : 0.0;
        return static_cast<float>(turn + (rot * TWO_PI + wave(t, period) * amp) / 1024.0);
    };
    s.angle_x = angle(s.rot_x, s.rot_xs, s.rot_xa, s.rot_xadd);
    s.angle_y = angle(s.rot_y, s.rot_ys, s.rot_ya, s.rot_yadd);
    s.angle_z = angle(s.rot_z, s.rot_zs, s.rot_za, s.rot_zadd);
}

void poemviz_project(PoemvizState& s, PoemItem& poem, int slot, int32_t t) {
    // The depth bounds start reversed, at the opposite ends of the visible range, so that the
    // first visible word sets both. With no visible word they stay reversed, which poemviz_render
    // handles when it forms the span.
    s.depth_min = static_cast<float>(s.hor_e);
    s.depth_max = static_cast<float>(s.hor_s);
    s.box_x_min = s.box_y_min = 999999.0f;
    s.box_x_max = s.box_y_max = -999999.0f;
    const double sx = std::sin(s.angle_x), cx_ = std::cos(s.angle_x);
    const double sy = std::sin(s.angle_y), cy_ = std::cos(s.angle_y);
    const double sz = std::sin(s.angle_z), cz_ = std::cos(s.angle_z);
    // The word index shifts the phase of the waves below, so the swing runs through the poem word
    // by word. It is 64-bit to keep the products with the fmul settings from overflowing.
    int64_t i = 0;
    for (PoemWord& w : poem.words) {
        double cx = s.mid_x, cy = s.mid_y;
        if (s.mid_x_freq != 0)
            cx = to_int(s.mid_x + s.mid_x_amp * std::sin(TWO_PI * static_cast<double>((i * s.mid_x_fmul + t) % s.mid_x_freq) /
                                                         s.mid_x_freq));
        if (s.mid_y_freq != 0)
            cy = to_int(s.mid_y + s.mid_y_amp * std::sin(TWO_PI * static_cast<double>((i * s.mid_y_fmul + t) % s.mid_y_freq) /
                                                         s.mid_y_freq));
        double S = s.scale;
        if (s.scale_time != 0)
            S += s.scale_amp * std::sin(TWO_PI * static_cast<double>((i * s.scale_fmul + t) % s.scale_time) / s.scale_time);
        s.focal = static_cast<float>(S);
        // The rotation is about y first (a and b), then x (c and view_z), then z (view_x and
        // view_y); the offset is added last. Another order would give another picture for the same
        // angles.
        const float a = static_cast<float>(w.model_x * sy + w.model_z * cy_);
        const float b = static_cast<float>(w.model_x * cy_ - w.model_z * sy);
        const float c = static_cast<float>(a * sx + w.model_y * cx_);
        PoemWordView& v = w.view[slot];
        v.view_z = static_cast<float>(a * cx_ - w.model_y * sx + s.offset_z);
        v.view_x = static_cast<float>(b * cz_ + c * sz + s.offset_x);
        v.view_y = static_cast<float>(c * cz_ - b * sz + s.offset_y);
        // The projection divides by view_z, so an exact 0 is moved slightly off.
        if (v.view_z == 0.0f) v.view_z = 0.001f;
        // With centre 960, scale 512, view_x 100 and view_z 256 the point is 960 + 200 = 1160. The
        // y line subtracts, because screen rows count downward.
        v.screen_x = static_cast<float>(held_trunc(cx + S * v.view_x / v.view_z));
        v.screen_y = static_cast<float>(held_trunc(cy - S * v.view_y / v.view_z));
        // Only words inside the visible range count for the depth bounds, whereas the box below
        // takes in every word, drawn or not.
        if (v.view_z >= s.hor_s && v.view_z <= s.hor_e) {
            s.depth_min = std::min(s.depth_min, v.view_z);
            s.depth_max = std::max(s.depth_max, v.view_z);
        }
        s.box_x_min = std::min(s.box_x_min, v.view_x);
        s.box_x_max = std::max(s.box_x_max, v.view_x);
        s.box_y_min = std::min(s.box_y_min, v.view_y);
        s.box_y_max = std::max(s.box_y_max, v.view_y);
        ++i;
    }
}

float poemviz_size_factor(const PoemvizState& s, float dz, float half, int32_t index, int32_t t) {
    int32_t fs = s.font_scale;
    if (s.font_scale_freq != 0)
        fs = to_int(s.font_scale + s.font_scale_amp * std::sin(TWO_PI *
                                                               static_cast<double>((int64_t{index} * s.font_scale_fmul + t) %
                                                                                   s.font_scale_freq) /
                                                               s.font_scale_freq));
    fs = std::clamp(fs, 0, 512);
    // At font scale 256 the factor falls from 3 at the near end through 2 in the middle to 1 at
    // the far end. The floor of 0.25 keeps words from vanishing, even at font scale 0.
    return std::max(0.25f, (3.0f - dz / half) * static_cast<float>(fs) / 256.0f);
}

int32_t poemviz_alpha(const PoemvizState& s, float dz, float span, int32_t index, int32_t t) {
    // The integer division below needs a span of at least 1.
    const int64_t span_i = std::max<int64_t>(1, static_cast<int64_t>(span));
    const int64_t a = int64_t{to_int(dz)} * 255 / span_i;
    // These are the two opacities the word can swing between. At a fifth of the span, with
    // alfa_max 255, a is 51, so near is 204 and far is 51.
    int64_t near = (255 - a) * s.alfa_max / 255, far = a * s.alfa_max / 255;
    if (s.alfa_inv) std::swap(near, far);
    if (!s.alfa_mid) {
        int64_t ph = 0;
        if (s.alfa_freq != 0) {
            // The blend runs from 0 to about alfa_amp, where 256 would reach `far` fully. With 204
            // and 51 and an amplitude of 128, the peak gives 127. A frequency of 0 leaves the word
            // at `near`.
            const int32_t h2 = s.alfa_amp / 2;
            ph = to_int(h2 + h2 * std::sin(TWO_PI * static_cast<double>((t - int64_t{index} * s.alfa_fmul) % s.alfa_freq) /
                                           s.alfa_freq));
        }
        return static_cast<int32_t>(near + (((far - near) * ph) >> 8));
    }
    // In this mode opacity peaks in the middle of the depth range and falls to 0 at both ends, so
    // alfa_inv has no effect. The index is added to the time here but subtracted above, so the
    // wave runs the other way through the text.
    int64_t ph = 0;
    if (s.alfa_freq != 0)
        ph = to_int(s.alfa_amp *
                    std::sin(TWO_PI * static_cast<double>((int64_t{index} * s.alfa_fmul + t) % s.alfa_freq) / s.alfa_freq));
    const int64_t alpha = int64_t{to_int(255.0 * std::sin(PI * dz / span) + static_cast<double>(ph))} * s.alfa_max / 255;
    return static_cast<int32_t>(std::clamp<int64_t>(alpha, 0, 255));
}

void poemviz_line_ends(int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t k, int32_t out[4]) {
    const int64_t dx = int64_t{cx} - px, dy = int64_t{cy} - py;
    // A positive k shortens the line at both ends: from 0 to 100, k = 64 gives 25 to 75, and at
    // 128 the ends meet. Zero keeps the line, and a negative k slides it forward whole: -64 gives
    // 50 to 150.
    if (k > 0) {
        out[0] = static_cast<int32_t>(px + ((dx * k) >> 8)), out[1] = static_cast<int32_t>(py + ((dy * k) >> 8));
        out[2] = static_cast<int32_t>(cx - ((dx * k) >> 8)), out[3] = static_cast<int32_t>(cy - ((dy * k) >> 8));
    } else {
        out[0] = static_cast<int32_t>(px - ((dx * k) >> 7)), out[1] = static_cast<int32_t>(py - ((dy * k) >> 7));
        out[2] = static_cast<int32_t>(cx - ((dx * k) >> 7)), out[3] = static_cast<int32_t>(cy - ((dy * k) >> 7));
    }
}

void poemviz_render(PoemvizState& s, int slot, uint32_t* frame) {
    // Cleared before any early return, so a bad slot or a missing poem leaves an empty frame
    // rather than old pixels.
    gfx_frame_clear(frame);
    if (slot < 0 || slot >= POEM_SLOTS) return;
    PoemItem* poem = shown_poem(s);
    if (!poem) return;
    const int32_t t = time_now.load();
    // The clock is read once, so all words of the frame share the same moment.
    poemviz_pose(s, t);
    if (poem->words.empty()) return;
    poemviz_project(s, *poem, slot, t);
    // With global_z, size and opacity follow a word's place in the fixed range hor_s..hor_e;
    // otherwise they follow its place among the visible words. dz below must be measured from the
    // same start.
    float span = s.global_z ? static_cast<float>(int64_t{s.hor_e} - s.hor_s + 1) : s.depth_max + 1.0f - s.depth_min;
    if (!(span > 0.0f)) span = 1.0f;
    const float half = span / 2.0f;
    // The added 1 keeps the gradient from dividing by 0 when all words share one x or y.
    const float wx = s.box_x_max + 1.0f - s.box_x_min, wy = s.box_y_max + 1.0f - s.box_y_min;
    Picture& scratch = poem_scratch[slot];
    bool has_prev = false;
    int32_t prev_x = 0, prev_y = 0;
    int32_t i = -1;
    for (PoemWord& w : poem->words) {
        ++i;
        const PoemWordView& v = w.view[slot];
        if (v.view_z < s.hor_s || v.view_z > s.hor_e) {
            // A word out of range breaks the chain, so no line bridges the gap it leaves.
            has_prev = false;
            continue;
        }
        const float dz = v.view_z - (s.global_z ? static_cast<float>(s.hor_s) : s.depth_min);
        const float f = poemviz_size_factor(s, dz, half, i, t);
        int32_t ww = to_int(w.picture.width * static_cast<double>(f));
        int32_t wh = to_int(w.picture.height * static_cast<double>(f));
        if (ww > scratch.width) ww = scratch.width - 1;
        if (wh > scratch.height) wh = scratch.height - 1;
        // A word without a picture has size 0 but still takes part in the lines.
        if (!w.picture.pixels) ww = wh = 0;
        ww = std::max(ww, 0), wh = std::max(wh, 0);
        // The scratch picture holds this word only until the next one is scaled, so the blit at
        // the end of the same round must use it.
        if (ww > 0 && wh > 0 && scratch.pixels)
            downscale_box2x_8bit(scratch.pixels, ww, wh, w.picture.pixels, w.picture.width, w.picture.height, 0);
        const int32_t alpha = poemviz_alpha(s, dz, span, i, t);
        uint8_t colour[3] = {s.col1[0], s.col1[1], s.col1[2]};
        if (s.col_grad) {
            // The gradient follows the opacity unless grad_type selects the position across the
            // box in x (1) or y (2). A channel going from 0 to 200 is 100 at g = 128.
            int32_t g = alpha;
            if (s.grad_type == 1) g = to_int((v.view_x - s.box_x_min) / wx * 255.0);
            if (s.grad_type == 2) g = to_int((v.view_y - s.box_y_min) / wy * 255.0);
            const uint8_t* from = s.grad_swap ? s.col2 : s.col1;
            const uint8_t* to = s.grad_swap ? s.col1 : s.col2;
            for (int c = 0; c < 3; ++c)
                colour[c] = static_cast<uint8_t>(from[c] + static_cast<int64_t>(std::floor(
                                                               static_cast<double>(to[c] - from[c]) * g / 256.0)));
        }
        const int32_t cx = static_cast<int32_t>(v.screen_x), cy = static_cast<int32_t>(v.screen_y);
        if (s.line && has_prev) {
            const int64_t opacity = s.line_alfa_glob ? int64_t{s.line_alfa} * alpha / 255 : s.line_alfa;
            int32_t e[4];
            poemviz_line_ends(prev_x, prev_y, cx, cy, s.line_scale, e);
            const auto o = static_cast<uint8_t>(opacity);
            if (s.line_n == 0) draw_line_alpha(frame, e[0], e[1], e[2], e[3], s.col3, o, 0);
            else draw_line_alpha_dotted(frame, e[0], e[1], e[2], e[3], s.line_n, s.col3, o, 0);
        }
        // Set after the line is drawn, so the last word of a sentence is still joined to the one
        // before it, but not to the next sentence.
        has_prev = !w.sentence_end;
        prev_x = cx, prev_y = cy;
        if (s.circ) {
            const int64_t opacity = s.circ_alfa_glob ? int64_t{s.circ_alfa} * alpha / 255 : s.circ_alfa;
            // At circ_scale 0 the radius is half the word's width; a 100 pixel word at 128 gets 50
            // * 384 / 256 = 75.
            const int32_t r = static_cast<int32_t>(
                std::clamp<int64_t>(((int64_t{ww >> 1}) * (int64_t{s.circ_scale} + 256)) >> 8, 0, 1 << 20));
            const int32_t ccy = to_int(v.screen_y - 8.0 * f);
            if (s.circ_full) gfx_disc(frame, cx, ccy, r, s.col4, static_cast<uint8_t>(opacity));
            else gfx_ring_aa(frame, cx, ccy, r, s.col4, static_cast<uint8_t>(opacity));
        }
        // The word goes on after its own line and circle. With alfa_max 0 the words are left out,
        // while lines and circles are still drawn.
        if (s.alfa_max != 0 && ww > 0 && wh > 0 && scratch.pixels) {
            // This picture only borrows the scratch pixels to describe the part in use, so it must
            // not be freed.
            Picture piece;
            piece.kind = PICTURE_GREY;
            piece.width = ww, piece.height = wh, piece.pixels = scratch.pixels;
            gfx_blit_grey_add(frame, to_int(v.screen_x - (ww >> 1)), to_int(v.screen_y - (wh >> 1)), -1, -1, piece, 0, 0,
                              alpha & 255, colour);
        }
    }
}
