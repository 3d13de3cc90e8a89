// Fuzzes the OBJ/MTL loader: the input is the model and, through "mtllib", may name itself or
// a second copy as its material file; then the rigid part copies it and measures it.
#include <cstdio>

#include "fuzz_scratch.h"
#include "show/rigid.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_write_input("part.mtl", data, size);
    const std::string path = fuzz_write_input("part.obj", data, size);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    try {
        rigid part(path);
        part.calcBounds();
        for (const objMaterial* m : part.materials)
            for (const objFace& f : m->faces)
                for (int k = 0; k < 3; ++k)
                    if (f.index[k] < 1 || static_cast<size_t>(f.index[k]) > part.vertices.size() || f.normal[k] < 1 ||
                        static_cast<size_t>(f.normal[k]) > part.normals.size())
                        __builtin_trap();  // every corner kept names a vertex and a normal
    } catch (const fileNotFound&) {
    }
    return 0;
}
