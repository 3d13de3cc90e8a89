// The frame render of "nadrel": camera transform of points, pins and targets, one depth list
// sorted far to near, the scene-3 backdrop, the crash flash, the scene-4 build-up with the
// blend of slot 1's previous picture, and the painting of every entry kind; scene 4's painting
// recorded in chunks and drawn by bands of rows on the idle render threads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/curves.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/shaders/glshaders.h"
#include "gfx/shapes.h"
#include "mixer/mixer.h"
#include "sources/pins/nadrel/nadrel.h"

// Turns a slot's moving positions into a painted frame. The render projects points, pins and
// targets, gathers them in one depth list, sorts it and walks it from far to near, so nearer
// entries cover farther ones. A Painter holds the drawing of each kind and either draws at once or
// hands pieces to a Recorder. In the banded route of scene 4 the pieces of all chunks must be
// recorded before any band is drawn, and chunk order then restores painted order. Projection has
// to finish before painting, since edges, tubes and shades read camera positions and the frame's
// largest point depth.
int32_t nadrel_depth_count[NADREL_SLOTS];

namespace {

const uint8_t WHITE[3] = {255, 255, 255};
const uint8_t GREY[3] = {128, 128, 128};
const uint8_t UNDERLAY[3] = {2, 2, 2};

// Takes its sines and cosines once, so that thousands of points can be turned with products and
// sums. It copies the shift and focal factor, so it has to be built anew for each frame.
struct Camera {
    float sx, cx, sy, cy, sz, cz;
    float shift_x, shift_y, shift_z;
    float focal;
    float half_w, half_h;

    Camera(const NadrelState& s, float ax, float ay, float az)
        : sx(std::sin(ax)), cx(std::cos(ax)), sy(std::sin(ay)), cy(std::cos(ay)), sz(std::sin(az)), cz(std::cos(az)),
          shift_x(s.camera_x), shift_y(s.camera_y), shift_z(s.camera_z), focal(s.focal),
          half_w(static_cast<float>(screen_width / 2)), half_h(static_cast<float>(screen_height / 2)) {}

