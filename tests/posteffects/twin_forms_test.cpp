// Kernels rewritten for speed against the plain twins they replaced, on noise frames at sizes
// whose rows end off any tile or lane boundary, byte for byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <thread>
#include <vector>

#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
struct Size {
    int32_t w, h;
};
constexpr Size SIZES[] = {{37, 23}, {1, 5}, {17, 1}, {2, 3}, {64, 300}, {131, 70}, {7, 9}};

// A kernel's pieces at once, each on a thread of its own, the last started first.
void threads_runner(int32_t pieces, PeSliceFn fn, void* ctx) {
    std::vector<std::thread> threads;
    for (int32_t k = pieces - 1; k >= 0; --k) threads.emplace_back([=] { fn(ctx, k, pieces); });
    for (std::thread& t : threads) t.join();
}

class TwinForms : public KernelScreen {
protected:
    void TearDown() override {
        blend_table = saved_blend_;
        KernelScreen::TearDown();
    }
    // Noise with runs of white and black (the tallest and lowest bars, the widest spreads).
    void noise(uint32_t seed) {
        fill_noise(frame, pixels() + size_t(screen_width), seed);
        for (size_t i = 0; i < pixels(); i += 5) frame[i] = (i / 5) % 3 == 0 ? 0xFFFFFFFFu : frame[i] & 0xFF000000u;
        input.assign(frame, frame + pixels() + size_t(screen_width));
    }
    // The frame and channel 0's scratch frame as both forms leave them, from the same start.
    template <typename Fast, typename Plain>
    void expect_twins(Fast fast, Plain plain, const char* what, int arg) {
        uint32_t *const f0 = frame, *const s0 = frame_scratch[0];
        const std::vector<uint32_t> scratch0(s0, s0 + pixels());
        plain();
        const std::vector<uint32_t> want(frame, frame + pixels()), want_scratch(frame_scratch[0], frame_scratch[0] + pixels());
        frame = f0, frame_scratch[0] = s0;
        std::copy(input.begin(), input.end(), frame);
        std::copy(scratch0.begin(), scratch0.end(), frame_scratch[0]);
        fast();
        for (size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(frame[i], want[i]) << what << " " << arg << " at " << screen_width << "x" << screen_height
                                         << " (" << i % size_t(screen_width) << ", " << i / size_t(screen_width) << ")";
            ASSERT_EQ(frame_scratch[0][i], want_scratch[i]) << what << " scratch " << arg << " at " << i;
        }
    }
    // Rows 0..127 as r / 127 exactly (the computed form), or with one entry off (looked up).
    void use_blend_table(bool exact) {
        table.assign(BLEND_TABLE_BYTES, 0);
        for (int r = 0; r < 256; ++r)
            for (int c = 0; c < 256; ++c) table[size_t(r) * 256 + size_t(c)] = uint8_t(c * (r < 128 ? r : 255 - r) / 127);
        if (!exact) table[size_t(90) * 256 + 200] ^= 0x40;
        blend_table = table.data();
    }
    std::vector<uint32_t> input;
    std::vector<uint8_t> table;
    uint8_t* saved_blend_ = blend_table;
};

// Besides the noise: a dark frame, where every bar fades (no copy but the base rows'); bands of
// bright and dark, where copying bars end and fading ones reach past them; frames taller than
// the tallest bar, strips of 16 columns and a ragged last one; whole and cut into pieces run on
// threads of their own (a width of many strips, fewer than the pieces, and one).
TEST_F(TwinForms, Vertical3dAlfaLumaByRowsAsByColumns) {
    constexpr Size TALL[] = {{16, 270}, {33, 300}, {50, 129}, {300, 40}, {250, 35}};
    enum Fill { NOISE, DARK, BANDS };
    for (const bool exact : {true, false})
        for (const Fill fill : {NOISE, DARK, BANDS})
            for (const std::vector<Size>& sizes : {std::vector<Size>(std::begin(SIZES), std::end(SIZES)),
                                                   std::vector<Size>(std::begin(TALL), std::end(TALL))})
                for (const Size s : sizes)
                    for (const int size : {1, 2, 7, 60, 127, 128, 200, 255}) {
                        use_blend_table(exact);
                        use(s.w, s.h);
                        noise(uint32_t(size * 13 + s.w + exact + 7 * fill));
                        for (size_t i = 0; i < pixels(); ++i) {
                            const size_t band = (i % size_t(s.w) / 3 + i / size_t(s.w) / 9) % 3;  // bright, dark, noise
                            if (fill == DARK) frame[i] &= i % 3 == 0 ? 0xFF7E7E7Eu : 0xFF3F3F3Fu;
                            if (fill == BANDS && band == 0) frame[i] |= 0x00C0C0C0u;
                            if (fill == BANDS && band == 1) frame[i] &= 0xFF3F3F3Fu;
                        }
                        input.assign(frame, frame + pixels() + size_t(screen_width));
                        expect_twins([&] { pe_vertical3d_alfa_luma(&frame, 0, uint8_t(size)); },
                                     [&] { pe_vertical3d_alfa_luma_plain(&frame, 0, uint8_t(size)); },
                                     exact ? "alfa exact" : "alfa table", size * 10 + fill);
                        std::copy(input.begin(), input.end(), frame);
                        expect_twins([&] { pe_vertical3d_alfa_luma_sliced(&frame, 0, uint8_t(size), threads_runner); },
                                     [&] { pe_vertical3d_alfa_luma_plain(&frame, 0, uint8_t(size)); },
                                     exact ? "alfa exact in pieces" : "alfa table in pieces", size * 10 + fill);
                    }
}

