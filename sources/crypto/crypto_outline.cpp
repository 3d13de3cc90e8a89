// Figure outlines and value bars of the crypto puzzle pictures.
#include "sources/crypto/crypto_outline.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "gfx/raster/raster.h"

// Draws two line figures, one from the mfig tables and one from the trifig tables, and sets bars
// for grid columns along the midline between a figure's two outlines. The mfig points sit in a
// 1920 by 1080 design and go through mfig_place; the trifig points are offsets from a centre and
// are only scaled. Both bar methods reduce a midline segment to a start, a length and a unit
// direction, and value_bars does the rest. The float versions of the second figure also write SVG
// text while dump_request is set.
const FigurePoint mfig_outline_1[8] = {{614, 662}, {731, 662},  {731, 334},  {985, 588},
                                       {1239, 334}, {1239, 662}, {1357, 662}, {-1, -1}};
const FigurePoint mfig_outline_2[8] = {{651, 740}, {814, 740},  {814, 533},  {984, 704},
                                       {1155, 531}, {1155, 740}, {1320, 740}, {-1, -1}};
// The loops stop at an x of -1 whatever y is, so no real point may have that x. Row k here must
// match row k of trifig_inner, since the midline averages them by index; the mfig outlines are
// paired the same way.
const FigurePoint trifig_outer[5] = {{-53, 26}, {0, -67}, {55, 26}, {-24, 26}, {-1, -1}};
const FigurePoint trifig_inner[5] = {{-38, 26}, {0, -42}, {33, 13}, {-17, 13}, {-1, -1}};
// One closed path: along the outer edge, then back along the inner one. trifig_draw_outline adds
// the line from the last point to the first.
const FigurePointF trifig_outline[9] = {{-53.636f, 26.128f}, {0.977f, -67.511f}, {55.594f, 26.128f},
                                        {-24.437f, 26.128f}, {-17.005f, 13.39f}, {33.418f, 13.39f},
                                        {0.977f, -42.231f},  {-38.867f, 26.128f}, {-1.0f, -1.0f}};

