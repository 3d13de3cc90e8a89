// The script drawing source's frame run at 1280 x 720: each packed script's whole frame
// (background, spectrum, prelude, script), the prelude and run of an empty script, and a run
// that spends the whole step budget, which must stay well inside a 50 fps frame (20 ms) so
// that a script that never ends cannot hold a render worker past its frame.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "script/script.h"
#include "sources/jscode/jscode.h"
#include "tests/sources/jscode/jscode_ground.h"

namespace {
constexpr int32_t W = 1280, H = 720;

void set_up() {
    static bool done = false;
    if (done) return;
    done = true;
    jscode_ground::set_up_slots(W, H);
}

std::string pack_script(int n) {
    char name[64];
    std::snprintf(name, sizeof name, "/content/pack/js/code%02d.js", n);
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Frames of slot 1 running `text`.
void run_frames(benchmark::State& state, const std::string& text) {
    set_up();
    std::vector<uint32_t> frame(size_t(W) * H, 0);
    JscodeState s{};
    jscode_defaults(s, 1);
    std::snprintf(run_text[1], JSCODE_RUN_BYTES, "%s", text.c_str());
    s.editor_slot = s.slot;  // no script switch: the editor is not measured here
    ModuleCall call{};
    uint32_t* target = frame.data();
    call.slot = 1;
    call.state = &s;
    call.frame = &target;
    for (auto _ : state) {
        jscode_frame_prelude(call);
        benchmark::DoNotOptimize(frame.data());
    }
    state.SetLabel(s.error_text);
}

void BM_JscodePackScript(benchmark::State& state) { run_frames(state, pack_script(int(state.range(0)))); }
BENCHMARK(BM_JscodePackScript)->DenseRange(0, 6)->Unit(benchmark::kMillisecond);

void BM_JscodeEmptyScript(benchmark::State& state) { run_frames(state, ""); }
BENCHMARK(BM_JscodeEmptyScript)->Unit(benchmark::kMillisecond);

// The prelude text alone, built and evaluated.
void BM_JscodePrelude(benchmark::State& state) {
    set_up();
    JscodeState s{};
    jscode_defaults(s, 2);
    for (auto _ : state) {
        const std::string text = jscode_prelude_text(s, fft_smooth[2], 1234);
        script_evaluate(jscode_interpreters[2], text, nullptr);
    }
}
BENCHMARK(BM_JscodePrelude)->Unit(benchmark::kMicrosecond);

// A run that never ends: it stops at the budget. Items are steps, so the rate is what a
// frame affords; the time per iteration is the longest a script can hold its worker.
void BM_JscodeBudgetRun(benchmark::State& state) {
    set_up();
    std::string error;
    for (auto _ : state) {
        const bool ok = script_execute(jscode_interpreters[3], "x = 0; for (i = 0; i < 8000; i++) { for (j = 0; j < 8000; j++) { x = x + 1; } }", &error);
        benchmark::DoNotOptimize(ok);
    }
    state.SetLabel(error);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(JSCODE_STEP_BUDGET));
}
BENCHMARK(BM_JscodeBudgetRun)->Unit(benchmark::kMillisecond);
}  // namespace
