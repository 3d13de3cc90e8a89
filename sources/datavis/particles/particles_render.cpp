// "particles": the two particle shapes with the landing test, and the scene render on the
// slot's own canvas of twice the screen size.
//
// The engine's fill, blit and polygon services draw at the screen size, which other render
// threads read at the same time; the canvas passes get small fillers here that take the
// canvas's own size instead, with the same blend rules (the blend table's rows).
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/raster/raster.h"
#include "gfx/raster/rowfill.h"
#include "gfx/tables.h"
#include "mixer/mixer.h"
#include "sources/datavis/particles/particles.h"

namespace {

constexpr double PI = 3.141592653;
constexpr double QUARTER_TURN = 1.5707963265;
constexpr float RECT_OFFSET = 0.314159274f;
constexpr uint32_t WHITE = 0x00FFFFFFu;

// Truncation toward zero that stays defined for any float: NaN and far values fall outside
// every canvas.
int32_t trunc_safe(float v) {
    if (!(v > -1e9f && v < 1e9f)) return INT32_MIN;
    return static_cast<int32_t>(v);
}

struct Rot {
    double c1, s1, c2, s2, c3, s3;
};

Rot rotation(float a1, float a2, float a3) {
    return {std::cos(double(a1)), std::sin(double(a1)), std::cos(double(a2)),
            std::sin(double(a2)), std::cos(double(a3)), std::sin(double(a3))};
}

void rotate(const Rot& r, float px, float py, float pz, float x, float y, float* out) {
    const float x1 = static_cast<float>(r.c2 * px - r.s2 * pz);
    const float z1 = static_cast<float>(r.s2 * px + r.c2 * pz);
    const float y2 = static_cast<float>(r.s1 * z1 + r.c1 * py);
    const float X = static_cast<float>(r.c3 * x1 + r.s3 * y2);
    const float Y = static_cast<float>(r.c3 * y2 - r.s3 * x1);
    out[0] = x + X;
    out[1] = y + Y;
}

bool landing_pixel(const Picture& hit, int32_t cw, int32_t ch, int32_t X, int32_t Y) {
    if (X < 0 || Y < 0 || X >= cw || Y >= ch) return false;
    const uint8_t* p = hit.pixels + (int64_t{Y} * cw + X) * 4;
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v != 0xFFFFFFFFu;
}

// f(first, end) over the canvas rows [0, rows) in bands that idle render threads share; the
// passes given to it change each row alone, so the bands may run in any order.
template <class F>
void canvas_bands(int32_t rows, F f) {
    struct Ctx {
        F* f;
        int32_t rows;
    } ctx{&f, rows};
    mixer_slices(PARTICLES_ROW_BANDS, [](void* c, int32_t piece, int32_t pieces) {
        const Ctx& x = *static_cast<const Ctx*>(c);
        const auto bound = [&x, pieces](int32_t k) { return static_cast<int32_t>(int64_t{x.rows} * k / pieces); };
        if (bound(piece) < bound(piece + 1)) (*x.f)(bound(piece), bound(piece + 1));
    }, &ctx);
}

// The picture over the canvas rows [first, end) at its own alpha and a level, as
// gfx_blit_alpha mixes it.
void blit_alpha(const ParticlesCanvas& canvas, const Picture& pic, uint8_t level, int32_t first, int32_t end) {
    if (!blend_table || !pic.pixels || pic.kind == PICTURE_GREY) return;
    const int32_t w = std::min(pic.width, canvas.width), h = std::min({pic.height, canvas.height, end});
    uint8_t weight_of[256];
    for (int A = 0; A < 256; ++A) weight_of[A] = static_cast<uint8_t>(level == 255 ? A >> 1 : (A * level) >> 9);
    for (int32_t y = std::max(first, 0); y < h; ++y) {
        uint8_t* d = reinterpret_cast<uint8_t*>(canvas.pixels + int64_t{y} * canvas.width);
        const uint8_t* s = pic.pixels + int64_t{y} * pic.width * 4;
        for (int32_t i = 0, end = w * 4; i < end; i += 4) {
            const int a = weight_of[s[i + 3]];
            if (a == 0) continue;  // row 0 scales to 0 and row 127 keeps the pixel
            const uint8_t* put = blend_table + a * 256;
            const uint8_t* keep = blend_table + (127 - a) * 256;
            for (int k = 0; k < 3; ++k) d[i + k] = static_cast<uint8_t>(put[s[i + k]] + keep[d[i + k]]);
        }
    }
}

uint8_t table_channel(const Picture& pic, int index, int channel) {
    const int32_t x = index % pic.width;
    if (pic.kind == PICTURE_GREY) return pic.pixels[x];
    return pic.pixels[int64_t{x} * 4 + channel];
}

bool pictures_ready(const ParticlesSet& set) {
    const auto colour = [](const Picture& p, int32_t w, int32_t h) {
        return p.pixels && p.kind == PICTURE_COLOR && p.width == w && p.height == h;
    };
    const int32_t cw = set.canvas_width, ch = set.canvas_height;
    return particles_colours.pixels && particles_colours.width > 0 && colour(particles_hit_picture, cw, ch) &&
           colour(particles_reveal_picture, cw, ch) && colour(particles_logo, cw, ch) &&
           particles_reveal_mask.pixels && particles_reveal_mask.kind == PICTURE_GREY &&
           particles_reveal_mask.width == cw && particles_reveal_mask.height == ch;
}

// The canvas and this slot's reveal copy, made at the first render of a size.
bool prepare(ParticlesSet& set, int32_t w, int32_t h) {
    const int32_t cw = 2 * w, ch = 2 * h;
    if (set.canvas_width == cw && set.canvas_height == ch && !set.canvas.empty()) return true;
    try {
        set.canvas.assign(size_t(cw) * ch, 0);
        set.order.resize(PARTICLES_COUNT);
        set.depth_keys.resize(size_t(2) * PARTICLES_COUNT);
        set.shapes.resize(PARTICLES_COUNT);
        set.drawn.resize(PARTICLES_COUNT);
        set.streamer_xy.resize(size_t(PARTICLES_COUNT / 32 + 1) * 128);
        set.dissolve_xy.resize(size_t(PARTICLES_DISSOLVE) * 8);
    } catch (...) {
        set.canvas.clear();
        set.canvas_width = set.canvas_height = 0;
        return false;
    }
    set.canvas_width = cw;
    set.canvas_height = ch;
    set.reveal = Picture{};
    set.reveal_pixels.clear();
    if (particles_reveal_picture.pixels && particles_reveal_picture.width == cw &&
        particles_reveal_picture.height == ch && particles_reveal_picture.kind == PICTURE_COLOR) {
        try {
            const size_t n = size_t(cw) * ch * 4;
            set.reveal_pixels.assign(particles_reveal_picture.pixels, particles_reveal_picture.pixels + n);
        } catch (...) {
            set.reveal_pixels.clear();
            return true;
        }
        set.reveal = particles_reveal_picture;
        set.reveal.pixels = set.reveal_pixels.data();
        set.reveal.palette_planes = set.reveal.palette_rgb = nullptr;
    }
    return true;
}

// A particle's colour, drawn size and three angles.
struct Look {
    uint8_t colour[3];
    float size, a1, a2, a3;
};

Look look_of(const Particle& p, int i, int32_t canvas_width) {
    return {{static_cast<uint8_t>(table_channel(particles_colours, i, 2) * 220 / 255),
             static_cast<uint8_t>(table_channel(particles_colours, i, 1) * 220 / 255),
             static_cast<uint8_t>(table_channel(particles_colours, i, 0) * 220 / 255)},
            std::clamp(p.z + 10, 1.0f, 40.0f),
            static_cast<float>(p.angle_a + 10 * PI * p.x / canvas_width),
            static_cast<float>(i * 1.134 + p.angle_a),
            static_cast<float>((p.angle_b + p.angle_a) * 0.5)};
}

// A landed quad loses one of its landings; at the last it rests from `now`.
void count_landing(Particle& p, bool landed, int32_t t, int32_t now) {
    if (t > 4000 && !p.at_rest && landed && p.landings_left > 0) {
        if (--p.landings_left == 0) {
            p.at_rest = 1;
            p.rest_time = now;
        }
    }
}

void draw_particle(ParticlesSet& set, const ParticlesCanvas& canvas, int i, int32_t t, int32_t level) {
    Particle& p = set.particle_pool[size_t(i)];
    const Look l = look_of(p, i, canvas.width);
    if (i % 32 == 0) {
        particle_draw_streamer(canvas, i, p.x, p.y, p.z, l.size, l.colour, l.a1, l.a2, l.a3, level);
        return;
    }
    const bool landed = particle_draw_quad(canvas, &particles_hit_picture, i % 2, p.x, p.y, p.z, l.size, l.colour,
                                           p.rest_time, p.picked_colour, l.a1, l.a2, l.a3, level);
    count_landing(p, landed, t, time_now.load());
}

}  // namespace

