// Curves: evaluation, measuring, resampling, smoothing, containment, text files and tubes.
#include "show/curve.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sstream>

#include "core/atomic_file.h"
#include "core/log.h"
#include "platform/file_open.h"
#include "platform/gl.h"

namespace {

// Truncation toward zero that stays defined for any float: out of range or NaN gives 0.
int32_t trunc_int(double v) {
    // Written as a negated range test so that NaN, which fails both comparisons, is caught as
    // well.
    if (!(v > -2147483648.0 && v < 2147483648.0)) return 0;
    return static_cast<int32_t>(v);
}

int32_t wrap(int32_t v, int32_t n) {
    // The remainder takes the sign of v, so -1 with n = 5 gives -1 and is lifted to 4.
    const int32_t r = v % n;
    return r < 0 ? r + n : r;
}

// Needs n of at least 1, since std::clamp requires its lower bound not to exceed the upper one.
int32_t clamp_index(int32_t v, int32_t n) { return std::clamp(v, 0, n - 1); }

// The segment runs from point b to point d, with c before it and e after it; f is the fraction of
// the way from b to d.
struct Indices {
    int32_t b, c, d, e;
    float f;
};

Indices closed_indices(float t, int32_t n) {
    Indices ix;
    if (t > 2.0f && t < static_cast<float>(n - 2)) {
        ix.b = trunc_int(t);
        ix.f = t - static_cast<float>(ix.b);
    } else {
        // Adding a multiple of n makes moderately negative parameters positive without changing
        // the wrapped index. With n = 5, t = -0.5 becomes 49999.5, so b is 4 and f is 0.5: halfway
        // from the last point to the first. Parameters in the middle take the direct path above
        // and keep their fraction free of the rounding in this large sum.
        const float shifted = t + static_cast<float>(int64_t{10000} * n);
        const int32_t g = trunc_int(shifted);
        ix.b = wrap(g, n);
        ix.f = shifted - static_cast<float>(g);
    }
    ix.c = wrap(ix.b - 1, n);
    ix.d = wrap(ix.b + 1, n);
    ix.e = wrap(ix.b + 2, n);
    return ix;
}

Indices open_indices(float t, int32_t n) {
    Indices ix;
    if (t > 2.0f && t < static_cast<float>(n - 2)) {
        ix.b = trunc_int(t);
        ix.f = t - static_cast<float>(ix.b);
    } else {
        if (t < 0.0f)
            ix.f = 0.0f;
        else if (t > static_cast<float>(n))
            ix.f = 1.0f;
        else
            ix.f = t - static_cast<float>(trunc_int(t));
        ix.b = clamp_index(trunc_int(t), n);
    }
    ix.b = clamp_index(ix.b, n);
    // Neighbours beyond an end repeat the end point instead of wrapping: at b = 0, c is 0 as well.
    ix.c = clamp_index(ix.b - 1, n);
    ix.d = clamp_index(ix.b + 1, n);
    ix.e = clamp_index(ix.b + 2, n);
    return ix;
}

float segment(float pc, float pb, float pd, float pe, float f) {
    // The tangent at each end is half the difference between that point's neighbours. The cubic
    // gives pb at f = 0 and pd at f = 1, so the curve passes through its control points. Values 0,
    // 1, 2, 3 at f = 0.5 give 1.5.
    const float m0 = (pd - pc) * 0.5f;
    const float m1 = (pe - pb) * 0.5f;
    return f * m0 + pb + f * f * (-3.0f * pb + 3.0f * pd - m0 - m0 + f * (2.0f * pb - pd - pd + m0 + m1) - m1);
}

// The extra channel's own order of operations for the same cubic.
float segment_extra(float pc, float pb, float pd, float pe, float f) {
    // Floating-point rounding depends on the order of operations, so merging this with segment
    // could change the last digits.
    const float m0 = (pd - pc) * 0.5f;
    const float m1 = (pe - pb) * 0.5f;
    return ((2.0f * pb - pd - pd + m0 + m1) * (f * f) + m0) * f + (pb + (-3.0f * pb + 3.0f * pd - m0 - m0 - m1) * (f * f));
}

template <float (*Segment)(float, float, float, float, float)>
void evaluate(const std::vector<TaggedVec3>& list, const Indices& ix, TaggedVec3& out) {
    // Only x, y and z of out are written; its tag stays as the caller set it.
    const TaggedVec3 &c = list[ix.c], &b = list[ix.b], &d = list[ix.d], &e = list[ix.e];
    out.x = Segment(c.x, b.x, d.x, e.x, ix.f);
    out.y = Segment(c.y, b.y, d.y, e.y, ix.f);
    out.z = Segment(c.z, b.z, d.z, e.z, ix.f);
}

bool holds(const std::vector<TaggedVec3>& list, int32_t count) {
    // The sign test comes first because a negative count cast to size_t would become huge.
    return count > 0 && list.size() >= static_cast<size_t>(count);
}

float distance(const TaggedVec3& a, const TaggedVec3& b) {
    const float dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

}  // namespace

void curve_clear(Curve& curve) {
    curve.points.clear();
    curve.radii.clear();
    curve.extra.clear();
    curve.count = 0;
    curve.length = 0.0;
    curve.channelCount = 3;
}

void curve_assign(Curve& target, const Curve& source) {
    // Clearing the target first would wipe the source if both were the same curve.
    if (&target == &source) return;
    curve_clear(target);
    target.count = source.count;
    target.channelCount = source.channelCount;
    target.closed = source.closed;
    // The length is not carried over; curve_arc_length has to be run on the copy to get it.
    target.length = 0.0;
    target.points.insert(target.points.end(), source.points.begin(), source.points.end());
    target.radii.insert(target.radii.end(), source.radii.begin(), source.radii.end());
    target.extra.insert(target.extra.end(), source.extra.begin(), source.extra.end());
}

void curve_point_at(const Curve& curve, float t, TaggedVec3& out) {
    const int32_t n = curve.count;
    if (!holds(curve.points, n)) return;
    if (curve.closed) {
        evaluate<segment>(curve.points, closed_indices(t, n), out);
        return;
    }
    evaluate<segment>(curve.points, open_indices(t, n), out);
    if (t > static_cast<float>(n)) out = curve.points[n - 1];
    if (t < 0.0f) out = curve.points[0];
}

void curve_sample(const Curve& curve, float t, TaggedVec3& out_point, TaggedVec3& out_radius,
                  TaggedVec3& out_extra) {
    if (curve.points.empty()) {
        // An empty curve yields a fixed value, so its radius reads as 100.
        out_point = out_radius = out_extra = {1, 100.0f, 0.0f, 0.0f};
        return;
    }
    // A single point or a short list leaves the outputs untouched, so callers should fill them
    // beforehand, as ring_at does.
    if (curve.count < 2 || !holds(curve.points, curve.count)) return;
    const Indices ix = closed_indices(t, curve.count);
    evaluate<segment>(curve.points, ix, out_point);
    if (curve.channelCount > 2 && holds(curve.extra, curve.count)) evaluate<segment_extra>(curve.extra, ix, out_extra);
    if (curve.channelCount > 1 && holds(curve.radii, curve.count)) evaluate<segment>(curve.radii, ix, out_radius);
}

void curve_arc_length(Curve& curve) {
    double sum = 0.0;
    TaggedVec3 previous;
    // Adds the straight distances between neighbouring control points, not the length of the bends
    // between them. The step from the last point back to the first is not included: (0,0,0),
    // (3,0,0), (3,4,0) give 7.
    for (int32_t i = 0; i < curve.count; ++i) {
        TaggedVec3 p{1, 0.0f, 0.0f, 0.0f};
        curve_point_at(curve, static_cast<float>(i), p);
        if (i > 0) sum += distance(p, previous);
        previous = p;
    }
    curve.length = curve.count > 0 ? sum : 0.0;
}

void curve_resample(Curve& curve, int32_t n, int32_t sub) {
    if (curve.points.size() < 4 || sub <= 0 || !holds(curve.points, curve.count)) return;
    const int32_t count = curve.count;
    const size_t intervals = static_cast<size_t>(sub) * static_cast<size_t>(count);
    // L[i] is the distance travelled up to sample i, with sub samples per control interval. The
    // extra entry at the end holds the total.
    std::vector<float> L(intervals + 1, 0.0f);
    if (sub < 2) {
        // With one sample per interval the control points are the samples, so their distances are
        // taken directly, closing step included.
        for (int32_t k = 0; k < count; ++k)
            L[k + 1] = L[k] + distance(curve.points[k], curve.points[(k + 1) % count]);
    } else {
        for (size_t i = 0; i < intervals; ++i) {
            TaggedVec3 a{1, 0, 0, 0}, b{1, 0, 0, 0};
            curve_point_at(curve, static_cast<float>(i) / static_cast<float>(sub), a);
            curve_point_at(curve, static_cast<float>(i + 1) / static_cast<float>(sub), b);
            L[i + 1] = L[i] + distance(a, b);
        }
    }
    const float total = L[intervals];
    // The new points are collected apart because curve_point_at still reads the old ones during
    // the loop.
    std::vector<TaggedVec3> scratch;
    scratch.reserve(n > 0 ? static_cast<size_t>(n) : 0);
    // Stays outside the loop: the target distance c only grows, so the search can go on from the
    // interval found last.
    size_t j = 0;
    for (int32_t i = 0; i < n; ++i) {
        // The targets stop one step short of the total, so on a closed curve the first point is
        // not repeated at the end.
        const float c = static_cast<float>(i) / static_cast<float>(n) * total;
        while (j + 1 < intervals && !(L[j] <= c && c <= L[j + 1])) ++j;
        // Turns a distance back into a curve parameter. With sub = 1 and L = 0, 4, 10, a target of
        // 7 falls in interval 1 and gives 1 + 3/6 = 1.5. The floor of 0.001 prevents a division by
        // zero where samples coincide.
        const float t = (static_cast<float>(j) + (c - L[j]) / std::max(0.001f, L[j + 1] - L[j])) / static_cast<float>(sub);
        TaggedVec3 p{1, 0, 0, 0};
        curve_point_at(curve, t, p);
        scratch.push_back(p);
    }
    // Drops the radii, the extra list and the length too, since they belonged to the old points.
    // An n of 0 or less leaves the curve empty.
    curve_clear(curve);
    curve.points = std::move(scratch);
    curve.count = static_cast<int32_t>(curve.points.size());
}

void curve_smooth_heights(Curve& curve) {
    const size_t s = curve.points.size();
    if (s < 3) return;
    for (int pass = 0; pass < 10; ++pass)
        for (size_t j = 1; j + 1 < s; ++j) {
            TaggedVec3* p = curve.points.data();
            // The weights 0.1, 0.8 and 0.1 add up to 1, so a level run stays level; heights 0, 10,
            // 0 become 0, 8, 0 in the first pass. Smoothing in place means that the left neighbour
            // already holds its new value. The two end points are never moved.
            p[j].y = static_cast<float>(0.1 * (static_cast<double>(p[j - 1].y) + p[j + 1].y) + 0.8 * p[j].y);
        }
}

bool curve_inside(const Curve& curve, const Curve& other) {
    if (curve.count <= 0 || other.count < 2) return false;
    if (!holds(curve.points, curve.count) || !holds(other.points, other.count)) return false;
    const int32_t m = other.count;
    for (int32_t i = 0; i < curve.count; ++i) {
        const TaggedVec3& P = curve.points[i];
        int crossings = 0;
        for (int32_t k = 0; k < m; ++k) {
            const TaggedVec3& A = other.points[k];
            const TaggedVec3& B = other.points[(k + 1) % m];
            const double dx = static_cast<double>(B.x) - A.x, dy = static_cast<double>(B.y) - A.y;
            // A level edge has no single crossing height and would lead to a division by almost
            // zero below.
            if (!(std::fabs(-dy) > 1e-7)) continue;
            // The fraction along the edge at which it reaches P's height. For A = (4,0), B = (4,4)
            // and P = (1,1) it is 0.25; the edge is then 3 to the right of P and counts as a
            // crossing.
            const double s = (static_cast<double>(A.y) - P.y) / -dy;
            if (!(s >= 0.0 && s <= 1.0)) continue;
            // The edge counts when it crosses P's horizontal ray on the positive side.
            if (static_cast<double>(A.x) + dx * s - P.x >= 0.0) ++crossings;
        }
        // An even number of crossings puts the point outside, and one such point settles the
        // answer for the whole curve.
        if (crossings % 2 == 0) return false;
    }
    return true;
}

bool curve_load(Curve& curve, const std::string& path) {
    std::string text;
    const bool read = file_read_whole(path.c_str(), text);
    std::istringstream file(text);
    if (!read) {
        log_printf("curve: cannot open %s", path.c_str());
        return false;
    }
    unsigned long n = 0;
    if (!(file >> n)) {
        log_printf("curve: %s holds no point count", path.c_str());
        return false;
    }
    if (n >= static_cast<unsigned long>(CURVE_MAX_COUNT)) {
        log_printf("curve: %s: %lu points refused (at most %d)", path.c_str(), n, CURVE_MAX_COUNT - 1);
        return false;
    }
    // The checks that can refuse the file come before this line, which is what leaves the old
    // curve intact on failure.
    curve_clear(curve);
    for (unsigned long i = 0; i < n; ++i) {
        TaggedVec3 p{1, 0.0f, 0.0f, 0.0f};
        file >> p.x >> p.y >> p.z;  // a failed read stores nothing: missing points stay zero
        curve.points.push_back(p);
        ++curve.count;
    }
    return true;
}

std::string curve_text(const Curve& curve) {
    std::string text = std::to_string(curve.count) + "\r\n";
    // The count can be negative or larger than the list, so the loop is bounded by both.
    const size_t n = std::min(curve.points.size(), static_cast<size_t>(std::max(curve.count, 0)));
    char line[160];
    for (size_t i = 0; i < n; ++i) {
        const TaggedVec3& p = curve.points[i];
        // %g writes six significant digits, so a saved and reloaded point can differ slightly:
        // 1234.5678 comes back as 1234.57.
        std::snprintf(line, sizeof line, "%g %g %g\r\n", p.x, p.y, p.z);
        text += line;
    }
    return text;
}

bool curve_save(const Curve& curve, const std::string& path) {
    const std::string text = curve_text(curve);
    int error = 0;
    if (atomic_write_file(path, text.data(), text.size(), 0666, true, false, &error)) return true;
    log_line(("curve: writing " + log_printable(path) + " failed: " + atomic_error_reason(path, error)).c_str());
    note_save_failure();
    return false;
}

namespace {

// A ring centre and radius: a whole parameter takes its control point directly.
void ring_at(Curve& curve, double t, TaggedVec3& centre, TaggedVec3& radius) {
    // Filled first because curve_sample can return without writing anything.
    centre = radius = {1, 0.0f, 0.0f, 0.0f};
    const double whole = std::trunc(t);
    if (std::fabs(t - whole) < 0.0001) {
        const int32_t k = trunc_int(whole);
        // Whole parameters are clamped, while others go through curve_sample and wrap. With 10
        // points, 10.0 takes the last point, but 10.5 lies between the first two.
        centre = curve.points[clamp_index(k, static_cast<int32_t>(curve.points.size()))];
        radius = curve.radii[clamp_index(k, static_cast<int32_t>(curve.radii.size()))];
        return;
    }
    TaggedVec3 extra{1, 0.0f, 0.0f, 0.0f};
    curve_sample(curve, static_cast<float>(t), centre, radius, extra);
}

struct RingFrame {
    TaggedVec3 n, b;    // unit axes, for the normals
    TaggedVec3 rn, rb;  // scaled by the radius
};

// Builds two axes at right angles to the direction of travel: b is sideways to up, and n is
// perpendicular to both t and b. The direction must not run parallel to up, as their cross product
// would then be zero and give no sideways axis.
RingFrame ring_frame(const TaggedVec3& from, const TaggedVec3& to, const TaggedVec3& up, float r) {
    TaggedVec3 t, b, n, tmp;
    tvec_sub(to, from, t);
    t.tvec_normalise();
    tvec_cross(t, up, b);
    b.tvec_normalise();
    tvec_cross(t, b, n);
    tvec_cross(n, t, tmp);
    b = tmp;
    n.tvec_normalise();
    b.tvec_normalise();
    RingFrame frame{n, b, {}, {}};
    tvec_scale(n, r, frame.rn);
    tvec_scale(b, r, frame.rb);
    return frame;
}

// The position uses the axes scaled by the radius, the normal the unit ones. As s and c are the
// sine and cosine of one angle and the axes are perpendicular, g has unit length without being
// normalised.
void ring_vertex(const TaggedVec3& centre, const RingFrame& f, float s, float c, TaggedVec3& v, TaggedVec3& g) {
    TaggedVec3 a, b;
    tvec_scale(f.rn, s, a);
    tvec_add(centre, a, v);
    tvec_scale(f.rb, c, b);
    tvec_add(v, b, v);
    tvec_scale(f.n, s, a);
    tvec_scale(f.b, c, b);
    tvec_add(a, b, g);
}

struct GlTubeSink final : TubeSink {
    void begin_strip() override { glBegin(GL_TRIANGLE_STRIP); }
    void normal(float x, float y, float z) override { glNormal3f(x, y, z); }
    void vertex(float x, float y, float z) override { glVertex3f(x, y, z); }
    void end_strip() override { glEnd(); }
};

}  // namespace

void curve_tube_emit(Curve& curve, const TaggedVec3& up, const double& start, const double& end,
                     int32_t segments, int32_t sides, TubeSink& sink) {
    // The upper limit follows from the tables below: sides + 1 entries must fit into 1000.
    if (sides < 1 || sides > 999) return;
    if (!holds(curve.points, curve.count) || !holds(curve.radii, curve.count)) return;
    const double A = start, E = end;
    if (!std::isfinite(A) || !std::isfinite(E)) return;
    float ringSin[1000], ringCos[1000];
    // The negative sign sets the way round the ring and with it the winding of the triangles.
    const double a = -6.283185307179586 / sides;
    for (int32_t j = 0; j <= sides; ++j) {
        ringSin[j] = static_cast<float>(std::sin(j * a));
        ringCos[j] = static_cast<float>(std::cos(j * a));
    }
    const double dt = (std::trunc(E) - std::trunc(A)) / static_cast<double>(segments);
    // The step size comes from the whole parts of start and end, and a fractional end adds steps
    // in proportion. Start 0, end 2.5 and 10 segments give dt = 0.2 and 10 + 0.5 * 4 = 12 steps,
    // so the tube reaches 2.4.
    const double steps = static_cast<double>(segments) + (E - std::trunc(E)) * (static_cast<double>(segments) / E);
    // Also catches zero segments and an end of 0, whose divisions above give a non-finite result.
    // A negative number of segments passes, but the loop then runs no times.
    if (!std::isfinite(steps) || !std::isfinite(dt) || steps >= 2147483648.0) return;
    const int32_t M = trunc_int(steps);
    double t0 = A, t1 = A + dt, t2 = A + dt + dt;
    for (int32_t i = 0; i < M; ++i) {
        // Makes curve_sample interpolate points and radii but not the extra list. The value stays
        // 2 after the call, so the caller's curve is changed.
        curve.channelCount = 2;
        TaggedVec3 S0, S1, R0, R1;
        ring_at(curve, t0, S0, R0);
        ring_at(curve, t1, S1, R1);
        // The third centre supplies only a direction: the far ring is aimed at it, just as the
        // next strip's near ring will be, so that neighbouring strips meet.
        TaggedVec3 S2{1, 0.0f, 0.0f, 0.0f};
        const double whole2 = std::trunc(t2);
        if (std::fabs(t2 - whole2) < 0.0001)
            S2 = curve.points[clamp_index(trunc_int(whole2), static_cast<int32_t>(curve.points.size()))];
        else
            curve_point_at(curve, static_cast<float>(t2), S2);
        const RingFrame f0 = ring_frame(S0, S1, up, R0.x);
        const RingFrame f1 = ring_frame(S1, S2, up, R1.x);
        t0 += dt, t1 += dt, t2 += dt;
        sink.begin_strip();
        // The last step repeats the first angle to close the tube: 8 sides give 9 vertex pairs and
        // 16 triangles per strip.
        for (int32_t j = 0; j <= sides; ++j) {
            TaggedVec3 V0, G0, V1, G1;
            ring_vertex(S0, f0, ringSin[j], ringCos[j], V0, G0);
            ring_vertex(S1, f1, ringSin[j], ringCos[j], V1, G1);
            // Each normal must precede its vertex, because OpenGL gives a vertex the normal that
            // is current when it is issued.
            sink.normal(G0.x, G0.y, G0.z);
            sink.vertex(V0.x, V0.y, V0.z);
            sink.normal(G1.x, G1.y, G1.z);
            sink.vertex(V1.x, V1.y, V1.z);
        }
        sink.end_strip();
    }
}

void curve_draw_tube(Curve& curve, const TaggedVec3& up, const double& start, const double& end,
                     int32_t segments, int32_t sides) {
    GlTubeSink sink;
    curve_tube_emit(curve, up, start, end, segments, sides, sink);
}
