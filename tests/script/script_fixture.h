// Runs script texts in an interpreter of their own and keeps what they print.
#pragma once
#include <string>
#include <string_view>

#include "script/script.h"

struct ScriptRun {
    bool ok = false;
    std::string output;  // trace, dumps and warnings
    std::string error;   // the composed error text of a failed run
};

// An interpreter that prints into a text; with `natives` the built-in and Math natives are in.
class ScriptSession {
public:
    explicit ScriptSession(bool natives = true);
    ~ScriptSession();
    ScriptSession(const ScriptSession&) = delete;
    ScriptSession& operator=(const ScriptSession&) = delete;

    ScriptRun run(std::string_view text);
    ScriptInterpreter* interp() const { return interp_; }
    std::string take_output();

private:
    ScriptInterpreter* interp_;
    std::string output_;
};

// One run in a fresh interpreter.
ScriptRun run_script(std::string_view text, bool natives = true);
// The dump of the global `name` as Object.dump prints it (one run in `session`).
std::string dump_global(ScriptSession& session, const std::string& name);