// Pixel interpolation in place; the wider frames have top blocks cut down to single pixels,
// the low-spread and checkered ones blocks filled at every level.
TEST_F(TwinForms, PixelateInterpolAsBlockByBlock) {
    for (const Size s : {SIZES[0], SIZES[1], SIZES[3], SIZES[4], SIZES[5], Size{1920, 40}, Size{200, 150}, Size{12, 8}})
        for (const int level : {0, 10, 40, 64, 200, 255, 300})
            for (const int kind : {0, 1, 2}) {
                use(s.w, s.h);
                noise(uint32_t(level * 3 + s.w + kind));
                for (size_t i = 0; i < pixels(); ++i) {
                    const size_t x = i % size_t(s.w), y = i / size_t(s.w);
                    if (kind == 1) frame[i] = (frame[i] & 0x1F1F1F1Fu) + 0x40404040u;
                    if (kind == 2) frame[i] = (x / 8 + y / 8) % 2 ? 0x20406080u : frame[i] & 0xFF3F3F3Fu;
                }
                input.assign(frame, frame + pixels() + size_t(s.w));
                expect_twins([&] { pe_pixelate_interpol(reinterpret_cast<uint8_t*>(frame), level); },
                             [&] { pe_pixelate_interpol_plain(reinterpret_cast<uint8_t*>(frame), level); },
                             "pixelate interpol", level * 10 + kind);
            }
}
// Brightness-sized blur that works out only the pixels near a colour byte of 8 or more, against
// the form that works out all: noise (lit everywhere), bright blocks on black, one lit pixel
// (in the middle, at a corner, at the far edge) with dark bytes of 1..7 around it, a frame
// with no byte of 8 or more; frames narrower and lower than the largest radii, and wider.
TEST_F(TwinForms, LumaBlurNearLitPixelsAsEverywhere) {
    for (const Size s : {SIZES[0], SIZES[1], SIZES[2], SIZES[3], SIZES[4], SIZES[5], SIZES[6], Size{300, 260}, Size{203, 131}})
        for (const int size : {0, 1, 7, 64, 100, 255})
            for (const int dark : {0, 1})
                for (const int kind : {0, 1, 2, 3, 4, 5})
                    for (const bool rgb : {false, true}) {
                        use(s.w, s.h);
                        noise(uint32_t(size * 7 + s.w + kind * 3 + dark));
                        // kind 2..4: the one lit pixel; 5: none.
                        const size_t one = kind == 2 ? pixels() / 2 + size_t(s.w) / 3 : kind == 3 ? 0 : pixels() - 1;
                        for (size_t i = 0; i < pixels() && kind > 0; ++i) {
                            const size_t x = i % size_t(s.w), y = i / size_t(s.w);
                            const bool lit = kind == 1 ? (x / 9 + y / 5) % 7 == 3 : kind < 5 && i == one;
                            frame[i] = lit ? frame[i] | 0x00C0C0C0u : (frame[i] & 0xFF070707u);
                        }
                        input.assign(frame, frame + pixels() + size_t(s.w));
                        const uint8_t d = uint8_t(dark), n = uint8_t(size);
                        const int arg = kind * 10000 + dark * 1000 + size;
                        if (rgb)
                            expect_twins([&] { pe_luma_blur_rgb(&frame, 0, d, n); }, [&] { pe_luma_blur_rgb_plain(&frame, 0, d, n); },
                                         "luma blur rgb", arg);
                        else
                            expect_twins([&] { pe_luma_blur_luma(&frame, 0, d, n); }, [&] { pe_luma_blur_luma_plain(&frame, 0, d, n); },
                                         "luma blur luma", arg);
                    }
}

// Row bands as the render threads take them: uneven (one row, empty, growing), all at once on
// threads of their own, the last first.
void odd_bands(int32_t rows, PeBandFn fn, void* ctx) {
    std::vector<int32_t> bounds{0};
    for (int32_t step = 1; bounds.back() < rows; step *= 2) {
        bounds.push_back(bounds.back());  // an empty band
        bounds.push_back(std::min(rows, bounds.back() + step));
    }
    std::vector<std::thread> threads;
    for (size_t k = bounds.size() - 1; k > 0; --k)
        threads.emplace_back([=] { fn(ctx, bounds[k - 1], bounds[k]); });
    for (std::thread& t : threads) t.join();
}

// The blurs whose rows the render threads share, cut into bands, against their plain twins:
// frames lower than the bands and the radii, one row or column, and sizes at both ends.
TEST_F(TwinForms, BlursInRowBandsAsInOne) {
    for (const Size s : {SIZES[0], SIZES[1], SIZES[2], SIZES[3], SIZES[4], SIZES[5], SIZES[6], Size{300, 260}})
        for (const int size : {1, 7, 100, 255}) {
            use(s.w, s.h);
            noise(uint32_t(size * 13 + s.w));
            const uint8_t n = uint8_t(size);
            expect_twins([&] { pe_emboss_blur_banded(&frame, 0, size, odd_bands); },
                         [&] { pe_emboss_blur_plain(&frame, 0, size); }, "emboss blur", size);
            for (const uint8_t dark : {0, 1}) {
                std::copy(input.begin(), input.end(), frame);
                expect_twins([&] { pe_luma_blur_rgb_banded(&frame, 0, dark, n, odd_bands); },
                             [&] { pe_luma_blur_rgb_plain(&frame, 0, dark, n); }, "luma blur rgb", dark * 1000 + size);
                std::copy(input.begin(), input.end(), frame);
                expect_twins([&] { pe_luma_blur_luma_banded(&frame, 0, dark, n, odd_bands); },
                             [&] { pe_luma_blur_luma_plain(&frame, 0, dark, n); }, "luma blur luma", dark * 1000 + size);
            }
        }
}
}  // namespace
