// Catmull-Rom curves with a radius and a spare channel, their text files, and tubes drawn
// along them. A curve is used by one thread at a time; the tube needs the GL context's thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "show/math3d.h"

// Spline indices are 16-bit: counts at or above this are refused by the reader.
constexpr int32_t CURVE_MAX_COUNT = 32768;

struct Curve {
    std::vector<TaggedVec3> points;  // control points; element i is the value at parameter i
    std::vector<TaggedVec3> radii;   // x: tube radius at that point
    std::vector<TaggedVec3> extra;   // carried and interpolated, filled by nothing
    int32_t channelCount = 3;        // lists curve_sample evaluates: 1 points, 2 +radii, 3 +extra
    uint8_t closed = 1;
    int32_t count = 0;    // control points in use (= points.size() when built by the operations)
    double length = 0.0;  // written by curve_arc_length
};

// Empties the lists (storage kept), count 0, length 0, channelCount 3; closed is kept.
void curve_clear(Curve& curve);
void curve_assign(Curve& target, const Curve& source);
// Position at t honouring `closed`; writes x, y, z (the whole point at an open curve's clamped
// ends). A curve whose points list is shorter than count, or empty, writes nothing.
void curve_point_at(const Curve& curve, float t, TaggedVec3& out);
// Position, radius and extra at t, always wrapping as a closed curve. A channel whose list holds
// fewer than count entries is not evaluated.
void curve_sample(const Curve& curve, float t, TaggedVec3& out_point, TaggedVec3& out_radius,
                  TaggedVec3& out_extra);
void curve_arc_length(Curve& curve);
void curve_resample(Curve& curve, int32_t n, int32_t sub);
void curve_smooth_heights(Curve& curve);
// True when every control point lies inside the other curve's polygon in x-y (even-odd rule).
bool curve_inside(const Curve& curve, const Curve& other);
// Reads a curve text file; an unreadable file, a missing count or a count of 32768 or more
// loads nothing (the curve is left as it was), with a log line. Returns true when loaded.
bool curve_load(Curve& curve, const std::string& path);
// Writes the control points as a curve text file; false, with a log line, when writing failed.
bool curve_save(const Curve& curve, const std::string& path);
// The text of a curve file (what curve_save writes).
std::string curve_text(const Curve& curve);

// Where a tube's geometry goes: one strip at a time.
struct TubeSink {
    virtual ~TubeSink() = default;
    virtual void begin_strip() = 0;
    virtual void normal(float x, float y, float z) = 0;
    virtual void vertex(float x, float y, float z) = 0;
    virtual void end_strip() = 0;
};
// Computes the tube's strips into a sink (curve_draw_tube's geometry). Sides outside 1..999, a
// non-finite parameter or step count, or a curve without a point and a radius per control point
// emit nothing.
void curve_tube_emit(Curve& curve, const TaggedVec3& up, const double& start, const double& end,
                     int32_t segments, int32_t sides, TubeSink& sink);
// Draws the tube as GL triangle strips with normals; sets no other GL state.
void curve_draw_tube(Curve& curve, const TaggedVec3& up, const double& start, const double& end,
                     int32_t segments, int32_t sides);
