// The skeleton body.
#include "show/body.h"

#include <cmath>
#include <cstring>

#include "platform/gl.h"
#include "show/text_mesh.h"

// Rows are looked up by joint name, so their order doesn't matter, but the spelling and case must
// match the motion file. Offsets are in part units: draw_part_style1 scales by 44.16 and flips y,
// so the head's y of -0.18 becomes about +7.95 in the joint's frame.
const BodyPartRow body_style1_parts[18] = {
    {"head", 1, {{0, -0.18f, 0}}, 0, 18},
    {"neck", 1, {{0, -0.08f, 0}}, 0, 17},
    {"chest", 1, {{0, -0.23f, 0.049f}}, 1.09f, 16},
    {"abdomen", 1, {{0, 0.035f, -0.03f}}, 1.04f, 6},
    {"rThigh", 0, {}, 0, 4},
    {"rCollar", 1, {{-0.07f, -0.053f, 0}}, 0, 14},
    {"lCollar", 1, {{0.07f, -0.053f, 0}}, 0, 15},
    {"lShldr", 1, {{0.119f, -0.06f, 0}}, 1.1f, 12},
    {"rShldr", 1, {{-0.1f, -0.06f, 0}}, 1.1f, 13},
    {"rForeArm", 1, {{-0.1f, -0.06f, -0.02f}}, 1.1f, 10},
    {"lForeArm", 1, {{0.154f, -0.06f, -0.02f}}, 1.1f, 11},
    {"lHand", 1, {{0.14f, -0.07f, 0}}, 1.1f, 9},
    {"rHand", 1, {{-0.14f, -0.07f, 0}}, 1.1f, 8},
    {"lThigh", 1, {{0, 0, 0.046f}}, 0, 5},
    {"rShin", 1, {{-0.032f, 0.031f, -0.058f}}, 0, 3},
    {"lShin", 1, {{0.032f, 0.021f, 0.033f}}, 0, 3},
    {"lFoot", 1, {{0.042f, 0.05f, 0.14f}}, 0, 1},
    {"rFoot", 1, {{-0.042f, 0.05f, 0.02f}}, 0, 0},
};

// Two translations in a row simply add up, as for lHand: (-0.645, -0.355, -0.06). The 19 rows use
// each object number from 0 to 18 once.
const BodyPartRow body_style2_parts[19] = {
    {"head", 2, {{0, 0.05f, 0}, {0.0105f, -0.613f, -0.04f}}, 0, 0},
    {"neck", 2, {{0, 0.05f, 0}, {0.0175f, -0.499f, -0.02f}}, 0, 1},
    {"chest", 1, {{0, -0.221f, 0}}, 0, 2},
    {"hip", 1, {{0, -0.091f, -0.04f}}, 0, 11},
    {"abdomen", 2, {{0, -0.107f, -0.08f}, {0, 0.046f, 0.02f}}, 0.9f, 12},
    {"lCollar", 1, {{-0.0765f, -0.45f, -0.02f}}, 1.05f, 4},
    {"lShldr", 2, {{-0.149f, -0.357f, -0.04f}, {0.045f, 0.015f, 0}}, 0, 6},
    {"lForeArm", 2, {{-0.401f, -0.364f, -0.06f}, {0.045f, 0.015f, 0}}, 0, 8},
    {"lHand", 2, {{-0.69f, -0.37f, -0.06f}, {0.045f, 0.015f, 0}}, 0, 10},
    {"rCollar", 2, {{0.05f, 0.014f, 0}, {-0.01125f, -0.45f, -0.02f}}, 1.05f, 3},
    {"rShldr", 1, {{0.117f, -0.314f, -0.02f}}, 0, 5},
    {"rForeArm", 1, {{0.385f, -0.314f, -0.06f}}, 0, 7},
    {"rHand", 1, {{0.647f, -0.32f, -0.06f}}, 0, 9},
    {"lThigh", 2, {{-0.02275f, -0.07f, -0.04f}, {0, 0, 0.06f}}, 0, 14},
    {"lShin", 0, {}, 0, 16},
    {"lFoot", 0, {}, 0, 18},
    {"rThigh", 2, {{0.07f, -0.116667f, -0.02f}, {0, 0, 0.04f}}, 0, 13},
    {"rShin", 0, {}, 0, 15},
    {"rFoot", 1, {{-0.0245f, -0.0536667f, 5.55112e-17f}}, 0, 17},
};

