// The script drawing natives. Arguments are read by their parameter names; a number that is
// no number reads as 0, NaN and out-of-range doubles as INT32_MIN (the interpreter's rule), so
// every sum below is formed wide and held in range before it reaches a drawing routine.
#include "sources/jscode/jscode_natives.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/alpha_blit.h"
#include "gfx/curves.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"

namespace {

// Coordinates handed to the drawing routines stay well inside int32 so that their own sums
// (corners, radii squared, edge steps) cannot overflow; everything this far out is off-frame.
constexpr int64_t COORD_LIMIT = int64_t{1} << 24;
// The circle routines step once per pixel of radius; a larger ring or disc is left out so that
// one call cannot hold the render thread (no screen comes near it).
constexpr int32_t RADIUS_LIMIT = 1 << 16;
// Texts start at most this far off the frame: the fonts place glyphs at 16-bit positions, so a
// text starting further out would wrap back into view.
constexpr int32_t TEXT_MARGIN = 2048;

// Takes 64 bits so callers can pass sums that would overflow int32. A coordinate of 2000000000
// becomes 16777216, still far off the frame.
int32_t clamp_coord(int64_t v) { return static_cast<int32_t>(std::clamp(v, -COORD_LIMIT, COORD_LIMIT)); }

// Used for pen positions, which keep the full int32 range: they stop at the limit instead of
// wrapping to the other side.
int32_t sat32(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The pointer is the one jscode_register_natives handed over with each native, so that context
// must outlive the interpreter's calls.
JscodeDrawContext* ctx_of(void* user) { return static_cast<JscodeDrawContext*>(user); }

// The name must be spelled exactly as in the native's signature in jscode_native_table; renaming a
// parameter there means renaming it in the function too.
int32_t arg_int(ScriptValue* scope, const char* name) { return script_value_get_int(script_arg(scope, name)); }

// Only the low byte counts: a flag of 256 means not filled, while -1 means filled.
bool fill_set(int32_t flag) { return (flag & 0xFF) != 0; }

// The target when drawing may happen: set and of the screen's size, which is what the 2D
// library and the rasterizer clip to.
uint32_t* target_of(const JscodeDrawContext* c) {
    if (!c->target || c->width != screen_width || c->height != screen_height || c->pitch != c->width * 4 ||
        c->width <= 0 || c->height <= 0)
        return nullptr;
    return c->target;
}

// Source slot k's live picture when it is a whole screen-size colour frame.
bool source_picture(const JscodeDrawContext* c, int32_t k, Picture* out) {
    // The range check comes before the lookup because k may come straight from the pen or a script
    // number.
    if (k < 0 || k >= JSCODE_SLOTS) return false;
    *out = Picture{};
    if (c->source_picture)
        c->source_picture(k, out);
    else
        mixer_channel_picture(k, out);
    // The exact size match lets a filled shape read the source pixel at the same index as the
    // pixel it writes.
    return out->pixels && out->kind == PICTURE_COLOR && out->width == screen_width && out->height == screen_height;
}

// The fill source's frame pixels, or null for none (or none available).
const uint32_t* fill_pixels(const JscodeDrawContext* c, const uint32_t* target) {
    if (c->pen.fill_src < 0) return nullptr;
    Picture pic;
    if (!source_picture(c, c->pen.fill_src, &pic)) return nullptr;
    const uint32_t* p = reinterpret_cast<const uint32_t*>(pic.pixels);
    // A source whose picture is the frame being drawn is refused, as the fill would read pixels it
    // has just written. Callers draw nothing on null rather than falling back to the pen colour.
    return p == target ? nullptr : p;
}

// The pixels of the box x1..x2, y1..y2 inside the frame, at least 1 (a call is never free).
int64_t box_area(int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    // Both corners are inclusive. The box -10..9 by 0..4 is cut to 0..9 by 0..4 and counts 10 * 5
    // = 50 pixels.
    x1 = std::max<int64_t>(x1, 0), y1 = std::max<int64_t>(y1, 0);
    x2 = std::min<int64_t>(x2, screen_width - 1), y2 = std::min<int64_t>(y2, screen_height - 1);
    if (x2 < x1 || y2 < y1) return 1;
    return (x2 - x1 + 1) * (y2 - y1 + 1);
}

// Adds to the frame's running total, which jscode_natives_frame sets back to 0. Drawing functions
// call this before they touch the frame, so that the budget is checked ahead of the work it
// limits.
void charge(JscodeDrawContext* c, int64_t pixels) {
    c->drawn += std::max<int64_t>(pixels, 1);
    if (c->drawn > JSCODE_DRAW_FRAMES * screen_width * screen_height)
        script_native_error("drawing budget of the frame used up");
}

// A line's steps: its longer side, cut to what can lie in the frame (1 for a line beside it).
int64_t line_steps(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    // A line wholly to one side of the frame costs 1 step. Otherwise (0, 0) to (100, 30) costs
    // 101, and a very long line costs no more than the frame's width plus height.
    if (std::max(x0, x1) < 0 || std::max(y0, y1) < 0 || std::min(x0, x1) >= screen_width ||
        std::min(y0, y1) >= screen_height)
        return 1;
    const int64_t d = std::max(std::abs(x1 - x0), std::abs(y1 - y0)) + 1;
    return std::min<int64_t>(d, int64_t{screen_width} + screen_height);
}

// Clamping before the narrowing matters: a plain cast would turn 256 into 0.
uint8_t alpha_of(const JscodeDrawContext* c) { return static_cast<uint8_t>(std::clamp(c->alpha, 0, 255)); }

// ---- the log ----

void log_counts(JscodeLogLine& l) {
    // Ends the counting of one entry and frees it. A line that never repeated writes nothing here,
    // since log_counted already logged it when it first came.
    if (l.used && l.repeats > 0) {
        char head[64];
        std::snprintf(head, sizeof head, "(last line repeated %u times) ", l.repeats);
        log_line((head + l.text).c_str());
    }
    l = JscodeLogLine{};
}

// Keeps a script that logs the same text each frame from flooding the log. The first occurrence is
// written at once and later ones only raise a counter: a text logged 100 times gives the line
// itself and, when its entry is released, a note of 99 repeats.
void log_counted(JscodeDrawContext* c, std::string line) {
    for (JscodeLogLine& l : c->log_lines) {
        if (l.used && l.text == line) {
            ++l.repeats;
            l.last_frame = c->frame;
            return;
        }
    }
    JscodeLogLine* slot = &c->log_lines[0];
    // A free entry is taken if there is one; with a full table the entry that has gone longest
    // without a repeat gives way.
    for (JscodeLogLine& l : c->log_lines) {
        if (!l.used) {
            slot = &l;
            break;
        }
        if (l.last_frame < slot->last_frame) slot = &l;
    }
    // The entry's pending count has to be written before its text is replaced, or those repeats
    // would go unreported.
    log_counts(*slot);
    log_line(line.c_str());
    slot->used = true;
    // The move comes after log_line, because the string's content is gone from `line` afterwards.
    slot->text = std::move(line);
    slot->repeats = 0;
    slot->last_frame = c->frame;
}

std::string log_form(const char* prefix, std::string_view text) {
    // The limit applies to the raw bytes, before log_printable, so the finished line may be longer
    // than JSCODE_LOG_TEXT_MAX by the prefix and the dots.
    const bool cut = text.size() > JSCODE_LOG_TEXT_MAX;
    std::string line = prefix + log_printable(text.substr(0, JSCODE_LOG_TEXT_MAX));
    if (cut) line += "...";
    return line;
}

// ---- pen and state ----

void n_log(ScriptValue* scope, void* user) {
    jscode_log_text(ctx_of(user), script_value_to_string(script_arg(scope, "text")));
}

// Sets an absolute position; moveTo below is the relative one. With no usable target both leave
// the pen where it is.
void n_move(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    if (!target_of(c)) return;
    c->pen.x = x;
    c->pen.y = y;
}

void n_move_to(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    if (!target_of(c)) return;
    // The sum is formed in 64 bits: a pen at 2000000000 moved by the same amount stops at
    // 2147483647.
    c->pen.x = sat32(int64_t{c->pen.x} + x);
    c->pen.y = sat32(int64_t{c->pen.y} + y);
}

void n_pos_x(ScriptValue* scope, void* user) {
    script_value_set_int(script_return_value(scope), ctx_of(user)->pen.x);
}

void n_pos_y(ScriptValue* scope, void* user) {
    script_value_set_int(script_return_value(scope), ctx_of(user)->pen.y);
}

void n_color(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    // Each component keeps its low byte instead of being clamped, so 256 gives 0 and -1 gives 255.
    // The pen stores red, green, blue in that order.
    c->pen.color[0] = static_cast<uint8_t>(arg_int(scope, "r"));
    c->pen.color[1] = static_cast<uint8_t>(arg_int(scope, "g"));
    c->pen.color[2] = static_cast<uint8_t>(arg_int(scope, "b"));
}

void n_col(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    // Any id other than 0 selects the second colour.
    const uint8_t* from = arg_int(scope, "id") == 0 ? c->pen.col1 : c->pen.col2;
    std::copy(from, from + 3, c->pen.color);
}

// Unlike the colour components the alpha is clamped, so 300 means opaque. It stays in force across
// frames until changed or until a frame starts with init.
void n_alfa(ScriptValue* scope, void* user) { ctx_of(user)->alpha = std::clamp(arg_int(scope, "alfa"), 0, 255); }

void n_rot(ScriptValue* scope, void* user) {
    // Only stored here; n_triangle_to applies it, and the other shapes in this group of natives
    // ignore it.
    ctx_of(user)->pen.rot = script_value_get_double(script_arg(scope, "rot"));
}

// ---- lines ----

void n_line(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t xs = arg_int(scope, "xs"), ys = arg_int(scope, "ys");
    const int32_t xe = arg_int(scope, "xe"), ye = arg_int(scope, "ye");
    uint32_t* t = target_of(c);
    if (!t) return;
    charge(c, line_steps(xs, ys, xe, ye));
    draw_line_alpha(t, clamp_coord(xs), clamp_coord(ys), clamp_coord(xe), clamp_coord(ye), c->pen.color,
                    alpha_of(c), 0);
}

// x and y are offsets from the pen, and the line's end becomes the new pen position.
void n_line_to(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    uint32_t* t = target_of(c);
    if (!t) return;
    const int32_t ex = sat32(int64_t{c->pen.x} + x), ey = sat32(int64_t{c->pen.y} + y);
    charge(c, line_steps(c->pen.x, c->pen.y, ex, ey));
    draw_line_alpha(t, clamp_coord(c->pen.x), clamp_coord(c->pen.y), clamp_coord(ex), clamp_coord(ey), c->pen.color,
                    alpha_of(c), 0);
    // The pen takes the unclamped end point, so a path that runs far off the frame and back
    // returns to the right place even though the drawn segments were clamped.
    c->pen.x = ex;
    c->pen.y = ey;
}

// ---- circles ----

// Whether a circle of radius r about (cx, cy) can touch the frame at all.
bool circle_near_frame(int64_t cx, int64_t cy, int64_t r) {
    return cx + r >= 0 && cy + r >= 0 && cx - r < screen_width && cy - r < screen_height;
}

// Shared by circle and circleTo. Negative or oversized radii and circles beside the frame return
// before anything is charged.
void draw_circle(JscodeDrawContext* c, int32_t cx, int32_t cy, int32_t r, int32_t fill) {
    uint32_t* t = target_of(c);
    if (!t || r < 0 || r > RADIUS_LIMIT || !circle_near_frame(cx, cy, r)) return;
    // The clamp can't shift a circle that got this far: its centre lies within RADIUS_LIMIT of the
    // frame, well inside COORD_LIMIT.
    const int32_t x = clamp_coord(cx), y = clamp_coord(cy);
    // The routines step once per pixel of radius; a disc covers its box, rows drawn twice.
    const int64_t box = box_area(int64_t{cx} - r, int64_t{cy} - r, int64_t{cx} + r, int64_t{cy} + r);
    // For r = 10 wholly inside the frame the box is 21 * 21 = 441 pixels: a disc is charged 2 *
    // 441 + 10 = 892, a ring 8 * 10 + 10 = 90.
    charge(c, fill_set(fill) ? 2 * box + r : std::min<int64_t>(8 * int64_t{r}, box) + r);
    if (!fill_set(fill)) {
        gfx_ring_alpha(t, x, y, r, c->pen.color, alpha_of(c));
    } else if (c->pen.fill_src >= 0) {
        // With a fill source selected but unavailable the disc is left out, though it has been
        // charged.
        if (const uint32_t* src = fill_pixels(c, t)) gfx_disc_blend(t, x, y, r, src, alpha_of(c));
    } else {
        gfx_disc(t, x, y, r, c->pen.color, alpha_of(c));
    }
}

void n_circle(ScriptValue* scope, void* user) {
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    const int32_t r = arg_int(scope, "r"), fill = arg_int(scope, "fill");
    draw_circle(ctx_of(user), x, y, r, fill);
}

void n_circle_to(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t r = arg_int(scope, "r"), fill = arg_int(scope, "fill");
    // The circle is centred on the pen, which does not move.
    draw_circle(c, c->pen.x, c->pen.y, r, fill);
}

// ---- rectangles ----

void draw_rect(JscodeDrawContext* c, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    uint32_t* t = target_of(c);
    if (!t) return;
    // Charges the top and left sides twice to cover all four: corners (0, 0) and (9, 4) cost 2 *
    // (10 + 5) = 30.
    charge(c, 2 * (line_steps(x1, y1, x2, y1) + line_steps(x1, y1, x1, y2)));
    gfx_rect_alpha(t, clamp_coord(x1), clamp_coord(y1), clamp_coord(x2), clamp_coord(y2), c->pen.color, alpha_of(c));
}

// Opaque, whatever the alpha: pen colour, or the fill source's pixels of the same rectangle.
void draw_square(JscodeDrawContext* c, int64_t x1, int64_t y1, int64_t x2, int64_t y2) {
    uint32_t* t = target_of(c);
    // A negative width or height puts the second corner before the first, and the square is then
    // left out.
    if (!t || x2 < x1 || y2 < y1) return;
    // Tested on the unclamped corners, so a square wholly outside the frame is neither charged nor
    // drawn.
    if (x2 < 0 || y2 < 0 || x1 >= screen_width || y1 >= screen_height) return;
    charge(c, box_area(x1, y1, x2, y2));
    const int32_t a = clamp_coord(x1), b = clamp_coord(y1), e = clamp_coord(x2), f = clamp_coord(y2);
    if (c->pen.fill_src >= 0) {
        if (const uint32_t* src = fill_pixels(c, t)) gfx_copy_rect(t, a, b, e, f, src);
    } else {
        gfx_box(t, a, b, e, f, c->pen.color);
    }
}

using DrawBox = void (*)(JscodeDrawContext*, int64_t, int64_t, int64_t, int64_t);

// rect and square take a corner and a size; rectTo and squareTo a size centred on the pen.
template <DrawBox draw>
void n_box(ScriptValue* scope, void* user) {
    const int64_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    const int64_t w = arg_int(scope, "w"), h = arg_int(scope, "h");
    // The size is added to the corner without subtracting 1: square(10, 10, 5, 5) passes corners
    // 10 and 15 and is charged 6 * 6 = 36 pixels. The 64-bit operands keep x + w from overflowing.
    draw(ctx_of(user), x, y, x + w, y + h);
}

template <DrawBox draw>
void n_box_to(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    // Halving rounds down, so sizes 4 and 5 both reach 2 pixels to each side of the pen.
    const int64_t hw = arg_int(scope, "w") >> 1, hh = arg_int(scope, "h") >> 1;
    draw(c, c->pen.x - hw, c->pen.y - hh, c->pen.x + hw, c->pen.y + hh);
}

// ---- triangles ----

void draw_triangle(JscodeDrawContext* c, const int32_t (&px)[3], const int32_t (&py)[3], int32_t fill) {
    uint32_t* t = target_of(c);
    if (!t) return;
    int32_t x[3], y[3];
    // Clamped before the charge, so cost and drawing work on the same points.
    for (int i = 0; i < 3; ++i) x[i] = clamp_coord(px[i]), y[i] = clamp_coord(py[i]);
    if (!fill_set(fill)) {
        // All three edges are charged before the first is drawn, which puts the budget check ahead
        // of the whole outline.
        for (int i = 0; i < 3; ++i) charge(c, line_steps(x[i], y[i], x[(i + 1) % 3], y[(i + 1) % 3]));
        for (int i = 0; i < 3; ++i) {
            const int j = (i + 1) % 3;
            draw_line_alpha(t, x[i], y[i], x[j], y[j], c->pen.color, alpha_of(c), 0);
        }
        return;
    }
    // The bounding box stands in for the triangle's real area, so the charge is an upper estimate.
    charge(c, box_area(*std::min_element(x, x + 3), *std::min_element(y, y + 3), *std::max_element(x, x + 3),
                       *std::max_element(y, y + 3)));
    // Everything but the screen position stays zero. The face holds pointers into this array, so
    // the vertices must live until the fill call returns.
    Vertex3D v[3] = {};
    for (int i = 0; i < 3; ++i) v[i].sx = x[i], v[i].sy = y[i];
    Face3D face = {};
    face.v[0] = &v[0], face.v[1] = &v[1], face.v[2] = &v[2];
    if (c->pen.fill_src >= 0) {
        // Full opacity has its own fill routine below; any lower alpha goes through the blending
        // one.
        if (const uint32_t* src = fill_pixels(c, t)) triangle_blend_frame(t, c->slot, &face, src, alpha_of(c));
    } else if (alpha_of(c) == 255) {
        triangle_fill_aa(t, c->slot, &face, c->pen.color);
    } else {
        triangle_fill_alpha(t, c->slot, &face, c->pen.color, alpha_of(c));
    }
}

// Serves triangle and triangleTo alike, which works because both signatures use the names x1 to
// y3.
void read_points(ScriptValue* scope, int32_t (&x)[3], int32_t (&y)[3]) {
    static const char* const xs[3] = {"x1", "x2", "x3"};
    static const char* const ys[3] = {"y1", "y2", "y3"};
    for (int i = 0; i < 3; ++i) x[i] = arg_int(scope, xs[i]), y[i] = arg_int(scope, ys[i]);
}

void n_triangle(ScriptValue* scope, void* user) {
    int32_t x[3], y[3];
    read_points(scope, x, y);
    draw_triangle(ctx_of(user), x, y, arg_int(scope, "fill"));
}

// A float sum truncated toward zero, held in range (NaN, from a NaN rotation, as 0).
int32_t float_to_coord(float v) {
    if (!std::isfinite(v)) return std::isnan(v) ? 0 : (v < 0 ? -static_cast<int32_t>(COORD_LIMIT) : static_cast<int32_t>(COORD_LIMIT));
    // Clamped as a double before the cast, since converting a float beyond int64 is undefined.
    // Truncation is toward zero: 330.9 gives 330 and -0.9 gives 0.
    return clamp_coord(static_cast<int64_t>(std::clamp<double>(v, -double(COORD_LIMIT), double(COORD_LIMIT))));
}

// The points are offsets from the pen, turned about it by the pen's rotation. The finished corners
// then take the same path as triangle, and the pen stays in place.
void n_triangle_to(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    int32_t x[3], y[3];
    read_points(scope, x, y);
    const int32_t fill = arg_int(scope, "fill");
    const float a = static_cast<float>(c->pen.rot);
    const float px = static_cast<float>(c->pen.x), py = static_cast<float>(c->pen.y);
    for (int i = 0; i < 3; ++i) {
        float ox = 0, oy = 0;
        // The rotation is about the origin, on the bare offsets; adding the pen first would swing
        // the triangle around the frame's corner instead.
        gfx_rotate2d(&ox, &oy, static_cast<float>(x[i]), static_cast<float>(y[i]), 0.0f, 0.0f, a);
        x[i] = float_to_coord(px + ox);
        y[i] = float_to_coord(py + oy);
    }
    draw_triangle(c, x, y, fill);
}

// ---- dot sprites ----

int32_t remainder_in(int32_t v, int32_t n) {
    // C++ remainders take the sign of the dividend, so -1 % 8 is -1; adding n gives 7, a valid
    // index. n must be positive.
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}

void n_blob(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    const int32_t col = arg_int(scope, "col"), size = arg_int(scope, "size");
    uint32_t* t = target_of(c);
    if (!t) return;
    // Colour and size numbers wrap round, so any script number picks an existing sprite.
    const Picture& sprite = dot_sprites[remainder_in(col, DOT_COLOURS)][remainder_in(size, DOT_SIZES)];
    if (!sprite.pixels || sprite.kind != PICTURE_COLOR) return;
    // Centres the sprite on (x, y): one 32 pixels wide at x = 100 starts at 84 and is charged up
    // to column 115.
    const int64_t left = int64_t{x} - (sprite.width >> 1), top = int64_t{y} - (sprite.height >> 1);
    charge(c, box_area(left, top, left + sprite.width - 1, top + sprite.height - 1));
    gfx_blit_alpha(t, clamp_coord(left), clamp_coord(top), -1, -1, sprite, 0, 0, 1, 0, alpha_of(c));
}

// ---- text ----

void print_text(JscodeDrawContext* c, int32_t x, int32_t y, ScriptValue* text) {
    const std::string& s = script_value_to_string(text);
    uint32_t* t = target_of(c);
    if (!t) return;
    // Right and bottom are cut at the frame's edge, but left and top allow the margin, because a
    // text that starts outside may still run into view.
    if (x >= screen_width || y >= screen_height || x < -TEXT_MARGIN || y < -TEXT_MARGIN) return;
    // The cost grows with the text's length up to 255 characters: 10 characters are charged 360.
    charge(c, int64_t{36} * int64_t(std::min<size_t>(s.size(), 255)));
    // The script's text goes through "%s" rather than as the format itself, so percent signs in it
    // are printed and not interpreted.
    font_print(t, x, y, 1, "%s", s.c_str());
}

void n_print_to(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    // Printing leaves the pen where it is, so two printTo calls in a row land on the same spot.
    print_text(c, c->pen.x, c->pen.y, script_arg(scope, "text"));
}

void n_print_at(ScriptValue* scope, void* user) {
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    print_text(ctx_of(user), x, y, script_arg(scope, "text"));
}

// ---- sources ----

// Source number 10..13 as source slot 0..3, else -1.
int32_t source_slot(int32_t n) { return n >= JSCODE_SOURCE_FIRST && n < JSCODE_SOURCE_FIRST + JSCODE_SLOTS ? n - JSCODE_SOURCE_FIRST : -1; }

// Marks the source as usable and also selects it as fill. The mark is what fillSrc and colorSrc
// demand, so a script maps a source before it uses either; a number outside the source range
// changes nothing.
void n_map_src(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t k = source_slot(arg_int(scope, "src"));
    if (k < 0) return;
    c->pen.src_mapped[k] = 1;
    c->pen.fill_src = k;
}

void n_fill_src(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t n = arg_int(scope, "src");
    // Zero goes back to filling with the pen colour. Any other number must name a mapped source,
    // 11 being slot 1 if the first is 10; otherwise the present choice stays.
    if (n == 0) {
        c->pen.fill_src = -1;
        return;
    }
    const int32_t k = source_slot(n);
    if (k >= 0 && c->pen.src_mapped[k]) c->pen.fill_src = k;
}

void n_color_src(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    const int32_t k = source_slot(arg_int(scope, "src"));
    if (k < 0 || !c->pen.src_mapped[k]) return;
    Picture pic;
    // The size test also protects the clamps below, whose upper bound must not fall under 0. On
    // failure the pen keeps its colour.
    if (!source_picture(c, k, &pic) || pic.width <= 0 || pic.height <= 0) return;
    // Positions outside the picture read its nearest edge pixel.
    const int32_t px = std::clamp(x, 0, pic.width - 1), py = std::clamp(y, 0, pic.height - 1);
    const uint8_t* p = pic.pixels + (int64_t{py} * pic.width + px) * 4;
    // The picture's bytes run blue, green, red, while the pen wants red first, hence the reversed
    // indexes.
    c->pen.color[0] = p[2];
    c->pen.color[1] = p[1];
    c->pen.color[2] = p[0];
}

// Pulls the source window inside the picture: start so that start + size stays within
// `extent`, never below 0.
int32_t source_start(int32_t s, int32_t size, int32_t extent) {
    int64_t v = s;
    // With an extent of 640 and a size of 100, a start of 600 is pulled back to 540. A size of 800
    // would give -160, which the clamp raises to 0.
    if (int64_t{s} + size >= extent) v = int64_t{extent} - size;
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, INT32_MAX));
}

