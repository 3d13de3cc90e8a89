// "picslicer": see picslicer.h.
#include "sources/picture/picslicer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/image_cache.h"
#include "gfx/pixel_ops.h"
#include "kernels/kernels.h"
#include "sources/page_builder.h"

// Cuts a picture into strips along one or both screen axes and draws them at offsets that swing
// with sine waves. A render goes through the optional kept background, the vertical pass, the
// horizontal pass, the brightness tint and last the mesh, and that order decides what is carried
// into the next frame. Both passes and the shade budget take their strip sizes from
// picslicer_strip_size at the same time value, so they agree on where strips begin. Settings
// travel through two key tables that save and parse share. The pages and the defaults work on the
// global block, while rendering uses the state carried by the call.
PicslicerState picslicer_block;
PictureList picslicer_pictures;
GuiWindow picslicer_page;

namespace {
// Describes one saved setting. Exactly one of field and byte is set, and get and parse test field
// to tell which; low and high bound the parsed number before it is stored.
struct Field {
    const char* key;
    int32_t PicslicerState::*field;
    uint8_t PicslicerState::*byte;
    int32_t low, high;
};
// Written before the photo line, with tail after it. Parsing looks each key up by name, so the
// order matters only for the saved text.
constexpr Field head[] = {
    {"v1", &PicslicerState::v1, nullptr, 0, 100000}, {"v2", &PicslicerState::v2, nullptr, 0, 100000},
    {"v3", &PicslicerState::v3, nullptr, 0, 100000}, {"v4", &PicslicerState::v4, nullptr, 0, 100000},
    {"v5", &PicslicerState::v5, nullptr, 0, 100000}, {"v6", &PicslicerState::v6, nullptr, 0, 100000},
    {"v7", &PicslicerState::v7, nullptr, 0, 100000}, {"v8", &PicslicerState::v8, nullptr, 0, 100000},
    {"v9", &PicslicerState::v9, nullptr, 0, 100000},
};
static_assert(std::size(head) == 9);
// Save order after "photo".
constexpr Field tail[] = {
    {"photo_alfa", &PicslicerState::photo_alfa, nullptr, 0, 100000},
    {"dir_h", nullptr, &PicslicerState::dir_h, 0, 100000},
    {"dir_v", nullptr, &PicslicerState::dir_v, 0, 100000},
    {"skip", &PicslicerState::skip, nullptr, 0, 100000},
    {"skip_add", &PicslicerState::skip_add, nullptr, 0, 100000},
    {"levels", &PicslicerState::levels, nullptr, 0, 255},
    {"keep_bg", nullptr, &PicslicerState::keep_bg, 0, 1},
    {"shade", nullptr, &PicslicerState::shade, 0, 1},
    {"overlay", nullptr, &PicslicerState::overlay, 0, 1},
    {"overlay_alfa", &PicslicerState::overlay_alfa, nullptr, 0, 255},
    {"pos_x", &PicslicerState::pos_x, nullptr, -20000, 20000},
    {"pos_y", &PicslicerState::pos_y, nullptr, -20000, 20000},
    {"level_x", &PicslicerState::level_x, nullptr, -20000, 20000},
    {"level_y", &PicslicerState::level_y, nullptr, -20000, 20000},
    {"pos2_x", &PicslicerState::pos2_x, nullptr, -20000, 20000},
    {"pos2_y", &PicslicerState::pos2_y, nullptr, -20000, 20000},
    {"level2_x", &PicslicerState::level2_x, nullptr, -20000, 20000},
    {"level2_y", &PicslicerState::level2_y, nullptr, -20000, 20000},
    {"col_r", nullptr, &PicslicerState::col_r, 0, 255},
    {"col_g", nullptr, &PicslicerState::col_g, 0, 255},
    {"col_b", nullptr, &PicslicerState::col_b, 0, 255},
};
static_assert(std::size(tail) == 21);

int64_t trunc64(double v) {
    // Only NaN differs from itself. The clamp keeps the value inside the 64-bit range, because
    // converting a double outside it is undefined.
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}
// S(p, s, P) at time t.
double wave(int32_t t, int64_t p, int64_t step, int64_t period) { return picture_time_sine(t - p * step, period); }
// A quarter of the spare picture size, since two waves of amplitude Q, each lifted by Q, together
// sweep 4 * Q. A height of 2000 on a 1080 screen gives 920 / 4 = 230.
int64_t quarter(int64_t n) { return (n >> 1) / 2; }
// Floor remainder: a position wrapped into 0..n-1.
int32_t wrap(int64_t v, int64_t n) {
    // The remainder takes the sign of v, so a negative one is moved up by n: -80 in a picture of
    // 1000 becomes 920. n must be above zero, which render checks before it starts a pass.
    v %= n;
    return static_cast<int32_t>(v < 0 ? v + n : v);
}

void defaults(PicslicerState& s) {
    s = PicslicerState{};
    // Everything not named here stays zero. That includes v3, so the strips start with a constant
    // size of 16 until an amplitude is set.
    s.photo_alfa = 255, s.dir_v = 1, s.levels = 255;
    s.v1 = 16, s.v2 = 1000, s.v4 = 200, s.v5 = 10000, s.v6 = 1, s.v7 = 6000, s.v8 = 2, s.v9 = 16;
    s.pos2_x = s.pos2_y = 5;
    s.level_x = s.level_y = s.level2_x = s.level2_y = 128;
    s.col_r = s.col_g = s.col_b = 255;
    s.overlay_alfa = 255;
}

int32_t get(const PicslicerState& s, const Field& f) { return f.field ? s.*f.field : s.*f.byte; }

void save(const PicslicerState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    for (const Field& f : head) put(std::string(f.key) + "," + std::to_string(get(s, f)));
    const Picture* p = picslicer_pictures.at(s.photo);
    put(std::string("photo,") + (p ? img_cache_name_of(p) : "unknown"));
    for (const Field& f : tail) put(std::string(f.key) + "," + std::to_string(get(s, f)));
}

void parse(PicslicerState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "photo") {
        const int32_t count = picslicer_pictures.size();
        // A number is a list index, held inside the list, or 0 when the list is empty. Live
        // channels cannot be chosen here, so there are no negative values.
        if (is_int_text(value)) {
            s.photo = count > 0 ? atoi_clamped(value, 0, count - 1) : 0;
            return;
        }
        // The -1 passed as the old choice marks a name that was not found, and the current photo
        // then stays.
        const int32_t found = parse_picture_choice(value, picslicer_pictures, -1, "Picslicer: image %s not found");
        if (found >= 0) s.photo = found;
        return;
    }
    if (key == "dir") {
        // Turns one direction on and leaves the other as it was: 0 means vertical, anything else
        // horizontal. save writes dir_h and dir_v and never this key.
        if (atoi_clamped(value, 0, 100000) == 0)
            s.dir_v = 1;
        else
            s.dir_h = 1;
        return;
    }
    auto apply = [&](const Field& f) {
        if (key != f.key) return;
        // Clamping comes before the store, so a byte field with a high of 255 or 1 gets the limit
        // and not a wrapped value: col_r,300 stores 255.
        const int32_t v = atoi_clamped(value, f.low, f.high);
        if (f.field) s.*f.field = v;
        else s.*f.byte = static_cast<uint8_t>(v);  // the low byte
    };
    for (const Field& f : head) apply(f);
    for (const Field& f : tail) apply(f);
}

