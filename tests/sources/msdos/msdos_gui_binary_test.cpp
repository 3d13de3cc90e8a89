// The emulated PC in the real program's VJ GUI: a record puts it in slot 0, whose page the left
// source page shows and whose picture the preview shows after F5. A typed key appears after the
// banner's prompt; a click on the page's "reset" boots the machine again, so the screen shows the
// banner with an empty prompt, as it did before the key. A word typed within one frame echoes
// whole.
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

// Typed faster than a key a frame: "dIr" in one frame (a Shift press and release among its
// keys) reaches the machine whole and in order, and echoes as the same keys typed a frame
// apart do.
TEST(MsdosGui, AWordTypedInOneFrameEchoesWhole) {
    constexpr int32_t RUN_FRAMES = 70;
    auto run = [](const std::string& typing) {
        return run_gui_scenario("10 key F5\n" + typing, RUN_FRAMES, SINK_EVERY, "source_ms-dos;replay=records\\msdos_gui.rec");
    };
    const GuiScenario one = run(std::to_string(TYPE_AT) + " text dIr\n");
    const GuiScenario apart = run(std::to_string(TYPE_AT) + " text d\n" + std::to_string(TYPE_AT + 1) + " text I\n" +
                                  std::to_string(TYPE_AT + 2) + " text r\n");
    for (const GuiScenario* r : {&one, &apart}) {
        ASSERT_EQ(r->code, 0) << r->errors;
        ASSERT_EQ(r->frames.size(), size_t(RUN_FRAMES / SINK_EVERY));
        const size_t d = r->errors.find("\n100 : 0"), i = r->errors.find("\n73 : 0"), k = r->errors.find("\n114 : 0");
        ASSERT_NE(d, std::string::npos) << r->errors;
        ASSERT_NE(i, std::string::npos) << r->errors;
        ASSERT_NE(k, std::string::npos) << r->errors;
        EXPECT_LT(d, i);
        EXPECT_LT(i, k);
    }
    // Kept frame 13 is program frame 65: all three keys echoed after the prompt "> ".
    const SinkFrame &typed = one.frames[13], &reference = apart.frames[13], &booted = one.frames[8];
    EXPECT_EQ(differing(typed, reference), 0) << "the same text as typed a frame apart";
    for (int col = 2; col < 5; ++col) {
        int64_t changed = 0;  // 8 x 14 cells of the third row
        for (int32_t y = TEXT_Y + 28; y < TEXT_Y + 42; ++y)
            for (int32_t x = 8 * col; x < 8 * col + 8; ++x) changed += typed.at(x, y) != booted.at(x, y);
        EXPECT_GT(changed, 3) << "column " << col;
    }
}

}  // namespace
