// Preview scalers: every fixed scaler against a plain reference written from its sampling
// rule, the black bands of the boxes, the general scalers' 8.8 steps and fitted boxes.
#include "gui/panels/preview_scalers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "core/engine.h"
#include "kernels/kernels1.h"

namespace {

// All four bytes are alike, so a write to any single byte of a pixel shows, and the bilinear test
// can look for 0xAB in the top byte alone.
constexpr uint32_t UNTOUCHED = 0xABABABABu;

// Repeatable noise: the same seed gives the same frame, with the multiplication wrapping at 32
// bits. Neighbouring pixels differ, so a scaler that reads one column or row off does not match
// its reference.
std::vector<uint32_t> noise(int32_t w, int32_t h, uint32_t seed) {
    std::vector<uint32_t> v(size_t(w) * (h + 1));  // the engine frame's spare row
    for (uint32_t& p : v) p = seed = seed * 1664525u + 1013904223u;
    return v;
}

// Averages each of the four bytes on its own and truncates. The largest sum is 4 * 255 = 1020,
// which shifts down to 255, so no byte spills into the next one.
uint32_t average_ref(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    uint32_t out = 0;
    for (int s = 0; s < 32; s += 8)
        out |= ((((a >> s) & 255) + ((b >> s) & 255) + ((c >> s) & 255) + ((d >> s) & 255)) >> 2) << s;
    return out;
}

// One row of the table describes one scaler: the source and box sizes, the black rows at the top
// and again at the bottom, and the sampling steps. box_h includes both bands, so 240 rows with a
// band of 30 leave 180 picture rows. For averages x_step counts per output pixel.
struct Fixed {
    const char* name;
    PreviewScaler fn;
    int32_t src_w, src_h, out_w, box_h, band;
    bool smooth;
    double x_step, y_step;  // source position = ceil(step * index)
    int32_t dy;             // second row of an average
};

// For a pick, x_step is the source step of one output pixel pair.
const Fixed fixed_cases[] = {
    {"320/640", preview_320_from_640x480, 640, 480, 320, 240, 0, false, 4, 2, 0},
    {"320/800", preview_320_from_800x600, 800, 600, 320, 240, 0, false, 5, 2.5, 0},
    {"320/1280", preview_320_from_1280x720, 1280, 720, 320, 240, 30, false, 8, 4, 0},
    {"320/1920", preview_320_from_1920x1080, 1920, 1080, 320, 240, 30, false, 12, 6, 0},
    {"320/640s", preview_320_from_640x480_smooth, 640, 480, 320, 240, 0, true, 2, 2, 1},
    {"320/800s", preview_320_from_800x600_smooth, 800, 600, 320, 240, 0, true, 2.5, 2.5, 1},
    {"320/1280s", preview_320_from_1280x720_smooth, 1280, 720, 320, 240, 30, true, 4, 4, 2},
    {"320/1920s", preview_320_from_1920x1080_smooth, 1920, 1080, 320, 240, 30, true, 6, 6, 3},
    {"160/640s", preview_160_from_640x480_smooth, 640, 480, 160, 120, 0, true, 4, 4, 2},
    {"160/800s", preview_160_from_800x600_smooth, 800, 600, 160, 120, 0, true, 5, 5, 2},
    {"160/1280s", preview_160_from_1280x720_smooth, 1280, 720, 160, 120, 15, true, 8, 8, 4},
    {"160/1920s", preview_160_from_1920x1080_smooth, 1920, 1080, 160, 120, 15, true, 12, 12, 6},
    {"640/1280s", preview_640_from_1280x720_smooth, 1280, 720, 640, 480, 60, true, 2, 2, 1},
    {"640/1920s", preview_640_from_1920x1080_smooth, 1920, 1080, 640, 480, 60, true, 3, 3, 1},
};

// Builds the expected box straight from the rule, without the pitch. The buffer starts at zero and
// only picture rows are written, which makes the bands black.
std::vector<uint32_t> reference(const Fixed& f, const std::vector<uint32_t>& src) {
    std::vector<uint32_t> out(size_t(f.out_w) * f.box_h, 0);
    for (int32_t r = 0; r < f.box_h - 2 * f.band; ++r) {
        // Rounding up matters for the 2.5 steps: output rows 0, 1, 2, 3 read source rows 0, 3, 5,
        // 8.
        const int32_t y = int32_t(std::ceil(f.y_step * r));
        const uint32_t* a = &src[size_t(y) * f.src_w];
        uint32_t* d = &out[size_t(f.band + r) * f.out_w];
        if (!f.smooth) {
            for (int32_t j = 0; j < f.out_w / 2; ++j) {
                // A pick copies two neighbouring source pixels and then skips ahead: with a step
                // of 4, the outputs 0, 1, 2, 3 come from columns 0, 1, 4, 5.
                const int32_t x = int32_t(std::ceil(f.x_step * j));
                d[2 * j] = a[x];
                d[2 * j + 1] = a[x + 1];
            }
            continue;
        }
        // The second row of the average may lie further down than the next one: with steps of 6
        // and dy 3, output row 1 blends source rows 6 and 9.
        const uint32_t* b = a + size_t(f.dy) * f.src_w;
        for (int32_t k = 0; k < f.out_w; ++k) {
            // With a step of 2.5 the last of 320 pixels starts at ceil(797.5) = 798, so its right
            // neighbour, 799, is still inside the 800-pixel row.
            const int32_t x = int32_t(std::ceil(f.x_step * k));
            d[k] = average_ref(a[x], a[x + 1], b[x], b[x + 1]);
        }
    }
    return out;
}

// Runs a scaler into a wider destination (pitch of out_w + 7 pixels) prefilled with a marker,
// so a write past the preview's width or a wrong pitch shows.
std::vector<uint32_t> run(const std::function<void(uint32_t*, int32_t)>& scale, int32_t w, int32_t h, int32_t* pitch_px) {
    *pitch_px = w + 7;
    // One row more than the box is allocated and marked as well, so a write below the preview is
    // caught like one to its right.
    std::vector<uint32_t> dst(size_t(*pitch_px) * (h + 1), UNTOUCHED);
    // Scalers take the pitch in bytes, hence the factor 4: a width of 320 gives 327 pixels or 1308
    // bytes.
    scale(dst.data(), *pitch_px * 4);
    return dst;
}

TEST(PreviewScalers, FixedScalersEqualThePlainRuleAndClearTheirBands) {
    for (const Fixed& f : fixed_cases) {
        SCOPED_TRACE(f.name);
        const std::vector<uint32_t> src = noise(f.src_w, f.src_h, 7);
        const std::vector<uint32_t> want = reference(f, src);
        int32_t pitch = 0;
        const std::vector<uint32_t> got =
            run([&](uint32_t* d, int32_t p) { f.fn(src.data(), d, p); }, f.out_w, f.box_h, &pitch);
        // Counts every differing pixel but reports only the first three, so a broken scaler does
        // not flood the log.
        int32_t wrong = 0;
        for (int32_t r = 0; r < f.box_h; ++r)
            for (int32_t c = 0; c < f.out_w; ++c)
                if (got[size_t(r) * pitch + c] != want[size_t(r) * f.out_w + c] && wrong++ < 3)
                    ADD_FAILURE() << "pixel " << c << "," << r;
        EXPECT_EQ(wrong, 0);
        // Goes one row past the box: within the box only the 7 columns right of the picture must
        // keep the marker, in the extra row all of them.
        for (int32_t r = 0; r <= f.box_h; ++r)
            for (int32_t c = (r < f.box_h ? f.out_w : 0); c < pitch; ++c)
                ASSERT_EQ(got[size_t(r) * pitch + c], UNTOUCHED) << "outside at " << c << "," << r;
    }
}

TEST(PreviewScalers, BoxOf1280FrameHasBlackBandsAndAFilledPicture) {
    std::vector<uint32_t> src(1280 * 721, 0xFF102030u);
    int32_t pitch = 0;
    const auto got =
        run([&](uint32_t* d, int32_t p) { preview_320_from_1280x720(src.data(), d, p); }, 320, 240, &pitch);
    for (int32_t r = 0; r < 240; ++r) {
        // The picture is 320 * 720 / 1280 = 180 rows high, so it fills rows 30 to 209 of the 240.
        const uint32_t want = (r < 30 || r >= 210) ? 0u : 0xFF102030u;
        for (int32_t c = 0; c < 320; ++c) ASSERT_EQ(got[size_t(r) * pitch + c], want) << c << "," << r;
    }
}

TEST(PreviewScalers, FramesOf800ReadEveryTwoAndAHalfRows) {
    std::vector<uint32_t> src(800 * 601);
    // Every pixel holds its row number, so an output pixel names the source row it was read from.
    for (int32_t y = 0; y < 600; ++y) std::fill_n(&src[size_t(y) * 800], 800, uint32_t(y));
    int32_t pitch = 0;
    const auto got =
        run([&](uint32_t* d, int32_t p) { preview_320_from_800x600(src.data(), d, p); }, 320, 240, &pitch);
    const uint32_t rows[] = {0, 3, 5, 8, 10};
    for (int32_t r = 0; r < 5; ++r) EXPECT_EQ(got[size_t(r) * pitch + 17], rows[r]) << r;
}

TEST(PreviewScalers, AverageTakesAllFourBytesAndTruncates) {
    std::vector<uint32_t> src(640 * 481, 0);
    src[0] = 0x00FF00FFu;  // bytes (255, 0, 255, 0)
    src[1] = 0x00FF00FFu;
    src[640] = 0;
    src[641] = 1;  // (1, 0, 0, 0)
    uint32_t dst[320 * 240];
    preview_320_from_640x480_smooth(src.data(), dst, 320 * 4);
    // The lowest byte sums to 255 + 255 + 0 + 1 = 511, and 511 / 4 truncates to 127; rounding
    // would have given 128.
    EXPECT_EQ(dst[0], 0x007F007Fu);  // (127, 0, 127, 0)
    // Four full pixels must stay full: a lost carry or a fourth byte left out would show here.
    src[0] = src[1] = src[640] = src[641] = 0xFFFFFFFFu;
    preview_320_from_640x480_smooth(src.data(), dst, 320 * 4);
    EXPECT_EQ(dst[0], 0xFFFFFFFFu);
}

// The general scalers take the source size from the global screen_width and screen_height. The
// fixture saves both and puts them back in TearDown, which also runs after a failed assertion.
class ScreenScalers : public ::testing::Test {
protected:
    void SetUp() override {
        saved_w = screen_width;
        saved_h = screen_height;
    }
    void TearDown() override {
        screen_width = saved_w;
        screen_height = saved_h;
    }
    void screen(int32_t w, int32_t h) {
        screen_width = w;
        screen_height = h;
    }
    // Each source pixel holds its own position, so a sample says where it came from.
    static std::vector<uint32_t> positions(int32_t h, int32_t stride) {
        std::vector<uint32_t> v(size_t(stride) * (h + 1));
        // The row goes in the upper 16 bits and the column in the lower 16: row 2, column 5 reads
        // 0x00020005.
        for (size_t i = 0; i < v.size(); ++i) v[i] = uint32_t(((i / stride) << 16) | (i % stride));
        return v;
    }
    int32_t saved_w = 0, saved_h = 0;
};

TEST_F(ScreenScalers, Box1024Of1280x720HasHeight576BetweenBandsOf96) {
    screen(1280, 720);
    const auto src = positions(720, 1280);
    int32_t pitch = 0;
    const auto got = run([&](uint32_t* d, int32_t p) { preview_1024_from_screen(src.data(), d, p); }, 1024, 768, &pitch);
    // Steps are source pixels per output pixel in 8.8 fixed point. Both are 320 here, or 1.25, so
    // output column 31 reads 31 * 320 >> 8 = column 38.
    const int32_t sx = 1280 * 256 / 1024, sy = 720 * 256 / 576;
    for (int32_t r = 0; r < 768; ++r)
        for (int32_t c = 0; c < 1024; c += 31) {
            const uint32_t want =
                (r < 96 || r >= 672) ? 0u : ((uint32_t((r - 96) * sy >> 8) << 16) | uint32_t(c * sx >> 8));
            ASSERT_EQ(got[size_t(r) * pitch + c], want) << c << "," << r;
        }
}

TEST_F(ScreenScalers, FitKeepsTheAspectBetweenBands) {
    // The 200 x 200 box needs a height of 200 / (16 / 9) = 112.5. The picture gets 112 rows, but
    // the band comes from the unrounded height, (200 - 112.5) / 2 = 43.75, so 43 rows lie above
    // and 45 below.
    struct Case {
        int32_t w, h, band, rows;
    } cases[] = {{320, 240, 30, 180}, {200, 200, 43, 112}};
    screen(1280, 720);
    const auto src = positions(720, 1280);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.w);
        int32_t pitch = 0;
        const auto got =
            run([&](uint32_t* d, int32_t p) { preview_fit_from_screen(src.data(), d, p, k.w, k.h); }, k.w, k.h, &pitch);
        const int32_t sx = 1280 * 256 / k.w;
        // The step also uses the unrounded height: 720 * 256 / 112.5 gives 1638, where the 112
        // whole rows would give 1645 and drift to other source rows.
        const int32_t sy = int32_t(720.0f * 256.0f / (float(k.w) / (1280.0f / 720.0f)));
        for (int32_t r = 0; r < k.h; ++r) {
            const bool picture = r >= k.band && r < k.band + k.rows;
            for (int32_t c = 0; c < k.w; ++c) {
                const uint32_t want = picture ? ((uint32_t((r - k.band) * sy >> 8) << 16) | uint32_t(c * sx >> 8)) : 0u;
                ASSERT_EQ(got[size_t(r) * pitch + c], want) << c << "," << r;
            }
        }
    }
}

