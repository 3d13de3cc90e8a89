// 3D sphere: polar tables built once, a relief pushed along the rays per frame.
#include <algorithm>
#include <cmath>

#include "core/engine.h"
#include "core/memory.h"
#include "core/text.h"
#include "kernels/kernels.h"
#include "kernels/sphere.h"

namespace {

constexpr int32_t RAYS = 512, SAMPLES = 512, HALF_RAYS = 256, HALF_SAMPLES = 256;
constexpr int32_t HALF_W = 320, HALF_H = 240;
constexpr double PI = 3.141592653;

struct SphereTables {
    int32_t width = 0, height = 0;  // the screen the tables were built for; 0: none
    int32_t* angle = nullptr;       // width * height: ray base (direction * 512)
    int32_t* distance = nullptr;    // width * height
    int32_t* ray = nullptr;         // RAYS * SAMPLES pixel indices, -1 outside
    int32_t length[RAYS] = {};
    int32_t* half_angle = nullptr;  // HALF_W * HALF_H: ray base (direction * 256)
    int32_t* half_distance = nullptr;
    int32_t* half_ray = nullptr;  // HALF_RAYS * HALF_SAMPLES indices into a 640-wide frame
    int32_t half_length[HALF_RAYS] = {};
    int32_t* displacement[FRAME_CHANNEL_COUNT] = {};  // RAYS * SAMPLES each
    // Per channel, each ray's answer for every distance a pixel has: the sample reached, -1 none.
    int32_t stride = 0, half_stride = 0;  // the largest distance + 1, full and half
    int16_t* answer[FRAME_CHANNEL_COUNT] = {};       // RAYS * stride each
    int16_t* half_answer[FRAME_CHANNEL_COUNT] = {};  // HALF_RAYS * half_stride each
};
SphereTables sphere;

size_t full_bytes() { return size_t(sphere.width) * size_t(sphere.height) * 4; }
constexpr size_t HALF_BYTES = size_t(HALF_W) * HALF_H * 4;
constexpr size_t RAY_BYTES = size_t(RAYS) * SAMPLES * 4;
constexpr size_t HALF_RAY_BYTES = size_t(HALF_RAYS) * HALF_SAMPLES * 4;
size_t answer_bytes() { return size_t(RAYS) * size_t(sphere.stride) * 2; }
size_t half_answer_bytes() { return size_t(HALF_RAYS) * size_t(sphere.half_stride) * 2; }

int32_t polar_distance(int32_t cx, int32_t cy, int32_t x, int32_t y) {
    const float dx = float(cx - x), dy = float(cy - y);
    return int32_t(std::sqrt(double(dx * dx + dy * dy)));
}

void fill_rays(int32_t* ray, int32_t* length, int32_t rays, int32_t samples, double step, double cx, double cy,
               int32_t w, int32_t h, int32_t pitch) {
    for (int32_t d = 0; d < rays; ++d) {
        const double a = 2 * PI * d / double(rays - 1);
        length[d] = samples;
        for (int32_t r = 0; r < samples; ++r) {
            const int32_t x = int32_t(std::cos(a) * step * r + cx), y = int32_t(std::sin(a) * step * r + cy);
            const bool inside = x >= 0 && x < w && y >= 0 && y < h;
            ray[d * samples + r] = inside ? x + y * pitch : -1;
            if (!inside && length[d] == samples) length[d] = r;
        }
    }
}

// Step 1: every sample of every ray pushed outward by its relief.
void displace(const uint32_t* src, const int32_t* ray, const int32_t* length, int32_t rays, int32_t samples,
              int32_t* disp, int32_t a, const uint8_t* v, const uint8_t* s) {
    for (int32_t d = 0; d < rays; ++d)
        for (int32_t r = 0; r < length[d]; ++r) {
            const uint32_t p = src[ray[d * samples + r]];
            const int32_t k = v[(p & 255) + (p >> 8 & 255) + (p >> 16 & 255)];
            disp[d * samples + r] = r + s[r] * k / (a - k);
        }
}

// Step 2: the first sample of the pixel's ray whose displaced distance reaches the pixel's.
// The search ends at the ray's length: samples beyond it lie outside the frame, and their
// entries may hold the other resolution's values.
inline int32_t reached(const int32_t* disp, const int32_t* length, int32_t base, int32_t dist, int32_t samples) {
    const int32_t end = length[base / samples];
    for (int32_t j = dist >> 1; j < end; ++j)
        if (disp[base + j] >= dist) return base + j;
    return -1;
}

// Step 2 for every distance of every ray at once. The sample reached never moves inward as the
// distance grows (a sample that reaches d + 1 lies past (d + 1) / 2 and reaches d too), so one
// walk along the ray answers all distances: the same samples `reached` finds.
void answer_rays(const int32_t* disp, const int32_t* length, int32_t rays, int32_t samples, int16_t* answer,
                 int32_t stride) {
    for (int32_t d = 0; d < rays; ++d) {
        const int32_t* along = disp + d * samples;
        int16_t* out = answer + size_t(d) * size_t(stride);
        const int32_t end = length[d];
        int32_t j = 0;
        for (int32_t dist = 0; dist < stride; ++dist) {
            j = std::max(j, dist >> 1);
            while (j < end && along[j] < dist) ++j;
            out[dist] = int16_t(j < end ? j : -1);
        }
    }
}

int32_t largest(const int32_t* values, size_t n) {
    int32_t top = 0;
    for (size_t i = 0; i < n; ++i) top = std::max(top, values[i]);
    return top;
}

}  // namespace

