// The plasma and the random-line noise in the real program's VJ GUI: a record puts the plasma in
// slot 0 (the left source page, the preview after F5) and the noise in slot 1 (the right page).
// Both pages show; in one of two runs the wheel raises a wave of the first table and "gen1" is
// clicked: the plasma stays as in the other run until the click and differs from the next frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
constexpr int32_t FRAMES = 100, SINK_EVERY = 5;
// The two module pages below the source lists, at cells (81, 72) and (129, 72); on the plasma's
// page the first table's "s1x" at page cell (18, 1) (its whole part left) and "gen1" at (18, 10).
constexpr int32_t LEFT_X = 8 * 81, RIGHT_X = 8 * 129, PAGE_Y = 8 * 72;
constexpr int32_t WAVE_X = LEFT_X + 8 * 18 + 3, WAVE_Y = PAGE_Y + 8 + 3;
constexpr int32_t GEN_X = LEFT_X + 8 * 18 + 12, GEN_Y = PAGE_Y + 8 * 10 + 3;
constexpr int32_t WHEEL_AT = 60, GEN_AT = 70;

GuiScenario run(const std::string& input) {
    return run_gui_scenario(input, FRAMES, SINK_EVERY, "source_plasma;source_trombel;replay=records\\oldschool_gui.rec");
}

int64_t differing(const SinkFrame& a, const SinkFrame& b, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

int64_t lit(const SinkFrame& f, int32_t x0, int32_t y0, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = y0; y < y0 + h; ++y)
        for (int32_t x = x0; x < x0 + w; ++x) n += f.at(x, y) != 0;
    return n;
}

TEST(OldschoolGui, BothPagesShowAndGenRebuildsThePlasmaFromTheNextFrame) {
    // Both runs move the pointer the same way (the preview marks where it points).
    const auto input = [](bool edit) {
        const auto at = [](int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y) + "\n"; };
        std::string s = "2 key F5\n" + std::to_string(WHEEL_AT) + " move " + at(WAVE_X, WAVE_Y);
        if (edit) s += std::to_string(WHEEL_AT + 1) + " wheel 2\n";
        s += std::to_string(GEN_AT - 1) + " move " + at(GEN_X, GEN_Y);
        if (edit) s += std::to_string(GEN_AT) + " click " + at(GEN_X, GEN_Y);
        return s;
    };
    const GuiScenario edited = run(input(true));
    const GuiScenario plain = run(input(false));
    ASSERT_EQ(edited.code, 0) << edited.errors;
    ASSERT_EQ(plain.code, 0) << plain.errors;
    ASSERT_EQ(edited.frames.size(), size_t(FRAMES / SINK_EVERY));
    ASSERT_EQ(plain.frames.size(), edited.frames.size());
    for (const char* name : {"plasma", "trombel"}) {
        EXPECT_NE(edited.errors.find(std::string("SOURCE > ") + name + " < loading"), std::string::npos) << name;
        EXPECT_EQ(edited.errors.find(std::string("SOURCE > ") + name + " < skipping"), std::string::npos) << name;
    }
    // Kept frame k is program frame 5 k. Both pages are drawn once the record placed the sources.
    const SinkFrame& shown = edited.frames[size_t(WHEEL_AT / SINK_EVERY)];
    EXPECT_GT(lit(shown, LEFT_X, PAGE_Y, 8 * 40, 8 * 12), 8 * 40 * 12 / 8) << "the plasma's page";
    EXPECT_GT(lit(shown, RIGHT_X, PAGE_Y, 8 * 30, 8 * 8), 8 * 30 * 8 / 16) << "the noise's page";
    // The preview (slot 0) is the same in both runs after the wheel moved the wave, up to the
    // click; once the click's frame has rendered the new tables show.
    const size_t before = size_t(GEN_AT / SINK_EVERY) - 1, after = before + 2;
    EXPECT_GT(differing(edited.frames[before], plain.frames[before], LEFT_X, PAGE_Y, 8 * 40, 8 * 12), 0)
        << "the wheel changed the page's number";
    EXPECT_EQ(differing(edited.frames[before], plain.frames[before], 0, 0, 640, 480), 0);
    EXPECT_GT(differing(edited.frames[after], plain.frames[after], 0, 0, 640, 480), 640 * 480 / 4);
    EXPECT_GT(differing(edited.frames.back(), plain.frames.back(), 0, 0, 640, 480), 640 * 480 / 4);
}

}  // namespace
