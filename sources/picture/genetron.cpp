// "genetron": see genetron.h.
#include "sources/picture/genetron.h"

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
#include "gfx/curves.h"
#include "gfx/frame_ops.h"
#include "platform/crt_rand.h"
#include "sources/page_builder.h"
#include "sources/param_rows.h"

// Draws a moving pattern in which the colour bytes of one picture place, turn, size and colour
// filled boxes, and each box trails a row of squares cut from a second picture. Messages enter at
// the bottom: the default block is set up, edited by the pages and written out as parameter lines,
// while ticks and renders work on the state handed in with the call. A render prepares the
// background, resolves both pictures and runs one of three drawing types, which share the same
// rotation, box and row helpers. Both pictures must have the screen's size, because offsets
// computed from the screen index straight into their bytes.
GenetronState genetron_block;
PictureList genetron_pictures;
GuiWindow genetron_pages[2];

namespace {
using Row = ParamRow<GenetronState>;
constexpr ParamRead CLAMP = ParamRead::clamped;
// Save order: these after the two pictures, then pos_x and pos_y, then `tail`.
constexpr Row head[] = {
    {"keep_bg", nullptr, &GenetronState::keep_bg, CLAMP, 0, 1},
    {"clear_bg", nullptr, &GenetronState::clear_bg, CLAMP, 0, 1},
    {"size_x", &GenetronState::size_x, nullptr, CLAMP, 1, 512},
    {"size_y", &GenetronState::size_y, nullptr, CLAMP, 1, 512},
    {"len_x", &GenetronState::len_x, nullptr, CLAMP, 1, 64},
    {"len_y", &GenetronState::len_y, nullptr, CLAMP, 1, 32},
    {"type", &GenetronState::type, nullptr, CLAMP, 0, 2},
    {"alfa", &GenetronState::alfa, nullptr, CLAMP, 0, 255},
    {"cross_x", &GenetronState::cross_x, nullptr, CLAMP, -512, 512},
    {"cross_y", &GenetronState::cross_y, nullptr, CLAMP, -512, 512},
    {"row_len", &GenetronState::row_len, nullptr, CLAMP, 1, 256},
    {"row_wid", &GenetronState::row_wid, nullptr, CLAMP, 1, 64},
    {"cross2_x", &GenetronState::cross2_x, nullptr, CLAMP, -512, 512},
    {"cross2_y", &GenetronState::cross2_y, nullptr, CLAMP, -512, 512},
    {"cross3_x", &GenetronState::cross3_x, nullptr, CLAMP, -512, 512},
    {"cross3_y", &GenetronState::cross3_y, nullptr, CLAMP, -512, 512},
    {"pos_xspeed", &GenetronState::pos_xspeed, nullptr, CLAMP, -512, 512},
    {"pos_yspeed", &GenetronState::pos_yspeed, nullptr, CLAMP, -512, 512},
    {"scale", &GenetronState::scale, nullptr, CLAMP, 0, 1024},
};
// Adding or dropping a row changes the saved format, so the count here has to be changed along
// with it.
static_assert(std::size(head) == 19);
constexpr Row tail[] = {
    {"rot_time1", &GenetronState::rot_time1, nullptr, CLAMP, 250, 40000},
    {"rot_time2", &GenetronState::rot_time2, nullptr, CLAMP, 250, 40000},
    {"rot_time3", &GenetronState::rot_time3, nullptr, CLAMP, 250, 40000},
    {"rot_ang1", &GenetronState::rot_ang1, nullptr, CLAMP, -256, 256},
    {"rot_ang2", &GenetronState::rot_ang2, nullptr, CLAMP, -256, 256},
    {"rot_ang3", &GenetronState::rot_ang3, nullptr, CLAMP, -256, 256},
    {"rot_zrnd", &GenetronState::rot_zrnd, nullptr, CLAMP, 1, 512},
    {"rot_zpos", &GenetronState::rot_zpos, nullptr, CLAMP, 0, 256},
    {"col_r", &GenetronState::col_r, nullptr, CLAMP, 0, 255},
    {"col_g", &GenetronState::col_g, nullptr, CLAMP, 0, 255},
    {"col_b", &GenetronState::col_b, nullptr, CLAMP, 0, 255},
};
static_assert(std::size(tail) == 11);

constexpr double TURN_512 = 0.01227184630078125;  // 6.283185306 / 512

// Toward zero, held to the int32 range (drifted points on a small screen can run far).
int64_t trunc_held(double v) {
    // Only NaN differs from itself. It has to be caught first, since clamping lets it through and
    // converting it to an integer is undefined.
    if (!(v == v)) return 0;
    // The clamp comes before the cast because converting a double outside the integer's range is
    // undefined.
    return static_cast<int64_t>(std::clamp(std::trunc(v), -2147483648.0, 2147483647.0));
}
// Plain % takes the sign of the left operand, so -3 % 640 is -3; adding n gives 637, a usable
// column. n must be positive.
int64_t floor_mod(int64_t v, int64_t n) {
    v %= n;
    return v < 0 ? v + n : v;
}

// Resets the whole block first, so fields not named below return to their initial values. The
// points are scattered at random and are not among the saved lines.
void defaults(GenetronState& s) {
    s = GenetronState{};
    s.rot_time1 = s.rot_time2 = s.rot_time3 = 10000;
    s.rot_zrnd = 256, s.rot_zpos = 128;
    s.len_x = 12, s.len_y = 6;
    s.size_x = s.size_y = 32;
    s.row_len = s.row_wid = 32;
    s.cross3_x = 512;
    s.pos_xspeed = s.pos_yspeed = 8;
    s.scale = 256, s.alfa = 128;
    s.clear_bg = s.keep_bg = 1;
    // At least 1, so that the remainders below never divide by zero while the screen has no size.
    const int32_t w = std::max(screen_width, 1), h = std::max(screen_height, 1);
    for (GenetronPoint& p : s.points) {
        p.x = static_cast<float>(crt_rand() % w);
        p.y = static_cast<float>(crt_rand() % h);
    }
}

// The position is written in whole pixels: 12.75 is saved as 12.
void save(const GenetronState& s, const ModuleCall& call) {
    param_save_line(call, picture_choice_line("pic1", s.pic1, genetron_pictures));
    param_save_line(call, picture_choice_line("pic2", s.pic2, genetron_pictures));
    for (const Row& row : head) param_save_line(call, param_row_line(s, row));
    param_save_line(call, "pos_x," + std::to_string(trunc_held(s.pos_x)));
    param_save_line(call, "pos_y," + std::to_string(trunc_held(s.pos_y)));
    for (const Row& row : tail) param_save_line(call, param_row_line(s, row));
}

// Handles one line. The key is compared with each name in turn, so lines may come in any order and
// an unknown key changes nothing here. Picture names are looked up in genetron_pictures, which
// therefore has to be filled beforehand.
void parse(GenetronState& s, const char* text) {
    // Building a string from a null pointer is undefined, so null is read as an empty line.
    const std::string line = text ? text : "";
    const std::string key = csv_first_field(line), value = csv_second_field(line);
    constexpr const char* missing = "genetron: image %s not found";
    if (key == "pic1") s.pic1 = parse_picture_choice(value, genetron_pictures, s.pic1, missing);
    if (key == "pic2") s.pic2 = parse_picture_choice(value, genetron_pictures, s.pic2, missing);
    // The upper limit follows the current screen: 700 saved on a wider screen becomes 639 on one
    // 640 pixels wide.
    if (key == "pos_x") s.pos_x = static_cast<float>(atoi_clamped(value, 0, screen_width - 1));
    if (key == "pos_y") s.pos_y = static_cast<float>(atoi_clamped(value, 0, screen_height - 1));
    for (const Row& row : head) param_row_parse(s, row, key, value);
    for (const Row& row : tail) param_row_parse(s, row, key, value);
}

void input(GenetronState& s, const InputEvent& e) {
    if (e.event_type != INPUT_KEY_DOWN || e.ctrl) return;
    // Keys 1 to 3 select types 0 to 2, the values render compares against.
    if (e.key >= '1' && e.key <= '3') s.type = e.key - '1';
    picture_pair_keys(e, genetron_pictures.size(), s.pic1, s.pic2, true);
}

// Moves the common offset that the grid and line types add to their cells; the drifting type does
// not read it.
void tick(GenetronState& s, uint8_t steps) {
    const float W = static_cast<float>(screen_width), H = static_cast<float>(screen_height);
    // cross_x acts here as a speed in 1/1024 pixel per step: 512 over 2 steps moves one pixel.
    // Even 255 steps at 512 move only 127.5 pixels, so a single correction by W is enough on any
    // wider screen.
    s.pos_x += static_cast<float>(steps * s.cross_x) * (1.0f / 1024.0f);
    if (s.pos_x < 0) s.pos_x += W;
    else if (s.pos_x > W - 1) s.pos_x -= W;
    s.pos_y += static_cast<float>(steps * s.cross_y) * (1.0f / 1024.0f);
    if (s.pos_y < 0) s.pos_y += H;
    else if (s.pos_y > H - 1) s.pos_y -= H;
}

// What the three types share: the screen, the pictures' bytes and the time.
struct Canvas {
    // The state and second picture are held by reference and the pixels by pointer, so a Canvas
    // must not outlive the draw call that made it.
    const GenetronState& s;
    const uint8_t* p1;
    const Picture& p2;
    int32_t t;
    uint32_t* frame;
    int64_t W, H, L;  // L: offsets taken mod L keep o + 6 inside a picture
};

Canvas canvas(const GenetronState& s, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame) {
    const int64_t W = screen_width, H = screen_height;
    // L is three pixels short of the picture's byte size. Taken mod L, the last three pixels'
    // offsets become 0, 4 and 8, so readers that look a few bytes ahead stay inside.
    return Canvas{s, p1.pixels, p2, t, frame, W, H, 4 * W * H - 12};
}

// The sample at offset o places the point (x0, y0) about the centre: its depth from the
// offset, its swing phases from its colour bytes.
void point_step(const Canvas& c, int64_t o, float x0, float y0, int64_t& px, int64_t& py) {
    const GenetronState& s = c.s;
    // Depth runs from 1 to rot_zrnd: offset 1000 with rot_zrnd 256 leaves 232 and gives 233. The
    // max keeps a zero in the state from dividing.
    const float z0 = static_cast<float>(o % std::max(s.rot_zrnd, 1)) + 1.0f;
    const int32_t times[3] = {s.rot_time1, s.rot_time2, s.rot_time3};
    const int32_t amps[3] = {s.rot_ang1, s.rot_ang2, s.rot_ang3};
    float a[3];
    for (int k = 0; k < 3; ++k) {
        // The colour byte is added to the time, so neighbouring samples swing up to 255 ms apart
        // instead of in step.
        const double wave = picture_time_sine(int64_t{c.p1[o + k]} + c.t, times[k]);
        // Amplitudes count 1/512 turn: 128 with a wave of 1 is a quarter turn.
        a[k] = static_cast<float>(amps[k] * TURN_512 * wave);
    }
    float xr, yr, zr;
    gfx_rotate3d_offset(&xr, &yr, &zr, x0, y0, z0, 0.0f, 0.0f, static_cast<float>(s.rot_zpos), a[0], a[1], a[2]);
    // A scale of 256 keeps the size and 512 doubles it. The product is 64-bit, so even a
    // coordinate held at the int32 limit times 1024 does not overflow. The result may lie off
    // screen; callers clip or wrap it.
    px = (c.W >> 1) + ((trunc_held(xr) * s.scale) >> 8);
    py = (c.H >> 1) + ((trunc_held(yr) * s.scale) >> 8);
}

void box(const Canvas& c, int64_t px, int64_t py, int64_t bw, int64_t bh, int64_t o) {
    // Clipping in the callers can leave a zero or negative size, which means nothing of the box is
    // visible.
    if (bw <= 0 || bh <= 0) return;
    // The bytes are read backwards because the picture stores blue first and the box colour wants
    // red first.
    const uint8_t rgb[3] = {c.p1[o + 2], c.p1[o + 1], c.p1[o]};
    gfx_box(c.frame, static_cast<int32_t>(px), static_cast<int32_t>(py), static_cast<int32_t>(px + bw),
            static_cast<int32_t>(py + bh), rgb);
}

// The row of squares cut from the second picture, from (x, y) with its sizes read at q.
void draw_row(const Canvas& c, int64_t x, int64_t y, int64_t q) {
    const GenetronState& s = c.s;
    const uint8_t* b = c.p2.pixels;
    // Three bytes sum to at most 765, so dividing by 768 keeps the count below row_len: white with
    // row_len 32 gives 31 squares, black gives none. The side length below works the same way from
    // the next pixel.
    const int64_t n = ((b[q] + b[q + 1] + b[q + 2]) * int64_t{s.row_len}) / 768;
    const int64_t size = ((b[q + 4] + b[q + 5] + b[q + 6]) * int64_t{s.row_wid}) / 768;
    // A cross3 value of 512 steps by exactly one square, so the squares touch; 0 leaves that axis
    // still. The defaults give a horizontal row.
    const int64_t dx = (s.cross3_x * size) >> 9, dy = (s.cross3_y * size) >> 9;
    int64_t u = x, v = y, r = q + 4;
    for (int64_t i = 0; i < n; ++i) {
        x += dx;
        if (x < 0) x += c.W;
        y += dy;
        if (y < 0) y += c.H;
        // Running off the right edge continues from the left, moved on by one more dy, so a
        // slanted row does not retrace the same line.
        if (x >= c.W) {
            x %= c.W;
            y = (y + dy) % c.H;
        }
        const int32_t colour = b[r];
        // The cut-out position wanders with the picture's own colours: byte 200 with cross2_x 0
        // moves it 50 pixels. The step can be negative, hence floor_mod.
        u = floor_mod(u + ((colour - s.cross2_x) >> 2), c.W);
        v = floor_mod(v + ((colour - s.cross2_y) >> 2), c.H);
        gfx_blit_alpha(c.frame, static_cast<int32_t>(x), static_cast<int32_t>(y), static_cast<int32_t>(size),
                       static_cast<int32_t>(size), c.p2, static_cast<int32_t>(u), static_cast<int32_t>(v), 0, 0,
                       static_cast<uint8_t>(s.alfa));
        // One pixel on for each square; the wrap lets a long row continue at the picture's start.
        r = (r + 4) % c.L;
    }
}

// The displacement a sample's colour gives a cell's place.
struct Sample {
    int32_t b0, b1, b2;
    // With b0 below 128 the first term is negative and its high bits are already set, so b1 has no
    // effect: 100 and 3 give -28. From 128 up the two combine: 200 and 3 give 72 + 768 = 840.
    int32_t ox() const { return (b0 - 128) | (b1 * 256); }
    int32_t oy() const { return b1 + 256 * b2 - 128; }
    int64_t width(int32_t size_x) const { return ((b0 + b1 + b2) * int64_t{size_x}) >> 9; }
    // The exclusive or stays within 255, so heights stay under half of size_y, while widths reach
    // almost one and a half times size_x. A grey sample gives its own level.
    int64_t height(int32_t size_y) const { return ((b0 ^ b1 ^ b2) * int64_t{size_y}) >> 9; }
};
Sample sample(const uint8_t* p, int64_t o) { return Sample{p[o], p[o + 1], p[o + 2]}; }
}  // namespace

