// The software 3D pipeline over loaded objects: render contexts, culling and clipping,
// transform and projection, depth-sorted drawing through a per-context fill callback, and
// face utilities.
//
// A render context is the number of the source slot being rendered, 0..RENDER3D_CONTEXTS-1.
// Everything the pipeline keeps between calls exists once per context, so render threads
// share nothing and take no lock; two threads must never use one context at once. A context
// number outside 0..9 is refused: the call does nothing (logged once).
//
// Per frame and object: soft3d_set_near_clip / soft3d_set_far_clip, then
//   path A: object3d_cull_clip -> object3d_transform_visible -> object3d_project_visible
//           -> object3d_set_filler -> object3d_draw_clipped (crossing faces are clipped);
//   path B: object3d_cull -> object3d_transform -> object3d_project -> object3d_draw_sorted
//           (only faces wholly inside are drawn).
#pragma once
#include <cstdint>

#include "gfx/model3d/matrix.h"
#include "gfx/model3d/model3d.h"
#include "gfx/raster/raster.h"

constexpr int RENDER3D_CONTEXTS = EDGE_CONTEXTS;  // the fillers' contexts
constexpr int RENDER3D_FILLERS = 4;  // contexts with a fill callback
constexpr int WALK_POINTS = 512;     // points object3d_draw_walk keeps

// Draws one face into the slot's frame; called once per face, farthest first. It must not
// keep references to the face or its corners (clipped copies die with the draw call).
using FaceFiller = void (*)(uint32_t* destination, int n, Face3D* face);
// May change the copies x, y, z of vertex `index` before the transform; the stored
// coordinates come as sx, sy, sz.
using VertexDeform = void (*)(int32_t index, float& x, float& y, float& z, float sx, float sy, float sz);

struct FaceSortEntry {
    Object3D* object;
    Face3D* face;
};

// ---- Per render context: written and read only by the thread rendering that slot ----
extern int32_t clip_near[RENDER3D_CONTEXTS];  // camera units; 500 for context 0, else 0
extern int32_t clip_far[RENDER3D_CONTEXTS];   // camera units; 2000 for context 0, else 0
// Left, right, bottom, top, near, far: object space after a cull, camera space after a
// clipped draw that clipped anything.
extern Plane4 frustum_planes[RENDER3D_CONTEXTS][6];
// LIST_CAPACITY entries each, made on a context's first object3d_draw_clipped, kept.
extern FaceSortEntry* face_sort_buffers[RENDER3D_CONTEXTS];
extern FaceFiller face_fillers[RENDER3D_FILLERS];

void soft3d_set_near_clip(int n, int32_t distance);
void soft3d_set_far_clip(int n, int32_t distance);
// Contexts 0..3 only; null turns drawing off in that context.
void object3d_set_filler(int n, FaceFiller callback);

// ---- Transform, projection, normals ----
// Unit normal of every face into its normal vertex (a face without area gets (0, 0, 0)).
void object3d_face_normals(Object3D& object);
// The camera matrix places the camera in the world. When it can't be inverted the object
// is not drawn this frame: every face is hidden and the lists are emptied (logged once per
// thread until an invertible camera comes again).
void object3d_transform_visible(Object3D& object, const Matrix4& camera);
void object3d_project_visible(Object3D& object);
void object3d_transform(Object3D& object, const Matrix4& camera, VertexDeform deform);
void object3d_project(Object3D& object);
// Screen point of a camera-space point: x = w/2 + tx*4096/tz, y = h/2 - ty*4096/tz,
// truncated. tz at or below 0 (or no number) gives the screen centre; results are clamped
// into the int range.
void project_point(float tx, float ty, float tz, int32_t& sx, int32_t& sy);

// ---- Culling and clipping ----
// Sorts faces into hidden (0), inside (1) and crossing (2) and builds the three lists.
// An object matrix that can't be inverted hides the whole object this frame.
void object3d_cull_clip(int n, Object3D& object, const Matrix4& camera);
// Marks vertices and faces only (states 0 and 1).
void object3d_cull(int n, Object3D& object, const Matrix4& camera);

struct ClipNode {
    Face3D face;     // copy of the face; its corners are copies owned by the node
    ClipNode* next;
};
// Clips every triangle of the list against the plane in camera space, in place. Returns
// false when memory ran out; the list then still holds whole, valid triangles.
bool clip_list_plane(ClipNode*& list, const Plane4& plane);
// Releases every node with its corner copies.
void clip_list_free(ClipNode*& list);
// Node with copies of the face and its corners, or null when memory ran out.
ClipNode* clip_node_new(const Face3D& face);

// ---- Depth-sorted drawing ----
// mode 0 draws all; 1 the farthest (entries * share) / 10000 (share 0..10000); any other
// mode clips and sorts but draws nothing. Memory that runs out draws nothing of the object.
void object3d_draw_clipped(uint32_t* destination, int n, Object3D& object, int mode, int32_t share);
void object3d_draw_sorted(uint32_t* destination, int n, Object3D& object);

// ---- Face utilities ----
void object3d_set_texture(Object3D& object, Picture* texture);
void object3d_set_colour(Object3D& object, const uint8_t colour[3]);
void object3d_set_face_tag(Object3D& object, int32_t tag);
// The calling thread's scratch face and its corners, written by face_scale_copy.
extern thread_local constinit Face3D face_scratch;
extern thread_local constinit Vertex3D face_scratch_vertices[3];
// face_scratch = the face scaled about its centre on the screen by `factor`.
void face_scale_copy(const Face3D& face, float factor);
// Every vertex lists the faces that use it, in face order; links of an earlier call are
// released first.
void object3d_link_vertex_faces(Object3D& object);
void object3d_unlink_vertex_faces(Object3D& object);
// Logs the face and vertex counts and the last cull's figures.
void object3d_dump(const Object3D& object);
// face_count * 3 walks of `length` vertex indices each, back to back, from every corner of
// every face along the mesh's edges (crt_rand). out holds face_count * 3 * length entries.
void object3d_random_walks(int32_t* out, const Object3D& object, int32_t length);
// Draws walk[0..count-1] as a chain of quadratic curves in white; limit > 256 draws nothing
// and the curve keeps at most WALK_POINTS points.
void object3d_draw_walk(uint32_t* destination, const Object3D& object, const int32_t* walk, int32_t count,
                        int opacity, float bend, int32_t limit);
