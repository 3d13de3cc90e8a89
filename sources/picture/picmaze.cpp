// "picmaze": see picmaze.h.
#include "sources/picture/picmaze.h"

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
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "gfx/tables.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"

PicmazeState picmaze_block;
PictureList picmaze_pictures;
GuiWindow picmaze_pages[2];

namespace {
struct Field {
    const char* key;
    int32_t PicmazeState::*field;
    int32_t high;
};
// Save order after pic1 and pic2.
constexpr Field fields[] = {
    {"slides", &PicmazeState::slides, 255}, {"v1", &PicmazeState::v1, 100000},   {"v2", &PicmazeState::v2, 100000},
    {"v3", &PicmazeState::v3, 100000},      {"v4", &PicmazeState::v4, 100000},   {"v5", &PicmazeState::v5, 100000},
    {"v6", &PicmazeState::v6, 100000},      {"v7", &PicmazeState::v7, 100000},   {"v8", &PicmazeState::v8, 100000},
    {"v9", &PicmazeState::v9, 100000},      {"v10", &PicmazeState::v10, 100000}, {"v11", &PicmazeState::v11, 100000},
    {"v12", &PicmazeState::v12, 100000},    {"v13", &PicmazeState::v13, 100000}, {"v14", &PicmazeState::v14, 100000},
    {"v15", &PicmazeState::v15, 100000},    {"v16", &PicmazeState::v16, 100000},
};
static_assert(std::size(fields) == 17);
struct Byte {
    const char* key;
    uint8_t PicmazeState::*byte;
    int32_t PicmazeState::*field;
    int32_t high;
};
constexpr Byte tail[] = {
    {"mid", &PicmazeState::mid, nullptr, 1},         {"skew", &PicmazeState::skew, nullptr, 1},
    {"type", nullptr, &PicmazeState::type, 100000},  {"keep_bg", &PicmazeState::keep_bg, nullptr, 1},
    {"levels", nullptr, &PicmazeState::levels, 255}, {"overlay", &PicmazeState::overlay, nullptr, 1},
    {"col_r", &PicmazeState::col_r, nullptr, 255},   {"col_g", &PicmazeState::col_g, nullptr, 255},
    {"col_b", &PicmazeState::col_b, nullptr, 255},
};
static_assert(std::size(tail) == 9);

int64_t trunc64(double v) {
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}
double wave(int32_t t, int64_t period, int64_t delay) { return picture_time_sine(t - delay, period); }
// r mod n for a divisor that a parameter line may have set to 0 (acts as 1).
int32_t random_below(int32_t n) { return crt_rand() % std::max(n, 1); }

void defaults(PicmazeState& s, int slot) {
    std::memset(&s, 0, sizeof s);
    s.slides = 80, s.v3 = 7, s.v4 = 66, s.v5 = 20, s.v6 = 10, s.v7 = 10000, s.v10 = 1, s.v13 = 70;
    s.v14 = s.v15 = 50000, s.v16 = 128, s.keep_bg = 1, s.levels = 255;
    s.col_r = s.col_g = s.col_b = 255;
    for (PicmazeWalker& w : s.walkers) {
        w.x = crt_rand() % std::max(screen_width, 1);
        w.y = crt_rand() % std::max(screen_height, 1);
        w.dir = crt_rand() % 4;
        w.run_steps = s.v3 + crt_rand() % s.v4;
        w.run_start = -1;
        w.step_ms = s.v5;
        w.length = s.v6;
    }
    if (slot >= 0 && slot < FRAME_SCRATCH_COUNT && frame_scratch[slot])
        std::memset(frame_scratch[slot], 0, size_t{4} * screen_width * screen_height);
}

void new_run(const PicmazeState& s, PicmazeWalker& w, int32_t t) {
    const int32_t W = screen_width, H = screen_height;
    w.run_x = w.x, w.run_y = w.y;
    const int32_t d = (w.dir + crt_rand() % 3) % 4;
    if (w.x == W - 1 && d == 0)
        w.dir = w.x == 0 ? 0 : 1;
    else if (w.x == 0 && d == 1)
        w.dir = 0;
    else if (w.y == 0 && d == 3)
        w.dir = H == 1 ? 3 : 2;
    else if (w.y == H - 1 && d == 2)
        w.dir = 3;
    else
        w.dir = d;
    w.run_steps = s.v3 + random_below(s.v4);
    w.step_ms = s.v5;
    w.run_start = t;
}

void save(const PicmazeState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    put(picture_choice_line("pic1", s.pic1, picmaze_pictures));
    put(picture_choice_line("pic2", s.pic2, picmaze_pictures));
    for (const Field& f : fields) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    for (const Byte& b : tail) put(std::string(b.key) + "," + std::to_string(b.byte ? int32_t{s.*b.byte} : s.*b.field));
}

void parse(PicmazeState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "pic1") s.pic1 = parse_picture_choice(value, picmaze_pictures, s.pic1, "Picmaze: image %s not found");
    if (key == "pic2") s.pic2 = parse_picture_choice(value, picmaze_pictures, s.pic2, "Picmaze: image %s not found");
    for (const Field& f : fields)
        if (key == f.key) s.*f.field = atoi_clamped(value, 0, f.high);
    for (const Byte& b : tail) {
        if (key != b.key) continue;
        const int32_t v = atoi_clamped(value, 0, b.high);
        if (b.byte) s.*b.byte = static_cast<uint8_t>(v);
        else s.*b.field = v;
    }
}