void pe_3dsphere_tables_free() {
    const size_t full = full_bytes();
    free_mem(sphere.angle, full, true);
    free_mem(sphere.distance, full, true);
    free_mem(sphere.ray, RAY_BYTES, true);
    free_mem(sphere.half_angle, HALF_BYTES, true);
    free_mem(sphere.half_distance, HALF_BYTES, true);
    free_mem(sphere.half_ray, HALF_RAY_BYTES, true);
    for (int32_t* d : sphere.displacement) free_mem(d, RAY_BYTES, true);
    for (int16_t* a : sphere.answer) free_mem(a, answer_bytes(), true);
    for (int16_t* a : sphere.half_answer) free_mem(a, half_answer_bytes(), true);
    sphere = SphereTables{};
}

bool pe_3dsphere_tables_init() {
    pe_3dsphere_tables_free();
    const int32_t w = screen_width, h = screen_height;
    if (w <= 0 || h <= 0) return false;
    sphere.width = w, sphere.height = h;
    bool ok = alloc_mem(&sphere.angle, full_bytes(), true) && alloc_mem(&sphere.distance, full_bytes(), true) &&
              alloc_mem(&sphere.half_angle, HALF_BYTES, true) && alloc_mem(&sphere.half_distance, HALF_BYTES, true) &&
              alloc_mem(&sphere.ray, RAY_BYTES, true) && alloc_mem(&sphere.half_ray, HALF_RAY_BYTES, true);
    for (int32_t*& d : sphere.displacement) ok = ok && alloc_mem(&d, RAY_BYTES, true);
    if (!ok) {
        pe_3dsphere_tables_free();
        return false;
    }
    const int32_t cx = w >> 1, cy = h >> 1;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const size_t q = size_t(y) * size_t(w) + size_t(x);
            sphere.angle[q] = (angle512(cx, cy, x, y) & 511) * SAMPLES;
            sphere.distance[q] = polar_distance(cx, cy, x, y);
        }
    for (int32_t y = 0; y < HALF_H; ++y)
        for (int32_t x = 0; x < HALF_W; ++x) {
            sphere.half_angle[y * HALF_W + x] = (angle512(160, 120, x, y) & 510) * 128;
            sphere.half_distance[y * HALF_W + x] = polar_distance(160, 120, x, y);
        }
    fill_rays(sphere.ray, sphere.length, RAYS, SAMPLES, 1.0, cx, cy, w, h, w);
    fill_rays(sphere.half_ray, sphere.half_length, HALF_RAYS, HALF_SAMPLES, 2.0, 320.0, 240.0, 640, 480, 640);
    sphere.stride = largest(sphere.distance, size_t(w) * size_t(h)) + 1;
    sphere.half_stride = largest(sphere.half_distance, size_t(HALF_W) * HALF_H) + 1;
    for (int16_t*& a : sphere.answer) ok = ok && alloc_mem(&a, answer_bytes(), true);
    for (int16_t*& a : sphere.half_answer) ok = ok && alloc_mem(&a, half_answer_bytes(), true);
    if (!ok) {
        pe_3dsphere_tables_free();
        return false;
    }
    return true;
}

