// The scene crossfade types: the table, the "fx_scene_fade" request, and the cross, adds,
// adds_blur, block_move, stripe_shift and blow renders with the noise kernels beside them.
#include <cmath>
#include <cstring>
#include <string>

#include "core/hooks.h"
#include "core/text.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "kernels/kernels.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"

// Renders the change from a snapshot of the old scene to the live picture. scene_crossfade_request
// picks a row of crossfade_types by name and leaves its index, duration and parameter in
// scene_crossfade. A row's init draws random state or prepares the snapshot, and its render then
// builds out from elapsed and duration. The renders keep little between frames: block directions,
// blow particles and, for adds_blur, the snapshot itself. The blow grid must exist before xf_blow
// can draw, and xf_motion_alloc builds it.
BlowParticle blow_particles[XF_BLOW_FACES];
// One index 0..7 into block_move_vectors per grid cell, stored row by row.
uint8_t block_move_dirs[XF_BLOW_COLS * XF_BLOW_ROWS];

namespace {
// Each row is an {x, y} step. Diagonals go the full distance on both axes, so those blocks travel
// about 1.41 times as far as the straight ones.
constexpr int8_t block_move_vectors[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0},
                                             {1, 1},   {0, 1},  {-1, 1}, {-1, 0}};

// Neighbouring triangles share these corners through the pointers in blow_faces, so xf_blow moves
// copies and leaves the grid as built.
Vertex3D blow_vertices[(XF_BLOW_ROWS + 1) * (XF_BLOW_COLS + 1)];
Face3D blow_faces[XF_BLOW_FACES];

// The fade level 0..254 of a render: elapsed * 255 / duration (no 32-bit overflow for long
// crossfades).
int32_t fade_level(int32_t elapsed, int32_t duration) {
    // Truncates: 500 of 1000 gives 127, and 255 needs elapsed to reach duration, which must not be
    // zero.
    return static_cast<int32_t>(int64_t{elapsed} * 255 / duration);
}

// Saturates where a plain cast would wrap, so a block pushed very far out cannot come back in on
// the opposite side.
int32_t clamp32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}

}  // namespace

// The result borrows the frame's memory: writes through it land in the frame, and it must not be
// used after the frame is gone.
Picture frame_picture(uint32_t* frame) {
    Picture p;
    p.kind = PICTURE_COLOR;
    p.width = screen_width;
    p.height = screen_height;
    p.pixels = reinterpret_cast<uint8_t*>(frame);
    return p;
}

void xf_cross(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
              int32_t) {
    // The blend receives only live and a level, so out has to hold the old picture beforehand.
    frame_copy(out, snapshot);
    gfx_frame_blend(out, live, fade_level(elapsed, duration), -1);
}

void xf_adds(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
             int32_t) {
    frame_copy(out, snapshot);
    gfx_frame_xfade_add2(out, live, fade_level(elapsed, duration), -1);
}

void xf_adds_blur(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t duration,
                  int32_t) {
    frame_blur8(snapshot, out);
    // The blurred picture goes back into the snapshot, so the next frame blurs it again and the
    // old scene softens with the number of frames rendered. This happens before live is added,
    // which keeps the live picture out of the snapshot.
    frame_copy(snapshot, out);
    gfx_frame_xfade_add2(out, live, fade_level(elapsed, duration), -1);
}

void xf_block_move_init(uint32_t* snapshot) {
    // The directions are drawn ahead of the null check, so they change even when there is no
    // snapshot to tint.
    for (uint8_t& dir : block_move_dirs) dir = static_cast<uint8_t>(crt_rand() % 8);
    if (!snapshot) return;
    gfx_frame_tint(snapshot, 0x00E0E0E0u);
    Picture view = frame_picture(snapshot);
    pic_set_alpha(view, 255);
}

