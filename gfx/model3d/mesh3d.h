// Vertex and face records of the software 3D pipeline. The face fillers of the rasterizer
// read them; the model loaders, the transform and the clipper fill them.
//
// Threads: no locks. An object's records are worked on by the render thread of the slot
// that holds it; two render contexts never share an object.
#pragma once
#include <cstdint>

struct Picture;
struct Face3D;

// One entry of a vertex's list of the faces around it (object3d_link_vertex_faces).
struct VertexFaceLink {
    Face3D* face;
    VertexFaceLink* next;
};

struct Vertex3D {
    float x, y, z;       // object-space position; in a normal vertex, the face's unit normal
    float tx, ty, tz;    // camera-space position (tz is the depth, larger is farther)
    int32_t sx, sy;      // screen point in whole pixels, y downwards
    float u, v;          // texture coordinates 0..1 (0 first, 1 last column or row)
    uint8_t is_normal;   // 1: holds a face normal, never a corner
    uint8_t outside;     // 1: the last frustum test put the vertex outside the view
    uint8_t level;       // 0..255; 255 for mesh vertices after loading
    VertexFaceLink* face_list;  // faces using this vertex; empty until linked
    int32_t face_count;         // links in face_list
    int32_t index;              // position in the object's array; 0 in clipper-made vertices
};

struct Face3D {
    Vertex3D* v[3];      // corners, in the same object's vertex array
    Vertex3D* normal;    // the face's normal vertex
    float depth;         // sort key: the largest tz of the corners
    uint8_t colour[3];   // red, green, blue
    int32_t tag;         // for the face's drawer; the pipeline never reads it
    Picture* texture;    // borrowed, never freed here
    uint8_t state;       // 0 hidden, 1 wholly inside the view, 2 crossing it (to be clipped)
    int32_t index;       // position in the object's array
};