void input(PicmazeState& s, const InputEvent& e) {
    picture_pair_keys(e, picmaze_pictures.size(), s.pic1, s.pic2);
}

int fade_level(const PicmazeState& s, int32_t t) {
    const int64_t half = s.v11 / 2;
    return static_cast<int>(std::clamp<int64_t>(trunc64(s.v12 + half + wave(t, s.v10, 0) * half), 0, 255));
}

void blit(uint32_t* frame, int64_t x, int64_t y, int64_t w, int64_t h, const Picture& p, int64_t sx, int64_t sy,
          bool alpha, int level) {
    if (x > INT32_MAX || y > INT32_MAX || x < INT32_MIN / 2 || y < INT32_MIN / 2 || sx > INT32_MAX || sy > INT32_MAX) return;
    gfx_blit_alpha(frame, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(w),
                   static_cast<int32_t>(h), p, static_cast<int32_t>(sx), static_cast<int32_t>(sy), alpha ? 1 : 0, 0,
                   static_cast<uint8_t>(level));
}

void draw_strips(PicmazeState& s, const Picture& p1, const Picture& p2, uint32_t* frame, int32_t t) {
    const int32_t W = screen_width;
    const int64_t span = std::max<int64_t>(0, int64_t{p1.width} - W), h = span / 2;
    const int64_t X = trunc64(h + h * wave(t, s.v14, 0));
    const int64_t K = s.skew ? (span - X) >> 1 : 0;
    const int a = fade_level(s, t);
    const bool alpha1 = s.pic1 >= 0, alpha2 = s.pic2 >= 0;
    for (int32_t i = 0; i < std::min(s.slides, PICMAZE_WALKERS); ++i) {
        PicmazeWalker& w = s.walkers[i];
        const int64_t j = s.len_jitter != 0 ? crt_rand() % s.len_jitter : 0;
        const int64_t half9 = s.v9 / 2;
        const int64_t L = trunc64(s.v6 + j + half9 + wave(t, s.v7, int64_t{s.v8} * i) * half9);
        w.length = static_cast<int32_t>(std::clamp<int64_t>(L, INT32_MIN, INT32_MAX));
        const int64_t M = s.mid ? L >> 1 : 0;
        const int64_t sx = w.x + X, sy = int64_t{w.y} + 1;
        if (L <= 0) continue;
        if (w.dir == 0 || w.dir == 1) {
            blit(frame, w.x, w.y + K - M, 1, L, p1, sx, sy, alpha1, 255 - a);
            if (a) blit(frame, w.x, w.y + K - M, 1, L, p2, sx, sy, alpha2, a);
        } else {
            blit(frame, w.x - M, w.y, L, 1, p2, sx, sy, alpha2, 255 - a);
            if (a) blit(frame, w.x - M, w.y, L, 1, p1, sx, sy, alpha1, a);
        }
    }
}

int64_t distance(const PicmazeWalker& a, const PicmazeWalker& b) {
    const double dx = double(a.x) - b.x, dy = double(a.y) - b.y;
    return static_cast<int64_t>(std::sqrt(dx * dx + dy * dy));
}

