// Edge tables of the render contexts, the edge walk, and the face fillers built on them:
// solid, outlined, alpha, frame-blend and tinted.
#include <algorithm>
#include <cstdlib>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/raster/raster.h"
#include "gfx/raster/raster_local.h"
#include "gfx/tables.h"

EdgeTable edge_tables[EDGE_CONTEXTS];

int32_t edge_table_rows() { return static_cast<int32_t>(edge_tables[0].left.size()); }

// Start-up only (raster_row_table_init), before any render worker draws.
void raster_edge_tables_size(int32_t rows) {
    for (EdgeTable& t : edge_tables) {
        t.left.assign(static_cast<size_t>(rows), EDGE_EMPTY_LEFT);
        t.right.assign(static_cast<size_t>(rows), EDGE_EMPTY_RIGHT);
    }
}

bool raster_context_ok(int32_t context) {
    if (context >= 0 && context < EDGE_CONTEXTS) return true;
    log_printf("raster: render context %d is not 0-9, nothing drawn", context);
    return false;
}

EdgeTable* raster_context_edges(int32_t context) {
    return raster_context_ok(context) ? &edge_tables[context] : nullptr;
}

void edge_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* left, int32_t* right, int32_t rows) {
    const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
    const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
    // The 16.16 slope divided in 32 bits where the operands fit, as they do for every edge on
    // the frame: the same quotient at a fraction of a 64-bit division's cost.
    const auto slope = [](int64_t minor, int64_t major) {
        if (minor < 32768 && major <= INT32_MAX)
            return int64_t{static_cast<uint32_t>(minor << 16) / static_cast<uint32_t>(major)};
        return (minor << 16) / major;
    };
    auto widen = [&](int64_t y, int32_t x) {
        left[y] = std::min(left[y], x);
        right[y] = std::max(right[y], x);
    };
    if (adx > ady) {
        const int64_t step = dy < 0 ? -slope(ady, adx) : slope(ady, adx);
        const int32_t sx = dx > 0 ? 1 : -1;
        int64_t acc = (int64_t{y0} << 16) + 32768;
        for (int64_t k = 0; k <= adx; ++k, acc += step) {
            const int64_t y = acc >> 16;
            if (y >= 0 && y < rows) widen(y, static_cast<int32_t>(x0 + k * sx));
        }
    } else {
        int64_t step = ady ? slope(adx, ady) : 0;
        if (dx < 0) step = -step;
        const int32_t sy = dy >= 0 ? 1 : -1;
        // Only the points on rows 0..rows-1 count; start the walk at the first of them.
        const int64_t k_lo = std::max<int64_t>(0, sy > 0 ? -int64_t{y0} : int64_t{y0} - rows + 1);
        const int64_t k_hi = std::min<int64_t>(ady, sy > 0 ? int64_t{rows} - 1 - y0 : y0);
        int64_t acc = (int64_t{x0} << 16) + 32768 + k_lo * step;
        for (int64_t k = k_lo; k <= k_hi; ++k, acc += step) widen(y0 + k * sy, static_cast<int32_t>(acc >> 16));
    }
}

namespace {

// Rows first..last of a face (its corners' rows inside 0..rows-1): every row its edges can
// reach, since an edge walk only touches rows between its two ends. Empty when first > last.
struct FaceRows {
    int32_t first, last;
};

FaceRows face_rows(const Face3D* face, int32_t rows) {
    const int32_t a = face->v[0]->sy, b = face->v[1]->sy, c = face->v[2]->sy;
    return {std::max(0, std::min({a, b, c})), std::min(rows - 1, std::max({a, b, c}))};
}

// The shared face walk: test the corners against the window of `factor` screen sizes, reset the
// face's rows of the context's tables, record the three edges. False when the face is not to be
// drawn. Rows outside `span` keep what an earlier face left: nothing reads them. whole_table
// resets and later scans every row, the plain form.
bool face_edges(EdgeTable& t, const Face3D* face, int64_t factor, int32_t w, int32_t rows, FaceRows& span,
                bool whole_table = false) {
    span = whole_table ? FaceRows{0, rows - 1} : face_rows(face, rows);
    const int64_t h = screen_height;
    for (int i = 0; i < 3; ++i) {
        const Vertex3D& p = *face->v[i];
        if (p.sx < -factor * w || p.sx >= factor * w || p.sy < -factor * h || p.sy >= factor * h) return false;
    }
    if (span.first > span.last) return true;
    const size_t n = static_cast<size_t>(span.last - span.first + 1);
    std::fill_n(t.left.begin() + span.first, n, EDGE_EMPTY_LEFT);
    std::fill_n(t.right.begin() + span.first, n, EDGE_EMPTY_RIGHT);
    const Vertex3D &a = *face->v[0], &b = *face->v[1], &c = *face->v[2];
    edge_walk(a.sx, a.sy, b.sx, b.sy, t.left.data(), t.right.data(), rows);
    edge_walk(a.sx, a.sy, c.sx, c.sy, t.left.data(), t.right.data(), rows);
    edge_walk(b.sx, b.sy, c.sx, c.sy, t.left.data(), t.right.data(), rows);
    return true;
}

// Every recorded row's span, clamped to the frame: span(row pixels, row, first, last).
template <class Span>
void face_spans(const EdgeTable& t, uint32_t* frame, int32_t w, FaceRows rows, Span span) {
    for (int32_t y = rows.first; y <= rows.last; ++y) {
        int32_t l = t.left[static_cast<size_t>(y)], r = t.right[static_cast<size_t>(y)];
        if (l == EDGE_EMPTY_LEFT || r == EDGE_EMPTY_RIGHT || l > r || r < 0 || l >= w) continue;
        l = std::max(l, 0);
        r = std::min(r, w - 1);
        span(frame ? frame + static_cast<size_t>(y) * static_cast<size_t>(w) : nullptr, y, l, r);
    }
}

// Frame rows the tables can hold; 0 when there is nothing to draw into.
int32_t frame_rows(int32_t w) {
    if (w <= 0 || screen_height <= 0) return 0;
    return std::min(screen_height, edge_table_rows());
}

// Runs the whole walk of a filler: context check, edges, then span() over each row.
template <class Span>
void fill_face(uint32_t* frame, int32_t context, const Face3D* face, int64_t factor, Span span,
               bool whole_table = false) {
    EdgeTable* t = raster_context_edges(context);
    if (!t) return;
    const int32_t w = screen_width, rows = frame_rows(w);
    FaceRows span_rows;
    if (rows == 0 || !face_edges(*t, face, factor, w, rows, span_rows, whole_table)) return;
    face_spans(*t, frame, w, span_rows, span);
}

// The piece of a context argument that names the context: its low three bytes.
int32_t context_number(int32_t context) { return context & 0x00FFFFFF; }

}  // namespace

