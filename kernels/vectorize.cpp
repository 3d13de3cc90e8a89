// Vectorize: Bowyer-Watson over a drifting window of a fixed point ring, then colour splits.
#include <algorithm>

#include "core/log.h"
#include "core/memory.h"
#include "kernels/vectorize.h"
#include "platform/crt_rand.h"

namespace {

// A directed side a to b of a triangle, as point indices. {-1, -1} marks a side that has been
// cancelled.
struct Edge {
    int32_t a, b;
};

// One channel's working set; the ring is shared and read-only after set-up.
struct VectorizeWork {
    VectorizePoint* points = nullptr;
    VectorizeTriangle* triangles = nullptr;
    uint8_t* complete = nullptr;
    Edge* edges = nullptr;
    // Ring index where the channel's next window starts. It is stored unreduced and taken modulo
    // VECTORIZE_RING_WINDOW when read.
    int32_t position = 0;
};

struct VectorizeState {
    VectorizePoint ring[VECTORIZE_RING] = {};
    VectorizePoint super[3] = {};
    // 0 means not set up. Otherwise it gives the size of every buffer in work, so it must not
    // change while they are held.
    int32_t n_max = 0;
    VectorizeWork work[VECTORIZE_CHANNELS];
};
VectorizeState vec;

// 73n + 3 is n window points, the 3 outer corners and 4 split points for each of 18n triangles: n
// = 100 gives 100 + 3 + 7200 = 7303.
size_t point_room(int32_t n) { return size_t(73) * size_t(n) + 3; }
size_t triangle_room(int32_t n) { return size_t(18) * size_t(n); }
// Every edge comes from a triangle taken out, so the triangle room bounds the edges.
size_t edge_room(int32_t n) { return 3 * triangle_room(n); }

// Centre and squared radius from the perpendicular bisectors of two sides. Corners (0,0), (4,0),
// (0,4) give e = f = 16 and g = 32, so the centre is (2,2) and r2 is 8.
void circle(VectorizeTriangle& t, const VectorizePoint* p) {
    const float x1 = p[t.p[0]].x, y1 = p[t.p[0]].y, x2 = p[t.p[1]].x, y2 = p[t.p[1]].y;
    const float x3 = p[t.p[2]].x, y3 = p[t.p[2]].y;
    const float e = (x2 - x1) * (x1 + x2) + (y2 - y1) * (y1 + y2);
    const float f = (x3 - x1) * (x1 + x3) + (y3 - y1) * (y1 + y3);
    const float g = 2 * ((y3 - y2) * (x2 - x1) - (x3 - x2) * (y2 - y1));
    if (g == 0) {  // collinear: no circle; never inside, never complete
        t.cx = t.cy = 0, t.r2 = -2;
        return;
    }
    t.cx = ((y3 - y1) * e - (y2 - y1) * f) / g;
    t.cy = (f * (x2 - x1) - e * (x3 - x1)) / g;
    t.r2 = (x1 - t.cx) * (x1 - t.cx) + (y1 - t.cy) * (y1 - t.cy);
}

// r2 = -1 means the circle is not computed yet. Like the -2 of circle(), it cannot be mistaken for
// a real squared radius, which is never negative.
VectorizeTriangle make(int32_t a, int32_t b, int32_t c, uint32_t colour = 0) {
    return VectorizeTriangle{{a, b, c}, 0, 0, -1, colour};
}

}  // namespace

int vectorize_compare_y(const VectorizePoint& a, const VectorizePoint& b) { return a.y < b.y ? -1 : a.y > b.y ? 1 : 0; }

int32_t vectorize_ring_position(int32_t channel) {
    return channel >= 0 && channel < VECTORIZE_CHANNELS ? vec.work[channel].position : 0;
}

void vectorize_free() {
    for (VectorizeWork& w : vec.work) {
        // The sizes passed here come from n_max, so it is cleared only after the last buffer has
        // gone.
        free_mem(w.points, point_room(vec.n_max) * sizeof(VectorizePoint), true);
        free_mem(w.triangles, triangle_room(vec.n_max) * sizeof(VectorizeTriangle), true);
        free_mem(w.complete, triangle_room(vec.n_max), true);
        free_mem(w.edges, edge_room(vec.n_max) * sizeof(Edge), true);
        w = VectorizeWork{};
    }
    vec.n_max = 0;
}

