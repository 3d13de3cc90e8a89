// Fuzzes the curve reader, then measures, resamples, smooths, samples and builds a tube
// along what it read, and writes it back.
#include <cmath>

#include "fuzz_scratch.h"
#include "show/curve.h"

namespace {
struct NullSink final : TubeSink {
    void begin_strip() override {}
    void normal(float, float, float) override {}
    void vertex(float, float, float) override {}
    void end_strip() override {}
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("curve.crv", data, size);
    Curve curve;
    // An odd input size sets the closed flag before the load (7 bytes give 1, 8 give 0), so no
    // input byte is spent on it.
    curve.closed = size % 2;
    if (!curve_load(curve, path)) return 0;
    curve_arc_length(curve);
    // Adds a radius for each point up to 4096, the same bound that guards the tube below, so a
    // tube is never built with fewer radii than points.
    for (int32_t i = 0; i < curve.count && i < 4096; ++i) curve.radii.push_back({1, 0.5f, 0, 0});
    TaggedVec3 p{1, 0, 0, 0}, r{1, 0, 0, 0}, e{1, 0, 0, 0};
    // Covers negative, whole, fractional and huge parameters, and NaN, which fails every ordered
    // comparison.
    for (float t : {-3.5f, 0.0f, 1.55f, 2.5f, 1e7f, NAN}) {
        curve_point_at(curve, t, p);
        curve_sample(curve, t, p, r, e);
    }
    NullSink sink;
    if (curve.count <= 4096) curve_tube_emit(curve, {1, 0, 1, 0}, 0.0, 3.5, 3, 6, sink);
    curve_smooth_heights(curve);
    Curve inner;
    curve_assign(inner, curve);
    (void)curve_inside(inner, curve);
    if (curve.count <= 4096) curve_resample(curve, 50, 2);
    // The suffix keeps the input file from being overwritten.
    curve_save(curve, path + ".out");
    return 0;
}
