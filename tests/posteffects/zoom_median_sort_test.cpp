// Zoom, line medians and row sorts.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class ZoomMedianSort : public KernelScreen {};

// A rectangle of one colour inside a frame of another: the zoom must read exactly the
// rectangle, so the whole result takes its colour.
TEST_F(ZoomMedianSort, ZoomReadsTheMiddleRectangle) {
    struct Case {
        int32_t n, left, top, sw, sh;
    };
    for (const Case& c : {Case{1, 1, 0, 1278, 719}, Case{640, 635, 357, 10, 6}, Case{635, 635, 357, 10, 6},
                          Case{200, 200, 112, 880, 495}}) {
        use(1280, 720);
        for (size_t i = 0; i < pixels(); ++i) work[i] = 0xFFFFFFFFu;
        for (int32_t y = c.top; y < c.top + c.sh; ++y)
            for (int32_t x = c.left; x < c.left + c.sw; ++x) at(frame, x, y) = 0x80402010u;
        pe_zoom(scratch[0].data(), frame, c.n);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], 0x80402010u) << c.n << " " << i;
    }
}

TEST_F(ZoomMedianSort, ZoomMarginZeroCopiesAndEdgesShow) {
    use(64, 36);
    fill_noise(frame, pixels());
    pe_zoom(scratch[0].data(), frame, 0);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], work[i]) << i;
    // A bright column at the rectangle's left edge reaches the result's left edge.
    use(64, 36);
    for (int32_t y = 0; y < 36; ++y) at(frame, 4, y) = 0xFFFFFFFFu;
    pe_zoom(scratch[0].data(), frame, 4);
    EXPECT_EQ(at(scratch[0].data(), 0, 10), 0xFFFFFFFFu);
    EXPECT_EQ(at(scratch[0].data(), 63, 10), 0u);
    // Frames too narrow for any margin are still written whole (the caller exchanges anyway).
    for (int32_t w : {1, 3, 9}) {
        use(w, 5);
        fill_noise(frame, pixels(), uint32_t(w));
        pe_zoom(scratch[0].data(), frame, 640);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], work[i]) << w;
    }
}

// The median of each byte over the region's windows, values outside the region as 0.
uint32_t median_at(const std::vector<uint32_t>& line, int32_t x, int32_t n) {
    const int32_t lo = n, hi = int32_t(line.size()) - n - 2;
    uint32_t out = 0;
    for (int b = 0; b < 4; ++b) {
        std::vector<int> v;
        for (int32_t i = x - n; i <= x + n; ++i) v.push_back(i >= lo && i <= hi ? int((line[size_t(i)] >> (8 * b)) & 255) : 0);
        std::nth_element(v.begin(), v.begin() + n, v.end());
        out |= uint32_t(v[size_t(n)]) << (8 * b);
    }
    return out;
}

