// The engine's own ".3d" model files, and the object building the loaders share.
//
// A file is a u32 object count, then per object a u32 vertex count V, a u32 face count F,
// V records of five floats (x, the depth axis, the up axis, u, v) and F records of four u16
// (three corner indices and one unused word), all little-endian, no gaps.
#include <cmath>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "gfx/model3d/model3d_local.h"
#include "gfx/model3d/render3d.h"

namespace {

constexpr int64_t VERTEX_RECORD = 20;
constexpr int64_t FACE_RECORD = 8;
constexpr int64_t BLOCK_HEADER = 8;

uint32_t read_u32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t read_u16(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }
float read_f32(const uint8_t* p) {
    const uint32_t bits = read_u32(p);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

// |x| limited to 0..1; a value that is not a number becomes 0.
float unit_magnitude(float x) {
    const float a = std::fabs(x);
    return a > 0.0f ? (a < 1.0f ? a : 1.0f) : 0.0f;
}

// Every count, size and corner index of the file against its length, before anything is
// allocated. The largest object must also fit the engine's signed counts.
bool file_valid(const uint8_t* data, int64_t size) {
    if (size < 4) return false;
    const uint32_t objects = read_u32(data);
    int64_t at = 4;
    for (uint32_t i = 0; i < objects; ++i) {
        if (size - at < BLOCK_HEADER) return false;
        const int64_t v = read_u32(data + at), f = read_u32(data + at + 4);
        if (v + f > INT32_MAX) return false;
        if ((size - at - BLOCK_HEADER) / VERTEX_RECORD < v) return false;
        const int64_t faces_at = at + BLOCK_HEADER + v * VERTEX_RECORD;
        if ((size - faces_at) / FACE_RECORD < f) return false;
        for (int64_t j = 0; j < f; ++j) {
            const uint8_t* rec = data + faces_at + j * FACE_RECORD;
            if (read_u16(rec) >= v || read_u16(rec + 2) >= v || read_u16(rec + 4) >= v) return false;
        }
        at = faces_at + f * FACE_RECORD;
    }
    // Each block takes at least 8 bytes, so the object array's size is bounded by the file.
    return true;
}

}  // namespace

void model3d_set_name(Model3D& model, const char* name) {
    const size_t n = name ? strnlen(name, MODEL_NAME_SIZE - 1) : 0;
    if (n) std::memcpy(model.name, name, n);
    model.name[n] = '\0';
}

bool object3d_alloc(Object3D& object, int32_t vertices, int32_t faces) {
    object = Object3D{};
    matrix_identity(object.matrix);
    object.vertex_count = vertices + faces;
    object.face_count = faces;
    const bool ok = alloc_mem(&object.vertices, sizeof(Vertex3D) * size_t(object.vertex_count), true) &&
                    alloc_mem(&object.faces, sizeof(Face3D) * size_t(faces), true) &&
                    alloc_mem(&object.visible_list, sizeof(Vertex3D*) * LIST_CAPACITY, true) &&
                    alloc_mem(&object.normal_list, sizeof(Vertex3D*) * LIST_CAPACITY, true) &&
                    alloc_mem(&object.paint_list, sizeof(Face3D*) * LIST_CAPACITY, true);
    if (!ok) object3d_free(object);
    return ok;
}

void object3d_set_vertex(Object3D& object, int32_t j, float x, float y, float z, float u, float v) {
    Vertex3D& vx = object.vertices[j];
    vx.x = x, vx.y = y, vx.z = z;
    vx.u = u, vx.v = v;
    vx.is_normal = 0;
    vx.level = 255;
    vx.index = j;
}

void object3d_set_face(Object3D& object, int32_t j, uint32_t a, uint32_t b, uint32_t c) {
    Face3D& f = object.faces[j];
    f.v[0] = &object.vertices[a];
    f.v[1] = &object.vertices[b];
    f.v[2] = &object.vertices[c];
    f.normal = &object.vertices[object.vertex_count - object.face_count + j];
    f.index = j;
}

void object3d_free(Object3D& object) {
    if (object.vertices) object3d_unlink_vertex_faces(object);
    free_mem(object.vertices, sizeof(Vertex3D) * size_t(object.vertex_count), true);
    free_mem(object.faces, sizeof(Face3D) * size_t(object.face_count), true);
    free_mem(object.visible_list, sizeof(Vertex3D*) * LIST_CAPACITY, true);
    free_mem(object.normal_list, sizeof(Vertex3D*) * LIST_CAPACITY, true);
    free_mem(object.paint_list, sizeof(Face3D*) * LIST_CAPACITY, true);
    object = Object3D{};
}

void model3d_free(Model3D& model) {
    for (int32_t i = 0; i < model.object_count; ++i) object3d_free(model.objects[i]);
    free_mem(model.objects, sizeof(Object3D) * size_t(model.object_count), true);
    model.objects = nullptr;
    model.object_count = 0;
}

int model3d_load(const char* name, Model3D& model) {
    uint8_t* data = nullptr;
    const int32_t size = load_file(name, &data, false);
    model3d_set_name(model, name);
    if (size < 0 || !file_valid(data, size)) {
        log_printf("3D model fileread error %s", name ? name : "");
        free_file(data, size);
        return 0;
    }
    Model3D built{};
    std::memcpy(built.name, model.name, sizeof built.name);
    const uint32_t objects = read_u32(data);
    bool ok = alloc_mem(&built.objects, sizeof(Object3D) * objects, true);
    uint32_t built_count = 0;
    int64_t at = 4;
    for (uint32_t i = 0; ok && i < objects; ++i) {
        const int32_t v = int32_t(read_u32(data + at)), f = int32_t(read_u32(data + at + 4));
        Object3D& object = built.objects[i];
        if (!object3d_alloc(object, v, f)) {
            ok = false;
            break;
        }
        ++built_count;
        const uint8_t* rec = data + at + BLOCK_HEADER;
        for (int32_t j = 0; j < v; ++j, rec += VERTEX_RECORD)
            object3d_set_vertex(object, j, read_f32(rec), read_f32(rec + 8), read_f32(rec + 4),
                                unit_magnitude(read_f32(rec + 12)), unit_magnitude(read_f32(rec + 16)));
        for (int32_t j = 0; j < f; ++j, rec += FACE_RECORD)
            object3d_set_face(object, j, read_u16(rec), read_u16(rec + 2), read_u16(rec + 4));
        object3d_face_normals(object);
        at = rec - data;
    }
    free_file(data, size);
    if (!ok) {
        // The model can't be built whole: nothing of it is kept.
        for (uint32_t k = 0; k < built_count; ++k) object3d_free(built.objects[k]);
        free_mem(built.objects, sizeof(Object3D) * objects, true);
        log_printf("3D model fileread error %s", name ? name : "");
        return 0;
    }
    built.object_count = int32_t(objects);
    model = built;
    return 1;
}

void model3d_release() {}
