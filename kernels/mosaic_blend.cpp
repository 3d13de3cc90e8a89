// Mosaics whose cells blend four corner colours bilinearly.
#include <algorithm>
#include <array>

#include "core/engine.h"
#include "kernels/kernels1.h"

// Redraws the frame as square cells of 8 or 16 pixels, each a bilinear blend of four corner
// colours. resample_weights_planar_init must fill the weight planes before any blend, since their
// initial zeros would turn every colour black. blend_cells picks its weights from them, takes the
// corners from single pixels or quadrant means, and writes into the channel's scratch buffer,
// because later cells still read the source. The buffers are exchanged last.
uint8_t corner_weight_planes[4 * CORNER_WEIGHT_PLANE];

// The four products at a place add up to 255 * 256, but each is rounded down on its own: the
// weights total 255 at fy = fx = 0 and 4 * 63 = 252 at fy = fx = 8, never more than 255.
void resample_weights_planar_init() {
    for (int fy = 0; fy < 16; ++fy)
        for (int fx = 0; fx < 16; ++fx) {
            const int i = fy * 16 + fx;
            corner_weight_planes[i] = uint8_t((255 * (16 - fy) * (16 - fx)) >> 8);
            corner_weight_planes[CORNER_WEIGHT_PLANE + i] = uint8_t((255 * (16 - fy) * fx) >> 8);
            corner_weight_planes[2 * CORNER_WEIGHT_PLANE + i] = uint8_t((255 * fy * (16 - fx)) >> 8);
            corner_weight_planes[3 * CORNER_WEIGHT_PLANE + i] = uint8_t((255 * fy * fx) >> 8);
        }
}

namespace {
using Corners = std::array<std::array<int32_t, 3>, 4>;  // C0..C3, blue green red

std::array<int32_t, 3> colour(uint32_t p) { return {int32_t(p & 255), int32_t((p >> 8) & 255), int32_t((p >> 16) & 255)}; }

// Smooth blends only the cell's own pixels, so colours can jump between cells. Otherwise the
// corners are the first pixels of this cell and its neighbours, and the blend runs on across the
// border.
template <int N, bool Smooth>
void blend_cells(uint32_t** frame, int32_t channel) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    // An 8-pixel cell reads every second table entry: r = 3, k = 5 takes row 6, column 10. Its
    // last column reads 14, so the right-hand corners never reach full weight inside the cell.
    constexpr int32_t step = 16 / N, half = N / 2;
    // The corner weights of the cell's places, row by row. The four weights of a place add up
    // to at most 255, so a blend of byte colours stays below 65536: 16-bit lanes suffice.
    uint16_t weights[4][N][N];
    for (int q = 0; q < 4; ++q)
        for (int32_t r = 0; r < N; ++r)
            for (int32_t k = 0; k < N; ++k)
                weights[q][r][k] = corner_weight_planes[q * CORNER_WEIGHT_PLANE + step * r * 16 + step * k];
    // Samples by buffer place: past the right edge into the next row, past the bottom the
    // spare row, and past the buffer's end its last pixel.
    const size_t last = size_t(w) * size_t(h + 1) - 1;
    // With w = 20 and N = 8, the cell at x0 = 16 asks for x = 24, which lands on column 4 of the
    // next row. Reads at y = h need storage for h + 1 rows.
    auto sample = [&](int32_t x, int32_t y) {
        return src[std::min(size_t(std::min(y, h)) * size_t(w) + size_t(x), last)];
    };
    for (int32_t y0 = 0; y0 < h; y0 += N)
        for (int32_t x0 = 0; x0 < w; x0 += N) {
            const int32_t cw = std::min(N, w - x0), ch = std::min(N, h - y0);
            Corners c{};
            if (Smooth) {
                int32_t counts[4] = {};
                for (int q = 0; q < 4; ++q) {
                    const int32_t qx = x0 + (q & 1) * half, qy = y0 + (q >> 1) * half;
                    uint32_t sum[3] = {};
                    const int32_t y_end = std::min(qy + half, h), x_end = std::min(qx + half, w);
                    // Both extents are tested because beyond the frame's bottom-right corner two
                    // negative ones would multiply to a positive count.
                    const int32_t count = qy < y_end && qx < x_end ? (y_end - qy) * (x_end - qx) : 0;
                    for (int32_t y = qy; y < y_end; ++y) {
                        const uint32_t* p = src + size_t(y) * size_t(w);
                        for (int32_t x = qx; x < x_end; ++x)
                            sum[0] += p[x] & 255, sum[1] += p[x] >> 8 & 255, sum[2] += p[x] >> 16 & 255;
                    }
                    for (int b = 0; b < 3; ++b) c[size_t(q)][size_t(b)] = count ? int32_t(sum[b]) / count : 0;
                    counts[q] = count;
                }
                // A quadrant the frame edge cut away takes its neighbour across the cut (the
                // top-left quadrant always has pixels).
                for (int q = 1; q < 4; ++q)
                    if (counts[q] == 0) c[size_t(q)] = counts[q ^ 1] ? c[size_t(q ^ 1)] : counts[q ^ 2] ? c[size_t(q ^ 2)] : c[0];
            } else {
                c = {colour(sample(x0, y0)), colour(sample(x0 + N, y0)), colour(sample(x0, y0 + N)),
                     colour(sample(x0 + N, y0 + N))};
            }
            const uint16_t cb[4] = {uint16_t(c[0][0]), uint16_t(c[1][0]), uint16_t(c[2][0]), uint16_t(c[3][0])};
            const uint16_t cg[4] = {uint16_t(c[0][1]), uint16_t(c[1][1]), uint16_t(c[2][1]), uint16_t(c[3][1])};
            const uint16_t cr[4] = {uint16_t(c[0][2]), uint16_t(c[1][2]), uint16_t(c[2][2]), uint16_t(c[3][2])};
            for (int32_t r = 0; r < ch; ++r) {
                uint32_t* row = reinterpret_cast<uint32_t*>(dst) + size_t(y0 + r) * size_t(w) + size_t(x0);
                const uint16_t *w0 = weights[0][r], *w1 = weights[1][r], *w2 = weights[2][r], *w3 = weights[3][r];
                for (int32_t k = 0; k < cw; ++k) {
                    const auto mix = [&](const uint16_t* v) {
                        return uint32_t(uint16_t(v[0] * w0[k] + v[1] * w1[k] + v[2] * w2[k] + v[3] * w3[k]) >> 8);
                    };
                    // The top byte stays what the scratch buffer already held. Plain white comes
                    // out as 255 * 255 >> 8 = 254 at a cell's first pixel and 255 * 252 >> 8 = 251
                    // at its centre.
                    row[k] = (row[k] & 0xFF000000u) | mix(cr) << 16 | mix(cg) << 8 | mix(cb);
                }
            }
        }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_mosaic8_interpol(uint32_t** frame, int32_t channel) { blend_cells<8, false>(frame, channel); }
void pe_mosaic8_smooth(uint32_t** frame, int32_t channel) { blend_cells<8, true>(frame, channel); }
void pe_mosaic16_interpol(uint32_t** frame, int32_t channel) { blend_cells<16, false>(frame, channel); }
void pe_mosaic16_smooth(uint32_t** frame, int32_t channel) { blend_cells<16, true>(frame, channel); }
