// The BIOS image the build wrote into the generated run folder (tables and the assembled
// monitor), for the PC emulator's tests and benchmark. The test program and the benchmark
// depend on the generator's run, so the file is there.
#pragma once
#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

inline std::string msdos_built_bios_path() { return std::string(VELMORA_BINARY_DIR) + "/generated/run/bios"; }

// The image's bytes; throws when the file is missing or empty.
inline const std::vector<uint8_t>& msdos_built_bios() {
    static const std::vector<uint8_t> bytes = [] {
        std::ifstream in(msdos_built_bios_path(), std::ios::binary);
        std::vector<uint8_t> b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (b.empty()) throw std::runtime_error("no BIOS image at " + msdos_built_bios_path());
        return b;
    }();
    return bytes;
}
