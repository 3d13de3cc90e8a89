// Start-up of the 2D library: the shared tables' worked values and the fatal start-up errors.
#include <gtest/gtest.h>

#include <cstring>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/gfxlib_init.h"
#include "gfx/resample.h"
#include "gfx/tables.h"
#include "gfx_fixture.h"

namespace {

// Runs gfxlib_init against small data packs built for each test, then compares the shared tables
// with values worked out by hand. The good pack holds a full blend table and 32 dot colours; the
// failure cases leave out or shorten one of them, or make an allocation fail. The fixture resets
// the library after each test, because the tables are global and would otherwise carry over.
std::vector<uint32_t> test_colours(size_t count) {
    std::vector<uint32_t> colours;
    for (uint32_t i = 0; i < count; ++i) colours.push_back(0x102030u + i * 0x010101u);
    return colours;
}

std::vector<DatapackInput> good_pack() {
    return {{"velmora\\coltab.dat", blend_file_bytes(), false},
            {"velmora\\dotcol.tga", tga_row(test_colours(32)), false}};
}

class GfxlibInit : public ::testing::Test {
protected:
    void TearDown() override {
        gfxlib_reset_for_test();
        // Tests that need the thumbnail index switch this on themselves.
        engine_options.gui_present = 0;
    }
};

uint32_t alpha_at(const Picture& p, int x, int y) {
    return reinterpret_cast<const uint32_t*>(p.pixels)[y * p.width + x] >> 24;
}

TEST_F(GfxlibInit, BuildsTheSharedTables) {
    PackFolder pack(good_pack());
    engine_options.gui_present = 1;
    ASSERT_TRUE(gfxlib_init());
    EXPECT_TRUE(log_has("> gfxlib < init"));
    EXPECT_STREQ(gfxlib_init_error(), "");

    // Rows 256 + j mirror rows 127 - j; the file's rows stay as loaded.
    ASSERT_NE(blend_table, nullptr);
    // The two ends of the mirrored range: 256 + 0 pairs with 127 - 0, and 256 + 127 with 0.
    EXPECT_EQ(0, std::memcmp(blend_row(256), blend_row(127), 256));
    EXPECT_EQ(0, std::memcmp(blend_row(383), blend_row(0), 256));
    EXPECT_EQ(0, std::memcmp(blend_table, blend_file_bytes().data(), 65536));

    struct Weights { int fy, fx; uint8_t w[4]; };
    // Fractions are in sixteenths and each weight is the product of two, times 255 / 256, cut to a
    // whole number. For 15, 15 that is 1, 15, 15 and 225, giving 0, 14, 14 and 224.
    const Weights weights[] = {
        {0, 0, {255, 0, 0, 0}}, {8, 8, {63, 63, 63, 63}}, {15, 15, {0, 14, 14, 224}},
        {0, 1, {239, 15, 0, 0}}, {1, 0, {239, 0, 15, 0}},
    };
    for (const Weights& c : weights) {
        const uint8_t* w = bilinear_weights + (c.fy * 16 + c.fx) * 4;
        EXPECT_EQ(0, std::memcmp(w, c.w, 4)) << c.fy << "," << c.fx;
    }
    for (int e = 0; e < 256; ++e) {
        const uint8_t* w = bilinear_weights + e * 4;
        // The exact weights add up to 255 and each of the four loses less than 1 by truncation, so
        // the sum cannot fall below 252.
        const int sum = w[0] + w[1] + w[2] + w[3];
        EXPECT_TRUE(sum >= 252 && sum <= 255) << e;
    }
    // The resampler's table follows the same rule through its float steps.
    EXPECT_EQ(0, std::memcmp(resample_weights, bilinear_weights, sizeof resample_weights));

    ASSERT_NE(thumb36x27_index, nullptr);
    // The values fit a source 80 wide and 60 high: the first row ends at column 79, the second
    // starts at source row 2 (160), and the last entry is 59 * 80 + 79 = 4799.
    EXPECT_EQ(thumb36x27_index[0], 0);
    EXPECT_EQ(thumb36x27_index[35], 79);
    EXPECT_EQ(thumb36x27_index[36], 160);
    EXPECT_EQ(thumb36x27_index[971], 4799);

    EXPECT_EQ(factorial_table[0], 1.0);
    EXPECT_EQ(factorial_table[1], 1.0);
    EXPECT_EQ(factorial_table[32], 2.631308369336935e35);

    // Dot sprites: side 8 + 3s, the colour in the low 24 bits, the dithered alpha on top.
    const Picture& s0 = dot_sprites[5][0];
    ASSERT_EQ(s0.width, 8);
    EXPECT_EQ(alpha_at(s0, 3, 3), 52u);
    EXPECT_EQ(alpha_at(s0, 4, 3), 26u);
    EXPECT_EQ(alpha_at(s0, 0, 0), 0u);
    EXPECT_EQ(alpha_at(s0, 7, 7), 0u);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(s0.pixels)[3 * 8 + 3] & 0xFFFFFF, test_colours(32)[5]);
    // The last row and column stay empty, so the dot fills 7 by 7 pixels and its centre is at 3,
    // 3.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(alpha_at(s0, 7, i), 0u);
        EXPECT_EQ(alpha_at(s0, i, 7), 0u);
    }
    EXPECT_EQ(dot_sprites[0][1].width, 11);
    EXPECT_EQ(alpha_at(dot_sprites[0][1], 5, 5), 64u);
    const Picture& s39 = dot_sprites[31][39];
    ASSERT_EQ(s39.width, 125);
    EXPECT_EQ(alpha_at(s39, 62, 62), 128u);
    const uint32_t centres[8] = {52, 64, 82, 86, 99, 109, 119, 120};
    for (int s = 0; s < 8; ++s) {
        const Picture& p = dot_sprites[0][s];
        // The centre leaves out that empty edge: width 8 gives 3, width 11 gives 5.
        const int cc = p.width - 1 - p.width / 2;
        EXPECT_EQ(alpha_at(p, cc, cc), centres[s]) << "size " << s;
    }
}

