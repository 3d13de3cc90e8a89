// The evaluator and the embedding interface: statements, expressions, calls and scopes,
// runs and their error texts, limits, native registration.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "script/script_local.h"
#include "tests/script/script_fixture.h"

namespace {

// The text form of `expression` after `script` ran in a bare interpreter.
std::string after(const std::string& script, const std::string& expression) {
    ScriptSession session(false);
    ScriptRun r = session.run(script);
    if (!r.ok) return "ERROR: " + r.error;
    std::string value, error;
    if (!script_evaluate(session.interp(), expression, &value, &error)) return "ERROR: " + error;
    return value;
}

// Two runs under every step budget from 1 to `steps` + 1: `first` and `second` in sessions
// that `first_way` and `second_way` set up (when given); they end alike, with the same error and steps, and
// the same global `global` and text bytes where asked.
struct BudgetSweep {
    std::string first, second;
    void (*first_way)(ScriptInterpreter*) = nullptr;
    void (*second_way)(ScriptInterpreter*) = nullptr;
    const char* global = nullptr;
    bool text_bytes = false;
    std::string where;
};
void expect_alike_under_every_budget(const BudgetSweep& w, uint64_t steps) {
    for (uint64_t budget = 1; budget <= steps + 1; ++budget) {
        ScriptSession a(false), b(false);
        if (w.first_way) w.first_way(a.interp());
        if (w.second_way) w.second_way(b.interp());
        script_set_step_budget(a.interp(), budget);
        script_set_step_budget(b.interp(), budget);
        const ScriptRun ra = a.run(w.first), rb = b.run(w.second);
        ASSERT_EQ(ra.ok, rb.ok) << w.where << " / " << budget;
        ASSERT_EQ(ra.error, rb.error) << w.where << " / " << budget;
        ASSERT_EQ(a.interp()->steps, b.interp()->steps) << w.where << " / " << budget;
        if (w.global) {
            ASSERT_EQ(dump_global(a, w.global), dump_global(b, w.global)) << w.where << " / " << budget;
        }
        if (w.text_bytes) {
            ASSERT_EQ(a.interp()->heap.text_bytes, b.interp()->heap.text_bytes) << w.where << " / " << budget;
        }
    }
}

TEST(ScriptEvaluator, StatementsAndExpressions) {
    struct Case {
        const char* script;
        const char* expression;
        const char* want;
    };
    const Case cases[] = {
        // Skipped code is consumed without effect; a skipped block is not even parsed.
        {"if (0) { anything @ # that ` tokenises }", "1", "1"},
        {"if (0) x = [1, 2];", "x", "undefined"},
        {"if (0) x = new Foo();", "x", "undefined"},
        {"if (1) x = 1; else x = 2;", "x", "1"},
        {"if (0) x = 1; else x = 2;", "x", "2"},
        {"x = 0; if (\"text\") x = 1; else x = 2;", "x", "2"},  // strings are false
        {"var n = 0; for (var i = 0; i < 3; i++) n = n + 1;", "i * 10 + n", "33"},
        {"var i = 0; while (i < 5) i++;", "i", "5"},
        {"var a.b.c = 5;", "a.b.c", "5"},
        {"var p = 1, q, r = p + 1;", "p + r", "3"},
        {"var v = 1; var v;", "v", "1"},
        // Precedence and grouping as the language has them.
        {"x = 3; y = x << 1;", "x * 10 + y", "36"},
        {"a = 1;", "a << 1 << 2", "16"},
        {"a = 1; b = 3;", "a << b < 4", "2"},
        {"", "1 + 2 & 4 == 4", "1"},
        {"a = 1; b = 0; c = 0;", "a || b && c", "0"},
        {"called = 0; function f() { called = 1; return 1; }", "(0 && f()) + called * 10", "0"},
        {"", "2 && 3", "1"},
        {"s = \"str\";", "s || 5", "1"},
        {"x = 5;", "x || 0", "5"},
        {"x = 5; y = x++;", "x * 10 + y", "65"},
        {"i = 1;", "i++ + 1", "2"},
        {"a = b = 3;", "a + b", "6"},
        {"", "1 ? 2 : 3", "2"},
        {"", "0 ? 2 : 3", "3"},
        {"", "-2 * 3", "-6"},
        {"b = 2;", "1 < -b", "0"},
        {"", "!0", "1"},
        {"", "!5", "0"},
        {"", "010 + 08 + 0x10", "24"},
        {"", "7 / 2 + 0.5", "3.500000"},
        {"x = 1; x += 2; x -= 5;", "x", "-2"},
        {"", "1 >>> 0", "1"},
        {"x = -8;", "(x >> 1) + \"/\" + (x >>> 28)", "-4/15"},
        {"x = 1;", "x << 33", "2"},
        {"", "\"a\" + \"b\" == \"ab\"", "1"},
        {"", "\"5\"", "5"},
        // Members, arrays and lengths.
        {"o = {}; o.missing;", "o.missing", "undefined"},
        {"s = \"abc\";", "s.length", "3"},
        {"a = [1, 2,]; a[7] = 1;", "a.length", "8"},
        {"a = [1, 2,];", "a.length", "2"},
        {"o = {a: 1, \"b c\": 2, a: 3};", "o.a + o[\"b c\"]", "3"},
        {"a = []; a[1] = 5;", "a[\"1\"]", "5"},
        {"d = {}; d[1.5] = 2;", "d[\"1.500000\"]", "2"},
        {"x = ", "x", "ERROR: Error Got EOF expected ';' at (line: 1, col: 5) at (line: 1, col: 3)"},
        // Functions: values, arguments by copy or share, dynamic scope, this, return.
        {"function f(a, b) { return a + b; }", "f(1, 2)", "3"},
        {"function g() { x = 5; } g();", "x", "5"},
        {"x = 1; function g() { var x; x = 5; } g();", "x", "1"},
        {"function h() { return y; } function k() { var y = 7; return h(); }", "k()", "7"},
        {"function set(p) { p = 9; } n = 1; set(n);", "n", "1"},
        {"function set(o) { o.m = 9; } obj = {m: 1}; set(obj);", "obj.m", "9"},
        {"function set(o) { o.m = 9; } obj = {}; set(obj);", "obj.m", "undefined"},
        {"function none() { } r = none();", "r", "undefined"},
        {"function early() { return; x = 1; } x = 0; r = early();", "r + \"/\" + x", "undefined/0"},
        {"function who() { return this; } o = {w: who, n: 4};", "o.w().n", "4"},
        {"function who() { return this; }", "who()", "undefined"},
        {"o = {}; o.m = 1; p = new o;", "p.m", "1"},
        {"function C(v) { this.v = v; } c = new C(4);", "c.v", "4"},
        {"f = function(a) { return a * 2; };", "f(21)", "42"},
        {"function fact(n) { if (n < 2) return 1; return n * fact(n - 1); }", "fact(10)", "3628800"},
        {"function loop() { var i = 0; while (1) { i++; if (i == 3) return i; } }", "loop()", "3"},
        {"function f() { return 1; } function f() { return 2; }", "f()", "2"},
        {"o = {}; o.prototype = o;", "o.zzz", "undefined"},  // a looping prototype chain ends
    };
    for (const Case& c : cases) EXPECT_EQ(after(c.script, c.expression), c.want) << c.script << " | " << c.expression;
}

TEST(ScriptEvaluator, PrintedWarningsDoNotStopTheRun) {
    struct Case {
        const char* script;
        const char* output;
    };
    const Case cases[] = {
        {"function () {} x = 1;", "Functions defined at statement-level are meant to have a name\n"},
        {"return; x = ;", "RETURN statement, but not in a function.\n"},  // then fails in skipped code
        {"return 5; x = 1;", "RETURN statement, but not in a function.\n"},
        {"f = function g() {};", "Functions not defined at statement-level are not meant to have a name"},
        {"x = new Nothing;", "Nothing is not a valid class name"},
        {"f = function() { return 1; }; f() = 2;", "Trying to assign to an un-named type\n"},
    };
    for (const Case& c : cases) {
        ScriptRun r = run_script(c.script, false);
        EXPECT_EQ(r.output, c.output) << c.script;
    }
    // After a top-level return the rest is still parsed: its syntax error is reported.
    ScriptRun late = run_script("return 1;\nx = ;", false);
    EXPECT_FALSE(late.ok);
    EXPECT_EQ(late.error, "Error Got ';' expected EOF at (line: 2, col: 5) at (line: 2, col: 3)");
    // "new" of an unknown name leaves the name unconsumed, so the statement fails after it.
    EXPECT_FALSE(run_script("x = new Nothing;", false).ok);
}

TEST(ScriptEvaluator, ComposedErrorTexts) {
    struct Case {
        const char* script;
        const char* error;
    };
    const Case cases[] = {
        {"for (;;) {}", "Error Got ';' expected EOF at (line: 1, col: 7) at (line: 1, col: 6)"},
        {"++i;", "Error Got ++ expected EOF at (line: 1, col: 1) at (line: 1, col: 1)"},
        {"(1);", "Error Got '(' expected EOF at (line: 1, col: 1) at (line: 1, col: 1)"},
        {"true;", "Error Got true expected EOF at (line: 1, col: 1) at (line: 1, col: 1)"},
        {"do x = 1;", "Error Got do expected EOF at (line: 1, col: 1) at (line: 1, col: 1)"},
        {"x = 2 * -3;", "Error Got '-' expected EOF at (line: 1, col: 9) at (line: 1, col: 7)"},
        {"x = !!1;", "Error Got '!' expected EOF at (line: 1, col: 6) at (line: 1, col: 5)"},
        {"x = 1; x <<= 2;", "Error Got <<= expected ';' at (line: 1, col: 10) at (line: 1, col: 8)"},
        {"x = 5.5 % 2;", "Error Operation '%' not supported on the Double datatype at (line: 1, col: 11)"},
        {"o = {1: 2};", "Error Got INT expected ID at (line: 1, col: 6) at (line: 1, col: 5)"},
        {"x = 1;\ny = undefinedFn(2);",
         "Error Expecting 'undefinedFn' to be a function at (line: 2, col: 15)"},
        {"function f(a, b) { return a + b; }\nf(1);",
         "Error Got ')' expected EOF at (line: 2, col: 4) at (line: 2, col: 3)"},
        {"function f(a, b) { return a + b; }\nf(1, 2, 3);",
         "Error Got INT expected ')' at (line: 2, col: 9) at (line: 2, col: 7)"},
        // The comma after the last argument is taken; the surplus one fails at ')'.
        // The innermost call first, each with the position of its call; the body's own lines
        // count from its '{'.
        {"function g() {\n  x = 1 +;\n}\nfunction f() { g(); }\nf();",
         "Error Got ';' expected EOF at (line: 2, col: 10)\n1: g from (line: 1, col: 5)\n0: f from (line: 5, col: 3) at "
         "(line: 5, col: 3)"},
        // Inside a replayed loop the position is that of the replayed text.
        {"i = 0;\nwhile (i < 3) {\n  i++;\n  if (i == 2) x = 2.5 % 1;\n}",
         "Error Operation '%' not supported on the Double datatype at (line: 4, col: 25)"},
        {"x = 1", "Error Got EOF expected ';' at (line: 1, col: 6) at (line: 1, col: 5)"},
        // A nested run empties the calls in progress: the outer text adds only its position.
        {"exec(\"x = ;\");",
         "Error Error Got ';' expected EOF at (line: 1, col: 5) at (line: 1, col: 3) at (line: 1, col: 13)"},
        // Calls made from a replayed loop, from bodies, again and again: each names the end of
        // its own call in the text it was read from.
        {"function inner(n) {\n  var t = [1, 2];\n  return t.x.y(n);\n}\nfunction mid(n) { return 1 + inner(n); }\n"
         "var r = 0;\nfor (var i = 0; i < 4; i++) {\n  r = r +\n    mid(i);\n}\n",
         "Error Expecting 'y' to be a function\n1: inner from (line: 1, col: 21)\n0: mid from (line: 9, col: 10) at "
         "(line: 9, col: 10)"},
        {"function f(n) {\n  if (n == 0) return g(1);\n  return f(n - 1);\n}\nfunction g(a, b) { return a; }\nf(2);\n",
         "Error Got ')' expected EOF at (line: 2, col: 25)\n2: f from (line: 3, col: 17)\n1: f from (line: 3, col: 17)\n"
         "0: f from (line: 6, col: 4) at (line: 6, col: 4)"},
        // Calls that returned leave nothing; the failing one is named from the loop's text.
        {"function bad() { return nope(1); }\nfunction ok(v) { return v; }\nfor (var i = 0; i < 3; i++) { ok(i); }\n"
         "var k = 0;\nwhile (k < 3) { k++; if (k == 2) ok(bad()); }\n",
         "Error Expecting 'nope' to be a function\n0: bad from (line: 5, col: 41) at (line: 5, col: 41)"},
        // A nested run inside calls: its own call stays for the outer text, the outer ones are gone.
        {"function run() { exec(\"function h() { q(); }\\nh();\"); }\nfunction outer() {\n  run();\n}\nouter();\n",
         "Error Error Expecting 'q' to be a function\n0: h from (line: 2, col: 3) at (line: 2, col: 3)\n"
         "0: h from (line: 2, col: 3) at (line: 5, col: 7)"},
    };
    for (const Case& c : cases) {
        ScriptRun r = run_script(c.script);
        EXPECT_FALSE(r.ok) << c.script;
        EXPECT_EQ(r.error, c.error) << c.script;
    }
}

TEST(ScriptEvaluator, LoopLimit) {
    struct Case {
        const char* script;
        bool ok;
        const char* output;
    };
    const Case cases[] = {
        {"i = 0; while (i < 8191) i++;", true, ""},
        {"i = 0; while (i < 8192) i++;", false,
         "'' = '' OBJECT \n 'String' = '' OBJECT \n 'Array' = '' OBJECT \n 'Object' = '' OBJECT \n"
         " 'i' = '8192' INTEGER \nWHILE Loop exceeded 8192 iterations at (line: 1, col: 28)\n"},
        {"for (i = 0; i < 8191; i++) ;", true, ""},
        {"for (i = 0; i < 8192; i++) ;", false,
         "'' = '' OBJECT \n 'String' = '' OBJECT \n 'Array' = '' OBJECT \n 'Object' = '' OBJECT \n"
         " 'i' = '8192' INTEGER \nFOR Loop exceeded 8192 iterations at (line: 1, col: 28)\n"},
    };
    for (const Case& c : cases) {
        ScriptRun r = run_script(c.script, false);
        EXPECT_EQ(r.ok, c.ok) << c.script;
        EXPECT_EQ(r.output, c.output) << c.script;
        if (!c.ok) {
            EXPECT_EQ(r.error.substr(0, 17), "Error LOOP_ERROR ") << c.script;
        }
    }
    // Each run of an inner loop counts afresh.
    EXPECT_EQ(after("n = 0; for (i = 0; i < 3; i++) { j = 0; while (j < 8000) { j++; n++; } }", "n"), "24000");
}

TEST(ScriptEvaluator, DeepScriptsEndInAnError) {
    ScriptRun calls = run_script("function r(n) { return r(n + 1); }\nr(0);", false);
    EXPECT_FALSE(calls.ok);
    EXPECT_EQ(calls.error.substr(0, 34), "Error Calls nested deeper than 200");
    EXPECT_NE(calls.error.find("\n199: r from (line: 1, col: 17)"), std::string::npos);
    EXPECT_NE(calls.error.find("\n0: r from (line: 2, col: 4) at (line: 2, col: 4)"), std::string::npos);

    // A recursion that stays within the limit runs.
    EXPECT_EQ(after("function d(n) { if (n == 0) return 0; return 1 + d(n - 1); }", "d(150)"), "150");

    const std::string parens = "x = " + std::string(5000, '(') + "1" + std::string(5000, ')') + ";";
    ScriptRun nested = run_script(parens, false);
    EXPECT_FALSE(nested.ok);
    EXPECT_EQ(nested.error.substr(0, 30), "Error Script nested too deeply");

    const std::string blocks = std::string(5000, '{') + std::string(5000, '}');
    EXPECT_FALSE(run_script(blocks, false).ok);
    const std::string ifs = [] {
        std::string s;
        for (int i = 0; i < 5000; ++i) s += "if (1) ";
        return s + "x = 1;";
    }();
    EXPECT_FALSE(run_script(ifs, false).ok);
}

TEST(ScriptEvaluator, MemoryStopsAtTheLimits) {
    // One string, all texts together, all values together.
    ScriptRun r = run_script("s = \"0123456789abcdef\"; for (i = 0; i < 40; i++) s = s + s;", false);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.substr(0, 26), "Error String longer than 1");
    ScriptSession session(false);
    ScriptRun texts = session.run(
        "s = \"01234567\"; for (i = 0; i < 20; i++) s = s + s;\n"  // 8 MiB
        "a = []; for (j = 0; j < 20; j++) a[j] = s + \"\";");
    EXPECT_FALSE(texts.ok);
    EXPECT_EQ(texts.error.substr(0, 26), "Error Script texts exceed ");
    EXPECT_TRUE(session.run("a = 0; s = 0; t = \"fits again\" + 1;").ok);  // what was freed counts no more
    ScriptRun values = run_script(
        "head = 0; for (i = 0; i < 8000; i++) for (j = 0; j < 40; j++) head = {a: head, b: {}, c: {}, d: {}};", false);
    EXPECT_FALSE(values.ok);
    EXPECT_EQ(values.error.substr(0, 29), "Error Script made more than 1");
}