std::atomic<bool> particles_missing_logged{false};

bool particles_polygon_beside(const ParticlesCanvas& canvas, const float* xy, int32_t count) {
    // Within +-65536 a crossing lies within a small fraction of a pixel of its edge's ends, so
    // every crossing of a shape left of x 0.5 truncates to 0 or less (each span ends at column 0
    // or before) and every crossing right of the width plus one to the width or more. NaN and
    // far points fail both tests: their crossings saturate to either side.
    constexpr float FAR = 65536.0f;
    const float right = static_cast<float>(canvas.width) + 1.0f;
    bool left = count > 0, beyond = count > 0;
    for (int32_t i = 0; i < count; ++i) {
        const float x = xy[2 * i];
        left = left && x <= 0.5f && x >= -FAR;
        beyond = beyond && x >= right && x <= FAR;
    }
    return left || beyond;
}

void particles_polygon_fill(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy, int32_t count,
                            int32_t level) {
    count = std::min(count, 64);
    // Many particles fly beside the canvas, most of all before their emission: their rows
    // would all be walked for spans that are clipped away.
    if (particles_polygon_beside(canvas, xy, count)) return;
    particles_polygon_fill_plain(canvas, colour, xy, count, level);
}

void particles_polygon_fill_plain(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy,
                                  int32_t count, int32_t level) {
    PolyPoint points[64];
    count = std::min(count, 64);
    for (int32_t i = 0; i < count; ++i) points[i] = PolyPoint{xy[2 * i], xy[2 * i + 1]};
    polygon_fill_alpha_in(canvas.pixels, canvas.width, canvas.height, colour, points, count, level);
}

