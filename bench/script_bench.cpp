// Script interpreter: runs of small scripts per second (a counting loop with calls, array
// building, object building), the same work at sizes where the growth with size shows, and
// four whole programs.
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

// The four programs that stand beside other interpreters (1,000,000 calls; 20,000 array
// elements written and summed; 20,000 objects made and read; a 40,000-byte string built, read
// byte by byte and searched), each with its result checked.
struct Program {
    const char* text;
    const char* result;
};
const Program programs[] = {
    {"function f(x) { return (x * 31 + 7) % 1000003; }\n"
     "var acc = 0;\n"
     "for (var k = 0; k < 125; k++) {\n"
     "  for (var j = 0; j < 8000; j++) { acc = f(acc + j); }\n"
     "}\n",
     "644185"},
    {"var list = [];\n"
     "for (var k = 0; k < 4; k++) {\n"
     "  for (var j = 0; j < 5000; j++) { list[k * 5000 + j] = (k * 5000 + j) % 1000; }\n"
     "}\n"
     "var sum = 0;\n"
     "for (var k = 0; k < 4; k++) {\n"
     "  for (var j = 0; j < 5000; j++) { sum = sum + list[k * 5000 + j]; }\n"
     "}\n"
     "var result = sum;\n",
     "9990000"},
    {"var objs = [];\n"
     "for (var k = 0; k < 4; k++) {\n"
     "  for (var j = 0; j < 5000; j++) { var i = k * 5000 + j; objs[i] = {a: i, b: \"x\" + i}; }\n"
     "}\n"
     "var total = 0;\n"
     "for (var k = 0; k < 4; k++) {\n"
     "  for (var j = 0; j < 5000; j++) { var o = objs[k * 5000 + j]; total = total + o.a + o.b.length; }\n"
     "}\n"
     "var result = total;\n",
     "200098890"},
    {"var s = \"\";\n"
     "for (var k = 0; k < 10; k++) {\n"
     "  for (var j = 0; j < 1000; j++) { s = s + \"ab\" + (j % 10) + \"c\"; }\n"
     "}\n"
     "var count = 0;\n"
     "for (var k = 0; k < 10; k++) {\n"
     "  for (var j = 0; j < 4000; j++) { if (s.charAt(k * 4000 + j) == \"b\") count = count + 1; }\n"
     "}\n"
     "var at = s.indexOf(\"ab9cab0\");\n"
     "var cut = s.substring(100, 20100);\n"
     "var result = s.length * 7 + count * 3 + at + cut.length;\n",
     "330036"},
};

void BM_ScriptProgram(benchmark::State& state) {
    const Program& p = programs[state.range(0)];
    const std::string text = std::string(p.text) + (state.range(0) == 0 ? "var result = acc;\n" : "");
    run_script(state, text, "result", p.result);
}

BENCHMARK(BM_ScriptCountingLoopWithCalls);
BENCHMARK(BM_ScriptArrayBuilding);
BENCHMARK(BM_ScriptObjectBuilding);
BENCHMARK(BM_ScriptCalls)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptArrayBuild)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptArray)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScriptObjects)->Arg(20000)->Arg(100000)->Unit(benchmark::kMillisecond);
// 0 calls, 1 arrays, 2 objects, 3 strings.
BENCHMARK(BM_ScriptProgram)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

}  // namespace
