// Vertical 3D: bars by brightness, solid, wire and fading.
#include <gtest/gtest.h>

#include <vector>

#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
class Vertical3d : public KernelScreen {
protected:
    void TearDown() override {
        blend_table = saved_blend_;
        KernelScreen::TearDown();
    }
    // Row r weights a byte by r / 127 (rows 0..127 are all the kernels read here).
    void use_blend_table() {
        table_.assign(BLEND_TABLE_BYTES, 0);
        for (int r = 0; r < 128; ++r)
            for (int c = 0; c < 256; ++c) table_[size_t(r) * 256 + size_t(c)] = uint8_t(c * r / 127);
        blend_table = table_.data();
    }
    static int sum(uint32_t p) { return int(p & 255) + int((p >> 8) & 255) + int((p >> 16) & 255); }
    std::vector<uint8_t> table_;
    uint8_t* saved_blend_ = blend_table;
};

using Kernel = void (*)(uint32_t**, int32_t, uint8_t);
const Kernel kKernels[5] = {pe_vertical3d_line_luma, pe_vertical3d_line_rgb, pe_vertical3d_wire_luma,
                            pe_vertical3d_wire_rgb, pe_vertical3d_alfa_luma};

TEST_F(Vertical3d, SizeZeroExchangesNothing) {
    use_blend_table();
    for (Kernel k : kKernels) {
        use(8, 6);
        fill_noise(frame, pixels());
        const std::vector<uint32_t> before = work;
        uint32_t* input = frame;
        k(&frame, 0, 0);
        EXPECT_EQ(frame, input);
        EXPECT_EQ(frame_scratch[0], scratch[0].data());
        EXPECT_EQ(work, before);
        EXPECT_EQ(scratch[0][0], 0xA5A5A5A5u);
    }
}

// Output row r shows the source pixel of the lowest row y >= r whose bar reaches r.
TEST_F(Vertical3d, LineLumaShowsTheNearestBarReaching) {
    for (int size : {1, 7, 40, 255}) {
        use(13, 50);
        fill_noise(frame, pixels(), uint32_t(size));
        for (size_t i = 0; i < pixels(); i += 3) work[i] &= 0xFF1F1F1Fu;  // some low bars too
        const std::vector<uint32_t> src = work;
        pe_vertical3d_line_luma(&frame, 1, uint8_t(size));
        for (int x = 0; x < 13; ++x)
            for (int r = 0; r < 50; ++r) {
                uint32_t want = 0;
                for (int y = 49; y >= r; --y) {
                    const uint32_t p = src[size_t(y) * 13 + size_t(x)];
                    if (y - size * (sum(p) / 3) / 255 <= r) {
                        want = p;
                        break;
                    }
                }
                ASSERT_EQ(at(frame, x, r), want) << size << " " << x << "," << r;
            }
    }
}

TEST_F(Vertical3d, LineLumaEdgeCases) {
    // A black frame is copied whole; brightness 2 counts as 0; a white bar of 255 stops at row 0.
    use(3, 300);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0x7F000000u;
    at(frame, 0, 100) = 0x00000101u;
    at(frame, 1, 299) = 0x00FFFFFFu;
    at(frame, 2, 200) = 0x00FFFFFFu;
    pe_vertical3d_line_luma(&frame, 0, 255);
    EXPECT_EQ(at(frame, 0, 100), 0x00000101u);
    EXPECT_EQ(at(frame, 0, 99), 0x7F000000u);
    EXPECT_EQ(at(frame, 1, 44), 0x00FFFFFFu);
    EXPECT_EQ(at(frame, 1, 43), 0x7F000000u);
    EXPECT_EQ(at(frame, 2, 0), 0x00FFFFFFu);
    EXPECT_EQ(at(frame, 2, 201), 0x7F000000u);
}

TEST_F(Vertical3d, LineRgbPerByteAndAlphaKept) {
    use(2, 20);
    at(frame, 0, 19) = 0x000000FFu;  // pure blue, height 10
    pe_vertical3d_line_rgb(&frame, 2, 10);
    for (int r = 0; r < 20; ++r) {
        EXPECT_EQ(at(frame, 0, r), r >= 9 ? 0xA50000FFu : 0xA5000000u) << r;
        EXPECT_EQ(at(frame, 1, r), 0xA5000000u);
    }
}

TEST_F(Vertical3d, WireLiftsEveryFourthRow) {
    // All heights 0: source rows 4, 8, ... land one row up, row 0 is lost, the rest is black.
    for (Kernel k : {pe_vertical3d_wire_luma, pe_vertical3d_wire_rgb}) {
        use(5, 18);
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 5; ++x) at(frame, x, y) = 0x11000000u * uint32_t(y % 8) + 0x00000001u * uint32_t(y % 2);
        for (size_t i = 0; i < pixels(); ++i) work[i] |= 0x00000100u * uint32_t(i % 2);  // B+G+R <= 2
        const std::vector<uint32_t> src = work;
        k(&frame, 3, 200);
        const bool rgb = k == pe_vertical3d_wire_rgb;
        for (int y = 0; y < 18; ++y)
            for (int x = 0; x < 5; ++x) {
                uint32_t want = 0;
                if (y % 4 == 3 && y + 1 < 18) want = src[size_t(y + 1) * 5 + size_t(x)];
                if (rgb) want &= 0xFFFFFFu;
                EXPECT_EQ(at(frame, x, y), want) << rgb << " " << x << "," << y;
            }
    }
}

TEST_F(Vertical3d, WireLumaHeightAndRgbPerByte) {
    use(1, 40);
    at(frame, 0, 36) = 0x80FFFFFFu;  // height 20 at size 20: row 36 - 21
    pe_vertical3d_wire_luma(&frame, 0, 20);
    EXPECT_EQ(at(frame, 0, 15), 0x80FFFFFFu);
    use(1, 40);
    at(frame, 0, 36) = 0x80FF8000u;  // R height 20, G 10, B 0
    pe_vertical3d_wire_rgb(&frame, 0, 20);
    EXPECT_EQ(at(frame, 0, 15), 0x00FF0000u);
    EXPECT_EQ(at(frame, 0, 25), 0x00008000u);
    EXPECT_EQ(at(frame, 0, 35), 0u);
}

TEST_F(Vertical3d, AlfaLumaTurnsUpsideDown) {
    use_blend_table();
    use(4, 9);
    fill_noise(frame, pixels());
    for (size_t i = 0; i < pixels(); ++i) work[i] &= 0xFF000000u | 0x00000001u * uint32_t(i % 3);
    const std::vector<uint32_t> src = work;
    pe_vertical3d_alfa_luma(&frame, 1, 255);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(at(frame, x, y), src[size_t(8 - y) * 4 + size_t(x)] & 0xFFFFFFu);
}

TEST_F(Vertical3d, AlfaLumaFades) {
    // One white pixel at the bottom, size 2 (height 2, n 3, step 42) becomes the base row at
    // the top of the turned frame and nothing above it.
    use_blend_table();
    use(1, 6);
    at(frame, 0, 2) = 0x00FFFFFFu;  // base row j = 3: rows 3, 2, 1, 0 at weights 127, 85, 43, 1
    pe_vertical3d_alfa_luma(&frame, 0, 2);
    const uint32_t want[6] = {255 * 1 / 127, 255 * 43 / 127, 255 * 85 / 127, 255, 0, 0};
    for (int y = 0; y < 6; ++y) EXPECT_EQ(at(frame, 0, y), want[y] * 0x010101u) << y;
}
}  // namespace