void genetron_draw_grid(const GenetronState& s, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame) {
    const Canvas c = canvas(s, p1, p2, t, frame);
    // The division rounds down, so there can be more columns than len_x: 640 / 12 is 53, and the
    // loop visits 13. The minimum of 1 keeps the loop advancing when len_x exceeds the width.
    const int64_t cw = std::max<int64_t>(1, c.W / std::max(s.len_x, 1));
    const int64_t ch = std::max<int64_t>(1, c.H / std::max(s.len_y, 1));
    for (int64_t y = 0; y < c.H; y += ch)
        for (int64_t x = 0; x < c.W; x += cw) {
            const int64_t o = 4 * (y * c.W + x);
            const Sample a = sample(c.p1, o);
            const int64_t sx = trunc_held(static_cast<float>(x) + s.pos_x + static_cast<float>(a.ox())) % c.W;
            const int64_t sy = trunc_held(s.pos_y + static_cast<float>(y) + static_cast<float>(a.oy())) % c.H;
            int64_t bw = a.width(s.size_x), bh = a.height(s.size_y), px, py;
            // The place is passed relative to the screen centre, because the rotation turns about
            // it.
            point_step(c, o, static_cast<float>(sx - (c.W >> 1)), static_cast<float>(sy - (c.H >> 1)), px, py);
            // The hidden part comes off the size before the edge moves to 0: px -10 with width 30
            // becomes 0 with 20.
            if (px < 0) bw += px, px = 0;
            if (py < 0) bh += py, py = 0;
            // A point beyond the right edge gets a negative width: px 700 and width 20 on a 640
            // screen give -61. The box is then skipped, but its row still starts at 639.
            if (px + bw >= c.W) bw = c.W - 1 - px;
            if (py + bh >= c.H) bh = c.H - 1 - py;
            box(c, px, py, bw, bh, o);
            // The row reads up to six bytes past its offset, so o is reduced here, while the box
            // and rotation can use it as it is.
            draw_row(c, px + bw, py, o % c.L);
        }
}