void draw_lines(PicmazeState& s, const Picture& p1, const Picture& p2, uint32_t* frame, int32_t t) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t dw = int64_t{p1.width} - W, dh = int64_t{p1.height} - H;
    const int64_t rx = (int64_t{s.v1} * dw) >> 8, ry = (int64_t{s.v2} * dh) >> 8;
    s.line_off_x = static_cast<int32_t>(trunc64(((dw - rx) >> 1) + rx / 2 + wave(t, s.v14, 0) * (rx / 2)));
    s.line_off_y = static_cast<int32_t>(trunc64(((dh - ry) >> 1) + ry / 2 + wave(t, s.v15, 0) * (ry / 2)));
    const uint8_t colour[3] = {s.col_r, s.col_g, s.col_b};
    const int32_t slides = std::min(s.slides, PICMAZE_WALKERS);
    for (int32_t i = 0; i + 1 < PICMAZE_WALKERS && i < slides; i += 2) {
        const PicmazeWalker &a = s.walkers[i], &b = s.walkers[i + 1];
        const int level = fade_level(s, t);
        s.line_picture = &p1, s.line_choice = s.pic1;
        draw_line_alpha_callback(frame, a.x, a.y, b.x, b.y, picmaze_line_texel, &s, static_cast<uint8_t>(level), 0);
        s.line_picture = &p2, s.line_choice = s.pic2;
        draw_line_alpha_callback(frame, a.x, a.y, b.x, b.y, picmaze_line_texel, &s, static_cast<uint8_t>(255 - level), 0);
        if (!s.overlay) continue;
        const int64_t d = distance(a, b);
        if (d < s.v13)
            draw_line_alpha(frame, W - 1 - a.x, H - 1 - a.y, W - 1 - b.x, H - 1 - b.y, colour,
                            static_cast<uint8_t>(std::clamp<int64_t>(((d >> 1) * s.v16) >> 9, 0, 255)), 0);
    }
    s.line_picture = nullptr;
}

void render(PicmazeState& s, int slot, uint32_t* frame) {
    const int32_t t = time_now.load();
    const size_t frame_bytes = size_t{4} * screen_width * screen_height;
    uint32_t* keep = slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr;
    if (s.keep_bg && keep) std::memcpy(frame, keep, frame_bytes);
    Picture p1, p2;
    if (picture_choice_resolve(slot, s.pic1, picmaze_pictures, &p1) &&
        picture_choice_resolve(slot, s.pic2, picmaze_pictures, &p2) && p1.pixels && p2.pixels) {
        if (s.type == 0) draw_strips(s, p1, p2, frame, t);
        if (s.type == 1 && blend_table) draw_lines(s, p1, p2, frame, t);
    }
    if (s.levels < 255) gfx_frame_tint(frame, uint32_t(s.levels) * 0x010101u);
    if (s.keep_bg && keep) std::memcpy(keep, frame, frame_bytes);
    if (s.overlay && s.type == 0) picmaze_draw_rings(s, frame);
}
}  // namespace

int32_t picmaze_draw_rings(const PicmazeState& s, uint32_t* frame) {
    const uint8_t colour[3] = {s.col_r, s.col_g, s.col_b};
    const int32_t slides = std::min(s.slides, PICMAZE_WALKERS);
    int32_t drawn = 0;
    for (int32_t i = 0; i < slides; ++i)
        for (int32_t j = 0; j < slides; ++j) {
            if (i == j) continue;
            const PicmazeWalker &a = s.walkers[i], &b = s.walkers[j];
            const int64_t d = distance(a, b);
            // A limit above 71 would give negative radii: those rings are left out.
            if (d >= s.v13 || d > 71) continue;
            if (drawn == PICMAZE_RINGS_MAX) return drawn;
            gfx_ring_aa(frame, (a.x + b.x) >> 1, (a.y + b.y) >> 1, static_cast<int32_t>(71 - d), colour,
                        static_cast<int32_t>((2 * d * s.v16) >> 8));
            ++drawn;
        }
    return drawn;
}

void picmaze_walk(PicmazeState& s, int32_t t) {
    const int32_t W = screen_width, H = screen_height;
    for (PicmazeWalker& w : s.walkers) {
        if (w.run_start == -1) w.run_start = t;
        const int64_t e = int64_t{t} - w.run_start;
        const int64_t step = std::max(w.step_ms, 1);  // a parsed 0 acts as 1
        if (e < int64_t{w.run_steps} * step) {
            const int32_t n = static_cast<int32_t>(e / step);
            switch (w.dir) {
                case 0: w.x = w.run_x + n, w.y = w.run_y; break;
                case 1: w.x = w.run_x - n, w.y = w.run_y; break;
                case 2: w.x = w.run_x, w.y = w.run_y + n; break;
                case 3: w.x = w.run_x, w.y = w.run_y - n; break;
                default: break;
            }
            if (w.x >= W) w.x = W - 1;
            else if (w.x <= 0) w.x = 0;
            else if (w.y >= H) w.y = H - 1;
            else if (w.y <= 0) w.y = 0;
            else continue;
        }
        new_run(s, w, t);
    }
}

