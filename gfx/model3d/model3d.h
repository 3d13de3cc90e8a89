// Models of the software 3D pipeline: a Model3D holds Object3D meshes of vertices and faces,
// loaded from the engine's own ".3d" files or from 3DS files.
//
// An object's vertex array holds its mesh vertices first, then one normal vertex per face;
// its three per-frame lists are rebuilt by every object3d_cull_clip (gfx/model3d/render3d.h).
// Loaded models live until the program ends.
//
// Threads: the loaders keep module-wide state and run on the core thread, one after the
// other. A built object is then worked on by the render thread of the slot that holds it.
#pragma once
#include <cstdint>

#include "gfx/model3d/matrix.h"
#include "gfx/model3d/mesh3d.h"

constexpr int32_t LIST_CAPACITY = 32768;  // entries of each per-object list and of a sort buffer
constexpr int32_t FOCAL = 4096;           // projection focal length in pixels, every screen size
constexpr int MODEL_NAME_SIZE = 128;      // bytes of Model3D::name, terminator included

struct Object3D {
    Matrix4 matrix;                 // placement in the world; identity after loading
    int32_t vertex_count;           // entries of vertices, normal vertices included
    int32_t face_count;             // entries of faces
    Vertex3D* vertices;             // owned: mesh vertices, then one normal vertex per face
    Face3D* faces;                  // owned
    int32_t visible_count;          // entries in visible_list (0..LIST_CAPACITY)
    int32_t normal_count;           // entries in normal_list
    int32_t paint_count;            // entries in paint_list
    int32_t clip_count;             // faces the last cull put in state 2
    Vertex3D** visible_list;        // owned, LIST_CAPACITY: vertices to transform this frame
    Vertex3D** normal_list;         // owned, LIST_CAPACITY: normals of faces in state 1 or 2
    Face3D** paint_list;            // owned, LIST_CAPACITY: faces in state 1
};

struct Model3D {
    int32_t object_count;           // entries of objects
    Object3D* objects;              // owned
    char name[MODEL_NAME_SIZE];     // the name it was loaded from (cut at 127 characters)
};

// Loads a ".3d" file from the data pack into `model`. Returns 1 when built; 0 when the file
// can't be read ("3D model fileread error %s"), does not hold what its counts and indices
// promise (the same line), or memory runs out. On 0 only `name` is written.
int model3d_load(const char* name, Model3D& model);

// Loads a 3DS file: the pack entry of that name, read in place, else "dat\" + name on disk.
// Returns 0 when no file could be opened, else 1. A file that fails to parse logs its chunk
// messages and "error loading 3ds" and builds nothing; one without a mesh logs
// "0 error loading 3ds". Only a load that builds replaces object_count and objects.
int model3ds_load(const char* name, Model3D& model);

// The engine's unload-all hook: models live to the end, so there is nothing to release.
void model3d_release();

// Releases everything a loader built into `model` (objects, lists, vertex-face links) and
// leaves it with no objects. For tools and tests; the engine keeps its models.
void model3d_free(Model3D& model);

// Ordered pairs of vertex numbers for wire drawing, at most WIRE_EDGE_CAPACITY, never reset.
constexpr int32_t WIRE_EDGE_CAPACITY = 50000;
extern int32_t wire_edges[WIRE_EDGE_CAPACITY][2];
extern int32_t wire_edge_count;
// Appends (first, second) unless the same ordered pair is there or the table is full.
void wire_edge_add(int32_t first, int32_t second);
