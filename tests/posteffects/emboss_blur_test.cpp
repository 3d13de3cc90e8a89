// Emboss blur: the ring mean at a radius from each colour byte's edges.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class EmbossBlur : public KernelScreen {};

// The rule written out for every pixel and colour byte.
TEST_F(EmbossBlur, EdgeRadiusRingMean) {
    for (int32_t b : {0, 1, 128, 255, 256 + 128}) {
        use(60, 45);
        fill_noise(frame, pixels(), uint32_t(b) + 1);
        for (size_t i = 0; i < pixels(); i += 2) work[i] &= 0xFFF0F0F0u;
        const std::vector<uint32_t> src = work;
        pe_emboss_blur(&frame, 2, b);
        ASSERT_EQ(frame, scratch[2].data());
        auto byte = [&](int32_t x, int32_t y, int k) {
            return int32_t((src[size_t(y) * 60 + size_t(x)] >> (8 * k)) & 255);
        };
        auto reach = [&](int32_t d) { return (b & 255) * (d >= 0 ? d : -d - 1) / 255; };
        for (int32_t y = 0; y < 45; ++y)
            for (int32_t x = 0; x < 60; ++x) {
                if (x == 0 || y == 0 || x == 59 || y == 44) {
                    ASSERT_EQ(at(frame, x, y), src[size_t(y) * 60 + size_t(x)]) << x << "," << y;
                    continue;
                }
                uint32_t want = 0xA5000000u;
                for (int k = 0; k < 3; ++k) {
                    const int32_t r = reach(byte(x - 1, y, k) - byte(x + 1, y, k)) / 2 +
                                      reach(byte(x, y - 1, k) - byte(x, y + 1, k)) / 2;
                    const int32_t xl = x - r >= 0 ? x - r : x, xr = x + r < 60 ? x + r : x;
                    const int32_t yu = y - r >= 0 ? y - r : y, yd = y + r < 45 ? y + r : y;
                    const int32_t xs[8] = {xl, xr, x, x, xl, xr, xl, xr},
                                  ys[8] = {y, y, yu, yd, yu, yu, yd, yd};
                    int32_t v = 0;
                    for (int s = 0; s < 8; ++s) v += byte(xs[s], ys[s], k) >> 3;
                    want |= uint32_t(v) << (8 * k);
                }
                ASSERT_EQ(at(frame, x, y), want) << b << " " << x << "," << y;
            }
    }
}

TEST_F(EmbossBlur, WorkedValues) {
    // Uniform: each colour byte cut to a multiple of 8 (255 gives 248, 7 gives 0).
    use(10, 8);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0x3CFF0711u;
    pe_emboss_blur(&frame, 0, 200);
    EXPECT_EQ(at(frame, 4, 4), 0xA5F80010u);
    // b 128: a falling step of 100 gives a share of 25 (ring 25 wide), a rising one 24.
    for (auto [left, right, r] : {std::tuple{100, 0, 25}, std::tuple{0, 100, 24}}) {
        use(80, 60);
        for (int32_t y = 0; y < 60; ++y)
            for (int32_t x = 0; x < 80; ++x) at(frame, x, y) = uint32_t(x < 40 ? left : x > 40 ? right : 50);
        // A marker r columns to the left of the edge pixel shows in its mean, one further does not.
        at(frame, 40 - r, 30) = uint32_t(left + 80);
        at(frame, 40 - r - 1, 30) = 0xFF;
        pe_emboss_blur(&frame, 0, 128);
        const int32_t flat =
            3 * (left >> 3) + 2 * (50 >> 3) + 3 * (right >> 3);  // left, centre, right column
        EXPECT_EQ(int32_t(at(frame, 40, 30) & 255), flat + ((left + 80) >> 3) - (left >> 3)) << r;
    }
}

// The wide form against the plain twin over sizes off the eight-pixel step (and frames too
// small for a step), every level of radius, on noise with flat runs and full steps.
TEST_F(EmbossBlur, WideFormAsPlain) {
    struct Size {
        int32_t w, h;
    };
    for (const Size s : {Size{37, 23}, Size{1, 5}, Size{17, 1}, Size{2, 3}, Size{3, 3}, Size{9, 4},
                         Size{10, 11}, Size{131, 70}, Size{600, 300}})
        for (const int32_t b : {0, 1, 2, 100, 128, 254, 255, 256 + 7})
            for (const int kind : {0, 1}) {
                use(s.w, s.h);
                fill_noise(frame, pixels(), uint32_t(s.w * 31 + b + kind));
                if (kind == 1)
                    for (size_t i = 0; i < pixels(); ++i)
                        frame[i] = (i / 7) % 3 == 0 ? 0xFFFFFFFFu : (i / 7) % 3 == 1 ? 0u : frame[i];
                const std::vector<uint32_t> input(frame, frame + pixels());
                fill_noise(scratch[1].data(), pixels(), 77);  // the fourth bytes show what the scratch held
                const std::vector<uint32_t> held(scratch[1].begin(), scratch[1].end());
                pe_emboss_blur_plain(&frame, 1, b);
                const std::vector<uint32_t> want(frame, frame + pixels());
                use(s.w, s.h);
                std::copy(input.begin(), input.end(), frame);
                std::copy(held.begin(), held.end(), scratch[1].begin());
                pe_emboss_blur(&frame, 1, b);
                for (size_t i = 0; i < want.size(); ++i)
                    ASSERT_EQ(frame[i], want[i]) << s.w << "x" << s.h << " b " << b << " kind " << kind
                                                 << " at " << i % size_t(s.w) << "," << i / size_t(s.w);
            }
}
}  // namespace
