// Fuzzes the model viewer's model list: the input is "3dview\list.txt" in a pack that also
// holds a small model, loaded as the source loads it.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "data/datapack.h"
#include "data/datapack_writer.h"
#include "sources/model3d/mk3d.h"
#include "tools-host/modelwriter.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const int fd = memfd_create("velmora-fuzz-mk3d-list", 0);
    static const std::vector<uint8_t> cube = model3d_file_bytes({model_cube(10)});
    std::vector<uint8_t> pack;
    const std::vector<DatapackInput> entries = {{"3dview\\list.txt", std::vector<uint8_t>(data, data + size), false},
                                                {"3dview\\cube.3d", cube, false}};
    if (fd < 0 || !datapack_build(entries, pack, nullptr)) return 0;
    if (ftruncate(fd, 0) != 0 || pwrite(fd, pack.data(), pack.size(), 0) != static_cast<ssize_t>(pack.size())) return 0;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (datapack_open_paths(path.c_str(), nullptr) != 0) return 0;
    mk3d_load_models();
    mk3d_unload_models();
    datapack_close();
    return 0;
}
