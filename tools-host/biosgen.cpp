// Writes the emulated PC's BIOS image "bios" (the interpreter's tables, sources/msdos/msdos_bios.h,
// then the monitor assembled from its source by nasm) and a small hard disk image "hd.img" into
// the run folder.
#include <cstdio>
#include <cstdlib>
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

bool read_file(const std::string& path, std::vector<uint8_t>& bytes) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    bytes.clear();
    uint8_t buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

// The shell's single-quoted form of `s`.
std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR NASM MONITOR_ASM\n", argv[0]);
        return 1;
    }
    const std::string generated = argv[1], nasm = argv[2], source = argv[3];
    const std::string run = generated + "/run/";
    // The monitor runs where the tables end: F000:(0x100 + that offset).
    const std::string assembled = generated + "/biosgen-monitor.bin";
    const std::string command = quoted(nasm) + " -f bin -DMONITOR_ORG=" +
                                std::to_string(0x100 + msdos_bios::monitor_offset()) + " -o " + quoted(assembled) +
                                " " + quoted(source);
    std::vector<uint8_t> monitor;
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "biosgen: nasm failed on %s (%s)\n", source.c_str(), command.c_str());
        return 1;
    }
    if (!read_file(assembled, monitor) || monitor.empty()) {
        std::fprintf(stderr, "biosgen: cannot read the assembled monitor %s\n", assembled.c_str());
        return 1;
    }
    std::remove(assembled.c_str());
    const std::vector<uint8_t> image = msdos_bios::compose_image(monitor);
    if (0x100 + image.size() > 0x10000) {
        std::fprintf(stderr, "biosgen: the image (%zu bytes) does not fit in segment F000 from 0100\n", image.size());
        return 1;
    }
    std::vector<uint8_t> disk(64 * 512, 0);  // 64 sectors, each numbered in its first bytes
    for (size_t s = 0; s < 64; ++s) disk[s * 512] = static_cast<uint8_t>(s), disk[s * 512 + 510] = 0x55;
    if (!write_file(run + "bios", image) || !write_file(run + "hd.img", disk)) {
        std::fprintf(stderr, "biosgen: cannot write into %s\n", run.c_str());
        return 1;
    }
    return 0;
}
