// "picwave": see picwave.h.
#include "sources/picture/picwave.h"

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
#include "gfx/raster/raster.h"
#include "sources/page_builder.h"

// Draws two pictures as short one-row segments that overlap, cross-faded and displaced by time
// waves, and edits, saves and restores the settings behind them. picwave_source handles its own
// messages first, then hands every call to picture_source_common, which runs input, save and parse
// and reports the state block. Within a render, draw_segments fills row_x and draw_overlay reads
// it afterwards, so their order matters. The pages and MSG_DEFAULTS write picwave_block, while
// rendering, keys, saving and parsing work on the state the call brings.
PicwaveState picwave_block;
PictureList picwave_pictures;
GuiWindow picwave_pages[2];

namespace {
constexpr double TWO_PI = 6.283185306;

// One saved int32_t setting. save and parse both run through the same rows, so a setting added to
// the table is handled by both. low and high bound parsed text only; the faders carry ranges of
// their own.
struct Field {
    const char* key;
    int32_t PicwaveState::*field;
    int32_t low, high;
};
// v12 has to stay within 0..255 because draw_overlay narrows it to a byte.
constexpr Field fields[] = {
    {"v1", &PicwaveState::v1, 0, 100000},  {"v2", &PicwaveState::v2, 0, 100000},
    {"v3", &PicwaveState::v3, 0, 100000},  {"v4", &PicwaveState::v4, 0, 100000},
    {"v5", &PicwaveState::v5, 0, 100000},  {"v6", &PicwaveState::v6, 0, 100000},
    {"v7", &PicwaveState::v7, 0, 100000},  {"v8", &PicwaveState::v8, 0, 100000},
    {"v9", &PicwaveState::v9, 0, 100000},  {"v10", &PicwaveState::v10, -2000, 2000},
    {"v11", &PicwaveState::v11, 0, 64},    {"v12", &PicwaveState::v12, 0, 255},
    {"v13", &PicwaveState::v13, 0, 128},
};
static_assert(std::size(fields) == 13);
// The one-byte settings need a table of their own, since a pointer to an int32_t member cannot
// address them. Their low bound is 0.
struct Byte {
    const char* key;
    uint8_t PicwaveState::*field;
    int32_t high;
};
constexpr Byte bytes[] = {{"keep_bg", &PicwaveState::keep_bg, 1},
                          {"overlay", &PicwaveState::overlay, 1},
                          {"col_r", &PicwaveState::col_r, 255},
                          {"col_g", &PicwaveState::col_g, 255},
                          {"col_b", &PicwaveState::col_b, 255}};
static_assert(std::size(bytes) == 5);

// Truncates toward zero with a defined result for every double: NaN fails v == v and gives 0, and
// the clamp keeps the value inside int64_t, whose limit is about 9.22e18. Casting a double beyond
// that limit is undefined.
int64_t trunc64(double v) {
    if (!(v == v)) return 0;
    return static_cast<int64_t>(std::clamp(std::trunc(v), -9.0e18, 9.0e18));
}

void defaults(PicwaveState& s) {
    // Clearing first leaves 0 in whatever is not named below, such as both picture choices, v10
    // and overlay.
    std::memset(&s, 0, sizeof s);
    s.v1 = 1000, s.v2 = 5, s.v3 = 10, s.v4 = 10000, s.v5 = 320, s.v6 = 7000, s.v7 = 8000, s.v8 = 8000, s.v9 = 200;
    s.v11 = 16, s.v12 = 255, s.v13 = 16, s.cross_offset = 128;
    s.keep_bg = 1, s.col_r = s.col_g = s.col_b = 255;
}

void save(const PicwaveState& s, const ModuleCall& call) {
    if (!call.save_line) return;
    auto put = [&](const std::string& text) { call.save_line(call.save_context, text.c_str()); };
    put(picture_choice_line("pic1", s.pic1, picwave_pictures));
    put(picture_choice_line("pic2", s.pic2, picwave_pictures));
    for (const Field& f : fields) put(std::string(f.key) + "," + std::to_string(s.*f.field));
    for (const Byte& b : bytes) put(std::string(b.key) + "," + std::to_string(s.*b.field));
}

// A null line is read as empty text, and a key found in no table changes nothing.
void parse(PicwaveState& s, const char* text) {
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    if (key == "pic1") s.pic1 = parse_picture_choice(value, picwave_pictures, s.pic1, "Picwave: image %s not found");
    if (key == "pic2") s.pic2 = parse_picture_choice(value, picwave_pictures, s.pic2, "Picwave: image %s not found");
    for (const Field& f : fields)
        if (key == f.key) s.*f.field = atoi_clamped(value, f.low, f.high);
    for (const Byte& b : bytes)
        if (key == b.key) s.*b.field = static_cast<uint8_t>(atoi_clamped(value, 0, b.high));
}

void input(PicwaveState& s, const InputEvent& e) {
    picture_pair_keys(e, picwave_pictures.size(), s.pic1, s.pic2);
}

// wave(p, s) at time t.
double wave(int32_t t, int64_t period, int64_t shift) { return picture_time_sine(t - shift, period); }

// Walks along the width of picture 1, row after row from the top: r is the end of the current
// segment, m its start and y its row, while t1 and t2 shift the vertical and length waves further
// with each segment. Capping H at PICWAVE_ROWS keeps y inside row_x.
void draw_segments(PicwaveState& s, const Picture& p1, const Picture& p2, bool alpha1, bool alpha2, uint32_t* frame) {
    const int32_t t = time_now.load();
    const int32_t H = std::min(screen_height, PICWAVE_ROWS);
    const int64_t w1 = p1.width;
    if (w1 <= 0) return;
    const int64_t dh = std::max<int64_t>(0, int64_t{p2.height} - screen_height);
    // A quarter of the height by which picture 2 exceeds the screen. Two waves of -1..1 around 2 *
    // q then reach from 0 to 4 * q: a height of 1000 on a 600-row screen gives q = 100 and a
    // displacement of 0..400 rows.
    const int64_t q = (dh / 2) / 2;
    // Rebuilt for each walk, so a row on which no segment lands stays at 0.
    std::fill(std::begin(s.row_x), std::end(s.row_x), 0);
    int64_t r = 0, m = 0, y = 0, t1 = 0, t2 = 0;
    const int64_t half5 = s.v5 / 2;
    // The walk ends when the segment end stops moving (a small v5, a still wave); bounded so
    // that it always ends, by far more segments than a moving walk takes.
    const int64_t max_segments = (w1 + 1) * (int64_t{H} + 1) + 1;
    const int64_t sway = trunc64(s.v9 * wave(t, s.v6, 0));
    const int64_t fade = trunc64(100 + 100 * wave(t, s.v1, 0));
    for (int64_t n = 0; n < max_segments; ++n) {
        // The end moves on by 0 to twice half5: with v5 = 320 that is between 0 and 320 pixels.
        r = trunc64(static_cast<double>(r + half5) + wave(t, s.v4, t1) * half5);
        if (r >= w1) {
            // An end past the right edge of picture 1 carries over into the rows below: with w1 =
            // 640, r = 1300 moves y down 2 rows and leaves r = 20.
            const int64_t k = r / w1;
            y += k;
            r -= k * w1;
        }
        if (y >= H) break;
        const int64_t a = (t % 100) + 3 * y;
        const double ripple = 27 + 27 * std::sin(static_cast<double>(static_cast<float>(a)) * TWO_PI / 100 + 3.0 * y);
        // fade runs over 0..200 and ripple over 0..54, so the sum can pass 255 and needs the
        // clamp: 100 + 27 + 128 already gives 255. Picture 2 is drawn with c and picture 1 with
        // 255 - c, so the two amounts add up to 255.
        const int c = static_cast<int>(std::clamp<int64_t>(trunc64(fade + ripple) + s.cross_offset, 0, 255));
        // Averages the stored value with this segment's swayed start, so the last segment of a row
        // weighs most: from 0, a start of 40 with a sway of 10 stores 25.
        s.row_x[y] = static_cast<int32_t>((m + s.row_x[y] + sway) >> 1);
        const int64_t sy = trunc64(y + 2 * q + (wave(t, s.v7, t1) + wave(t, s.v8, t2)) * q);
        const int64_t length = r - m + 1;
        const int64_t at_x = m + sway;
        // Skips segments lying wholly left or right of the frame, and source rows that are
        // negative or too large for the cast to int32_t.
        if (at_x > -length && at_x < screen_width && sy >= 0 && sy < INT32_MAX) {
            gfx_blit_alpha(frame, static_cast<int32_t>(at_x), static_cast<int32_t>(y), static_cast<int32_t>(length), 1, p2,
                           static_cast<int32_t>(m), static_cast<int32_t>(sy), alpha2, 0, static_cast<uint8_t>(c));
            gfx_blit_alpha(frame, static_cast<int32_t>(at_x), static_cast<int32_t>(y), static_cast<int32_t>(length), 1, p1,
                           static_cast<int32_t>(m), static_cast<int32_t>(sy), alpha1, 0, static_cast<uint8_t>(255 - c));
        }
        t1 += s.v2;
        t2 += s.v3;
        // The next segment starts 20 pixels before this one ends, so an end at 300 gives a start
        // at 280; near the left edge it is held at 0.
        m = std::max<int64_t>(r - 20, 0);
    }
}

// v11 is both the number of polylines and the row step between their points: with n = 16 the
// points lie at y = 8, 24, 40 and so on. Polyline i reads row_x i rows further down, wrapped at H.
void draw_overlay(const PicwaveState& s, uint32_t* frame) {
    const int32_t n = s.v11;
    const int32_t H = std::min(screen_height, PICWAVE_ROWS);
    if (!s.overlay || n <= 0 || H <= 0) return;
    const uint8_t colour[3] = {s.col_r, s.col_g, s.col_b};
    for (int32_t i = 0; i < n; ++i) {
        int32_t px = 0, py = 0;
        for (int32_t yy = 0; yy < H; yy += n) {
            const int32_t x = s.v10 + i * s.v13 + s.row_x[(i + yy) % H], y = yy + (n >> 1);
            // The first point only sets px and py, as a line needs two.
            if (yy > 0) draw_line_alpha(frame, px, py, x, y, colour, static_cast<uint8_t>(s.v12), 0);
            px = x, py = y;
        }
    }
}

void render(PicwaveState& s, int slot, uint32_t* frame) {
    const size_t frame_bytes = size_t{4} * screen_width * screen_height;
    uint32_t* keep = slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr;
    if (s.keep_bg && keep) std::memcpy(frame, keep, frame_bytes);
    Picture p1, p2;
    // If either picture fails to resolve, no segments are drawn and row_x keeps the values of the
    // last walk. The alpha flags are set for list pictures only, not for live channels.
    if (picture_choice_resolve(slot, s.pic1, picwave_pictures, &p1) &&
        picture_choice_resolve(slot, s.pic2, picwave_pictures, &p2) && p1.pixels && p2.pixels)
        draw_segments(s, p1, p2, s.pic1 >= 0, s.pic2 >= 0, frame);
    // Stored before the overlay is drawn, so the next frame builds on the segments alone and the
    // polylines leave no trail.
    if (s.keep_bg && keep) std::memcpy(keep, frame, frame_bytes);
    draw_overlay(s, frame);
}
}  // namespace

