// Kaleidoscopes: a piece of the picture's centre mirrored into every tile of a turned tiling.
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "core/picture.h"
#include "gfx/model3d/mesh3d.h"
#include "gfx/raster/raster.h"
#include "kernels/textured.h"

namespace {

struct TilePoint {
    float x, y;  // relative to the tile's origin
};

// The columns of one row: origins X from x0 by 2g while X < w + 2g, neighbours mirrored.
template <typename Visit>
void kaleido_row(int32_t x0, int32_t q0, int32_t g, int32_t xshift, int32_t yc, Visit&& visit) {
    int32_t q = q0;
    // Only the parity of q matters: even columns are mirrored. The callers choose q0 so that the
    // column at the screen centre comes out odd, hence unmirrored.
    for (int32_t x = x0; x < screen_width + 2 * g; x += 2 * g, ++q) visit(x + xshift, yc, (q & 1) == 0);
}

template <typename Visit>
void v1_tiles(int32_t size, int32_t pos_x, int32_t pos_y, Visit&& visit) {
    const int32_t cx = screen_width / 2, cy = screen_height / 2, g = size / 2;
    // 0.866 is about the sine of 60 degrees, so d is the height of an equilateral triangle of side
    // g, and a tile is 2g wide and 2d high.
    const int32_t d = int32_t(0.866f * float(g));
    // A step of 0 would never end the loops below; size 2 gives g = 1 but d = 0 and stops here.
    if (g < 1 || d < 1) return;
    const int32_t xoff = -(pos_x * g) / 64;
    // The factor is 0.866 / 64, so pos_y moves the tiling in units of the tile's half height as
    // pos_x does with its half width: 64 is one half tile either way.
    const int32_t yoff = int32_t(double(-pos_y * g) * 0.01353125);
    // For size 100 on a width of 800, n = 4 and x0 = -100. The centre at 400 is five steps on,
    // where q is 4 + 5 = 9.
    const int32_t n = (cx - g) / size + 1, x0 = cx - 2 * g - size * n;
    const int32_t m = (cy - d) / (2 * d) + 1, y0 = cy - 2 * d - 2 * d * m;
    for (int32_t y = y0; y < screen_height + 2 * d; y += 2 * d) kaleido_row(x0, n, g, xoff, y + yoff, visit);
}

template <typename Visit>
void v2_tiles(int32_t size, int32_t pos_x, int32_t pos_y, Visit&& visit) {
    const int32_t cx = screen_width / 2, cy = screen_height / 2, g = size / 2;
    // About 2.5 g, less than the 3.5 g a tile spans from top to bottom, because alternate rows are
    // shifted by g and interlock.
    const int32_t rs = (size & ~1) + size / 4;
    if (g < 1 || rs < 1) return;
    const int32_t xoff = -(pos_x * g) / 64, yoff = -(pos_y * g) / 64;
    // For size 100 on a width of 800, x0 = -200 and q0 = 7; the centre is six steps on, at q = 13.
    const int32_t x0 = -2 * size + cx % (2 * g), q0 = 1 + (cx - x0) / (2 * g);
    const int32_t y0 = -2 * rs + cy % rs;
    // Starting from the number of rows down to the centre makes the centre row even: with height
    // 600 and size 100 it starts at 4 and reaches y = 300 at 8.
    int32_t row = (cy - y0) / rs;
    for (int32_t y = y0; y < screen_height + 2 * rs; y += rs, ++row) {
        const bool odd = row & 1;
        kaleido_row(x0, q0, g, xoff + (odd ? g : 0), y + yoff,
                    [&](int32_t xc, int32_t yc, bool mirrored) { visit(xc, yc, mirrored, odd); });
    }
}

struct Turn {
    float c, s;
    explicit Turn(int32_t rot) {
        // The factor is 2 pi / 128, so rot 128 is a full turn and 32 a quarter.
        const float theta = float(double(rot) * 0.049087385203125);
        c = std::cos(theta), s = std::sin(theta);
    }
};

// Places the tile's points (mirrored: x negated) about its origin, turns them about the
// screen centre and draws the faces in order.
template <int P, int F>
void draw_tile(uint32_t* dst, int32_t channel, const Turn& turn, const TilePoint (&pos)[P], Vertex3D (&v)[P],
               Face3D (&faces)[F], int32_t xc, int32_t yc, bool mirrored) {
    const float cx = float(screen_width / 2), cy = float(screen_height / 2);
    const float d = mirrored ? -1.0f : 1.0f;
    for (int i = 0; i < P; ++i) {
        // Mirroring negates x before the tile's origin is added, so the tile flips about its own
        // axis and stays in place.
        const float x = d * pos[i].x + float(xc) - cx, y = pos[i].y + float(yc) - cy;
        // Only the screen positions are rewritten. The faces point at these same vertices, so each
        // tile must be drawn before the next one is placed.
        v[i].sx = int32_t(turn.c * x + cx - turn.s * y);
        v[i].sy = int32_t(turn.s * x + cy + turn.c * y);
    }
    for (Face3D& f : faces) triangle_fill_textured(dst, channel, &f, 0);
}

template <int P, int F>
void link_faces(Vertex3D (&v)[P], Face3D (&faces)[F], const int (&corners)[F][3], const Picture* texture) {
    for (int i = 0; i < F; ++i) {
        faces[i] = Face3D{};
        // Faces keep pointers into v, so the vertex array has to stay in place for as long as the
        // faces are drawn.
        for (int k = 0; k < 3; ++k) faces[i].v[k] = &v[corners[i][k]];
        faces[i].texture = const_cast<Picture*>(texture);
    }
}

// A turned tiling leaves the screen's corners uncovered: they show black, never what the
// buffer held from an earlier frame.
bool kaleido_ready(uint32_t* dst, const Picture* texture, int32_t size, int32_t rot) {
    if (!dst || !texture || size < 2 || screen_width <= 0 || screen_height <= 0) return false;
    if (rot != 0) std::memset(dst, 0, size_t(screen_width) * size_t(screen_height) * 4);
    return true;
}

constexpr int V1_POINTS = 9, V1_FACES = 8, V2_POINTS = 7, V2_FACES = 6;
// The nine points are numbered row by row as a 3 x 3 grid, so 4 is the tile's centre.
constexpr int v1_faces[V1_FACES][3] = {{0, 1, 3}, {1, 4, 3}, {1, 5, 4}, {1, 2, 5},
                                       {3, 7, 6}, {3, 4, 7}, {4, 5, 7}, {5, 8, 7}};
constexpr int v2_faces[2][V2_FACES][3] = {
    {{0, 1, 3}, {1, 2, 3}, {0, 5, 4}, {0, 3, 5}, {2, 3, 5}, {2, 6, 5}},   // even rows
    {{0, 1, 2}, {2, 3, 0}, {0, 3, 4}, {3, 5, 4}, {3, 2, 6}, {3, 6, 5}}};  // odd rows

}  // namespace