// Live is ignored and out is not filled first: the blocks are blended over whatever out already
// holds.
void xf_block_move(uint32_t* out, uint32_t* snapshot, const uint32_t*, int32_t elapsed, int32_t duration,
                   int32_t param) {
    // param is the distance in pixels reached at the end; 200 at half the duration gives a move of
    // 100. A negative value reverses the directions.
    const int32_t move = clamp32(int64_t{param} * elapsed / duration);
    const int32_t bw = screen_width / XF_BLOW_COLS, bh = screen_height / XF_BLOW_ROWS;
    const int32_t level = 255 - fade_level(elapsed, duration);
    const uint8_t opacity = static_cast<uint8_t>(level >> 1);
    const uint8_t black[3] = {0, 0, 0};
    const Picture view = frame_picture(snapshot);
    for (int32_t j = 0; j < XF_BLOW_ROWS; ++j) {
        for (int32_t i = 0; i < XF_BLOW_COLS; ++i) {
            const int8_t* d = block_move_vectors[block_move_dirs[XF_BLOW_COLS * j + i] & 7];
            const int32_t x = clamp32(int64_t{i} * bw + int64_t{d[0]} * move);
            const int32_t y = clamp32(int64_t{j} * bh + int64_t{d[1]} * move);
            // The same x, y serve as target and as source, so each block is a window sliding
            // across a snapshot that stays in place; the picture inside it does not travel along.
            gfx_blit_alpha(out, x, y, bw, bh, view, x, y, 1, 0, static_cast<uint8_t>(level));
            // The two edge lines run one pixel above and one pixel left of the block, at half its
            // level: 127 at the start, when the block has 255.
            draw_line_alpha(out, x, clamp32(int64_t{y} - 1), clamp32(int64_t{x} + bw),
                            clamp32(int64_t{y} - 1), black, opacity, 0);
            draw_line_alpha(out, clamp32(int64_t{x} - 1), clamp32(int64_t{y} - 1), clamp32(int64_t{x} - 1),
                            clamp32(int64_t{y} + bh + 1), black, opacity, 0);
        }
    }
}

// Returns 0 for stripes shifted sideways and 1 for vertical shifts. Null, empty or unknown text
// gives 1, and the comparison is case-sensitive.
int32_t xf_stripe_shift_param(const char* text) {
    if (!text) return 1;
    return std::strcmp(text, "hor") == 0 || std::strcmp(text, "0") == 0 ? 0 : 1;
}

void xf_stripe_shift_init(uint32_t* snapshot) {
    if (!snapshot) return;
    Picture view = frame_picture(snapshot);
    pic_set_alpha(view, 255);
}

void xf_stripe_shift(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed,
                     int32_t duration, int32_t param) {
    const int32_t w = screen_width, h = screen_height;
    // The swing widens while the stripes fade: halfway through on a screen 1920 wide, sideways
    // stripes swing up to 960 pixels.
    const int64_t amp = int64_t{elapsed} * (param == 0 ? w : h) / duration;
    const uint8_t level = static_cast<uint8_t>(255 - fade_level(elapsed, duration));
    // The phase distance between neighbouring stripes grows from 320 at the start to (50 + 20) *
    // 16 = 1120 halfway, so the wave changes shape as it runs.
    const int64_t step = (int64_t{elapsed} * 100 / duration + 20) * 16;
    frame_copy(out, live);
    const Picture view = frame_picture(snapshot);
    const int32_t end = param == 0 ? h : w;
    for (int32_t s = 0; 16 * s < end; ++s) {
        const int32_t p = 16 * s;
        // One full sine turn takes duration on the time_now clock. With duration 1000 and step
        // 320, stripe 4 is 1280 ahead, which wraps to 280, about 101 degrees.
        const int32_t phase = static_cast<int32_t>((int64_t{time_now} + s * step) % duration);
        const double angle = static_cast<double>(static_cast<float>(phase)) * 6.283185306 / duration;
        const int32_t offset = mixer_to_pixel(static_cast<double>(amp) * std::sin(angle));
        if (param == 0)
            gfx_blit_alpha(out, offset, p, w, 16, view, 0, p, 1, 0, level);
        else
            gfx_blit_alpha(out, p, offset, 16, h, view, p, 0, 1, 0, level);
    }
}