// Merges the cells of each screen line into one box and one row of squares, so there are H of them
// regardless of len_y.
void genetron_draw_lines(const GenetronState& s, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame) {
    const Canvas c = canvas(s, p1, p2, t, frame);
    const int64_t cw = std::max<int64_t>(1, c.W / std::max(s.len_x, 1));
    // Rounded up to match a walk over the full width: cells of 53 on 640 pixels give 13.
    const int64_t cells = (cw + c.W - 1) / cw;
    for (int64_t i = 0; i < c.H; ++i) {
        int64_t sum_x = 0, sum_y = 0, sum_w = 0, sum_h = 0;
        for (int64_t j = 0; j < cells; ++j) {
            const int64_t x = j * cw, o = 4 * (i * c.W + x);
            const Sample a = sample(c.p1, o);
            int64_t sx = trunc_held(static_cast<float>(x) + s.pos_x + static_cast<float>(a.ox())) % c.W;
            int64_t sy = trunc_held(static_cast<float>(a.oy()) + (static_cast<float>(i) + s.pos_y)) % c.H;
            int64_t bw = a.width(s.size_x), bh = a.height(s.size_y);
            if (sx < 0) bw += sx, sx = 0;
            if (sy < 0) bh += sy, sy = 0;
            if (sx + bw >= c.W) bw = c.W - 1 - sx;
            if (sy + bh >= c.H) bh = c.H - 1 - sy;
            // A cell clipped to nothing adds nothing to the sums, though the divisor below stays
            // the same.
            if (bw > 0 && bh > 0) sum_x += sx, sum_y += sy, sum_w += bw, sum_h += bh;
        }
        // Twelve, whatever the number of cells: the pattern's own scale.
        const int64_t last = 4 * (i * c.W + (cells - 1) * cw);
        int64_t px, py;
        point_step(c, last, static_cast<float>(sum_x / 12 - (c.W >> 1)), static_cast<float>(sum_y / 12 - (c.H >> 1)),
                   px, py);
        int64_t bw = sum_w / 12, bh = sum_h / 12;
        if (px < 0) bw += px, px = 0;
        if (py < 0) bh += py, py = 0;
        if (px + bw >= c.W) bw = c.W - px;
        if (py + bh >= c.H) bh = c.H - py;
        box(c, px, py, bw, bh, last);
        draw_row(c, px + bw, py, (4 * i * c.W) % c.L);
    }
}

