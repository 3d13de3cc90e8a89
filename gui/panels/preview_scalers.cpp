// Preview frame scalers: fixed ones with their sizes built in, general 8.8 fixed-point ones.
#include "gui/panels/preview_scalers.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "kernels/kernels1.h"

namespace {

uint32_t* row_at(uint32_t* dst, int32_t pitch, int32_t r) {
    return reinterpret_cast<uint32_t*>(reinterpret_cast<uint8_t*>(dst) + int64_t{pitch} * r);
}

void clear_rows(uint32_t* dst, int32_t pitch, int32_t first, int32_t count, int32_t x, int32_t w) {
    if (w <= 0) return;
    for (int32_t r = first; r < first + count; ++r) std::memset(row_at(dst, pitch, r) + x, 0, size_t(w) * 4);
}

// Source position ceil(mul * i / 2^shift): whole steps have shift 0, the 800-wide frame's
// two-and-a-half pixel step has mul 5, shift 1. A shift, never a division.
template <int Mul, int Shift>
constexpr int32_t step_at(int32_t i) {
    return (Mul * i + (1 << Shift) - 1) >> Shift;
}

// Point picking: output pixel pair (2j, 2j + 1) of picture row r copies source pixels
// XStep * j and XStep * j + 1 of row step_at<YMul, YShift>(r).
template <int SrcW, int BoxH, int Band, int XStep, int YMul, int YShift>
void pick_pairs(const uint32_t* src, uint32_t* dst, int32_t pitch) {
    constexpr int32_t out_w = 320, rows = BoxH - 2 * Band;
    clear_rows(dst, pitch, 0, Band, 0, out_w);
    for (int32_t r = 0; r < rows; ++r) {
        const uint32_t* s = src + int64_t{step_at<YMul, YShift>(r)} * SrcW;
        uint32_t* d = row_at(dst, pitch, Band + r);
        for (int32_t j = 0; j < out_w / 2; ++j) std::memcpy(d + 2 * j, s + XStep * j, 8);
    }
    clear_rows(dst, pitch, Band + rows, Band, 0, out_w);
}

// Four bytes spread into four 16-bit lanes, so four channels add at once without carries.
inline uint64_t lanes(uint32_t p) {
    const uint64_t v = p;
    return (v & 0xFF) | ((v & 0xFF00) << 8) | ((v & 0xFF0000) << 16) | ((v & 0xFF000000) << 24);
}
inline uint32_t unlanes(uint64_t v) {
    return uint32_t((v & 0xFF) | ((v >> 8) & 0xFF00) | ((v >> 16) & 0xFF0000) | ((v >> 24) & 0xFF000000));
}
inline uint32_t average4(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    // Each lane sums to at most 1020; after the shift the bits that came from the lane above
    // sit above the low byte and are masked off.
    return unlanes(((lanes(a) + lanes(b) + lanes(c) + lanes(d)) >> 2) & 0x00FF00FF00FF00FFull);
}

// Averaging: output pixel (k, r) of the picture area is the mean of source pixels x, x + 1
// of rows y and y + DY, x = step_at<XMul, XShift>(k), y = step_at<YMul, YShift>(r).
template <int SrcW, int OutW, int BoxH, int Band, int XMul, int XShift, int YMul, int YShift, int DY>
void average_pairs(const uint32_t* src, uint32_t* dst, int32_t pitch) {
    constexpr int32_t rows = BoxH - 2 * Band;
    clear_rows(dst, pitch, 0, Band, 0, OutW);
    for (int32_t r = 0; r < rows; ++r) {
        const uint32_t* a = src + int64_t{step_at<YMul, YShift>(r)} * SrcW;
        const uint32_t* b = a + int64_t{DY} * SrcW;
        uint32_t* d = row_at(dst, pitch, Band + r);
        for (int32_t k = 0; k < OutW; ++k) {
            const int32_t x = step_at<XMul, XShift>(k);
            d[k] = average4(a[x], a[x + 1], b[x], b[x + 1]);
        }
    }
    clear_rows(dst, pitch, Band + rows, Band, 0, OutW);
}

// Point sampling with 8.8 steps: w x h pixels at (x, y) of the destination, source rows
// stride pixels apart, first sample row at y_origin (8.8).
void sample_area(const uint32_t* src, int32_t stride, uint32_t* dst, int32_t pitch, int32_t x, int32_t y, int32_t w,
                 int32_t h, int32_t sx, int32_t sy, int32_t y_origin) {
    int32_t ya = y_origin;
    for (int32_t r = 0; r < h; ++r, ya += sy) {
        const uint32_t* s = src + int64_t{ya >> 8} * stride;
        uint32_t* d = row_at(dst, pitch, y + r) + x;
        int32_t xa = 0;
        for (int32_t c = 0; c < w; ++c, xa += sx) d[c] = s[xa >> 8];
    }
}

bool screen_ok() { return screen_width > 0 && screen_height > 0; }

// The screen as a picture H rows tall (a fraction cut off) and W columns wide at column x of a
// w x h box. The bands above and below and the columns beside it are cleared, so no old picture
// shows around it; the band below takes the row a fractional height leaves as well.
void boxed(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h, int32_t x, int32_t W,
           float H) {
    const int32_t rows = std::max(int32_t(H), 1), band = int32_t((float(h) - H) / 2.0f);
    const int32_t sy = int32_t(float(screen_height * 256) / H);
    clear_rows(dst, pitch, 0, band, 0, w);
    clear_rows(dst, pitch, band, rows, 0, x);
    clear_rows(dst, pitch, band, rows, x + W, w - x - W);
    sample_area(src, screen_width, dst, pitch, x, band, W, rows, screen_width * 256 / W, sy, 0);
    clear_rows(dst, pitch, band + rows, h - band - rows, 0, w);
}

}  // namespace

