// "picliner": see picliner.h.
#include "sources/picture/picliner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/image_cache.h"
#include "mixer/mixer.h"
#include "sources/page_builder.h"

PiclinerState picliner_block;
PictureList picliner_pictures;
GuiWindow picliner_pages[2];

namespace {
constexpr PictureListFile list_file = {"picliner", "picliner_list", "picliner", "picliner error access %s",
                                       "picliner error load %s", true};

struct Field {
    const char* key;
    int32_t PiclinerState::*field;
};
constexpr Field fields[] = {
    {"v1", &PiclinerState::v1},     {"v2", &PiclinerState::v2},     {"v3", &PiclinerState::v3},
    {"v4", &PiclinerState::v4},     {"v5", &PiclinerState::v5},     {"v6", &PiclinerState::v6},
    {"v7", &PiclinerState::v7},     {"v8", &PiclinerState::v8},     {"v9", &PiclinerState::v9},
    {"v9_m", &PiclinerState::v9_m}, {"v9_s", &PiclinerState::v9_s}, {"v9_a", &PiclinerState::v9_a},
    {"v10", &PiclinerState::v10},   {"v11", &PiclinerState::v11},   {"v12", &PiclinerState::v12},
    {"v13", &PiclinerState::v13},
};
static_assert(std::size(fields) == 16);
struct Flag {
    const char* key;
    uint8_t PiclinerState::*field;
};
constexpr Flag flags[] = {{"hor", &PiclinerState::hor},
                          {"ver", &PiclinerState::ver},
                          {"dirh", &PiclinerState::dirh},
                          {"dirv", &PiclinerState::dirv}};
static_assert(std::size(flags) == 4);

int64_t trunc64(double v) {
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}
// A period of 0 acts as 1 (the value stays as parsed).
int64_t period(int32_t p) { return p < 1 ? 1 : p; }
// v brought into 0..n-1 by whole turns of n.
int64_t wrap_into(int64_t v, int64_t n) {
    v %= n;
    return v < 0 ? v + n : v;
}

// Lines drawn a frame: at most one per frame column (columns) or frame row (bands). More
// lines blend again over places already drawn, so they are not invisible, but at the parser's
// top count a frame took seconds; at the bound it takes a few frames' time. The count itself
// stays as parsed and saved.
int32_t line_bound(int32_t lines, int32_t places) { return std::min(lines, std::max(places, 0)); }

void defaults(PiclinerState& s) {
    s = PiclinerState{};
    s.v1 = 16, s.v2 = 1000, s.v3 = 1, s.v4 = 200, s.v8 = 1, s.v9_s = 1, s.v10 = 255, s.v11 = 1000, s.v12 = 128;
    s.keep_bg = 1, s.hor = 1;
}

void save(const PiclinerState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    for (const Field& f : fields) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    const Picture* p = picliner_pictures.at(s.photo);
    put(std::string("photo,") + (p ? img_cache_name_of(p) : "unknown"));
    for (const Flag& f : flags) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    put("keep_bg," + std::to_string(s.keep_bg));
}

void parse_photo(PiclinerState& s, const std::string& value) {
    const int32_t count = picliner_pictures.size();
    if (const Picture* p = img_cache_find(value.c_str())) {
        for (int32_t i = 0; i < count; ++i)
            if (picliner_pictures.pictures[i] == p) {
                s.photo = i;
                break;
            }
        return;
    }
    log_printf("Picliner: image %s not found", value.c_str());
    const int32_t index = std::atoi(value.c_str());
    if (index >= 0 && index < count) s.photo = index;
}

void parse(PiclinerState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "photo") return parse_photo(s, value);
    if (key == "keep_bg") s.keep_bg = static_cast<uint8_t>(atoi_clamped(value, 0, 1));
    for (const Field& f : fields)
        if (key == f.key) s.*f.field = atoi_clamped(value, 0, 100000);
    for (const Flag& f : flags)
        if (key == f.key) s.*f.field = static_cast<uint8_t>(atoi_clamped(value, 0, 100000));
}

void input(PiclinerState& s, const InputEvent& e) {
    const int32_t count = picliner_pictures.size();
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl || count == 0) return;
    if (e.key == 'Q') s.photo = s.photo - 1 < 0 ? count - 1 : s.photo - 1;
    if (e.key == 'W') s.photo = s.photo + 1 >= count ? 0 : s.photo + 1;
}