namespace {

// An edge as the band filler crosses it: rows first..last cross it, at ax + (y - ay) / dy * dx,
// the operands the engine's filler takes from the edge's two ends in the same order.
struct RowEdge {
    float ax, ay, dx, dy;
    int32_t first, last;
};

// As the engine's filler truncates a crossing: far-off ones saturate beyond the canvas.
int32_t crossing_column(double x) {
    constexpr int32_t FAR = 1 << 30;
    if (!(x > -FAR)) return -FAR;
    if (x >= FAR) return FAR;
    return static_cast<int32_t>(x);
}

}  // namespace

void particles_polygon_rows(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy, int32_t count,
                            int32_t level, int32_t row_first, int32_t row_end) {
    const int32_t w = canvas.width, h = canvas.height;
    count = std::min(count, 64);
    row_first = std::max(row_first, 0);
    row_end = std::min(row_end, h);
    if (count <= 0 || row_end <= row_first || w <= 0 || !canvas.pixels) return;
    const bool opaque = (level & 255) == 255;
    if (!opaque && !blend_table) return;
    const uint32_t word = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    const int32_t k = (level & 255) >> 1;
    const uint8_t* keep = opaque ? nullptr : blend_row(127 - k);
    const uint8_t sb = opaque ? 0 : blend_row(k)[colour[2]];
    const uint8_t sg = opaque ? 0 : blend_row(k)[colour[1]];
    const uint8_t sr = opaque ? 0 : blend_row(k)[colour[0]];

    float top = static_cast<float>(h), bottom = -1.0f;
    for (int32_t i = 0; i < count; ++i) {
        top = xy[2 * i + 1] < top ? xy[2 * i + 1] : top;
        bottom = xy[2 * i + 1] > bottom ? xy[2 * i + 1] : bottom;
    }
    const int32_t first = std::max(row_first, top <= 0.0f ? 0 : static_cast<int32_t>(top));
    const int32_t last =
        std::min(row_end - 1, bottom >= static_cast<float>(h - 1) ? h - 1 : static_cast<int32_t>(std::ceil(bottom)));
    if (first > last) return;

    // A row at y crosses an edge whose ends lie below y and at or above it: each edge's rows are
    // found once, not tested at every row (a streamer has 64 edges and crosses a band with few).
    RowEdge edges[64];
    int32_t edge_count = 0;
    const float ffirst = static_cast<float>(first), flast = static_cast<float>(last);
    for (int32_t i = 0, j = count - 1; i < count; j = i++) {
        const float ax = xy[2 * i], ay = xy[2 * i + 1], bx = xy[2 * j], by = xy[2 * j + 1];
        const float lo = std::min(ay, by), hi = std::max(ay, by);
        if (!(lo < hi) || hi < ffirst || lo >= flast) continue;  // level, NaN or beside these rows
        const int32_t r0 = lo < ffirst ? first : static_cast<int32_t>(std::floor(lo)) + 1;
        const int32_t r1 = hi >= flast ? last : static_cast<int32_t>(std::floor(hi));
        if (r0 <= r1) edges[edge_count++] = {ax, ay, bx - ax, by - ay, r0, r1};
    }
    for (int32_t y = first; y <= last; ++y) {
        uint32_t* row = canvas.pixels + static_cast<size_t>(y) * static_cast<size_t>(w);
        const float fy = static_cast<float>(y);
        int32_t xs[64];
        int32_t n = 0;
        for (int32_t e = 0; e < edge_count; ++e) {
            const RowEdge& d = edges[e];
            if (y < d.first || y > d.last) continue;
            const float t = (fy - d.ay) / d.dy;
            const int32_t x = crossing_column(d.ax + t * d.dx);
            // Sorted as they come: a row has two crossings but for a streamer's few folds.
            int32_t at = n++;
            for (; at > 0 && xs[at - 1] > x; --at) xs[at] = xs[at - 1];
            xs[at] = x;
        }
        for (int32_t p = 0; p + 1 < n; p += 2) {
            int32_t l = xs[p], r = xs[p + 1];
            if (l >= w) break;
            if (r <= 0) continue;
            l = std::max(l, 0);
            r = std::min(r, w - 1);
            if (opaque) {
                std::fill(row + l, row + r + 1, word);
            } else {
                for (int32_t x = l; x <= r; ++x) {
                    const uint32_t d = row[x];
                    row[x] = 0xFF000000u | uint32_t{static_cast<uint8_t>(keep[(d >> 16) & 255] + sr)} << 16 |
                             uint32_t{static_cast<uint8_t>(keep[(d >> 8) & 255] + sg)} << 8 |
                             static_cast<uint8_t>(keep[d & 255] + sb);
                }
            }
        }
    }
}

