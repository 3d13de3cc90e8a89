// "ulmologo": the drawing toolkit the handler does not call: strands and ribbons along a vertex
// chain, and the tile mosaic of the logo picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/timing.h"
#include "gfx/alpha_blit.h"
#include "gfx/curves.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/datavis/logoshow/ulmologo.h"

namespace {
// Draws curves along a chain of mesh vertices, as a thin line or as a coloured strip, and lays out
// the logo picture as blended tiles. For both curves control_points turns the chain into points,
// the caller displaces them, and curve_sample evaluates quadratic pieces at a step chosen by
// depth. The vertices' tx, ty and tz are read as they stand, so any transform of the object has to
// come first. The points live in storage of the calling thread, which its next call overwrites.
constexpr int32_t MAX_POINTS = 127;
constexpr int32_t MAX_SAMPLES = 8192;
constexpr double TWO_PI = 6.283185306;

struct P3 {
    float x, y, z;
};

// Control points of a chain: the first vertex, then each further vertex and its midpoint with
// the next one, until a vertex lies outside the view or 127 points are reached. Indexes outside
// the object's vertices end the chain too. Returns the number of points (0: nothing to build).
int32_t control_points(const Object3D& o, const int32_t* chain, int32_t count, P3* p, float* mean_z) {
    if (!chain || count < 1 || !o.vertices) return 0;
    auto valid = [&](int32_t i) { return i >= 0 && i < o.vertex_count; };
    if (!valid(chain[0])) return 0;
    const Vertex3D& v0 = o.vertices[chain[0]];
    p[0] = {v0.tx, v0.ty, v0.tz};
    float sum_z = v0.tz;
    int32_t n = 1;
    // Each round reads chain[k + 1] as well, so a chain of fewer than three entries yields just
    // its first point.
    if (count >= 3)
        for (int32_t k = 1;; ++k) {
            if (!valid(chain[k]) || !valid(chain[k + 1])) break;
            const Vertex3D& a = o.vertices[chain[k]];
            // The look-ahead vertex is not tested here: the midpoint towards an outside vertex is
            // still added, and the chain ends one round later.
            if (a.outside) break;
            const Vertex3D& b = o.vertices[chain[k + 1]];
            p[n] = {a.tx, a.ty, a.tz};
            p[n + 1] = {(a.tx + b.tx) * 0.5f, (a.ty + b.ty) * 0.5f, (a.tz + b.tz) * 0.5f};
            sum_z += p[n].z + p[n + 1].z;
            // n stays odd, so 125 grows to exactly 127 and the last write goes to index 126.
            n += 2;
            if (k == count - 2 || n >= MAX_POINTS) break;
        }
    *mean_z = sum_z / static_cast<float>(n + 1);
    return n;
}

// Nearer curves get finer sampling: about 20, 10 or 5 samples per piece.
float sampling_step(float mean_z) { return mean_z < 1000.0f ? 0.05f : mean_z < 5000.0f ? 0.1f : 0.2f; }

P3 curve_sample(const P3* p, float t) {
    // Piece s spans points 2s to 2s + 2 and shares its end points with its neighbours: t 1.25
    // reads points 2, 3 and 4 at u 0.25. t must be at least 0 and below (n - 1) / 2, or the reads
    // leave the points.
    const auto s = static_cast<int32_t>(t);
    const float u = t - std::floor(t);
    const P3 &a = p[2 * s], &b = p[2 * s + 1], &c = p[2 * s + 2];
    return {bezier_quad(a.x, b.x, c.x, u), bezier_quad(a.y, b.y, c.y, u), bezier_quad(a.z, b.z, c.z, u)};
}

// A sine between -1 and 1 with one cycle per period; shift is added in radians. With shift 0, 1375
// of 5500 gives 1.
float phase(int32_t wrapped, int32_t period, int32_t shift) {
    const auto a = static_cast<float>(wrapped);
    return static_cast<float>(std::sin(static_cast<double>(a) * TWO_PI / period + shift));
}

// Working storage of one thread's calls, grown once.
struct DrawWork {
    P3 points[MAX_POINTS + 1];
    std::vector<P3> edge_a, edge_b;
};
DrawWork& draw_work() {
    // Being per thread, the storage lets slots draw in parallel without a lock.
    thread_local DrawWork work;
    if (work.edge_a.size() < MAX_SAMPLES) work.edge_a.resize(MAX_SAMPLES), work.edge_b.resize(MAX_SAMPLES);
    return work;
}

int32_t pixels_of(const Picture& p) {
    // A missing or non-colour picture counts as 0 pixels, so the callers' size test covers that
    // case too.
    return p.kind == PICTURE_COLOR && p.pixels ? static_cast<int32_t>(std::min<int64_t>(int64_t{p.width} * p.height, INT32_MAX)) : 0;
}
}  // namespace