    // Turns about y, then x, then z; another order would give another view. With ay a quarter turn
    // and the other angles 0, (1, 0, 0) becomes (0, 0, 1). No shift is added, so directions such
    // as pin normals can go through it as well.
    NadrelVec turn(float x, float y, float z) const {
        const float x1 = x * cy - z * sy;
        const float z1 = x * sy + z * cy;
        const float y2 = y * cx + z1 * sx;
        const float z2 = z1 * cx - y * sx;
        return {x1 * cz + y2 * sz, y2 * cz - x1 * sz, z2};
    }
    // camera_z is subtracted, so a more negative value pushes the scene away: at -1024 the origin
    // lies at depth 1024. A depth of exactly 0 is nudged, because the screen functions divide by
    // it.
    NadrelVec place(float x, float y, float z) const {
        const NadrelVec r = turn(x, y, z);
        NadrelVec out{r.x + shift_x, r.y + shift_y, r.z - shift_z};
        if (out.z == 0) out.z = 0.0001f;
        return out;
    }
    // With focal 512, a point 100 to the right at depth 1024 lands 50 pixels right of the centre.
    // Depths below 0 give mirrored positions, so the painters test the depth before they use
    // these.
    float screen_x(NadrelVec v) const { return v.x * focal / v.z + half_w; }
    float screen_y(NadrelVec v) const { return half_h - v.y * focal / v.z; }
};

// The value wraps and is not clamped: 256 gives 0 and -1 gives 255. Callers have to keep their
// shades in 0..255 themselves.
uint8_t grey_byte(float g) { return static_cast<uint8_t>(nadrel_to_int(g) & 255); }

// ---- the banded paint: pieces kept per chunk of the painted order and band of rows ----

constexpr int32_t CHUNKS = 16;  // pieces of the painted order recorded at once
constexpr int32_t BANDS = 16;   // bands of rows drawn at once

// The kind tells which union member holds the data, so a piece must be read back by the kind it
// was made with. LAYER uses none of them.
struct Piece {
    enum Kind : uint8_t { LINE, DOTTED, DISC, RING_AA, RING_ALPHA, FILL, LAYER };
    Kind kind;
    uint8_t opacity;  // LINE
    uint8_t rgb[3];
    union {
        AaLineSetup line;
        struct {
            int32_t x0, y0, x1, y1, n;
        } dot;
        struct {
            int32_t cx, cy, r, level;  // level: opacity of a disc, alpha or level of a ring
        } round;
        struct {
            int32_t x[3], y[3];  // screen corners
        } tri;
    };
};

// The lists live on between frames to reuse their memory. Each band has its own edge table,
// because bands are filled at the same time and a shared one would mix their triangles.
struct Bands {
    int32_t width = 0, height = 0;
    std::vector<std::vector<Piece>> cells;  // chunk * BANDS + band, each in painted order
    std::vector<EdgeTable> edges;           // one filler table a band
    std::vector<int32_t> row_band;          // band of each frame row
};
// Per slot: written by the slot's render (its chunks and bands on the render threads it lends).
Bands bands[NADREL_SLOTS];

// Bands differ by at most one row and together cover the height: at 1080 rows band 1 starts at 67,
// band 2 at 135, and k = 16 gives 1080. Below 16 rows some bands are empty. The 64-bit product
// cannot overflow.
int32_t band_first_row(const Bands& b, int32_t k) { return static_cast<int32_t>(int64_t{b.height} * k / BANDS); }

uint32_t packed(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

// Has to run before anything is recorded, as it drops the last frame's pieces and sizes the row
// map. An edge table that already fits is kept as it stands, so a fill starts from what the
// previous one left there.
void bands_begin(Bands& b) {
    b.width = std::max(screen_width, 0);
    b.height = std::max(screen_height, 0);
    b.cells.resize(size_t{CHUNKS} * BANDS);
    for (std::vector<Piece>& c : b.cells) c.clear();
    b.edges.resize(BANDS);
    const size_t rows = static_cast<size_t>(edge_table_rows());
    for (EdgeTable& t : b.edges)
        if (t.left.size() != rows) {
            t.left.assign(rows, EDGE_EMPTY_LEFT);
            t.right.assign(rows, EDGE_EMPTY_RIGHT);
        }
    b.row_band.resize(static_cast<size_t>(b.height));
    // This is the inverse of band_first_row: the recorder looks up a row's band here instead of
    // dividing, which could disagree with the rounded borders.
    for (int32_t k = 0; k < BANDS; ++k)
        std::fill(b.row_band.begin() + band_first_row(b, k), b.row_band.begin() + band_first_row(b, k + 1), k);
}

// One chunk's recorder: a piece goes to every band its rows [lo, hi] (a superset of the rows
// it writes) meet.
struct Recorder {
    Bands* b;
    int32_t chunk;

    // Rows outside the frame are cut off first, since they would index past row_band. A piece that
    // crosses a border is copied into each band it meets: at height 1080, rows 60 to 70 go to
    // bands 0 and 1, which meet at row 67.
    void add(const Piece& p, int64_t lo, int64_t hi) const {
        lo = std::max<int64_t>(lo, 0);
        hi = std::min<int64_t>(hi, b->height - 1);
        if (lo > hi) return;
        const int32_t k0 = b->row_band[static_cast<size_t>(lo)], k1 = b->row_band[static_cast<size_t>(hi)];
        for (int32_t k = k0; k <= k1; ++k) b->cells[size_t(chunk) * BANDS + size_t(k)].push_back(p);
    }
    static Piece of(Piece::Kind kind, const uint8_t* rgb) {
        Piece p;
        p.kind = kind;
        p.opacity = 0;
        std::memcpy(p.rgb, rgb, 3);
        return p;
    }
    // The setup is done once here and its result is shared by the bands, so they all draw parts of
    // the same line. When it reports nothing to draw, no piece is stored.
    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* rgb, uint8_t opacity,
              uint8_t skip) const {
        Piece p = of(Piece::LINE, rgb);
        if (!draw_line_alpha_setup(x0, y0, x1, y1, skip, p.line)) return;
        p.opacity = opacity;
        add(p, p.line.row_first, p.line.row_last);
    }
    // The clipper moves an end along the line onto a border, off its rows by a rounding at most.
    void dotted(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n, const uint8_t* rgb) const {
        Piece p = of(Piece::DOTTED, rgb);
        p.dot = {x0, y0, x1, y1, n};
        add(p, int64_t{std::min(y0, y1)} - 2, int64_t{std::max(y0, y1)} + 2);
    }
    void round(Piece::Kind kind, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t level) const {
        Piece p = of(kind, rgb);
        p.round = {cx, cy, r, level};
        // The sum is made in 64 bits because nadrel_to_int can return INT32_MIN, whose absolute
        // value does not fit in 32 bits.
        const int64_t reach = std::abs(int64_t{r}) + 2;
        add(p, cy - reach, cy + reach);
    }
    // A fill reaches only the rows between its corners; each band fills its own rows of it.
    void fill(const Face3D* face, const uint8_t* rgb) const {
        // The corners are copied by value: the face and its vertices are locals of Painter::fill
        // and are gone by the time the bands draw.
        Piece p = of(Piece::FILL, rgb);
        for (int c = 0; c < 3; ++c) {
            p.tri.x[c] = face->v[c]->sx;
            p.tri.y[c] = face->v[c]->sy;
        }
        add(p, std::min({p.tri.y[0], p.tri.y[1], p.tri.y[2]}), std::max({p.tri.y[0], p.tri.y[1], p.tri.y[2]}));
    }
    void layer() const {
        const uint8_t none[3] = {0, 0, 0};
        add(of(Piece::LAYER, none), 0, b->height - 1);
    }
};

// Bands may run at once because each one clears and writes just the rows from first up to end.
// Walking the chunks in ascending order, and each list from its front, repeats the painted order
// within those rows.
void draw_band(uint32_t* frame, Bands& b, int32_t k) {
    const int32_t first = band_first_row(b, k), end = band_first_row(b, k + 1);
    if (first >= end) return;
    const size_t w = static_cast<size_t>(b.width);
    std::memset(frame + size_t(first) * w, 0, size_t(end - first) * w * sizeof(uint32_t));
    Vertex3D corners[3] = {};  // a fill's corners; the filler reads only their screen points
    Face3D face = {};
    for (int c = 0; c < 3; ++c) face.v[c] = &corners[c];
    for (int32_t chunk = 0; chunk < CHUNKS; ++chunk)
        for (const Piece& p : b.cells[size_t(chunk) * BANDS + size_t(k)]) {
            switch (p.kind) {
                case Piece::LINE: draw_line_alpha_rows(frame, p.line, packed(p.rgb), p.opacity, first, end); break;
                case Piece::DOTTED:
                    draw_line_dotted_rows(frame, p.dot.x0, p.dot.y0, p.dot.x1, p.dot.y1, p.dot.n, p.rgb, first, end);
                    break;
                case Piece::DISC:
                    gfx_disc_rows(frame, p.round.cx, p.round.cy, p.round.r, p.rgb, p.round.level, first, end);
                    break;
                case Piece::RING_AA:
                    gfx_ring_aa_rows(frame, p.round.cx, p.round.cy, p.round.r, p.rgb, p.round.level, first, end);
                    break;
                case Piece::RING_ALPHA:
                    gfx_ring_alpha_rows(frame, p.round.cx, p.round.cy, p.round.r, p.rgb, p.round.level, first, end);
                    break;
                case Piece::FILL:
                    for (int c = 0; c < 3; ++c) {
                        corners[c].sx = p.tri.x[c];
                        corners[c].sy = p.tri.y[c];
                    }
                    triangle_fill_rows(frame, b.edges[size_t(k)], &face, packed(p.rgb), first, end);
                    break;
                case Piece::LAYER:
                    if (channel_buffers[5]) gfx_frame_xfade_add2_rows(frame, channel_buffers[5], 128, first, end);
                    break;
            }
        }
}

// Draws one list entry at a time, with rec deciding between drawing and recording. Both routes
// share the geometry code, so they get the same coordinates and shades. State and view are
// references, and painting does change them: the shard toggle, the targets' hit states and the mix
// count.
struct Painter {
    NadrelState& s;
    NadrelView& view;
    uint32_t* frame;
    int slot;
    int column;
    int32_t flash;  // crash flash level
    int32_t now;
    const Recorder* rec = nullptr;  // set: pieces are recorded for the bands instead of drawn