// One line's read offset and opacity (the shared sub-steps of columns and bands).
struct LineLook {
    int64_t ox, oy;
    int level;
};
LineLook line_look(const PiclinerState& s, int32_t t, int32_t i, const Picture& p) {
    const int32_t W = screen_width, H = screen_height;
    const int64_t a = s.v9_a / 2;
    const double s1 = picture_time_sine(t, static_cast<int32_t>(period(s.v9_s)));
    const int64_t k = s.v9_m + trunc64(a + s1 * a);
    const double s2 = picture_time_sine(static_cast<int32_t>(t - k * i), static_cast<int32_t>(period(s.v8)));
    LineLook look{0, 0, 0};
    if (p.width == W) {
        const int64_t o = ((int64_t{s.v9} * (p.height - H)) / 512) / 2;
        look.oy = trunc64(o + s2 * o);
    } else {
        const int64_t o = ((int64_t{p.width - W} * s.v9) / 512) / 2;
        look.ox = trunc64(o + s2 * o);
    }
    const double s4 = picture_time_sine(static_cast<int32_t>(t - int64_t{i} * s.v13), static_cast<int32_t>(period(s.v11)));
    look.level = static_cast<int>(std::clamp<int64_t>(trunc64(s.v10 + s.v12 / 2 + s4 * (s.v12 / 2)), 0, 255));
    return look;
}

// One line's blit: where it lands in the frame, where it reads the picture, its opacity.
using LineBlit = GfxAccumLine;

// The frame's lines at time t, in the order they blend: the columns, then the bands.
void plan_lines(const PiclinerState& s, int32_t t, const Picture& p, std::vector<LineBlit>& out) {
    out.clear();
    if (p.width <= 0 || p.height <= 0) return;
    const int32_t W = screen_width, H = screen_height;
    const int32_t lines = std::clamp(s.v1, 0, 100000);
    if (s.hor) {
        for (int32_t i = 0, n = line_bound(lines, W); i < n; ++i) {
            const LineLook look = line_look(s, t, i, p);
            const double s3 = picture_time_sine(static_cast<int32_t>(t - int64_t{s.v5} * i), static_cast<int32_t>(period(s.v3)));
            const int64_t drift = (int64_t{t % static_cast<int32_t>(period(s.v2))} * W) / period(s.v2);
            int64_t x = trunc64(static_cast<double>(int64_t{s.v7} * i + s.v6 + drift + s.v4 / 2) + s3 * (s.v4 / 2)) % W;
            if (s.dirh) x = W - 1 - x;
            const int64_t sx = wrap_into(x + look.ox, p.width), sy = wrap_into(look.oy, p.height);
            out.push_back({static_cast<int32_t>(x), 0, 1, H, static_cast<int32_t>(sx), static_cast<int32_t>(sy),
                           static_cast<uint8_t>(look.level)});
        }
    }
    if (s.ver) {
        for (int32_t i = 0, n = line_bound(lines, H); i < n; ++i) {
            const LineLook look = line_look(s, t, i, p);
            const double s3 = picture_time_sine(static_cast<int32_t>(t - int64_t{s.v5} * i), static_cast<int32_t>(period(s.v3)));
            const int64_t drift = (int64_t{t % static_cast<int32_t>(period(s.v2))} * H) / period(s.v2);
            const int64_t y = trunc64(s.v4 / 2 + s3 * (s.v4 / 2) + static_cast<double>(int64_t{s.v7} * i + s.v6 + drift)) % H;
            const int64_t at_x = look.ox < 0 ? -look.ox : 0, from_x = look.ox < 0 ? 0 : look.ox;
            const int64_t from_y = look.oy + y;
            // The blitter cuts what lies outside the frame or the picture.
            if (at_x > W || from_x > p.width || from_y < INT32_MIN || from_y > p.height) continue;
            out.push_back({static_cast<int32_t>(at_x), static_cast<int32_t>(y), W, 11, static_cast<int32_t>(from_x),
                           static_cast<int32_t>(from_y), static_cast<uint8_t>(look.level)});
        }
    }
}

// The lines [from, to) over the frame's part [x0, x1) x [y0, y1), in order.
void draw_part(uint32_t* frame, const LineBlit* from, const LineBlit* to, const Picture& p, bool exact, int32_t x0,
               int32_t y0, int32_t x1, int32_t y1) {
    for (const LineBlit* l = from; l != to; ++l)
        gfx_blit_alpha_accum_part(frame, l->x, l->y, l->w, l->h, p, l->sx, l->sy, 1, 0, l->level, exact, x0, y0, x1, y1);
}