TEST(ScriptEvaluator, StepBudgetStopsEndlessWork) {
    ScriptSession session(false);
    script_set_step_budget(session.interp(), 100000);
    ScriptRun r = session.run("for (a = 0; a < 8000; a++) for (b = 0; b < 8000; b++) x = 1;");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.substr(0, 33), "Error Step budget of 100000 excee");
    EXPECT_TRUE(session.run("y = 1;").ok);  // each run has the whole budget
}

// Wherever in the loops the budget runs out (a replayed part may not have read a token yet),
// the error names a place inside the loop that ran, never the script's first character.
TEST(ScriptEvaluator, AnErrorInsideNestedLoopsNamesTheLoopsLine) {
    for (const uint64_t budget : {99999u, 100000u, 100001u, 100002u, 100003u, 100004u, 100005u}) {
        ScriptSession session(false);
        script_set_step_budget(session.interp(), budget);
        ScriptRun r = session.run(
            "x = 0;\nfor (var a = 0; a < 8000; a++) for (var b = 0; b < 8000; b++)\n"
            "  for (var c = 0; c < 8000; c++) x = 1;\n");
        ASSERT_FALSE(r.ok);
        EXPECT_NE(r.error.find(" exceeded at (line: "), std::string::npos) << r.error;
        EXPECT_EQ(r.error.find("(line: 1,"), std::string::npos) << budget << ": " << r.error;
    }
}

