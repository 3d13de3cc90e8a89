// Circles, discs and rings.
#include "gfx/shapes.h"

#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/tables.h"
#include "platform/crt_rand.h"

namespace {

// Both products shifted on their own: full coverage gives c - 1, zero coverage d - 1.
inline uint8_t coverage(uint32_t d, uint32_t c, uint32_t a) {
    return static_cast<uint8_t>(((d * (255 - a)) >> 8) + ((c * a) >> 8));
}

inline bool on_screen(int32_t x, int32_t y) {
    return x >= 0 && x < screen_width && y >= 0 && y < screen_height;
}

// The frame rows a call may write: all of them, or one band's.
struct Rows {
    int32_t first = 0, end = INT32_MAX;
    bool has(int32_t y) const { return y >= first && y < end; }
};

inline uint32_t packed(const uint8_t* rgb) {
    return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2];
}

// Pixel byte 0 (blue) mixes with colour byte 2; the fourth byte stays.
inline void blend_at(uint32_t* dst, int32_t x, int32_t y, const uint8_t* rgb, uint32_t a, Rows rows) {
    if (!on_screen(x, y) || !rows.has(y)) return;
    uint8_t* p = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(y) * screen_width + x);
    p[0] = coverage(p[0], rgb[2], a);
    p[1] = coverage(p[1], rgb[1], a);
    p[2] = coverage(p[2], rgb[0], a);
}

// The eight symmetric points of a midpoint step, in drawing order.
struct Octants {
    int32_t x[8], y[8];
    Octants(int32_t cx, int32_t cy, int32_t x0, int32_t y0)
        : x{cx + x0, cx - x0, cx - x0, cx + x0, cx + y0, cx - y0, cx - y0, cx + y0},
          y{cy + y0, cy + y0, cy - y0, cy - y0, cy + x0, cy + x0, cy - x0, cy - x0} {}
};

// Midpoint stepping from (0, r) while x <= y; `emit` gets (x, y) of every step.
template <typename Emit>
void midpoint(int32_t r, Emit emit) {
    if (r < 0) return;
    int32_t x = 0, y = r, d = 1 - r;
    while (x <= y) {
        emit(x, y);
        if (d >= 0) {
            d += 2 * (x - y) + 5;
            --y;
        } else {
            d += 2 * x + 3;
        }
        ++x;
    }
}

void ring_solid(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* keep, const uint8_t* rgb) {
    const uint32_t value = packed(rgb);
    midpoint(r, [&](int32_t x, int32_t y) {
        const Octants o(cx, cy, x, y);
        for (int k = 0; k < 8; ++k)
            if (keep[k] && on_screen(o.x[k], o.y[k])) dst[static_cast<int64_t>(o.y[k]) * screen_width + o.x[k]] = value;
    });
}