void pe_kaleido_v1_tiles(int32_t size, int32_t pos_x, int32_t pos_y,
                         void (*visit)(void* user, int32_t xc, int32_t yc, bool mirrored), void* user) {
    v1_tiles(size, pos_x, pos_y, [&](int32_t xc, int32_t yc, bool mirrored) { visit(user, xc, yc, mirrored); });
}

void pe_kaleido_v2_tiles(int32_t size, int32_t pos_x, int32_t pos_y,
                         void (*visit)(void* user, int32_t xc, int32_t yc, bool mirrored), void* user) {
    v2_tiles(size, pos_x, pos_y,
             [&](int32_t xc, int32_t yc, bool mirrored, bool) { visit(user, xc, yc, mirrored); });
}

void pe_kaleido_v1(uint32_t* dst, int32_t channel, const Picture* texture, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot) {
    if (!kaleido_ready(dst, texture, size, rot)) return;
    // k keeps the fraction that v1_tiles cuts from d: for size 100 it is 43.3 against 43, so
    // neighbouring rows overlap slightly and leave no gap.
    const float g = float(size / 2), k = 0.866f * g;
    const float w = float(screen_width), h = float(screen_height);
    // Offsets are divided by the screen size, not the texture's: size 100 on a width of 800 puts L
    // at 0.4375 and R at 0.5625.
    const float tc[4][2] = {{0.5f, 0.5f}, {0.5f, 0.5f - 0.866f * g / h}, {0.5f - g / w, 0.5f}, {0.5f + g / w, 0.5f}};
    enum { C, T, L, R };
    // The left edge reads C, L, C and the right one C, R, C, so side neighbours match only because
    // every other column is mirrored. Top and bottom rows are equal, so rows join unmirrored.
    const int tex[V1_POINTS] = {C, T, C, L, C, R, C, T, C};
    const TilePoint pos[V1_POINTS] = {{-g, -k}, {0, -k}, {g, -k}, {-g, 0}, {0, 0}, {g, 0}, {-g, k}, {0, k}, {g, k}};
    Vertex3D v[V1_POINTS] = {};
    for (int i = 0; i < V1_POINTS; ++i)
        v[i].tx = pos[i].x, v[i].ty = pos[i].y, v[i].tz = 1.0f, v[i].u = tc[tex[i]][0], v[i].v = tc[tex[i]][1];
    Face3D faces[V1_FACES];
    link_faces(v, faces, v1_faces, texture);
    const Turn turn(rot);
    v1_tiles(size, pos_x, pos_y, [&](int32_t xc, int32_t yc, bool mirrored) {
        draw_tile(dst, channel, turn, pos, v, faces, xc, yc, mirrored);
    });
}