// Pushes the points away from the first one, pulls them slightly towards a copy that turns with
// time, and joins the samples of the resulting curve with line segments.
void logo_draw_strand(uint32_t* frame, int32_t strand, const Object3D& object, const int32_t* chain, int32_t count,
                      int32_t level) {
    if (!frame) return;
    DrawWork& work = draw_work();
    P3* p = work.points;
    float mean_z = 0.0f;
    const int32_t n = control_points(object, chain, count, p, &mean_z);
    if (n == 0) return;
    const int32_t m = (n + 1) / 2;
    const int32_t t_now = time_now.load();
    const P3 p0 = p[0];
    for (int32_t i = 0; i < n; ++i) {
        // The weight rises from 0 to the middle and falls again: seven points get 0, 1, 2, 3, 4,
        // 3, 2. Weight 0 means no growth and no pull, which pins the strand to its first vertex.
        const int32_t w = m - std::abs(m - i);
        const float grow = 1.0f + static_cast<float>(w) / 100.0f;
        P3 q = {p0.x + (p[i].x - p0.x) * grow, p0.y + (p[i].y - p0.y) * grow, p0.z + (p[i].z - p0.z) * grow};
        const int32_t s = strand;
        // The clock is wrapped before phase turns it into a float, which could not hold large
        // millisecond counts exactly. The strand and point numbers set neighbours out of step, and
        // the three different periods line up again only after 25696000 ms, about seven hours.
        const float alpha = phase((t_now + s + i) % 5500 + 100 * s + 50 * i, 5500, 100 * s + 50 * i);
        const float beta = phase((t_now + 2 * s + 2 * i) % 6400 + 100 * s + 500 * i, 6400, 100 * s + 500 * i);
        const float gamma = phase((t_now + 3 * s + 3 * i) % 7300 + 100 * s + 250 * i, 7300, 100 * s + 250 * i);
        P3 r;
        gfx_rotate3d(&r.x, &r.y, &r.z, q.x, q.y, q.z, static_cast<float>(TWO_PI * alpha),
                     static_cast<float>(TWO_PI * beta), static_cast<float>(TWO_PI * gamma));
        // Even the largest weight, 64 with 127 points, pulls a point only about 2 percent of the
        // way to its turned copy.
        const float pull = static_cast<float>(w) / 3000.0f;
        p[i] = {q.x + (r.x - q.x) * pull, q.y + (r.y - q.y) * pull, q.z + (r.z - q.z) * pull};
    }
    // Five points give one piece and three give none, so a chain needs at least four usable
    // entries to draw anything.
    const int32_t pieces = (n - 2) >> 1;
    if (pieces <= 0) return;
    const float step = sampling_step(mean_z);
    static constexpr uint8_t blue[3] = {0, 64, 192};
    const auto opacity = static_cast<uint8_t>((level * 128) >> 8);
    // The start value keeps the first sample from drawing a segment back to (0, 0). Later segments
    // need both ends beyond 40, so the line breaks where the curve comes too near.
    float prev_x = 0, prev_y = 0, prev_z = -1.0f;
    for (float t = 0.0f; t < static_cast<float>(pieces); t += step) {
        P3 c = curve_sample(p, t);
        gfx_project(&c.x, &c.y, &c.z, LOGO_FOCAL);
        if (c.z > 40.0f && prev_z > 40.0f)
            draw_line_alpha(frame, static_cast<int32_t>(prev_x), static_cast<int32_t>(prev_y), static_cast<int32_t>(c.x),
                            static_cast<int32_t>(c.y), blue, opacity, 1);
        prev_x = c.x, prev_y = c.y, prev_z = c.z;
    }
}

