// The 3D framework's vectors and matrices.
#include "show/math3d.h"

#include <cmath>
#include <iterator>

// Implements the framework's vector and matrix arithmetic on plain float values. The two
// column-major matrix types share one elementwise helper and one degree converter, and their
// rotations are built as separate matrices and multiplied in on the right. The tagged vectors
// carry a state that each operation checks or sets, and the row-stored matrix works with them.
// Mixing the two storage orders transposes a matrix, so an index formula from one family must not
// be copied into the other.
float vector3::vec3_length() const { return std::sqrt(x * x + y * y + z * z); }
float vector3::vec3_length_sq() const { return x * x + y * y + z * z; }

vector3 vector3::vec3_abs() {
    x = std::fabs(x), y = std::fabs(y), z = std::fabs(z);
    return *this;
}

vector3 vec3_add(const vector3& a, const vector3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
vector3 vec3_sub(const vector3& a, const vector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
vector3 vec3_div(const vector3& a, float s) { return {a.x / s, a.y / s, a.z / s}; }
vector3 vec3_cross(const vector3& a, const vector3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

vector3 vec3_vertex_normal(int32_t vertex, int32_t count, const NormalFace* const* faces) {
    vector3 sum;
    for (int32_t f = 0; f < count; ++f)
        for (int32_t k = 0; k < 3; ++k)
            if (faces[f]->index[k] == vertex) sum = vec3_add(sum, faces[f]->normal);
    // Normals that cancel out, such as (0, 0, 1) and (0, 0, -1), also end in 0/0 here.
    return vec3_div(sum, std::sqrt(sum.x * sum.x + sum.y * sum.y + sum.z * sum.z));
}

TaggedVec3& TaggedVec3::tvec_normalise() {
    // State 2 returns at once, so code that writes new components by hand must set state back to 1
    // before it asks for unit length again.
    if (state != 1) return *this;
    const float length = std::sqrt(x * x + y * y + z * z);
    // The limit keeps a zero vector from being multiplied by an infinite reciprocal. Above it, (3,
    // 0, 4) has length 5 and becomes about (0.6, 0, 0.8).
    if (static_cast<double>(length) < 1e-8) {
        x = y = z = 0.0f;
    } else {
        const float r = 1.0f / length;
        x *= r, y *= r, z *= r;
    }
    state = 2;
    return *this;
}

void tvec_add(const TaggedVec3& a, const TaggedVec3& b, TaggedVec3& out) {
    if (a.state == 0 || b.state == 0) {
        // The result counts as set, so an unset operand does not spread its state through a chain
        // of operations.
        out = {1, 0.0f, 0.0f, 0.0f};
        return;
    }
    // The state drops to 1 even for two unit operands, because their sum is seldom of unit length.
    // The whole value is built before it is stored, so out may be a or b.
    out = {1, a.x + b.x, a.y + b.y, a.z + b.z};
}

void tvec_sub(const TaggedVec3& a, const TaggedVec3& b, TaggedVec3& out) {
    if (a.state == 0 || b.state == 0) {
        out = {1, 0.0f, 0.0f, 0.0f};
        return;
    }
    out = {1, a.x - b.x, a.y - b.y, a.z - b.z};
}

void tvec_cross(const TaggedVec3& a, const TaggedVec3& b, TaggedVec3& out) {
    if (a.state == 0 || b.state == 0) {
        out = {1, 0.0f, 0.0f, 0.0f};
        return;
    }
    out = {1, a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void tvec_scale(const TaggedVec3& a, const float& s, TaggedVec3& out) {
    if (a.state == 0) {
        out = {1, 0.0f, 0.0f, 0.0f};
        return;
    }
    out = {a.state, a.x * s, a.y * s, a.z * s};
}

namespace {

// The rotation of -theta about an axis (0 x, 1 y, 2 z) as a 4x4 column-major matrix.
matrix4 rotation4(int axis, float s, float c) {
    matrix4 r;
    r.mat4_identity();
    // With s = 1 and c = 0 the y axis, column 1, becomes (0, 0, -1): a quarter turn in the
    // negative sense. The signs of all three axes follow this sense and must change together.
    if (axis == 0) r.m[5] = c, r.m[6] = -s, r.m[9] = s, r.m[10] = c;
    if (axis == 1) r.m[0] = c, r.m[2] = s, r.m[8] = -s, r.m[10] = c;
    if (axis == 2) r.m[0] = c, r.m[1] = -s, r.m[4] = s, r.m[5] = c;
    return r;
}

// The same turns as rotation4 in nine elements. Row 2 of column 1 is m[6] there and m[5] here,
// since a column is three elements long.
matrix3 rotation3(int axis, float s, float c) {
    matrix3 r;
    r.mat3_identity();
    if (axis == 0) r.m[4] = c, r.m[5] = -s, r.m[7] = s, r.m[8] = c;
    if (axis == 1) r.m[0] = c, r.m[2] = s, r.m[6] = -s, r.m[8] = c;
    if (axis == 2) r.m[0] = c, r.m[1] = -s, r.m[3] = s, r.m[4] = c;
    return r;
}

// rotation4 or rotation3 by whole degrees: the integer through float and double, times the
// six-decimal pi.
template <class M>
M degree_rotation(M (*rotation)(int, float, float), int axis, int32_t degrees) {
    // The rounded constant means quarter and half turns are not exact: 180 degrees gives a sine of
    // about -3.5e-7 instead of 0.
    const double theta = static_cast<double>(static_cast<float>(degrees)) * 3.141593 / 180.0;
    return rotation(axis, static_cast<float>(std::sin(theta)), static_cast<float>(std::cos(theta)));
}

// Element by element over two matrices of one kind.
template <class M, class F>
M elementwise(const M& a, const M& b, F f) {
    // The operations with one matrix and a number pass the same matrix twice and ignore the second
    // value.
    M out;
    for (size_t i = 0; i < std::size(a.m); ++i) out.m[i] = f(a.m[i], b.m[i]);
    return out;
}

matrix3 mat3_multiply(const matrix3& a, const matrix3& b) {
    matrix3 out;
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            float sum = 0.0f;
            // Row r of a meets column c of b. The sums go into a separate matrix, so callers can
            // assign the product back to an operand.
            for (int k = 0; k < 3; ++k) sum += a.m[3 * k + r] * b.m[3 * c + k];
            out.m[3 * c + r] = sum;
        }
    return out;
}

}  // namespace

void matrix4::mat4_clear() {
    for (float& v : m) v = 0.0f;
}

void matrix4::mat4_identity() {
    mat4_clear();
    m[0] = m[5] = m[10] = m[15] = 1.0f;
}

matrix4& matrix4::mat4_copy(const matrix4& other) { return *this = other; }

void matrix4::mat4_translate(float x, float y, float z) {
    // The offset passes through the first three columns, so it is measured along the matrix's own
    // axes: with m[0] = 2, moving x by 3 raises m[12] by 6. Those columns are only read, so the
    // update can run in place.
    m[12] += m[0] * x + m[4] * y + m[8] * z;
    m[13] += m[1] * x + m[5] * y + m[9] * z;
    m[14] += m[2] * x + m[6] * y + m[10] * z;
}

// This equals scaling along the matrix's own axes only while the other elements of the upper-left
// block are zero.
void matrix4::mat4_scale_diagonal(float sx, float sy, float sz) {
    m[0] *= sx;
    m[5] *= sy;
    m[10] *= sz;
}

// The new turn is the right-hand factor, so it acts on a point before everything the matrix
// already held. Calling the x turn and then the y turn therefore applies y to the point first.
void matrix4::mat4_rotate_x(float angle) { *this = mat4_multiply(*this, rotation4(0, std::sin(angle), std::cos(angle))); }
void matrix4::mat4_rotate_y(float angle) { *this = mat4_multiply(*this, rotation4(1, std::sin(angle), std::cos(angle))); }
void matrix4::mat4_rotate_z(float angle) { *this = mat4_multiply(*this, rotation4(2, std::sin(angle), std::cos(angle))); }

void matrix4::mat4_rotate_x_deg(int32_t degrees) {
    *this = mat4_multiply(*this, degree_rotation(rotation4, 0, degrees));
}
void matrix4::mat4_rotate_y_deg(int32_t degrees) {
    *this = mat4_multiply(*this, degree_rotation(rotation4, 1, degrees));
}
void matrix4::mat4_rotate_z_deg(int32_t degrees) {
    *this = mat4_multiply(*this, degree_rotation(rotation4, 2, degrees));
}

void matrix4::mat4_multiply_rotation(matrix4 b) {
    // Each new column mixes all three old ones, so without this copy column 1 would be computed
    // from an already replaced column 0.
    const matrix4 old = *this;
    for (int c = 0; c < 3; ++c)
        for (int r = 0; r < 4; ++r) {
            float sum = 0.0f;
            // k stops at 2, which leaves b's bottom row and translation out of the product.
            for (int k = 0; k < 3; ++k) sum += old.m[4 * k + r] * b.m[4 * c + k];
            m[4 * c + r] = sum;
        }
}

void matrix4::mat4_set_rotation(float a0, float a1, float a2, float a3, float a4, float a5, float a6,
                                float a7, float a8) {
    // The arguments arrive column by column: a0 to a2 are where the x axis goes. The translation
    // and the bottom row keep their values.
    m[0] = a0, m[1] = a1, m[2] = a2;
    m[4] = a3, m[5] = a4, m[6] = a5;
    m[8] = a6, m[9] = a7, m[10] = a8;
}

vector3 matrix4::mat4_transform_point(float x, float y, float z) const {
    // The point is taken with w = 1 and row 3 is not evaluated, so there is no perspective
    // division.
    return {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
            m[2] * x + m[6] * y + m[10] * z + m[14]};
}

matrix4 mat4_add(const matrix4& a, const matrix4& b) { return elementwise(a, b, [](float x, float y) { return x + y; }); }

matrix4 mat4_sub(const matrix4& a, const matrix4& b) { return elementwise(a, b, [](float x, float y) { return x - y; }); }

matrix4 mat4_scale(const matrix4& a, float s) { return elementwise(a, a, [s](float x, float) { return x * s; }); }

matrix4 mat4_div(const matrix4& a, float s) { return elementwise(a, a, [s](float x, float) { return x / s; }); }

// The comparison is exact, with no tolerance. 0 and -0 count as equal, while a matrix holding a
// not-a-number differs even from itself.
int mat4_equal(const matrix4& a, const matrix4& b) {
    for (int i = 0; i < 16; ++i)
        if (!(a.m[i] == b.m[i])) return 0;
    return 1;
}

matrix4 mat4_add_translation(const matrix4& a, const vector3& v) {
    matrix4 out = a;
    // Unlike mat4_translate, v is added as it stands, so the move runs along the outer axes
    // whatever rotation or scale a holds.
    out.m[12] += v.x, out.m[13] += v.y, out.m[14] += v.z;
    return out;
}

matrix4 mat4_add_mat3(const matrix4& a, const matrix3& b) {
    matrix4 out = a;
    // Only the stride differs between the two layouts: b.m[5] is added to out.m[6], both row 2 of
    // column 1.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) out.m[4 * c + r] += b.m[3 * c + r];
    return out;
}

matrix4 mat4_multiply(const matrix4& a, const matrix4& b) {
    matrix4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            // The product applies b to a point first and a second.
            for (int k = 0; k < 4; ++k) sum += a.m[4 * k + r] * b.m[4 * c + k];
            out.m[4 * c + r] = sum;
        }
    return out;
}

void matrix3::mat3_clear() {
    for (float& v : m) v = 0.0f;
}

void matrix3::mat3_identity() {
    mat3_clear();
    m[0] = m[4] = m[8] = 1.0f;
}

matrix3& matrix3::mat3_copy(const matrix3& other) { return *this = other; }

void matrix3::mat3_rotate_x_deg(int32_t degrees) {
    *this = mat3_multiply(*this, degree_rotation(rotation3, 0, degrees));
}
void matrix3::mat3_rotate_y_deg(int32_t degrees) {
    *this = mat3_multiply(*this, degree_rotation(rotation3, 1, degrees));
}
void matrix3::mat3_rotate_z_deg(int32_t degrees) {
    *this = mat3_multiply(*this, degree_rotation(rotation3, 2, degrees));
}

matrix3 matrix3::mat3_inverse() const {
    const float* a = m;
    const float det = a[0] * (a[4] * a[8] - a[5] * a[7]) - a[3] * (a[1] * a[8] - a[2] * a[7]) +
                      a[6] * (a[1] * a[5] - a[2] * a[4]);
    // The adjugate is listed in m's own element order, so dividing by det is all that remains. For
    // the diagonal 2, 4, 5 det is 40 and the diagonal entries 20, 10, 8 become 0.5, 0.25, 0.2.
    const float adj[9] = {a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                          a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                          a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]};
    matrix3 out;
    for (int i = 0; i < 9; ++i) out.m[i] = adj[i] / det;
    return out;
}

matrix3 mat3_add(const matrix3& a, const matrix3& b) { return elementwise(a, b, [](float x, float y) { return x + y; }); }

matrix3 mat3_sub(const matrix3& a, const matrix3& b) { return elementwise(a, b, [](float x, float y) { return x - y; }); }

matrix3 mat3_scale(const matrix3& a, float s) { return elementwise(a, a, [s](float x, float) { return x * s; }); }

matrix3 mat3_div(const matrix3& a, float s) { return elementwise(a, a, [s](float x, float) { return x / s; }); }

int mat3_equal(const matrix3& a, const matrix3& b) {
    for (int i = 0; i < 9; ++i)
        if (!(a.m[i] == b.m[i])) return 0;
    return 1;
}

RowMatrix4::RowMatrix4(float a, float b, float c) {
    const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b);
    const float sc = std::sin(c), cc = std::cos(c);
    // These are turns in the positive sense, opposite to matrix4's: with b = c = 0 the y axis goes
    // to (0, cos a, sin a). Rz, the right-hand factor, acts on a vector first.
    m[0] = cb * cc, m[1] = -cb * sc, m[2] = sb;
    m[4] = sa * sb * cc + ca * sc, m[5] = ca * cc - sa * sb * sc, m[6] = -sa * cb;
    m[8] = sa * sc - ca * sb * cc, m[9] = sa * cc + ca * sb * sc, m[10] = ca * cb;
}

TaggedVec3 RowMatrix4::rowmat_apply(const TaggedVec3& v) const {
    // Elements 3, 7 and 11 are not read, so a translation kept there does not move the vector.
    return {1, m[0] * v.x + m[1] * v.y + m[2] * v.z, m[4] * v.x + m[5] * v.y + m[6] * v.z,
            m[8] * v.x + m[9] * v.y + m[10] * v.z};
}

void RowMatrix4::rowmat_transpose() {
    // Each pair is 4r + c and 4c + r for r < c, as 6 and 9 for row 1, column 2. A pair listed
    // twice would be swapped back.
    static constexpr int pairs[6][2] = {{1, 4}, {2, 8}, {3, 12}, {6, 9}, {7, 13}, {11, 14}};
    for (const auto& p : pairs) {
        const float t = m[p[0]];
        m[p[0]] = m[p[1]];
        m[p[1]] = t;
    }
}

void rowmat_add(const RowMatrix4& a, const RowMatrix4& b, RowMatrix4& out) {
    for (int i = 0; i < 16; ++i) out.m[i] = a.m[i] + b.m[i];
}

void rowmat_multiply(const RowMatrix4& a, const RowMatrix4& b, RowMatrix4& out) {
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0.0f;
            // Later rows still read the first rows of b after out's row 0 is written, which is why
            // out must be another object.
            for (int k = 0; k < 4; ++k) sum += a.m[4 * r + k] * b.m[4 * k + c];
            out.m[4 * r + c] = sum;
        }
}

