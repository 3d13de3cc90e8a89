// Script drawing natives at 1280 x 720: one script run of 1000 calls of a native per
// iteration, so the time per call (script call included) reads as the iteration time / 1000.
// Beside the step budget these show what a frame's script can afford of each drawing.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "script/script.h"
#include "sources/jscode/jscode_natives.h"
#include "tests/sources/jscode/jscode_ground.h"

namespace {

constexpr int32_t W = 1280, H = 720;
const uint8_t COL1[3] = {250, 120, 8}, COL2[3] = {8, 120, 250};

std::vector<uint32_t> sprite;

void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    jscode_ground::set_up_screen(W, H);
    // The sprite blob(…, 5, 10) draws: side 8 + 3 * 10.
    const int side = 38;
    sprite.assign(size_t(side) * side, 0x80FFFFFFu);
    Picture& p = dot_sprites[5][10];
    p.kind = PICTURE_COLOR;
    p.width = p.height = side;
    p.pixels = reinterpret_cast<uint8_t*>(sprite.data());
}

void run_calls(benchmark::State& state, const std::string& call) {
    set_up();
    std::vector<uint32_t> frame(size_t(W) * H, 0);
    JscodeDrawContext ctx;
    jscode_ground::set_up_context(ctx, 1);
    ScriptInterpreter* interp = script_create();
    jscode_ground::register_natives(interp, &ctx);
    const std::string script = "for (var i = 0; i < 1000; i++) { " + call + " }";
    for (auto _ : state) {
        jscode_natives_frame(&ctx, frame.data(), W, H, COL1, COL2, false);
        std::string error;
        if (!script_execute(interp, script, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
    script_destroy(interp);
}

}  // namespace

BENCHMARK_CAPTURE(run_calls, empty_loop, "");
BENCHMARK_CAPTURE(run_calls, move, "move(i, i);");
BENCHMARK_CAPTURE(run_calls, color, "color(i, 255 - i, 7);");
BENCHMARK_CAPTURE(run_calls, line_100, "line(i, 100, i + 100, 200);");
BENCHMARK_CAPTURE(run_calls, line_to_50, "move(640, 360); lineTo(50, i % 50);");
BENCHMARK_CAPTURE(run_calls, ring_r50, "circle(i, 360, 50, 0);");
BENCHMARK_CAPTURE(run_calls, disc_r50, "circle(i, 360, 50, 1);");
BENCHMARK_CAPTURE(run_calls, disc_r50_source, "mapSrc(12); circle(i, 360, 50, 1);");
BENCHMARK_CAPTURE(run_calls, rect_100, "rect(i, 100, 100, 100);");
BENCHMARK_CAPTURE(run_calls, square_50, "square(i, 100, 50, 50);");
BENCHMARK_CAPTURE(run_calls, triangle_fill_100, "triangle(i, 100, i + 100, 100, i + 50, 200, 1);");
BENCHMARK_CAPTURE(run_calls, triangle_fill_alpha_100, "alfa(128); triangle(i, 100, i + 100, 100, i + 50, 200, 1);");
BENCHMARK_CAPTURE(run_calls, triangle_to_turned, "move(640, 360); rot(i / 100); triangleTo(0, 0, 80, 0, 40, 80, 1);");
BENCHMARK_CAPTURE(run_calls, blob_size10, "blob(i, 300, 5, 10);");
BENCHMARK_CAPTURE(run_calls, print_at_20, "printAt(i, 300, \"twenty characters...\");");
BENCHMARK_CAPTURE(run_calls, blit_src_64, "mapSrc(11); blitSrc(i, 100, 64, 64, i, 0);");
BENCHMARK_CAPTURE(run_calls, color_src, "mapSrc(11); colorSrc(i, i, 11);");
// A whole-frame blit, as a script that copies another slot's picture would do once a frame.
BENCHMARK_CAPTURE(run_calls, blit_src_full_frame_once, "if (i == 0) { mapSrc(11); blitSrc(0, 0, -1, -1, 0, 0); }");
