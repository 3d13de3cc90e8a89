// Resamplers: 2 x 2 and 4 x 4 box means and the bilinear resampler.
#include "gfx/resample.h"

#include <cstdint>

// Four weights for each of 16 x 16 sub-pixel positions, indexed by (fy * 16 + fx) * 4, in the
// order near, right, below, diagonal. All zero until resample_weights_init runs, and the bilinear
// resampler would give black colours before that.
uint8_t resample_weights[256 * 4];

namespace {

// Half (or quarter) steps in 16.16 over src - k source pixels; 64-bit so that wide
// sources do not overflow the shift.
int32_t step_of(int32_t src, int32_t k, int32_t parts) {
    // Taking k off the source size keeps the last sample inside it. For 8 columns into 4, with k =
    // 1 and parts = 8, the step is 57344 (0.875), and the pairs of columns read are 0 and 0, 1 and
    // 2, 3 and 4, 5 and 6. Callers make sure src is at least k, so the step is never negative.
    return static_cast<int32_t>(((int64_t{src} << 16) - int64_t{k} * 65536) / parts);
}

// Pitch is in pixels here, not bytes.
inline const uint8_t* px(const uint32_t* src, int32_t pitch, int32_t x, int32_t y) {
    return reinterpret_cast<const uint8_t*>(src + int64_t{y} * pitch + x);
}

// Averages four point samples, half a step apart in each direction, rather than every source pixel
// the output pixel covers. With Channels = 3 the fourth byte of dst is left as it was.
template <int Channels>
void box2x(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh, int32_t pitch) {
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    // A pitch of 0 means rows are packed with no gap.
    if (pitch == 0) pitch = sw;
    const int32_t hx = step_of(sw, 1, 2 * dw), hy = step_of(sh, 1, 2 * dh);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    int32_t fy = 0;
    for (int32_t j = 0; j < dh; ++j, fy += 2 * hy) {
        // Both rows are cut to whole source rows only after the half step is added, so the
        // fraction of fy counts towards r1.
        const int32_t r0 = fy >> 16, r1 = (fy + hy) >> 16;
        int32_t fx = 0;
        for (int32_t i = 0; i < dw; ++i, fx += 2 * hx) {
            const int32_t c0 = fx >> 16, c1 = (fx + hx) >> 16;
            const uint8_t *a = px(src, pitch, c0, r0), *b = px(src, pitch, c1, r0);
            const uint8_t *c = px(src, pitch, c0, r1), *d = px(src, pitch, c1, r1);
            uint8_t* o = out + (int64_t{j} * dw + i) * 4;
            for (int k = 0; k < Channels; ++k) o[k] = static_cast<uint8_t>((a[k] + b[k] + c[k] + d[k]) >> 2);
        }
    }
}

}  // namespace

// Has to run before the first bilinear resample. Each weight is rounded down, so the four add up
// to at most 255 and a weighted sum shifted down by 8 always fits a byte.
void resample_weights_init() {
    for (int fy = 0; fy < 16; ++fy)
        for (int fx = 0; fx < 16; ++fx) {
            uint8_t* w = resample_weights + (fy * 16 + fx) * 4;
            // Single precision: every product here is exact, so these are the plain floors.
            const float x = static_cast<float>(fx), y = static_cast<float>(fy);
            // For fx = 8 and fy = 0 the weights are 127, 127, 0 and 0, each cut from 127.5.
            w[0] = static_cast<uint8_t>(255.0f * (1.0f - y / 16.0f) * (1.0f - x / 16.0f));
            w[1] = static_cast<uint8_t>(255.0f / 16.0f * x * (1.0f - y / 16.0f));
            w[2] = static_cast<uint8_t>((1.0f - x / 16.0f) * 255.0f / 16.0f * y);
            w[3] = static_cast<uint8_t>(x * y * 255.0f / 256.0f);
        }
}

void downscale_box2x(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                     int32_t src_pitch) {
    box2x<3>(dst, dw, dh, src, sw, sh, src_pitch);
}

void downscale_box2x_rgba(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                          int32_t src_pitch) {
    box2x<4>(dst, dw, dh, src, sw, sh, src_pitch);
}

// One byte per pixel, and pitch in bytes. Rows are sampled as in box2x, but columns are not, so
// the result can differ from that of a single channel there.
void downscale_box2x_8bit(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                          int32_t src_pitch) {
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    const int32_t pitch = src_pitch ? src_pitch : sw;
    const int32_t hx = step_of(sw, 1, 2 * dw), hy = step_of(sh, 1, 2 * dh);
    const int32_t whole = hx >> 16;  // the right-hand sample drops the half step's fraction
    int32_t fy = 0;
    for (int32_t j = 0; j < dh; ++j, fy += 2 * hy) {
        const uint8_t* row0 = src + int64_t{fy >> 16} * pitch;
        const uint8_t* row1 = src + int64_t{(fy + hy) >> 16} * pitch;
        int32_t fx = 0;
        for (int32_t i = 0; i < dw; ++i, fx += 2 * hx) {
            // Since whole is rounded down, c1 is never beyond the column that adding the full half
            // step would give, so it stays inside the source. For 8 columns into 4, whole is 0 and
            // both samples read the same column.
            const int32_t c0 = fx >> 16, c1 = c0 + whole;
            dst[int64_t{j} * dw + i] = static_cast<uint8_t>((row0[c0] + row0[c1] + row1[c0] + row1[c1]) >> 2);
        }
    }
}