// Turns the part of the curve selected by position and length into a strip of quads between two
// edges, first filled with a colour gradient and later blended with the logo picture.
void logo_draw_ribbon(uint32_t* frame, int32_t strand, int32_t context, const Object3D& object, const int32_t* chain,
                      int32_t count, float spread, float position, float length) {
    if (!frame) return;
    // The colours come from eleven pairs of the palette; the blend reads the logo at every
    // pixel of the frame.
    if (pixels_of(logo_pic_palette) < LOGO_PALETTE_PIXELS) return;
    if (int64_t{pixels_of(logo_pic_main)} < int64_t{screen_width} * screen_height) return;
    DrawWork& work = draw_work();
    P3* p = work.points;
    float mean_z = 0.0f;
    const int32_t n = control_points(object, chain, count, p, &mean_z);
    if (n == 0) return;
    const P3 p0 = p[0];
    float f = 1.0f;
    for (int32_t i = 0; i < n; ++i) {
        // The factor is used before it grows. With spread 1, points 0 to 8 stay where they are,
        // point 9 is scaled by 1.001, and later points spread faster.
        p[i] = {p0.x + (p[i].x - p0.x) * f, p0.y + (p[i].y - p0.y) * f, p0.z + (p[i].z - p0.z) * f};
        f = static_cast<float>(f + std::floor(i / 8) * (0.001 * spread));
        f = static_cast<float>(f + std::floor(i / 16) * (0.005 * spread));
    }
    const int32_t pieces = (n - 2) >> 1;
    if (pieces <= 0) return;
    const float step = sampling_step(mean_z);
    // Position 0 puts the window at the start of the curve and 1 at its end: 10 pieces, length 4
    // and position 0.5 select t from 3 to 7.
    const float start = (static_cast<float>(pieces) - length) * position, end = start + length;
    const float centre = start + length / 2.0f, half = length / 2.0f;
    int32_t samples = 0;
    P3 pivot{};
    int32_t tested = 0;
    for (float t = 0.0f; t < static_cast<float>(pieces); t += step, ++tested) {
        if (t < start || t > end) continue;
        // Guards the edge arrays. 127 points make 62 pieces, about 1240 samples at the finest
        // step, which is far below the limit.
        if (samples >= MAX_SAMPLES) {
            log_printf("off %d cnt", tested);
            continue;
        }
        const P3 c = curve_sample(p, t);
        if (samples == 0) pivot = c;
        // The tilt is 0 at both ends of the window and 0.1 in its middle, so the edges meet at the
        // ends. The test avoids dividing by a zero length.
        const float a = half > 0.0f ? (1.0f - std::fabs(t - centre) / half) * 0.1f : 0.0f;
        P3 b, e;
        // The edges are the sample turned by opposite angles about the first sample, so at that
        // sample they coincide.
        gfx_rotate3d_offset(&b.x, &b.y, &b.z, c.x, c.y, c.z, -pivot.x, -pivot.y, -pivot.z, 0.0f, a, 2.0f * a);
        gfx_rotate3d_offset(&e.x, &e.y, &e.z, c.x, c.y, c.z, -pivot.x, -pivot.y, -pivot.z, 0.0f, -a, -2.0f * a);
        work.edge_b[samples] = {b.x + pivot.x, b.y + pivot.y, b.z + pivot.z};
        work.edge_a[samples] = {e.x + pivot.x, e.y + pivot.y, e.z + pivot.z};
        ++samples;
    }
    if (samples < 2) return;
    const int32_t quads = samples - 1;
    // The second modulo brings negative strands into 0..10: -1 becomes 10.
    const int32_t k = ((strand % 11) + 11) % 11;
    const uint8_t* palette = logo_pic_palette.pixels;
    // A pair is pixels 9k and 9k + 8 at four bytes each; k 10 ends at pixel 98, the last one the
    // size test above guarantees.
    const uint8_t* c1 = palette + 4 * (9 * k);
    const uint8_t* c2 = palette + 4 * (9 * k + 8);
    const float elapsed = logo_elapsed_ms[context >= 0 && context < LOGO_SLOTS ? context : 0];
    // The flat part shrinks from the far end between 1200 and 2700 ms: of 100 quads, 50 are left
    // at 1950. Later the count is 0 or negative and the whole strip is blended.
    const int32_t solid = elapsed <= 1200.0f ? quads
                                             : static_cast<int32_t>(static_cast<float>(quads) -
                                                                    (elapsed - 1200.0f) * static_cast<float>(quads) / 1500.0f);
    const auto* logo = reinterpret_cast<const uint32_t*>(logo_pic_main.pixels);
    Vertex3D corners[3]{};
    Face3D face{};
    for (int i = 0; i < 3; ++i) face.v[i] = &corners[i];
    float v = -1.0f;
    for (int32_t q = 0; q < quads; ++q) {
        const P3 &a0 = work.edge_a[q], &a1 = work.edge_a[q + 1], &b0 = work.edge_b[q], &b1 = work.edge_b[q + 1];
        uint8_t colour[3];
        for (int i = 0; i < 3; ++i) {
            const int32_t grown = ((c2[i] - c1[i]) * 255 * q) / quads;
            // floor rounds falling channels down, where integer division would round towards zero:
            // from 200 to 100 at half way, -12750 / 256 gives -50 and so 150.
            colour[i] = static_cast<uint8_t>((c1[i] + static_cast<int32_t>(std::floor(grown / 256.0))) & 255);
        }
        // Set once, from the first quad, and kept for the whole strip: half its mean depth, so
        // depth 200 gives 100 and 510 or more gives 255.
        if (v == -1.0f) v = std::min(255.0f, (a0.z + b0.z + a1.z + b1.z) * 0.125f);
        const int32_t opacity = static_cast<int32_t>(v) & 255;
        const P3* triangles[2][3] = {{&a0, &a1, &b1}, {&a0, &b0, &b1}};
        // The first quad starts at the pivot, where a0 and b0 are the same point, so its second
        // triangle would have no area.
        for (int tri = 0; tri < (q == 0 ? 1 : 2); ++tri) {
            for (int i = 0; i < 3; ++i) {
                P3 s = *triangles[tri][i];
                gfx_project(&s.x, &s.y, &s.z, LOGO_FOCAL);
                corners[i].sx = static_cast<int32_t>(s.x), corners[i].sy = static_cast<int32_t>(s.y);
            }
            if (q < solid)
                triangle_fill_alpha(frame, context, &face, colour, opacity);
            else
                triangle_blend_frame(frame, context, &face, logo, opacity);
        }
    }
}