void rowmat_scale(const RowMatrix4& m, const float& s, RowMatrix4& out) {
    for (int i = 0; i < 16; ++i) out.m[i] = s * m.m[i];
}

void rowmat_invert3(const RowMatrix4& src, RowMatrix4& dst) {
    const float a = src.m[0], b = src.m[1], c = src.m[2];
    const float d = src.m[4], e = src.m[5], f = src.m[6];
    const float g = src.m[8], h = src.m[9], i = src.m[10];
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // The limit applies to the determinant, so size counts as well as shape: a uniform scale of
    // 0.002 has det 8e-9 and yields the identity.
    if (std::fabs(static_cast<double>(det)) < 1e-8) {
        dst = RowMatrix4();
        return;
    }
    // Cofactors are stored transposed: dst.m[1] holds the cofactor of d, which sits at src.m[4].
    dst.m[0] = e * i - f * h, dst.m[1] = c * h - b * i, dst.m[2] = b * f - c * e;
    dst.m[4] = f * g - d * i, dst.m[5] = a * i - c * g, dst.m[6] = c * d - a * f;
    dst.m[8] = d * h - e * g, dst.m[9] = b * g - a * h, dst.m[10] = a * e - b * d;
    const float r = 1.0f / det;
    for (float& v : dst.m) v *= r;
}