TEST_F(ScreenScalers, FitNarrowsATallFrameAndCentresIt) {
    screen(640, 480);
    const auto src = positions(480, 640);
    int32_t pitch = 0;
    const auto got =
        run([&](uint32_t* d, int32_t p) { preview_fit_from_screen(src.data(), d, p, 400, 200); }, 400, 200, &pitch);
    // 4:3 in 400 x 200: 266 columns from column 67, every row a picture row.
    const int32_t sx = 640 * 256 / 266, sy = 480 * 256 / 200;
    for (int32_t r = 0; r < 200; r += 7)
        for (int32_t c = 0; c < 400; ++c) {
            const bool picture = c >= 67 && c < 67 + 266;
            const uint32_t want = picture ? ((uint32_t(r * sy >> 8) << 16) | uint32_t((c - 67) * sx >> 8)) : 0u;
            ASSERT_EQ(got[size_t(r) * pitch + c], want) << c << "," << r;
        }
}

TEST_F(ScreenScalers, PointSamplersFollowTheirSteps) {
    struct Case {
        int32_t sw, sh;
    } screens[] = {{640, 480}, {800, 600}, {1024, 768}, {1280, 720}};
    for (const Case& s : screens) {
        SCOPED_TRACE(s.sw);
        screen(s.sw, s.sh);
        const auto src = positions(s.sh, s.sw);
        int32_t pitch = 0;
        auto got = run([&](uint32_t* d, int32_t p) { preview_640_from_screen(src.data(), d, p); }, 640, 480, &pitch);
        // Steps are cut to whole 256ths: a 1024-pixel screen gives 409 instead of 409.6, so the
        // last column, 639, reads source column 1020 and not 1022.
        const int32_t sx = s.sw * 256 / 640, sy = s.sh * 256 / 480;
        for (int32_t r = 0; r < 480; r += 5)
            for (int32_t c = 0; c < 640; c += 3)
                ASSERT_EQ(got[size_t(r) * pitch + c], (uint32_t(r * sy >> 8) << 16) | uint32_t(c * sx >> 8));
        // A band of rows 100..299 into 160 x 50.
        got = run([&](uint32_t* d, int32_t p) { preview_band_from_screen(src.data(), d, p, 160, 50, 100, 299); }, 160,
                  50, &pitch);
        // Both end rows count, so the band is 200 rows high: (199 * 256 + 256) / 50 = 1024,
        // exactly 4 source rows per output row. Row 49 reads 100 + 4 * 49 = 296.
        const int32_t bx = s.sw * 256 / 160, by = (199 * 256 + 256) / 50;
        for (int32_t r = 0; r < 50; ++r)
            for (int32_t c = 0; c < 160; c += 7)
                ASSERT_EQ(got[size_t(r) * pitch + c],
                          (uint32_t((100 * 256 + r * by) >> 8) << 16) | uint32_t(c * bx >> 8));
        EXPECT_EQ(got[size_t(50) * pitch], UNTOUCHED);
    }
}

