// Movable objects and the light.
#include "show/movable.h"

#include "platform/gl.h"

// Maintains an object's bounding box in its own frame and in the world, draws either as lines, and
// drives a GL light placed by the same model matrix. The local corners come from a point list and
// are then carried through worldTransform, so both must be filled before the world box is updated.
// Until worldTransform is set, its zeros collapse that box to the origin.
movable::movable() {
    transform.mat4_identity();
    transform.m[10] = -1.0f;
}

void movable_box_corners(const vector3& lo, const vector3& hi, vector3 out[8]) {
    // Corners 0 to 3 go round the lo.x face and 4 to 7 repeat that round at hi.x. draw_box_lines
    // depends on corner i + 4 facing corner i.
    out[0] = {lo.x, lo.y, lo.z}, out[1] = {lo.x, lo.y, hi.z};
    out[2] = {lo.x, hi.y, hi.z}, out[3] = {lo.x, hi.y, lo.z};
    out[4] = {hi.x, lo.y, lo.z}, out[5] = {hi.x, lo.y, hi.z};
    out[6] = {hi.x, hi.y, hi.z}, out[7] = {hi.x, hi.y, lo.z};
}

void movable_bounds_of(movable& object, const std::vector<vector3>& points) {
    if (points.empty()) return;
    vector3 lo = points[0], hi = points[0];
    for (const vector3& v : points) {
        if (v.x < lo.x) lo.x = v.x;
        if (v.y < lo.y) lo.y = v.y;
        if (v.z < lo.z) lo.z = v.z;
        if (v.x > hi.x) hi.x = v.x;
        if (v.y > hi.y) hi.y = v.y;
        if (v.z > hi.z) hi.z = v.z;
    }
    // From lo 1 to hi 5 on an axis gives center 3 and half size 2.
    object.center = vec3_div(vec3_add(lo, hi), 2.0f);
    object.halfSize = vec3_sub(hi, object.center);
    movable_box_corners(lo, hi, object.corners);
}

void movable::movable_update_world_bounds() {
    // The old center must be saved before the new one overwrites it below.
    prevWorldCenter = worldCenter;
    vector3 lo, hi;
    // A rotation can make any corner the extreme one, so all eight are transformed. The result is
    // aligned to the world axes: a square of half size 1 turned by 45 degrees gets half size about
    // 1.414.
    for (int i = 0; i < 8; ++i) {
        const vector3 p = worldTransform.mat4_transform_point(corners[i].x, corners[i].y, corners[i].z);
        if (i == 0) {
            lo = hi = p;
            continue;
        }
        if (p.x > hi.x) hi.x = p.x;
        if (p.x < lo.x) lo.x = p.x;
        if (p.y > hi.y) hi.y = p.y;
        if (p.y < lo.y) lo.y = p.y;
        if (p.z > hi.z) hi.z = p.z;
        if (p.z < lo.z) lo.z = p.z;
    }
    worldCenter = vec3_div(vec3_add(lo, hi), 2.0f);
    worldHalfSize = vec3_sub(hi, worldCenter);
    movable_box_corners(lo, hi, worldCorners);
}

namespace {
void draw_box_lines(const vector3* c) {
    for (int i = 0; i < 4; ++i) {
        glBegin(GL_LINES);
        // GL reads three floats from this address, so x, y and z must stay adjacent and in this
        // order in vector3.
        glVertex3fv(&c[i].x);
        glVertex3fv(&c[i + 4].x);
        glEnd();
    }
    // Two rings of four edges join the four edges above to make twelve.
    for (int loop = 0; loop < 2; ++loop) {
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < 4; ++i) glVertex3fv(&c[4 * loop + i].x);
        glEnd();
    }
}
}  // namespace

void movable::movable_draw_world_box() const {
    glPushMatrix();
    glDisable(GL_LIGHTING);
    if (highlighted)
        glColor3f(0.7f, 0.3f, 0.4f);
    else
        glColor3f(0.4f, 0.3f, 0.7f);
    draw_box_lines(worldCorners);
    glEnable(GL_LIGHTING);
    glPopMatrix();
}

void movable::movable_draw_local_box() const {
    glDisable(GL_LIGHTING);
    if (highlighted)
        glColor3f(0.9f, 0.3f, 0.2f);
    else
        glColor3f(0.2f, 0.4f, 0.2f);
    // These corners are in the object's frame, so its placement must already be in the current
    // modelview matrix.
    draw_box_lines(corners);
    glEnable(GL_LIGHTING);
}

light::light(int32_t tag_, uint32_t lightId_, float outerRadius, float innerRadius, float intensity_)
    : tag(tag_),
      outerRadius2(outerRadius * outerRadius),
      innerRadius2(innerRadius * innerRadius),
      intensity(intensity_),
      lightId(lightId_) {
    if (id_in_range()) {
        glEnable(lightId);
        send(ambient, diffuse, specular);
    }
}

light::~light() { glDisable(lightId); }

void light::send(const float* amb, const float* dif, const float* spe) const {
    // GL transforms this position by the modelview matrix current at the call, so the same light
    // lands elsewhere under another matrix.
    const float position[4] = {transform.m[12], transform.m[13], transform.m[14], 1.0f};
    glLightfv(lightId, GL_POSITION, position);
    glLightfv(lightId, GL_AMBIENT, amb);
    glLightfv(lightId, GL_DIFFUSE, dif);
    glLightfv(lightId, GL_SPECULAR, spe);
}

void light::light_apply() {
    glPushMatrix();
    glEnable(GL_LIGHTING);
    if (id_in_range()) {
        glEnable(lightId);
        send(ambient, diffuse, specular);
    }
    glDisable(GL_LIGHTING);
    glPopMatrix();
}

float light::light_factor(float d2) const {
    // A zero outer radius turns attenuation off, and intensity is then ignored too.
    if (outerRadius2 == 0.0f) return 1.0f;
    if (d2 < innerRadius2) return intensity;
    // The fall is linear in squared distance. Radii 10 and 5 at distance 8 give (100 - 64) / 75 =
    // 0.48 of intensity. Getting here means innerRadius2 <= d2 < outerRadius2, so the divisor is
    // positive.
    if (d2 < outerRadius2) return (outerRadius2 - d2) * intensity / (outerRadius2 - innerRadius2);
    return 0.0f;
}

void light::light_apply_at(vector3 point) {
    glPushMatrix();
    const vector3 d = vec3_sub(vector3(transform.m[12], transform.m[13], transform.m[14]), point);
    const float f = light_factor(d.vec3_length_sq());
    float amb[4], dif[4], spe[4];
    for (int i = 0; i < 3; ++i) amb[i] = ambient[i] * f, dif[i] = diffuse[i] * f, spe[i] = specular[i] * f;
    // Alpha is passed on without attenuation.
    amb[3] = ambient[3], dif[3] = diffuse[3], spe[3] = specular[3];
    if (id_in_range()) {
        glEnable(lightId);
        send(amb, dif, spe);
    }
    glPopMatrix();
}