void n_blit_src(ScriptValue* scope, void* user) {
    JscodeDrawContext* c = ctx_of(user);
    const int32_t x = arg_int(scope, "x"), y = arg_int(scope, "y");
    const int32_t w = arg_int(scope, "w"), h = arg_int(scope, "h");
    const int32_t sx = arg_int(scope, "sx"), sy = arg_int(scope, "sy");
    uint32_t* t = target_of(c);
    if (!t || w == 0 || h == 0 || c->pen.fill_src < 0) return;
    Picture pic;
    // A source that is the target itself is refused, as in fill_pixels.
    if (!source_picture(c, c->pen.fill_src, &pic) || reinterpret_cast<uint32_t*>(pic.pixels) == t) return;
    // Sizes other than -1 (the whole picture) must be positive; the blit's own clipping does the rest.
    if ((w < 0 && w != -1) || (h < 0 && h != -1)) return;
    // The real size is worked out for the charge alone; the blit still receives w and h as given,
    // -1 included.
    const int64_t bw = w == -1 ? pic.width : w, bh = h == -1 ? pic.height : h;
    charge(c, box_area(x, y, int64_t{x} + bw - 1, int64_t{y} + bh - 1));
    gfx_blit_alpha(t, clamp_coord(x), clamp_coord(y), w, h, pic, source_start(sx, w, pic.width),
                   source_start(sy, h, pic.height), 1, 0, alpha_of(c));
}

}  // namespace

