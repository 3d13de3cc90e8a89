// The crypto puzzle source in the real program's VJ GUI: a record puts it in slot 0, whose page
// the left source page shows and whose picture the preview shows after F5. Dragging the page's
// "num" fader up reveals more of the key, so the grid in the preview changes; a click on "snap"
// asks the next render for its dump, 32 lines of the key's figures, logged once.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "tests/binary_run.h"

namespace {

constexpr int32_t FRAMES = 80, SINK_EVERY = 10;

// A line of the key dump: "<n>: (<digit>) <hex> <hex>".
bool is_dump_line(const std::string& line) {
    size_t i = 0;
    // Up to `most` digits (hex ones too when `hex`), at least one.
    auto digits = [&](bool hex, size_t most) {
        const size_t from = i;
        auto digit = [&](char c) { return (c >= '0' && c <= '9') || (hex && c >= 'a' && c <= 'f'); };
        while (i < line.size() && i - from < most && digit(line[i])) ++i;
        return i > from;
    };
    auto text = [&](const std::string& t) {
        if (line.compare(i, t.size(), t) != 0) return false;
        i += t.size();
        return true;
    };
    const size_t any = line.size();
    return digits(false, any) && text(": (") && digits(false, 1) && text(") ") && digits(true, any) && text(" ") &&
           digits(true, any) && i == line.size();
}
// Page cells of the left module page (cell (81, 72)): "snap" at (1, 10), "num" at (14, 12),
// a fader eight rows tall with its low end at the bottom.
constexpr int32_t SNAP_X = 8 * 82 + 4, SNAP_Y = 8 * 82 + 3;
constexpr int32_t NUM_X = 8 * 95 + 12, NUM_LOW_Y = 8 * 84 + 70, NUM_HIGH_Y = 8 * 84 + 8;
// The preview of the 1280 x 720 screen: 640 x 360 pixels, 60 pixels down.
constexpr int32_t PREVIEW_Y = 60, PREVIEW_W = 640, PREVIEW_H = 360;

int64_t differing(const SinkFrame& a, const SinkFrame& b) {
    int64_t n = 0;
    for (int32_t y = PREVIEW_Y; y < PREVIEW_Y + PREVIEW_H; ++y)
        for (int32_t x = 0; x < PREVIEW_W; ++x) n += a.at(x, y) != b.at(x, y);
    return n;
}

std::string at(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

TEST(CryptoGui, NumDragChangesTheGridAndSnapDumpsTheKeyOnce) {
    const std::string input = "10 key F5\n50 press " + at(NUM_X, NUM_LOW_Y) + "\n52 move " + at(NUM_X, 710) +
                              "\n54 move " + at(NUM_X, NUM_HIGH_Y) + "\n56 release " + at(NUM_X, NUM_HIGH_Y) +
                              "\n66 click " + at(SNAP_X, SNAP_Y) + "\n";
    const GuiScenario r = run_gui_scenario(input, FRAMES, SINK_EVERY, "source_crypto;replay=records\\crypto_gui.rec");
    ASSERT_EQ(r.code, 0) << r.errors;
    ASSERT_EQ(r.frames.size(), size_t(FRAMES / SINK_EVERY));
    EXPECT_NE(r.errors.find("SOURCE > crypto < loading"), std::string::npos);
    // Kept frame k is program frame 10 k: the source arrives at 25; the grid before the drag (30,
    // 40) and after it (60).
    const SinkFrame &before = r.frames[3], &still = r.frames[4], &after = r.frames[6];
    int64_t white = 0;
    for (int32_t y = PREVIEW_Y; y < PREVIEW_Y + PREVIEW_H; ++y)
        for (int32_t x = 0; x < PREVIEW_W; ++x) white += (before.at(x, y) & 0xFFFFFF) == 0xFFFFFF;
    EXPECT_GT(white, PREVIEW_W * PREVIEW_H / 2) << "the key grid on white";
    EXPECT_EQ(differing(before, still), 0) << "the grid stays put without input";
    EXPECT_GT(differing(still, after), 1000) << "the drag revealed more of the key";

    std::istringstream lines(r.errors);
    int32_t dumped = 0, first = 0;
    for (std::string line; std::getline(lines, line);) {
        dumped += is_dump_line(line);
        first += line.rfind("0: (", 0) == 0;
    }
    EXPECT_EQ(dumped, 32);
    EXPECT_EQ(first, 1) << "one dump";
}

}  // namespace
