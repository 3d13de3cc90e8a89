// Face utilities: colours, tags and textures on every face, the scaled scratch face, the
// vertex-to-face links, the statistics lines and random walks along a mesh's edges.
#include <climits>
#include <cmath>
#include <cstdio>

#include "core/log.h"
#include "core/memory.h"
#include "gfx/model3d/render3d_local.h"
#include "platform/crt_rand.h"

// Each thread has its own scratch pair, and every face_scale_copy call on that thread overwrites
// it. After a call the face's corners point into face_scratch_vertices, so the two belong
// together.
thread_local constinit Face3D face_scratch{};
thread_local constinit Vertex3D face_scratch_vertices[3]{};

namespace {

constexpr int WALK_FACES = 8;  // faces around a vertex that a walk step chooses from

// A cast of an out-of-range double to int is undefined, so the range is tested first. The negated
// comparison also catches NaN, which becomes 0.
int32_t clamp_to_int(double value) {
    if (!(value >= double(INT_MIN))) return value != value ? 0 : INT_MIN;
    if (value > double(INT_MAX)) return INT_MAX;
    return static_cast<int32_t>(value);
}

bool uses(const Face3D& f, const Vertex3D* v) { return f.v[0] == v || f.v[1] == v || f.v[2] == v; }

}  // namespace

// The faces share this one pointer and nothing is copied, so the picture must outlive their use of
// it.
void object3d_set_texture(Object3D& object, Picture* texture) {
    for (int32_t i = 0; i < object.face_count; ++i) object.faces[i].texture = texture;
}

void object3d_set_colour(Object3D& object, const uint8_t colour[3]) {
    for (int32_t i = 0; i < object.face_count; ++i)
        for (int k = 0; k < 3; ++k) object.faces[i].colour[k] = colour[k];
}

void object3d_set_face_tag(Object3D& object, int32_t tag) {
    for (int32_t i = 0; i < object.face_count; ++i) object.faces[i].tag = tag;
}

void face_scale_copy(const Face3D& face, float factor) {
    face_scratch = face;
    for (int k = 0; k < 3; ++k) {
        // The corners are copied and repointed, so the scaling below leaves the mesh's own
        // vertices as they were.
        face_scratch_vertices[k] = *face.v[k];
        face_scratch.v[k] = &face_scratch_vertices[k];
    }
    // The sums in 64 bits: screen points may sit anywhere in the int range.
    const float cx = float(int64_t{face.v[0]->sx} + face.v[1]->sx + face.v[2]->sx) / 3.0f;
    const float cy = float(int64_t{face.v[0]->sy} + face.v[1]->sy + face.v[2]->sy) / 3.0f;
    for (Vertex3D& v : face_scratch_vertices) {
        // Moves the corner away from or towards the centre: x of 0, 30 and 60 with factor 1.5
        // gives -15, 30 and 75. Fractions are cut towards zero.
        v.sx = clamp_to_int((double(v.sx) - double(cx)) * double(factor) + double(cx));
        v.sy = clamp_to_int((double(v.sy) - double(cy)) * double(factor) + double(cy));
    }
}

void object3d_unlink_vertex_faces(Object3D& object) {
    for (int32_t i = 0; i < object.vertex_count; ++i) {
        Vertex3D& v = object.vertices[i];
        for (VertexFaceLink* link = v.face_list; link;) {
            VertexFaceLink* next = link->next;
            free_mem(link, sizeof(VertexFaceLink), true);
            link = next;
        }
        v.face_list = nullptr;
        v.face_count = 0;
    }
}

void object3d_link_vertex_faces(Object3D& object) {
    // Old links go first, so linking again doesn't list a face twice.
    object3d_unlink_vertex_faces(object);
    for (int32_t i = 0; i < object.face_count; ++i) {
        Face3D& f = object.faces[i];
        for (Vertex3D* corner : f.v) {
            VertexFaceLink* link = nullptr;
            // When memory runs out this corner gets no link, and face_count still matches the
            // list's length.
            if (!alloc_mem(&link, sizeof(VertexFaceLink), true)) continue;
            link->face = &f;
            // Appending at the tail keeps the links in face order. A face that uses one vertex at
            // two corners is linked there twice.
            VertexFaceLink** end = &corner->face_list;
            while (*end) end = &(*end)->next;
            *end = link;
            ++corner->face_count;
        }
    }
}

void object3d_dump(const Object3D& object) {
    int32_t clipped = 0;
    for (int32_t i = 0; i < object.face_count; ++i) clipped += object.faces[i].state == 2;
    char line[128];
    std::snprintf(line, sizeof line, "face_num: %d vertex_num: %d\n", object.face_count, object.vertex_count);
    log_line(line);
    std::snprintf(line, sizeof line, "face_paint: %d face_clip: %d vertex_rot: %d\n", object.paint_count, clipped,
                  object.visible_count + object.normal_count);
    log_line(line);
}

// Writes face_count * 3 * length vertex numbers, and out must have room for them. The walk from
// corner c of face i starts at (3 * i + c) * length: with length 4, face 2 and corner 1 that is
// entry 28.
void object3d_random_walks(int32_t* out, const Object3D& object, int32_t length) {
    if (length <= 0) return;
    for (int32_t i = 0; i < object.face_count; ++i) {
        for (const Vertex3D* start : object.faces[i].v) {
            const Vertex3D* current = start;
            const Face3D* arrived = nullptr;  // the first step may take any face
            *out++ = current->index;
            for (int32_t step = 1; step < length; ++step) {
                const Face3D* around[WALK_FACES];
                int found = 0;
                // Only the first eight faces in array order are candidates. At least one is found,
                // because current is always a corner of some face, so the modulo below never
                // divides by zero.
                for (int32_t j = 0; j < object.face_count && found < WALK_FACES; ++j)
                    if (uses(object.faces[j], current)) around[found++] = &object.faces[j];
                const Face3D* chosen = around[crt_rand() % found];
                // Avoids going back over the last face, but gives up after seven redraws, since a
                // vertex may have no other face.
                for (int retry = 0; retry < 7 && chosen == arrived; ++retry) chosen = around[crt_rand() % found];
                // A face whose corners are all this vertex leads nowhere: the walk stays.
                if (chosen->v[0] != current || chosen->v[1] != current || chosen->v[2] != current) {
                    const Vertex3D* next = current;
                    while (next == current) next = chosen->v[crt_rand() % 3];
                    current = next;
                }
                arrived = chosen;
                *out++ = current->index;
            }
        }
    }
}