TEST_F(ScreenScalers, Fit43ReadsRows1024Apart) {
    screen(1024, 768);
    const auto src = positions(768, 1024);
    int32_t pitch = 0;
    const auto got =
        run([&](uint32_t* d, int32_t p) { preview_fit43_from_1024(src.data(), d, p, 320, 400); }, 320, 400, &pitch);
    // The height follows from the width alone: of the 400 rows asked for, 240 are drawn. The rows
    // below get no black band and keep the marker.
    const int32_t rows = 240;  // 320 / 1.3333334 in single precision
    const int32_t sx = 1024 * 256 / 320, sy = 768 * 256 / rows;
    for (int32_t r = 0; r < rows; r += 3)
        for (int32_t c = 0; c < 320; c += 5)
            ASSERT_EQ(got[size_t(r) * pitch + c], (uint32_t(r * sy >> 8) << 16) | uint32_t(c * sx >> 8));
    EXPECT_EQ(got[size_t(rows) * pitch], UNTOUCHED);
}

TEST_F(ScreenScalers, BilinearBlendsTheFourNeighboursAndKeepsTheFourthByte) {
    resample_weights_planar_init();
    screen(640, 480);
    const auto src = noise(640, 480, 3);
    int32_t pitch = 0;
    const auto got =
        run([&](uint32_t* d, int32_t p) { preview_1024_bilinear_from_640(src.data(), d, p); }, 1024, 768, &pitch);
    const int32_t sx = 640 * 256 / 1024, sy = 480 * 256 / 768;
    auto byte = [&](int32_t px, int32_t py, int b) { return int32_t((src[size_t(py) * 640 + px] >> (8 * b)) & 255); };
    for (int32_t r = 0; r < 767; r += 13)
        for (int32_t c = 0; c < 1024; c += 11) {
            // The position is in 8.8 fixed point and the blend uses the top four bits of its
            // fraction. Column 1 lies at 160, or 0.625, which gives fx = 10 sixteenths.
            const int32_t x = c * sx, y = r * sy, fx = (x >> 4) & 15, fy = (y >> 4) & 15;
            // The four weights add up to 255 * 256, not 256 * 256, and each is cut to whole 256ths
            // before use. On an exact source position the first weight is 255, so a byte of 255
            // comes out as 255 * 255 >> 8 = 254.
            const double w[4] = {255.0 * (16 - fy) * (16 - fx), 255.0 * (16 - fy) * fx, 255.0 * fy * (16 - fx),
                                 255.0 * fy * fx};
            const uint32_t out = got[size_t(r) * pitch + c];
            for (int b = 0; b < 3; ++b) {
                // At column 1023 px is 639, so px + 1 runs on to the first pixel of the next
                // source row. The expected value uses the same plain index and so includes that
                // pixel.
                const int32_t px = x >> 8, py = y >> 8;
                const int32_t want = (byte(px, py, b) * (int32_t(w[0]) >> 8) + byte(px + 1, py, b) * (int32_t(w[1]) >> 8) +
                                      byte(px, py + 1, b) * (int32_t(w[2]) >> 8) +
                                      byte(px + 1, py + 1, b) * (int32_t(w[3]) >> 8)) >>
                                     8;
                ASSERT_EQ(int32_t((out >> (8 * b)) & 255), want) << c << "," << r << " byte " << b;
            }
            // Only the three colour bytes are written; the top byte of the destination must still
            // be the marker's.
            ASSERT_EQ(out >> 24, UNTOUCHED >> 24);
        }
    // Row 767 would start at source row 767 * 160 >> 8 = 479, whose lower neighbour lies past the
    // 480 rows of the frame; row 766 still blends rows 478 and 479.
    EXPECT_EQ(got[size_t(767) * pitch], UNTOUCHED);  // 767 rows, not 768
}

TEST_F(ScreenScalers, GuiPreviewPicksTheFixedScalerForItsSize) {
    struct Case {
        int32_t sw, sh;
        // Holds the scaler expected for the size, which for 800 x 600 and 640 x 480 is the general
        // point sampler.
        PreviewScaler fixed;
    } cases[] = {{1280, 720, preview_640_from_1280x720_smooth},
                 {1920, 1080, preview_640_from_1920x1080_smooth},
                 {800, 600, preview_640_from_screen},
                 {640, 480, preview_640_from_screen}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.sw);
        screen(k.sw, k.sh);
        const auto src = noise(k.sw, k.sh, 11);
        // Both buffers start with the same value, so a pixel that only one of the two scalers
        // writes shows up as a difference.
        std::vector<uint32_t> a(640 * 480, 1), b(640 * 480, 1);
        preview_640_for_screen(src.data(), a.data(), 640 * 4);
        k.fixed(src.data(), b.data(), 640 * 4);
        EXPECT_EQ(a, b);
    }
}

}  // namespace
