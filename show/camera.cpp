// The camera and the Euler turn of a tagged vector.
#include "show/camera.h"

#include <cstdio>

// Steers a viewpoint one step at a time and copies the result to worldTransform. Free flight (mode
// 0) and orbit (mode 2) add each turn to the existing transform, while mode 1 keeps running angles
// and rebuilds the rotation from them. camera_reset restores the distance, the angles and the view
// matrices, but leaves transform, orbitCenter and mode alone.
camera::camera() { camera_reset(); }

camera::camera(std::string cameraName, int32_t cameraMode) {
    name = std::move(cameraName);
    mode = cameraMode;
    std::printf("%d\n", cameraMode);
    camera_reset();
}

void camera::camera_reset() {
    distance = 10.0f;
    referenceView.mat4_identity();
    referenceView.m[10] = -1.0f;
    referenceView.mat4_rotate_y_deg(180);
    for (matrix4& slot : viewSlots) {
        slot.mat4_identity();
        slot.m[10] = -1.0f;
    }
    angles = {};
}

namespace {
constexpr double kHalfTurn = 1.5707965;
constexpr double kTurn = 6.283186;

float step_radians(int32_t steps) {
    // Turns come in eighths of a degree and the integer division drops the remainder: 20 gives 2
    // degrees, and 7 gives none.
    return static_cast<float>(static_cast<double>(static_cast<float>(steps / 8)) * 3.141593 / 180.0);
}

float clamp_half_turn(float v) {
    if (static_cast<double>(v) > kHalfTurn) v = static_cast<float>(kHalfTurn);
    if (static_cast<double>(v) < -kHalfTurn) v = static_cast<float>(-kHalfTurn);
    return v;
}
}  // namespace

void camera::camera_update(int32_t turn_x, int32_t turn_y, int32_t turn_z, float move_x, float move_y,
                           float move_z) {
    if (mode == 0) {
        if (turn_x != 0) transform.mat4_rotate_x_deg(-turn_x / 8);
        if (turn_y != 0) transform.mat4_rotate_y_deg(-turn_y / 8);
        if (turn_z != 0) transform.mat4_rotate_z_deg(turn_z / 8);
        transform.mat4_translate(move_x, move_y, move_z);
    } else if (mode == 1) {
        angles.x += step_radians(-turn_x);
        angles.y += step_radians(-turn_y);
        angles.z += step_radians(turn_z);
        // The limit is 1.5707965 radians, so pitch stops at 90 degrees either way.
        angles.x = clamp_half_turn(angles.x);
        while (static_cast<double>(angles.y) > kTurn) angles.y = static_cast<float>(angles.y - kTurn);
        while (angles.y < 0.0f) angles.y = static_cast<float>(angles.y + kTurn);
        angles.z = clamp_half_turn(angles.z);
        const float px = transform.m[12], py = transform.m[13], pz = transform.m[14];
        transform.mat4_identity();
        transform.m[12] = px, transform.m[13] = py, transform.m[14] = pz;
        transform.m[10] = -1.0f;
        // Moving after the yaw but before the pitch keeps the walking direction independent of
        // looking up or down.
        transform.mat4_rotate_y(angles.y);
        transform.mat4_translate(move_x, move_y, move_z);
        transform.mat4_rotate_x(angles.x);
        transform.mat4_rotate_z(angles.z);
    } else if (mode == 2) {
        // Doubling comes before the division, so a turn of 4 already gives one degree here but
        // none in mode 0.
        if (turn_x != 0) transform.mat4_rotate_x_deg(-2 * turn_x / 8);
        if (turn_y != 0) transform.mat4_rotate_y_deg(-2 * turn_y / 8);
        if (turn_z != 0) transform.mat4_rotate_z_deg(2 * turn_z / 8);
        // The position is rebuilt from the centre on each step, then pulled back along the turned
        // z axis.
        transform.m[12] = orbitCenter.x, transform.m[13] = orbitCenter.y, transform.m[14] = orbitCenter.z;
        distance -= move_z;
        transform.mat4_translate(0.0f, 0.0f, -distance);
    }
    worldTransform.mat4_copy(transform);
}

void tvec_rotate_euler(TaggedVec3& v, const double& a, const double& b, const double& c) {
    const RowMatrix4 r(static_cast<float>(a), static_cast<float>(b), static_cast<float>(c));
    v = r.rowmat_apply(v);
}