// Unlike the other two types this one changes the state: each cell drawn pushes its stored point,
// so the movement advances with frames drawn, not with ticks.
void genetron_draw_drift(GenetronState& s, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame) {
    const Canvas c = canvas(s, p1, p2, t, frame);
    const int32_t len_x = std::max(s.len_x, 1), len_y = std::max(s.len_y, 1);
    const int64_t cw = std::max<int64_t>(1, c.W / len_x), ch = std::max<int64_t>(1, c.H / len_y);
    const int64_t N = std::min<int64_t>(int64_t{len_x} * len_y, GENETRON_POINTS);
    const float W = static_cast<float>(c.W), H = static_cast<float>(c.H);
    int64_t j = 0;
    for (int64_t y = 0; y < c.H; y += ch, ++j) {
        int64_t i = 0;
        for (int64_t x = 0; x < c.W; x += cw, ++i) {
            // The remainder keeps the index within the points in use. Extra columns share points:
            // with len_x 12 and 13 columns, the first line's last cell uses point 12, as does the
            // second line's first, and it moves twice a frame.
            GenetronPoint& point = s.points[(j * len_x + i) % N];
            const int64_t o = (4 * (y * c.W + x)) % c.L;
            const uint8_t* b = c.p1 + o;
            // cross_x is the byte value at which a point rests; brighter and darker samples push
            // opposite ways. With speed 8, byte 200 and cross_x 136 the step is 8 / 256 * 64 = 2
            // pixels.
            point.x = point.x + static_cast<float>(s.pos_xspeed) * (1.0f / 256.0f) * static_cast<float>(b[0] - s.cross_x);
            point.y = point.y + static_cast<float>(s.pos_yspeed) * (1.0f / 256.0f) * static_cast<float>(b[1] - s.cross_y);
            if (point.x < 0) point.x += W;
            if (point.y < 0) point.y += H;
            if (point.x >= W) point.x -= W;
            if (point.y >= H) point.y -= H;
            int64_t px, py;
            point_step(c, o, static_cast<float>(trunc_held(point.x) - (c.W >> 1)),
                       static_cast<float>(trunc_held(point.y) - (c.H >> 1)), px, py);
            // Points turned or zoomed off the screen re-enter on the opposite side, so only the
            // right and bottom edges need clipping below.
            px = floor_mod(px, c.W);
            py = floor_mod(py, c.H);
            int64_t bw = ((b[1] + b[2] + b[3]) * int64_t{s.size_x}) >> 9;
            // b[4] belongs to the next pixel, which is why o was taken mod L above.
            int64_t bh = ((b[2] + b[3] + b[4]) * int64_t{s.size_y}) >> 9;
            if (px + bw >= c.W) bw = c.W - 1 - px;
            if (py + bh >= c.H) bh = c.H - 1 - py;
            box(c, px, py, bw, bh, o);
            draw_row(c, px + bw, py, o);
        }
    }
}