void triangle_fill(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour) {
    const uint32_t word = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    fill_face(frame, context, face, 4, [&](uint32_t* row, int32_t, int32_t l, int32_t r) {
        std::fill(row + l, row + r + 1, word);
    });
}

void triangle_fill_rows(uint32_t* frame, EdgeTable& table, const Face3D* face, uint32_t colour, int32_t row_first,
                        int32_t row_end) {
    const int32_t w = screen_width;
    // Rows from row_end on are neither walked nor drawn; those above row_first are walked only.
    const int32_t rows = std::min({frame_rows(w), static_cast<int32_t>(std::min(table.left.size(), table.right.size())),
                                   row_end});
    FaceRows span_rows;
    if (rows <= 0 || !face_edges(table, face, 4, w, rows, span_rows)) return;
    span_rows.first = std::max(span_rows.first, row_first);
    face_spans(table, frame, w, span_rows,
               [&](uint32_t* row, int32_t, int32_t l, int32_t r) { std::fill(row + l, row + r + 1, colour); });
}

void triangle_fill_plain(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour) {
    const uint32_t word = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    fill_face(
        frame, context, face, 4,
        [&](uint32_t* row, int32_t, int32_t l, int32_t r) { std::fill(row + l, row + r + 1, word); }, true);
}

void triangle_fill_aa(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour) {
    EdgeTable* t = raster_context_edges(context);
    if (!t) return;
    const int32_t w = screen_width, rows = frame_rows(w);
    FaceRows span_rows;
    if (rows == 0 || !face_edges(*t, face, 4, w, rows, span_rows)) return;
    face_draw_wire(frame, face, colour);
    const uint32_t word = uint32_t{colour[0]} << 16 | uint32_t{colour[1]} << 8 | colour[2];
    face_spans(*t, frame, w, span_rows, [&](uint32_t* row, int32_t, int32_t l, int32_t r) {
        std::fill(row + l, row + r + 1, word);
    });
}

void triangle_fill_alpha(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour,
                         int32_t alpha) {
    if (!blend_table) return;
    const int32_t k = (alpha & 255) >> 1;
    const uint8_t* src = blend_row(k);
    const uint8_t* keep = blend_row(127 - k);
    const uint8_t cb = src[colour[2]], cg = src[colour[1]], cr = src[colour[0]];
    fill_face(frame, context_number(context), face, 2, [&](uint32_t* row, int32_t, int32_t l, int32_t r) {
        for (int32_t x = l; x <= r; ++x) row[x] = raster_blend_pixel(row[x], keep, cb, cg, cr);
    });
}

void triangle_blend_frame(uint32_t* frame, int32_t context, const Face3D* face, const uint32_t* source,
                          int32_t alpha) {
    if (!blend_table) return;
    const int32_t k = (alpha & 255) >> 1;
    const uint8_t* src = blend_row(k);
    const uint8_t* keep = blend_row(127 - k);
    const size_t w = static_cast<size_t>(screen_width);
    fill_face(frame, context_number(context), face, 2, [&](uint32_t* row, int32_t y, int32_t l, int32_t r) {
        const uint32_t* s = source + static_cast<size_t>(y) * w;
        for (int32_t x = l; x <= r; ++x) {
            const uint32_t p = s[x];
            row[x] = raster_blend_pixel(row[x], keep, src[p & 255], src[(p >> 8) & 255], src[(p >> 16) & 255]);
        }
    });
}

void triangle_fill_tint(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour) {
    if (!blend_table) return;
    const uint8_t* rr = blend_row(colour[0] >> 1);
    const uint8_t* rg = blend_row(colour[1] >> 1);
    const uint8_t* rb = blend_row(colour[2] >> 1);
    fill_face(frame, context_number(context), face, 8, [&](uint32_t* row, int32_t, int32_t l, int32_t r) {
        for (int32_t x = l; x <= r; ++x) {
            const uint32_t d = row[x];
            row[x] = uint32_t{rr[(d >> 16) & 255]} << 16 | uint32_t{rg[(d >> 8) & 255]} << 8 | rb[d & 255];
        }
    });
}
