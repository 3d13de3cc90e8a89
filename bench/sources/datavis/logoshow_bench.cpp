// The logo show at 1280x720 and 1920x1080: the load's packing of a drawn emblem (a ring, a "V"
// and a bar, as the generated content), and one render while the cloud flies in and once it
// has settled.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "gfx/curves.h"
#include "gfx/tables.h"
#include "sources/datavis/logoshow/ulmologo.h"
#include "tests/gfx/blend_stand_in.h"

namespace {

// The emblem at the screen size: the generated 1280x720 shape scaled by w / 1280.
bool inside(int64_t x, int64_t y, int32_t w, int32_t h) {
    x = x * 1280 / w, y = y * 1280 / w;
    const int64_t hh = int64_t{h} * 1280 / w;
    const int64_t dx = x - 640, dy = y - hh / 2, d2 = dx * dx + dy * dy;
    if (d2 >= 250 * 250 && d2 < 300 * 300) return true;
    const int64_t top = hh / 2 - 170, tip = hh / 2 + 90;
    if (y >= top && y < tip) {
        const int64_t t = (y - top) * 120 / (tip - top);  // the strokes lean in toward the tip
        if ((x >= 490 + t && x < 550 + t) || (x >= 730 - t && x < 790 - t)) return true;
    }
    return y >= tip + 30 && y < tip + 80 && x >= 470 && x < 810;
}

struct Emblem {
    std::vector<uint32_t> mask, colours;
};
Emblem emblem(int32_t w, int32_t h) {
    Emblem e;
    e.mask.resize(size_t(w) * h), e.colours.resize(size_t(w) * h);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            e.mask[size_t(y) * w + x] = inside(x, y, w, h) ? LOGO_MASK_INSIDE : 0xFFFFFFFFu;
            e.colours[size_t(y) * w + x] = 0xFF000000u | uint32_t(x * 255 / w) << 16 | 0x8040u;
        }
    return e;
}

void blend_table_once() {
    static std::vector<uint8_t> table = blend_table_stand_in();
    blend_table = table.data();
}

void BM_LogoPacking(benchmark::State& st) {
    const int32_t w = int32_t(st.range(0)), h = w * 9 / 16;
    screen_width = w, screen_height = h;
    const Emblem e = emblem(w, h);
    std::vector<LogoCircle> circles(LOGO_MAX_CIRCLES);
    int32_t count = 0;
    for (auto _ : st) logo_pack_circles(e.mask.data(), e.colours.data(), circles.data(), &count, LOGO_MAX_CIRCLES);
    st.counters["circles"] = count;
}
BENCHMARK(BM_LogoPacking)->Arg(1280)->Arg(1920)->Unit(benchmark::kMillisecond);

// The module's tables set up by hand from the packed emblem (the load reads pictures of one
// size from the pack), then the handler's render.
void BM_LogoRender(benchmark::State& st) {
    const int32_t w = int32_t(st.range(0)), h = w * 9 / 16;
    screen_width = w, screen_height = h;
    blend_table_once();
    factorial_table_init();
    ulmologo_release();
    const Emblem e = emblem(w, h);
    logo_circles.assign(LOGO_MAX_CIRCLES, LogoCircle{});
    logo_pack_circles(e.mask.data(), e.colours.data(), logo_circles.data(), &logo_circle_count, LOGO_MAX_CIRCLES);
    static std::vector<LogoPoint> points;
    points.assign(size_t(logo_circle_count), LogoPoint{});
    logo_circles_to_points(points.data(), logo_circles.data(), logo_circle_count);
    logo_points = points.data();
    static const double curve1[12] = {0, 512, 0, 512, 0.17, 512, 0.15, 1024, 1.0, 1024, 0.8, 1024};
    static const double curve2[12] = {0, 1.5707963265, 0, 1.5707963265, 0.77, 1.5707963265, 0.35, 0, 1.0, 0, 0.8, 0};
    static const double curve3[12] = {0, -512, 0, -512, 0.77, -512, 0.35, 0, 1.0, 0, 0.8, 0};
    bezier_eval(6, curve1, 1025, logo_curves[1]);
    bezier_eval(6, curve2, 1025, logo_curves[2]);
    bezier_eval(6, curve3, 1025, logo_curves[3]);
    ++logo_generation;
    std::vector<uint32_t> frame(size_t(w) * (h + 1));
    UlmologoState state{0};
    ModuleCall call;
    call.slot = 1;
    call.state = &state;
    uint32_t* target = frame.data();
    call.frame = &target;
    time_now = int32_t(st.range(1));
    for (auto _ : st) ulmologo_source(MSG_RENDER, &call);
    st.counters["circles"] = logo_circle_count;
    logo_points = nullptr;
    logo_circle_count = 0;
    ++logo_generation;
    time_now = 0;
}
// Elapsed 3600 ms: mid flight, many large faint discs; 6000 ms: settled.
BENCHMARK(BM_LogoRender)->Args({1280, 3600})->Args({1280, 6000})->Args({1920, 3600})->Args({1920, 6000})
    ->Unit(benchmark::kMillisecond);

}  // namespace
