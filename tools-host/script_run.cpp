// Runs script files in the script interpreter and prints what the scripts print, and each
// run's error as "ERROR: <text>". Used by the script tests; nothing runs it at build time.
//
//   velmora_script_run FILE...   each file in an interpreter of its own; exit 1 when any failed
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "script/script.h"

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: %s FILE...\n", argv[0]);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::ifstream file(argv[i], std::ios::binary);
        if (!file) {
            fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[i]);
            status = 2;
            continue;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        ScriptInterpreter* interp = script_create();
        script_register_builtins(interp);
        script_register_math(interp);
        std::string error;
        if (!script_execute(interp, text, &error)) {
            printf("ERROR: %s\n", error.c_str());
            status = status ? status : 1;
        }
        script_destroy(interp);
    }
    fflush(stdout);
    return status;
}