    void line(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour, uint8_t opacity,
              uint8_t skip) const {
        if (rec) rec->line(x0, y0, x1, y1, colour, opacity, skip);
        else draw_line_alpha(frame, x0, y0, x1, y1, colour, opacity, skip);
    }
    void disc(int32_t x, int32_t y, int32_t r, const uint8_t* colour, int32_t opacity) const {
        if (rec) rec->round(Piece::DISC, x, y, r, colour, opacity);
        else gfx_disc(frame, x, y, r, colour, opacity);
    }

    NadrelVec cam(int p) const { return {view.points[p].cam_x, view.points[p].cam_y, view.points[p].cam_z}; }
    int near(int p, int k, int c) const { return nadrel_points[p].near_index[k][c]; }

    void fill(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2, const uint8_t* colour) const {
        Vertex3D v[3]{};
        v[0].sx = x0, v[0].sy = y0, v[1].sx = x1, v[1].sy = y1, v[2].sx = x2, v[2].sy = y2;
        Face3D f{};
        f.v[0] = &v[0], f.v[1] = &v[1], f.v[2] = &v[2];
        if (rec) rec->fill(&f, colour);
        else triangle_fill(frame, slot, &f, colour);
    }
    int32_t sx(int p) const { return nadrel_to_int(view.points[p].screen_x); }
    int32_t sy(int p) const { return nadrel_to_int(view.points[p].screen_y); }

    // Fills two dark triangles that share the edge from the point to its second neighbour. A
    // triangle with a corner behind the camera is dropped, as that corner would be projected to
    // the wrong side.
    void underlay(int p) const {
        const int c = column;
        const int q0 = near(p, 0, c), q1 = near(p, 1, c), q2 = near(p, 2, c);
        auto front = [&](int i) { return view.points[i].cam_z > 0; };
        if (front(p) && front(q0) && front(q1)) fill(sx(p), sy(p), sx(q0), sy(q0), sx(q1), sy(q1), UNDERLAY);
        if (front(p) && front(q1) && front(q2)) fill(sx(p), sy(p), sx(q1), sy(q1), sx(q2), sy(q2), UNDERLAY);
    }

    // Pulls the corners towards their mean so that gaps show between neighbouring shards. With x
    // corners 0, 30 and 60 in scene 0 the mean is 30, and they become 3, 30 and 57. The sum is
    // 64-bit, as far-off projected corners can be near the int32 limits.
    void shard(int p, int q, int r, uint8_t g) const {
        const float shrink = column == 0 ? 0.9f : 0.97f;
        const int32_t xs[3] = {sx(p), sx(q), sx(r)}, ys[3] = {sy(p), sy(q), sy(r)};
        const int32_t mx = static_cast<int32_t>((int64_t{xs[0]} + xs[1] + xs[2]) / 3);
        const int32_t my = static_cast<int32_t>((int64_t{ys[0]} + ys[1] + ys[2]) / 3);
        int32_t ox[3], oy[3];
        for (int i = 0; i < 3; ++i) {
            ox[i] = nadrel_to_int(static_cast<float>(xs[i] - mx) * shrink + static_cast<float>(mx));
            oy[i] = nadrel_to_int(static_cast<float>(ys[i] - my) * shrink + static_cast<float>(my));
        }
        const uint8_t colour[3] = {g, g, g};
        fill(ox[0], oy[0], ox[1], oy[1], ox[2], oy[2], colour);
    }

    // Paints up to two shards and then the edges to the three nearest neighbours. Scene 4 leaves
    // for the tube before the toggle is touched, which is what lets its chunks record at the same
    // time without sharing that flag.
    void point(int p) {
        if (column == 4) return tube(p);
        const NadrelPointView& v = view.points[p];
        for (int k = 0; k < 2; ++k) {
            const int q = near(p, k, column);
            const float zq = view.points[q].cam_z;
            if (!(v.cam_z > 0 && zq > 0)) continue;
            // Shards get brighter with depth, scaled by the level: two depths of 38400 give 100,
            // and a level of 128 halves that to 50. At level 0 the shade is the crash flash, so
            // the shards are black when no flash runs.
            const uint8_t g = s.shard_level != 0
                                  ? grey_byte(std::min(255.0f, (zq + v.cam_z) / 768) * (1.0f / 256) * static_cast<float>(s.shard_level))
                                  : static_cast<uint8_t>(flash);
            if (s.shard_mode == 0) continue;
            const int r = near(p, k + 1, column);
            if (view.points[r].cam_z > 0 && view.shard_toggle != 0) shard(p, q, r, g);
            // Flipping for each facet whose first two corners are in front shows every other one.
            // In mode 1 the toggle keeps the 1 it was given at the frame's start, so all of them
            // show.
            if (s.shard_mode == 2) view.shard_toggle ^= 1;
        }
        if (column <= 1) {
            for (int k = 0; k < 3; ++k) sampled_edge(cam(p), cam(near(p, k, column)));
        } else if (v.cam_z > 0) {
            for (int k = 0; k < 3; ++k) {
                const int q = near(p, k, column);
                if (view.points[q].cam_z > 0) line(sx(p), sy(p), sx(q), sy(q), WHITE, 255, 0);
            }
        }
    }