void particles_polygon_rows_plain(const ParticlesCanvas& canvas, const uint8_t* colour, const float* xy,
                                  int32_t count, int32_t level, int32_t row_first, int32_t row_end) {
    PolyPoint points[64];
    count = std::min(count, 64);
    for (int32_t i = 0; i < count; ++i) points[i] = PolyPoint{xy[2 * i], xy[2 * i + 1]};
    polygon_fill_alpha_rows(canvas.pixels, canvas.width, canvas.height, colour, points, count, level, row_first,
                            row_end);
}

void particle_quad_corners(int shape, float x, float y, float size, float angle1, float angle2, float angle3,
                           ParticleCorner out[4]) {
    const float r = 2 * size;
    const float radius = shape == 1 ? r * 1.25f : r;
    const Rot rot = rotation(angle1, angle2, angle3);
    for (int j = 0; j < 4; ++j) {
        const float offset = shape == 1 ? (j % 2 == 0 ? RECT_OFFSET : -RECT_OFFSET) : 0.0f;
        const double tj = j * QUARTER_TURN + angle1 + offset;
        float xy[2];
        rotate(rot, static_cast<float>(radius * std::sin(tj)), static_cast<float>(radius * std::cos(tj)), 0, x, y,
               xy);
        out[j] = {xy[0], xy[1]};
    }
}

namespace {

// A resting quad's colour turns from its own to the picked one over two seconds.
void quad_fill(const uint8_t* colour, int32_t rest_time, const uint8_t* picked_colour, int32_t now, uint8_t fill[3]) {
    for (int k = 0; k < 3; ++k) fill[k] = colour[k];
    if (rest_time == 0 || !picked_colour) return;
    const int64_t dt = int64_t{now} - rest_time;
    const int64_t w = dt > 2000 ? 256 : std::max<int64_t>(0, dt * 256 / 2000);
    for (int k = 0; k < 3; ++k) {
        const int64_t d = (int64_t{picked_colour[k]} - colour[k]) * w;
        const int64_t step = d >= 0 ? d / 256 : -((-d + 255) / 256);  // floor
        fill[k] = static_cast<uint8_t>(colour[k] + step);
    }
}

// Whether the quad lands: its corners and centre on pixels of the hit picture that are not
// opaque white; then the colour under its centre is picked.
bool quad_lands(const ParticlesCanvas& canvas, const Picture* hit, float size, const ParticleCorner c[4],
                uint8_t* picked_colour) {
    if (2 * size > 30 || !hit || !hit->pixels || hit->kind != PICTURE_COLOR || hit->width != canvas.width ||
        hit->height != canvas.height)
        return false;
    float sx = 0, sy = 0;
    for (int n = 0; n < 4; ++n) {
        const ParticleCorner& k = c[n];
        if (!landing_pixel(*hit, canvas.width, canvas.height, trunc_safe(k.x), trunc_safe(k.y))) return false;
        sx += k.x;
        sy += k.y;
    }
    const int32_t cx = trunc_safe(sx * 0.25f), cy = trunc_safe(sy * 0.25f);
    if (!landing_pixel(*hit, canvas.width, canvas.height, cx, cy)) return false;
    if (picked_colour) {
        const uint8_t* p = hit->pixels + (int64_t{cy} * canvas.width + cx) * 4;
        picked_colour[0] = p[2];
        picked_colour[1] = p[1];
        picked_colour[2] = p[0];
    }
    return true;
}

// The streamer's ribbon: 64 points, out along one side and back along the other.
void streamer_points(int index, float x, float y, float size, float angle1, float angle2, float angle3,
                     float xy[128]) {
    const int m = index < 0 ? 0 : index;
    const float rf = 0.5f * static_cast<float>(m % 16) + 4;
    const double step = PI / (m % 4 + 8);
    const float r = 2 * size;
    const Rot rot = rotation(angle1, angle2, angle3);
    for (int j = 0; j < 64; ++j) {
        const int k = j < 32 ? j : 63 - j;
        const double a = angle1 + k * step;
        const float pz = rf * static_cast<float>(k) + (j < 32 ? 0.0f : 8.0f);
        rotate(rot, static_cast<float>(r * std::sin(a)), static_cast<float>(r * std::cos(a)), pz, x, y, xy + 2 * j);
    }
}

}  // namespace

