// Scanline polygon filler with the even-odd rule, opaque or blended.
#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/raster/raster.h"
#include "gfx/raster/raster_local.h"
#include "gfx/tables.h"

void polygon_fill_alpha(uint32_t* dst, const uint8_t* colour, const PolyPoint* points, int32_t count, int32_t alpha) {
    polygon_fill_alpha_in(dst, screen_width, screen_height, colour, points, count, alpha);
}

void polygon_fill_alpha_in(uint32_t* dst, int32_t w, int32_t h, const uint8_t* colour, const PolyPoint* points,
                           int32_t count, int32_t alpha) {
    polygon_fill_alpha_rows(dst, w, h, colour, points, count, alpha, 0, h);
}

void polygon_fill_alpha_rows(uint32_t* dst, int32_t w, int32_t h, const uint8_t* colour, const PolyPoint* points,
                             int32_t count, int32_t alpha, int32_t row_first, int32_t row_end) {
    row_first = std::max(row_first, 0);
    row_end = std::min(row_end, h);
    if (count <= 0 || row_end <= row_first || w <= 0 || !dst) return;
    const bool opaque = (alpha & 255) == 255;
    if (!opaque && !blend_table) return;
    const uint32_t word = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    const int32_t k = (alpha & 255) >> 1;
    const uint8_t* keep = opaque ? nullptr : blend_row(127 - k);
    const uint8_t sb = opaque ? 0 : blend_row(k)[colour[2]];
    const uint8_t sg = opaque ? 0 : blend_row(k)[colour[1]];
    const uint8_t sr = opaque ? 0 : blend_row(k)[colour[0]];

    // A row crosses each edge at most once, so `count` entries always suffice. The store
    // belongs to the thread: sources fill polygons on several render workers at once.
    thread_local std::vector<int32_t> crossings;
    if (crossings.size() < static_cast<size_t>(count)) {
        try {
            crossings.resize(static_cast<size_t>(count));
        } catch (...) {
            log_printf("polygon fill: no memory for %d crossings", count);
            return;
        }
    }
    int32_t* xs = crossings.data();

    // Only rows inside the polygon's height can cross an edge (a row at fy crosses an edge
    // whose ends lie on both sides of it): small polygons on a big frame skip the other rows.
    float top = static_cast<float>(h), bottom = -1.0f;
    for (int32_t i = 0; i < count; ++i) {
        if (points[i].y < top) top = points[i].y;
        if (points[i].y > bottom) bottom = points[i].y;
    }
    const int32_t first = std::max(row_first, top <= 0.0f ? 0 : static_cast<int32_t>(top));
    const int32_t last =
        std::min(row_end - 1, bottom >= static_cast<float>(h - 1) ? h - 1 : static_cast<int32_t>(std::ceil(bottom)));
    for (int32_t y = first; y <= last; ++y) {
        uint32_t* row = dst + static_cast<size_t>(y) * static_cast<size_t>(w);
        const float fy = static_cast<float>(y);
        int32_t n = 0;
        for (int32_t i = 0, j = count - 1; i < count; j = i++) {
            const PolyPoint &a = points[i], &b = points[j];
            if (!((a.y < fy && fy <= b.y) || (b.y < fy && fy <= a.y))) continue;
            const float t = (fy - a.y) / (b.y - a.y);
            const float x = a.x + t * (b.x - a.x);
            // Far-off points saturate; every crossing still lands outside the frame on its side.
            xs[n++] = raster_trunc_clamp(x, -(1 << 30), 1 << 30);
        }
        if (n < 2) continue;
        std::sort(xs, xs + n);
        for (int32_t p = 0; p + 1 < n; p += 2) {
            int32_t l = xs[p], r = xs[p + 1];
            if (l >= w) break;
            if (r <= 0) continue;
            l = std::max(l, 0);
            r = std::min(r, w - 1);
            if (opaque) {
                std::fill(row + l, row + r + 1, word);
            } else {
                for (int32_t x = l; x <= r; ++x) row[x] = raster_blend_pixel(row[x], keep, sb, sg, sr);
            }
        }
    }
}