// A run's steps are the same whatever looks at them: a budget of b stops it after exactly b
// steps, the stop check is asked on every 1024th step from the first, and a budget or check
// set between runs of one interpreter holds from the next run on.
TEST(ScriptEvaluator, StepsAreCountedAlikeByBudgetsAndStopChecks) {
    const char* script = "function f(a) { return a + 1; }\nx = 0;\nfor (i = 0; i < 3000; i++) x = f(x);";
    ScriptSession free_run(false);
    ASSERT_TRUE(free_run.run(script).ok);
    const uint64_t steps = free_run.interp()->steps;
    ASSERT_GT(steps, 4096u);
    for (const uint64_t budget : {uint64_t{1}, uint64_t{2}, uint64_t{1023}, uint64_t{1024}, uint64_t{1025}, steps - 1, steps,
                                  steps + 1}) {
        ScriptSession session(false);
        script_set_step_budget(session.interp(), budget);
        ScriptRun r = session.run(script);
        EXPECT_EQ(r.ok, budget >= steps) << budget;
        EXPECT_EQ(session.interp()->steps, std::min(budget, steps)) << budget;
        if (!r.ok) {
            const std::string want = "Error Step budget of " + std::to_string(budget) + " exceeded";
            EXPECT_EQ(r.error.substr(0, want.size()), want);
        }
    }
    int asked = 0;
    auto count = [](void* user) -> const char* {
        ++*static_cast<int*>(user);
        return nullptr;
    };
    ScriptSession session(false);
    ASSERT_TRUE(session.run(script).ok);
    script_set_stop_check(session.interp(), count, &asked);
    ASSERT_TRUE(session.run(script).ok);
    EXPECT_EQ(asked, static_cast<int>((steps + 1023) / 1024));
    script_set_step_budget(session.interp(), 50);
    EXPECT_FALSE(session.run(script).ok);
    EXPECT_EQ(session.interp()->steps, 50u);
    script_set_step_budget(session.interp(), 0);
    script_set_stop_check(session.interp(), nullptr, nullptr);
    asked = 0;
    EXPECT_TRUE(session.run(script).ok);
    EXPECT_EQ(asked, 0);

    // A budget set by a native while the run goes on holds from the next step.
    ASSERT_TRUE(script_add_native(
        session.interp(), "function budget(n)",
        [](ScriptValue* scope, void* user) {
            script_set_step_budget(static_cast<ScriptInterpreter*>(user), script_value_get_int(script_arg(scope, "n")));
        },
        session.interp()));
    ScriptRun cut = session.run("x = 0; budget(40); for (i = 0; i < 3000; i++) x = x + 1;");
    EXPECT_EQ(cut.error.substr(0, 33), "Error Step budget of 40 exceeded ");
    EXPECT_EQ(session.interp()->steps, 40u);
}

// Expressions of ints alone run apart from their tokens once a loop replays them: the same
// expressions over a double take the token by token way, and both stop at every budget after
// the same step, at the same place (03 and 3. are texts of one length).
TEST(ScriptEvaluator, IntExpressionsCountTheirStepsAsTheirTokensDo) {
    auto script = [](const char* a) {
        return std::string("a = ") + a + "; k = " + a + "; x = 0; s = \"\"; v = [1, 2, 3]; o = {n: 4, t: \"ab\"};\n" +
               "for (i = 0; i < 30; i++) { x = (a * 2 + i) * 3 - (i < 3) + ((a)); y = -i + (a - 1) * (i & 3) >= 2;\n" +
               "  k++; k--; s = s + i + \",\"; while (x > a + 40) x = x - (a + (1));\n" +
               "  z = v[i % 3] * a + o.n + v.length - o.t.length + v[(k)] - v[i % 2 + (a - a)]; }";
    };
    ScriptSession ints(false), doubles(false);
    ASSERT_TRUE(ints.run(script("03")).ok);
    ASSERT_TRUE(doubles.run(script("3.")).ok);
    const uint64_t steps = ints.interp()->steps;
    ASSERT_EQ(doubles.interp()->steps, steps);
    EXPECT_EQ(dump_global(ints, "s"), dump_global(doubles, "s"));
    expect_alike_under_every_budget({.first = script("03"), .second = script("3."), .where = ""}, steps);
}

// Element assignments and call arguments in the int form take the steps their tokens would,
// under any budget, and give what they give.
TEST(ScriptEvaluator, IntElementsAndArgumentsCountTheirStepsAsTheirTokensDo) {
    const char* const bodies[] = {
        "w = []; u = {}; x = 0;\n"
        "for (i = 0; i < 30; i++) { w[i] = i * a; w[i % 4] = (a + i) * 2 - (i < 3); w[w.length] = a + 0;\n"
        "  w[(i)] = -a; u[i] = a * 2; w[i + 1] = w[i] + a; w[x % 7] = (((a))) - 1; x = x + w.length; }",
        "function g(p, q) { return p * 2 + q; }\nfunction h(p) { return p; }\nx = 0;\n"
        "for (i = 0; i < 30; i++) { x = x + g(a + i, i * 2) + g(i, a - 1) + g((a), h(i + 1)) + h(-a) + h((i)); }\n"
        "x = x + 0;",
    };
    for (const char* body : bodies) {
        auto script = [body](const char* a) { return std::string("a = ") + a + "; " + body; };
        ScriptSession ints(false), doubles(false);
        ASSERT_TRUE(ints.run(script("03")).ok) << body;
        ASSERT_TRUE(doubles.run(script("3.")).ok) << body;
        const uint64_t steps = ints.interp()->steps;
        ASSERT_EQ(doubles.interp()->steps, steps) << body;
        EXPECT_EQ(script_value_get_int(script_find_path(ints.interp(), "x")),
                  script_value_get_int(script_find_path(doubles.interp(), "x")))
            << body;
        expect_alike_under_every_budget({.first = script("03"), .second = script("3."), .where = body}, steps);
    }
}

// The value limit counts every value an expression makes, the int results that reuse a
// temporary and the 1 of ++ included: one more value held beforehand moves the stop by
// exactly one element, and the stop comes at the same place.
TEST(ScriptEvaluator, TheValueLimitStopsAtTheSameElement) {
    struct Case {
        const char* body;
        const char* held;
        int col;         // where the run stopped on the loop's line
        int32_t stored;  // elements stored by then
        int32_t n;
    };
    const Case cases[] = {
        {"a[n] = j * 2 + 1 < 5; n++;", "", 72, 999989, 999988},
        {"a[n] = j * 2 + 1 < 5; n++;", "0", 72, 999988, 999987},
        {"a[n] = j * 2 + 1 < 5; n++;", "0, 0", 72, 999987, 999986},
        {"a[n] = n++;", "", 66, 999990, 999989},
        {"a[n] = n++;", "0", 66, 999989, 999988},
    };
    for (const Case& c : cases) {
        ScriptSession session(false);
        ScriptRun r = session.run(std::string("a = []; n = 0; pad = [") + c.held +
                                  "];\nfor (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { " + c.body + " }\n");
        EXPECT_EQ(r.error, "Error Script made more than 1000000 values at (line: 2, col: " + std::to_string(c.col) + ")")
            << c.body << " / " << c.held;
        EXPECT_EQ(script_value_array_length(script_find_path(session.interp(), "a")), c.stored) << c.body << " / " << c.held;
        EXPECT_EQ(script_find_path(session.interp(), "n")->int_value, c.n) << c.body << " / " << c.held;
    }
}

// A call's result counts as a value from the call's start, whether a return statement
// replaces it, leaves it undefined or never runs: the stop moves by one element per value
// held beforehand and comes at the same place and call line.
TEST(ScriptEvaluator, TheValueLimitCountsEveryCallsResult) {
    struct Case {
        const char* body;
        const char* held;
        const char* error;
        int32_t stored;
        int32_t n;
    };
    const char* in_f = "Error Script made more than 1000000 values\n0: f from (line: 5, col: 67) at (line: 5, col: 67)";
    const Case cases[] = {
        {"a[n] = f(j); n++;", "", in_f, 999865, 999864},
        {"a[n] = f(j); n++;", "0", in_f, 999864, 999863},
        {"a[n] = g(j); n++;", "", "Error Script made more than 1000000 values at (line: 5, col: 67)", 999867, 999866},
        {"a[n] = g(j); n++;", "0", "Error Script made more than 1000000 values at (line: 5, col: 67)", 999866, 999865},
        {"a[n] = h(j); n++;", "",
         "Error Script made more than 1000000 values\n0: h from (line: 5, col: 67) at (line: 5, col: 67)", 999866, 999865},
        {"a[n] = f(f(j)); n++;", "",
         "Error Script made more than 1000000 values\n0: f from (line: 5, col: 69) at (line: 5, col: 69)", 999864, 999863},
    };
    for (const Case& c : cases) {
        ScriptSession session;  // with the natives' values
        ScriptRun r = session.run(std::string("a = []; n = 0; pad = [") + c.held +
                                  "];\nfunction f(x) { return x + 1; }\nfunction g(x) { }\nfunction h(x) { return; }\n"
                                  "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { " + c.body + " }\n");
        EXPECT_EQ(r.error, c.error) << c.body << " / " << c.held;
        EXPECT_EQ(script_value_array_length(script_find_path(session.interp(), "a")), c.stored) << c.body << " / " << c.held;
        EXPECT_EQ(script_find_path(session.interp(), "n")->int_value, c.n) << c.body << " / " << c.held;
    }
}

