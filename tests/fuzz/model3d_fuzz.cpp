// Fuzzes the ".3d" model loader: the input is the model file, stored in a one-entry pack.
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
    // One memory file serves all inputs, so each run has to replace its content completely.
    static const int fd = memfd_create("velmora-fuzz-model3d", 0);
    std::vector<uint8_t> pack;
    if (fd < 0 || !datapack_build({{"fuzz.3d", std::vector<uint8_t>(data, data + size), false}}, pack, nullptr)) return 0;
    // Emptying the file first keeps the tail of a longer earlier pack from staying behind a
    // shorter one.
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return 0;
    Model3D model{};
    // The model is freed only after a load that returned 1.
    if (model3d_load("fuzz.3d", model) == 1) model3d_free(model);
    datapack_close();
    return 0;
}
