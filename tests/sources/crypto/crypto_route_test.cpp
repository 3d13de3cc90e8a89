// The crypto source's Morse route layout on the shipped dot, dash, label font and settings:
// the message's scramble, the labels and the star, the group order, widths and positions.
#include <algorithm>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/memory.h"
#include "data/picture.h"
#include "sources/crypto/crypto_morse.h"
#include "tests/sources/crypto/crypto_stage_fixture.h"

namespace {

class CryptoRouteTest : public CryptoStageTest {
protected:
    void SetUp() override {
        CryptoStageTest::SetUp();
        reset(1280, 720);
        open_shipped_pack();
    }
    // A group's advance counted from the table, as the group drawing takes it.
    static int32_t expected_width(const char* text, int32_t group) {
        int32_t w = group == 0 ? 128 : 96;
        for (int c = 0; c < 4; ++c) {
            const char* pattern = morse_table_find(text[4 * group + c]);
            for (const char* p = pattern ? pattern : ""; *p; ++p)
                w += *p == '0' ? dot_picture.width : *p == '1' ? minus_picture.width : 7 * dot_picture.width;
            w += minus_picture.width;
        }
        return w + 64;
    }
    static int count_lines(const std::vector<std::string>& lines, const std::string& text) {
        return int(std::count_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.find(text) != std::string::npos; }));
    }
};

TEST_F(CryptoRouteTest, TheMessageAlternatesBetweenItsTwoFormsWithTheSameLayout) {
    ASSERT_EQ(std::strlen(morse_message), 116u);
    mark_log();
    morse_layout_build();
    ASSERT_EQ(morse_layout.morse_group_count, 29);
    EXPECT_EQ(std::string(morse_message, 4), "M SA");
    EXPECT_EQ(std::string(morse_message + 112, 4), ".Y R");
    const MorseLayout first = morse_layout;
    morse_layout_build();
    EXPECT_STREQ(morse_message, morse_message_builtin);
    EXPECT_EQ(std::memcmp(&first, &morse_layout, sizeof first), 0) << "order, widths and positions repeat";
    for (const std::string& line : log_since_mark()) {
        EXPECT_EQ(line.find("Datapack picture not found"), std::string::npos) << line;
        EXPECT_EQ(line.find("can't load"), std::string::npos) << line;
        EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
        EXPECT_EQ(line.find("does not read"), std::string::npos) << line;
    }
    EXPECT_EQ(stage_settings.morse_seed, 40503u) << "the shipped seed";
}

TEST_F(CryptoRouteTest, OrderWidthsAndPositions) {
    morse_layout_build();
    const MorseLayout& l = morse_layout;
    std::vector<int32_t> order(l.morse_group_order, l.morse_group_order + 29);
    std::sort(order.begin(), order.end());
    for (int i = 0; i < 29; ++i) EXPECT_EQ(order[i], i);
    EXPECT_FALSE(std::is_sorted(l.morse_group_order, l.morse_group_order + 29)) << "forty exchanges shuffle it";
    ASSERT_EQ(dot_picture.width, 8);
    ASSERT_EQ(minus_picture.width, 24);
    // "M SA" or "A SM": eleven dots and seven dashes with the gaps.
    EXPECT_EQ(l.morse_group_width[0], 128 + 11 * 8 + 7 * 24 + 64);
    for (int i = 0; i < 29; ++i) {
        EXPECT_EQ(l.morse_group_width[i], expected_width(morse_message, i)) << i;
        EXPECT_EQ(l.morse_group_y[i], (i * 720 - 50) / 29 + 10) << i;
        EXPECT_GE(l.morse_group_x[i], 0);
        EXPECT_LT(l.morse_group_x[i], 1280);
    }
    EXPECT_EQ(l.morse_group_y[0], 9);
    // The same first group measured as a later one is 32 pixels narrower.
    char later[9] = "XXXX";
    std::memcpy(later + 4, morse_message, 4);
    EXPECT_EQ(expected_width(later, 1), l.morse_group_width[0] - 32);
}

TEST_F(CryptoRouteTest, LabelsOfTheUsedStepsAndTheStarAreRendered) {
    morse_layout_build();
    for (int i = 0; i < 29; ++i) {
        const Picture& p = grid_route[i].label_picture;
        EXPECT_EQ(p.kind, PICTURE_GREY) << i;
        ASSERT_NE(p.pixels, nullptr) << i;
        EXPECT_EQ(p.height, 1 + 2 * 20) << i;
        int64_t ink = 0;
        for (int64_t k = 0; k < picture_bytes(p); ++k) ink += p.pixels[k] != 0;
        EXPECT_GT(ink, 0) << grid_route[i].label;
    }
    EXPECT_EQ(grid_route[29].label_picture.pixels, nullptr) << "the final cell's label is not used";
    EXPECT_EQ(morse_star_picture.height, 1 + 2 * 50);
    EXPECT_NE(morse_star_picture.pixels, nullptr);
    // The route walks the grid: each label names the step to the next cell.
    for (int i = 0; i < 28; ++i) {
        const std::string d = grid_route[i].label;
        const int dc = (d.find('E') != std::string::npos) - (d.find('W') != std::string::npos);
        const int dr = (d.find('S') != std::string::npos) - (d.find('N') != std::string::npos);
        EXPECT_EQ(grid_route[i + 1].col - grid_route[i].col, dc) << i;
        EXPECT_EQ(grid_route[i + 1].row - grid_route[i].row, dr) << i;
    }
    // A rebuild renders anew without keeping the old blocks.
    const int64_t before = mem_counter;
    morse_layout_build();
    EXPECT_EQ(mem_counter, before);
}

TEST_F(CryptoRouteTest, ShortUncodedAndOverlongMessages) {
    struct Case {
        const char* text;
        int32_t groups;
        int errors;
        bool refused;
        int32_t first_width;  // 0: not checked
    };
    const std::string long_text(4 * 31, 'E');
    // A character without a row adds one dash width, the gap after it.
    const Case cases[] = {{"SOS", 0, 0, false, 0},
                          {"", 0, 0, false, 0},
                          {"abcdE   ", 2, 4, false, 128 + 4 * 24 + 64},
                          {long_text.c_str(), 0, 0, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        std::strcpy(morse_message, c.text);
        morse_layout = MorseLayout{};
        morse_layout.morse_group_count = 99;
        free_picture(morse_star_picture);
        morse_star_picture = Picture{};
        mark_log();
        morse_layout_build();
        const std::vector<std::string> lines = log_since_mark();
        EXPECT_EQ(morse_layout.morse_group_count, c.groups);
        EXPECT_EQ(count_lines(lines, "ERROR"), c.errors);
        EXPECT_EQ(count_lines(lines, "is refused"), c.refused ? 1 : 0);
        EXPECT_EQ(morse_star_picture.pixels != nullptr, !c.refused);
        if (c.first_width) {
            EXPECT_EQ(morse_layout.morse_group_width[0], c.first_width);
        }
        if (c.refused) {
            EXPECT_EQ(std::string(morse_message), c.text) << "a refused message is left as it was";
        }
    }
    // An exactly 30-group message is the longest laid out.
    const std::string thirty(4 * 30, 'T');
    std::strcpy(morse_message, thirty.c_str());
    morse_layout_build();
    EXPECT_EQ(morse_layout.morse_group_count, 30);
}

}  // namespace
