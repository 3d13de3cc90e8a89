// Positioned objects of the 3D framework (model matrix, local and world boxes) and the
// fixed-function light. Thread: drawing and light calls need the GL context's thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "show/math3d.h"

class movable {
public:
    movable();
    virtual ~movable() = default;
    virtual void draw() {}
    virtual void advance() {}
    virtual void calcBounds() {}

    // World box from the local corners through worldTransform.
    void movable_update_world_bounds();
    // Both draw their box as lines and leave GL_LIGHTING enabled.
    void movable_draw_world_box() const;
    void movable_draw_local_box() const;

    matrix4 transform;       // model matrix; identity with element 10 = -1 after construction
    matrix4 worldTransform;  // applied to the local box; all zero after construction
    std::string name;
    bool showBounds = false;
    bool highlighted = false;
    vector3 center, halfSize;  // local box
    vector3 corners[8];
    vector3 prevWorldCenter;
    vector3 worldCenter, worldHalfSize;
    vector3 worldCorners[8];
};

// The eight corners of the box from lo to hi in the framework's corner order.
void movable_box_corners(const vector3& lo, const vector3& hi, vector3 out[8]);
// The local box (center, halfSize, corners) over the points: min and max by strict
// comparisons from the first point. No points: the box is left as it was.
void movable_bounds_of(movable& object, const std::vector<vector3>& points);

// One GL fixed-function light at its object's position (always a positional light).
class light : public movable {
public:
    // light_init: ids outside GL_LIGHT0..GL_LIGHT7 make no light calls.
    light(int32_t tag, uint32_t lightId, float outerRadius, float innerRadius, float intensity);
    ~light() override;  // light_delete: disables lightId whatever it is
    void draw() override { light_apply(); }

    void light_apply();
    // Sets the light for one lit point with colours attenuated by its squared distance.
    void light_apply_at(vector3 point);
    // The attenuation factor at squared distance d2 (1 when attenuation is off).
    float light_factor(float d2) const;

    int32_t tag;
    float outerRadius2, innerRadius2, intensity;
    float ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    float diffuse[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    float specular[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    uint32_t lightId;

private:
    bool id_in_range() const { return lightId - 0x4000u <= 7u; }
    void send(const float* amb, const float* dif, const float* spe) const;
};