int vectorize_setup(int32_t n_max, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    vectorize_free();
    // The ring holds distinct points: a rectangle with fewer places than the ring cannot fill it.
    if (n_max < VECTORIZE_MIN_POINTS || n_max > VECTORIZE_RING_WINDOW / 2 || x1 <= x0 || y1 <= y0 ||
        int64_t(x1 - x0 + 1) * (y1 - y0 + 1) < VECTORIZE_RING_WINDOW) {
        log_printf("vectorize: set-up refused [points:%d]", n_max);
        return 0;
    }
    // Set before the allocations, because vectorize_free needs it for the sizes when one of them
    // fails half way.
    vec.n_max = n_max;
    for (VectorizeWork& w : vec.work) {
        if (!alloc_mem(&w.points, point_room(n_max) * sizeof(VectorizePoint), true) ||
            !alloc_mem(&w.triangles, triangle_room(n_max) * sizeof(VectorizeTriangle), true) ||
            !alloc_mem(&w.complete, triangle_room(n_max), true) ||
            !alloc_mem(&w.edges, edge_room(n_max) * sizeof(Edge), true)) {
            log_line("vectorize: set-up failed, no memory for its buffers");
            vectorize_free();
            return 0;
        }
    }
    // The outer triangle must contain every ring point. Around a square its sides pass exactly
    // through the corners of the rectangle grown by one, so that margin keeps the points strictly
    // inside: for 0..9 both ways, the side meets (10,10) while the furthest point is (9,9).
    const float dx = float((x1 + 1) - (x0 - 1)), dy = float((y1 + 1) - (y0 - 1)), dmax = std::max(dx, dy);
    const float xm = float((x0 - 1) + (x1 + 1)) * 0.5f, ym = float((y0 - 1) + (y1 + 1)) * 0.5f;
    vec.super[0] = {xm - 2 * dmax, ym - dmax};
    vec.super[1] = {xm, ym + dmax};
    vec.super[2] = {xm + 2 * dmax, ym - dmax};
    for (int k = 0; k < VECTORIZE_RING_WINDOW; ++k) {
        // Drawn again while the point, pulled onto the rectangle, is one the ring holds: two
        // equal points break the insertion's cavities (the piled-up corners would repeat).
        VectorizePoint q;
        for (;;) {
            // Two separate declarators fix the order of the draws: x takes the first, y the
            // second.
            const int32_t d1 = crt_rand(), d2 = crt_rand();
            // The draw reaches past the rectangle, from x0 - 40 to x1 + 39, and the clamp pulls
            // the overshoot onto its border, so the outline gets many points. With x0 = 0, all of
            // -40..0 land on 0.
            const int32_t x = d1 % (x1 + 80 - x0) + x0 - 40, y = d2 % (y1 + 80 - y0) + y0 - 40;
            q = {float(std::clamp(x, x0, x1)), float(std::clamp(y, y0, y1))};
            bool taken = false;
            for (int j = 0; j < k && !taken; ++j) taken = vec.ring[j].x == q.x && vec.ring[j].y == q.y;
            if (!taken) break;
        }
        vec.ring[k] = q;
    }
    // The tail repeats the front, so a window that runs past the distinct points is still one
    // straight copy.
    std::copy(vec.ring, vec.ring + (VECTORIZE_RING - VECTORIZE_RING_WINDOW), vec.ring + VECTORIZE_RING_WINDOW);
    return 1;
}