namespace {
// The sample a pixel's ray reaches, from the walk's answers (the same index `reached` finds).
inline int32_t walked(const int16_t* answer, int32_t stride, int32_t base, int32_t dist, int32_t samples) {
    const int32_t j = answer[(base / samples) * stride + dist];
    return j >= 0 ? base + j : -1;
}

// Walk: every ray's answers found at once; otherwise each pixel searches its ray alone.
template <bool Walk>
void sphere_pass(uint32_t** frame, int32_t channel, int32_t level, int32_t type, bool half_res) {
    if (level < 1 || level > 255 || !pe_usual_form_ready(frame, channel) || !sphere.angle ||
        sphere.width != screen_width || sphere.height != screen_height)
        return;
    const int32_t a = level;
    uint8_t v[768], s[512];
    for (int32_t k = 0; k < 768; ++k) v[k] = uint8_t((a - 1) * (type == 1 ? 767 - k : k) / 767);
    for (int32_t j = 0; j < 512; ++j) s[j] = uint8_t(a * j / 511);
    const uint32_t* src = *frame;
    uint32_t* out = frame_scratch[channel];
    int32_t* disp = sphere.displacement[channel];
    const int32_t w = screen_width, h = screen_height;
    if (half_res && w == 640 && h == 480) {
        displace(src, sphere.half_ray, sphere.half_length, HALF_RAYS, HALF_SAMPLES, disp, a, v, s);
        const int16_t* answer = sphere.half_answer[channel];
        if (Walk) answer_rays(disp, sphere.half_length, HALF_RAYS, HALF_SAMPLES, sphere.half_answer[channel], sphere.half_stride);
        for (int32_t y = 0; y < HALF_H; ++y)
            for (int32_t x = 0; x < HALF_W; ++x) {
                const int32_t base = sphere.half_angle[y * HALF_W + x], dist = sphere.half_distance[y * HALF_W + x];
                const int32_t at = Walk ? walked(answer, sphere.half_stride, base, dist, HALF_SAMPLES)
                                        : reached(disp, sphere.half_length, base, dist, HALF_SAMPLES);
                uint32_t* block = out + size_t(2 * y) * 640 + size_t(2 * x);
                const uint32_t* in = src + size_t(2 * y) * 640 + size_t(2 * x);
                // Unreached blocks show the input, never an older frame.
                if (at >= 0) block[0] = block[1] = block[640] = block[641] = src[sphere.half_ray[at]];
                else block[0] = in[0], block[1] = in[1], block[640] = in[640], block[641] = in[641];
            }
    } else {
        displace(src, sphere.ray, sphere.length, RAYS, SAMPLES, disp, a, v, s);
        const int16_t* answer = sphere.answer[channel];
        if (Walk) answer_rays(disp, sphere.length, RAYS, SAMPLES, sphere.answer[channel], sphere.stride);
        const size_t n = size_t(w) * size_t(h);
        for (size_t q = 0; q < n; ++q) {
            const int32_t base = sphere.angle[q], dist = sphere.distance[q];
            const int32_t at = Walk ? walked(answer, sphere.stride, base, dist, SAMPLES)
                                    : reached(disp, sphere.length, base, dist, SAMPLES);
            out[q] = at >= 0 ? src[sphere.ray[at]] : src[q];
        }
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_3dsphere(uint32_t** frame, int32_t channel, int32_t level, int32_t type, bool half_res) {
    sphere_pass<true>(frame, channel, level, type, half_res);
}

// The search pixel by pixel that the ray walk replaced.
void pe_3dsphere_plain(uint32_t** frame, int32_t channel, int32_t level, int32_t type, bool half_res) {
    sphere_pass<false>(frame, channel, level, type, half_res);
}