// Calls of a function whose body returns an int expression run in the int form: with every
// call taken token by token the runs give the same values, errors, steps and value and text
// counts, and stop after the same step under every budget.
TEST(ScriptEvaluator, CallsInTheIntFormRunAsTheirTokensDo) {
    const std::string functions =
        "function f(x) { return (x * 31 + 7) % 1003; }\nfunction g(p, q) { return p * 2 - q + a; }\n"
        "function h(p) { return p; }\nfunction k(p) { return f(p) + 1; }\nfunction m() { return 5; }\n"
        "function o(p) { var a = p * 10; return g(p, 1); }\nfunction t(p) { return p + 1; q = 5; } "
        "function u(p, c) { if (p > c) { return p - c; } w = w + 1; return (p * 31 + 7) % c; } "
        "function e(p) { if (p == 7) return nofn(p); return 's' + p; } function b(p) { x = 100; return p + 1; }\n";
    struct Case {
        const char* script;
        const char* error;  // the run's error, or "" for none
    };
    const Case cases[] = {
        // In assignments, conditions, statements, arguments, indices and every part of a loop.
        {"a = 3; x = 0; for (i = 0; i < 20; i++) { x = f(x + i); y = g(i, x) * f(i) - f(-i) + m(); f(i); }", ""},
        {"a = 3; x = 0; v = [1, 2, 3]; w = []; for (i = 0; f(i) > 0 && i < 12; i += f(1) - 37) {\n"
         "  if (f(i) % 2) x = x + 1; w[f(i) % 5] = i; x = x + v[f(i) % 3] + v[(g(i, 1) % 3)];\n"
         "  while (x < f(i)) x = x + g(1, 2); }",
         ""},
        // The body's names beyond its parameters are found where the call's scope would find them.
        {"a = 3; x = 0; for (i = 0; i < 10; i++) x = x + o(i) + g(i, 2);", ""},
        // Left to the tokens: calls in a body or an argument, a body that is not an int
        // expression or not that alone, a global that is not an int, a changed function, the
        // wrong arguments.
        {"a = 3; x = 0; for (i = 0; i < 10; i++) { x = x + k(i) + h(i) + g(i, k(i)) + f(h(i)) + t(i); }", ""},
        {"a = 0.5; x = 0; for (i = 0; i < 10; i++) { x = x + g(i, 1); }", ""},
        {"a = 3; x = 0; for (i = 0; i < 10; i++) { if (i == 5) f.more = 1; x = x + f(i); }",
         "Error Got ')' expected EOF at (line: 8, col: 77) at (line: 8, col: 76)"},
        {"a = 3; x = 0; for (i = 0; i < 10; i++) { if (i == 5) g = f; x = x + g(i, 1); }",
         "Error Got INT expected ')' at (line: 8, col: 74) at (line: 8, col: 72)"},
        {"a = 3; for (i = 0; i < 3; i++) x = g(i);", "Error Got ')' expected EOF at (line: 8, col: 39) at (line: 8, col: 38)"},
        {"a = 3; for (i = 0; i < 3; i++) x = f(i) + q(i);", "Error Expecting 'q' to be a function at (line: 8, col: 43)"},
        // Calls that make the whole expression, of bodies the int form does not run: as a
        // statement, an assignment, a condition, in parentheses, with a result that is not an
        // int, an error inside, a global made by the assignment, a body that assigns the name.
        {"a = 3; x = 0; w = 0; for (i = 0; i < 20; i++) { x = u(x + i, 50); y = u(i * 3, 7); u(i, 2); u(i + 1, 2);\n"
         "  z = (u(i + 1, 3)); v = 0; while (u(5 - v, 0)) v = v + 1; if (u(i + 0, 5)) x = x + v; x = x + w; }",
         ""},
        {"x = 0; for (i = 0; i < 6; i++) { s = e(i + 0); x = x + s.length; s = (e(i * 2)); }", ""},
        {"x = 0; for (i = 0; i < 9; i++) { s = e(i + 0); x = x + s.length; }",
         "Error Expecting 'nofn' to be a function\n0: e from (line: 8, col: 45) at (line: 8, col: 45)"},
        {"x = 0; for (i = 0; i < 3; i++) { made = u(i + 5, 2); x = x + made; }", ""},
        {"x = 0; for (i = 0; i < 3; i++) { x = b(x + 1); x = x + b(i * 1); }", ""},
        // In a loop's step, a var, and an argument after one that is a name alone.
        {"a = 3; x = 0; w = 0; for (i = 0; i < 6; x = u(x + 3, 20)) { var y = u(i + 2, 3);\n"
         "  x = x + g(y, u(i + 1, 2)) + y; z = t(e(i + 1)); x = x + z.length; i++; }",
         ""},
        // A call whose function can never run on ints, then one that can in its place, and back.
        {"a = 3; x = 0; n = o; for (i = 0; i < 12; i++) { if (i == 4) n = f; if (i == 8) n = t;\n"
         "  x = x + n(i) + o(i); y = n(x % 7); x = x - y; }",
         ""},
        {"a = 3; x = 0; n = f; for (i = 0; i < 12; i++) { if (i == 3) n = g; if (i == 6) n = o; if (i == 9) n = f;\n"
         "  x = x + n(i, 2); }",
         "Error Got INT expected ')' at (line: 9, col: 16) at (line: 9, col: 14)"},
    };
    auto same_runs = [](const std::string& script, const std::string& where) {
        ScriptSession fast(false), plain(false);
        plain.interp()->plain_calls = true;
        const ScriptRun rf = fast.run(script), rp = plain.run(script);
        EXPECT_EQ(rp.error, rf.error) << where;
        EXPECT_EQ(fast.interp()->steps, plain.interp()->steps) << where;
        EXPECT_EQ(fast.interp()->heap.text_bytes, plain.interp()->heap.text_bytes) << where;
        EXPECT_EQ(fast.interp()->heap.value_count, plain.interp()->heap.value_count) << where;
        EXPECT_EQ(dump_global(fast, "x"), dump_global(plain, "x")) << where;
        return rf;
    };
    for (const Case& c : cases) {
        const std::string script = functions + c.script;
        const ScriptRun r = same_runs(script, c.script);
        EXPECT_EQ(r.error, c.error) << c.script;
        ScriptSession free_run(false);
        free_run.run(script);
        expect_alike_under_every_budget({.first = script,
                                         .second = script,
                                         .second_way = [](ScriptInterpreter* in) { in->plain_calls = true; },
                                         .global = "x",
                                         .where = c.script},
                                        free_run.interp()->steps);
    }
    // A call that comes just within or past the call depth limit; one whose body's expression
    // comes at any level up to and past the nesting limit.
    auto recursion = [&](int n) {
        const std::string script = functions + "function r(n) { if (n == 0) return f(1) + 1; return r(n - 1); }\n" +
                                   "for (i = 0; i < 2; i++) x = r(" + std::to_string(n) + ");";
        return same_runs(script, script);
    };
    EXPECT_TRUE(recursion(198).ok);
    EXPECT_EQ(recursion(199).error.substr(0, 34), "Error Calls nested deeper than 200");
    for (const char* call : {"f(1) + 1", "(((f(1) + 1)))", "f((((1 + 0)))) + 1", "u(1 + 0, 2)", "((u((1 + 0), 2)))"}) {
        int deepest = 0;
        for (int ifs = 1180; ifs <= 1200; ++ifs) {
            std::string nested;
            for (int i = 0; i < ifs; ++i) nested += "if (1) ";
            // The first turn only reads the call, so that a later one, in the int form, meets the limit.
            const std::string script = functions + "x = 0; y = f(2); y = u(2 + 0, 3);\nfor (i = 0; i < 3; i++) if (i > 0) " +
                                       nested + "x = " + call + ";";
            if (same_runs(script, std::to_string(ifs) + " / " + call).ok) deepest = ifs;
        }
        EXPECT_GT(deepest, 1180) << call;
        EXPECT_LT(deepest, 1200) << call;
    }
    // The value limit, met inside a call that the int form took until then, with one value
    // more or less held beforehand.
    for (const char* held : {"", "0"}) {
        const ScriptRun r = same_runs(std::string("a = []; n = 0; pad = [") + held +
                                          "];\nfunction f(v) { return v + 1; }\n"
                                          "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { x = f(j); a[n] = x; n++; }\n",
                                      held);
        EXPECT_EQ(r.error, "Error Script made more than 1000000 values\n0: f from (line: 3, col: 64) at (line: 3, col: 64)")
            << held;
        // The same inside a body that goes the token by token way.
        const ScriptRun g = same_runs(std::string("a = []; n = 0; pad = [") + held +
                                          "];\nfunction f(v) { var w = v; return w + 1; }\n"
                                          "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { x = f(j + 0); a[n] = x; n++; }\n",
                                      held);
        EXPECT_EQ(g.error.substr(0, 42), "Error Script made more than 1000000 values") << held;
    }
}

