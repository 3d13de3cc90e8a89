// The emulated PC in the real program's VJ GUI: a record puts it in slot 0, whose page the left
// source page shows and whose picture the preview shows after F5. A typed key appears after the
// banner's prompt; a click on the page's "reset" boots the machine again, so the screen shows the
// banner with an empty prompt, as it did before the key.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "tests/binary_run.h"

namespace {

constexpr int32_t FRAMES = 110, SINK_EVERY = 5;
// The page's "reset" button at page cell (0, 0) of the left module page (cell (81, 72)).
constexpr int32_t RESET_X = 8 * 81 + 4, RESET_Y = 8 * 72 + 3;
constexpr int32_t TYPE_AT = 50, RESET_AT = 80;
// The preview's first text rows: the banner's two lines and the prompt (cells of 8 x 14 pixels in
// the 640 x 480 preview of the 1280 x 720 screen, which starts 60 pixels down).
constexpr int32_t TEXT_X = 0, TEXT_Y = 60, TEXT_W = 400, TEXT_H = 50;

int64_t differing(const SinkFrame& a, const SinkFrame& b) {
    int64_t n = 0;
    for (int32_t y = TEXT_Y; y < TEXT_Y + TEXT_H; ++y)
        for (int32_t x = TEXT_X; x < TEXT_X + TEXT_W; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

TEST(MsdosGui, ResetOnThePageShowsTheBannerAgain) {
    const std::string input = "10 key F5\n" + std::to_string(TYPE_AT) + " text h\n" + std::to_string(RESET_AT) +
                              " click " + std::to_string(RESET_X) + " " + std::to_string(RESET_Y) + "\n";
    const GuiScenario r = run_gui_scenario(input, FRAMES, SINK_EVERY, "source_ms-dos;replay=records\\msdos_gui.rec");
    ASSERT_EQ(r.code, 0) << r.errors;
    ASSERT_EQ(r.frames.size(), size_t(FRAMES / SINK_EVERY));
    EXPECT_NE(r.errors.find("SOURCE > ms-dos < loading"), std::string::npos);
    // Kept frame k is program frame 5 k: booted (40), the key echoed (75), reset (100).
    const SinkFrame &booted = r.frames[8], &typed = r.frames[15], &again = r.frames[20];
    int64_t lit = 0;
    for (int32_t y = TEXT_Y; y < TEXT_Y + TEXT_H; ++y)
        for (int32_t x = TEXT_X; x < TEXT_X + TEXT_W; ++x) lit += (booted.at(x, y) & 0xFF) > 200 && (booted.at(x, y) >> 16) > 200;
    EXPECT_GT(lit, 500) << "the banner's white text";
    EXPECT_GT(differing(booted, typed), 10) << "the key after the prompt";
    EXPECT_EQ(differing(booted, again), 0) << "after the reset the banner and an empty prompt";
}

}  // namespace
