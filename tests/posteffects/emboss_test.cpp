// Emboss: the curved light table and the edge lookup combined into the frame.
#include <gtest/gtest.h>

#include <vector>

#include "core/picture.h"
#include "kernels/kernels1.h"
#include "tests/posteffects/screen_fixture.h"

namespace {
// Swaps a test-owned 256x256 light picture into the global one, has the curve builder turn it into
// a 512x512 byte table, and checks what the emboss kernels make of that table and the frame. Tests
// edit the light in place, build the table, then size and fill the frame with use() before running
// a kernel. The table must be built after the light is edited, since the kernels are given only
// the table. TearDown puts the global picture back.
class Emboss : public KernelScreen {
protected:
    void SetUp() override {
        saved_light_ = emboss_light_picture;
        light.assign(256 * 256, 0);
        emboss_light_picture.kind = PICTURE_GREY;
        emboss_light_picture.width = emboss_light_picture.height = 256;
        // The global picture points into this vector, so tests change its elements but must not
        // resize it.
        emboss_light_picture.pixels = light.data();
        table.assign(512 * 512, 0);
    }
    void TearDown() override {
        emboss_light_picture = saved_light_;
        KernelScreen::TearDown();
    }
    uint8_t cell(int row, int col) const { return table[size_t(row) * 512 + size_t(col)]; }
    std::vector<uint8_t> light, table;
    Picture saved_light_;
};

TEST_F(Emboss, CurvesByLevel) {
    // Every light row is the ramp 0 to 255, so a table cell shows directly what the curve made of
    // its column number.
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) light[size_t(r) * 256 + size_t(c)] = uint8_t(c);
    struct Case {
        uint8_t level;
        int entry, want;
    };
    // Levels 63 and 64 leave entries as they are, 127 lifts 128 to 206 and 0 lowers it to 45. The
    // curve is not monotone at its dark end: at 127 entry 5 gives 8 but entry 6 gives 7.
    for (const Case& c : {Case{63, 128, 128}, Case{64, 200, 200}, Case{63, 0, 0}, Case{64, 255, 255},
                          Case{127, 128, 206}, Case{127, 192, 249}, Case{127, 96, 157}, Case{127, 241, 255},
                          Case{127, 6, 7}, Case{127, 5, 8}, Case{0, 52, 0}, Case{0, 53, 1}, Case{0, 128, 45},
                          Case{0, 192, 153}, Case{0, 255, 255}, Case{0, 243, 240}, Case{100, 128, 172},
                          Case{10, 128, 59}}) {
        pe_emboss_curve_build(table.data(), 0, 0, c.level);
        EXPECT_EQ(cell(128 + 7, 128 + c.entry), c.want) << int(c.level) << " " << c.entry;
    }
    // 63 and 64 give one and the same table.
    pe_emboss_curve_build(table.data(), 5, -3, 63);
    const std::vector<uint8_t> at63 = table;
    pe_emboss_curve_build(table.data(), 5, -3, 64);
    EXPECT_EQ(table, at63);
}

TEST_F(Emboss, BuildWritesOnlyItsBlock) {
    for (size_t i = 0; i < light.size(); ++i) light[i] = uint8_t(i * 7);
    std::fill(table.begin(), table.end(), 0xEE);
    pe_emboss_curve_build(table.data(), 0, 0, 64);
    // The second build moves the block 32 columns right without clearing the first, so columns 128
    // to 159 keep the older values.
    pe_emboss_curve_build(table.data(), 32, 0, 64);
    for (int row = 0; row < 512; ++row)
        for (int col = 0; col < 512; ++col) {
            const bool now = row >= 128 && row < 384 && col >= 160 && col < 416;
            const bool before = row >= 128 && row < 384 && col >= 128 && col < 160;
            const uint8_t want = now ? light[size_t(row - 128) * 256 + size_t(col - 160)]
                                 : before ? light[size_t(row - 128) * 256 + size_t(col - 128)] : 0xEE;
            ASSERT_EQ(cell(row, col), want) << row << "," << col;
        }
}