void xf_blow_grid_build() {
    const int64_t w = screen_width, h = screen_height;
    auto vertex = [](int32_t i, int32_t j) -> Vertex3D& { return blow_vertices[j * (XF_BLOW_COLS + 1) + i]; };
    for (int32_t j = 0; j <= XF_BLOW_ROWS; ++j) {
        for (int32_t i = 0; i <= XF_BLOW_COLS; ++i) {
            Vertex3D& v = vertex(i, j);
            v = Vertex3D{};
            int64_t x = i * w / XF_BLOW_COLS, y = j * h / XF_BLOW_ROWS;
            // The outermost corners are pulled onto the last pixel, 1919 for a width of 1920,
            // while u and v still reach 1.
            if (x == w) x = w - 1;
            if (y == h) y = h - 1;
            v.sx = static_cast<int32_t>(x);
            v.sy = static_cast<int32_t>(y);
            v.tz = 10.0f;
            v.u = static_cast<float>(i) / XF_BLOW_COLS;
            v.v = static_cast<float>(j) / XF_BLOW_ROWS;
            v.level = 255;
        }
    }
    for (int32_t j = 0; j < XF_BLOW_ROWS; ++j) {
        for (int32_t i = 0; i < XF_BLOW_COLS; ++i) {
            // Cell n owns faces 2n and 2n + 1, which meet along the diagonal from its top right to
            // its bottom left corner.
            const int32_t k = 2 * (XF_BLOW_COLS * j + i);
            Face3D& a = blow_faces[k];
            Face3D& b = blow_faces[k + 1];
            a = Face3D{};
            b = Face3D{};
            a.v[0] = &vertex(i, j), a.v[1] = &vertex(i + 1, j), a.v[2] = &vertex(i, j + 1);
            b.v[0] = &vertex(i + 1, j), b.v[1] = &vertex(i, j + 1), b.v[2] = &vertex(i + 1, j + 1);
            // Both triangles turn about the centre of their cell, not their own, but each has its
            // own particle and so its own path.
            const float cx = static_cast<float>((vertex(i, j).sx + vertex(i + 1, j).sx) / 2);
            const float cy = static_cast<float>((vertex(i, j).sy + vertex(i, j + 1).sy) / 2);
            for (int f = 0; f < 2; ++f) {
                blow_particles[k + f].cx = cx;
                blow_particles[k + f].cy = cy;
            }
        }
    }
}

void xf_blow_init(uint32_t*) {
    for (BlowParticle& p : blow_particles) {
        // Separate variables fix the order of the draws, which a single expression would leave
        // open. Speeds are 0.25 to about 0.75 pixels per time unit on each axis, never zero, so no
        // triangle stays put: r1 = 200 leaves 72 and gives 0.53. Spin lies within 0.0625 radians
        // either way.
        const int r1 = crt_rand(), r2 = crt_rand(), r3 = crt_rand(), r4 = crt_rand(), r5 = crt_rand();
        p.vx = static_cast<float>((0.25 + (r1 % 128) / 256.0) * ((r2 & 1) ? 1 : -1));
        p.vy = static_cast<float>((0.25 + (r3 % 128) / 256.0) * ((r4 & 1) ? 1 : -1));
        p.spin = static_cast<float>(((r5 % 128) - 64) / 1024.0);
    }
}

void xf_blow(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed, int32_t, int32_t) {
    frame_copy(out, live);
    Picture view = frame_picture(snapshot);
    // The flight is worked out from elapsed alone, not added up frame by frame, so the frame rate
    // does not alter it, nor does duration.
    const float t = static_cast<float>(elapsed);
    for (int32_t k = 0; k < XF_BLOW_FACES; ++k) {
        const BlowParticle& p = blow_particles[k];
        const Face3D& grid = blow_faces[k];
        if (!grid.v[0]) return;  // the grid was never built
        const float theta = p.spin * t;
        const double c = std::cos(static_cast<double>(theta)), s = std::sin(static_cast<double>(theta));
        const double mx = static_cast<double>(p.vx * t), my = static_cast<double>(p.vy * t);
        Vertex3D moved[3];
        Face3D face{};
        for (int n = 0; n < 3; ++n) {
            moved[n] = *grid.v[n];
            const float dx = static_cast<float>(moved[n].sx) - p.cx,
                        dy = static_cast<float>(moved[n].sy) - p.cy;
            // Rotates about the centre, then adds the travel: at a quarter turn a corner at (10,
            // 0) from the centre lands at (0, -10). u and v stay as copied, so the piece carries
            // its part of the picture along.
            moved[n].sx = mixer_to_pixel(double{p.cx} + mx + c * dx + s * dy);
            moved[n].sy = mixer_to_pixel(double{p.cy} + my - s * dx + c * dy);
            face.v[n] = &moved[n];
        }
        face.texture = &view;
        triangle_fill_textured(out, 0, &face, 0);
    }
}