void input(PicslicerState& s, const InputEvent& e) {
    const int32_t count = picslicer_pictures.size();
    // The test for an empty list also protects the remainder by count below from a division by
    // zero.
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl || count == 0) return;
    if (e.key == 'Q') s.photo = s.photo - 1 < 0 ? count - 1 : s.photo - 1;
    if (e.key == 'W') s.photo = (s.photo + 1) % count;
}

// One rectangle of the picture: opaque at 255 and above, else blended by pixel alpha.
void strip(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, const Picture& p, int32_t sx, int32_t sy,
           int32_t level) {
    if (level >= 255)
        gfx_blit(frame, x, y, w, h, p, sx, sy);
    else
        gfx_blit_alpha(frame, x, y, w, h, p, sx, sy, 1, 0, static_cast<uint8_t>(std::max(level, 0)));
}

int32_t shade_level(const PicslicerState& s, int64_t i) {
    // The level falls in a straight line from alfa at the strip to nearly nothing at distance v9.
    // With alfa 255 and v9 16, i = 0 gives 255, i = 8 gives 128 and i = 15 gives 16.
    const int32_t alfa = std::min(s.photo_alfa, 255);  // a level above 255 is opaque
    return static_cast<int32_t>(alfa - (i * alfa) / std::max(s.v9, 1));
}

