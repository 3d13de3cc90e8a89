// Render contexts, face normals, transform and projection of the software 3D pipeline.
#include "gfx/model3d/render3d.h"

#include <atomic>
#include <climits>
#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/model3d/render3d_local.h"

// Only element 0 gets the initializer. With both distances at 0 the near and far planes leave just
// z = 0, so the other contexts need both setters before a cull.
int32_t clip_near[RENDER3D_CONTEXTS] = {500};
int32_t clip_far[RENDER3D_CONTEXTS] = {2000};
Plane4 frustum_planes[RENDER3D_CONTEXTS][6];
FaceSortEntry* face_sort_buffers[RENDER3D_CONTEXTS];
FaceFiller face_fillers[RENDER3D_FILLERS];

namespace {

std::atomic<bool> context_refusal_logged{false};
thread_local bool singular_logged[2] = {false, false};  // camera, object

// M = object matrix followed by the camera's inverse; false when the camera is singular.
bool object_to_camera(const Object3D& object, const Matrix4& camera, Matrix4& m) {
    // On false, m is left unwritten, so callers must return before using it.
    Matrix4 inverse;
    const bool ok = invert_matrix(camera, inverse);
    render3d_report_singular(!ok, SINGULAR_CAMERA);
    if (ok) matrix_multiply(inverse, object.matrix, m);
    return ok;
}

// Points are row vectors, with the translation in m[12..14]. x, y, z arrive by value and only tx,
// ty, tz are written, so out may be the source vertex.
void transform_point(const Matrix4& mat, float x, float y, float z, Vertex3D& out) {
    const float* m = mat.m;
    out.tx = x * m[0] + y * m[4] + z * m[8] + m[12];
    out.ty = x * m[1] + y * m[5] + z * m[9] + m[13];
    out.tz = x * m[2] + y * m[6] + z * m[10] + m[14];
}

// Leaves out the translation, since a direction has no position. The result is not normalized
// again: a matrix that scales by 2 gives a normal of length 2.
void rotate_normal(const Matrix4& mat, Vertex3D& v) {
    const float* m = mat.m;
    const float x = v.x, y = v.y, z = v.z;
    v.tx = x * m[0] + y * m[4] + z * m[8];
    v.ty = x * m[1] + y * m[5] + z * m[9];
    v.tz = x * m[2] + y * m[6] + z * m[10];
}

void project_vertex(Vertex3D& v) { project_point(v.tx, v.ty, v.tz, v.sx, v.sy); }

// The largest floats that convert to int32 without overflow.
constexpr float INT_LOW = -2147483648.0f;
// Floats just below 2^31 are 128 apart. INT_MAX itself would round up to 2^31 as a float and let
// an overflowing cast through.
constexpr float INT_HIGH = 2147483520.0f;

}  // namespace

int32_t render3d_to_int(float value, int32_t fallback) {
    // NaN fails both range tests below, so it has to be caught before the cast.
    if (value != value) return fallback;
    if (value < INT_LOW) return INT_MIN;
    if (value > INT_HIGH) return INT_MAX;
    return static_cast<int32_t>(value);
}

bool render3d_context_ok(int n, const char* what) {
    if (n >= 0 && n < RENDER3D_CONTEXTS) return true;
    if (!context_refusal_logged.exchange(true)) log_printf("%s: render context %d refused", what, n);
    return false;
}

// Clears what both draw paths look at: the face states and the list counts. Stale entries from an
// earlier cull therefore can't be drawn.
void render3d_hide_object(Object3D& object) {
    for (int32_t i = 0; i < object.face_count; ++i) object.faces[i].state = 0;
    object.visible_count = object.normal_count = object.paint_count = object.clip_count = 0;
}

// Call it on success too, because that is what re-arms the message for the next singular matrix of
// this kind.
void render3d_report_singular(bool singular, int kind) {
    if (!singular) {
        singular_logged[kind] = false;
        return;
    }
    if (singular_logged[kind]) return;
    singular_logged[kind] = true;
    log_printf("invert_matrix: det = 0 (%s matrix), object not drawn", kind == SINGULAR_CAMERA ? "camera" : "object");
}

void soft3d_set_near_clip(int n, int32_t distance) {
    // The distance is read by the cull and again when object3d_draw_clipped clips, so it must not
    // change between the two.
    if (render3d_context_ok(n, "soft3d_set_near_clip")) clip_near[n] = distance;
}