    // Cuts the edge into ten parts so that each gets its own shade and parts close to the camera
    // can be left out while the rest is drawn. The start value of -1 for prev_z keeps the first
    // sample from drawing a line from 0, 0.
    void sampled_edge(NadrelVec a, NadrelVec b) const {
        float prev_z = -1;
        int32_t px = 0, py = 0;
        for (int k = 0; k <= 10; ++k) {
            const float t = static_cast<float>(k) / 10;
            float x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y), z = a.z + t * (b.z - a.z);
            // The depth is saved before gfx_project, which is handed z by address; the tests and
            // the shade need the camera-space value.
            const float depth = z;
            gfx_project(&x, &y, &z, s.focal);
            const int32_t ix = nadrel_to_int(x), iy = nadrel_to_int(y);
            if (prev_z > 50 && depth > 50) {
                // The shade falls from 255 near the camera to 15 at the farthest point. Both ends
                // are points of the field, so no sample lies deeper than depth_far and the byte
                // does not wrap.
                const uint8_t g = grey_byte(255 - ((prev_z + depth) * 0.5f * 240) / s.depth_far);
                const uint8_t colour[3] = {g, g, g};
                line(px, py, ix, iy, colour, 255, 1);
            }
            prev_z = depth;
            px = ix;
            py = iy;
        }
    }

    // Walks 15 links from point to point and draws a smooth curve along them. The neighbour slot
    // tried first is the index modulo 6, so tubes from different points take different routes;
    // other slots are tried when a step would lead straight back.
    void tube(int p) const {
        int path[16];
        path[0] = p;
        const int j0 = p % NADREL_NEAR;
        int previous = -1;
        for (int step = 1; step < 16; ++step) {
            const int current = path[step - 1];
            int next = near(current, j0, 4);
            // All six slots may lead back: the last candidate is taken then, so the walk ends.
            for (int retry = 1; retry < NADREL_NEAR && next == previous; ++retry)
                next = near(current, (j0 + retry) % NADREL_NEAR, 4);
            path[step] = next;
            previous = current;
        }
        NadrelVec ctrl[29];
        ctrl[0] = cam(path[0]);
        for (int i = 1; i <= 14; ++i) {
            const NadrelVec a = cam(path[i]), b = cam(path[i + 1]);
            // Odd entries are path points and even ones the midpoints between them. Each quadratic
            // piece runs from one even entry to the next, so joined pieces share an end and a
            // direction there and the curve has no kinks.
            ctrl[2 * i - 1] = a;
            ctrl[2 * i] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
        }
        float sum = 0;
        for (const NadrelVec& c : ctrl) sum += c.z;
        const float mean = sum / 30;
        // Near tubes get finer steps because their pieces are longer on screen. Over the 13 pieces
        // the steps give about 260, 130 or 65 samples.
        const float h = mean < 1000 ? 0.05f : mean < 5000 ? 0.1f : 0.2f;
        float prev_z = -1;
        int32_t px = 0, py = 0;
        for (float t = 0; t < 13; t += h) {
            const int piece = std::min(12, static_cast<int>(t));
            const float u = t - static_cast<float>(piece);
            const NadrelVec& a = ctrl[2 * piece];
            const NadrelVec& b = ctrl[2 * piece + 1];
            const NadrelVec& c = ctrl[2 * piece + 2];
            float x = bezier_quad(a.x, b.x, c.x, u), y = bezier_quad(a.y, b.y, c.y, u), z = bezier_quad(a.z, b.z, c.z, u);
            const float depth = z;
            gfx_project(&x, &y, &z, s.focal);
            const int32_t ix = nadrel_to_int(x), iy = nadrel_to_int(y);
            if (prev_z > 100 && depth > 100) {
                const uint8_t g = grey_byte(255 - (prev_z + depth) * 120 / s.depth_far);
                const uint8_t colour[3] = {g, g, g};
                line(px, py, ix, iy, colour, 64, 1);
            }
            prev_z = depth;
            px = ix;
            py = iy;
        }
    }

    struct Pin {
        NadrelVec b, p1, p2, t1, t2, h, n;
    };
    // Builds the pin from a point below its facet, base_offset back along the normal. Two rays
    // leave it, the normal tilted slightly either way: at base_offset they give p1 and p2, and
    // 2500 from the start, whatever the offset, t1 and t2. The head's centre sits a quarter of its
    // radius beyond the length, so with radius 100 it is 25 further out.
    Pin pin_shape(int i) const {
        const NadrelPinView& v = view.pins[i];
        const NadrelVec n{v.cam_normal_x, v.cam_normal_y, v.cam_normal_z};
        const float b = nadrel_pins[i].base_offset, len = nadrel_pins[i].length;
        Pin out;
        out.n = n;
        out.b = {v.cam_x - n.x * b, v.cam_y - n.y * b, v.cam_z - n.z * b};
        NadrelVec d1, d2;
        gfx_rotate3d(&d1.x, &d1.y, &d1.z, n.x, n.y, n.z, 0, 0, -0.01f);
        gfx_rotate3d(&d2.x, &d2.y, &d2.z, n.x, n.y, n.z, 0, 0, 0.01f);
        auto along = [&](NadrelVec d, float k) { return NadrelVec{out.b.x + d.x * k, out.b.y + d.y * k, out.b.z + d.z * k}; };
        out.p1 = along(d1, b);
        out.p2 = along(d2, b);
        out.t1 = along(d1, b + len);
        out.t2 = along(d2, b + len);
        const float up = len + 0.25f * v.head_radius;
        out.h = {v.cam_x + n.x * up, v.cam_y + n.y * up, v.cam_z + n.z * up};
        return out;
    }
    void project(NadrelVec v, int32_t& x, int32_t& y) const {
        gfx_project(&v.x, &v.y, &v.z, s.focal);
        x = nadrel_to_int(v.x);
        y = nadrel_to_int(v.y);
    }