void preview_320_from_640x480(const uint32_t* s, uint32_t* d, int32_t p) { pick_pairs<640, 240, 0, 4, 2, 0>(s, d, p); }
void preview_320_from_800x600(const uint32_t* s, uint32_t* d, int32_t p) { pick_pairs<800, 240, 0, 5, 5, 1>(s, d, p); }
void preview_320_from_1280x720(const uint32_t* s, uint32_t* d, int32_t p) { pick_pairs<1280, 240, 30, 8, 4, 0>(s, d, p); }
void preview_320_from_1920x1080(const uint32_t* s, uint32_t* d, int32_t p) {
    pick_pairs<1920, 240, 30, 12, 6, 0>(s, d, p);
}

void preview_320_from_640x480_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<640, 320, 240, 0, 2, 0, 2, 0, 1>(s, d, p);
}
void preview_320_from_800x600_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<800, 320, 240, 0, 5, 1, 5, 1, 1>(s, d, p);
}
void preview_320_from_1280x720_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<1280, 320, 240, 30, 4, 0, 4, 0, 2>(s, d, p);
}
void preview_320_from_1920x1080_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<1920, 320, 240, 30, 6, 0, 6, 0, 3>(s, d, p);
}
void preview_160_from_640x480_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<640, 160, 120, 0, 4, 0, 4, 0, 2>(s, d, p);
}
void preview_160_from_800x600_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<800, 160, 120, 0, 5, 0, 5, 0, 2>(s, d, p);
}
void preview_160_from_1280x720_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<1280, 160, 120, 15, 8, 0, 8, 0, 4>(s, d, p);
}
void preview_160_from_1920x1080_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<1920, 160, 120, 15, 12, 0, 12, 0, 6>(s, d, p);
}
void preview_640_from_1280x720_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<1280, 640, 480, 60, 2, 0, 2, 0, 1>(s, d, p);
}
void preview_640_from_1920x1080_smooth(const uint32_t* s, uint32_t* d, int32_t p) {
    average_pairs<1920, 640, 480, 60, 3, 0, 3, 0, 1>(s, d, p);
}

void preview_640_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch) {
    if (!screen_ok()) return;
    sample_area(src, screen_width, dst, pitch, 0, 0, 640, 480, screen_width * 256 / 640, screen_height * 256 / 480, 0);
}

void preview_band_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h, int32_t y0,
                              int32_t y1) {
    if (!screen_ok() || w <= 0 || h <= 0 || y0 < 0 || y1 < y0 || y1 >= screen_height) return;
    const int32_t sy = ((y1 - y0) * 256 + 256) / h;
    sample_area(src, screen_width, dst, pitch, 0, 0, w, h, screen_width * 256 / w, sy, y0 * 256);
}

void preview_1024_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch) {
    if (!screen_ok()) return;
    const float aspect = float(screen_width) / float(screen_height);
    boxed(src, dst, pitch, 1024, 768, 0, 1024, std::min(768.0f, 1024.0f / aspect));
}

void preview_fit_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
    if (!screen_ok() || w <= 0 || h <= 0) return;
    const float aspect = float(screen_width) / float(screen_height);
    float H = float(w) / aspect;
    int32_t W = w, x = 0;
    if (H >= float(h)) {
        W = std::max(std::min(w, int32_t(aspect * float(h))), 1);
        x = (w - W) / 2;
        H = float(h);
    }
    boxed(src, dst, pitch, w, h, x, W, H);
}

void preview_fit43_from_1024(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h) {
    if (!screen_ok() || w <= 0 || h <= 0) return;
    const int32_t rows = std::min(h, int32_t(float(w) / 1.3333334f));
    if (rows <= 0) return;
    sample_area(src, 1024, dst, pitch, 0, 0, w, rows, screen_width * 256 / w, screen_height * 256 / rows, 0);
}

void preview_1024_bilinear_from_640(const uint32_t* src, uint32_t* dst, int32_t pitch) {
    if (!screen_ok()) return;
    const int32_t sx = screen_width * 256 / 1024, sy = screen_height * 256 / 768;
    const uint8_t* w0 = corner_weight_planes;
    const uint8_t* w1 = w0 + CORNER_WEIGHT_PLANE;
    const uint8_t* w2 = w1 + CORNER_WEIGHT_PLANE;
    const uint8_t* w3 = w2 + CORNER_WEIGHT_PLANE;
    int32_t y = 0;
    for (int32_t r = 0; r < 767; ++r, y += sy) {
        const uint8_t* top = reinterpret_cast<const uint8_t*>(src + int64_t{y >> 8} * 640);
        const uint8_t* bottom = top + 640 * 4;
        uint8_t* d = reinterpret_cast<uint8_t*>(row_at(dst, pitch, r));
        const int32_t fy = (y >> 4) & 15;
        int32_t x = 0;
        for (int32_t c = 0; c < 1024; ++c, x += sx) {
            const int32_t i = fy * 16 + ((x >> 4) & 15), o = (x >> 8) * 4;
            for (int32_t b = 0; b < 3; ++b)
                d[4 * c + b] = uint8_t((top[o + b] * w0[i] + top[o + 4 + b] * w1[i] + bottom[o + b] * w2[i] +
                                        bottom[o + 4 + b] * w3[i]) >> 8);
        }
    }
}

void preview_640_for_screen(const uint32_t* src, uint32_t* dst, int32_t pitch) {
    if (screen_width == 1280 && screen_height == 720)
        preview_640_from_1280x720_smooth(src, dst, pitch);
    else if (screen_width == 1920 && screen_height == 1080)
        preview_640_from_1920x1080_smooth(src, dst, pitch);
    else
        preview_640_from_screen(src, dst, pitch);
}