bool particle_draw_quad(const ParticlesCanvas& canvas, const Picture* hit, int shape, float x, float y, float z,
                        float size, const uint8_t* colour, int32_t rest_time, uint8_t* picked_colour, float angle1,
                        float angle2, float angle3, int32_t level) {
    (void)z;
    ParticleCorner c[4];
    particle_quad_corners(shape, x, y, size, angle1, angle2, angle3, c);
    uint8_t fill[3];
    quad_fill(colour, rest_time, picked_colour, time_now.load(), fill);
    const float xy[8] = {c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y};
    particles_polygon_fill(canvas, fill, xy, 4, level);
    return quad_lands(canvas, hit, size, c, picked_colour);
}

bool particle_draw_streamer(const ParticlesCanvas& canvas, int index, float x, float y, float z, float size,
                            const uint8_t* colour, float angle1, float angle2, float angle3, int32_t level) {
    (void)z;
    float xy[128];
    streamer_points(index, x, y, size, angle1, angle2, angle3, xy);
    particles_polygon_fill(canvas, colour, xy, 64, level);
    return false;
}

void particles_reveal_ramp(int32_t t, uint8_t table[256]) {
    const int32_t q = std::max(0, (t - 13000) / 30);
    table[0] = 0;
    for (int32_t k = 1; k < 256; ++k) {
        if (k < 255 - q) table[k] = 0;
        else if (k < 271 - q) table[k] = static_cast<uint8_t>(17 * (k - (255 - q)));
        else table[k] = 255;
    }
}

int particle_depth_compare(const Particle& a, const Particle& b) {
    if (a.z > b.z) return -1;
    if (a.z < b.z) return 1;
    return 0;
}

void particles_depth_order_plain(const Particle* pool, int32_t* order) {
    for (int i = 0; i < PARTICLES_COUNT; ++i) order[i] = i;
    std::sort(order, order + PARTICLES_COUNT, [pool](int32_t a, int32_t b) {
        const int c = particle_depth_compare(pool[a], pool[b]);
        return c != 0 ? c < 0 : a < b;
    });
}

namespace {

// A depth's key: keys in ascending order are depths in descending order, both zeros one key.
uint32_t depth_key(float z) {
    uint32_t bits;
    std::memcpy(&bits, &z, 4);
    if (z == 0.0f) bits = 0;
    const uint32_t ascending = bits & 0x80000000u ? ~bits : bits | 0x80000000u;
    return ~ascending;
}

}  // namespace

void particles_depth_order(const Particle* pool, int32_t* order, uint64_t* keys) {
    // The comparison sort reads two scattered records a comparison, 280,000 comparisons a
    // frame. Keys with the index below them, sorted a byte at a time stably from index order,
    // keep equal depths in index order.
    uint64_t* from = keys;
    uint64_t* to = keys + PARTICLES_COUNT;
    uint32_t counts[4][256] = {};
    for (int i = 0; i < PARTICLES_COUNT; ++i) {
        const uint32_t key = depth_key(pool[i].z);
        from[i] = uint64_t{key} << 32 | uint32_t(i);
        for (int b = 0; b < 4; ++b) ++counts[b][key >> (8 * b) & 255];
    }
    for (int b = 0; b < 4; ++b) {
        const int shift = 32 + 8 * b;
        uint32_t* count = counts[b];
        if (count[from[0] >> shift & 255] == uint32_t(PARTICLES_COUNT)) continue;  // one digit for all
        uint32_t start = 0;
        for (int d = 0; d < 256; ++d) {
            const uint32_t n = count[d];
            count[d] = start;
            start += n;
        }
        for (int i = 0; i < PARTICLES_COUNT; ++i) to[count[from[i] >> shift & 255]++] = from[i];
        std::swap(from, to);
    }
    for (int s = 0; s < PARTICLES_COUNT; ++s) order[s] = static_cast<int32_t>(from[s] & 0xFFFFFFFFu);
}