namespace {
void render(GenetronState& s, int slot, uint32_t* frame) {
    const size_t bytes = size_t{4} * screen_width * screen_height;
    // Each channel keeps its last picture in its own scratch frame. A slot outside the range has
    // none, and both copies are then skipped.
    uint32_t* keep = slot >= 0 && slot < FRAME_CHANNEL_COUNT ? frame_scratch3[slot] : nullptr;
    if (s.keep_bg && keep) std::memcpy(frame, keep, bytes);
    // The fill comes after the restored frame and covers it, so trails build up only with clear_bg
    // off and keep_bg on.
    if (s.clear_bg) {
        const uint8_t rgb[3] = {static_cast<uint8_t>(s.col_r), static_cast<uint8_t>(s.col_g),
                                static_cast<uint8_t>(s.col_b)};
        gfx_frame_fill(frame, rgb);
    }
    Picture p1, p2;
    // If either picture is unavailable or of another size, only the background is drawn, since the
    // draw functions check no picture bounds themselves.
    if (picture_choice_resolve(slot, s.pic1, genetron_pictures, &p1) &&
        picture_choice_resolve(slot, s.pic2, genetron_pictures, &p2) && picture_is_screen_size(p1) &&
        picture_is_screen_size(p2) && p1.pixels && p2.pixels) {
        // Read once, so all cells of a frame swing at the same moment.
        const int32_t t = time_now.load();
        if (s.type == 0) genetron_draw_grid(s, p1, p2, t, frame);
        if (s.type == 1) genetron_draw_lines(s, p1, p2, t, frame);
        if (s.type == 2) genetron_draw_drift(s, p1, p2, t, frame);
    }
    // Stored even when nothing was drawn over the background, so the next frame starts from what
    // was shown.
    if (s.keep_bg && keep) std::memcpy(keep, frame, bytes);
}

constexpr PictureSourceCommon<GenetronState> common = {&genetron_block, input, save, parse};
}  // namespace