// A function's result and the name "return": no text reaches the result as a name, inside a
// function or in a run it starts, and every way out of a call gives the same value.
TEST(ScriptEvaluator, AFunctionsResultAndTheNameReturn) {
    struct Case {
        const char* script;
        const char* want;  // r afterwards
        const char* error;
        const char* output;
    };
    const Case cases[] = {
        {"function f(a) { var x = new return; return a; } r = f(1);", "undefined",
         "Error Got return expected ID at (line: 1, col: 15)\n0: f from (line: 1, col: 56) at (line: 1, col: 56)", ""},
        {"function f(a) { var return = 3; return a; } r = f(1);", "undefined",
         "Error Got return expected ID at (line: 1, col: 7)\n0: f from (line: 1, col: 52) at (line: 1, col: 52)", ""},
        {"function f(a) { exec(\"var q = new return;\"); return a; } r = f(1);", "undefined",
         "Error Error Got return expected ',' at (line: 1, col: 13) at (line: 1, col: 11) at (line: 1, col: 65)",
         "return is not a valid class name"},
        {"function f(a) { exec(\"return 4;\"); return a + 1; } r = f(1);", "2", "",
         "RETURN statement, but not in a function.\n"},
        {"function f(a) { return; } r = f(1);", "undefined", "", ""},
        {"function f(a) { } r = f(1);", "undefined", "", ""},
        {"function f(a) { return a; return 9; } r = f(3);", "3", "", ""},
        {"function f(a) { if (a > 0) { return a; } } r = [f(1), f(0)]; r = r[0] + \",\" + r[1];", "1,undefined", "", ""},
        {"function f(a) { if (a > 0) { return {v: a}; } return f(a + 1); } r = f(-2).v;", "1", "", ""},
    };
    for (const Case& c : cases) {
        ScriptSession session;
        ScriptRun run = session.run(c.script);
        EXPECT_EQ(run.error, c.error) << c.script;
        EXPECT_EQ(run.output, c.output) << c.script;
        std::string value;
        ASSERT_TRUE(script_evaluate(session.interp(), "r", &value)) << c.script;
        EXPECT_EQ(value, c.want) << c.script;
    }
}

// An int that only its variable holds takes a ++, -- or assignment in place; one that another
// name, element, member or argument shares keeps its int, and conditions see the new values:
// at the top, where every token is read afresh, and in a loop whose second round replays it.
TEST(ScriptEvaluator, IntsChangedInPlaceLeaveSharedValuesAlone) {
    struct Case {
        const char* script;
        const char* expression;
        const char* want;
    };
    const Case cases[] = {
        {"a = 5; b = a; a++; a = a + 1;", "a + \",\" + b", "7,5"},
        {"var a = 5; var b = a; b--; b = b * 3;", "a + \",\" + b", "5,12"},
        {"a = 4; o = {v: a}; r = [a]; a++; a = a * 3;", "a + \",\" + o.v + \",\" + r[0]", "15,4,4"},
        {"function f(p) { p++; p = p * 2; return p; } a = 3; r = f(a);", "a + \",\" + r", "3,8"},
        {"a = 12; t = []; t[a] = 1; a++; t[a] = 2; s = \"\" + a;", "s + \",\" + t.length + \",\" + t[12]", "13,14,1"},
        {"n = 3; c = 0; while (n--) c++;", "n + \",\" + c", "-1,3"},
        {"x = 5; if (x = 0) y = 1; else y = 2; for (i = 3; i; i--) y = y * 2;", "x + \",\" + y + \",\" + i", "0,16,0"},
        {"k = 0; for (j = 0; j < 4; j++) { k = k + j; m = k; }", "k + \",\" + m + \",\" + j", "6,6,4"},
        {"w = [5]; w[w.length] = 2 * 3; w[1] = w[1] * 2; w[1 + 1] = -w[0];", "w.length + \",\" + w[1] + \",\" + w[2]",
         "3,12,-5"},
        {"v = 4; w = [v]; w[0] = 9 + 0; w[0] = w[0] + 1;", "v + \",\" + w[0]", "4,10"},
        {"w = []; j = 2; w[j] = j + 1; j = j * 5; w[j] = 1 + 0; w[(j)] = j - 8;",
         "w.length + \",\" + w[2] + \",\" + w[10] + \",\" + j", "11,3,2,10"},
        {"n = 7; w = []; w[0] = n; n++; o = {}; o[3] = 4 + 1; w[1] = o[3] * 2;", "w[0] + \",\" + n + \",\" + w[1]", "7,8,10"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(after(c.script, c.expression), c.want) << c.script;
        EXPECT_EQ(after(std::string("for (q = 0; q < 2; q++) { ") + c.script + " }", c.expression), c.want) << c.script;
    }
}

// A name read again finds the member it finds now: in each call's own scope when calls follow
// one another or nest, and in the scope that gained the name since the last reading.
TEST(ScriptEvaluator, NamesReadAgainFindTheirCurrentMember) {
    struct Case {
        const char* script;
        const char* expression;
        const char* want;
    };
    const Case cases[] = {
        {"function f(a) { var r = 0; for (var i = 0; i < 3; i++) { r = r + a; } return r; }\n"
         "x = f(1) * 100 + f(2) * 10 + f(3);",
         "x", "369"},
        {"function g(n) { if (n > 0) { return g(n - 1) * 10 + n; } return n; } y = g(5);", "y", "12345"},
        {"z = 5; function s() { var t = 0; for (var i = 0; i < 4; i++) { t = t + z; if (i == 1) { var z = 100; } }"
         " return t; }\nv = s() + z;",
         "v", "215"},
        {"function m(p, q) { return p * 10 + q; }\n"
         "u = 0; for (k = 0; k < 3; k++) { u = u * 100 + m(k, u % 10); if (k == 1) { later = 1; } }",
         "u + \",\" + later", "1020,1"},
    };
    for (const Case& c : cases) EXPECT_EQ(after(c.script, c.expression), c.want) << c.script;
}

// The host's stop check ends a run from outside; the globals made before it stay.
TEST(ScriptEvaluator, AStopCheckEndsARunFromOutside) {
    struct Host {
        int asked = 0;
        int stop_at = 0;  // the call that answers with a reason; 0 never
    };
    auto check = [](void* user) -> const char* {
        Host& host = *static_cast<Host*>(user);
        return ++host.asked == host.stop_at ? "Told to stop" : nullptr;
    };
    const char* endless = "made = 1; for (a = 0; a < 8000; a++) for (b = 0; b < 8000; b++) x = 1;";
    ScriptSession session(false);
    Host host{0, 3};
    script_set_stop_check(session.interp(), check, &host);
    ScriptRun r = session.run(endless);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.error.substr(0, 33), "Error Told to stop at (line: 1, c");
    EXPECT_EQ(host.asked, 3);
    std::string made;
    ASSERT_TRUE(script_evaluate(session.interp(), "made", &made));
    EXPECT_EQ(made, "1");

    // Asked now and then, not at every step: a short run is asked once, at its start.
    host = Host{};
    EXPECT_TRUE(session.run("for (i = 0; i < 20; i++) y = i;").ok);
    EXPECT_EQ(host.asked, 1);
    host = Host{0, 1};
    EXPECT_FALSE(session.run("z = 1;").ok);  // a stop asked before the run begins ends it at once
    std::string z;
    ASSERT_TRUE(script_evaluate(session.interp(), "z", &z));
    EXPECT_EQ(z, "undefined");
}

TEST(ScriptInterpreter, RunsShareGlobalsAndRecoverFromErrors) {
    ScriptSession session(false);
    EXPECT_TRUE(session.run("a = 1;").ok);
    ScriptRun failed = session.run("b = a + 1;\nfunction f() { x = ; }\nf();");
    EXPECT_FALSE(failed.ok);
    std::string value;
    ASSERT_TRUE(script_evaluate(session.interp(), "a + b", &value));
    EXPECT_EQ(value, "3");
    // The next run starts clean: an error there lists no call of the failed run.
    ScriptRun next = session.run("y = ;");
    EXPECT_EQ(next.error, "Error Got ';' expected EOF at (line: 1, col: 5) at (line: 1, col: 3)");

    ScriptValue* root = script_find_path(session.interp(), "");
    ASSERT_NE(root, nullptr);
    std::vector<std::string> names;
    for (ScriptMember* m = root->first_member; m && names.size() < 3; m = m->next) names.emplace_back(m->name.view());
    EXPECT_EQ(names, (std::vector<std::string>{"String", "Array", "Object"}));
}

TEST(ScriptInterpreter, Evaluate) {
    struct Case {
        const char* text;
        bool ok;
        const char* want;
    };
    ScriptSession session(false);
    const Case cases[] = {
        {"", true, "undefined"},
        {"a=1;b=a+1", true, "2"},
        {"b * 10", true, "20"},
        {"c = 4;", true, "4"},
        {"c = 4;;", false, ""},
        {"var x = 1", false, ""},
        {"d = 1; if", false, ""},
    };
    for (const Case& c : cases) {
        std::string value, error;
        EXPECT_EQ(script_evaluate(session.interp(), c.text, &value, &error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(value, c.want) << c.text;
        }
    }
    EXPECT_TRUE(session.run("e = a + b + c;").ok);
    ScriptMember* m = script_evaluate_value(session.interp(), "e");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->name, "e");
    EXPECT_EQ(m->owner, nullptr);
    EXPECT_EQ(script_value_get_int(m->value), 7);
    EXPECT_EQ(m->value, script_find_path(session.interp(), "e"));  // the global itself
    script_member_destroy(m);
    EXPECT_EQ(script_evaluate_value(session.interp(), "e = ;"), nullptr);
}