void ring_aa(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* keep, const uint8_t* rgb, int32_t level,
             Rows rows = {}) {
    const int32_t m = static_cast<int32_t>(r * 0.7071067810822859) + 1;
    if (m < 0) return;
    const float rf = static_cast<float>(r);
    const double r2 = static_cast<double>(rf * rf);
    const double lv = level;
    // Step i draws at distance i and t (falling with i) from the centre along the axes, so the steps
    // whose pixels all lie off the screen are left out: a large ring over a small screen costs its
    // visible arc only.
    const int64_t reach_x = std::max(int64_t{screen_width} - 1 - cx, int64_t{cx});
    const int64_t reach_y = std::max(int64_t{screen_height} - 1 - cy, int64_t{cy});
    const int64_t reach = std::max(reach_x, reach_y);
    if (reach < 0) return;
    // An octant's two pixels share a row or a column and lie one apart: one test for both.
    const uint32_t w = static_cast<uint32_t>(std::max(screen_width, 0)),
                   h = static_cast<uint32_t>(std::max(screen_height, 0));
    auto pair_on_screen = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        return (static_cast<uint32_t>(x0) < w || static_cast<uint32_t>(x1) < w) &&
               (static_cast<uint32_t>(y0) < h || static_cast<uint32_t>(y1) < h);
    };
    auto far_step = [&](int32_t i) {
        const float fi = static_cast<float>(i);
        const double rest = r2 - static_cast<double>(fi * fi);
        return rest >= 0 && static_cast<int32_t>(std::sqrt(rest)) > reach;
    };
    const int32_t last = static_cast<int32_t>(std::min<int64_t>(m, reach));
    int32_t first = 0;
    for (int32_t hi = last + 1; first < hi;) {
        const int32_t mid = first + (hi - first) / 2;
        if (far_step(mid))
            first = mid + 1;
        else
            hi = mid;
    }
    for (int32_t i = first; i <= last; ++i) {
        const float fi = static_cast<float>(i);
        const double rest = r2 - static_cast<double>(fi * fi);
        if (rest < 0) continue;
        const double s = std::sqrt(rest);
        const int32_t t = static_cast<int32_t>(s);
        const double f = s - t;
        const uint32_t a = static_cast<uint32_t>(static_cast<int64_t>((1.0 - f) * lv)) & 0xFF;
        const uint32_t b = static_cast<uint32_t>(static_cast<int64_t>(f * lv)) & 0xFF;
        // Octant k: the inner pixel at distance t and the outer one beyond it.
        const int32_t px[16] = {cx + t, cx + t + 1, cx - t, cx - t - 1, cx - t, cx - t - 1, cx + t, cx + t + 1,
                                cx + i, cx + i,     cx - i, cx - i,     cx - i, cx - i,     cx + i, cx + i};
        const int32_t py[16] = {cy + i, cy + i,     cy + i, cy + i,     cy - i, cy - i,     cy - i, cy - i,
                                cy + t, cy + t + 1, cy + t, cy + t + 1, cy - t, cy - t - 1, cy - t, cy - t - 1};
        // Octants 0-3 lie i rows and t columns from the centre, 4-7 the other way round.
        const int k_first = i <= reach_y && t <= reach_x ? 0 : 4;
        const int k_end = i <= reach_x && t <= reach_y ? 8 : 4;
        for (int k = k_first; k < k_end; ++k) {
            if (!keep[k] || !pair_on_screen(px[2 * k], py[2 * k], px[2 * k + 1], py[2 * k + 1])) continue;
            blend_at(dst, px[2 * k], py[2 * k], rgb, a, rows);
            blend_at(dst, px[2 * k + 1], py[2 * k + 1], rgb, b, rows);
        }
    }
}

// Eight gates drawn before anything else, so every call moves the sequence by eight.
void random_gates(int32_t density, uint8_t* keep) {
    for (int k = 0; k < 8; ++k) keep[k] = (crt_rand() % 256) < density;
}

constexpr uint8_t ALL[8] = {1, 1, 1, 1, 1, 1, 1, 1};

void ring_alpha(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t alpha, Rows rows) {
    const uint32_t a = static_cast<uint32_t>(alpha) & 0xFF;
    const uint32_t cr = (rgb[0] * a) >> 8, cg = (rgb[1] * a) >> 8, cb = (rgb[2] * a) >> 8;
    midpoint(r, [&](int32_t x, int32_t y) {
        const Octants o(cx, cy, x, y);
        for (int k = 0; k < 8; ++k) {
            if (!on_screen(o.x[k], o.y[k]) || !rows.has(o.y[k])) continue;
            uint8_t* p = reinterpret_cast<uint8_t*>(dst + static_cast<int64_t>(o.y[k]) * screen_width + o.x[k]);
            p[0] = static_cast<uint8_t>(((p[0] * (255 - a)) >> 8) + cb);
            p[1] = static_cast<uint8_t>(((p[1] * (255 - a)) >> 8) + cg);
            p[2] = static_cast<uint8_t>(((p[2] * (255 - a)) >> 8) + cr);
        }
    });
}

