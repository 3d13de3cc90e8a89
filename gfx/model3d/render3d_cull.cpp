// Frustum culling of objects and clipping of crossing faces against the view frustum.
#include <cmath>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/model3d/render3d_local.h"

namespace {

bool outside_plane(const Plane4& p, float x, float y, float z) { return p.a * x + p.b * y + p.c * z + p.d < 0.0f; }

}  // namespace

void render3d_camera_planes(int n, Plane4 planes[6]) {
    const float alpha = std::atan2(float(screen_width) * 0.5f, float(FOCAL)) - 0.001f;
    const float beta = std::atan2(float(screen_height) * 0.5f, float(FOCAL)) - 0.001f;
    const float ca = std::cos(alpha), sa = std::sin(alpha), cb = std::cos(beta), sb = std::sin(beta);
    planes[0] = {ca, 0, sa, 0};
    planes[1] = {-ca, 0, sa, 0};
    planes[2] = {0, cb, sb, 0};
    planes[3] = {0, -cb, sb, 0};
    planes[4] = {0, 0, 1, -float(clip_near[n])};
    planes[5] = {0, 0, -1, float(clip_far[n])};
}

namespace {

// The planes of context n carried into the object's space; false when the object matrix
// can't be inverted (the object is then hidden).
bool object_planes(int n, Object3D& object, const Matrix4& camera) {
    Matrix4 inverse, m;
    const bool ok = invert_matrix(object.matrix, inverse);
    render3d_report_singular(!ok, SINGULAR_OBJECT);
    if (!ok) {
        render3d_hide_object(object);
        return false;
    }
    matrix_multiply(inverse, camera, m);
    Plane4 planes[6];
    render3d_camera_planes(n, planes);
    for (int k = 0; k < 6; ++k) matrix_transform_plane(planes[k], frustum_planes[n][k], m);
    return true;
}

uint8_t outside_frustum(const Plane4 planes[6], const Vertex3D& v) {
    for (int k = 0; k < 6; ++k)
        if (outside_plane(planes[k], v.x, v.y, v.z)) return 1;
    return 0;
}

float signed_distance(const Plane4& p, const Vertex3D& v) { return p.a * v.tx + p.b * v.ty + p.c * v.tz + p.d; }

// The point where edge a -> b meets the plane, in a zero-filled vertex.
Vertex3D intersect(const Plane4& p, const Vertex3D& a, const Vertex3D& b) {
    const float t = -signed_distance(p, a) / (p.a * (b.tx - a.tx) + p.b * (b.ty - a.ty) + p.c * (b.tz - a.tz));
    Vertex3D i{};
    i.tx = a.tx + (b.tx - a.tx) * t;
    i.ty = a.ty + (b.ty - a.ty) * t;
    i.tz = a.tz + (b.tz - a.tz) * t;
    i.u = a.u + (b.u - a.u) * t;
    i.v = a.v + (b.v - a.v) * t;
    const float level = float(a.level) + t * (float(b.level) - float(a.level));
    i.level = level >= 255.0f ? 255 : level > 0.0f ? uint8_t(level) : 0;
    return i;
}

Vertex3D* vertex_copy(const Vertex3D& v) {
    Vertex3D* copy = nullptr;
    if (alloc_mem(&copy, sizeof(Vertex3D), false)) *copy = v;
    return copy;
}

void vertex_free(Vertex3D* v) { free_mem(v, sizeof(Vertex3D), false); }

void node_free(ClipNode* node) {
    for (Vertex3D* v : node->face.v) vertex_free(v);
    free_mem(node, sizeof(ClipNode), false);
}

// One corner out: the triangle keeps the two inside corners and becomes two. `out` is the
// outside corner; P and Q are the edge crossings in edge order 0->1, 1->2, 2->0.
bool split_one_out(ClipNode* node, const Plane4& plane, int out) {
    Vertex3D** c = node->face.v;
    const int e0 = out == 2 ? 1 : 0;                 // first crossing edge starts here
    const int e1 = out == 0 ? 2 : (out == 1 ? 1 : 2);  // second crossing edge starts here
    const Vertex3D p = intersect(plane, *c[e0], *c[(e0 + 1) % 3]);
    const Vertex3D q = intersect(plane, *c[e1], *c[(e1 + 1) % 3]);
    // Everything the split needs is taken first, so a failure leaves the triangle whole.
    const int kept = out == 0 ? 1 : (out == 1 ? 0 : 1);  // the corner the new triangle shares
    Vertex3D* p_new = vertex_copy(p);
    Vertex3D* q_copy = vertex_copy(q);
    Vertex3D* kept_copy = vertex_copy(*c[kept]);
    ClipNode* added = nullptr;
    if (!p_new || !q_copy || !kept_copy || !alloc_mem(&added, sizeof(ClipNode), false)) {
        vertex_free(p_new), vertex_free(q_copy), vertex_free(kept_copy);
        return false;
    }
    *c[out] = q;  // the outside corner's copy becomes Q
    added->face = node->face;
    switch (out) {
        case 0:  // (Q, 1, 2) and (Q', P, 1')
            added->face.v[0] = q_copy, added->face.v[1] = p_new, added->face.v[2] = kept_copy;
            break;
        case 1:  // (0, Q, 2) and (P, Q', 0')
            added->face.v[0] = p_new, added->face.v[1] = q_copy, added->face.v[2] = kept_copy;
            break;
        default:  // (0, 1, Q) and (1', P, Q')
            added->face.v[0] = kept_copy, added->face.v[1] = p_new, added->face.v[2] = q_copy;
            break;
    }
    added->next = node->next;
    node->next = added;
    return true;
}

// Two corners out: each takes the crossing on its edge to the inside corner.
void clip_two_out(ClipNode* node, const Plane4& plane, int in) {
    Vertex3D** c = node->face.v;
    const int a = (in + 1) % 3, b = (in + 2) % 3;
    // Edges run in -> a and b -> in in the triangle's own order.
    const Vertex3D pa = intersect(plane, *c[in], *c[a]);
    const Vertex3D pb = intersect(plane, *c[b], *c[in]);
    *c[a] = pa;
    *c[b] = pb;
}

}  // namespace