namespace {
const uint8_t WHITE[3] = {255, 255, 255};
constexpr double QUARTER_COS = -4.371139000186241e-8, QUARTER_SIN = 0.999999999999999;

// s is in 256ths. On a 1920 by 1080 screen with dx and dy 0, point (614, 662) stays put at s = 256
// and lands on (787, 601) at s = 128, halfway to the centre.
FigurePoint mfig_place(FigurePoint p, int32_t dx, int32_t dy, int32_t s) {
    // 64-bit products: a large scale must not overflow (the result is the same below it).
    return {int32_t((screen_width >> 1) + int64_t(dx) + ((int64_t(p.x) * s - int64_t(960) * s) >> 8)),
            int32_t((screen_height >> 1) + int64_t(dy) + ((int64_t(p.y) * s - int64_t(540) * s) >> 8))};
}

FigurePoint mfig_midline(int32_t k) {
    return {(mfig_outline_1[k].x + mfig_outline_2[k].x) >> 1, (mfig_outline_1[k].y + mfig_outline_2[k].y) >> 1};
}

void polyline(uint32_t* frame, const FigurePoint* points, int32_t dx, int32_t dy, int32_t s) {
    for (int32_t k = 1; points[k].x != -1; ++k) {
        const FigurePoint a = mfig_place(points[k - 1], dx, dy, s), b = mfig_place(points[k], dx, dy, s);
        draw_line_alpha(frame, a.x, a.y, b.x, b.y, WHITE, 255, 0);
    }
}

// A float coordinate as the line drawer takes it, truncated toward zero; far or undefined
// values are held where the drawer clips them rather than overflowing the conversion.
int32_t to_pixel(float v) {
    // The negated comparison is also true for NaN, which the v != v test then turns into 0.
    if (!(v > -1e9f)) return v != v ? 0 : -1000000000;
    if (!(v < 1e9f)) return 1000000000;
    return int32_t(v);
}

// Reciprocal square root: a fast estimate and one Newton step, the same on every machine.
float fast_rsqrt(float q) {
    uint32_t bits;
    std::memcpy(&bits, &q, sizeof bits);
    bits = 0x5f3759dfu - (bits >> 1);
    float r;
    std::memcpy(&r, &bits, sizeof r);
    return r * (3.0f - q * r * r) * 0.5f;
}

// Bars of `count` columns from `first` along A..B; k is the bar length per unit of value.
void value_bars(uint32_t* frame, CryptoState* svg, const BitGrid& grid, float ax, float ay, float length, float ux,
                float uy, int32_t first, int32_t count, float k) {
    if (count <= 0 || !(length > 0.0f) || !std::isfinite(length) || !std::isfinite(ax) || !std::isfinite(ay)) return;
    // The direction turned by a quarter, close to (uy, -ux); it carries the bar's thickness of 5
    // pixels to each side.
    const float nx = float(double(ux) * QUARTER_COS + double(uy) * QUARTER_SIN);
    const float ny = float(double(uy) * QUARTER_COS - double(ux) * QUARTER_SIN);
    const float cell = length / float(count);
    float px = ax, py = ay;
    // Cells of columns outside the 25 stay empty: start at the first real one, stop after the last.
    int32_t i = 0;
    if (first < 0) {
        // For first = -3 and count = 10 the loop starts at i = 3 with px and py moved three cells
        // on. Returning here first also keeps -first from overflowing, as INT32_MIN never gets
        // past this test.
        if (int64_t(count) + first <= 0) return;
        i = -first;
        px += float(i) * cell * ux, py += float(i) * cell * uy;
    }
    for (; i < count && int64_t(first) + i < BEAD_COLUMNS; ++i) {
        const int32_t v = grid.columns[first + i].value;
        if (v != 0) {
            // A bar longer than any screen is held there, so its corners stay in range.
            const float b = std::clamp(float(v) * k * length / float(count), -16384.0f, 16384.0f);
            const float g = (cell - b) / 2.0f;
            const float sx = px + g * ux, sy = py + g * uy;
            const PolyPoint c[4] = {{sx - 5.0f * nx, sy - 5.0f * ny},
                                    {sx + 5.0f * nx, sy + 5.0f * ny},
                                    {sx + 5.0f * nx + b * ux, sy + 5.0f * ny + b * uy},
                                    {sx - 5.0f * nx + b * ux, sy - 5.0f * ny + b * uy}};
            polygon_fill_alpha(frame, WHITE, c, 4, 255);
            if (svg && svg->dump_request)
                svg_polygon(svg->puzzle_svg_text, c[0].x, c[0].y, c[1].x, c[1].y, c[2].x, c[2].y, c[3].x, c[3].y,
                            "white", "white");
        }
        // The step is taken for zero values too, so a bar's place depends on its column alone.
        px += cell * ux;
        py += cell * uy;
    }
}
}  // namespace

// Only the first outline follows dx and dy; the second stays centred on the screen, so an offset
// slides one against the other.
void mfig_draw_outlines(uint32_t* frame, int32_t dx, int32_t dy, int32_t s) {
    polyline(frame, mfig_outline_1, dx, dy, s);
    polyline(frame, mfig_outline_2, 0, 0, s);
}

float mfig_midline_distance(float px, float py, int32_t dx, int32_t dy, int32_t s) {
    float best = 1111111.0f;
    if (mfig_outline_2[0].x == -1) return best;
    for (int32_t k = 1; mfig_outline_2[k].x != -1; ++k) {
        const FigurePoint a = mfig_place(mfig_midline(k - 1), dx, dy, s), b = mfig_place(mfig_midline(k), dx, dy, s);
        const float x1 = float(a.x), y1 = float(a.y), x2 = float(b.x), y2 = float(b.y);
        const float q = (x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1);
        if (!(q > 0.0f)) continue;  // a segment of no length has no line
        // Twice the area of the triangle between point and segment; dividing by the segment's
        // length gives the distance to the line through it, also beyond its ends. From (0, 0) to
        // (4, 0) with point (1, 3), c is 12, q is 16 and d about 3.
        const float c = std::fabs(px * (y2 - y1) - py * (x2 - x1) + y1 * x2 - x1 * y2);
        const float d = c * fast_rsqrt(q);
        if (d < best) best = d;
    }
    return best;
}

