// The histogram difference run over generated PNG sequences in a temporary working folder.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/picture.h"
#include "data/picture.h"
#include "data/tga.h"
#include "tests/data/png_fixture.h"
#include "tools/difhisto.h"

namespace {
namespace fs = std::filesystem;

class DifhistoTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("difhisto_" + std::to_string(getpid()));
        fs::create_directories(dir / "difhisto");
        old = fs::current_path();
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(old);
        fs::remove_all(dir);
    }
    // Picture n of the sequence: w x h pixels of one colour (red, green, blue).
    static void write(int n, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h), std::vector<uint8_t>{});
        for (auto& row : rows)
            for (int x = 0; x < w; ++x) row.insert(row.end(), {r, g, b});
        const std::vector<uint8_t> bytes = PngFile().header(uint32_t(w), uint32_t(h), 8, 2).rows(rows).end();
        char name[64];
        std::snprintf(name, sizeof name, "difhisto/pelvor_exp_%04d.png", n);
        std::ofstream(name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Chart pixel (column, row) as 0xRRGGBB.
    static uint32_t chart_at(const Picture& chart, int x, int y) {
        const uint8_t* p = chart.pixels + (size_t(y) * size_t(chart.width) + size_t(x)) * 4;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    }
    fs::path dir, old;
};

TEST_F(DifhistoTest, ThreePictureSequenceCharts) {
    write(0, 8, 4, 0, 0, 0);
    write(1, 8, 4, 0, 0, 0);        // identical: 0 in all three tables
    write(2, 8, 4, 10, 200, 30);    // green changes most
    ASSERT_EQ(difhisto_run(), 0);
    const int32_t want[3][3] = {{255, 0, 0}, {0, 0, 0}, {10, 200, 30}};  // r, g, b per column
    for (int n = 0; n < 3; ++n) {
        EXPECT_EQ(difhisto_diff_r[n], want[n][0]) << n;
        EXPECT_EQ(difhisto_diff_g[n], want[n][1]) << n;
        EXPECT_EQ(difhisto_diff_b[n], want[n][2]) << n;
    }
    Picture chart;
    ASSERT_EQ(tga_load("difoutput.tga", 0, chart), 0);
    ASSERT_EQ(chart.width, DIFHISTO_PICTURES);
    ASSERT_EQ(chart.height, 512);
    // Column 0: the red mark over rows 0-254, white base, red strip.
    EXPECT_EQ(chart_at(chart, 0, 0), 0xff0000u);
    EXPECT_EQ(chart_at(chart, 0, 255), 0xffffffu);
    EXPECT_EQ(chart_at(chart, 0, 300), 0xff0000u);
    // Column 1: only the white base pixel and a black strip.
    EXPECT_EQ(chart_at(chart, 1, 254), 0u);
    EXPECT_EQ(chart_at(chart, 1, 255), 0xffffffu);
    EXPECT_EQ(chart_at(chart, 1, 400), 0u);
    // Column 2: the green table lights the blue byte, the blue table the green byte.
    EXPECT_EQ(chart_at(chart, 2, 300), uint32_t(10 << 16 | 30 << 8 | 200));
    EXPECT_EQ(chart_at(chart, 2, 255 - 100), 0x0000ffu);  // only the blue byte's bar (green 200) reaches
    EXPECT_EQ(chart_at(chart, 2, 255 - 20), 0x00ffffu);   // blue byte and green byte (blue 30)
    // Columns after the last picture: the white base only.
    EXPECT_EQ(chart_at(chart, 3, 255), 0xffffffu);
    EXPECT_EQ(chart_at(chart, 3, 254), 0u);
    free_picture(chart);
}

TEST_F(DifhistoTest, SizeChangeOrMissingFirstPictureEndsTheRun) {
    write(0, 8, 4, 0, 0, 0);
    write(1, 8, 4, 255, 255, 255);
    write(2, 16, 4, 0, 0, 0);  // another size: the reading ends here
    write(3, 16, 4, 255, 255, 255);
    ASSERT_EQ(difhisto_run(), 0);
    EXPECT_EQ(difhisto_diff_r[1], 255);
    EXPECT_EQ(difhisto_diff_g[1], 255);
    EXPECT_EQ(difhisto_diff_r[2], 0);
    EXPECT_EQ(difhisto_diff_r[3], 0);
    fs::remove_all("difhisto");
    fs::create_directories("difhisto");
    ASSERT_EQ(difhisto_run(), 0);
    EXPECT_EQ(difhisto_diff_r[0], 255);
    EXPECT_EQ(difhisto_diff_g[0], 0);
    EXPECT_TRUE(fs::exists("difoutput.tga"));
}

// The starter program runs the routine in its working folder.
TEST_F(DifhistoTest, StarterWritesTheChart) {
    write(0, 4, 4, 0, 0, 0);
    write(1, 4, 4, 40, 40, 40);
    const std::string starter = std::string(VELMORA_BINARY_DIR) + "/tools-host/velmora_difhisto";
    ASSERT_EQ(std::system((starter + " > starter.log 2>&1").c_str()), 0);
    Picture chart;
    ASSERT_EQ(tga_load("difoutput.tga", 0, chart), 0);
    EXPECT_EQ(chart.width, DIFHISTO_PICTURES);
    EXPECT_EQ(chart_at(chart, 1, 300), 0x282828u);
    free_picture(chart);
}

}  // namespace