body::body(std::string fileName) : motion(std::make_unique<bvhMotion>(std::move(fileName))) {
    matrix4 identity;
    identity.mat4_identity();
    // The root joint has no parent, so this identity stands in for it; body_draw_skeleton reads
    // back() and needs the stack to be non-empty.
    matrixStack.push_back(identity);
}

void body::body_advance_frame() {
    frame = frame + 1.0f;
    // Entry 0 of a joint's frames is the rest matrix. With 10 motion frames and 11 entries, frame
    // runs from 1 to 10; 10 wraps to motion index 0 in frame_index, and the next step returns to
    // 1, so the cycle has no gap.
    if (motion->root && frame >= static_cast<float>(motion->root->frames.size())) frame = 1.0f;
}

void body::body_draw(TextMesh* withMesh, double a, double b, double shift) {
    mesh = withMesh;
    glPushMatrix();
    if (showBounds) movable_draw_world_box();
    if (motion->root && motion->bvh_frame_count() > 0) body_draw_skeleton(motion->root, a, b, shift);
    glPopMatrix();
}

namespace {
// The frame's whole part modulo the motion's frames, as an unsigned remainder.
uint32_t frame_index(double f, uint32_t frames) {
    const double whole = std::trunc(f);
    // Converting a non-finite or out-of-range double to an integer is undefined, so such values
    // become 0. The caller must pass a non-zero frame count. For example, 12.7 with 10 frames
    // gives 2.
    const int64_t i = std::isfinite(whole) && std::fabs(whole) < 9.0e18 ? static_cast<int64_t>(whole) : 0;
    return static_cast<uint32_t>(i) % frames;
}

matrix4 frame_matrix(const matrix4& parent, const matrix4& rest, const matrix4& f) {
    matrix4 m = mat4_multiply(parent, rest);
    // The frame's translation has to come before its rotation, so that it moves along the axes of
    // the rest pose.
    m.mat4_translate(f.m[12], f.m[13], f.m[14]);
    m.mat4_multiply_rotation(f);
    return m;
}

const BodyPartRow* find_part(const BodyPartRow* rows, size_t count, const std::string& name) {
    for (size_t i = 0; i < count; ++i)
        if (name == rows[i].joint) return &rows[i];
    return nullptr;
}

void apply_row(const BodyPartRow& row) {
    // OpenGL applies the last call to the vertices first, so the part is scaled about its own
    // origin and then moved; the scale leaves the offsets unchanged.
    for (int32_t k = 0; k < row.translations; ++k) glTranslatef(row.t[k][0], row.t[k][1], row.t[k][2]);
    if (row.scale != 0.0f) glScalef(row.scale, row.scale, row.scale);
}
}  // namespace

matrix4 body::body_joint_matrix(const bvhJoint& joint, const matrix4& parent) const {
    const uint32_t frames = static_cast<uint32_t>(motion->bvh_frame_count());
    const double f = frame;
    const uint32_t i1 = frame_index(f, frames);
    const uint32_t i2 = frame_index(static_cast<float>(f + 1.0), frames);
    // The + 1 skips the rest matrix. At frame 9.5 of 10, the indices are 9 and 0, so entries 10
    // and 1 are blended half and half, and the end runs into the start.
    const matrix4 m1 = frame_matrix(parent, joint.frames[0], joint.frames[i1 + 1]);
    const matrix4 m2 = frame_matrix(parent, joint.frames[0], joint.frames[i2 + 1]);
    const double whole = std::trunc(f);
    const float t = static_cast<float>(std::isfinite(f) ? f - whole : 0.0);
    // The blend is linear per element, so between frames the result is only approximately a
    // rotation. On whole frames t is 0 and m1 comes out.
    return mat4_add(m1, mat4_scale(mat4_sub(m2, m1), t));
}

