// Building objects from loaded meshes: shared by the ".3d" and the 3DS loaders.
#pragma once
#include <cstdint>

#include "gfx/model3d/model3d.h"

// Copies the name into model.name (cut to fit).
void model3d_set_name(Model3D& model, const char* name);

// Sets up an empty object for `vertices` mesh vertices and `faces` faces: identity matrix,
// zero-filled counted arrays (room for the normal vertices) and the three lists,
// vertex_count = vertices + faces. Returns false with the object released when memory
// runs out (alloc_mem logs it).
bool object3d_alloc(Object3D& object, int32_t vertices, int32_t faces);
// Mesh vertex j (engine axes: y up, z depth).
void object3d_set_vertex(Object3D& object, int32_t j, float x, float y, float z, float u, float v);
// Face j with corners a, b, c (mesh vertex numbers, checked by the caller) and its own
// normal vertex.
void object3d_set_face(Object3D& object, int32_t j, uint32_t a, uint32_t b, uint32_t c);

// Releases one object's arrays and vertex-face links and zeroes it.
void object3d_free(Object3D& object);