TEST_F(ZoomMedianSort, MedianAgainstSortedWindows) {
    struct Case {
        int32_t w, h, n, direction;
    };
    // Regions at least n + 1 wide, so the mirrors read only filtered places (420 - 255 = 165
    // filtered columns at level 127).
    for (const Case& c : {Case{40, 9, 1, 0}, Case{40, 9, 3, 0}, Case{420, 3, 127, 0}, Case{7, 40, 2, 1},
                          Case{5, 420, 127, 1}, Case{33, 31, 5, 1}}) {
        use(c.w, c.h);
        fill_noise(frame, pixels(), uint32_t(c.n));
        for (size_t i = 0; i < pixels(); i += 3) work[i] &= 0x0F0F0F0Fu;  // repeated values
        const std::vector<uint32_t> src = work;
        std::vector<uint32_t>& dst = scratch[0];
        pe_median(dst.data(), frame, c.n, c.direction);
        const int32_t len = c.direction == 0 ? c.w : c.h, lines = c.direction == 0 ? c.h : c.w;
        auto place = [&](int32_t line, int32_t i) {
            return c.direction == 0 ? size_t(line) * size_t(c.w) + size_t(i) : size_t(i) * size_t(c.w) + size_t(line);
        };
        for (int32_t l = 0; l < lines; ++l) {
            std::vector<uint32_t> line(static_cast<size_t>(len)), want(static_cast<size_t>(len));
            for (int32_t i = 0; i < len; ++i) line[size_t(i)] = src[place(l, i)];
            for (int32_t i = c.n; i <= len - c.n - 2; ++i) want[size_t(i)] = median_at(line, i, c.n);
            // Columns mirror about the region's first one, rows about the place after it.
            for (int32_t i = 0; i < c.n; ++i)
                want[size_t(i)] = want[size_t(c.direction == 0 ? 2 * c.n - 1 - i : 2 * c.n - i)];
            for (int32_t j = 0; j <= c.n; ++j) want[size_t(len - 1 - j)] = want[size_t(len - 2 * c.n - 2 + j)];
            for (int32_t i = 0; i < len; ++i)
                ASSERT_EQ(dst[place(l, i)], want[size_t(i)]) << c.w << "x" << c.h << " n " << c.n << " line " << l << " at " << i;
        }
    }
}

TEST_F(ZoomMedianSort, MedianWorkedValues) {
    // One colour stays, both ways, while no window holds more than n zeros; n 1 makes column 1 the per-byte smaller of pixels 1 and 2.
    for (int32_t direction : {0, 1}) {
        use(40, 36);
        for (size_t i = 0; i < pixels(); ++i) work[i] = 0x9C7F3A11u;
        pe_median(scratch[0].data(), frame, 5, direction);
        for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], 0x9C7F3A11u) << direction;
    }
    use(10, 1);
    const uint32_t row[10] = {9, 0x10FF2030u, 0x20103040u, 7, 6, 5, 0x04030201u, 0x01020304u, 1, 1};
    std::copy(row, row + 10, work.begin());
    pe_median(scratch[0].data(), frame, 1, 0);
    EXPECT_EQ(scratch[0][1], 0x10102030u);
    EXPECT_EQ(scratch[0][0], 0x10102030u);
    EXPECT_EQ(scratch[0][7], 0x01020201u);  // column w - 3: the smaller of w - 4 and w - 3
    EXPECT_EQ(scratch[0][8], 0x01020201u);
    EXPECT_EQ(scratch[0][9], scratch[0][6]);
}

// Bands as uneven as the render threads may take them (one line, empty, growing), the last
// first.
void uneven_bands(int32_t rows, PeBandFn fn, void* ctx) {
    std::vector<int32_t> bounds{0};
    for (int32_t step = 1; bounds.back() < rows; step *= 2) {
        bounds.push_back(bounds.back());
        bounds.push_back(std::min(rows, bounds.back() + step));
    }
    for (size_t k = bounds.size() - 1; k > 0; --k) fn(ctx, bounds[k - 1], bounds[k]);
}

