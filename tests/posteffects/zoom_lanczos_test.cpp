// The zoom's wide form with its kept taps against the plain twin that builds them per call,
// byte for byte, and its rounding against lround over every float near the byte range.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class ZoomLanczos : public KernelScreen {};

// Sizes with odd widths, a frame narrower than the margin's hold, one pixel high or wide.
TEST_F(ZoomLanczos, WideFormAsPlain) {
    struct Size {
        int32_t w, h;
    };
    const Size sizes[] = {{37, 23},  {1, 5},     {17, 1},    {2, 3},  {11, 9},
                          {131, 70}, {320, 180}, {1281, 17}, {640, 7}};
    for (const Size s : sizes)
        for (const int32_t n : {-3, 0, 1, 2, 5, 13, 100, 635, 640, 5000})
            for (const int kind : {0, 1, 2}) {
                use(s.w, s.h);
                // Noise, one flat colour (sums of weights alone) and black-white bars.
                fill_noise(frame, pixels(), uint32_t(s.w * 7 + n + kind));
                for (size_t i = 0; i < pixels(); ++i)
                    if (kind == 1)
                        frame[i] = 0xFFFF00FFu;
                    else if (kind == 2)
                        frame[i] = (i / 3) % 2 ? 0xFFFFFFFFu : 0u;
                std::vector<uint32_t> want(pixels() + size_t(s.w), 0x5A5A5A5Au), got(want);
                pe_zoom_plain(want.data(), frame, n);
                // Twice: the second call runs on the taps the first one kept.
                for (int pass = 0; pass < 2; ++pass) {
                    pe_zoom(got.data(), frame, n);
                    for (size_t i = 0; i < want.size(); ++i)
                        ASSERT_EQ(got[i], want[i]) << s.w << "x" << s.h << " n " << n << " kind " << kind
                                                   << " at " << i % size_t(s.w) << "," << i / size_t(s.w);
                }
            }
}

// Every float from 1/8 to 300 and from -1/8 to -2 by its bits (ties, values just below .5 and
// the held ends among them), every 4099th nearer 0, in blocks of odd length so the wide form's
// tail runs too.
TEST_F(ZoomLanczos, BytesAsLround) {
    auto bits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return b;
    };
    auto check = [](uint32_t from, uint32_t to, uint32_t step) {
        std::vector<float> v;
        std::vector<uint8_t> wide;
        for (uint64_t b = from; b < to;) {
            v.clear();
            for (; b < to && v.size() < (1u << 20) - 1; b += step) {
                const uint32_t u = uint32_t(b);
                v.emplace_back();
                std::memcpy(&v.back(), &u, 4);
            }
            wide.assign(v.size(), 0);
            pe_zoom_to_bytes(v.data(), int32_t(v.size()), wide.data(), true);
            for (size_t i = 0; i < v.size(); ++i)
                ASSERT_EQ(wide[i], uint8_t(std::min(255L, std::max(0L, std::lround(v[i]))))) << v[i];
        }
    };
    check(0, bits(0.125f), 4099);
    check(bits(0.125f), bits(300.0f) + 1, 1);
    check(0x80000000u, bits(-0.125f), 4099);
    check(bits(-0.125f), bits(-2.0f) + 1, 1);
}
}  // namespace