// The results point into the channel's own buffers: they last until its next call, a new set-up or
// vectorize_free, and are not the caller's to free. On failure they are null with zero counts.
// Channels share only the ring, which is read here.
int vectorize_triangulate(const uint32_t* pixels, int32_t width, VectorizeTriangle** triangles,
                          int32_t* triangle_count, VectorizePoint** points, int32_t* point_count, int32_t n,
                          int32_t channel) {
    *triangles = nullptr, *points = nullptr, *triangle_count = 0, *point_count = 0;
    if (vec.n_max == 0 || !pixels || width <= 0 || channel < 0 || channel >= VECTORIZE_CHANNELS) return 0;
    VectorizeWork& w = vec.work[channel];
    n = std::clamp(n, VECTORIZE_MIN_POINTS, vec.n_max);
    const int32_t start = w.position % VECTORIZE_RING_WINDOW;
    VectorizePoint* p = w.points;
    std::copy(vec.ring + start, vec.ring + start + n, p);
    // The window moves on by an eighth, so successive calls share most points: n = 80 drops 10 and
    // keeps 70.
    w.position = start + n / 8;
    // The insertion needs rising y, since the complete flags below rest on it.
    std::sort(p, p + n, [](const VectorizePoint& a, const VectorizePoint& b) { return vectorize_compare_y(a, b) < 0; });
    // Added after the sort, so that indices n..n + 2 always name the outer corners.
    for (int i = 0; i < 3; ++i) p[n + i] = vec.super[i];
    VectorizeTriangle* t = w.triangles;
    uint8_t* complete = w.complete;
    Edge* edges = w.edges;
    const int32_t room = int32_t(triangle_room(vec.n_max));
    int32_t count = 1;
    t[0] = make(n, n + 1, n + 2);
    complete[0] = 0;
    for (int32_t i = 0; i < n; ++i) {
        const float px = p[i].x, py = p[i].y;
        int32_t edge_count = 0;
        for (int32_t j = 0; j < count; ++j) {
            if (complete[j]) continue;
            if (t[j].r2 == -1) circle(t[j], p);
            if (t[j].r2 == -2) continue;
            const float r2 = t[j].r2;
            // Each triangle's circle reaches down to a y no greater than the current one, so this
            // distance means the point lies beyond its far end. Later points have at least the
            // same y and cannot fall inside either.
            if ((t[j].cy - py) * (t[j].cy - py) > r2) complete[j] = 1;
            if ((px - t[j].cx) * (px - t[j].cx) + (py - t[j].cy) * (py - t[j].cy) < r2) {
                edges[edge_count++] = {t[j].p[0], t[j].p[1]};
                edges[edge_count++] = {t[j].p[1], t[j].p[2]};
                edges[edge_count++] = {t[j].p[2], t[j].p[0]};
                // The last triangle fills the gap with its flag, and --j makes the loop examine it
                // too.
                t[j] = t[count - 1], complete[j] = complete[count - 1];
                --count, --j;
            }
        }
        // Triangles keep one winding, so a side between two removed neighbours appears once in
        // each direction and cancels. What stays is the outline of the hole: (0,1,2) and (2,1,3)
        // lose 1-2 and 2-1, and the other four sides each form a triangle with the new point.
        for (int32_t j = 0; j < edge_count; ++j)
            for (int32_t k = j + 1; k < edge_count; ++k)
                if (edges[j].a == edges[k].b && edges[j].b == edges[k].a) edges[j] = edges[k] = {-1, -1};
        for (int32_t j = 0; j < edge_count && count < room; ++j) {
            if (edges[j].a < 0) continue;
            t[count] = make(edges[j].a, edges[j].b, i);
            complete[count++] = 0;
        }
    }
    // Triangles on an outer corner go. The corners themselves stay in the point array and its
    // count, so the indices above them hold.
    for (int32_t j = 0; j < count; ++j)
        if (t[j].p[0] >= n || t[j].p[1] >= n || t[j].p[2] >= n) t[j] = t[count - 1], complete[j] = complete[count - 1], --count, --j;

    // Colour splits; pieces appended here are not visited again.
    int32_t np = n + 3;
    const int32_t point_cap = int32_t(point_room(vec.n_max));
    // Midpoints are not shared: two triangles split along a common side each append their own.
    auto mid = [&](int32_t a, int32_t b) {
        p[np] = {(p[a].x + p[b].x) * 0.5f, (p[a].y + p[b].y) * 0.5f};
        return np++;
    };
    // Only called for window points, whose coordinates are whole numbers within the set-up
    // rectangle, so that rectangle must lie inside the picture passed in.
    auto sample = [&](int32_t a) { return pixels[size_t(int32_t(p[a].x)) + size_t(int32_t(p[a].y)) * size_t(width)]; };
    const int32_t whole = count;
    for (int32_t j = 0; j < whole; ++j) {
        // At most 4 points and 5 triangles join per triangle; the rooms hold the worst case.
        if (np + 4 > point_cap || count + 5 > room) break;
        const int32_t a = t[j].p[0], b = t[j].p[1], c = t[j].p[2];
        const uint32_t ca = sample(a), cb = sample(b), cc = sample(c);
        // Whole pixels are compared, the fourth byte included.
        if (ca == cb && cb == cc) {
            t[j].colour = ca;
        } else if (ca == cb) {
            // The odd corner is cut off at the middle of its two sides, a quarter of the area, and
            // the rest becomes two triangles in the shared colour. The pieces do not all have the
            // same winding.
            const int32_t m = mid(a, c), m2 = mid(b, c);
            t[j] = make(a, b, m, ca);
            t[count++] = make(m2, b, m, ca);
            t[count++] = make(m2, c, m, cc);
        } else if (ca == cc) {
            const int32_t m = mid(a, b), m2 = mid(b, c);
            t[j] = make(a, c, m, ca);
            t[count++] = make(m2, c, m, ca);
            t[count++] = make(m2, b, m, cb);
        } else if (cb == cc) {
            const int32_t m = mid(a, b), m2 = mid(a, c);
            t[j] = make(b, c, m, cb);
            t[count++] = make(m2, c, m, cb);
            t[count++] = make(m2, a, m, ca);
        } else {
            // Each corner colours the four-sided piece between itself, two midpoints and the
            // centroid, drawn as two triangles: 1/4 + 1/12, a third of the area.
            const int32_t mab = mid(a, b), mac = mid(a, c), mbc = mid(b, c);
            p[np] = {(p[a].x + p[b].x + p[c].x) / 3, (p[a].y + p[b].y + p[c].y) / 3};
            const int32_t g = np++;
            t[j] = make(a, mab, mac, ca);
            t[count++] = make(g, mab, mac, ca);
            t[count++] = make(b, mbc, mab, cb);
            t[count++] = make(g, mbc, mab, cb);
            t[count++] = make(c, mac, mbc, cc);
            t[count++] = make(g, mac, mbc, cc);
        }
    }
    *triangles = t, *triangle_count = count, *points = p, *point_count = np;
    return 1;
}
