// "ulmologo": random walks along the edges of a triangle mesh.
#include <algorithm>

#include "platform/crt_rand.h"
#include "sources/datavis/logoshow/ulmologo.h"

// Writes random walks over a mesh as vertex indices, one walk after another, each step moving to
// another corner of a face that holds the current vertex. The entry count computed here must match
// what the walk function writes, so both raise the steps to at least 1 and a walk has at least its
// starting vertex. Ten faces with face step 4 and corner step 3 give 3 starts of 1 corner, so 3 *
// length entries.
int64_t mesh_walk_entries(int32_t faces, int32_t face_step, int32_t corner_step, int32_t length) {
    if (faces <= 0) return 0;
    face_step = std::max(face_step, 1), corner_step = std::max(corner_step, 1);
    const int64_t starts = (int64_t{faces} + face_step - 1) / face_step;
    const int64_t corners = (3 + corner_step - 1) / corner_step;
    return starts * corners * std::max(length, 1);
}

void mesh_random_walks(int32_t* out, const Object3D& object, int32_t face_step, int32_t corner_step, int32_t length) {
    const int32_t faces = object.face_count;
    if (faces <= 0 || !object.faces || !out) return;
    face_step = std::max(face_step, 1), corner_step = std::max(corner_step, 1);
    constexpr int32_t MAX_CANDIDATES = 8, REDRAWS = 7;
    int64_t at = 0;
    for (int32_t f = 0; f < faces; f += face_step)
        for (int32_t c = 0; c < 3; c += corner_step) {
            const Vertex3D* v = object.faces[f].v[c];
            out[at++] = v->index;
            int32_t avoided = 0;
            for (int32_t step = 1; step < length; ++step) {
                int32_t candidates[MAX_CANDIDATES], count = 0;
                // Vertices are matched by address, and only the first eight faces that hold this
                // one are candidates.
                for (int32_t k = 0; k < faces && count < MAX_CANDIDATES; ++k) {
                    const Face3D& face = object.faces[k];
                    if (face.v[0] == v || face.v[1] == v || face.v[2] == v) candidates[count++] = k;
                }
                // count is at least 1, because v was itself taken from a face of this object.
                int32_t chosen = candidates[crt_rand() % count];
                // Tries not to reuse the face of the last step. The redraws are limited because a
                // vertex with a single face has no alternative.
                for (int32_t r = 0; r < REDRAWS && chosen == avoided; ++r) chosen = candidates[crt_rand() % count];
                const Face3D& face = object.faces[chosen];
                // A face whose corners are all this vertex has nowhere to go: the walk stays.
                const Vertex3D* next = v;
                if (face.v[0] != v || face.v[1] != v || face.v[2] != v) {
                    do next = face.v[crt_rand() % 3];
                    while (next == v);
                }
                out[at++] = next->index;
                v = next;
                avoided = chosen;
            }
        }
}
