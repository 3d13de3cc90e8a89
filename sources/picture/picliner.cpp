// "picliner": see picliner.h.
#include "sources/picture/picliner.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/image_cache.h"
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

void render(const PiclinerState& s, int slot, uint32_t** frame_pointer) {
    uint32_t* frame = *frame_pointer ? *frame_pointer : frame_current;
    if (!frame) return;
    const int32_t W = screen_width, H = screen_height;
    const size_t frame_bytes = size_t{4} * W * H;
    const Picture* photo = picliner_pictures.at(s.photo);
    if (picliner_pictures.size() == 0 || !photo) {
        std::memset(frame, 0, frame_bytes);
        return;
    }
    const Picture& p = *photo;
    uint32_t* keep = slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr;
    if (s.keep_bg && keep) std::memcpy(frame, keep, frame_bytes);
    const int32_t t = time_now.load();
    const int32_t lines = std::clamp(s.v1, 0, 100000);
    const bool exact = gfx_blend_rows_exact();
    if (s.hor && p.width > 0 && p.height > 0) {
        for (int32_t i = 0, n = line_bound(lines, W); i < n; ++i) {
            const LineLook look = line_look(s, t, i, p);
            const double s3 = picture_time_sine(static_cast<int32_t>(t - int64_t{s.v5} * i), static_cast<int32_t>(period(s.v3)));
            const int64_t drift = (int64_t{t % static_cast<int32_t>(period(s.v2))} * W) / period(s.v2);
            int64_t x = trunc64(static_cast<double>(int64_t{s.v7} * i + s.v6 + drift + s.v4 / 2) + s3 * (s.v4 / 2)) % W;
            if (s.dirh) x = W - 1 - x;
            const int64_t sx = wrap_into(x + look.ox, p.width), sy = wrap_into(look.oy, p.height);
            gfx_blit_alpha_accum(frame, static_cast<int32_t>(x), 0, 1, H, p, static_cast<int32_t>(sx),
                                 static_cast<int32_t>(sy), 1, 0, static_cast<uint8_t>(look.level), exact);
        }
    }
    if (s.ver && p.width > 0 && p.height > 0) {
        for (int32_t i = 0, n = line_bound(lines, H); i < n; ++i) {
            const LineLook look = line_look(s, t, i, p);
            const double s3 = picture_time_sine(static_cast<int32_t>(t - int64_t{s.v5} * i), static_cast<int32_t>(period(s.v3)));
            const int64_t drift = (int64_t{t % static_cast<int32_t>(period(s.v2))} * H) / period(s.v2);
            const int64_t y = trunc64(s.v4 / 2 + s3 * (s.v4 / 2) + static_cast<double>(int64_t{s.v7} * i + s.v6 + drift)) % H;
            const int64_t at_x = look.ox < 0 ? -look.ox : 0, from_x = look.ox < 0 ? 0 : look.ox;
            const int64_t from_y = look.oy + y;
            // The blitter cuts what lies outside the frame or the picture.
            if (at_x > W || from_x > p.width || from_y < INT32_MIN || from_y > p.height) continue;
            gfx_blit_alpha_accum(frame, static_cast<int32_t>(at_x), static_cast<int32_t>(y), W, 11, p,
                                 static_cast<int32_t>(from_x), static_cast<int32_t>(from_y), 1, 0,
                                 static_cast<uint8_t>(look.level), exact);
        }
    }
    if (s.keep_bg && keep) std::memcpy(keep, frame, frame_bytes);
}
}  // namespace

namespace {
PicturePage picliner_builders[2];

void photo_step(int32_t direction) { picture_step_choice(picliner_block.photo, picliner_pictures.size(), direction); }

void build_pages(ModuleCall& call) {
    PiclinerState& s = picliner_block;
    struct Row {
        const char* label;
        int32_t* value;
        int32_t min, max;
    };
    const Row top[12] = {{"cnt", &s.v1, 1, 64},      {"spd", &s.v2, 1, 10000},  {"sin", &s.v3, 1, 20000},
                         {"sam", &s.v4, 0, 640},     {"sml", &s.v5, 0, 2000},   {"x+", &s.v6, 1, 4000},
                         {"x+*", &s.v7, 1, 20000},   {"tps", &s.v8, 1, 20000},  {"pos", &s.v9, 0, 512},
                         {"m", &s.v9_m, 0, 2000},    {"s", &s.v9_s, 1, 20000},  {"a", &s.v9_a, 0, 2000}};
    const Row low[4] = {{"al", &s.v10, 0, 255}, {"at", &s.v11, 1, 20000}, {"aa", &s.v12, 0, 255}, {"mm", &s.v13, 0, 10000}};
    for (int p = 0; p < 2; ++p) {
        PicturePage& b = picliner_builders[p];
        b.begin(picliner_pages[p], "BLACK");
        for (int i = 0; i < 12; ++i) b.fader(1 + 3 * i, 0, 2, top[i].label, top[i].value, top[i].min, top[i].max);
        for (int i = 0; i < 4; ++i) b.fader(1 + 3 * i, 12, 2, low[i].label, low[i].value, low[i].min, low[i].max);
        b.toggle(20, 12, "keep bg", &s.keep_bg);
        b.toggle(20, 14, "hor", &s.hor);
        b.toggle(20, 16, "ver", &s.ver);
        b.toggle(20, 18, "dirH", &s.dirh);
        b.toggle(20, 20, "dirV", &s.dirv);
        b.pair(35, 12, "prev", "next", photo_step);
        b.finish(true);
    }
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