void body::draw_part_style1(const bvhJoint& joint, const matrix4& m) {
    glPushMatrix();
    glMultMatrixf(m.m);
    glEnable(GL_LIGHTING);
    static const float ambient[4] = {0.9f, 0.6f, 0.3f, 1.0f}, diffuse[4] = {0.8f, 0.7f, 0.5f, 1.0f},
                       specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    glMaterialfv(GL_FRONT, GL_AMBIENT, ambient);
    glMaterialfv(GL_FRONT, GL_DIFFUSE, diffuse);
    glMaterialfv(GL_FRONT, GL_SPECULAR, specular);
    glScalef(44.16f, 44.16f, 44.16f);
    name = joint.name;
    glScalef(1.0f, -1.0f, 1.0f);
    glPushMatrix();
    if (const BodyPartRow* row = find_part(body_style1_parts, std::size(body_style1_parts), joint.name)) {
        // This adds to the row's own offset, taking the head's y from -0.18 to -0.28 before the
        // flip and scale.
        if (row->object == 18 && lowerHead == 1) glTranslatef(0.0f, -0.1f, 0.0f);
        apply_row(*row);
        if (mesh) mesh->mesh_draw_range(row->object);
    }
    glPopMatrix();
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

void body::draw_part_style2(const bvhJoint& joint, const matrix4& m, double shift) {
    glPushMatrix();
    const std::string& n = joint.name;
    // These shifts precede the joint matrix, so they run along the figure's x axis and aren't
    // multiplied by 46. A shift of 1 leaves these three parts in place; 3 moves them by +2.
    if (n == "lCollar" || n == "lShldr" || n == "lForeArm") glTranslatef(static_cast<float>(shift - 1.0), 0.0f, 0.0f);
    if (n == "rCollar") glTranslatef(static_cast<float>(3.0 - shift), 0.0f, 0.0f);
    if (n == "rShldr" || n == "rForeArm") glTranslatef(static_cast<float>(1.0 - shift), 0.0f, 0.0f);
    glMultMatrixf(m.m);
    glScalef(46.0f, 46.0f, 46.0f);
    if (const BodyPartRow* row = find_part(body_style2_parts, std::size(body_style2_parts), n)) {
        apply_row(*row);
        if (mesh) mesh->mesh_draw_range(row->object);
    }
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

void body::body_draw_skeleton(bvhJoint* joint, double a, double b, double shift) {
    const int32_t frames = motion->bvh_frame_count();
    // A joint the motion values never reached (named after the frame time) has no frames.
    if (frames <= 0 || joint->frames.size() < static_cast<size_t>(frames) + 1) return;
    // Checking the frame count above keeps the modulo from dividing by zero and the frame lookups
    // in range. Returning before the push also keeps the stack balanced.
    const matrix4 m = body_joint_matrix(*joint, matrixStack.back());
    matrixStack.push_back(m);
    for (bvhJoint* child : joint->children) {
        if (style == 1) {
            draw_part_style1(*joint, m);
        } else if (style == 2) {
            draw_part_style2(*joint, m, shift);
        } else if (style == 0) {
            if (!child->children.empty())
                glColor3f(1.0f, 0.1f, 0.1f);
            else
                glColor3f(0.9f, 0.5f, 0.0f);
            // Each bone runs from its joint, so the lines are drawn in the joint's frame.
            glPushMatrix();
            glMultMatrixf(m.m);
            glBegin(GL_LINES);
            glVertex3f(0.0f, 0.0f, 0.0f);
            glVertex3fv(child->offset);
            glEnd();
            glPopMatrix();
        }
        // Joints without children are never entered: they only serve as the end point of their
        // parent's line, which gets the second colour.
        if (!child->children.empty()) body_draw_skeleton(child, a, b, shift);
    }
    matrixStack.pop_back();
}
