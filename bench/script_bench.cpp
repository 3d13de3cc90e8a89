// Script interpreter: runs of small scripts per second (a counting loop with calls, array
// building, object building), and the same work at sizes where the growth with size shows.
// The scripts keep to what any JavaScript engine reads the same way, so the figures can stand
// beside another interpreter's.
#include <benchmark/benchmark.h>

#include <string>

#include "script/script.h"

namespace {

const char* const script_calls =
    "function add(a, b) { return a + b; }\n"
    "var sum = 0;\n"
    "for (var i = 0; i < 1000; i++) { sum = add(sum, i); }\n";

const char* const script_arrays =
    "var list = [];\n"
    "for (var i = 0; i < 500; i++) { list[i] = i * 2; }\n"
    "var total = 0;\n"
    "for (var j = 0; j < 500; j++) { total = total + list[j]; }\n";

const char* const script_objects =
    "var objs = [];\n"
    "for (var i = 0; i < 200; i++) { var o = {x: i, y: i + 1, name: \"n\" + i}; objs[i] = o; }\n"
    "var acc = 0;\n"
    "for (var j = 0; j < 200; j++) { acc = acc + objs[j].x + objs[j].y; }\n";

// The language stops a loop at 8192 rounds, so the large cases run rows of 1000 in an outer
// loop. The checks read results that no 32-bit overflow or engine difference changes.
const int row = 1000;

std::string rows(int64_t n) { return std::to_string(n / row); }

std::string sized_calls(int64_t n) {
    return "function add(a, b) { return a + b; }\n"
           "var sum = 0;\n"
           "for (var i = 0; i < " + rows(n) + "; i++) { for (var j = 0; j < 1000; j++) { sum = add(sum, j); } }\n";
}

std::string sized_array_build(int64_t n) {
    return "var list = [];\n"
           "for (var i = 0; i < " + rows(n) + "; i++) { for (var j = 0; j < 1000; j++) { list[i * 1000 + j] = j * 2; } }\n";
}

std::string sized_arrays(int64_t n) {
    return sized_array_build(n) +
           "var total = 0;\n"
           "for (var i = 0; i < " + rows(n) + "; i++) { for (var j = 0; j < 1000; j++) { total = total + list[i * 1000 + j]; } }\n";
}

std::string sized_objects(int64_t n) {
    return "var objs = [];\n"
           "for (var i = 0; i < " + rows(n) + "; i++) { for (var j = 0; j < 1000; j++) {\n"
           "  var k = i * 1000 + j; objs[k] = {x: k, y: k + 1, name: \"n\" + k}; } }\n"
           "var acc = 0;\n"
           "for (var i = 0; i < " + rows(n) + "; i++) { for (var j = 0; j < 1000; j++) {\n"
           "  var k = i * 1000 + j; acc = acc + objs[k].y - objs[k].x; } }\n";
}

// Runs `text` once per round in one interpreter; after the rounds, `check` must evaluate to
// `want`, so a fast wrong interpreter shows as an error instead of a figure.
void run_script(benchmark::State& state, const std::string& text, const std::string& check = {},
                const std::string& want = {}) {
    ScriptInterpreter* interp = script_create();
    script_register_builtins(interp);
    script_register_math(interp);
    for (auto _ : state) {
        if (!script_execute(interp, text)) state.SkipWithError("script failed");
    }
    std::string got;
    if (!check.empty() && (!script_evaluate(interp, check, &got) || got != want))
        state.SkipWithError(("wrong result: " + got).c_str());
    state.SetItemsProcessed(state.iterations());
    script_destroy(interp);
}

void BM_ScriptCountingLoopWithCalls(benchmark::State& state) { run_script(state, script_calls); }
void BM_ScriptArrayBuilding(benchmark::State& state) { run_script(state, script_arrays); }
void BM_ScriptObjectBuilding(benchmark::State& state) { run_script(state, script_objects); }

// Items are calls, elements or objects, so the rate shows whether the cost per item grows.
void BM_ScriptCalls(benchmark::State& state) {
    const int64_t n = state.range(0);
    run_script(state, sized_calls(n), "sum", std::to_string(n / row * (row * (row - 1) / 2)));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ScriptArrayBuild(benchmark::State& state) {
    const int64_t n = state.range(0);
    run_script(state, sized_array_build(n), "list.length + \",\" + list[" + std::to_string(n - 1) + "]",
               std::to_string(n) + "," + std::to_string((row - 1) * 2));
    state.SetItemsProcessed(state.iterations() * n);
}

// Built, then read back element by element.
void BM_ScriptArray(benchmark::State& state) {
    const int64_t n = state.range(0);
    run_script(state, sized_arrays(n), "list.length + \",\" + total",
               std::to_string(n) + "," + std::to_string(n / row * (row * (row - 1))));
    state.SetItemsProcessed(state.iterations() * n);
}

void BM_ScriptObjects(benchmark::State& state) {
    const int64_t n = state.range(0);
    run_script(state, sized_objects(n), "objs.length + \",\" + acc", std::to_string(n) + "," + std::to_string(n));
    state.SetItemsProcessed(state.iterations() * n);
}

BENCHMARK(BM_ScriptCountingLoopWithCalls);
BENCHMARK(BM_ScriptArrayBuilding);
BENCHMARK(BM_ScriptObjectBuilding);
BENCHMARK(BM_ScriptCalls)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptArrayBuild)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptArray)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptObjects)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
