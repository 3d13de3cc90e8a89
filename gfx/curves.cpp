// Bezier curves and point helpers.
#include "gfx/curves.h"

#include <cmath>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/tables.h"

namespace {

double fact(int32_t j) {
    if (j >= 0 && j <= 32) return factorial_table[j];
    log_line("under fac!");
    return 0.0;
}

}  // namespace

void factorial_table_init() {
    double f = 1.0;
    for (int j = 0; j <= 32; ++j) {
        if (j > 0) f *= j;
        factorial_table[j] = f;
    }
}

void bezier_eval(int32_t n, const double* points, int32_t count, double* out) {
    if (count <= 0) return;
    const double dt = 1.0 / (count - 1);
    double t = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        double x = 0.0, y = 0.0;
        if (1.0 - t < 0.000005) t = 1.0;
        for (int32_t k = 0; k < n; ++k) {
            const double tk = std::pow(t, k);
            const double uk = std::pow(1.0 - t, n - 1 - k);
            const double a = fact(n - 1), b = fact(k), c = fact(n - 1 - k);
            const double weight = (tk * uk) * (a / (b * c));
            x += weight * points[2 * k];
            y += weight * points[2 * k + 1];
        }
        out[2 * i] = x;
        out[2 * i + 1] = y;
        t += dt;
    }
}

float bezier_quad(float a, float b, float c, float t) {
    const float u = 1.0f - t;
    const float middle = ((2.0f * u) * t) * b;  // the middle term alone in single precision
    return static_cast<float>(double(u) * u * a + double(t) * t * c + middle);
}

void gfx_project(float* x, float* y, float* z, float f) {
    if (static_cast<double>(*z) <= 0.0001) *z = 0.00001f;
    const float cx = static_cast<float>(screen_width / 2), cy = static_cast<float>(screen_height / 2);
    const float px = cx + (*x * f) / *z;
    const float py = cy - (f * *y) / *z;
    *x = px;
    *y = py;
}

void gfx_project_int(int32_t* out_x, int32_t* out_y, float x, float y, float z, float f) {
    const float zz = static_cast<double>(z) <= 0.0001 ? 0.00001f : z;
    const float cx = static_cast<float>(screen_width / 2), cy = static_cast<float>(screen_height / 2);
    *out_x = static_cast<int32_t>(cx + (x * f) / zz);
    *out_y = static_cast<int32_t>(cy - (f * y) / zz);
}

void gfx_rotate2d(float* out_x, float* out_y, float x, float y, float cx, float cy, float angle) {
    const float dx = x - cx, dy = y - cy;
    const double s = std::sin(static_cast<double>(angle)), c = std::cos(static_cast<double>(angle));
    *out_x = static_cast<float>(cx + c * dx - s * dy);
    *out_y = static_cast<float>(cy + s * dx + c * dy);
}

void gfx_rotate3d(float* out_x, float* out_y, float* out_z, float x, float y, float z, float ax, float ay, float az) {
    double s = std::sin(static_cast<double>(ay)), c = std::cos(static_cast<double>(ay));
    const float u = static_cast<float>(x * c - z * s);
    const float t = static_cast<float>(x * s + z * c);
    s = std::sin(static_cast<double>(ax)), c = std::cos(static_cast<double>(ax));
    const float v = static_cast<float>(y * c + t * s);
    *out_z = static_cast<float>(t * c - y * s);
    s = std::sin(static_cast<double>(az)), c = std::cos(static_cast<double>(az));
    *out_x = static_cast<float>(u * c + v * s);
    *out_y = static_cast<float>(v * c - u * s);
}

void gfx_rotate3d_offset(float* out_x, float* out_y, float* out_z, float x, float y, float z, float ox, float oy,
                         float oz, float ax, float ay, float az) {
    gfx_rotate3d(out_x, out_y, out_z, x + ox, y + oy, z + oz, ax, ay, az);
}

void gfx_tri_normal(float* nx, float* ny, float* nz, float x0, float y0, float z0, float x1, float y1, float z1,
                    float x2, float y2, float z2) {
    const float e1x = x1 - x0, e1y = y1 - y0, e1z = z1 - z0;
    const float e2x = x2 - x0, e2y = y2 - y0, e2z = z2 - z0;
    const float cx = e1y * e2z - e2y * e1z;
    const float cy = e1z * e2x - e2z * e1x;
    const float cz = e1x * e2y - e1y * e2x;
    const float length = std::sqrt(cx * cx + cy * cy + cz * cz);
    *nx = cx / length;
    *ny = cy / length;
    *nz = cz / length;
}

int32_t gfx_ramp_int(int32_t x, int32_t x0, int32_t x1, int32_t from, int32_t to) {
    if (x <= x0) return from;
    if (x >= x1) return to;
    // Wide: a ramp over half a minute of milliseconds to 65536 overflows 32 bits; the result
    // lies between from and to.
    const __int128 step = static_cast<__int128>(int64_t{to} - from) * (int64_t{x} - x0) / (int64_t{x1} - x0 + 1);
    return static_cast<int32_t>(from + static_cast<int64_t>(step));
}

float gfx_ramp_float(int32_t x, int32_t x0, int32_t x1, float from, float to) {
    if (x <= x0) return from;
    if (x >= x1) return to;
    return from + ((to - from) * static_cast<float>(int64_t{x} - x0)) / static_cast<float>(int64_t{x1} - x0 + 1);
}