void mfig_draw_value_bars(uint32_t* frame, const BitGrid& grid, int32_t segment, int32_t first, int32_t count,
                          int32_t dx, int32_t dy, int32_t s) {
    // Seven midline points make six segments, and segment + 1 must still be a real point.
    if (segment < 0 || segment > 5) return;
    const FigurePoint a = mfig_place(mfig_midline(segment), dx, dy, s);
    const FigurePoint b = mfig_place(mfig_midline(segment + 1), dx, dy, s);
    draw_line_alpha(frame, a.x, a.y, b.x, b.y, WHITE, 255, 0);
    const float ddx = float(b.x - a.x), ddy = float(b.y - a.y);
    const float length = float(std::sqrt(double(b.x - a.x) * (b.x - a.x) + double(b.y - a.y) * (b.y - a.y)));
    const float norm = std::sqrt(ddx * ddx + ddy * ddy);
    if (!(norm > 0.0f)) return;
    value_bars(frame, nullptr, grid, float(a.x), float(a.y), length, ddx / norm, ddy / norm, first, count, 1.0f / 6.0f);
}

void trifig_draw_outline_int(uint32_t* frame, int32_t x, int32_t y, int32_t s) {
    for (const FigurePoint* table : {trifig_outer, trifig_inner})
        for (int32_t k = 1; table[k].x != -1; ++k)
            draw_line_alpha(frame, x + table[k - 1].x * s, y + table[k - 1].y * s, x + table[k].x * s,
                            y + table[k].y * s, WHITE, 255, 0);
}

void trifig_draw_outline(uint32_t* frame, CryptoState& state, float cx, float cy, float scale) {
    float sx = 0, sy = 0, lx = 0, ly = 0;
    bool any = false;
    auto line = [&](float x1, float y1, float x2, float y2) {
        draw_line_alpha(frame, to_pixel(x1), to_pixel(y1), to_pixel(x2), to_pixel(y2), WHITE, 255, 0);
        // The SVG line keeps the float coordinates, while the screen line is cut to whole pixels.
        if (state.dump_request) svg_line(state.puzzle_svg_text, x1, y1, x2, y2, "white");
    };
    for (int32_t k = 0; trifig_outline[k].x != -1.0f; ++k) {
        const float qx = cx + trifig_outline[k].x * scale, qy = cy + trifig_outline[k].y * scale;
        if (any)
            line(lx, ly, qx, qy);
        else
            sx = qx, sy = qy, any = true;
        lx = qx, ly = qy;
    }
    if (any) line(lx, ly, sx, sy);
}

void trifig_draw_value_bars(uint32_t* frame, CryptoState& state, const BitGrid& grid, int32_t segment, int32_t first,
                            int32_t count, float cx, float cy, float scale) {
    // Four point pairs make three segments; a segment of 3 would average the closing rows.
    if (segment < 0 || segment > 2) return;
    auto mid = [&](int32_t k, float& x, float& y) {
        x = cx + float(trifig_outer[k].x + trifig_inner[k].x) * scale * 0.5f;
        y = cy + float(trifig_outer[k].y + trifig_inner[k].y) * scale * 0.5f;
    };
    float ax, ay, bx, by;
    mid(segment, ax, ay);
    mid(segment + 1, bx, by);
    const float ddx = bx - ax, ddy = by - ay, length = std::sqrt(ddx * ddx + ddy * ddy);
    if (!(length > 0.0f)) return;
    // At 1/8 a value of 8 fills its cell, where the other figure needs 6.
    value_bars(frame, &state, grid, ax, ay, length, ddx / length, ddy / length, first, count, 1.0f / 8.0f);
}