void logo_draw_tiles(uint32_t* frame, int32_t progress) {
    constexpr int32_t COLUMNS = 30, ROWS = 17, TILE = 64;
    // The fixed seed repeats the same random sequence in each call, so tiles move smoothly with
    // progress instead of jumping.
    crt_srand(LOGO_TILE_SEED);
    const int32_t reach = std::min(progress, 768);
    int32_t levels[COLUMNS * ROWS];
    // At progress 0 all levels are negative and nothing shows; at 256 they lie in 0..254, and from
    // 511 on each tile is at 255.
    for (int32_t& level : levels) level = std::min(255, crt_rand() % 255 + reach - 256);
    for (int32_t row = 0; row < ROWS; ++row)
        for (int32_t column = 0; column < COLUMNS; ++column) {
            // Both numbers are drawn before a tile can be skipped, so hidden tiles do not shift
            // the offsets of those after them.
            const int32_t r1 = crt_rand(), r2 = crt_rand();
            const int32_t level = levels[COLUMNS * row + column];
            if (level < 0 || !frame) continue;
            const int32_t inv = 255 - level;
            const int32_t dx = r1 % 128 - 64;
            const auto shift = static_cast<float>(r2 % 400 - 200);
            const auto dy = static_cast<int32_t>(200.0 * std::sin(static_cast<double>(shift) / 100.0));
            // The offset shrinks as the tile becomes opaque and is 0 at level 255: dx 50 at level
            // 102 leaves 30 pixels.
            const int32_t x = TILE * column + dx * inv / 255, y = TILE * row + dy * inv / 255;
            gfx_blit_alpha(frame, x, y, TILE, TILE, logo_pic_main, TILE * column, TILE * row, 1, 0,
                           static_cast<uint8_t>(level));
        }
}
