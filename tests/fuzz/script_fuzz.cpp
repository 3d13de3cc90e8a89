// Feeds arbitrary text to the script interpreter, with its natives, as a script and as an
// expression list, under a step budget so that nested loops end.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "script/script.h"

namespace {
constexpr uint64_t fuzz_step_budget = 20000;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ScriptInterpreter* interp = script_create();
    script_set_output(interp, [](void*, std::string_view) {}, nullptr);
    script_set_step_budget(interp, fuzz_step_budget);
    script_register_builtins(interp);
    script_register_math(interp);
    std::string error;
    script_execute(interp, text, &error);
    // A second run sees what the first left; the evaluation path reads the same text.
    std::string value;
    script_evaluate(interp, text, &value, &error);
    script_execute(interp, text, &error);
    script_destroy(interp);
    return 0;
}
