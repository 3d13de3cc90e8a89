// The dodecahedron view through the software 3D pipeline; see crypto_dodeka.h.
#include <algorithm>

#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/model3d/render3d.h"
#include "gfx/raster/raster.h"
#include "sources/crypto/crypto_dodeka.h"

namespace {
// Draws the exported mesh and lays the key walk over it. Each call rebuilds the shared object's
// matrix from identity, so turns never add up between frames. Transform and projection then fill
// the screen coordinates that both the face filler and the walk lines read, so they must come
// first. The filler is registered as a callback before the sorted draw, and the walk is drawn last
// so that no face covers it.
constexpr double TURN_STEP = 0.006135923150390625;  // a 1/1024 turn in radians
const uint8_t white[3] = {255, 255, 255};
}  // namespace

void crypto_dodeka_face_fill(uint32_t* frame, int context, Face3D* face) {
    const uint8_t g = uint8_t(face->index % 255);
    const uint8_t grey[3] = {g, g, g};
    triangle_fill(frame, context, face, grey);
    // Points 20 to 139 get no label; only corners and face centres do, a centre showing its face
    // number, so point 147 prints 7.
    for (const Vertex3D* v : face->v)
        if (v->index < 20) font_print(frame, v->sx, v->sy, 0, "%d", v->index);
    for (const Vertex3D* v : face->v)
        if (v->index >= DODEKA_CENTRE) font_print(frame, v->sx, v->sy, 0, "%d", v->index - DODEKA_CENTRE);
}

void crypto_draw_dodeka_view(uint32_t* frame, int32_t context, const CryptoState& s) {
    if (!dodeka_object || !frame) return;
    Object3D& o = *dodeka_object;
    gfx_frame_clear(frame);
    Matrix4 camera;
    matrix_identity(camera);
    matrix_identity(o.matrix);
    soft3d_set_near_clip(context, 0);
    soft3d_set_far_clip(context, 10000);
    matrix_translate(o.matrix, 0, 0, 5000);
    object3d_cull(context, o, camera);
    matrix_rotate_x(o.matrix, float(s.dodeka_rot_x * TURN_STEP));
    matrix_rotate_y(o.matrix, float(s.dodeka_rot_y * TURN_STEP));
    matrix_rotate_z(o.matrix, float(s.dodeka_rot_z * TURN_STEP));
    object3d_transform(o, camera, nullptr);
    object3d_project(o);
    object3d_set_filler(context, crypto_dodeka_face_fill);
    object3d_draw_sorted(frame, context, o);
    // The walk has 255 segments; a larger step set by other means stops at its end.
    const int32_t segments = std::min(s.reveal_step, DODEKA_WALK - 1);
    const int32_t* walk = dodeka_data.walk;
    // A step of zero or below draws no segment, and i + 1 reaches 255 at most, the last walk
    // entry.
    for (int32_t i = 0; i < segments; ++i) {
        const Vertex3D& a = o.vertices[walk[i]];
        const Vertex3D& b = o.vertices[walk[i + 1]];
        draw_line_alpha(frame, a.sx, a.sy, b.sx, b.sy, white, 255, 0);
    }
}
