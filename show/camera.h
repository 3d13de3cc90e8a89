// The framework's viewpoint: a movable steered in free flight, first-person angles or orbit.
#pragma once
#include <cstdint>
#include <string>

#include "show/movable.h"

class camera : public movable {
public:
    camera();  // mode 0 (free flight)
    // Writes the mode and a line end to standard output.
    camera(std::string cameraName, int32_t cameraMode);

    void camera_reset();
    // One step by the mode; then worldTransform becomes a copy of transform.
    void camera_update(int32_t turn_x, int32_t turn_y, int32_t turn_z, float move_x, float move_y,
                       float move_z);

    float distance = 0.0f;  // orbit distance of mode 2
    matrix4 viewSlots[20];
    matrix4 referenceView;
    vector3 orbitCenter;
    vector3 angles;  // pitch, yaw, roll of mode 1 (radians)
    int32_t mode = 0;
};

// Turns v in place by Rx(a).Ry(b).Rz(c); the state becomes 1.
void tvec_rotate_euler(TaggedVec3& v, const double& a, const double& b, const double& c);
