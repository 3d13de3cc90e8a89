// The arc painter: strokes that end, walks in the seed's colour, bounded work.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kernels/kernels1.h"
#include "platform/crt_rand.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
struct Segment {
    int32_t mode, x0, y0, x1, y1;
    uint8_t colour[3];
    int32_t alpha;
};
thread_local std::vector<Segment> segments;
void record(int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t, int32_t, const uint8_t* colour,
            int32_t alpha) {
    segments.push_back({mode, x0, y0, x1, y1, {colour[0], colour[1], colour[2]}, alpha});
}

class GpfPaint : public KernelScreen {
protected:
    void SetUp() override {
        segments.clear();
        crt_srand(7);
    }
    // The clip player's values.
    void paint(int32_t start, int32_t end, int32_t arc, int32_t tolerance) {
        pe_gpf_paint(scratch[0].data(), 0, frame, 96, 16, 4, 255, 1, start, end, 0, 360, arc, tolerance, 0, 0, record);
    }
};

TEST_F(GpfPaint, AllBlackReturnsAndDrawsNothing) {
    use(64, 48, 0);
    paint(8, 16, 360, 10);
    EXPECT_TRUE(segments.empty());
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], 0u);
    for (int32_t shader : {0, 1, 2, 3})
        pe_gpf_paint(scratch[0].data(), 0, frame, 20, 16, shader, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, record);
    EXPECT_TRUE(segments.empty());
}

TEST_F(GpfPaint, WalksChainSegmentsInTheSeedsColour) {
    // Four colour bands with tolerance 0: every segment joins pixels of its own colour, 8 to
    // 16 pixels apart, and a stroke chains at most 16 of them.
    use(160, 120, 0);
    const uint32_t band[4] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0x00808080u};
    for (int32_t y = 0; y < 120; ++y)
        for (int32_t x = 0; x < 160; ++x) at(frame, x, y) = band[(x / 40 + y / 30) % 4];
    paint(8, 16, 360, 0);
    ASSERT_FALSE(segments.empty());
    int32_t chain = 0;
    for (size_t i = 0; i < segments.size(); ++i) {
        const Segment& s = segments[i];
        EXPECT_EQ(s.mode, 4);
        EXPECT_EQ(s.alpha, 255);
        const uint32_t a = at(frame, s.x0, s.y0), b = at(frame, s.x1, s.y1);
        EXPECT_EQ(a, b);
        EXPECT_EQ(uint32_t(s.colour[0]) << 16 | uint32_t(s.colour[1]) << 8 | s.colour[2], a);
        const double d = std::hypot(s.x1 - s.x0, s.y1 - s.y0);
        EXPECT_GE(d, 6.0);
        EXPECT_LE(d, 17.0);
        chain = i > 0 && segments[i - 1].x1 == s.x0 && segments[i - 1].y1 == s.y0 ? chain + 1 : 1;
        EXPECT_LE(chain, 16);
    }
    EXPECT_LE(segments.size(), size_t(96 * 16));
    size_t drawn = 0;
    for (size_t i = 0; i < pixels(); ++i) drawn += scratch[0][i] != 0;
    EXPECT_GT(drawn, 0u);
}

TEST_F(GpfPaint, NothingFoundDrawsNothing) {
    use(64, 48, 0);
    fill_noise(frame, pixels());
    for (size_t i = 0; i < pixels(); ++i) work[i] |= 0x00808080u;
    paint(16, 8, 360, 255);  // start beyond end
    paint(8, 16, 0, 255);    // an arc of length 0
    EXPECT_TRUE(segments.empty());
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(scratch[0][i], 0u);
}

TEST_F(GpfPaint, OtherShapesDrawOnAFlatFrame) {
    // On one colour every check passes: each shape leaves pixels of that colour.
    for (int32_t shader : {0, 1, 2, 3}) {
        use(80, 60, 0);
        for (size_t i = 0; i < pixels(); ++i) work[i] = 0x00C86432u;
        segments.clear();
        pe_gpf_paint(scratch[0].data(), 0, frame, 5, 16, shader, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, record);
        size_t drawn = 0;
        for (size_t i = 0; i < pixels(); ++i) drawn += scratch[0][i] != 0;
        EXPECT_GT(drawn, 0u) << shader;
        if (shader == 1) { EXPECT_EQ(segments.size(), 5u); }  // filled triangles are reported
        // A fade above 0 keeps the outline alpha a valid value.
        pe_gpf_paint(scratch[0].data(), 0, frame, 5, 16, shader, 255, 0, 8, 16, 0, 360, 360, 10, 0, 100, nullptr);
    }
}
}  // namespace