struct NativeLog {
    std::vector<std::string> calls;
};

void native_record(ScriptValue* scope, void* user) {
    auto* log = static_cast<NativeLog*>(user);
    log->calls.push_back(script_value_to_string(script_arg(scope, "x")) + "|" +
                         script_value_to_string(script_arg(scope, "missing")));
    script_value_set_int(script_return_value(scope), static_cast<int32_t>(log->calls.size()));
}

void native_fail(ScriptValue*, void*) { script_native_error("refused by the native"); }

TEST(ScriptInterpreter, NativesRegisteredFromSignatures) {
    ScriptSession session(false);
    NativeLog log;
    ASSERT_TRUE(script_add_native(session.interp(), "function A.B.f(x)", native_record, &log));
    ASSERT_TRUE(script_add_native(session.interp(), "function A.g(x, x,)", native_record, &log));
    ASSERT_TRUE(script_add_native(session.interp(), "function fail()", native_fail, nullptr));
    EXPECT_FALSE(script_add_native(session.interp(), "function 1bad(x)", native_record, &log));
    EXPECT_FALSE(script_add_native(session.interp(), "function f(x", native_record, &log));

    ScriptValue* f = script_find_path(session.interp(), "A.B.f");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->type_flags, SCRIPT_TYPE_FUNCTION | SCRIPT_FLAG_NATIVE);
    EXPECT_EQ(script_value_parsable_text(f), "function (x) ");
    ScriptValue* g = script_find_path(session.interp(), "A.g");
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(script_value_member_count(g), 1);  // a repeated parameter is one member
    EXPECT_EQ(script_value_member_count(script_find_path(session.interp(), "A")), 2);
    EXPECT_EQ(script_find_path(session.interp(), "A.C"), nullptr);

    std::string value;
    ASSERT_TRUE(script_evaluate(session.interp(), "A.B.f(\"one\") + A.g(2.5)", &value));
    EXPECT_EQ(value, "3");
    EXPECT_EQ(log.calls, (std::vector<std::string>{"one|undefined", "2.500000|undefined"}));

    ScriptRun r = session.run("x = 1;\nfail();");
    EXPECT_EQ(r.error, "Error refused by the native\n0: fail from (line: 2, col: 6) at (line: 2, col: 6)");
}

TEST(ScriptInterpreter, DestroyFreesCyclesAndNullIsHarmless) {
    // Under LeakSanitizer a value kept alive only by its own cycle would be reported here.
    ScriptSession session(false);
    EXPECT_TRUE(session.run("a = {}; a.self = a; b = {x: {}}; b.x.back = b; a = 0; b = 0;"
                            "function f() { var l = []; l[0] = l; } f();")
                    .ok);
    // Cycles spread over many slabs with freed values between them, each holding what a value
    // keeps outside its block (a long text, a member index): all of it must go with the heap.
    EXPECT_TRUE(session.run("for (k = 0; k < 6; k++) for (j = 0; j < 1000; j++) {\n"
                            "  u = {n: j}; c = {}; c.self = c; c.long = \"a text longer than a string keeps in place\" + j;\n"
                            "  if (j % 100 == 0) for (i = 0; i < 12; i++) c[i] = i; u = 0; c = 0; }")
                    .ok);
    script_destroy(nullptr);
}

// An interpreter whose values hold values of elsewhere (a standalone value, another
// interpreter's) lets go of those as it goes.
TEST(ScriptInterpreter, DestroyLetsGoOfValuesFromElsewhere) {
    ScriptValue* standalone = script_value_new_int(nullptr, 7);
    script_value_ref(standalone);  // the test's own
    ScriptInterpreter* other = script_create();
    ScriptValue* foreign = script_find_path(other, "");
    const int32_t foreign_refs = foreign->ref_count;
    {
        ScriptSession session(false);
        ASSERT_TRUE(session.run("keep = {}; a = []; for (i = 0; i < 40; i++) a[i] = i;").ok);
        ScriptValue* keep = script_find_path(session.interp(), "keep");
        script_value_add_member(keep, "s", standalone);
        script_value_add_member(keep, "f", foreign);
        EXPECT_EQ(standalone->ref_count, 2);
    }
    EXPECT_EQ(standalone->ref_count, 1);
    EXPECT_EQ(foreign->ref_count, foreign_refs);
    script_destroy(other);
    script_value_unref(standalone);
}

// "s = s + ..." and "s += ..." on a string only the variable holds join in place; with every
// join made anew the runs give the same values, errors, steps and stops under every budget,
// and an error midway leaves the variable as it was.
TEST(ScriptEvaluator, JoinsInPlaceRunAsNewJoinsDo) {
    struct Case {
        const char* script;
        const char* error;  // the run's error, or "" for none
        const char* s;      // s's text afterwards, or null not to look
        bool budgets;       // every step budget as well
    };
    const std::string eight_mb = "s = \"0123456789abcdef\"; for (i = 0; i < 19; i++) s = s + s;\n";
    const std::string big_error =
        eight_mb + "u = s + \"\"; for (k = 0; k < 1; k++) s = s + \"x\" + u;";
    const std::string heap_error = eight_mb +
        "t1 = s + \"\"; t2 = s + \"\"; t3 = s + \"\"; t4 = s + \"\"; t5 = s + \"\";\n"
        "u = \"0123456789abcdef\"; for (i = 0; i < 18; i++) u = u + u;\n"
        "for (k = 0; k < 1; k++) s = s + \"x\" + u;";
    const Case cases[] = {
        {"s = \"\"; for (j = 0; j < 40; j++) { s = s + \"ab\" + (j % 10) + \"c\"; }", "", nullptr, true},
        {"s = \"x\"; for (j = 0; j < 30; j++) { s += j; s += \"-\" + j * 2; s += 1.5; }", "", nullptr, true},
        {"s = \"a\"; t = \"zz\"; n = 2.5; for (j = 0; j < 30; j++) {\n"
         "  s = s + t + (j * 2 - (j < 3)) + n * 2 + null + undefined + true + (\"q\" + j) + j % 4; }",
         "", nullptr, true},
        {"s = \"a\"; for (j = 0; j < 6; j++) { t = s; s = s + j; s = s + s + j; s = s + (t + j); x = s + \"x\"; }", "",
         nullptr, true},
        {"function f(v) { return s.length + v; }\ns = \"a\"; for (j = 0; j < 20; j++) { s = s + f(j) + \"b\"; s = s + s.length; }",
         "", nullptr, true},
        {"s = \"keep\"; w = 1; for (j = 0; j < 5; j++) { if (j == 4) w = \"a\"; s = s + j + (w * 2); }",
         "Error Operation '*' not supported on the string datatype at (line: 1, col: 84)", "keep02122232", true},
        {"s = \"keep\"; for (j = 0; j < 1; j++) s = s + \"x\" + q + (1 + \"a\" - 1) + \"y\";",
         "Error Operation '-' not supported on the string datatype at (line: 1, col: 66)", "keep", true},
        {"s = \"keep\"; for (j = 0; j < 1; j++) s += \"x\" + (\"a\" * 2);", "Error Operation '*' not supported on the string datatype at (line: 1, col: 55)",
         "keep", true},
        {big_error.c_str(), "Error String longer than 16777216 bytes at (line: 2, col: 51)", nullptr, false},
        {heap_error.c_str(), "Error Script texts exceed 67108864 bytes at (line: 4, col: 39)", nullptr, false},
    };
    for (const Case& c : cases) {
        ScriptSession fast(false), plain(false);
        plain.interp()->copy_joins = true;
        const ScriptRun rf = fast.run(c.script), rp = plain.run(c.script);
        EXPECT_EQ(rf.error, c.error) << c.script;
        EXPECT_EQ(rp.error, rf.error) << c.script;
        ASSERT_EQ(fast.interp()->steps, plain.interp()->steps) << c.script;
        EXPECT_EQ(fast.interp()->heap.text_bytes, plain.interp()->heap.text_bytes) << c.script;
        EXPECT_EQ(fast.interp()->heap.value_count, plain.interp()->heap.value_count) << c.script;
        const ScriptValue* sf = script_find_path(fast.interp(), "s");
        const ScriptValue* sp = script_find_path(plain.interp(), "s");
        ASSERT_TRUE(sf && sp) << c.script;
        EXPECT_TRUE(sf->text == sp->text) << c.script;
        if (c.s) {
            EXPECT_EQ(sf->text, c.s) << c.script;
        }
        if (!c.budgets) continue;
        expect_alike_under_every_budget({.first = c.script,
                                         .second = c.script,
                                         .second_way = [](ScriptInterpreter* in) { in->copy_joins = true; },
                                         .global = "s",
                                         .text_bytes = true,
                                         .where = c.script},
                                        fast.interp()->steps);
    }
}