// Start-up still succeeds without a GUI; only the index is left out.
TEST_F(GfxlibInit, NoGuiNoThumbnailIndex) {
    PackFolder pack(good_pack());
    engine_options.gui_present = 0;
    ASSERT_TRUE(gfxlib_init());
    EXPECT_EQ(thumb36x27_index, nullptr);
}

// Each of these stops start-up; the error names what is wrong.
TEST_F(GfxlibInit, FatalStartUpErrorsNameTheirCause) {
    struct Case {
        const char* what;
        std::vector<DatapackInput> entries;
        const char* named;
    };
    std::vector<uint8_t> short_table = blend_file_bytes();
    // Far below the 65536 bytes of a full table, so the entry is found but is too short.
    short_table.resize(1000);
    const Case cases[] = {
        {"no blend table", {{"velmora\\dotcol.tga", tga_row(test_colours(32)), false}}, "velmora\\coltab.dat"},
        {"short blend table",
         {{"velmora\\coltab.dat", short_table, false}, {"velmora\\dotcol.tga", tga_row(test_colours(32)), false}},
         "velmora\\coltab.dat"},
        {"no dot colours", {{"velmora\\coltab.dat", blend_file_bytes(), false}}, "velmora\\dotcol.tga"},
        {"31 dot colours",
         {{"velmora\\coltab.dat", blend_file_bytes(), false}, {"velmora\\dotcol.tga", tga_row(test_colours(31)), false}},
         "velmora\\dotcol.tga"},
    };
    for (const Case& c : cases) {
        PackFolder pack(c.entries);
        EXPECT_FALSE(gfxlib_init()) << c.what;
        EXPECT_NE(std::string(gfxlib_init_error()).find(c.named), std::string::npos) << c.what;
        EXPECT_TRUE(log_has(c.named)) << c.what;
        // Clears what the failed start left behind, so the next case begins fresh.
        gfxlib_reset_for_test();
    }
}

TEST_F(GfxlibInit, NoMemoryForTheBlendTableIsFatal) {
    PackFolder pack(good_pack());
    // Armed after the pack is open, so that the failure falls inside gfxlib_init.
    alloc_mem_fail_next(1);
    EXPECT_FALSE(gfxlib_init());
    EXPECT_NE(std::string(gfxlib_init_error()).find("blend table"), std::string::npos);
    EXPECT_EQ(blend_table, nullptr);
    // Disarms the forced failure so that it cannot reach later tests.
    alloc_mem_fail_next(0);
}

}  // namespace