// Each signature is the script's view of a native, and its parameter names are the ones the
// function looks up. The array length is fixed by JSCODE_NATIVE_COUNT: a row too many doesn't
// compile, but a missing one leaves a zeroed entry at the end, so the count must change with the
// rows.
const JscodeNativeRow jscode_native_table[JSCODE_NATIVE_COUNT] = {
    {"function log(text)", n_log},
    {"function line(xs, ys, xe, ye)", n_line},
    {"function move(x, y)", n_move},
    {"function moveTo(x, y)", n_move_to},
    {"function lineTo(x, y)", n_line_to},
    {"function circle(x, y, r, fill)", n_circle},
    {"function circleTo(r, fill)", n_circle_to},
    {"function rect(x, y, w, h)", n_box<draw_rect>},
    {"function rectTo(w, h)", n_box_to<draw_rect>},
    {"function square(x, y, w, h)", n_box<draw_square>},
    {"function squareTo(w, h)", n_box_to<draw_square>},
    {"function blob(x, y, col, size)", n_blob},
    {"function alfa(alfa)", n_alfa},
    {"function rot(rot)", n_rot},
    {"function triangle(x1,y1,x2,y2,x3,y3,fill)", n_triangle},
    {"function triangleTo(x1,y1,x2,y2,x3,y3,fill)", n_triangle_to},
    {"function posX()", n_pos_x},
    {"function posY()", n_pos_y},
    {"function color(r,g,b)", n_color},
    {"function colorSrc(x,y,src)", n_color_src},
    {"function col(id)", n_col},
    {"function printTo(text)", n_print_to},
    {"function printAt(x,y,text)", n_print_at},
    {"function mapSrc(src)", n_map_src},
    {"function fillSrc(src)", n_fill_src},
    {"function blitSrc(x,y,w,h,sx,sy)", n_blit_src},
};