// Keeps one strip out of every skip: skip 3 with skip_add 1 draws strips 2, 5, 8 and so on. A skip
// of 0 or 1 draws all of them.
bool skipped(const PicslicerState& s, int64_t n) { return s.skip != 0 && (n + s.skip_add) % s.skip != 0; }

// Shade lines one pass may draw: four frames' pixels. Many thin strips with wide edges took
// seconds a frame; past the budget every edge is cut to the same reach, below it nothing changes.
constexpr int64_t SHADE_FRAMES = 4;

// The largest edge reach of a pass over `extent` screen lines (INT64_MAX when the edges fit).
int64_t shade_reach_cap(const PicslicerState& s, int32_t t, int32_t extent) {
    // A dry run of the pass: it must step through sizes and strip numbers exactly as the pass
    // does, or the count would not match what is drawn.
    int64_t lines = 0, strips = 0, n = 0;
    for (int64_t at = 0; at < extent; ++n) {
        const int32_t size = picslicer_strip_size(s, at, t);
        if (!skipped(s, n)) {
            // An upper bound for both edges of the strip, as it counts the longer side twice even
            // where the shorter side leaves the screen.
            lines += 2 * std::min<int64_t>(s.v9, std::max<int64_t>(at + 1, extent - at - size));
            ++strips;
        }
        at += size;
    }
    const int64_t budget = SHADE_FRAMES * extent;
    // With 1920 columns, strips of 16 and v9 = 128, 120 strips want 30720 lines against a budget
    // of 7680, so the reach becomes 7680 / 240 = 32. strips cannot be zero in the division,
    // because without a drawn strip lines is 0 and fits the budget.
    return lines <= budget ? INT64_MAX : std::max<int64_t>(1, budget / (2 * strips));
}

void vertical_pass(const PicslicerState& s, const Picture& p, uint32_t* frame, int32_t t) {
    const int32_t sw = screen_width, sh = screen_height;
    // Negative when the picture is lower than the screen; the offsets then run below zero and wrap
    // brings them back into the picture.
    const int64_t Q = quarter(int64_t{p.height} - sh);
    const int64_t cap = s.shade ? shade_reach_cap(s, t, sw) : 0;
    int64_t n = 0;
    // The step is made at the end of the body, where the width of this strip is known.
    for (int64_t x = 0; x < sw; x += 0) {
        const int32_t W = picslicer_strip_size(s, x, t);
        // y1 swings over 0 .. 2 * Q and the second wave adds another 0 .. 2 * Q. For Q = 230 the
        // top row Y stays within 0 .. 920, so a 1080-row window still ends inside a picture of
        // 2000 rows.
        const int64_t y1 = trunc64(Q * wave(t, x, s.v6, s.v5) + Q);
        const int64_t Y = trunc64(y1 + Q + Q * wave(t, x, s.v8, s.v7));
        if (!skipped(s, n)) {
            // With shade on, this pass draws only the fading edges and leaves out the solid strip,
            // unlike the horizontal pass.
            if (!s.shade) {
                strip(frame, static_cast<int32_t>(x), 0, W, sh, p, wrap(x, p.width), wrap(Y, p.height), s.photo_alfa);
            } else {
                // Columns outside the screen are not drawn: the loop stops where both sides are out.
                const int64_t reach = std::min({int64_t{s.v9}, std::max<int64_t>(x + 1, sw - x - W), cap});
                // Both edges grow outwards from the strip: i = 0 is its own first column on the
                // left and the first column after it on the right, and higher i fade over the
                // neighbours.
                for (int64_t i = 0; i < reach; ++i) {
                    const int32_t level = shade_level(s, i);
                    if (x - i >= 0)
                        gfx_blit_alpha(frame, static_cast<int32_t>(x - i), 0, 1, sh, p, wrap(x - i, p.width),
                                       wrap(Y, p.height), 1, 0, static_cast<uint8_t>(std::clamp(level, 0, 255)));
                    if (x + W + i < sw)
                        gfx_blit_alpha(frame, static_cast<int32_t>(x + W + i), 0, 1, sh, p, wrap(x + W + i, p.width),
                                       wrap(Y, p.height), 1, 0, static_cast<uint8_t>(std::clamp(level, 0, 255)));
                }
            }
        }
        // Skipped strips advance the position and the number too, so switching skip leaves the
        // remaining strips where they were.
        x += W;
        ++n;
    }
}

