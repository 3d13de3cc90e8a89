// Depth-sorted drawing: an object's faces go to the context's fill callback farthest first.
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/model3d/render3d_local.h"

namespace {

// Uses camera-space tz, so the corners must be transformed before a face is given its depth.
float deepest(const Face3D& f) { return std::max(f.v[0]->tz, std::max(f.v[1]->tz, f.v[2]->tz)); }

// A depth that is not a number sorts as the nearest, so the order stays a strict one.
float sort_key(float depth) { return depth == depth ? depth : -std::numeric_limits<float>::infinity(); }

// std::sort is not stable: faces of equal depth may come out in either order.
void sort_far_first(FaceSortEntry* entries, int32_t count) {
    std::sort(entries, entries + count, [](const FaceSortEntry& a, const FaceSortEntry& b) {
        return sort_key(a.face->depth) > sort_key(b.face->depth);
    });
}

FaceFiller filler_of(int n) { return n >= 0 && n < RENDER3D_FILLERS ? face_fillers[n] : nullptr; }

// The crossing faces as clipped, projected copies; false when memory ran out (the list is
// then released).
bool clip_stage(int n, Object3D& object, ClipNode*& list) {
    // Appending through a pointer to the last link keeps the copies in face order without walking
    // the list. Clipping works on copies because neighbouring faces share the object's vertices.
    ClipNode** tail = &list;
    for (int32_t i = 0; i < object.face_count; ++i) {
        if (object.faces[i].state != 2) continue;
        ClipNode* node = clip_node_new(object.faces[i]);
        if (!node) {
            clip_list_free(list);
            return false;
        }
        *tail = node;
        tail = &node->next;
    }
    if (!list) return true;
    // Replaces the object-space planes left by the cull, since the copies are clipped by their
    // camera-space tx, ty, tz.
    Plane4* planes = frustum_planes[n];
    render3d_camera_planes(n, planes);
    for (int k = 0; k < 6; ++k) {
        if (!clip_list_plane(list, planes[k])) {
            clip_list_free(list);
            return false;
        }
    }
    // Corners made by clipping have no screen position yet, so projection has to wait until the
    // last plane is done.
    for (ClipNode* node = list; node; node = node->next)
        for (Vertex3D* v : node->face.v) project_point(v->tx, v->ty, v->tz, v->sx, v->sy);
    return true;
}

}  // namespace

void object3d_draw_clipped(uint32_t* destination, int n, Object3D& object, int mode, int32_t share) {
    if (!render3d_context_ok(n, "object3d_draw_clipped")) return;
    ClipNode* list = nullptr;
    if (!clip_stage(n, object, list)) return;
    if (!face_sort_buffers[n] && !alloc_mem(&face_sort_buffers[n], sizeof(FaceSortEntry) * LIST_CAPACITY, true)) {
        clip_list_free(list);
        return;
    }
    FaceSortEntry* entries = face_sort_buffers[n];
    int32_t e = 0;
    // Faces wholly inside are entered first, so when the buffer fills up it is clipped pieces that
    // are left out.
    for (int32_t i = 0; i < object.paint_count && e < LIST_CAPACITY; ++i) {
        Face3D* f = object.paint_list[i];
        f->depth = deepest(*f);
        entries[e++] = {&object, f};
    }
    for (ClipNode* node = list; node && e < LIST_CAPACITY; node = node->next) {
        node->face.depth = deepest(node->face);
        entries[e++] = {&object, &node->face};
    }
    sort_far_first(entries, e);
    if (FaceFiller fill = filler_of(n)) {
        int32_t count = 0;
        if (mode == 0) count = e;
        // With 250 entries and a share of 3000 this draws the 75 farthest. The product is taken in
        // 64 bits and the clamp keeps the count within the entries.
        if (mode == 1) count = int32_t(std::clamp<int64_t>(int64_t(e) * share / 10000, 0, e));
        for (int32_t i = 0; i < count; ++i) fill(destination, n, entries[i].face);
    }
    // Entries point into these nodes, so the list can be released only after the last fill call.
    clip_list_free(list);
}

void object3d_draw_sorted(uint32_t* destination, int n, Object3D& object) {
    if (!render3d_context_ok(n, "object3d_draw_sorted")) return;
    int32_t inside = 0;
    // Counting first gives an upper bound for the allocation; the screen test below may use fewer
    // entries.
    for (int32_t i = 0; i < object.face_count; ++i) inside += object.faces[i].state == 1;
    if (inside == 0) return;
    FaceSortEntry* entries = nullptr;
    if (!alloc_mem(&entries, sizeof(FaceSortEntry) * size_t(inside), false)) return;
    // At a width of 640 this accepts sx from -5120 to 5119. One corner beyond the range drops the
    // whole face.
    const int64_t w8 = int64_t{screen_width} * 8, h8 = int64_t{screen_height} * 8;
    int32_t e = 0;
    for (int32_t i = 0; i < object.face_count; ++i) {
        Face3D& f = object.faces[i];
        if (f.state != 1) continue;
        bool near_screen = true;
        for (const Vertex3D* v : f.v) near_screen = near_screen && -w8 <= v->sx && v->sx < w8 && -h8 <= v->sy && v->sy < h8;
        if (!near_screen) continue;
        f.depth = deepest(f);
        entries[e++] = {&object, &f};
    }
    sort_far_first(entries, e);
    if (FaceFiller fill = filler_of(n))
        for (int32_t i = 0; i < e; ++i) fill(destination, n, entries[i].face);
    // The size repeats the allocated count, inside, and not the number of entries used, e.
    free_mem(entries, sizeof(FaceSortEntry) * size_t(inside), false);
}