namespace {

// What both renders start from: the canvas, the clock, the scene time and the logo's level.
struct SceneFrame {
    ParticlesCanvas canvas;
    int32_t now;         // time_now
    int32_t t;           // ms of scene time
    int32_t logo_level;  // 0..255: the logo fades out between 4 and 5 s
};

// The frame's start, or false with the frame black (logged once a load) when the particles,
// the canvas, this slot's reveal copy or a picture at the canvas's size is missing.
bool scene_frame(ParticlesSet& set, const ParticlesState& state, uint32_t* frame, int32_t w, int32_t h,
                 SceneFrame* out) {
    if (!frame || w < 1 || h < 1) return false;
    if (set.particle_pool.size() != PARTICLES_COUNT || !prepare(set, w, h) || !pictures_ready(set) ||
        !set.reveal.pixels) {
        std::fill_n(frame, size_t(w) * h, 0u);
        if (!particles_missing_logged.exchange(true))
            log_line("particles: a picture or the canvas is missing, the scene shows black");
        return false;
    }
    out->canvas = {set.canvas.data(), set.canvas_width, set.canvas_height};
    out->now = time_now.load();
    out->t = static_cast<int32_t>(static_cast<uint32_t>(out->now) - static_cast<uint32_t>(state.start_time));
    out->logo_level = out->t < 4000 ? 255 : std::clamp(255 - 255 * (out->t - 4000) / 1000, 0, 255);
    return true;
}

}  // namespace

void particles_render_plain(ParticlesSet& set, const ParticlesState& state, uint32_t* frame, int32_t w, int32_t h) {
    SceneFrame scene;
    if (!scene_frame(set, state, frame, w, h, &scene)) return;
    const ParticlesCanvas& canvas = scene.canvas;
    const int32_t t = scene.t, logo = scene.logo_level;
    canvas_bands(canvas.height, [&](int32_t first, int32_t end) {
        std::fill(canvas.pixels + int64_t{first} * canvas.width, canvas.pixels + int64_t{end} * canvas.width, WHITE);
        if (t <= 5000) blit_alpha(canvas, particles_logo, static_cast<uint8_t>(logo), first, end);
    });

    if (t <= 5000) {
        if (t >= 2500) {
            const float progress = static_cast<float>(t - 2500) / 2500;
            const int32_t n = PARTICLES_DISSOLVE * (t - 2500) / 2500;
            static constexpr uint8_t white[3] = {255, 255, 255};
            for (int32_t j = 0; j < n; ++j) {
                const Particle& d = set.dissolve_pool[size_t(j)];
                particle_draw_quad(canvas, nullptr, j % 2, d.x, d.y, d.z, (d.z + 10) * progress, white, 0, nullptr,
                                   d.angle_a, 0, 0, 255);
            }
        }
    }

    particles_depth_order_plain(set.particle_pool.data(), set.order.data());
    const std::vector<int32_t>& order = set.order;
    const std::vector<Particle>& pool = set.particle_pool;

    for (int s = PARTICLES_COUNT - 1; s >= 0; --s) {
        const int i = order[size_t(s)];
        if (pool[size_t(i)].z + 10 <= 30) draw_particle(set, canvas, i, t, 255);
    }

    if (t > 13000) {
        uint8_t ramp[256];
        particles_reveal_ramp(t, ramp);
        canvas_bands(canvas.height, [&](int32_t first, int32_t end) {
            Picture reveal = set.reveal, mask = particles_reveal_mask;
            reveal.pixels += int64_t{first} * reveal.width * 4;
            mask.pixels += int64_t{first} * mask.width;
            reveal.height = mask.height = end - first;
            pic_alpha_from_mask_lut(reveal, mask, ramp);
            blit_alpha(canvas, set.reveal, 255, first, end);
        });
    }

    for (int s = PARTICLES_COUNT - 1; s >= 0; --s) {
        const int i = order[size_t(s)];
        if (!(pool[size_t(i)].z + 10 > 20)) continue;
        const int32_t c = PARTICLES_COUNT - 1 - s;
        const int32_t u = t - c / 10;
        const int32_t level =
            u < 13000 ? 255 : 255 - static_cast<int32_t>(std::clamp<int64_t>(int64_t{255} * (u - 13000) / 6000, 0, 255));
        draw_particle(set, canvas, i, t, level);
    }

    canvas_bands(h, [&](int32_t first, int32_t end) {
        gfx_reduce_2160_to_1080(frame + int64_t{first} * w, set.canvas.data() + int64_t{first} * 4 * w, w, end - first);
    });
}

