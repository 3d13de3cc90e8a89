// The 3D framework's small value types: vectors, tagged vectors and three kinds of matrix.
// Pure float arithmetic: no allocation, no state, any thread on values it owns.
#pragma once
#include <cstdint>

struct vector3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;

    vector3() = default;                                        // vec3_zero
    vector3(float ax, float ay, float az) : x(ax), y(ay), z(az) {}  // vec3_make

    void vec3_set(float ax, float ay, float az) { x = ax, y = ay, z = az; }
    vector3& vec3_assign(const vector3& other) { return *this = other; }
    float vec3_length() const;
    float vec3_length_sq() const;
    // Makes the components absolute in place and returns a copy.
    vector3 vec3_abs();
};

vector3 vec3_add(const vector3& a, const vector3& b);
vector3 vec3_sub(const vector3& a, const vector3& b);
vector3 vec3_div(const vector3& a, float s);
vector3 vec3_cross(const vector3& a, const vector3& b);

// A face as vec3_vertex_normal reads it: three vertex indices and the face normal.
struct NormalFace {
    int32_t index[3] = {0, 0, 0};
    vector3 normal;
};
// The unit sum of the normals of the faces that use `vertex` (counted once per use). A vertex
// no face uses gives not-a-number components.
vector3 vec3_vertex_normal(int32_t vertex, int32_t count, const NormalFace* const* faces);

// A vector with a state word: 0 unset, 1 set, 2 set and normalised (or zero).
struct TaggedVec3 {
    int32_t state = 0;
    float x = 0.0f, y = 0.0f, z = 0.0f;

    // State 1 vectors become unit length (or zero below 1e-8) with state 2; others are kept.
    TaggedVec3& tvec_normalise();
};

// Results written into `out` (may alias an operand except for tvec_cross). An unset operand
// gives (1, 0, 0, 0).
void tvec_add(const TaggedVec3& a, const TaggedVec3& b, TaggedVec3& out);
void tvec_sub(const TaggedVec3& a, const TaggedVec3& b, TaggedVec3& out);
void tvec_cross(const TaggedVec3& a, const TaggedVec3& b, TaggedVec3& out);
void tvec_scale(const TaggedVec3& a, const float& s, TaggedVec3& out);  // keeps a's state

struct matrix3;

// 4x4, column-major as OpenGL takes it: element 4c + r is row r, column c; 12..14 translate.
struct matrix4 {
    float m[16] = {};

    void mat4_clear();
    void mat4_identity();
    matrix4& mat4_copy(const matrix4& other);
    // Post-multiplies by a translation (element 15 untouched).
    void mat4_translate(float x, float y, float z);
    void mat4_scale_diagonal(float sx, float sy, float sz);
    // M <- M.R; R turns by -angle about the axis (OpenGL's rotation of -angle).
    void mat4_rotate_x(float angle);
    void mat4_rotate_y(float angle);
    void mat4_rotate_z(float angle);
    // Whole degrees, converted with the constant 3.141593 in double precision.
    void mat4_rotate_x_deg(int32_t degrees);
    void mat4_rotate_y_deg(int32_t degrees);
    void mat4_rotate_z_deg(int32_t degrees);
    // Columns 0..2 <- M times b's upper-left block; column 3 unchanged.
    void mat4_multiply_rotation(matrix4 b);
    void mat4_set_rotation(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                           float a7, float a8);
    vector3 mat4_transform_point(float x, float y, float z) const;
};

matrix4 mat4_add(const matrix4& a, const matrix4& b);
matrix4 mat4_sub(const matrix4& a, const matrix4& b);
matrix4 mat4_scale(const matrix4& a, float s);
matrix4 mat4_div(const matrix4& a, float s);
int mat4_equal(const matrix4& a, const matrix4& b);
matrix4 mat4_add_translation(const matrix4& a, const vector3& v);
matrix4 mat4_add_mat3(const matrix4& a, const matrix3& b);
matrix4 mat4_multiply(const matrix4& a, const matrix4& b);

// 3x3, element 3c + r is row r, column c.
struct matrix3 {
    float m[9] = {};

    void mat3_clear();
    void mat3_identity();
    matrix3& mat3_copy(const matrix3& other);
    void mat3_rotate_x_deg(int32_t degrees);
    void mat3_rotate_y_deg(int32_t degrees);
    void mat3_rotate_z_deg(int32_t degrees);
    // No singular test: a singular matrix gives infinities or not-a-numbers.
    matrix3 mat3_inverse() const;
};

matrix3 mat3_add(const matrix3& a, const matrix3& b);
matrix3 mat3_sub(const matrix3& a, const matrix3& b);
matrix3 mat3_scale(const matrix3& a, float s);
matrix3 mat3_div(const matrix3& a, float s);
int mat3_equal(const matrix3& a, const matrix3& b);

// 4x4 stored row by row (element 4r + c); turns tagged vectors by its upper-left block.
struct RowMatrix4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // rowmat_identity

    RowMatrix4() = default;
    // rowmat_from_euler: the block becomes Rx(a).Ry(b).Rz(c); the other seven elements keep
    // the identity's values.
    RowMatrix4(float a, float b, float c);

    TaggedVec3 rowmat_apply(const TaggedVec3& v) const;  // state 1 whatever v's state
    void rowmat_transpose();
};

void rowmat_add(const RowMatrix4& a, const RowMatrix4& b, RowMatrix4& out);
void rowmat_multiply(const RowMatrix4& a, const RowMatrix4& b, RowMatrix4& out);  // out distinct
void rowmat_scale(const RowMatrix4& m, const float& s, RowMatrix4& out);
// Inverse of src's block into dst (distinct); below |det| 1e-8 dst becomes the identity.
void rowmat_invert3(const RowMatrix4& src, RowMatrix4& dst);