// Piece k of n over [0, count), its bounds on whole groups of eight.
int32_t piece_bound(int32_t count, int32_t k, int32_t n) {
    if (k >= n) return count;
    return static_cast<int32_t>(int64_t{count} * k / n / 8 * 8);
}

// The frame cut into tiles of about equal work for the render threads: rows in ranges of whole
// eight-row groups (a one-pixel column blends eight rows at a time), and where one group holds
// more than a tile's share (every line on one place) its ranges cut into strips of columns too.
// The bytes do not depend on the cut: every tile blends all of its lines in order.
struct Tiles {
    static constexpr int32_t MAX = 64;
    int32_t rows[MAX + 1];  // row range r is [rows[r], rows[r + 1])
    int32_t ranges = 1, strips = 1;
};
Tiles plan_tiles(const std::vector<LineBlit>& lines, int32_t W, int32_t H, int32_t pieces) {
    Tiles t;
    pieces = std::clamp(pieces, 1, Tiles::MAX);
    const int32_t groups = (H + 7) / 8;
    // Work per group of rows: the pixels of every line there (an estimate; the blitter clips).
    thread_local std::vector<int64_t> work;
    work.assign(size_t(groups) + 1, 0);
    for (const LineBlit& l : lines) {
        const int64_t top = std::clamp<int64_t>(l.y, 0, H),
                      bottom = std::clamp<int64_t>(int64_t{l.y} + l.h, 0, H);
        const int64_t width =
            std::clamp<int64_t>(std::min<int64_t>(int64_t{l.x} + l.w, W) - std::max(l.x, 0), 0, W);
        for (int64_t y = top; y < bottom;) {
            const int64_t g = y / 8, end = std::min(bottom, g * 8 + 8);
            work[size_t(g)] += (end - y) * width;
            y = end;
        }
    }
    int64_t total = 0, most = 0;
    for (int32_t g = 0; g < groups; ++g) total += work[size_t(g)], most = std::max(most, work[size_t(g)]);
    const int64_t share = total / pieces;
    if (share > 0)
        t.strips = static_cast<int32_t>(
            std::clamp<int64_t>((most + share - 1) / share, 1, std::min(pieces, (W + 7) / 8)));
    t.ranges = std::clamp(pieces / t.strips, 1, groups);
    t.rows[0] = 0;
    int64_t sum = 0;
    int32_t g = 0;
    for (int32_t r = 1; r < t.ranges; ++r) {
        // The first group boundary with at least r ranges' share above it; uniform without work.
        const int64_t want = total * r / t.ranges;
        if (total == 0) {
            t.rows[r] = std::min(H, int32_t(int64_t{groups} * r / t.ranges) * 8);
            continue;
        }
        while (g < groups && sum + work[size_t(g)] <= want) sum += work[size_t(g++)];
        t.rows[r] = std::min(H, std::max(g * 8, t.rows[r - 1]));
    }
    t.rows[t.ranges] = H;
    return t;
}

void render(const PiclinerState& s, int slot, uint32_t** frame_pointer) {
    uint32_t* frame = *frame_pointer ? *frame_pointer : frame_current;
    if (!frame) return;
    const Picture* photo = picliner_pictures.at(s.photo);
    if (picliner_pictures.size() == 0 || !photo) {
        std::memset(frame, 0, size_t{4} * screen_width * screen_height);
        return;
    }
    uint32_t* keep = slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr;
    picliner_draw(s, time_now.load(), *photo, frame, s.keep_bg ? keep : nullptr, PICLINER_PIECES);
}
}  // namespace