namespace {

// The second layer fades each particle from 13 s of scene time on, the later in depth order
// the later.
int32_t second_layer_level(int32_t t, int32_t s) {
    const int32_t c = PARTICLES_COUNT - 1 - s;
    const int32_t u = t - c / 10;
    return u < 13000 ? 255 : 255 - static_cast<int32_t>(std::clamp<int64_t>(int64_t{255} * (u - 13000) / 6000, 0, 255));
}

// The canvas rows the filler may touch for these points, as it bounds them itself.
void shape_rows(const ParticlesCanvas& canvas, const float* xy, int32_t count, ParticleShape& shape) {
    float top = static_cast<float>(canvas.height), bottom = -1.0f;
    for (int32_t k = 0; k < count; ++k) {
        top = std::min(top, xy[2 * k + 1]);
        bottom = std::max(bottom, xy[2 * k + 1]);
    }
    shape.first_row = top <= 0.0f ? 0 : static_cast<int32_t>(top);
    shape.last_row = bottom >= static_cast<float>(canvas.height - 1) ? canvas.height - 1
                                                                     : static_cast<int32_t>(std::ceil(bottom));
}

const float* shape_points(const ParticlesSet& set, int i, int32_t* count) {
    *count = i % 32 == 0 ? 64 : 4;
    return i % 32 == 0 ? set.streamer_xy.data() + size_t(i / 32) * 128 : set.shapes[size_t(i)].xy;
}

// How far a shape's points may lie from its centre: its rotation keeps lengths but for float
// rounding, which the margin covers.
float shape_reach(int i, float size) {
    const float r = 2 * size;
    if (i % 32 != 0) return (i % 2 == 1 ? 1.25f : 1.0f) * r * 1.01f + 2;
    const float length = (0.5f * static_cast<float>(i % 16) + 4) * 31 + 8;  // the ribbon's last point's depth
    return std::sqrt(r * r + length * length) * 1.01f + 2;
}

// The shapes of particles [first, end) for the frame at scene time t: what the two layers
// draw of each, with the landings the plain render counts as it draws the first layer and
// then the second.
void make_shapes(ParticlesSet& set, const ParticlesCanvas& canvas, int first, int end, int32_t t, int32_t now) {
    for (int i = first; i < end; ++i) {
        Particle& p = set.particle_pool[size_t(i)];
        ParticleShape& shape = set.shapes[size_t(i)];
        const float drawn = p.z + 10;
        shape.layers = static_cast<uint8_t>((drawn <= 30 ? 1 : 0) | (drawn > 20 ? 2 : 0));
        if (shape.layers == 0) continue;
        const Look l = look_of(p, i, canvas.width);
        // Most particles fly far off the canvas once they have fallen: such a shape fills
        // nothing and cannot land (a landing needs every corner on the canvas), so its points,
        // seven sine and cosine pairs for a quad, are never made.
        const float reach = shape_reach(i, l.size);
        if (p.x + reach < 0 || p.x - reach > static_cast<float>(canvas.width) || p.y + reach < 0 ||
            p.y - reach > static_cast<float>(canvas.height)) {
            shape.layers = 0;
            continue;
        }
        const int32_t count = i % 32 == 0 ? 64 : 4;
        float* xy = i % 32 == 0 ? set.streamer_xy.data() + size_t(i / 32) * 128 : shape.xy;
        if (i % 32 == 0) {
            streamer_points(i, p.x, p.y, l.size, l.a1, l.a2, l.a3, xy);
            for (auto& fill : shape.fill) std::copy_n(l.colour, 3, fill);
        } else {
            ParticleCorner c[4];
            particle_quad_corners(i % 2, p.x, p.y, l.size, l.a1, l.a2, l.a3, c);
            for (int k = 0; k < 4; ++k) {
                xy[2 * k] = c[k].x;
                xy[2 * k + 1] = c[k].y;
            }
            for (int layer = 0; layer < 2; ++layer) {
                if (!(shape.layers >> layer & 1)) continue;
                quad_fill(l.colour, p.rest_time, p.picked_colour, now, shape.fill[layer]);
                count_landing(p, quad_lands(canvas, &particles_hit_picture, l.size, c, p.picked_colour), t, now);
            }
        }
        shape_rows(canvas, xy, count, shape);
        if (particles_polygon_beside(canvas, xy, count)) shape.last_row = shape.first_row - 1;
    }
}

// One band of canvas rows [first, end) with every pass of the frame, in the plain render's order.
struct BandFrame {
    const ParticlesSet* set;
    ParticlesCanvas canvas;
    int32_t t, logo_level, dissolved;
    float progress;
    const uint8_t* ramp;  // null before the reveal
};

void fill_band(const BandFrame& f, const uint8_t* colour, const float* xy, int32_t count, int32_t level,
               int32_t first, int32_t end) {
    particles_polygon_rows(f.canvas, colour, xy, count, level, first, end);
}

void draw_band(const BandFrame& f, int32_t first, int32_t end) {
    const ParticlesSet& set = *f.set;
    const ParticlesCanvas& canvas = f.canvas;
    std::fill(canvas.pixels + int64_t{first} * canvas.width, canvas.pixels + int64_t{end} * canvas.width, WHITE);
    if (f.t <= 5000) blit_alpha(canvas, particles_logo, static_cast<uint8_t>(f.logo_level), first, end);
    static constexpr uint8_t white[3] = {255, 255, 255};
    for (int32_t j = 0; j < f.dissolved; ++j) {
        const float* xy = set.dissolve_xy.data() + size_t(j) * 8;
        if (!particles_polygon_beside(canvas, xy, 4)) fill_band(f, white, xy, 4, 255, first, end);
    }
    for (int layer = 0; layer < 2; ++layer) {
        if (layer == 1 && f.ramp) {
            Picture reveal = set.reveal, mask = particles_reveal_mask;
            reveal.pixels += int64_t{first} * reveal.width * 4;
            mask.pixels += int64_t{first} * mask.width;
            reveal.height = mask.height = end - first;
            pic_alpha_from_mask_lut(reveal, mask, f.ramp);
            blit_alpha(canvas, set.reveal, 255, first, end);
        }
        for (int32_t n = set.drawn_count - 1; n >= 0; --n) {
            const ParticleDrawn& d = set.drawn[size_t(n)];
            if (!(d.layers >> layer & 1) || d.last_row < first || d.first_row >= end) continue;
            const int i = set.order[size_t(d.place)];
            int32_t count = 0;
            const float* xy = shape_points(set, i, &count);
            fill_band(f, set.shapes[size_t(i)].fill[layer], xy, count,
                      layer == 0 ? 255 : second_layer_level(f.t, d.place), first, end);
        }
    }
}

// The shapes that fill anything, in depth order: each band walks this short dense list, not
// every particle's shape where it lies.
void list_drawn(ParticlesSet& set) {
    int32_t n = 0;
    for (int32_t place = 0; place < PARTICLES_COUNT; ++place) {
        const ParticleShape& shape = set.shapes[size_t(set.order[size_t(place)])];
        if (shape.layers != 0 && shape.first_row <= shape.last_row)
            set.drawn[size_t(n++)] = {place, shape.first_row, shape.last_row, shape.layers};
    }
    set.drawn_count = n;
}

}  // namespace