namespace {
PageBuilder genetron_builders[2];

void pic1_step(int32_t direction) { picture_step_choice(genetron_block.pic1, genetron_pictures.size(), direction); }
void pic2_step(int32_t direction) { picture_step_choice(genetron_block.pic2, genetron_pictures.size(), direction); }

// The widgets point into genetron_block, so the pages edit the default block whatever state the
// call carries. Some ranges are narrower than the saved ones: the speed pad covers -32..32, a
// parameter line -512..512.
void build_pages(ModuleCall& call) {
    GenetronState& s = genetron_block;
    // Taken when the pages are built. An empty list gives -1, which still leaves a valid range
    // from -4.
    const int32_t last = genetron_pictures.size() - 1;
    const PageWidget rows[] = {
        PageValue{1, 0, "-type", &s.type, 0, 2},
        PageValue{1, 2, "-len x", &s.len_x, 1, 64},
        PageValue{1, 3, "-len y", &s.len_y, 1, 32},
        PagePad{1, 5, &s.pos_xspeed, &s.pos_yspeed, -32, 32, -32, 32},
        PageFader{11, 1, 2, "sx", &s.size_x, 1, 512},
        PageFader{14, 1, 2, "sy", &s.size_y, 1, 512},
        PageFader{18, 1, 2, "rl", &s.row_len, 1, 256},
        PageFader{21, 1, 2, "rw", &s.row_wid, 1, 64},
        PagePad{25, 1, &s.cross_x, &s.cross_y, -512, 512, -512, 512, page_pad_cross},
        PagePad{35, 1, &s.cross2_x, &s.cross2_y, -512, 512, -512, 512, page_pad_cross},
        PagePad{35, 10, &s.cross3_x, &s.cross3_y, -512, 512, -512, 512, page_pad_cross},
        PagePad{10, 12, &s.rot_ang1, &s.rot_ang2, -256, 256, -256, 256},
        PagePad{15, 12, &s.rot_ang3, &s.rot_zrnd, -256, 256, 1, 512},
        PagePad{10, 17, &s.rot_time1, &s.rot_time2, 250, 40000, 250, 40000},
        PagePad{15, 17, &s.rot_time3, &s.rot_zpos, 250, 40000, 0, 256},
        PageFader{1, 13, 2, "al", &s.alfa, 0, 255},
        PageFader{4, 13, 2, "sc", &s.scale, 0, 1024},
        PageToggle{1, 10, "keep bg", &s.keep_bg},
        PageToggle{1, 11, "clear", &s.clear_bg},
        PagePair{20, 12, "prev", "next", pic1_step},
        PagePair{20, 13, "prev", "next", pic2_step},
        PageValue{30, 12, "", &s.pic1, -4, last},
        PageValue{30, 13, "", &s.pic2, -4, last},
        PageColour{30, 15, &s.col_r, &s.col_g, &s.col_b},
    };
    for (int p = 0; p < 2; ++p) genetron_builders[p].build(genetron_pages[p], "genetron", rows, true);
    call.gui_page = &genetron_pages[0];
    call.gui_page2 = &genetron_pages[1];
}
}  // namespace

// call must not be null. Defaults and pages act on the default block, tick and render on the
// call's state, and without a state those two do nothing here.
int genetron_source(int message, ModuleCall* call) {
    auto* state = static_cast<GenetronState*>(call->state);
    // Only the low byte of the message selects the case.
    switch (static_cast<uint8_t>(message)) {
        case MSG_GUI: build_pages(*call); break;
        case MSG_DEFAULTS: defaults(genetron_block); break;
        case MSG_POSTLOAD: scan_cache_pictures("genetron", picture_is_screen_size, genetron_pictures); break;
        case MSG_TICK:
            if (state) tick(*state, call->tick_steps);
            break;
        case MSG_RENDER:
            if (state && call->frame && *call->frame) render(*state, call->slot, *call->frame);
            break;
        default: break;
    }
    // Reached for every message, including those handled above, so the shared handler sees them
    // after this module's own work.
    return picture_source_common(message, call, common);
}