    // Draws the part below the facet as two dotted lines. It is a separate pass ahead of the
    // entries, so shards, edges and shafts cover it wherever they overlap.
    void stem(int i) const {
        if (!(view.pins[i].cam_z > 0)) return;
        const Pin p = pin_shape(i);
        if (!(p.b.z > 0 && p.p1.z > 0 && p.p2.z > 0)) return;
        int32_t bx, by, x1, y1, x2, y2;
        project(p.b, bx, by);
        project(p.p1, x1, y1);
        project(p.p2, x2, y2);
        if (rec) {
            rec->dotted(bx, by, x1, y1, 2, GREY);
            rec->dotted(bx, by, x2, y2, 2, GREY);
        } else {
            draw_line_dotted(frame, bx, by, x1, y1, 2, GREY);
            draw_line_dotted(frame, bx, by, x2, y2, 2, GREY);
        }
    }

    void pin(int i) const {
        if (!(view.pins[i].cam_z > 0)) return;
        const Pin p = pin_shape(i);
        // Being near one corner is enough to drop the pin, because a small depth would throw that
        // corner far off the screen and stretch the shaft across the picture.
        if (!(p.p1.z > 400 && p.p2.z > 400 && p.t1.z > 400 && p.t2.z > 400)) return;
        // The head's depth sets the opacity of head and outline: at half of depth_far it is 127,
        // and it rises as the pin comes nearer.
        const int32_t a = nadrel_to_int(255 - 255 * p.h.z / s.depth_far) & 255;
        int32_t hx = 0, hy = 0;
        float r = 0;
        const bool head = p.h.z > 0;
        if (head) {
            project(p.h, hx, hy);
            r = view.pins[i].head_radius * s.focal / p.h.z;
        }
        auto draw_head = [&] {
            disc(hx, hy, nadrel_to_int(r), WHITE, a);
            if (rec) rec->round(Piece::RING_AA, hx, hy, nadrel_to_int(r), WHITE, a);
            else gfx_ring_aa(frame, hx, hy, nadrel_to_int(r), WHITE, a);
        };
        // Depth grows away from the camera, so a normal with z at or above 0 has its head behind
        // the shaft and the head is drawn first. For a pin that points towards the viewer it is
        // drawn last, over the shaft.
        if (p.n.z >= 0 && head && r < 500) draw_head();
        int32_t x1, y1, x2, y2, u1, v1, u2, v2;
        project(p.p1, x1, y1);
        project(p.p2, x2, y2);
        project(p.t1, u1, v1);
        project(p.t2, u2, v2);
        // The two triangles share the diagonal from p1 to t2 and together fill the shaft's four
        // corners. Its two long sides are then drawn over them as lines.
        fill(x1, y1, u1, v1, u2, v2, GREY);
        fill(u2, v2, x2, y2, x1, y1, GREY);
        line(x1, y1, u1, v1, WHITE, static_cast<uint8_t>(a), 0);
        line(x2, y2, u2, v2, WHITE, static_cast<uint8_t>(a), 0);
        if (p.n.z < 0 && head && r < 500) draw_head();
    }

    // A hit target shrinks from radius 1000 to 0 in 500 ms, being 500 wide at 250 ms, and is then
    // marked as gone and skipped until a scene line clears its state. The change happens while
    // painting, so a target that is not painted keeps state 1.
    void target(int i) const {
        NadrelTargetView& t = view.targets[i];
        if (t.hit_state == 2 || !(t.cam_z > 0)) return;
        float radius = 1000;
        if (t.hit_state == 1) {
            const int64_t d = int64_t{now} - t.hit_time;
            if (d < 500) {
                radius = static_cast<float>(1000 - 2 * d);
            } else {
                t.hit_state = 2;
                radius = 0;
            }
        }
        const float r = radius * s.focal / t.cam_z;
        // At full size and focal 512 a target is shown when it is deeper than 1024, where its
        // radius would be 500 pixels.
        if (!(r > 0 && r < 500)) return;
        // The outline fades with depth and the disc has a quarter of its strength: at depth 20000
        // they are 155 and 38.
        const int32_t a = nadrel_to_int(255 - t.cam_z / 200) & 255;
        disc(nadrel_to_int(t.screen_x), nadrel_to_int(t.screen_y), nadrel_to_int(r), WHITE, a / 4);
        const float fx0 = std::floor(t.screen_x), fy0 = std::floor(t.screen_y), fr0 = std::floor(r);
        const int32_t x0 = nadrel_to_int(fx0), y0 = nadrel_to_int(fy0), r0 = nadrel_to_int(fr0);
        const float fx = t.screen_x - fx0, fy = t.screen_y - fy0, fr = r - fr0;
        const uint8_t colour[3] = {static_cast<uint8_t>(a), static_cast<uint8_t>(a), static_cast<uint8_t>(a)};
        struct Ring {
            int dx, dy, dr;
            float w;
        };
        // Rings exist at whole pixels and whole radii, so the eight nearest ones are blended by
        // how close each is. The weights add up to 1, and the outline glides instead of jumping.
        // With fx 0.5 and the other fractions 0, two rings side by side get level 127 each and the
        // rest 0.
        const Ring rings[8] = {
            {0, 0, 0, (1 - fr) * (1 - fy) * (1 - fx)}, {1, 0, 0, (1 - fr) * (1 - fy) * fx},
            {1, 1, 0, (1 - fr) * fx * fy},             {0, 1, 0, (1 - fr) * (1 - fx) * fy},
            {0, 0, 1, fr * (1 - fy) * (1 - fx)},       {1, 0, 1, fr * (1 - fy) * fx},
            {1, 1, 1, fr * fx * fy},                   {0, 1, 1, fr * (1 - fx) * fy},
        };
        for (const Ring& g : rings) {
            const int32_t level = nadrel_to_int(255 * g.w);
            if (rec) rec->round(Piece::RING_ALPHA, x0 + g.dx, y0 + g.dy, r0 + g.dr, colour, level);
            else gfx_ring_alpha(frame, x0 + g.dx, y0 + g.dy, r0 + g.dr, colour, level);
        }
    }