// The pair networks' and the byte lanes' forms (these also in bands) against the plain twin, byte for byte: windows
// of the single networks, across the switches between the forms, up to the lanes' top and past
// it; frames off the eight-line step, some too narrow or low for a region or for the mirror to
// read only filtered places; content whose median walks far between filled bins (two levels,
// wide steps) besides noise and a gradient.
TEST_F(ZoomMedianSort, MedianMatchesPlainForm) {
    enum Kind { NOISE, TWO_LEVEL, STEPS, GRADE };
    struct Size {
        int32_t w, h;
    };
    const Size sizes[] = {{8, 8}, {9, 300}, {300, 9}, {37, 301}, {301, 37}, {7, 260}, {260, 7},
                          {33, 35}, {257, 255}, {130, 1}, {1, 130}, {13, 100}, {1283, 20}, {20, 723}};
    for (const Size s : sizes)
        for (int32_t n : {1, 2, 3, 4, 7, 8, 11, 12, 15, 16, 17, 23, 24, 26, 27, 31, 32, 63, 64, 100, 127, 128})
            for (const Kind kind : {NOISE, TWO_LEVEL, STEPS, GRADE})
                for (int32_t direction : {0, 1}) {
                    use(s.w, s.h);
                    fill_noise(frame, pixels(), uint32_t(n * 7 + kind * 3 + direction + s.w));
                    for (size_t i = 0; i < pixels(); ++i) {
                        const uint32_t x = uint32_t(i % size_t(s.w)), y = uint32_t(i / size_t(s.w));
                        uint32_t& p = work[i];
                        if (kind == TWO_LEVEL) p = (p >> 3 & 0x01010101u) * 255u;
                        if (kind == STEPS) p = (p & 0x07070707u) * 36u;
                        if (kind == GRADE) p = ((x + y * 2) / 3 & 255) * 0x00010101u + (p & 0x0F0F0F0Fu) + 0x20000000u;
                    }
                    std::vector<uint32_t> plain_src = work, banded_src = work;
                    std::vector<uint32_t> banded(scratch[1].begin(), scratch[1].begin() + ptrdiff_t(pixels()));
                    pe_median(scratch[0].data(), frame, n, direction);
                    pe_median_plain(scratch[1].data(), plain_src.data(), n, direction);
                    pe_median_banded(banded.data(), banded_src.data(), n, direction, uneven_bands);
                    for (size_t i = 0; i < pixels(); ++i) {
                        ASSERT_EQ(scratch[0][i], scratch[1][i]) << s.w << "x" << s.h << " n " << n << " kind " << kind
                                                                << " direction " << direction << " at " << i;
                        ASSERT_EQ(banded[i], scratch[1][i]) << "in bands: " << s.w << "x" << s.h << " n " << n
                                                            << " kind " << kind << " direction " << direction << " at " << i;
                    }
                }
}

TEST_F(ZoomMedianSort, PixelSortKinds) {
    use(16, 3);
    fill_noise(frame, pixels());
    std::vector<uint32_t> src = work;
    pe_pixel_sort(frame, 0);
    for (int32_t y = 0; y < 3; ++y) {
        std::vector<int32_t> want(src.begin() + y * 16, src.begin() + y * 16 + 16);
        std::sort(want.begin(), want.end());
        for (int32_t x = 0; x < 16; ++x) ASSERT_EQ(int32_t(at(frame, x, y)), want[size_t(x)]);
        for (int32_t x = 1; x < 16; ++x)  // a fourth byte of 128 or more first
            EXPECT_FALSE(at(frame, x - 1, y) < 0x80000000u && at(frame, x, y) >= 0x80000000u);
    }
    work = src;
    pe_pixel_sort(frame, 1);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 1; x < 16; ++x) ASSERT_GE(int32_t(at(frame, x - 1, y)), int32_t(at(frame, x, y)));
    for (uint8_t type : {4, 255}) {
        work = src;
        pe_pixel_sort(frame, type);
        EXPECT_EQ(work, src);
    }
}

TEST_F(ZoomMedianSort, GreySortGivesFourBands) {
    // B 200, G 40, R 90: luminance (28*200 + 151*40) >> 8 + (76*90) >> 8 = 45 + 26 = 71.
    for (uint8_t type : {2, 3}) {
        use(12, 2);
        for (size_t i = 0; i < pixels(); ++i) work[i] = 0x005A28C8u;
        pe_pixel_sort(frame, type);
        const uint32_t bands[4] = {0x28282828u, 0x47474747u, 0x5A5A5A5Au, 0xC8C8C8C8u};
        for (int32_t x = 0; x < 12; ++x) {
            const int band = type == 2 ? x / 3 : 3 - x / 3;
            EXPECT_EQ(at(frame, x, 0), bands[band]) << x;
            EXPECT_EQ(at(frame, x, 1), bands[band]) << x;
        }
    }
}
}  // namespace
