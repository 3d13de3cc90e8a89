// Script interpreter: runs of small scripts per second (a counting loop with calls, array
// building, object building). The scripts keep to what any JavaScript engine reads the same
// way, so the figures can stand beside another interpreter's.
#include <benchmark/benchmark.h>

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

void run_script(benchmark::State& state, const char* text) {
    ScriptInterpreter* interp = script_create();
    script_register_builtins(interp);
    script_register_math(interp);
    for (auto _ : state) {
        if (!script_execute(interp, text)) state.SkipWithError("script failed");
    }
    state.SetItemsProcessed(state.iterations());
    script_destroy(interp);
}

void BM_ScriptCountingLoopWithCalls(benchmark::State& state) { run_script(state, script_calls); }
void BM_ScriptArrayBuilding(benchmark::State& state) { run_script(state, script_arrays); }
void BM_ScriptObjectBuilding(benchmark::State& state) { run_script(state, script_objects); }

BENCHMARK(BM_ScriptCountingLoopWithCalls);
BENCHMARK(BM_ScriptArrayBuilding);
BENCHMARK(BM_ScriptObjectBuilding);

}  // namespace
