// Fuzzes the combo file reader: the input is the one combo file of the combos folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/slots.h"
#include "posteffects/combos.h"
#include "posteffects/posteffects.h"

// Each input replaces the previous one on disk and is loaded after a clear; the set-up runs on the
// first call only.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    namespace fs = std::filesystem;
    static const fs::path folder = [] {
        // The process id keeps fuzzers running side by side out of each other's folder.
        const fs::path f = fs::temp_directory_path() / ("velmora_combo_fuzz_" + std::to_string(::getpid()));
        fs::create_directories(f / "dat/velmora/combos");
        fs::current_path(f);
        screen_width = 64;
        screen_height = 48;
        posteffects_install_hooks();
        if (!posteffects_init()) __builtin_trap();
        return f;
    }();
    {
        // Opening truncates the last input's bytes; the enclosing block closes the stream, so the
        // file is flushed before combos_load().
        std::ofstream out(folder / "dat/velmora/combos/fuzz.cmb", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    combos_clear();
    combos_load();
    // One file may give one combo or none; a count of 2 traps.
    if (combo_count > 1) __builtin_trap();
    return 0;
}
