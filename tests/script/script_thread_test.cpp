// Two interpreters run at once on two threads: each keeps its own values and its thread's
// random sequence, and neither sees the other's globals.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>

#include "tests/script/script_fixture.h"

namespace {

struct ThreadRun {
    bool ok = false;
    std::string value;
    std::string output;
    std::string error;
};

// Builds arrays and objects, calls functions and draws random numbers from a seed of its own.
void run_worker(int seed, ThreadRun& out) {
    ScriptSession session;
    const std::string script =
        "srand(" + std::to_string(seed) +
        ");\n"
        "function square(v) { return v * v; }\n"
        "var list = [];\n"
        "for (var i = 0; i < 2000; i++) { list[i] = {n: square(i % 50), r: rand(100)}; }\n"
        "var total = 0;\n"
        "for (var j = 0; j < 2000; j++) total = total + list[j].n;\n"
        "var first = rand(32768);\n"
        "var mine = " + std::to_string(seed) + ";\n"
        "var text = JSON.stringify(list[3], 0);\n"
        "total.dump();";
    ScriptRun r = session.run(script);
    out.ok = r.ok;
    out.output = r.output;
    out.error = r.error;
    script_evaluate(session.interp(), "mine + \"/\" + first", &out.value);
}

TEST(ScriptThreads, TwoInterpretersRunAtOnce) {
    ThreadRun a, b;
    std::thread ta(run_worker, 1, std::ref(a));
    std::thread tb(run_worker, 7, std::ref(b));
    ta.join();
    tb.join();
    // Sum of squares of 0..49, forty times.
    const std::string total = "> '' = '1617000' INTEGER \n";
    EXPECT_TRUE(a.ok) << a.error;
    EXPECT_TRUE(b.ok) << b.error;
    EXPECT_EQ(a.output, total);
    EXPECT_EQ(b.output, total);

    // Each thread's draws follow its own seed, as a run alone on one thread gives them.
    ThreadRun alone_a, alone_b;
    std::thread(run_worker, 1, std::ref(alone_a)).join();
    std::thread(run_worker, 7, std::ref(alone_b)).join();
    EXPECT_EQ(a.value, alone_a.value);
    EXPECT_EQ(b.value, alone_b.value);
    EXPECT_EQ(a.value.substr(0, 2), "1/");
    EXPECT_EQ(b.value.substr(0, 2), "7/");
}

}  // namespace
