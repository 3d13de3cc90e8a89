// Blurs of six sizes: fixed sample patterns, the four bytes of a pixel side by side.
#include <array>
#include <cstddef>

#include "core/engine.h"
#include "kernels/kernels1.h"

namespace {
struct Tap {
    int8_t dx, dy;   // from the pixel, dy downward
    uint8_t weight;  // a place listed more than once counts more than once
};

// The patterns lean toward the rows below the pixel; the looks of the sizes rest on them.
constexpr std::array<Tap, 4> kTaps1{{{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1}}};
constexpr std::array<Tap, 8> kTaps2{
    {{-1, 0, 1}, {1, 0, 1}, {0, -1, 1}, {0, 1, 1}, {-1, -1, 1}, {1, -1, 1}, {-1, 1, 1}, {1, 1, 1}}};
constexpr std::array<Tap, 6> kTaps3{{{-2, 0, 1}, {2, 0, 1}, {0, 1, 1}, {0, 2, 1}, {-1, 1, 2}, {1, 1, 2}}};
constexpr std::array<Tap, 15> kTaps4{{{-1, 0, 1},
                                      {1, 0, 1},
                                      {0, -1, 1},
                                      {0, 1, 2},
                                      {-1, -1, 1},
                                      {1, -1, 1},
                                      {-1, 1, 1},
                                      {1, 1, 1},
                                      {-2, 0, 1},
                                      {2, 0, 1},
                                      {0, 2, 1},
                                      {-2, 1, 1},
                                      {2, 1, 1},
                                      {-2, 2, 1},
                                      {2, 2, 1}}};
constexpr std::array<Tap, 14> kTaps5{{{0, 1, 1},
                                      {1, 1, 1},
                                      {2, 1, 1},
                                      {3, 1, 2},
                                      {3, 0, 1},
                                      {2, 2, 1},
                                      {-3, 1, 2},
                                      {0, 3, 1},
                                      {-1, 3, 1},
                                      {-2, 3, 1},
                                      {1, 3, 1},
                                      {-3, 0, 1},
                                      {-2, 1, 1},
                                      {-1, 1, 1}}};
// Size 4's sixteen and sixteen more.
constexpr std::array<Tap, 24> kTaps6{{{-1, 0, 1},  {1, 0, 1},  {0, -1, 1}, {0, 1, 3},  {-1, -1, 1}, {1, -1, 1},
                                      {-1, 1, 2},  {1, 1, 2},  {-2, 0, 1}, {2, 0, 1},  {0, 2, 1},   {-2, 1, 1},
                                      {2, 1, 1},   {-2, 2, 1}, {2, 2, 1},  {-3, 1, 3}, {3, 1, 3},   {-1, 3, 1},
                                      {-3, 3, 1},  {3, 3, 1},  {1, 3, 1},  {4, 0, 1},  {0, 4, 1},   {-4, 0, 1}}};

template <const auto& Taps>
constexpr int tap_total() {
    int n = 0;
    for (const Tap& t : Taps) n += t.weight;
    return n;
}
static_assert(tap_total<kTaps1>() == 4 && tap_total<kTaps2>() == 8 && tap_total<kTaps3>() == 8);
static_assert(tap_total<kTaps4>() == 16 && tap_total<kTaps5>() == 16 && tap_total<kTaps6>() == 32);

template <const auto& Taps, int Border, int Shift>
void blur(uint32_t** frame, int32_t channel) {
    static_assert(tap_total<Taps>() == 1 << Shift);
    const int32_t w = screen_width, h = screen_height;
    if (!pe_usual_form_ready(frame, channel) || w <= 2 * Border || h <= 2 * Border) return;
    const ptrdiff_t pitch = ptrdiff_t(w) * 4;
    const uint8_t* src = reinterpret_cast<const uint8_t*>(*frame);
    uint8_t* dst = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    const ptrdiff_t first = Border * 4, last = (ptrdiff_t(w) - Border) * 4;
    for (int32_t y = Border; y < h - Border; ++y) {
        // One pointer per row of the pattern, so every tap is a constant offset from one of
        // them; 16-bit sums (at most 32 x 255) keep twice the lanes busy.
        const uint8_t* row[2 * Border + 1];
        for (int r = 0; r <= 2 * Border; ++r) row[r] = src + (y - Border + r) * pitch;
        uint8_t* d = dst + y * pitch;
        for (ptrdiff_t i = first; i < last; ++i) {
            uint16_t sum = 0;
#pragma GCC unroll 32  // every tap unrolled, or the larger patterns do not vectorise
            for (size_t t = 0; t < Taps.size(); ++t)
                sum += uint16_t(Taps[t].weight * row[Taps[t].dy + Border][i + Taps[t].dx * 4]);
            d[i] = static_cast<uint8_t>(sum >> Shift);
        }
    }
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
}  // namespace

void pe_blur_size1(uint32_t** frame, int32_t channel) { blur<kTaps1, 1, 2>(frame, channel); }
void pe_blur_size2(uint32_t** frame, int32_t channel) { blur<kTaps2, 1, 3>(frame, channel); }
void pe_blur_size3(uint32_t** frame, int32_t channel) { blur<kTaps3, 2, 3>(frame, channel); }
void pe_blur_size4(uint32_t** frame, int32_t channel) { blur<kTaps4, 2, 4>(frame, channel); }
void pe_blur_size5(uint32_t** frame, int32_t channel) { blur<kTaps5, 3, 4>(frame, channel); }
void pe_blur_size6(uint32_t** frame, int32_t channel) { blur<kTaps6, 4, 5>(frame, channel); }

int32_t pe_blur_border(int32_t size) {
    constexpr int32_t kBorder[7] = {0, 1, 1, 2, 2, 3, 4};
    return size >= 1 && size <= 6 ? kBorder[size] : 0;
}
