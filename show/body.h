// A figure animated by motion capture: draws its joint tree with the numbered objects of a
// text mesh (two layouts) or as lines. Drawing needs the GL context's thread.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "show/bvh.h"
#include "show/movable.h"

struct TextMesh;

class body : public movable {
public:
    // Throws fileNotFound when the BVH file or a part's model cannot be opened.
    explicit body(std::string fileName);
    void advance() override { body_advance_frame(); }

    void body_advance_frame();
    // Only `shift` has an effect (it moves the arm parts of style 2). A motion without frames
    // draws nothing.
    void body_draw(TextMesh* withMesh, double a, double b, double shift);
    void body_draw_skeleton(bvhJoint* joint, double a, double b, double shift);
    // The joint's matrix at the current frame, blended between two motion frames, given the
    // parent's matrix (what body_draw_skeleton pushes).
    matrix4 body_joint_matrix(const bvhJoint& joint, const matrix4& parent) const;

    std::vector<matrix4> matrixStack;  // holds one identity between drawings
    float frame = 1.0f;
    TextMesh* mesh = nullptr;
    int32_t lowerHead = 0;
    int32_t style = 1;  // 0 lines, 1 lit parts, 2 parts in the second layout
    std::unique_ptr<bvhMotion> motion;

private:
    void draw_part_style1(const bvhJoint& joint, const matrix4& m);
    void draw_part_style2(const bvhJoint& joint, const matrix4& m, double shift);
};

// One row of a style's part table: translations in order, a uniform scale (0: none) and the
// mesh object.
struct BodyPartRow {
    const char* joint;
    int32_t translations;
    float t[2][3];
    float scale;
    int32_t object;
};
extern const BodyPartRow body_style1_parts[18];
extern const BodyPartRow body_style2_parts[19];
