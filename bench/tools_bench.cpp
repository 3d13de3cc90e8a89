// The tools' per-frame work: the GIF maker's capture and add-frame (its snap interval at the
// default 25 fps is 40 ms), the mapping tool's 32 triangles and one painter dab.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/engine.h"
#include "core/slots.h"
#include "data/gif.h"
#include "gfx/picture.h"
#include "gfx/raster/raster.h"
#include "gfx/tables.h"
#include "tests/gfx/blend_stand_in.h"
#include "tools/gifmaker.h"
#include "tools/mapping.h"
#include "tools/painter.h"

namespace {

// Times three tools by sending each its defaults message, copying the resulting global state into
// a local one, and then sending render messages that point at the copy. Inputs are synthetic and
// live in local buffers that globals point to, so each benchmark ends with the tool's reset call
// before those buffers go away. The screen size is set first in every case.
void set_screen(int w, int h) {
    screen_width = w;
    screen_height = h;
}

// One added frame of a w x h capture from a 1280 x 720 output.
void BM_GifmakerAddFrame(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    set_screen(1280, 720);
    std::vector<uint32_t> output(size_t(1280) * 721);
    // The multiplication scatters the index and the mask keeps the low 24 bits, so neighbouring
    // pixels differ strongly: pixel 0 is 0 and pixel 1 is 0x3779b1.
    for (size_t i = 0; i < output.size(); ++i) output[i] = uint32_t(i * 2654435761u) & 0xffffffu;
    frame_output = output.data();
    ModuleCall load;
    gifmaker_tool(MSG_LOAD, &load);
    ModuleCall defaults;
    gifmaker_tool(MSG_DEFAULTS, &defaults);
    GifMakerState st = gifmaker_state;
    st.start_x = 100;
    st.start_y = 50;
    // The end coordinates are inclusive: a width of 512 covers columns 100 to 611.
    st.end_x = 100 + w - 1;
    st.end_y = 50 + h - 1;
    ModuleCall call;
    call.state = &st;
    int frames = 0;
    for (auto _ : state) {
        // Passes 0, 16, 32 and so on carry the reset and the add request in the same render call.
        if (frames++ % 16 == 0) st.reset_request = 1;  // keep the GIF small
        st.add_request = 1;
        gifmaker_tool(MSG_RENDER, &call);
    }
    gifmaker_reset_for_test();
    frame_output = nullptr;
    // A constant rather than a measurement, 1000 / 25, shown beside the frame time as the budget
    // to compare it with.
    state.counters["snap_ms"] = 40;
}
BENCHMARK(BM_GifmakerAddFrame)->Args({512, 512})->Args({1280, 720})->Unit(benchmark::kMillisecond);

void BM_Mapping32Triangles(benchmark::State& state) {
    set_screen(1280, 720);
    raster_row_table_init();
    Picture texture;
    pic_alloc32(texture, 512, 512);
    mapping_pictures[0] = &texture;
    mapping_picture_count = 1;
    ModuleCall defaults;
    mapping_tool(MSG_DEFAULTS, &defaults);
    MappingState st = mapping_state;
    st.count = MAPPING_TRIANGLES;
    // The three corners of a triangle share one depth, and each triangle lies 0.1 further than the
    // last, from 2.0 for the first to 5.1 for the 32nd.
    for (int i = 0; i < MAPPING_TRIANGLES; ++i)
        for (Vertex3D& v : st.triangles[i].v) v.z = 2.0f + float(i) * 0.1f;
    std::vector<uint32_t> frame(size_t(1280) * 721);
    uint32_t* f = frame.data();
    ModuleCall call;
    call.state = &st;
    call.frame = &f;
    for (auto _ : state) mapping_tool(MSG_RENDER, &call);
    mapping_reset_for_test();
}
BENCHMARK(BM_Mapping32Triangles)->Unit(benchmark::kMillisecond);

void BM_PainterDab(benchmark::State& state) {
    set_screen(1280, 720);
    std::vector<uint8_t> table = blend_table_stand_in();
    blend_table = table.data();
    ModuleCall load;
    painter_tool(MSG_LOAD, &load);
    std::vector<uint8_t> brush(512 * 512);
    // A round soft brush: 255 at the centre (256, 256), one less per pixel of distance, and
    // clamped to 0 in the corners. At (356, 256) the distance is 100 and the value 155.
    for (int y = 0; y < 512; ++y)
        for (int x = 0; x < 512; ++x) brush[size_t(y) * 512 + size_t(x)] = uint8_t(std::max(0.0, 255.0 - std::hypot(x - 256.0, y - 256.0)));
    Picture b;
    b.kind = PICTURE_GREY;
    b.width = b.height = 512;
    b.pixels = brush.data();
    painter_brush_set_for_test(b);
    ModuleCall defaults;
    painter_tool(MSG_DEFAULTS, &defaults);
    PainterState st = painter_state;
    st.keep = 0;
    std::vector<uint32_t> frame(size_t(1280) * 721);
    uint32_t* f = frame.data();
    ModuleCall call;
    call.state = &st;
    call.frame = &f;
    call.slot = 0;
    int step = 0;
    for (auto _ : state) {
        // The pen moves one pixel per pass from x = 300 to 555 and then jumps back to 300, which
        // keeps it inside the 1280-pixel width.
        st.pen_x = 300 + (step++ & 255);
        st.pen_y = 300;
        painter_tool(MSG_RENDER, &call);
    }
    painter_reset_for_test();
    // The table is local, so the global pointer is cleared before it is freed.
    blend_table = nullptr;
}
BENCHMARK(BM_PainterDab)->Unit(benchmark::kMicrosecond);

}  // namespace