    // The count goes up each time the entry is painted, so after a preset that sets it to 0 the
    // blend first shows on the tenth painting. Recording stores the blend as a piece, which keeps
    // its place among the other entries.
    void layer() {
        if (s.mix_count > 8 && channel_buffers[5]) {
            if (rec) rec->layer();
            else gfx_frame_xfade_add2(frame, channel_buffers[5], 128, -1);
        }
        s.mix_count += 1;
    }
};

void backdrop(const NadrelState& s, uint32_t* frame, const float* sp, int32_t now) {
    // The cell size follows the camera's distance: the preset's -1024 gives 356 pixels. As
    // camera_z rises towards 0 the cells shrink, down to 100 at 0.
    const double cell = std::fabs(s.camera_z) * 0.25f + 100;
    const float size = static_cast<float>(cell);
    const float cx = static_cast<float>(screen_width / 2), cy = static_cast<float>(screen_height / 2);
    for (int i = 0; i < 21; ++i) {
        // Starting at -10.5 puts the middle cell, index 10, squarely on the screen centre.
        const float u = -10.5f + static_cast<float>(i);
        for (int j = 0; j < 21; ++j) {
            const float v = -10.5f + static_cast<float>(j);
            const int32_t x0 = nadrel_to_int(size * u + cx), x1 = nadrel_to_int(size * (u + 1) + cx);
            const int32_t y0 = nadrel_to_int(size * v + cy), y1 = nadrel_to_int(size * (v + 1) + cy);
            // Each cell draws just its top and left sides; the others come from the cells below
            // and to the right.
            draw_line_alpha_dotted(frame, x0, y0, x1, y0, 2, WHITE, 255, 0);
            draw_line_alpha_dotted(frame, x0, y0, x0, y1, 2, WHITE, 255, 0);
            const int32_t ym = nadrel_to_int((v + 0.5) * size + cy);
            draw_line_alpha(frame, nadrel_to_int((u + 0.25) * size + cx), ym, nadrel_to_int((u + 0.75) * size + cx), ym,
                            WHITE, 128, 0);
            const int32_t xm = nadrel_to_int((u + 0.5) * size + cx);
            draw_line_alpha(frame, xm, nadrel_to_int((v + 0.25) * size + cy), xm, nadrel_to_int((v + 0.75) * size + cy),
                            WHITE, 128, 0);
        }
    }
    // Scene times before the defaults would give a zero or negative divisor.
    const int32_t k = std::max<int32_t>(1, static_cast<int32_t>((int64_t{now} - s.start_time) / 3000 + 1));
    // The four outer ring centres creep into the corners: at width 1920 they lie 240 pixels from
    // the side at first, 120 after 3 seconds and 80 after 6.
    const float ex = static_cast<float>(screen_width / 8) / static_cast<float>(k);
    const float ey = static_cast<float>(screen_height / 8) / static_cast<float>(k);
    const int32_t w = screen_width, h = screen_height;
    // A ring far beyond the screen draws nothing but would cost its whole circumference.
    const int32_t limit = 8 * (w + h);
    // The limit is 24000 at 1920 x 1080. A spectrum value that is not a number turns into the
    // radius INT32_MIN, which this test drops too.
    auto ring = [&](int32_t x, int32_t y, int32_t r, int32_t level) {
        if (r >= -limit && r <= limit) gfx_ring_alpha(frame, x, y, r, WHITE, level);
    };
    // Each of the 200 values gives one centre ring and four equal corner rings. A value of 0.125
    // gives the corner rings radius 125 and level 187; the level wraps at 256, so louder does not
    // always mean brighter.
    for (int i = 0; i < 200; ++i) {
        const float v = sp[i];
        const NadrelRing centre = nadrel_centre_ring(v);
        ring(nadrel_to_int(cx), nadrel_to_int(cy), centre.radius, centre.level);
        const int32_t r = nadrel_to_int(v * 1000), level = nadrel_to_int(v * 1500) & 255;
        ring(nadrel_to_int(ex), nadrel_to_int(ey), r, level);
        ring(nadrel_to_int(static_cast<float>(w) - ex), nadrel_to_int(ey), r, level);
        ring(nadrel_to_int(ex), nadrel_to_int(static_cast<float>(h) - ey), r, level);
        ring(nadrel_to_int(static_cast<float>(w) - ex), nadrel_to_int(static_cast<float>(h) - ey), r, level);
    }
}