bool jscode_register_natives(ScriptInterpreter* interp, JscodeDrawContext* ctx) {
    bool ok = true;
    // The call stands left of `&& ok` so that it runs for every row even after one has failed; the
    // result still reports the failure.
    for (const JscodeNativeRow& row : jscode_native_table) ok = script_add_native(interp, row.signature, row.fn, ctx) && ok;
    return ok;
}

// Sets no colour and no alpha; those come from jscode_natives_frame, the alpha only when it is
// called with init.
void jscode_pen_defaults(JscodeDrawContext* ctx) {
    ctx->pen.x = screen_width / 2;
    ctx->pen.y = screen_height / 2;
    ctx->pen.rot = 0.0;
    std::fill(std::begin(ctx->pen.src_mapped), std::end(ctx->pen.src_mapped), 0);
    ctx->pen.fill_src = -1;
}

// Must run before the script of each frame, as it supplies the target the natives draw to and
// restarts the budget. Pen position and rotation are not touched, so they carry over from the
// frame before.
void jscode_natives_frame(JscodeDrawContext* ctx, uint32_t* target, int32_t width, int32_t height,
                          const uint8_t col1[3], const uint8_t col2[3], bool init) {
    ctx->target = target;
    ctx->width = width;
    ctx->height = height;
    ctx->pitch = width * 4;
    ctx->drawn = 0;
    // The pen starts each frame in the first colour, whatever the script last chose.
    std::copy(col1, col1 + 3, ctx->pen.color);
    std::copy(col1, col1 + 3, ctx->pen.col1);
    std::copy(col2, col2 + 3, ctx->pen.col2);
    if (init) {
        ctx->alpha = 255;
        std::fill(std::begin(ctx->pen.src_mapped), std::end(ctx->pen.src_mapped), 0);
        ctx->pen.fill_src = -1;
    }
    // A line not logged during the frame just ended stops being counted.
    ++ctx->frame;
    // A line last logged in frame 5 is kept when the counter reaches 6, as 5 + 1 < 6 is false, and
    // released when it reaches 7.
    for (JscodeLogLine& l : ctx->log_lines)
        if (l.used && l.last_frame + 1 < ctx->frame) log_counts(l);
}

void jscode_log_text(JscodeDrawContext* ctx, std::string_view text) { log_counted(ctx, log_form("js log: ", text)); }

// Splits the text at line feeds and counts each piece separately. Empty lines are dropped: "a",
// two line feeds and "b" give two log lines. A last piece without a line feed is logged at once,
// not held for the next call.
void jscode_script_output(void* user, std::string_view text) {
    JscodeDrawContext* ctx = ctx_of(user);
    while (!text.empty()) {
        const size_t end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        if (!line.empty()) log_counted(ctx, log_form("js: ", line));
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
}

// Writes the repeat counts still pending and empties the table, so the same text logged afterwards
// appears in full again.
void jscode_log_flush(JscodeDrawContext* ctx) {
    for (JscodeLogLine& l : ctx->log_lines) log_counts(l);
}
