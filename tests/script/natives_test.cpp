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

// An expression may hold a member, or the value it belongs to, while the rest of the
// statement removes it; the held one stays valid until the statement is done with it.
TEST(ScriptNatives, HeldMembersSurviveTheirRemoval) {
    struct Case {
        const char* script;
        const char* expression;
        const char* want;
    };
    const Case cases[] = {
        {"a = [1, 2, 3]; a[0] = a.remove(1);", "a.join(\",\")", "2,3"},
        {"o = {x: {y: 1}}; o.x.y = (o.x = 0);", "o.x", "0"},
        {"function f() { f = 0; return 5; } r = f();", "r", "5"},
        {"function f(v) { return v; } r = f(f = 3);", "r", "3"},
        {"o = {m: function() { o = 0; return this.k; }, k: 8}; r = o.m();", "r", "8"},
    };
    for (const Case& c : cases) {
        ScriptSession session;
        ScriptRun r = session.run(c.script);
        EXPECT_TRUE(r.ok) << c.script << ": " << r.error;
        std::string value;
        EXPECT_TRUE(script_evaluate(session.interp(), c.expression, &value)) << c.script;
        EXPECT_EQ(value, c.want) << c.script;
    }
}

}  // namespace