void xf_noise_fold(uint32_t* frame, int32_t elapsed, int32_t duration) {
    if (!frame || duration <= 0) return;
    // Rises to 255 at half time and falls back: 750 of 1000 gives 382, folded to 128. Times past
    // the end give 0.
    int32_t a = static_cast<int32_t>(int64_t{elapsed} * 510 / duration);
    if (a > 255) a = 510 - a;
    if (a < 0) a = 0;
    // Reflects sums above 255 instead of wrapping: 250 + 20 becomes 240. The largest sum, 255 +
    // 127, still gives 128.
    auto fold = [](int32_t i) { return static_cast<uint8_t>(i <= 255 ? i : 510 - i); };
    uint8_t* p = reinterpret_cast<uint8_t*>(frame);
    const size_t n = frame_pixels();
    for (size_t i = 0; i < n; ++i, p += 4) {
        // The + 1 keeps the modulus above zero. The second byte gets about half the noise range of
        // the first, and the other two bytes stay as they are.
        p[0] = fold(p[0] + crt_rand() % ((a >> 1) + 1));
        p[1] = fold(p[1] + crt_rand() % ((a >> 2) + 1));
    }
}

void xf_cross_noise(uint32_t* out, uint32_t* snapshot, const uint32_t* live, int32_t elapsed,
                    int32_t duration, int32_t param) {
    xf_cross(out, snapshot, live, elapsed, duration, param);
    xf_noise_fold(out, elapsed, duration);
}

void xf_noise_table(uint32_t* frame, int32_t elapsed, int32_t duration) {
    if (!frame || duration <= 0) return;
    const int32_t n = static_cast<int32_t>(int64_t{elapsed} * 8 / duration);
    const int32_t m = static_cast<int32_t>(int64_t{elapsed} * 254 / duration);
    if (n < 0 || m < 0) return;
    // Indexed by a byte plus a random 0..m; the largest index, 255 + 254, fits as long as elapsed
    // does not exceed duration.
    uint8_t table[511];
    for (int32_t k = 0; k < 256; ++k) {
        const int32_t r = crt_rand() % (n + 1);
        table[k] = static_cast<uint8_t>(k + r + n > 255 ? 255 : k + r + n);
        // The upper part holds near-white values from 255 - n to 255. It starts at k = 1 because
        // entry 255 belongs to the lower part, where n = 4 turns 100 into 104..108.
        if (k >= 1) table[255 + k] = static_cast<uint8_t>(255 - crt_rand() % (n + 1));
    }
    uint8_t* p = reinterpret_cast<uint8_t*>(frame);
    const size_t count = frame_pixels();
    for (size_t i = 0; i < count; ++i, p += 4) {
        p[0] = table[p[0] + crt_rand() % (m + 1)];
        p[1] = table[p[1] + crt_rand() % ((m >> 1) + 1)];
    }
}

// scene_crossfade.type stores the row number, so moving a row changes what a stored type means.
// The row with the null name ends the search.
const CrossfadeType crossfade_types[CROSSFADE_TYPE_COUNT + 1] = {
    {"cross", nullptr, 1, xf_cross, nullptr},
    {"adds", nullptr, 1, xf_adds, nullptr},
    {"blow", xf_blow_init, 1, xf_blow, nullptr},
    {"stripe_shift", xf_stripe_shift_init, 1, xf_stripe_shift, xf_stripe_shift_param},
    {"block_move", xf_block_move_init, 1, xf_block_move, nullptr},
    {"motion", xf_motion_init, 0, xf_motion, nullptr},
    {"adds_blur", nullptr, 1, xf_adds_blur, nullptr},
    {"banner", nullptr, 1, xf_banner, nullptr},
    {nullptr, nullptr, 0, nullptr, nullptr},
};
static_assert(sizeof crossfade_types / sizeof crossfade_types[0] == CROSSFADE_TYPE_COUNT + 1);

// The argument is "duration,type,parameter", with the duration resolved by the define lookup. An
// unknown type leaves scene_crossfade untouched.
void scene_crossfade_request(const char* argument) {
    const std::string text = argument ? argument : "";
    const std::string name = csv_second_field(text);
    for (int32_t i = 0; crossfade_types[i].name; ++i) {
        const CrossfadeType& row = crossfade_types[i];
        if (name != row.name) continue;
        SceneCrossfade& x = scene_crossfade;
        x.type = static_cast<uint8_t>(i);
        x.state = XF_REQUESTED;
        x.duration = engine_hooks.control.records_define_lookup(csv_first_field(text).c_str());
        const std::string param = csv_third_field(text);
        x.param = row.parse_param ? row.parse_param(param.c_str()) : decimal_value(param);
        return;
    }
}

// The grid is computed from the current screen size, so it has to be built again if that changes.
void xf_motion_alloc() {
    xf_blow_grid_build();
    xf_motion_history_alloc();
    xf_banner_geometry_build();
}