// Scene 4's painting, the painted order as the plain twin paints it (underlays, stems, then every
// entry; a pass that is off takes no chunk's share), cut into chunks recorded at once; then each band of rows clears its rows and draws its
// pieces chunk after chunk. Every pixel sees the same writes in the same order, so the same bytes.
// The chunks share only the view's targets (each written by its own entry) and the state's
// mix count (by the one layer entry).
void paint_banded(const Painter& painter, const DepthEntry* list, int first, int count, uint32_t* frame, int slot) {
    Bands& b = bands[slot];
    bands_begin(b);
    enum Pass : uint8_t { UNDERLAYS, STEMS, ENTRIES };
    // Carries what the chunks need through the void pointer. It lives on this stack frame, so the
    // chunk workers must be done with it before the function returns.
    struct Ctx {
        const Painter* painter;
        const DepthEntry* list;
        int64_t first, entries;
        Bands* b;
        Pass passes[3];
        int64_t pass_count;
    } ctx{&painter, list, first, count - first, &b, {}, 0};
    if (painter.s.underlay_on) ctx.passes[ctx.pass_count++] = UNDERLAYS;
    if (painter.s.pins_on) ctx.passes[ctx.pass_count++] = STEMS;
    ctx.passes[ctx.pass_count++] = ENTRIES;
    mixer_slices(
        CHUNKS,
        [](void* c, int32_t piece, int32_t pieces) {
            const Ctx& x = *static_cast<const Ctx*>(c);
            const Recorder rec{x.b, piece};
            // Each chunk paints with its own copy, because rec differs between chunks that run at
            // the same time. The copy still refers to the shared state and view.
            Painter p = *x.painter;
            p.rec = &rec;
            const int64_t steps = x.pass_count * x.entries;
            // Passes and entries form one long run of steps, cut evenly. With stems on, no
            // underlay and 2705 entries there are 5410 steps: chunk 0 takes 0 to 337 and chunk 1
            // starts at 338. Step 3000 is entry 295 of the last pass. With no entries there are no
            // steps, so the divisions below are not reached.
            const int64_t begin = steps * piece / pieces, end = steps * (piece + 1) / pieces;
            for (int64_t i = begin; i < end; ++i) {
                const Pass pass = x.passes[i / x.entries];
                const DepthEntry& d = x.list[x.first + i % x.entries];
                if (pass == UNDERLAYS) {
                    if (d.kind == NADREL_KIND_POINT) p.underlay(d.index);
                } else if (pass == STEMS) {
                    if (d.kind == NADREL_KIND_PIN) p.stem(d.index);
                } else {
                    switch (d.kind) {
                        case NADREL_KIND_POINT: p.point(d.index); break;
                        case NADREL_KIND_PIN: p.pin(d.index); break;
                        case NADREL_KIND_TARGET: p.target(d.index); break;
                        default: p.layer(); break;
                    }
                }
            }
        },
        &ctx);
    struct Draw {
        uint32_t* frame;
        Bands* b;
    } draw{frame, &b};
    // Drawing may begin only when all chunks are recorded: a band reads the lists of all 16, and a
    // late piece would be missed or would move the list under it.
    mixer_slices(
        BANDS,
        [](void* c, int32_t piece, int32_t) {
            const Draw& x = *static_cast<const Draw*>(c);
            draw_band(x.frame, *x.b, piece);
        },
        &draw);
}

}  // namespace

// A value of 0.125 gives radius 1250 and level 312, which wraps to 56.
NadrelRing nadrel_centre_ring(float v) { return {nadrel_to_int(v * 10000), nadrel_to_int(v * 2500) & 255}; }

// Entries are sorted far to near, so starting late in the list shows the nearest first. With 2705
// entries, 500 ms gives 1205 and the last 1500 are drawn; after 902 ms all are. The clamp returns
// count, meaning nothing is drawn, when now is not past start_time. That time comes from
// MSG_DEFAULTS, not from the scene line.
int32_t nadrel_first_entry(const NadrelState& s, int32_t count, int32_t now) {
    if (s.scene != 4) return 0;
    return static_cast<int32_t>(std::clamp<int64_t>(count - 3 * (int64_t{now} - s.start_time), 0, count));
}

// Falls in a straight line from 255: 150 ms after the crash it is 128. The flag is cleared by the
// first call at or after 300 ms, so the flash ends through rendering and not through a tick.
int32_t nadrel_crash_level(NadrelState& s, int32_t now) {
    if (!s.crash_on) return 0;
    const int64_t d = int64_t{now} - s.crash_time;
    if (d < 300) return static_cast<int32_t>(255 - (255 * d) / 300);
    s.crash_on = 0;
    return 0;
}