TEST_F(Emboss, UniformFrameTakesTheLightsMiddle) {
    // A flat pixel has no difference either way and reads table cell (255, 255). The block starts
    // at 128, so that is light entry (127, 127).
    light[127 * 256 + 127] = 77;
    pe_emboss_curve_build(table.data(), 0, 0, 64);
    use(12, 9);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0x401E140Au;
    uint32_t* before = frame;
    pe_emboss(&frame, 1, table.data(), 1, 64);
    EXPECT_EQ(frame, before);
    for (size_t i = 0; i < pixels(); ++i) ASSERT_EQ(work[i], 0x406B6157u) << i;  // + 77 each, alpha kept
    // The scratch frame keeps the emboss image: alpha and the outer ring 0.
    EXPECT_EQ(at(scratch[1].data(), 5, 5), 0x004D4D4Du);
    EXPECT_EQ(at(scratch[1].data(), 0, 5), 0u);
}

TEST_F(Emboss, EdgesBeyondTheBlockReadZero) {
    // 255 left, 0 right: dx 255 reads column 510, which no build reaches; light and shadow
    // then leave the edge pixels as they were.
    for (size_t i = 0; i < light.size(); ++i) light[i] = 200;
    // The block ends at column 383, so column 510 still holds the zero from SetUp.
    pe_emboss_curve_build(table.data(), 0, 0, 64);
    for (uint8_t type : {1, 2}) {
        use(8, 6);
        for (int32_t y = 0; y < 6; ++y)
            for (int32_t x = 0; x < 8; ++x) at(frame, x, y) = x < 4 ? 0x00FFFFFFu : 0u;
        pe_emboss(&frame, 0, table.data(), type, 127);
        EXPECT_EQ(at(frame, 3, 2), 0x00FFFFFFu);  // dx 255: 0 added or taken
        EXPECT_EQ(at(frame, 4, 2), 0u);           // dx 255 too
        // Both results saturate or subtract per byte: 255 + 200 stays 255, and 255 - 200 is 55, or
        // 0x37.
        EXPECT_EQ(at(frame, 1, 2), type == 1 ? 0x00FFFFFFu : 0x00373737u);  // flat: 200 added or taken
    }
}

TEST_F(Emboss, NormalAtLevelZeroOnlyRefillsTheBorder) {
    for (size_t i = 0; i < light.size(); ++i) light[i] = uint8_t(i);
    pe_emboss_curve_build(table.data(), 3, 4, 30);
    use(20, 14);
    fill_noise(frame, pixels());
    std::vector<uint32_t> want = work;
    pe_border_fill(want.data(), 20, 14, 1);
    // Type 0 at level 0 adds nothing inside, so the expected frame is the input with its one-pixel
    // ring refilled.
    pe_emboss(&frame, 2, table.data(), 0, 0);
    EXPECT_EQ(work, want);
    // Other types leave the frame but the border refill.
    use(20, 14);
    fill_noise(frame, pixels(), 5);
    want = work;
    pe_border_fill(want.data(), 20, 14, 1);
    pe_emboss(&frame, 2, table.data(), 9, 64);
    EXPECT_EQ(work, want);
}

TEST_F(Emboss, GreyNeedsAtLeast640By480) {
    // The grey form reads a flat pixel from cell (256, 256), one further each way than pe_emboss,
    // hence light entry (128, 128).
    light[128 * 256 + 128] = 90;
    pe_emboss_curve_build(table.data(), 0, 0, 64);
    use(320, 240);
    fill_noise(frame, pixels());
    const std::vector<uint32_t> small = work;
    pe_emboss_grey(&frame, 0, table.data(), 0);
    EXPECT_EQ(work, small);
    use(640, 480);
    for (size_t i = 0; i < pixels(); ++i) work[i] = 0xFF102030u;
    pe_emboss_grey(&frame, 0, table.data(), 0);
    EXPECT_EQ(at(frame, 100, 100), 0x005A5A5Au);
    EXPECT_EQ(at(frame, 0, 0), 0x005A5A5Au);  // the border refilled from inside
}

TEST_F(Emboss, MissingLightIsFlatGrey) {
    emboss_light_picture = Picture{};
    EXPECT_EQ(pe_emboss_light_load(), 1);
    ASSERT_NE(emboss_light_picture.pixels, nullptr);
    EXPECT_EQ(emboss_light_picture.width, 256);
    // A step of 257 walks the diagonal, touching each row and each column once.
    for (int i = 0; i < 256 * 256; i += 257) EXPECT_EQ(emboss_light_picture.pixels[i], 128);
}
}  // namespace
