// Fuzzes the data pack reader: the input is a whole pack file; every entry it lists is read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/memory.h"
#include "data/datapack.h"
#include "data/files.h"

namespace {

// One in-memory file, reopened by path like a pack on disk.
int pack_file() {
    static const int fd = memfd_create("velmora-fuzz-pack", 0);
    return fd;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int fd = pack_file();
    if (fd < 0 || ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return 0;
    for (int32_t row = 0; row < datapack_tables.entry_count; ++row) {
        int32_t unpacked = 0;
        uint8_t* block = datapack_read_block(path.c_str(), datapack_tables.entry_offsets[row],
                                             datapack_tables.entry_sizes[row], &unpacked);
        if (block) free_mem(block, static_cast<size_t>(unpacked), false);
        uint8_t* text = nullptr;
        const int32_t length = load_file(datapack_tables.entry_names[row], &text, false);
        if (length >= 0) free_file(text, length);
        const int handle = open_data_file(datapack_tables.entry_names[row]);
        if (handle >= 0) close(handle);
    }
    datapack_close();
    return 0;
}