namespace {

void render(NadrelState& s, NadrelView& view, uint32_t* frame, int slot, bool banded) {
    const float* sp = get_spectrum();
    slot &= 3;
    banded = banded && s.scene == 4 && screen_width > 0 && screen_height > 0;
    // The banded route skips this because draw_band clears its own rows before painting them.
    if (!banded) gfx_frame_clear(frame);
    // Starts again each frame and grows with the points in front of the camera. The shades divide
    // by it, so all points have to be projected before the first entry is painted.
    s.depth_far = 0;
    if (s.scene < 0 || s.scene >= NADREL_SCENES) {
        nadrel_depth_count[slot] = 0;
        return;
    }
    const int column = s.scene;
    const int32_t now = time_now.load();
    const Camera camera(s, s.angle_x, s.angle_y, s.angle_z);
    DepthEntry* list = s.depth_list;
    int count = 0;

    for (int i = 0; i < NADREL_POINTS; ++i) {
        NadrelPointView& p = view.points[i];
        const NadrelVec c = camera.place(p.x, p.y, p.z);
        p.cam_x = c.x, p.cam_y = c.y, p.cam_z = c.z;
        if (c.z > 0) s.depth_far = std::max(s.depth_far, c.z);
        // Points are cut to whole pixels once here, so edges and shards that share a point meet
        // exactly.
        p.screen_x = static_cast<float>(nadrel_to_int(camera.screen_x(c)));
        p.screen_y = static_cast<float>(nadrel_to_int(camera.screen_y(c)));
        list[count++] = {c.z, i, NADREL_KIND_POINT};
    }

    // Worked out again because fade_points moves the points without doing so; the facets would
    // otherwise lag behind the field.
    nadrel_pin_centres(view, column);
    DepthEntry pin_entries[NADREL_PINS];
    for (int i = 0; i < NADREL_PINS; ++i) {
        NadrelPinView& p = view.pins[i];
        const NadrelVec n = camera.turn(p.normal_x, p.normal_y, p.normal_z);
        p.cam_normal_x = n.x, p.cam_normal_y = n.y, p.cam_normal_z = n.z;
        const NadrelVec c = camera.place(p.centre_x, p.centre_y, p.centre_z);
        p.cam_x = c.x, p.cam_y = c.y, p.cam_z = c.z;
        p.screen_x = camera.screen_x(c);
        p.screen_y = camera.screen_y(c);
        p.head_radius = 100.0f;
        // A pin is sorted by the depth of its tip, not of its facet. With the facet at 14000,
        // length 1500 and the normal straight towards the camera the key is 12500, so the pin is
        // painted after the surface it stands on.
        pin_entries[i] = {c.z + n.z * nadrel_pins[i].length, i, NADREL_KIND_PIN};
    }

    if (s.targets_on) {
        for (int i = 0; i < NADREL_TARGETS; ++i) {
            NadrelTargetView& t = view.targets[i];
            NadrelVec c;
            if (column == 1) {
                // Scene 1 turns each target about its own pivot, off the camera's shift.
                const NadrelTarget& m = nadrel_targets[i];
                const float o = static_cast<float>(i) / 77;
                // The angle offsets grow with the index, so neighbouring targets spin a little
                // apart: target 77 is offset by -2, 1 and 3 radians.
                const Camera own(s, s.angle_x - 2 * o, s.angle_y + o, s.angle_z + 3 * o);
                const NadrelVec r = own.turn(t.x - m.pivot_x[1], t.y - m.pivot_y[1], t.z - m.pivot_z[1]);
                c = {r.x + m.pivot_x[1], r.y + m.pivot_y[1], r.z + m.pivot_z[1]};
                if (c.z == 0) c.z = 0.0001f;
            } else {
                c = camera.place(t.x, t.y, t.z);
            }
            t.cam_x = c.x, t.cam_y = c.y, t.cam_z = c.z;
            t.screen_x = camera.screen_x(c);
            t.screen_y = camera.screen_y(c);
        }
    }

    if (column == 1)
        for (NadrelTargetView& t : view.targets) {
            if (t.hit_state != 0) continue;
            // A target is hit when the three axis distances to some point add up to less than
            // 2000. This compares camera-space positions, so it has to follow both projections.
            // The first match ends the search, and targets already hit keep their hit_time.
            for (const NadrelPointView& p : view.points)
                if (std::fabs(p.cam_x - t.cam_x) + std::fabs(p.cam_y - t.cam_y) + std::fabs(p.cam_z - t.cam_z) < 2000) {
                    t.hit_state = 1;
                    t.hit_time = now;
                    break;
                }
        }

    // Points, pins, targets and the layer go in by this order, which settles ties in the sort.
    // With everything on in scene 4 they fill the list to its last place, 2705, so a further kind
    // needs a larger NADREL_DEPTH_ENTRIES.
    if (s.pins_on)
        for (const DepthEntry& e : pin_entries) list[count++] = e;
    if (s.targets_on)
        for (int i = 0; i < NADREL_TARGETS; ++i) list[count++] = {view.targets[i].cam_z, i, NADREL_KIND_TARGET};
    if (column == 4) {
        // The fixed depth of 1000 puts the blend after everything farther away, so entries nearer
        // than that are painted over it and stay sharp.
        list[count++] = {1000.0f, 0, NADREL_KIND_LAYER};
        mixer_frame.slot_refs[slot][1] = 1;
    }
    // Far to near, a depth that is not a number counting as farthest; equal keys keep their list
    // order so frames repeat exactly.
    auto depth = [](const DepthEntry& e) { return std::isnan(e.key) ? INFINITY : e.key; };
    // Comparing raw keys that are not numbers would break the consistent ordering the sort
    // requires.
    std::stable_sort(list, list + count, [&](const DepthEntry& a, const DepthEntry& b) { return depth(a) > depth(b); });
    nadrel_depth_count[slot] = count;

    // Painted ahead of the entries, so that points and edges lie on top of it.
    if (column == 3) backdrop(s, frame, sp, now);
    // The flash level is taken once, so that all shards of a frame share it even though the call
    // may clear crash_on.
    Painter painter{s, view, frame, slot, column, nadrel_crash_level(s, now), now};

    const int first = nadrel_first_entry(s, count, now);
    // Set anew for each frame so that the alternation starts with the same facet; a value left
    // over from the last frame could swap shown and hidden shards.
    view.shard_toggle = 1;
    if (banded) return paint_banded(painter, list, first, count, frame, slot);
    // Underlays and stems go down in passes of their own before any entry, so they never cover an
    // edge, a shaft or a target, not even a farther one. paint_banded keeps the same three passes
    // in the same order, and a change to one has to be made in both.
    if (s.underlay_on)
        for (int e = first; e < count; ++e)
            if (list[e].kind == NADREL_KIND_POINT) painter.underlay(list[e].index);
    if (s.pins_on)
        for (int e = first; e < count; ++e)
            if (list[e].kind == NADREL_KIND_PIN) painter.stem(list[e].index);
    for (int e = first; e < count; ++e) {
        const DepthEntry& d = list[e];
        switch (d.kind) {
            case NADREL_KIND_POINT: painter.point(d.index); break;
            case NADREL_KIND_PIN: painter.pin(d.index); break;
            case NADREL_KIND_TARGET: painter.target(d.index); break;
            default: painter.layer(); break;
        }
    }
    // Scene 3 makes output shader 1 current; a render worker asks, the core thread selects.
    if (column == 3) glshaders_select_request(1);
}
}  // namespace

void nadrel_render_frame(NadrelState& s, NadrelView& view, uint32_t* frame, int slot) {
    render(s, view, frame, slot, true);
}

void nadrel_render_frame_plain(NadrelState& s, NadrelView& view, uint32_t* frame, int slot) {
    render(s, view, frame, slot, false);
}