// Runs that a fast form takes and its plain twin (the session `plain_way` sets up) give the
// same results (the global "x"), errors, steps and value and text counts, under any step budget;
// runs stopped by a limit stop at the same turn (the global "n").
void expect_twins_alike(std::initializer_list<const char*> scripts, std::initializer_list<const char*> limits,
                        void (*plain_way)(ScriptInterpreter*)) {
    for (const char* script : scripts) {
        ScriptSession fast(false), plain(false);
        script_register_builtins(fast.interp());
        plain_way(plain.interp());
        const ScriptRun rf = fast.run(script), rp = plain.run(script);
        EXPECT_EQ(rf.ok, rp.ok) << script;
        EXPECT_EQ(rf.error, rp.error) << script;
        ASSERT_EQ(fast.interp()->steps, plain.interp()->steps) << script;
        EXPECT_EQ(fast.interp()->heap.value_count, plain.interp()->heap.value_count) << script;
        EXPECT_EQ(fast.interp()->heap.text_bytes, plain.interp()->heap.text_bytes) << script;
        EXPECT_EQ(dump_global(fast, "x"), dump_global(plain, "x")) << script;
        expect_alike_under_every_budget({.first = script,
                                         .second = script,
                                         .first_way = script_register_builtins,
                                         .second_way = plain_way,
                                         .global = "x",
                                         .text_bytes = true,
                                         .where = script},
                                        fast.interp()->steps);
    }
    for (const char* script : limits) {
        ScriptSession fast(false), plain(false);
        script_register_builtins(fast.interp());
        plain_way(plain.interp());
        const ScriptRun rf = fast.run(script), rp = plain.run(script);
        EXPECT_FALSE(rf.ok) << script;
        EXPECT_EQ(rf.error, rp.error) << script;
        EXPECT_EQ(script_find_path(fast.interp(), "n")->int_value, script_find_path(plain.interp(), "n")->int_value)
            << script;
        EXPECT_EQ(fast.interp()->heap.value_count, plain.interp()->heap.value_count) << script;
        EXPECT_EQ(fast.interp()->heap.text_bytes, plain.interp()->heap.text_bytes) << script;
    }
}

// charAt and charCodeAt called on a value run without a call scope.
TEST(ScriptEvaluator, DirectStringNativesMatchTheirScopeCalls) {
    expect_twins_alike(
        {
            "s = \"hello\"; t = 2.5; u = \"3\"; o = {}; x = \"\";\n"
            "for (i = -1; i < 7; i++) x = x + s.charAt(i) + s.charCodeAt(i) + \",\";\n"
            "x = x + s.charAt(t) + s.charAt(u) + s.charAt(o) + s.charAt(v) + s.charAt(i = 1) + i + s.charAt(s.length - 1);",
            "s = \"abc\"; function f(p) { return s.charAt(p) + s.charCodeAt(p); }\n"
            "x = \"\"; for (i = 0; i < 5; i++) x = x + f(i) + s.charAt(i).charCodeAt(0);",
            "s = \"abc\"; x = s.charAt(String.charAt = function(p) { return \"Q\"; }) + s.charAt(1);",
            "s = \"abc\"; p = {}; p.prototype = String; x = p.charAt(1) + String.charCodeAt(0);",
            "s = \"abc\"; x = s.charAt(1, 2);",
            "s = \"abc\"; x = s.charAt();",
            "s = \"abc\"; function boom() { return q.w(); }\nx = s.charAt(boom());",
            "s = \"abc\"; function r(k) { if (k == 0) return s.charAt(1); return r(k - 1); }\nx = r(198); x = r(199);",
        },
        {
            "a = []; n = 0; s = \"abc\";\n"
            "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { a[n] = s.charAt(j % 4); n++; }",
            "m = \"x\"; for (i = 0; i < 20; i++) m = m + m;\n"
            "a = []; for (i = 0; i < 61; i++) a[i] = m + \"\";\n"
            "t = []; n = 0; s = \"abc\";\n"
            "for (k = 0; k < 1000; k++) for (j = 0; j < 8000; j++) { t[n] = s.charAt(1) + s.charCodeAt(2); n++; }",
        },
        [](ScriptInterpreter* in) {
            script_register_builtins(in);
            in->scope_natives = true;
        });
    // The text limit met inside the native itself (one pad in seven) lists its call as well.
    int listed = 0;
    for (int pad = 0; pad < 7; ++pad) {
        const std::string script = "pad = \"" + std::string(static_cast<size_t>(pad), 'y') +
                                   "\"; function g(k) { q = s.charAt(k); return q; }\n"
                                   "m = \"x\"; for (i = 0; i < 20; i++) m = m + m;\n"
                                   "a = []; for (i = 0; i < 61; i++) a[i] = m + \"\";\n"
                                   "t = []; n = 0; s = \"abc\";\n"
                                   "for (k = 0; k < 1000; k++) for (j = 0; j < 8000; j++) { t[n] = g(1); n++; }";
        ScriptSession direct, scope;
        scope.interp()->scope_natives = true;
        const ScriptRun rd = direct.run(script), rs = scope.run(script);
        EXPECT_EQ(rd.error, rs.error) << pad;
        if (rd.error.find("charAt from") != std::string::npos) ++listed;
    }
    EXPECT_EQ(listed, 1);
}

// A comparison of two strings puts its result into a string temporary it can take over.
TEST(ScriptEvaluator, StringComparisonsMatchTheirPlainForm) {
    expect_twins_alike(
        {
            "s = \"abcab\"; l = \"0123456789abcdefghij\"; w = \"b\"; x = \"\";\n"
            "for (i = 0; i < 6; i++) x = x + (s.charAt(i) == \"b\") + (s.charAt(i) != w) + (w < s.charAt(i)) +\n"
            "  (s.charAt(i) > \"a\") + (\"b\" <= s.charAt(i)) + (s.charAt(i) >= s.charAt(i + 1)) + (w == w) +\n"
            "  ((l + i) == l) + (l < (l + i)) + (s.charAt(i) == 1) + (s.charAt(i) < null) + \",\";",
            "s = \"ab\"; x = s.charAt(0) == \"a\" == 1; y = (s.charAt(1) + \"\") < \"c\"; x = x + y;",
            "s = \"ab\"; x = s.charAt(0) * \"a\";",
        },
        {
            "a = []; n = 0; s = \"abc\";\n"
            "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { a[n] = s.charAt(j % 4) == \"b\"; n++; }",
        },
        [](ScriptInterpreter* in) {
            script_register_builtins(in);
            in->plain_compares = true;
        });
}

// A comparison of a string's charAt with a literal runs in the int form, on ints alone.
TEST(ScriptEvaluator, CharComparisonsMatchTheirCalls) {
    // A literal longer than the room the int form keeps for its own values' texts.
    const std::string text_limit = "m = \"x\"; for (i = 0; i < 20; i++) m = m + m;\n"
                                   "a = []; for (i = 0; i < 61; i++) a[i] = m + \"\";\n"
                                   "t = []; n = 0; s = \"abc\";\n"
                                   "for (k = 0; k < 1000; k++) for (j = 0; j < 8000; j++) {\n"
                                   "  if (s.charAt(j % 4) == \"" +
                                   std::string(400, 'b') + "\") n--; t[n] = 1; n++; }";
    expect_twins_alike(
        {
            // Every comparison, a name alone or an expression as the index, in and out of range,
            // NUL bytes, the result met by further operators, in conditions, statements and loops.
            "s = 'ab\\x00cb'; x = 0; y = \"\"; n = 0;\n"
            "for (i = -2; i < 8; i++) { x = x * 3 + (s.charAt(i) == \"b\") + (s.charAt(i) != \"b\") * 2 +\n"
            "  (s.charAt(i + 1) < \"b\") + (s.charAt(i) > \"\") + (s.charAt(i * 1) <= '\\x00') + (s.charAt(i) >= \"bb\");\n"
            "  if (s.charAt(i) == '\\x00') y = y + i; if (s.charAt(i - 0) != \"b\" & 1) n++;\n"
            "  while (s.charAt(n % 5) == \"a\") n = n + 1;\n"
            "  y = y + (s.charAt(i) == \"c\" == 1) + (s.charAt((i + 1) % 3) == \"b\" | s.charAt(0) == \"a\") + \",\"; }\n"
            "x = x + y + n;",
            // Indexes that are not ints, or names found nowhere; a right side longer than the literal.
            "s = \"hello\"; t = 2.5; u = \"3\"; o = {}; x = \"\";\n"
            "for (i = 0; i < 3; i++) x = x + (s.charAt(t) == \"l\") + (s.charAt(u) == \"l\") + (s.charAt(o) == \"h\") +\n"
            "  (s.charAt(nowhere) == \"h\") + (s.charAt(o.a) == \"h\") + (s.charAt(0) == \"h\" + \"e\") + \",\";",
            // The string's name changes type, gets members, is a number: the method found otherwise.
            "s = \"abc\"; x = 0;\n"
            "for (i = 0; i < 6; i++) { if (i == 2) { s = \"xbz\"; s.charAt = function(p) { return \"b\"; }; }\n"
            "  if (i == 4) s = \"bbb\"; if (s.charAt(i % 3) == \"b\") x = x * 2 + 1; else x = x * 2; }",
            "s = \"abc\"; x = 0; for (i = 0; i < 6; i++) { if (i == 3) s = 12345; if (s.charAt(1) == \"b\") x = x + 1; }",
            // The method replaced by a script function, or by a number, midway.
            "s = \"abc\"; x = 0;\n"
            "for (i = 0; i < 6; i++) { if (i == 3) String.charAt = function(p) { return \"b\"; }; x = x * 2 + (s.charAt(0) == \"b\"); }",
            "s = \"abc\"; x = 0; for (i = 0; i < 6; i++) { if (i == 3) String.charAt = 7; x = x + (s.charAt(1) == \"b\"); }",
            // In a function's return, at the call depth limit and past it.
            "s = \"abc\"; function r(k) { if (k == 0) return s.charAt(1) == \"b\"; return r(k - 1); }\n"
            "x = r(5); x = x + r(198); x = x + r(199);",
            // Argument forms left to the tokens: a call, an assignment, a ++.
            "s = \"abc\"; function f(p) { return p + 1; } x = 0; i = 0;\n"
            "x = (s.charAt(f(0)) == \"b\") + (s.charAt(i = 2) == \"c\") + (s.charAt(i++) == \"c\") + i;",
        },
        {
            // The value limit met midway through the loop.
            "a = []; n = 0; s = \"abc\";\n"
            "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { if (s.charAt(j % 4) == \"b\") a[n] = 1; else a[n] = 2; n++; }",
            // The text limit met midway.
            text_limit.c_str(),
        },
        [](ScriptInterpreter* in) {
            script_register_builtins(in);
            in->plain_calls = true;
        });
}