void disc_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t opacity, Rows rows) {
    const uint8_t o = static_cast<uint8_t>(opacity);
    const uint32_t colour = packed(rgb);
    // A line's far pixels lie one row below its own, and one on the last row is drawn a row up.
    auto line = [&](int32_t x0, int32_t x1, int32_t y) {
        AaLineSetup setup;
        if (int64_t{y} + 1 < rows.first || int64_t{y} - 1 >= rows.end || !draw_line_alpha_setup(x0, y, x1, y, 0, setup))
            return;
        draw_line_alpha_rows(dst, setup, colour, o, rows.first, rows.end);
    };
    midpoint(r, [&](int32_t x, int32_t y) {
        line(cx - x, cx + x, cy + y);
        line(cx - x, cx + x, cy - y);
        line(cx - y, cx + y, cy + x);
        line(cx - y, cx + y, cy - x);
    });
}

}  // namespace

void gfx_ring(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb) {
    ring_solid(dst, cx, cy, r, ALL, rgb);
}

void gfx_ring_random(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, int32_t density, const uint8_t* rgb) {
    uint8_t keep[8];
    random_gates(density, keep);
    ring_solid(dst, cx, cy, r, keep, rgb);
}

void gfx_ring_alpha(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t alpha) {
    ring_alpha(dst, cx, cy, r, rgb, alpha, {});
}

void gfx_ring_alpha_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t alpha,
                         int32_t row_first, int32_t row_end) {
    ring_alpha(dst, cx, cy, r, rgb, alpha, {row_first, row_end});
}

void gfx_ring_aa_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t level,
                      int32_t row_first, int32_t row_end) {
    ring_aa(dst, cx, cy, r, ALL, rgb, level, {row_first, row_end});
}

void gfx_disc_rows(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t opacity,
                   int32_t row_first, int32_t row_end) {
    disc_rows(dst, cx, cy, r, rgb, opacity, {row_first, row_end});
}

void gfx_ring_aa(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t level) {
    ring_aa(dst, cx, cy, r, ALL, rgb, level);
}

void gfx_ring_aa_random(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, int32_t density, const uint8_t* rgb,
                        int32_t level) {
    uint8_t keep[8];
    random_gates(density, keep);
    ring_aa(dst, cx, cy, r, keep, rgb, level);
}

void gfx_disc(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint8_t* rgb, int32_t opacity) {
    const uint8_t o = static_cast<uint8_t>(opacity);
    midpoint(r, [&](int32_t x, int32_t y) {
        draw_line_alpha(dst, cx - x, cy + y, cx + x, cy + y, rgb, o, 0);
        draw_line_alpha(dst, cx - x, cy - y, cx + x, cy - y, rgb, o, 0);
        draw_line_alpha(dst, cx - y, cy + x, cx + y, cy + x, rgb, o, 0);
        draw_line_alpha(dst, cx - y, cy - x, cx + y, cy - x, rgb, o, 0);
    });
}

void gfx_disc_blend(uint32_t* dst, int32_t cx, int32_t cy, int32_t r, const uint32_t* src, int32_t level) {
    // The level picks rows 0..127; one outside 0..255 would pick rows outside the table.
    const int32_t k = std::clamp(level, 0, 255) >> 1;
    const uint8_t* s = blend_row(k);
    const uint8_t* d = blend_row(127 - k);
    auto span = [&](int32_t x0, int32_t count, int32_t row) {
        if (row < 0 || row >= screen_height || x0 >= screen_width) return;
        if (x0 < 0) {
            count += x0;
            x0 = 0;
        }
        count = std::min(count, screen_width - x0);
        const int64_t base = static_cast<int64_t>(row) * screen_width;
        for (int32_t i = 0; i < count; ++i) {
            uint8_t* p = reinterpret_cast<uint8_t*>(dst + base + x0 + i);
            const uint8_t* q = reinterpret_cast<const uint8_t*>(src + base + x0 + i);
            p[0] = static_cast<uint8_t>(s[q[0]] + d[p[0]]);
            p[1] = static_cast<uint8_t>(s[q[1]] + d[p[1]]);
            p[2] = static_cast<uint8_t>(s[q[2]] + d[p[2]]);
            p[3] = 255;
        }
    };
    midpoint(r, [&](int32_t x, int32_t y) {
        span(cx - x, 2 * x, cy + y);
        span(cx - x, 2 * x, cy - y);
        span(cx - y, 2 * y, cy + x);
        span(cx - y, 2 * y, cy - x);
    });
}