void picliner_draw(const PiclinerState& s, int32_t t, const Picture& p, uint32_t* frame, uint32_t* keep,
                   int32_t pieces) {
    const int32_t W = screen_width, H = screen_height;
    if (W <= 0 || H <= 0) return;
    const size_t pixels = static_cast<size_t>(W) * static_cast<size_t>(H);
    // Kept from one frame to the next so that the plan costs no allocation; each rendering
    // thread has its own, and the pieces only read it.
    thread_local std::vector<LineBlit> lines;
    plan_lines(s, t, p, lines);
    const bool exact = gfx_blend_rows_exact();
    const LineBlit* first = lines.data();
    const LineBlit* last = first + lines.size();
    if (pieces <= 0) {
        if (keep) std::memcpy(frame, keep, pixels * 4);
        draw_part(frame, first, last, p, exact, 0, 0, W, H);
        if (keep) std::memcpy(keep, frame, pixels * 4);
        return;
    }
    // Each tile blends its lines in order with the background taken from `keep` first and
    // given back after, so that tiles are independent: one hand-over a frame.
    const Tiles tiles = plan_tiles(lines, W, H, pieces);
    struct Job {
        uint32_t *frame, *keep;
        const LineBlit* first;
        size_t count;
        const Picture* p;
        const Tiles* tiles;
        bool exact;
        int32_t width;
    } job{frame, keep, first, size_t(last - first), &p, &tiles, exact, W};
    mixer_slices(
        tiles.ranges * tiles.strips,
        [](void* c, int32_t piece, int32_t) {
            const Job& j = *static_cast<const Job*>(c);
            const Tiles& t = *j.tiles;
            const int32_t range = piece / t.strips, strip = piece % t.strips;
            const int32_t y0 = t.rows[range], y1 = t.rows[range + 1];
            const int32_t x0 = piece_bound(j.width, strip, t.strips),
                          x1 = piece_bound(j.width, strip + 1, t.strips);
            if (y0 >= y1 || x0 >= x1) return;
            const size_t span = size_t(x1 - x0) * 4;
            if (j.keep)
                for (int32_t y = y0; y < y1; ++y) {
                    const size_t at = size_t(j.width) * size_t(y) + size_t(x0);
                    std::memcpy(j.frame + at, j.keep + at, span);
                }
            gfx_blit_alpha_accum_lines_part(j.frame, j.first, j.count, *j.p, j.exact, x0, y0, x1, y1);
            if (j.keep)
                for (int32_t y = y0; y < y1; ++y) {
                    const size_t at = size_t(j.width) * size_t(y) + size_t(x0);
                    std::memcpy(j.keep + at, j.frame + at, span);
                }
        },
        &job);
}

namespace {
PageBuilder picliner_builders[2];

void photo_step(int32_t direction) { picture_step_choice(picliner_block.photo, picliner_pictures.size(), direction); }

void build_pages(ModuleCall& call) {
    PiclinerState& s = picliner_block;
    const PageWidget rows[] = {
        PageFader{1, 0, 2, "cnt", &s.v1, 1, 64},
        PageFader{4, 0, 2, "spd", &s.v2, 1, 10000},
        PageFader{7, 0, 2, "sin", &s.v3, 1, 20000},
        PageFader{10, 0, 2, "sam", &s.v4, 0, 640},
        PageFader{13, 0, 2, "sml", &s.v5, 0, 2000},
        PageFader{16, 0, 2, "x+", &s.v6, 1, 4000},
        PageFader{19, 0, 2, "x+*", &s.v7, 1, 20000},
        PageFader{22, 0, 2, "tps", &s.v8, 1, 20000},
        PageFader{25, 0, 2, "pos", &s.v9, 0, 512},
        PageFader{28, 0, 2, "m", &s.v9_m, 0, 2000},
        PageFader{31, 0, 2, "s", &s.v9_s, 1, 20000},
        PageFader{34, 0, 2, "a", &s.v9_a, 0, 2000},
        PageFader{1, 12, 2, "al", &s.v10, 0, 255},
        PageFader{4, 12, 2, "at", &s.v11, 1, 20000},
        PageFader{7, 12, 2, "aa", &s.v12, 0, 255},
        PageFader{10, 12, 2, "mm", &s.v13, 0, 10000},
        PageToggle{20, 12, "keep bg", &s.keep_bg},
        PageToggle{20, 14, "hor", &s.hor},
        PageToggle{20, 16, "ver", &s.ver},
        PageToggle{20, 18, "dirH", &s.dirh},
        PageToggle{20, 20, "dirV", &s.dirv},
        PagePair{35, 12, "prev", "next", photo_step},
    };
    for (int p = 0; p < 2; ++p) picliner_builders[p].build(picliner_pages[p], "BLACK", rows, true);
    call.gui_page = &picliner_pages[0];
    call.gui_page2 = &picliner_pages[1];
}
}  // namespace

namespace {
constexpr PictureSourceCommon<PiclinerState> common = {&picliner_block, input, save, parse};
}  // namespace

int picliner_source(int message, ModuleCall* call) {
    auto* state = static_cast<PiclinerState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_LOAD: load_picture_list(list_file, nullptr, picliner_pictures); break;
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(picliner_block); break;
        case MSG_RENDER:
            if (state && call->frame) render(*state, call->slot, call->frame);
            break;
        case MSG_POSTLOAD: scan_cache_pictures("picliner", picture_is_color, picliner_pictures); break;
        case MSG_PICTURE_ADDED: take_added_picture(*call, picture_is_color, picliner_pictures); break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