// An int expression in a statement that does not run is passed over at once.
TEST(ScriptEvaluator, SkippedStatementsMatchTheirTokens) {
    expect_twins_alike(
        {
            // Every kind of int form skipped: assignments, elements, ++ and --, members,
            // parentheses, negation, a call (read as tokens all the same), in both branches.
            "x = 0; a = [1, 2, 3]; o = {k: 4}; n = 0; function f(p) { return p * 2; }\n"
            "for (i = 0; i < 9; i++) {\n"
            "  if (i % 3 == 0) x = x + (i * 2 - a[i % 3]) % 7; else x = -(x + o.k) * 3 % 101;\n"
            "  if (i < 0) a[i] = x + 1; if (i > 100) n++; if (i > 100) n--; if (i > 4) x = x + f(i); else x = x - f(i + 1);\n"
            "  if (0) x = nowhere + 1; if (0) nowhere2 = 1; if (0) q = o.m.n + a[7]; }\n"
            "x = x + \",\" + n + a.length + (typeof nowhere2) + (typeof q);",
            // Nested skips, and a skip whose name is not an int.
            "x = 0; s = \"t\"; for (i = 0; i < 4; i++) { if (i > 9) { if (1) x = s + 1; y = x * 2; } else x = x + i; }",
        },
        {
            // The value limit met while skipping.
            "a = []; n = 0;\n"
            "for (i = 0; i < 1000; i++) for (j = 0; j < 1000; j++) { if (j < 0) { z = -(n + 1) * (2 + n); a[n] = n; } a[n] = 1; n++; }",
        },
        [](ScriptInterpreter* in) {
            script_register_builtins(in);
            in->plain_skips = true;
        });
}

// A loop's body reached at every level near the nesting limit, run the fast way and the way
// `plain_way` sets up: calls put it a dozen levels apart, parentheses in the body take it
// through the levels between. Some of the runs reach the limit, not all.
void expect_loops_alike_near_nesting_limit(void (*plain_way)(ScriptInterpreter*)) {
    int too_deep = 0;
    for (int n = 100; n <= 112; ++n) {
        for (int p = 0; p <= 12; ++p) {
            const std::string script = "function r(n) { if (n == 0) { for (i = 0; i < 3; i++) { x = x + " +
                                       std::string(static_cast<size_t>(p), '(') + "1" + std::string(static_cast<size_t>(p), ')') +
                                       "; } return 0; }\n  return ((((((((r(n - 1))))))))); }\nx = 0; r(" + std::to_string(n) + ");";
            ScriptSession fast, plain;
            plain_way(plain.interp());
            const ScriptRun rf = fast.run(script), rp = plain.run(script);
            EXPECT_EQ(rf.error, rp.error) << n << " " << p;
            EXPECT_EQ(fast.interp()->steps, plain.interp()->steps) << n << " " << p;
            EXPECT_EQ(dump_global(fast, "x"), dump_global(plain, "x")) << n << " " << p;
            if (!rf.ok) ++too_deep;
        }
    }
    EXPECT_GT(too_deep, 0);
    EXPECT_LT(too_deep, 13 * 13);
}

// A loop's body of one int expression runs without its two statements' token by token way.
TEST(ScriptEvaluator, LoopBodiesMatchTheirStatements) {
    expect_twins_alike(
        {
            // Assignments, elements, ++, calls (the int form's and the token by token way's), a
            // negation, nested loops; bodies of other shapes around them.
            "x = 0; a = []; n = 0; function f(p) { return p * 3 + 1; } function g(p) { if (p > 3) return p; return -p; }\n"
            "for (i = 0; i < 6; i++) { x = x + i * 2; } for (i = 0; i < 6; i++) { a[i] = x - i; }\n"
            "for (i = 0; i < 6; i++) { n++; } for (i = 0; i < 6; i++) { x = f(x) % 1000; } for (i = 0; i < 6; i++) { x = g(i); }\n"
            "for (i = 0; i < 3; i++) { -x; } for (i = 0; i < 3; i++) { 7; } for (i = 0; i < 3; i++) { x = x + 1; n = n + 1; }\n"
            "for (k = 0; k < 4; k++) { for (j = 0; j < 5; j++) { n = n + a[j] * k; } }\n"
            "x = x + \",\" + n + \",\" + a[5];",
            // The body's name changes type midway; a name found nowhere becomes a global.
            "x = 0; for (i = 0; i < 6; i++) { x = x + i; if (i == 2) x = \"s\"; } for (i = 0; i < 4; i++) { x = x + i; }\n"
            "for (i = 0; i < 2; i++) { made = i + 1; } x = x + made;",
            // An error in a body's call, and an int form cut short by the end of its body.
            "x = 0; function h(p) { return q.r(p); } for (i = 0; i < 3; i++) { x = h(i + 1); }",
            "x = 0; for (i = 0; i < 3; i++) { x = x + }",
        },
        {
            // The value limit met in a body.
            "a = []; for (i = 0; i < 1000; i++) for (n = i * 1000; n < i * 1000 + 1000; n++) { a[n] = n * 3 - 1; }",
        },
        [](ScriptInterpreter* in) {
            script_register_builtins(in);
            in->plain_bodies = true;
        });
    expect_loops_alike_near_nesting_limit([](ScriptInterpreter* in) { in->plain_bodies = true; });
}

// A for loop's parts run in the int form from their tapes on every round after the first.
TEST(ScriptEvaluator, LoopRoundsMatchTheirReplays) {
    expect_twins_alike(
        {
            // Sums, elements written and read, nested loops, conditions on elements and strings,
            // steps other than ++, a condition that changes its name.
            "x = 0; a = []; s = \"abcabc\"; n = 0;\n"
            "for (k = 0; k < 4; k++) { for (j = 0; j < 50; j++) { a[k * 50 + j] = (k * 50 + j) % 7; } }\n"
            "for (k = 0; k < 4; k++) { for (j = 0; j < 50; j++) { x = x + a[k * 50 + j]; } }\n"
            "for (i = 0; a[i] < 6; i = i + 1) { n = n + a[i] * 2; } for (i = 10; i > 0; i--) { n = n - i; }\n"
            "for (i = 0; s.charAt(i) != \"\"; i++) { n = n + (s.charAt(i) == \"b\"); } for (i = 0; i++ < 5;) { n++; }\n"
            "for (i = 0; i < 9; i = i + 3) { -n; } for (i = 0; i < 3; i++) { 7; }\n"
            "x = x + \",\" + n + \",\" + a.length + \",\" + i;",
            // Parts the int form refuses midway: a name that turns into a string or a double, an
            // element read before it is there, a name found nowhere, a call, a body of two statements.
            "x = 0; a = [1, 2, 3]; for (i = 0; i < 6; i++) { x = x + i; if (i == 2) x = \"s\"; }\n"
            "for (i = 0; i < 6; i++) { x = x + i; } y = 1; for (i = 0; i < 5; i++) { y = y * 3; if (i == 2) y = 0.5; }\n"
            "for (i = 0; i < 6; i++) { x = x + a[i]; } for (i = 0; i < 2; i++) { made = i + 1; }\n"
            "function f(p) { return p + 1; } for (i = 0; i < 4; i = f(i)) { y = y + i; }\n"
            "x = x + \",\" + y + \",\" + made;",
            // Locals of a function called again and again, globals beside them.
            "g = 0; function h(m) { var t = 0; for (var i = 0; i < m; i++) { t = t + i * g; } g = g + 1; return t; }\n"
            "x = 0; for (k = 0; k < 6; k++) x = x + h(k * 3);",
            // An error in a round after rounds the int form ran, and a loop to its limit.
            "x = 1; a = [1, 1, 1, \"s\", 1]; for (i = 0; i < 5; i++) { x = x * a[i]; }",
            "x = 0; for (i = 0; i < 9000; i++) { x = x + 1; }",
        },
        {
            // The value limit met in a body.
            "a = []; for (n = 0; n < 1000; n++) for (j = 0; j < 1000; j++) { a[n * 1000 + j] = j * 3 - 1; }",
        },
        [](ScriptInterpreter* in) {
            script_register_builtins(in);
            in->plain_loops = true;
        });
    expect_loops_alike_near_nesting_limit([](ScriptInterpreter* in) { in->plain_loops = true; });
}

}  // namespace