void horizontal_pass(const PicslicerState& s, const Picture& p, uint32_t* frame, int32_t t) {
    const int32_t sw = screen_width, sh = screen_height;
    const int64_t Q = quarter(int64_t{p.width} - sw);
    const int64_t cap = s.shade ? shade_reach_cap(s, t, sh) : 0;
    int64_t n = 0;
    for (int64_t y = 0; y < sh; y += 0) {
        const int32_t H = picslicer_strip_size(s, y, t);
        const int64_t x1 = trunc64(Q * wave(t, y, s.v6, s.v5) + Q);
        const int64_t X = trunc64(x1 + Q + Q * wave(t, y, s.v8, s.v7));
        if (!skipped(s, n)) {
            // The body comes first and its edges are blended afterwards. At a photo_alfa of 255 or
            // more, the next drawn strip is opaque and covers the lower edge of this one, so that
            // edge shows only where the following strips are skipped.
            strip(frame, 0, static_cast<int32_t>(y), sw, H, p, wrap(X, p.width), wrap(y, p.height), s.photo_alfa);
            if (s.shade) {
                const int64_t reach = std::min({int64_t{s.v9}, std::max<int64_t>(y + 1, sh - y - H), cap});
                for (int64_t i = 0; i < reach; ++i) {
                    const uint8_t level = static_cast<uint8_t>(std::clamp(shade_level(s, i), 0, 255));
                    // The picture row is the screen row itself: rows below the picture draw nothing.
                    if (y - i >= 0)
                        gfx_blit_alpha(frame, 0, static_cast<int32_t>(y - i), sw, 1, p, wrap(X, p.width),
                                       static_cast<int32_t>(y - i), 1, 0, level);
                    if (y + H + i < sh)
                        gfx_blit_alpha(frame, 0, static_cast<int32_t>(y + H + i), sw, 1, p, wrap(X, p.width),
                                       static_cast<int32_t>(y + H + i), 1, 0, level);
                }
            }
        }
        y += H;
        ++n;
    }
}

// Gathers the mesh settings for both places that draw it, render and MSG_OVERLAY, so the two stay
// alike. The opacity is clamped first because it is narrowed to a byte.
LumaGridParams mesh(const PicslicerState& s) {
    LumaGridParams m{};
    m.clear = 0;
    m.corner_x = s.pos_x, m.corner_y = s.pos_y;
    m.corner_scale_x = s.level_x, m.corner_scale_y = s.level_y;
    m.centre_x = s.pos2_x, m.centre_y = s.pos2_y;
    m.centre_scale_x = s.level2_x, m.centre_scale_y = s.level2_y;
    m.colour[0] = s.col_r, m.colour[1] = s.col_g, m.colour[2] = s.col_b;
    m.opacity = static_cast<uint8_t>(std::clamp(s.overlay_alfa, 0, 255));
    return m;
}

void render(const PicslicerState& s, int slot, uint32_t* frame) {
    const size_t frame_bytes = size_t{4} * screen_width * screen_height;
    // A slot outside the scratch range, or one without a buffer, simply renders without a kept
    // background.
    uint32_t* keep = slot >= 0 && slot < FRAME_SCRATCH_COUNT ? frame_scratch[slot] : nullptr;
    if (s.keep_bg && keep) std::memcpy(frame, keep, frame_bytes);
    const Picture* p = picslicer_pictures.at(s.photo);
    if (p && p->pixels && p->kind == PICTURE_COLOR && p->width > 0 && p->height > 0) {
        // The time is read once, so both passes and the shade budget see the same strip layout
        // even if the clock moves on during the frame.
        const int32_t t = time_now.load();
        // The horizontal strips are drawn over the vertical ones when both directions are on; with
        // neither, only the background, tint and mesh steps remain.
        if (s.dir_v) vertical_pass(s, *p, frame, t);
        if (s.dir_h) horizontal_pass(s, *p, frame, t);
    }
    // Repeats the level in the three colour bytes: 128 becomes 0x808080.
    if (s.levels < 255) gfx_frame_tint(frame, uint32_t(s.levels) * 0x010101u);
    // Stored after the tint and before the mesh. Kept pixels are therefore darkened again on each
    // frame and fade out, while the mesh never gets into the background of the next frame.
    if (s.keep_bg && keep) std::memcpy(keep, frame, frame_bytes);
    if (s.overlay) luma_grid_draw(frame, mesh(s));
}
}  // namespace