void object3d_cull_clip(int n, Object3D& object, const Matrix4& camera) {
    if (!render3d_context_ok(n, "object3d_cull_clip")) return;
    object.visible_count = object.normal_count = object.paint_count = object.clip_count = 0;
    if (!object_planes(n, object, camera)) return;
    const Plane4* planes = frustum_planes[n];
    for (int32_t i = 0; i < object.vertex_count; ++i) {
        Vertex3D& v = object.vertices[i];
        if (v.is_normal == 1) continue;
        v.outside = outside_frustum(planes, v);
        if (!v.outside && object.visible_count < LIST_CAPACITY) object.visible_list[object.visible_count++] = &v;
    }
    for (int32_t i = 0; i < object.face_count; ++i) {
        Face3D& f = object.faces[i];
        const int k = f.v[0]->outside | f.v[1]->outside << 1 | f.v[2]->outside << 2;
        if (k == 7) {
            f.state = 0;
            continue;
        }
        if (k == 0) {
            if (object.paint_count < LIST_CAPACITY) object.paint_list[object.paint_count++] = &f;
            f.state = 1;
        } else {
            for (Vertex3D* corner : f.v)
                if (corner->outside && object.visible_count < LIST_CAPACITY) object.visible_list[object.visible_count++] = corner;
            f.state = 2;
            ++object.clip_count;
        }
        if (object.normal_count < LIST_CAPACITY) object.normal_list[object.normal_count++] = f.normal;
    }
}

void object3d_cull(int n, Object3D& object, const Matrix4& camera) {
    if (!render3d_context_ok(n, "object3d_cull")) return;
    if (!object_planes(n, object, camera)) {
        for (int32_t i = 0; i < object.vertex_count; ++i) object.vertices[i].outside = 1;
        return;
    }
    const Plane4* planes = frustum_planes[n];
    const int32_t mesh_vertices = object.vertex_count - object.face_count;
    for (int32_t i = 0; i < mesh_vertices; ++i) object.vertices[i].outside = outside_frustum(planes, object.vertices[i]);
    for (int32_t i = 0; i < object.face_count; ++i) {
        Face3D& f = object.faces[i];
        f.state = (f.v[0]->outside | f.v[1]->outside | f.v[2]->outside) ? 0 : 1;
    }
}

ClipNode* clip_node_new(const Face3D& face) {
    ClipNode* node = nullptr;
    if (!alloc_mem(&node, sizeof(ClipNode), false)) return nullptr;
    node->face = face;
    for (int k = 0; k < 3; ++k) {
        node->face.v[k] = vertex_copy(*face.v[k]);
        if (!node->face.v[k]) {
            for (int j = 0; j < k; ++j) vertex_free(node->face.v[j]);
            free_mem(node, sizeof(ClipNode), false);
            return nullptr;
        }
    }
    return node;
}

void clip_list_free(ClipNode*& list) {
    while (list) {
        ClipNode* next = list->next;
        node_free(list);
        list = next;
    }
}

bool clip_list_plane(ClipNode*& list, const Plane4& plane) {
    ClipNode** link = &list;
    while (ClipNode* node = *link) {
        Vertex3D** c = node->face.v;
        const bool out[3] = {signed_distance(plane, *c[0]) < 0.0f, signed_distance(plane, *c[1]) < 0.0f,
                             signed_distance(plane, *c[2]) < 0.0f};
        const int count = out[0] + out[1] + out[2];
        if (count == 3) {
            *link = node->next;
            node_free(node);
            continue;
        }
        if (count == 1) {
            if (!split_one_out(node, plane, out[0] ? 0 : out[1] ? 1 : 2)) return false;
            link = &node->next->next;  // the new triangle lies inside: not tested again
            continue;
        }
        if (count == 2) clip_two_out(node, plane, !out[0] ? 0 : !out[1] ? 1 : 2);
        link = &node->next;
    }
    return true;
}
