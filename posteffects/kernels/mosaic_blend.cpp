// Mosaics whose cells blend four corner colours bilinearly.
#include <algorithm>
#include <array>

#include "core/engine.h"
#include "posteffects/kernels/kernels1.h"

// Cuts the frame into square cells and fills each by mixing four corner colours, weighted by the
// place inside the cell. The weight table starts as zeros, so resample_weights_planar_init has to
// run before the first mosaic, or the colour bytes come out 0. All four entry points share
// blend_cells, which differs by cell side and by whether corners are single pixels or quadrant
// means. It reads the caller's frame, writes the channel's scratch frame and swaps the two at the
// end.
uint8_t corner_weight_planes[4 * CORNER_WEIGHT_PLANE];

// Rounding down keeps the four weights of a place at a sum of 255 or less. For fx = 4, fy = 8 they
// are 95, 31, 95 and 31, together 252.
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

template <int N, bool Smooth>
void blend_cells(uint32_t** frame, int32_t channel) {
    if (!pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    const uint32_t* src = *frame;
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    // Side 8 uses every second entry of the 16 x 16 weight table, side 16 uses each one.
    constexpr int32_t step = 16 / N, half = N / 2;
    // Samples by buffer place: past the right edge into the next row, past the bottom the
    // spare row, and past the buffer's end its last pixel.
    const size_t last = size_t(w) * size_t(h + 1) - 1;
    // Row h is really read for the bottom cells, so the frame needs one row beyond the picture.
    // With w = 20, x = 24 lands on pixel 4 of the next row.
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
                    // Bit 0 of q moves right and bit 1 moves down, so q ^ 1 is the quadrant beside
                    // and q ^ 2 the one above or below.
                    const int32_t qx = x0 + (q & 1) * half, qy = y0 + (q >> 1) * half;
                    std::array<int32_t, 3> sum{};
                    int32_t count = 0;
                    for (int32_t y = qy; y < std::min(qy + half, h); ++y)
                        for (int32_t x = qx; x < std::min(qx + half, w); ++x, ++count) {
                            const auto v = colour(src[size_t(y) * size_t(w) + size_t(x)]);
                            for (int b = 0; b < 3; ++b) sum[size_t(b)] += v[size_t(b)];
                        }
                    for (int b = 0; b < 3; ++b) c[size_t(q)][size_t(b)] = count ? sum[size_t(b)] / count : 0;
                    counts[q] = count;
                }
                // A quadrant the frame edge cut away takes its neighbour across the cut (the
                // top-left quadrant always has pixels).
                for (int q = 1; q < 4; ++q)
                    if (counts[q] == 0) c[size_t(q)] = counts[q ^ 1] ? c[size_t(q ^ 1)] : counts[q ^ 2] ? c[size_t(q ^ 2)] : c[0];
            } else {
                // The right and lower corners are the first pixels of the next cells, so
                // neighbouring cells inside the frame share corner colours and blend into each
                // other.
                c = {colour(sample(x0, y0)), colour(sample(x0 + N, y0)), colour(sample(x0, y0 + N)),
                     colour(sample(x0 + N, y0 + N))};
            }
            for (int32_t r = 0; r < ch; ++r) {
                uint8_t* row = dst + (size_t(y0 + r) * size_t(w) + size_t(x0)) * 4;
                for (int32_t k = 0; k < cw; ++k) {
                    // For side 8, r = 3 and k = 5 give 6 * 16 + 10 = 106, the entry for fy = 6, fx
                    // = 10.
                    const int i = step * r * 16 + step * k;
                    const int32_t wt[4] = {corner_weight_planes[i], corner_weight_planes[CORNER_WEIGHT_PLANE + i],
                                           corner_weight_planes[2 * CORNER_WEIGHT_PLANE + i],
                                           corner_weight_planes[3 * CORNER_WEIGHT_PLANE + i]};
                    for (size_t b = 0; b < 3; ++b)
                        row[size_t(k) * 4 + b] =
                            uint8_t((c[0][b] * wt[0] + c[1][b] * wt[1] + c[2][b] * wt[2] + c[3][b] * wt[3]) >> 8);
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
