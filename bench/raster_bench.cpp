// Face fillers at 1280x720: a fixed set of random triangles, solid and textured, in
// triangles per second and filled megapixels per second; chained short anti-aliased lines.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "gfx/raster/raster.h"

namespace {

// Measures fillers and line drawing on input generated from fixed seeds, so that runs are
// comparable. The face benchmarks hand a filler to run, which first has covered count the pixels
// it writes and then times it over the same shared triangle set. That untimed count turns
// iterations into megapixels. The line benchmark stands apart, with its own chain of points and
// its own loop.
constexpr int32_t W = 1280, H = 720;
constexpr int TRIANGLES = 4000;

// Faces point into corners and at texture inside the same object, so a copy would still refer to
// the original. The vectors get their full size up front and must not be resized afterwards.
struct Triangles {
    std::vector<Vertex3D> corners = std::vector<Vertex3D>(3 * TRIANGLES);
    std::vector<Face3D> faces = std::vector<Face3D>(TRIANGLES);
    std::vector<uint32_t> texels = std::vector<uint32_t>(256 * 256);
    Picture texture;
    int64_t solid_pixels = 0, textured_pixels = 0;

    Triangles() {
        for (size_t i = 0; i < texels.size(); ++i) texels[i] = 0x00FFFFFFu ^ static_cast<uint32_t>(i * 2654435761u);
        texture.kind = PICTURE_COLOR, texture.width = 256, texture.height = 256;
        texture.pixels = reinterpret_cast<uint8_t*>(texels.data());
        uint32_t state = 20261217u;
        // Both ends are included: next(0, 8) takes the remainder by 9. The lowest eight bits are
        // dropped because in this kind of generator they repeat after short periods.
        auto next = [&](int32_t lo, int32_t hi) {
            state = state * 1664525u + 1013904223u;
            return lo + static_cast<int32_t>((state >> 8) % static_cast<uint32_t>(hi - lo + 1));
        };
        for (int t = 0; t < TRIANGLES; ++t) {
            // Mostly small faces, as a mesh gives, and some large ones.
            const int32_t size = t % 16 == 0 ? 300 : 40;
            // The centre lies on the screen but corners may lie up to size beyond it, so fillers
            // also have to clip: with cx = 0 and size 300, sx can be -300.
            const int32_t cx = next(0, W - 1), cy = next(0, H - 1);
            for (int k = 0; k < 3; ++k) {
                Vertex3D& v = corners[static_cast<size_t>(3 * t + k)];
                v.sx = cx + next(-size, size);
                v.sy = cy + next(-size, size);
                // Depths run from 1.0 to 3.0 in steps of 0.25, so none is zero.
                v.tz = 1.0f + 0.25f * static_cast<float>(next(0, 8));
                v.u = static_cast<float>(next(0, 100)) / 100.0f;
                v.v = static_cast<float>(next(0, 100)) / 100.0f;
                faces[static_cast<size_t>(t)].v[k] = &v;
            }
            faces[static_cast<size_t>(t)].texture = &texture;
        }
    }
};

const Triangles& triangles() {
    // Built once, on first use. In run that is the call to covered, so construction stays outside
    // the timed loop.
    static const Triangles set;
    return set;
}

// Pixels a filler writes, counted face by face inside each face's bounding box.
template <class Fill>
int64_t covered(std::vector<uint32_t>& frame, Fill fill) {
    int64_t total = 0;
    for (const Face3D& f : triangles().faces) {
        fill(frame.data(), f);
        // The box is clipped to the frame; for a face wholly off to the left, with corners at -5
        // or less, x1 falls below x0 and the loops do nothing.
        const int32_t x0 = std::max(0, std::min({f.v[0]->sx, f.v[1]->sx, f.v[2]->sx}));
        const int32_t x1 = std::min(W - 1, std::max({f.v[0]->sx, f.v[1]->sx, f.v[2]->sx}));
        const int32_t y0 = std::max(0, std::min({f.v[0]->sy, f.v[1]->sy, f.v[2]->sy}));
        const int32_t y1 = std::min(H - 1, std::max({f.v[0]->sy, f.v[1]->sy, f.v[2]->sy}));
        for (int32_t y = y0; y <= y1; ++y)
            for (int32_t x = x0; x <= x1; ++x) {
                uint32_t& p = frame[static_cast<size_t>(y) * W + x];
                // A pixel counts when it differs from the background, so a filler writing exactly
                // 0xFF000000 would go uncounted.
                total += p != 0xFF000000u;
                // Restoring the background lets overlapping faces each count in full, matching the
                // work done when they are drawn on top of one another.
                p = 0xFF000000u;
            }
    }
    return total;
}

template <class Fill>
void run(benchmark::State& state, Fill fill) {
    screen_width = W, screen_height = H;
    std::vector<uint32_t> frame(static_cast<size_t>(W) * H, 0xFF000000u);
    // Needs the frame filled with the background colour, and must come before timing because it
    // scans and restores pixels as well as filling.
    const int64_t pixels = covered(frame, fill);
    for (auto _ : state) {
        for (const Face3D& f : triangles().faces) fill(frame.data(), f);
        benchmark::DoNotOptimize(frame.data());
        benchmark::ClobberMemory();
    }
    // kIsRate divides by time but does not multiply by iterations, so the totals are built here.
    const double runs = static_cast<double>(state.iterations());
    state.counters["triangles/s"] = benchmark::Counter(runs * TRIANGLES, benchmark::Counter::kIsRate);
    state.counters["Mpixels/s"] = benchmark::Counter(runs * static_cast<double>(pixels) / 1e6, benchmark::Counter::kIsRate);
}

void BM_triangle_fill(benchmark::State& state) {
    const uint8_t colour[3] = {200, 120, 40};
    run(state, [&](uint32_t* frame, const Face3D& f) { triangle_fill(frame, 0, &f, colour); });
}
BENCHMARK(BM_triangle_fill)->Unit(benchmark::kMillisecond);

// The plain twin, which resets and scans every row of the tables for each face.
void BM_triangle_fill_plain(benchmark::State& state) {
    const uint8_t colour[3] = {200, 120, 40};
    run(state, [&](uint32_t* frame, const Face3D& f) { triangle_fill_plain(frame, 0, &f, colour); });
}
BENCHMARK(BM_triangle_fill_plain)->Unit(benchmark::kMillisecond);

// Short anti-aliased lines chained end to end over the frame, as curves draw them (one to
// seven pixels a line, a few off the frame's edge); the plain twin beside it (argument 1).
void BM_draw_line_alpha(benchmark::State& state) {
    screen_width = W, screen_height = H;
    std::vector<uint32_t> frame(static_cast<size_t>(W) * H, 0xFF000000u);
    std::vector<int32_t> xy;
    uint32_t seed = 20261220u;
    int32_t x = W / 2, y = H / 2;
    for (int i = 0; i < 200000; ++i) {
        seed = seed * 1664525u + 1013904223u;
        // Each step is -7 to 7 per axis, and the clamp lets a point lie up to three pixels
        // outside: -3 on the left, 1282 on the right, where the last column is 1279.
        x = std::clamp(x + static_cast<int32_t>((seed >> 8) % 15) - 7, -3, W + 2);
        y = std::clamp(y + static_cast<int32_t>((seed >> 16) % 15) - 7, -3, H + 2);
        xy.push_back(x);
        xy.push_back(y);
    }
    const uint8_t white[3] = {255, 255, 255};
    const bool plain = state.range(0) != 0;
    for (auto _ : state) {
        // Each line starts at the point where the previous one ended, so 200000 points give 199999
        // lines, the size() / 2 - 1 used in the rate.
        for (size_t i = 2; i < xy.size(); i += 2) {
            if (plain) draw_line_alpha_plain(frame.data(), xy[i - 2], xy[i - 1], xy[i], xy[i + 1], white, 96, 1);
            else draw_line_alpha(frame.data(), xy[i - 2], xy[i - 1], xy[i], xy[i + 1], white, 96, 1);
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.counters["lines/s"] = benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(xy.size() / 2 - 1), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_draw_line_alpha)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_triangle_fill_textured(benchmark::State& state) {
    run(state, [&](uint32_t* frame, const Face3D& f) { triangle_fill_textured(frame, 0, &f, 0); });
}
BENCHMARK(BM_triangle_fill_textured)->Unit(benchmark::kMillisecond);

}  // namespace