int32_t picslicer_strip_size(const PicslicerState& s, int64_t p, int32_t t) {
    const int64_t h3 = s.v3 / 2;
    // v1 is the smallest size and the wave adds up to v3 on top: v1 = 16 and v3 = 20 swing between
    // 16 and 36. The wave lags by v4 ms for each pixel of position, so neighbouring strips differ.
    const int64_t size = trunc64(static_cast<double>(s.v1 + h3) + h3 * wave(t, p, s.v4, s.v2));
    // The lower bound of 1 is what makes the loops over the strips end, since they advance by this
    // size and v1 may be 0.
    return static_cast<int32_t>(std::clamp<int64_t>(size, 1, INT32_MAX));
}

namespace {
PageBuilder picslicer_builder;

void photo_step(int32_t direction) { picture_step_choice(picslicer_block.photo, picslicer_pictures.size(), direction); }
void copy_colour() { picture_copy_colour(picslicer_block.col_r, picslicer_block.col_g, picslicer_block.col_b); }

// One page, prepared but not bound: its widgets edit the default block itself.
void build_pages(ModuleCall& call) {
    PicslicerState& s = picslicer_block;
    // The faders between the toggle rows and on the last row are one row tall: eight rows
    // would cover the shift faders below them or hang out of the page.
    const PageWidget rows[] = {
        PageFader{1, 0, 4, "size", &s.v1, 1, 320},
        PageFader{6, 0, 4, "sizs", &s.v2, 1, 10000},
        PageFader{11, 0, 4, "siza", &s.v3, 1, 320},
        PageFader{16, 0, 4, "sizm", &s.v4, 0, 4000},
        PageFader{21, 0, 4, "sin1", &s.v5, 1, 20000},
        PageFader{26, 0, 4, "mul1", &s.v6, 1, 4000},
        PageFader{31, 0, 4, "sin2", &s.v7, 1, 20000},
        PageFader{36, 0, 4, "mul2", &s.v8, 1, 4000},
        PageFader{41, 0, 4, "shds", &s.v9, 1, 128},
        PagePair{1, 10, "<<", ">>", photo_step},
        PageToggle{6, 10, "sh", &s.shade},
        PageToggle{12, 10, "H", &s.dir_h},
        PageToggle{16, 10, "V", &s.dir_v},
        PageSlider{23, 10, 8, "pal", &s.photo_alfa, 0, 255},
        PageSlider{34, 10, 4, "sk", &s.skip, 0, 8},
        PageSlider{41, 10, 4, "sa", &s.skip_add, 0, 8},
        PageFader{1, 12, 4, "p x", &s.pos_x, -128, 128},
        PageFader{6, 12, 4, "p y", &s.pos_y, -128, 128},
        PageFader{11, 12, 4, "l x", &s.level_x, -1024, 1024},
        PageFader{16, 12, 4, "l y", &s.level_y, -1024, 1024},
        PageFader{21, 12, 4, "p2x", &s.pos2_x, -128, 128},
        PageFader{26, 12, 4, "p2y", &s.pos2_y, -128, 128},
        PageFader{31, 12, 4, "l2x", &s.level2_x, -1024, 1024},
        PageFader{36, 12, 4, "l2y", &s.level2_y, -1024, 1024},
        PageFader{41, 12, 4, "alfa", &s.overlay_alfa, 0, 255},
        PageToggle{1, 21, "kb", &s.keep_bg},
        PageToggle{7, 21, "3dplane", &s.overlay},
        PageSlider{23, 21, 16, "lvl", &s.levels, 0, 255},
        PageButton{43, 21, "col", copy_colour},
    };
    picslicer_builder.build(picslicer_page, "BLACK", rows, false);
    call.gui_page = &picslicer_page;
}
}  // namespace

namespace {
constexpr PictureSourceCommon<PicslicerState> common = {&picslicer_block, input, save, parse};
}  // namespace

int picslicer_source(int message, ModuleCall* call) {
    auto* state = static_cast<PicslicerState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(picslicer_block); break;
        case MSG_POSTLOAD: scan_cache_pictures("picslicer", picture_is_color, picslicer_pictures); break;
        case MSG_PICTURE_ADDED: take_added_picture(*call, picture_is_color, picslicer_pictures); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        case MSG_OVERLAY:
            // Draws the mesh alone onto the given frame and leaves the strips, the tint and the
            // kept background untouched.
            if (state && state->overlay && call->frame && *call->frame) luma_grid_draw(*call->frame, mesh(*state));
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
