// Writes the emulated PC's BIOS image "bios" (tables and monitor, sources/msdos/msdos_bios.h)
// and a small hard disk image "hd.img" into the run folder.
#include <cstdio>
#include <string>
#include <vector>

#include "sources/msdos/msdos_bios.h"

namespace {
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 1;
    }
    const std::string run = std::string(argv[1]) + "/run/";
    std::vector<uint8_t> disk(64 * 512, 0);  // 64 sectors, each numbered in its first bytes
    for (size_t s = 0; s < 64; ++s) disk[s * 512] = static_cast<uint8_t>(s), disk[s * 512 + 510] = 0x55;
    if (!write_file(run + "bios", msdos_bios::build_image()) || !write_file(run + "hd.img", disk)) {
        std::fprintf(stderr, "biosgen: cannot write into %s\n", run.c_str());
        return 1;
    }
    return 0;
}