uint32_t picmaze_line_texel(int32_t, int32_t x, int32_t y, void* user, int32_t level) {
    const auto& s = *static_cast<const PicmazeState*>(user);
    const Picture* p = s.line_picture;
    if (!p || !p->pixels || p->width < 1 || p->height < 1) return 0;
    int64_t u = int64_t{x} + s.line_off_x, w = int64_t{y} + s.line_off_y;
    u = u < 0 ? 0 : u % p->width;
    w = w < 0 ? 0 : w % p->height;
    uint32_t pixel = reinterpret_cast<const uint32_t*>(p->pixels)[w * p->width + u];
    if (s.line_choice < 0) pixel |= 0xFF000000u;
    const uint8_t* row = blend_row(std::clamp(level, 0, 255) / 2);
    return uint32_t(row[pixel & 255]) | uint32_t(row[(pixel >> 8) & 255]) << 8 | uint32_t(row[(pixel >> 16) & 255]) << 16 |
           uint32_t(row[pixel >> 24]) << 24;
}

namespace {
PageBuilder picmaze_builders[2];

void pic1_step(int32_t direction) { picture_step_choice(picmaze_block.pic1, picmaze_pictures.size(), direction); }
void pic2_step(int32_t direction) { picture_step_choice(picmaze_block.pic2, picmaze_pictures.size(), direction); }
void type_step(int32_t direction) { picmaze_block.type = direction == 0 ? 0 : 1; }
void copy_colour() { picture_copy_colour(picmaze_block.col_r, picmaze_block.col_g, picmaze_block.col_b); }

void build_pages(ModuleCall& call) {
    PicmazeState& s = picmaze_block;
    const int32_t last = picmaze_pictures.size() - 1;
    const PageWidget rows[] = {
        PageFader{1, 0, 3, "sl##", &s.slides, 1, 255},
        PageFader{5, 0, 3, "wid", &s.v1, 0, 256},
        PageFader{9, 0, 3, "hei", &s.v2, 0, 256},
        PageFader{13, 0, 3, "siz", &s.v3, 1, 128},
        PageFader{17, 0, 3, "rnd", &s.v4, 1, 256},
        PageFader{21, 0, 3, "spd", &s.v5, 1, 100},
        PageFader{25, 0, 3, "LIN", &s.v6, 1, 800},
        PageFader{29, 0, 3, "rnd", &s.len_jitter, 0, 800},
        PageFader{33, 0, 3, "frq", &s.v7, 1, 30000},
        PageFader{37, 0, 3, "fr*", &s.v8, 0, 1000},
        PageFader{41, 0, 3, "lw+", &s.v9, 1, 128},
        PageFader{1, 13, 3, "asin", &s.v10, 1, 10000},
        PageFader{5, 13, 3, "salf", &s.v11, 0, 256},
        PageFader{9, 13, 3, "alfa", &s.v12, 0, 255},
        PageFader{13, 13, 3, "odis", &s.v13, 1, 512},
        PageFader{17, 13, 3, "wtim", &s.v14, 1, 50000},
        PageFader{21, 13, 3, "htim", &s.v15, 1, 50000},
        PageFader{25, 13, 3, "oalf", &s.v16, 0, 255},
        PageFader{29, 13, 3, "lvl", &s.levels, 0, 255},
        PageToggle{34, 13, "keep bg", &s.keep_bg},
        PageToggle{34, 15, "overlay", &s.overlay},
        PageToggle{34, 17, "mid", &s.mid},
        PageToggle{34, 19, "skew", &s.skew},
        PagePair{1, 10, "prev", "next", pic1_step},
        PageValue{12, 10, "", &s.pic1, -4, last},
        PagePair{1, 11, "prev", "next", pic2_step},
        PageValue{12, 11, "", &s.pic2, -4, last},
        PagePair{22, 10, "fx--", "fx++", type_step},
        PageButton{22, 11, "col", copy_colour},
    };
    for (int p = 0; p < 2; ++p) picmaze_builders[p].build(picmaze_pages[p], "PICMAZE", rows, true);
    call.gui_page = &picmaze_pages[0];
    call.gui_page2 = &picmaze_pages[1];
}
}  // namespace

namespace {
constexpr PictureSourceCommon<PicmazeState> common = {&picmaze_block, input, save, parse};
}  // namespace

int picmaze_source(int message, ModuleCall* call) {
    auto* state = static_cast<PicmazeState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(picmaze_block, call->slot); break;
        case MSG_POSTLOAD: scan_cache_pictures("picmaze", picture_is_color, picmaze_pictures); break;
        case MSG_TICK:
            if (state) picmaze_walk(*state, time_now.load());
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