namespace {
PageBuilder picwave_builders[2];

void pic1_step(int32_t direction) { picture_step_choice(picwave_block.pic1, picwave_pictures.size(), direction); }
void pic2_step(int32_t direction) { picture_step_choice(picwave_block.pic2, picwave_pictures.size(), direction); }
void copy_colour() { picture_copy_colour(picwave_block.col_r, picwave_block.col_g, picwave_block.col_b); }

void build_pages(ModuleCall& call) {
    PicwaveState& s = picwave_block;
    // With an empty list this is -1, which leaves just the live channels -4..-1 in the range of
    // the two value widgets.
    const int32_t last = picwave_pictures.size() - 1;
    const PageWidget rows[] = {
        PageFader{1, 0, 4, " v1", &s.v1, 1, 5000},
        PageFader{6, 0, 4, " v2", &s.v2, 1, 50},
        PageFader{11, 0, 4, " v3", &s.v3, 0, 255},
        PageFader{16, 0, 4, " v4", &s.v4, 1, 20000},
        PageFader{21, 0, 4, " v5", &s.v5, 64, 2048},
        PageFader{26, 0, 4, " v6", &s.v6, 1, 20000},
        PageFader{31, 0, 4, " v7", &s.v7, 1, 20000},
        PageFader{36, 0, 4, " v8", &s.v8, 1, 20000},
        PageFader{41, 0, 4, " v9", &s.v9, 0, 400},
        PageFader{1, 12, 4, "cros", &s.cross_offset, 0, 255},
        PageFader{6, 12, 4, "shft", &s.v10, -2000, 2000},
        PageFader{11, 12, 4, "hop", &s.v11, 0, 64},
        PageFader{16, 12, 4, "alfa", &s.v12, 0, 255},
        PageFader{21, 12, 4, "xmul", &s.v13, 0, 255},
        PageToggle{30, 12, "keep bg", &s.keep_bg},
        PageToggle{30, 14, "overlay", &s.overlay},
        PagePair{1, 10, "prev", "next", pic1_step},
        PageValue{12, 10, "", &s.pic1, -4, last},
        PagePair{20, 10, "prev", "next", pic2_step},
        PageValue{31, 10, "", &s.pic2, -4, last},
        PageButton{40, 10, "col", copy_colour},
    };
    for (int p = 0; p < 2; ++p) picwave_builders[p].build(picwave_pages[p], "PICWAVE", rows, true);
    call.gui_page = &picwave_pages[0];
    call.gui_page2 = &picwave_pages[1];
}
}  // namespace

namespace {
constexpr PictureSourceCommon<PicwaveState> common = {&picwave_block, input, save, parse};
}  // namespace

int picwave_source(int message, ModuleCall* call) {
    auto* state = static_cast<PicwaveState*>(call->state);
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(picwave_block); break;
        case MSG_POSTLOAD: scan_cache_pictures("picwave", picture_is_color, picwave_pictures); break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        default: break;
    }
    return picture_source_common(message, call, common);
}
