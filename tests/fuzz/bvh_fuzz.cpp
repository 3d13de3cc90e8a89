// Fuzzes the BVH reader with arbitrary text, then blends every animated joint's matrices at a
// few frame numbers as the body does.
#include <cstdio>

#include "fuzz_scratch.h"
#include "show/body.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("motion.bvh", data, size);
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    try {
        body b(path);
        matrix4 id;
        id.mat4_identity();
        if (b.motion->bvh_frame_count() > 0)
            for (float frame : {1.0f, 2.5f, -3.0f, 1e9f})
                for (const bvhJoint* j : b.motion->joints)
                    if (j->frames.size() > static_cast<size_t>(b.motion->bvh_frame_count()))
                        b.frame = frame, (void)b.body_joint_matrix(*j, id);
        b.body_advance_frame();
    } catch (const fileNotFound&) {
    }
    return 0;
}