void pe_kaleido_v2(uint32_t* dst, int32_t channel, const Picture* texture, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot) {
    if (!kaleido_ready(dst, texture, size, rot)) return;
    const float g = float(size / 2);
    const float w = float(screen_width), h = float(screen_height);
    const float tc[4][2] = {{0.5f, 0.5f - g / h}, {0.5f, 0.5f + g / h}, {0.5f - g / w, 0.5f}, {0.5f + g / w, 0.5f}};
    enum { T, B, L, R };
    const int tex[2][V2_POINTS] = {{L, T, R, B, R, T, L}, {T, R, B, L, B, R, T}};
    // The lower points fit the next row, which sits 2.5 g down and g across: its top point meets
    // (g, 1.5 g) and its left point meets (0, 2.5 g).
    const TilePoint pos[V2_POINTS] = {{-g, 0}, {0, -g}, {g, 0}, {0, g}, {-g, 1.5f * g}, {0, 2.5f * g}, {g, 1.5f * g}};
    Vertex3D v[2][V2_POINTS] = {};
    Face3D faces[2][V2_FACES];
    // Both row kinds are prepared once, with their own texture points and face lists; the tile
    // loop then picks a set by the row's parity.
    for (int parity = 0; parity < 2; ++parity) {
        for (int i = 0; i < V2_POINTS; ++i) {
            Vertex3D& p = v[parity][i];
            p.tx = pos[i].x, p.ty = pos[i].y, p.tz = 1.0f;
            p.u = tc[tex[parity][i]][0], p.v = tc[tex[parity][i]][1];
        }
        link_faces(v[parity], faces[parity], v2_faces[parity], texture);
    }
    const Turn turn(rot);
    v2_tiles(size, pos_x, pos_y, [&](int32_t xc, int32_t yc, bool mirrored, bool odd) {
        draw_tile(dst, channel, turn, pos, v[odd], faces[odd], xc, yc, mirrored);
    });
}