void soft3d_set_far_clip(int n, int32_t distance) {
    if (render3d_context_ok(n, "soft3d_set_far_clip")) clip_far[n] = distance;
}

void object3d_set_filler(int n, FaceFiller callback) {
    if (n >= 0 && n < RENDER3D_FILLERS) face_fillers[n] = callback;
}

void object3d_face_normals(Object3D& object) {
    for (int32_t i = 0; i < object.face_count; ++i) {
        Face3D& f = object.faces[i];
        const Vertex3D &a = *f.v[0], &b = *f.v[1], &c = *f.v[2];
        // The normal is e1 x e2, so corner order picks its side: (0,0,0), (1,0,0), (0,1,0) gives
        // (0,0,1), and swapping two corners flips it.
        const float e1x = b.x - a.x, e1y = b.y - a.y, e1z = b.z - a.z;
        const float e2x = c.x - a.x, e2y = c.y - a.y, e2z = c.z - a.z;
        const float nx = e1y * e2z - e1z * e2y, ny = e1z * e2x - e1x * e2z, nz = e1x * e2y - e1y * e2x;
        const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
        Vertex3D& normal = *f.normal;
        // A face without area has no direction: its normal stays zero rather than NaN.
        if (length > 0.0f && std::isfinite(length)) {
            normal.x = nx / length, normal.y = ny / length, normal.z = nz / length;
        } else {
            normal.x = normal.y = normal.z = 0.0f;
        }
        // Marks the vertex as a direction: object3d_cull_clip then leaves it out of the plane
        // tests and object3d_transform rotates it without translation.
        normal.is_normal = 1;
    }
}

// Works on the lists object3d_cull_clip built. A corner shared by crossing faces may be listed
// several times, which is harmless because each pass starts from the unchanged x, y, z.
void object3d_transform_visible(Object3D& object, const Matrix4& camera) {
    Matrix4 m;
    if (!object_to_camera(object, camera, m)) {
        render3d_hide_object(object);
        return;
    }
    for (int32_t i = 0; i < object.visible_count; ++i) {
        Vertex3D& v = *object.visible_list[i];
        transform_point(m, v.x, v.y, v.z, v);
    }
    for (int32_t i = 0; i < object.normal_count; ++i) rotate_normal(m, *object.normal_list[i]);
}

void object3d_project_visible(Object3D& object) {
    for (int32_t i = 0; i < object.visible_count; ++i) project_vertex(*object.visible_list[i]);
}

void object3d_transform(Object3D& object, const Matrix4& camera, VertexDeform deform) {
    Matrix4 m;
    if (!object_to_camera(object, camera, m)) {
        render3d_hide_object(object);
        return;
    }
    for (int32_t i = 0; i < object.vertex_count; ++i) {
        Vertex3D& v = object.vertices[i];
        if (v.is_normal || v.outside) continue;
        // The deform callback edits these copies, so its changes never accumulate in the stored
        // mesh from frame to frame.
        float x = v.x, y = v.y, z = v.z;
        if (deform) deform(v.index, x, y, z, v.x, v.y, v.z);
        transform_point(m, x, y, z, v);
    }
    // Normals are only rotated; the deform callback does not affect them.
    for (int32_t i = 0; i < object.vertex_count; ++i) {
        Vertex3D& v = object.vertices[i];
        if (v.is_normal == 1 && !v.outside) rotate_normal(m, v);
    }
}

// Vertices that object3d_transform skipped are projected from old camera coordinates, but
// object3d_cull gave their faces state 0, so object3d_draw_sorted passes them over.
void object3d_project(Object3D& object) {
    for (int32_t i = 0; i < object.vertex_count; ++i) project_vertex(object.vertices[i]);
}

void project_point(float tx, float ty, float tz, int32_t& sx, int32_t& sy) {
    const float half_w = float(screen_width) * 0.5f, half_h = float(screen_height) * 0.5f;
    const int32_t cx = int32_t(half_w), cy = int32_t(half_h);
    // Written as a negation so that NaN also takes this branch.
    if (!(tz > 0.0f)) {
        sx = cx, sy = cy;
        return;
    }
    // On a 640x480 screen with a focal length of 4096, the point (100, 100, 4096) lands at (420,
    // 140); y is subtracted because screen rows grow downwards.
    sx = render3d_to_int((tx * float(FOCAL)) / tz + half_w, cx);
    sy = render3d_to_int(half_h - (ty * float(FOCAL)) / tz, cy);
}
