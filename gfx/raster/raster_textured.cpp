// Perspective-textured face filler: walks the face itself in double precision, interpolating
// u/z, v/z and 1/z along the edges and every span, one division pair per pixel.
#include <algorithm>
#include <cmath>
#include <utility>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/raster/raster_local.h"

const uint32_t* texture_row_tables[EDGE_CONTEXTS][TEXTURE_ROW_ENTRIES];

namespace {

// One end of a walker or a vertex: screen x, u/z, v/z and 1/z.
struct Walk {
    double x, uz, vz, iz;
    Walk& operator+=(const Walk& d) {
        x += d.x, uz += d.uz, vz += d.vz, iz += d.iz;
        return *this;
    }
};
Walk operator*(const Walk& a, double s) { return {a.x * s, a.uz * s, a.vz * s, a.iz * s}; }

struct Corner {
    Walk at;
    int64_t y;
};

// Per-row increments of the edge from a to b; none when both lie on one row.
Walk edge_step(const Corner& a, const Corner& b) {
    const int64_t dy = b.y - a.y;
    if (dy == 0) return {0, 0, 0, 0};
    const double d = static_cast<double>(dy);
    return {(b.at.x - a.at.x) / d, (b.at.uz - a.at.uz) / d, (b.at.vz - a.at.vz) / d, (b.at.iz - a.at.iz) / d};
}

// Rows skipped one by one above the screen; beyond this many the skip is taken in one product.
constexpr int64_t SKIP_ROWS_STEPPED = int64_t{1} << 20;

void advance(Walk& w, const Walk& step, int64_t rows) {
    if (rows <= SKIP_ROWS_STEPPED) {
        for (int64_t i = 0; i < rows; ++i) w += step;
    } else {
        w += step * static_cast<double>(rows);
    }
}

struct Span {
    uint32_t* frame;
    int32_t w;
    const uint32_t* const* rows;  // the context's texture row table
    int32_t last_column;          // texture width - 1
};

void draw_row(const Span& s, int64_t y, const Walk& a, const Walk& b) {
    const Walk& l = a.x <= b.x ? a : b;
    const Walk& r = a.x <= b.x ? b : a;
    if (!(r.x - l.x > 0 && r.x > 0 && l.x < s.w)) return;
    const double n = 1 - l.x + r.x;
    const double du = (r.uz - l.uz) / n, dv = (r.vz - l.vz) / n, dz = (r.iz - l.iz) / n;
    const double c0 = std::trunc(l.x);
    const double end = c0 + std::trunc(n);  // exclusive
    double u = l.uz, v = l.vz, z = l.iz;
    if (c0 < 0) u += -l.x * du, v += -l.x * dv, z += -l.x * dz;
    const int32_t first = raster_trunc_clamp(c0, 0, s.w);
    const int32_t stop = raster_trunc_clamp(end, 0, s.w);
    uint32_t* out = s.frame + static_cast<size_t>(y) * static_cast<size_t>(s.w);
    for (int32_t x = first; x < stop; ++x) {
        // Clamped into the texture and the row table: coordinates outside 0..1 or a depth
        // that swings far can name any texel.
        const int32_t col = raster_trunc_clamp(u / z, 0, s.last_column);
        const int32_t row = raster_trunc_clamp(v / z, 0, TEXTURE_ROW_ENTRIES - 1);
        out[x] = s.rows[row][col];
        u += du, v += dv, z += dz;
    }
}

}  // namespace

void triangle_fill_textured(uint32_t* frame, int32_t context, const Face3D* face, int32_t no_draw) {
    const int32_t ctx = context & 0x00FFFFFF;
    if (!raster_context_ok(ctx)) return;
    const Picture* tex = face->texture;
    if (!tex || !tex->pixels || tex->width <= 0 || tex->height <= 0 || tex->kind == PICTURE_GREY) return;

    const uint32_t** table = texture_row_tables[ctx];
    const uint32_t* pixels = reinterpret_cast<const uint32_t*>(tex->pixels);
    const int32_t rows = std::min(tex->height, TEXTURE_ROW_ENTRIES);
    const size_t pitch = static_cast<size_t>(tex->width);
    for (int32_t i = 0; i < rows; ++i) table[i] = pixels + static_cast<size_t>(i) * pitch;
    for (int32_t i = rows; i < TEXTURE_ROW_ENTRIES; ++i) table[i] = pixels + static_cast<size_t>(rows - 1) * pitch;
    if (no_draw & 255) return;

    const int32_t w = screen_width, h = screen_height;
    if (w <= 0 || h <= 0) return;
    Corner c[3];
    for (int i = 0; i < 3; ++i) {
        const Vertex3D& p = *face->v[i];
        if (!(p.tz > 0)) return;  // behind the eye, or no depth at all: no perspective to follow
        const double iz = 1.0 / static_cast<double>(p.tz);
        c[i].at = {static_cast<double>(p.sx), static_cast<double>(p.u * static_cast<float>(tex->width - 1)) * iz,
                   static_cast<double>(p.v * static_cast<float>(tex->height - 1)) * iz, iz};
        c[i].y = p.sy;
    }
    if (c[0].y > c[1].y) std::swap(c[0], c[1]);
    if (c[1].y > c[2].y) std::swap(c[1], c[2]);
    if (c[0].y > c[1].y) std::swap(c[0], c[1]);
    const Corner &top = c[0], &mid = c[1], &bot = c[2];
    if (bot.y <= 0 || top.y >= h) return;  // no drawn row on the screen

    const Walk long_step = edge_step(top, bot);
    const Walk upper_step = edge_step(top, mid);
    const Walk lower_step = edge_step(mid, bot);
    Walk lw = top.at;
    Walk sw = top.y == mid.y ? mid.at : top.at;
    const Span span{frame, w, table, tex->width - 1};

    // Upper part: rows top.y .. mid.y - 1, each drawn with the edges' values one row below.
    int64_t y = top.y;
    if (mid.y < 0) {
        advance(lw, long_step, mid.y - top.y);
        advance(sw, upper_step, mid.y - top.y);
        y = mid.y;
    } else if (top.y < 0) {
        lw += long_step * static_cast<double>(-top.y);
        sw += upper_step * static_cast<double>(-top.y);
        y = 0;
    }
    for (; y < mid.y && y < h; ++y) {
        lw += long_step;
        sw += upper_step;
        draw_row(span, y, lw, sw);
    }
    if (y >= h) return;

    // Lower part: rows mid.y .. bot.y - 1; the row of the bottom corner is never drawn.
    if (y < 0) {
        lw += long_step * static_cast<double>(-y);
        sw += lower_step * static_cast<double>(-y);
        y = 0;
    }
    for (; y < bot.y && y < h; ++y) {
        lw += long_step;
        sw += lower_step;
        draw_row(span, y, lw, sw);
    }
}
