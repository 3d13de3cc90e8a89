/*
 * Each session owns one interpreter whose printed text a callback gathers in output_; run executes
 * a script and hands that text back, leaving output_ empty for the next run.
 */
#include "tests/script/script_fixture.h"

ScriptSession::ScriptSession(bool natives) : interp_(script_create()) {
    // The callback gets the address of output_, so a session must stay where it was built.
    script_set_output(
        interp_, [](void* user, std::string_view text) { static_cast<std::string*>(user)->append(text); }, &output_);
    if (natives) {
        script_register_builtins(interp_);
        script_register_math(interp_);
    }
}

ScriptSession::~ScriptSession() { script_destroy(interp_); }

ScriptRun ScriptSession::run(std::string_view text) {
    ScriptRun r;
    r.ok = script_execute(interp_, text, &r.error);
    r.output = take_output();
    return r;
}

std::string ScriptSession::take_output() {
    std::string out;
    out.swap(output_);
    return out;
}

ScriptRun run_script(std::string_view text, bool natives) {
    ScriptSession session(natives);
    return session.run(text);
}

std::string dump_global(ScriptSession& session, const std::string& name) {
    ScriptRun r = session.run(name + ".dump();");
    return r.ok ? r.output : "ERROR: " + r.error;
}
