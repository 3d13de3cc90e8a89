// Built-in natives that reach outside the script: the shared random generator, nested runs.
#include <gtest/gtest.h>

#include <string>

#include "platform/crt_rand.h"
#include "tests/script/script_fixture.h"

namespace {

TEST(ScriptNatives, RandomDrawsShareTheThreadsGenerator) {
    ScriptSession session;
    std::string value;
    ASSERT_TRUE(script_evaluate(session.interp(), "srand(1); rand(32768) + \",\" + rand(32768)", &value));
    EXPECT_EQ(value, "41,18467");
    // The script's seed fixes the engine's next draw on this thread, and the other way round.
    EXPECT_EQ(crt_rand(), 6334);
    crt_srand(1);
    ASSERT_TRUE(script_evaluate(session.interp(), "rand(32768)", &value));
    EXPECT_EQ(value, "41");
}

TEST(ScriptNatives, NestedRunsKeepTheCallersState) {
    ScriptSession session;
    // exec runs at the global scope: the function's local is not seen, the global is made.
    ScriptRun r = session.run(
        "function f() { var local = 1; exec(\"seen = local; made = 2;\"); return local; }\n"
        "local = \"global\"; back = f();");
    EXPECT_TRUE(r.ok) << r.error;
    std::string value;
    ASSERT_TRUE(script_evaluate(session.interp(), "seen + made + back", &value));
    EXPECT_EQ(value, "global21");
    // eval gives the value itself; an empty text gives undefined.
    ASSERT_TRUE(script_evaluate(session.interp(), "e = eval(\"\"); o = {}; p = eval(\"o\"); p.k = 1; o.k + \"/\" + e",
                                &value));
    EXPECT_EQ(value, "1/undefined");
}

}  // namespace