void particles_render(ParticlesSet& set, const ParticlesState& state, uint32_t* frame, int32_t w, int32_t h) {
    SceneFrame scene;
    if (!scene_frame(set, state, frame, w, h, &scene)) return;
    const int32_t now = scene.now, t = scene.t;
    BandFrame band{&set, scene.canvas, t, scene.logo_level, 0, 0, nullptr};
    if (t <= 5000 && t >= 2500) {
        band.progress = static_cast<float>(t - 2500) / 2500;
        band.dissolved = PARTICLES_DISSOLVE * (t - 2500) / 2500;
    }
    uint8_t ramp[256];
    if (t > 13000) {
        particles_reveal_ramp(t, ramp);
        band.ramp = ramp;
    }

    // Every shape is made before any band fills: a band draws all of them that cross its rows.
    // The first piece sorts meanwhile (it reads the depths alone, which nothing here writes).
    struct ShapeJob {
        ParticlesSet* set;
        const BandFrame* band;
        int32_t now;
    } shapes{&set, &band, now};
    mixer_slices(PARTICLES_SHAPE_PIECES + 1, [](void* c, int32_t piece, int32_t all) {
        const ShapeJob& j = *static_cast<const ShapeJob*>(c);
        const BandFrame& b = *j.band;
        if (piece == 0) {
            ParticlesSet& set = *j.set;
            particles_depth_order(set.particle_pool.data(), set.order.data(), set.depth_keys.data());
            return;
        }
        --piece;
        const int32_t pieces = all - 1;
        const auto bound = [pieces](int32_t n, int32_t k) { return static_cast<int32_t>(int64_t{n} * k / pieces); };
        make_shapes(*j.set, b.canvas, bound(PARTICLES_COUNT, piece), bound(PARTICLES_COUNT, piece + 1), b.t, j.now);
        for (int32_t d = bound(b.dissolved, piece), e = bound(b.dissolved, piece + 1); d < e; ++d) {
            const Particle& q = j.set->dissolve_pool[size_t(d)];
            ParticleCorner k[4];
            particle_quad_corners(d % 2, q.x, q.y, (q.z + 10) * b.progress, q.angle_a, 0, 0, k);
            float* xy = j.set->dissolve_xy.data() + size_t(d) * 8;
            for (int n = 0; n < 4; ++n) {
                xy[2 * n] = k[n].x;
                xy[2 * n + 1] = k[n].y;
            }
        }
    }, &shapes);
    list_drawn(set);

    struct Bands {
        const BandFrame* band;
        uint32_t* frame;
        int32_t w, h;
    } bands{&band, frame, w, h};
    mixer_slices(PARTICLES_ROW_BANDS, [](void* c, int32_t piece, int32_t pieces) {
        const Bands& b = *static_cast<const Bands*>(c);
        const auto bound = [&b, pieces](int32_t k) { return static_cast<int32_t>(int64_t{b.h} * k / pieces); };
        const int32_t first = bound(piece), end = bound(piece + 1);
        if (first >= end) return;
        draw_band(*b.band, 2 * first, 2 * end);
        gfx_reduce_2160_to_1080(b.frame + int64_t{first} * b.w, b.band->canvas.pixels + int64_t{first} * 4 * b.w, b.w,
                                end - first);
    }, &bands);
}
