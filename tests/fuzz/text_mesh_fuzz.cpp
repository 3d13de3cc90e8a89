// Fuzzes the text mesh reader and its processing: both passes, ranges, bounds, normals,
// tangents, object centres, and the object list after a reset.
#include <cstdio>

#include "fuzz_scratch.h"
#include "show/text_mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("mesh.objt", data, size);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    TextMesh mesh;
    if (!mesh.mesh_load(path.c_str(), size % 2 == 1)) return 0;
    mesh.mesh_tangents();
    for (int32_t v : mesh.indices)
        if (v < 0 || static_cast<size_t>(v) >= mesh.vertices.size()) __builtin_trap();
    const int32_t objects = mesh.mesh_object_count();
    for (int32_t k = -1; k <= objects && k < 64; ++k) (void)mesh.mesh_object_centre(k);
    const float offset[3] = {1, 2, 3};
    mesh.mesh_scale(0.5f, offset);
    mesh.mesh_normalise(2.0f, true);
    mesh.mesh_reverse_winding();
    mesh.mesh_reset();
    for (int32_t k = 0; k < objects && k < 64; ++k) (void)mesh.mesh_object_centre(k);
    return 0;
}
