// Fuzzes the 3DS reader: the input is the 3DS file, stored raw in a pack before another
// entry, and read in place as the engine reads it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "gfx/model3d/model3d.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("velmora-fuzz-model3ds", 0);
    std::vector<uint8_t> pack;
    const std::vector<DatapackInput> entries = {{"fuzz.3ds", std::vector<uint8_t>(data, data + size), true},
                                                {"after.bin", std::vector<uint8_t>(256, 0x4d), true}};
    if (fd < 0 || !datapack_build(entries, pack, nullptr)) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return 0;
    Model3D model{};
    model3ds_load("fuzz.3ds", model);
    model3d_free(model);
    datapack_close();
    return 0;
}