void downscale_box4x(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                     int32_t src_pitch) {
    // Three is the smallest size that keeps the step from going negative, as step_of takes 3 off
    // here.
    if (sw < 3 || sh < 3 || dw < 1 || dh < 1) return;
    const int32_t pitch = src_pitch ? src_pitch : sw;
    // Quarter steps, giving 4 x 4 samples per output pixel. For 16 columns into 4, qx is 53248
    // (0.8125): output column 0 reads source columns 0, 0, 1, 2 and column 1 reads 3, 4, 4, 5.
    const int32_t qx = step_of(sw, 3, 4 * dw), qy = step_of(sh, 3, 4 * dh);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    for (int32_t j = 0; j < dh; ++j) {
        const int32_t fy = 4 * j * qy;
        for (int32_t i = 0; i < dw; ++i) {
            const int32_t fx = 4 * i * qx;
            int sum[3] = {0, 0, 0};
            for (int ky = 0; ky < 4; ++ky)
                for (int kx = 0; kx < 4; ++kx) {
                    const uint8_t* p = px(src, pitch, (fx + kx * qx) >> 16, (fy + ky * qy) >> 16);
                    for (int k = 0; k < 3; ++k) sum[k] += p[k];
                }
            uint8_t* o = out + (int64_t{j} * dw + i) * 4;
            // Sixteen samples of at most 255 add up to 4080, which shifts down to 255. The
            // source's fourth byte is ignored and the output is made opaque.
            for (int k = 0; k < 3; ++k) o[k] = static_cast<uint8_t>(sum[k] >> 4);
            o[3] = 255;
        }
    }
}

void downscale_box4x_8bit(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                          int32_t src_pitch) {
    if (sw < 3 || sh < 3 || dw < 1 || dh < 1) return;
    const int32_t pitch = src_pitch ? src_pitch : sw;
    const int32_t qx = step_of(sw, 3, 4 * dw), qy = step_of(sh, 3, 4 * dh);
    // Columns advance by whole pixels within one output pixel. When the quarter step is below 1
    // this is 0, and one column is read four times, so the sum still holds sixteen samples and the
    // shift by 4 stays right.
    const int32_t whole = qx >> 16;
    for (int32_t j = 0; j < dh; ++j) {
        const int32_t fy = 4 * j * qy;
        for (int32_t i = 0; i < dw; ++i) {
            const int32_t c0 = (4 * i * qx) >> 16;
            int sum = 0;
            for (int ky = 0; ky < 4; ++ky) {
                const uint8_t* row = src + int64_t{(fy + ky * qy) >> 16} * pitch;
                for (int kx = 0; kx < 4; ++kx) sum += row[c0 + kx * whole];
            }
            dst[int64_t{j} * dw + i] = static_cast<uint8_t>(sum >> 4);
        }
    }
}

void resample_bilinear(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                       int32_t src_pitch) {
    resample_bilinear_rows(dst, dw, dh, src, sw, sh, src_pitch, 0, dh);
}

// dst and src are the bases of the full images, and only rows first to stop - 1 are written. A row
// depends on nothing but its own number, so separate bands give the same pixels as one whole call.
void resample_bilinear_rows(uint32_t* dst, int32_t dw, int32_t dh, const uint32_t* src, int32_t sw, int32_t sh,
                            int32_t src_pitch, int32_t first, int32_t stop) {
    if (sw < 1 || sh < 1 || dw < 1 || dh < 1) return;
    first = first < 0 ? 0 : first;
    stop = stop > dh ? dh : stop;
    const int32_t pitch = src_pitch ? src_pitch : sw;
    const int32_t step_x = step_of(sw, 1, dw), step_y = step_of(sh, 1, dh);
    uint8_t* out = reinterpret_cast<uint8_t*>(dst);
    // Starts where repeated adding of step_y from row 0 would have arrived; the product is 64-bit
    // until it is known to be a position inside the source.
    int32_t fy = static_cast<int32_t>(int64_t{first} * step_y);
    for (int32_t j = first; j < stop; ++j, fy += step_y) {
        const int32_t y0 = fy >> 16;
        // The far row or column only counts with a non-zero fraction, which keeps it inside
        // the source; at the edge it is the near one again (its weight is 0 there).
        const int32_t y1 = y0 + 1 < sh ? y0 + 1 : y0;
        int32_t fx = 0;
        for (int32_t i = 0; i < dw; ++i, fx += step_x) {
            const int32_t x0 = fx >> 16;
            const int32_t x1 = x0 + 1 < sw ? x0 + 1 : x0;
            // The top four bits of each fraction pick the table entry. A position of 1.75 is
            // 114688: column 1, fraction 12 of 16. With no vertical fraction the weights are 63,
            // 191, 0 and 0.
            const uint8_t* w = resample_weights + (((fy >> 12) & 15) * 16 + ((fx >> 12) & 15)) * 4;
            const uint8_t *a = px(src, pitch, x0, y0), *b = px(src, pitch, x1, y0);
            const uint8_t *c = px(src, pitch, x0, y1), *d = px(src, pitch, x1, y1);
            uint8_t* o = out + (int64_t{j} * dw + i) * 4;
            for (int k = 0; k < 3; ++k)
                o[k] = static_cast<uint8_t>((a[k] * w[0] + b[k] * w[1] + c[k] * w[2] + d[k] * w[3]) >> 8);
            // Alpha is not interpolated; every output pixel is opaque.
            o[3] = 255;
        }
    }
}
