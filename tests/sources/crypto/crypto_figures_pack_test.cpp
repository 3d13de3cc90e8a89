// The crypto figures on the shipped content: Morse groups with the pack's dot, dash, signs
// and the rendered route labels, measured against the route layout's widths.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "data/picture.h"
#include "sources/crypto/crypto_figures.h"
#include "tests/sources/crypto/crypto_stage_fixture.h"

namespace {

class CryptoFiguresPackTest : public CryptoStageTest {
protected:
    void SetUp() override {
        CryptoStageTest::SetUp();
        reset(1280, 720);
        open_shipped_pack();
        ASSERT_EQ(load_picture("crypto\\signs.png", signs_picture, -1, -1), 0);
    }
};

TEST_F(CryptoFiguresPackTest, GroupsMeasureTheLayoutsWidthsAndDrawAtItsPlaces) {
    mark_log();
    morse_layout_build();
    ASSERT_EQ(morse_layout.morse_group_count, 29);
    std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0);
    for (int32_t i = 0; i < morse_layout.morse_group_count; ++i) {
        EXPECT_EQ(morse_group_draw(frame.data(), 0, 0, morse_message, i, 1), morse_layout.morse_group_width[i]) << i;
        const int32_t x = morse_layout.morse_group_x[i], y = morse_layout.morse_group_y[i];
        EXPECT_EQ(morse_group_draw(frame.data(), x, y, morse_message, i, 0), x + morse_layout.morse_group_width[i])
            << i;
    }
    int64_t lit = 0;
    for (uint32_t p : frame) lit += (p & 0xFFFFFF) != 0;
    EXPECT_GT(lit, 29 * 100);  // signs, dots and dashes of every group
    for (const std::string& line : log_since_mark()) {
        EXPECT_EQ(line.find("Datapack picture not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("can't load"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
    }
}
}  // namespace
