// The clip player's vector recorder: the bytes of triangle and line videos, the colour grid
// after a line video's frame ends, the numbered file names and the closing paths.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/log.h"
#include "tests/sources/aviplay/aviplay_fixture.h"
#include "tests/small_mount.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Fixes the screen at 1280 by 720, because the expected bytes are coordinates times 255 over the
// screen size, rounded down. The recorder's state is global, so it is reset before and after each
// test.
class AviplayVector : public AviplayTest {
protected:
    void SetUp() override {
        AviplayTest::SetUp();
        aviplay_vector_reset_for_test();
        saved_w = screen_width, saved_h = screen_height;
        screen_width = 1280, screen_height = 720;
    }
    void TearDown() override {
        aviplay_vector_reset_for_test();
        screen_width = saved_w, screen_height = saved_h;
        AviplayTest::TearDown();
    }
    // The named file, or while a recording is open and the name not yet taken, what it holds.
    Bytes file(const std::string& name) const {
        // The path of a recording in progress is used as it stands, without the dat folder. A file
        // that cannot be opened reads as empty bytes, so a missing recording shows up as a
        // mismatch.
        const std::string writing = aviplay_vector_writing_for_test();
        std::ifstream in(!exists(name) && !writing.empty() ? std::filesystem::path(writing) : folder->path() / "dat" / name,
                         std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(folder->path() / "dat" / name); }
    static void segment(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* rgb = red) {
        // Mode 4 is a line: the third point is passed as zeros and does not appear in the item.
        // The final 255 comes back as the last byte of a ten-byte item.
        aviplay_vector_record(4, x0, y0, x1, y1, 0, 0, rgb, 255);
    }
    static constexpr uint8_t red[3] = {200, 10, 20};
    int32_t saved_w = 0, saved_h = 0;
};

Bytes seven_ff() { return Bytes(7, 0xff); }
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
}  // namespace

TEST_F(AviplayVector, LineVideoItemsThenTheFrameEndAndTheColourGrid) {
    // One flat picture: every cell of the grid is its colour, blue, green, red.
    const std::vector<uint32_t> picture(64 * 48, 0x112233u);
    segment(10, 10, 20, 20);
    segment(20, 20, 30, 25);
    aviplay_vector_frame_end(picture.data(), 64, 48);
    Bytes grid = {30, 17};
    for (int i = 0; i < 30 * 17; ++i) grid.insert(grid.end(), {0x33, 0x22, 0x11});
    // The first segment starts a line: 10 * 255 / 1280 gives 1, 10 * 255 / 720 gives 3, and its
    // end (20, 20) gives 3, 7. The second starts where that ended, so only its end (30, 25) is
    // stored, as 5, 8.
    EXPECT_EQ(file("dorvan.vcv"), cat({{0xff, 0xff, 1, 3, 3, 7, 200, 10, 20, 255}, {5, 8}, seven_ff(), grid}));
    EXPECT_EQ(grid.size(), 2u + 1530);
}

TEST_F(AviplayVector, CoordinatesScaleBy255OverTheScreenAndContinueAcrossFrames) {
    // Joining is decided on screen coordinates, not on the scaled bytes: x = 641 and x = 640 both
    // become 127, yet the third segment has to start a new line.
    const struct {
        int32_t x0, y0, x1, y1;
        Bytes item;
    } cases[] = {
        {0, 0, 1279, 719, {0xff, 0xff, 0, 0, 254, 254, 200, 10, 20, 255}},
        {1279, 719, 640, 360, {127, 127}},                       // continues at the last end
        {641, 360, 640, 360, {0xff, 0xff, 127, 127, 127, 127, 200, 10, 20, 255}},  // one pixel off: a new line
    };
    Bytes want;
    for (const auto& c : cases) {
        segment(c.x0, c.y0, c.x1, c.y1);
        want.insert(want.end(), c.item.begin(), c.item.end());
    }
    EXPECT_EQ(file("dorvan.vcv"), want);
    // A frame end does not break the polyline: the next segment from the last end continues it.
    aviplay_vector_frame_end(nullptr, 0, 0);
    segment(640, 360, 0, 0);
    const Bytes all = file("dorvan.vcv");
    // Stops the test before the iterator below would step back past the start of a short file.
    ASSERT_GE(all.size(), 2u);
    // A new line item would end in 20, 255, so two zeros at the end show that the segment was
    // stored as a continuation.
    EXPECT_EQ(Bytes(all.end() - 2, all.end()), (Bytes{0, 0}));
}

TEST_F(AviplayVector, TriangleVideosKeepTheirSevenByteRecordsAndNoGrid) {
    const uint8_t grey[3] = {77, 1, 2};
    aviplay_vector_record(1, 0, 0, 1279, 0, 640, 719, grey, 255);
    aviplay_vector_frame_end(nullptr, 0, 0);
    aviplay_vector_frame_end(nullptr, 0, 0);  // an empty frame
    // The triangle is three scaled points followed by the first colour byte alone, 77. Once the
    // file is open, a frame end is written even when no item came before it.
    EXPECT_EQ(file("aviplay.vec"), cat({{0, 0, 254, 0, 127, 254, 77}, seven_ff(), seven_ff()}));
}

TEST_F(AviplayVector, NothingIsWrittenWithoutARecordedItemOrForOtherModes) {
    aviplay_vector_frame_end(nullptr, 0, 0);
    // Leaves out 1 and 4, the triangle and line modes that do open a file.
    for (int32_t mode : {0, 2, 3, 5}) aviplay_vector_record(mode, 1, 1, 2, 2, 3, 3, red, 255);
    EXPECT_FALSE(aviplay_vector_open());
    for (const char* name : {"dorvan.vcv", "aviplay.vec"}) EXPECT_FALSE(exists(name)) << name;
}

TEST_F(AviplayVector, AClosedRecordingStartsTheNextFreeNumberedFile) {
    // The temporary stream closes at the end of this statement, so the name is already taken when
    // recording starts.
    std::ofstream(folder->path() / "dat" / "dorvan.vcv") << "kept";
    segment(10, 10, 20, 20);
    aviplay_vector_close();
    segment(20, 20, 40, 40);  // after the close: a new file, whose first item continues
    aviplay_vector_close();
    EXPECT_EQ(file("dorvan.vcv"), (Bytes{'k', 'e', 'p', 't'}));
    EXPECT_EQ(file("dorvan001.vcv"), (Bytes{0xff, 0xff, 1, 3, 3, 7, 200, 10, 20, 255}));
    // The last end point outlives the close: (20, 20) still counts as joined, so this file holds
    // only the new end, 40 * 255 / 1280 = 7 and 40 * 255 / 720 = 14.
    EXPECT_EQ(file("dorvan002.vcv"), (Bytes{7, 14}));
}

TEST_F(AviplayVector, AFullDiskDropsTheRecordingWithOneLineAndLeavesNoFile) {
    SmallMount dat((folder->path() / "dat").string());
    if (!dat.ok) GTEST_SKIP() << dat.why;
    ASSERT_TRUE(dat.fill());
    // Only lines logged after this point are counted, so earlier messages cannot affect the
    // result.
    const size_t before = log_count();
    // Recording goes on after the failure, to show that later segments and frame ends do not log
    // the same line again.
    for (int n = 0; n < 3; ++n) {
        segment(10, 10, 20, 20);
        aviplay_vector_frame_end(nullptr, 0, 0);
    }
    aviplay_vector_close();
    int lines = 0;
    for (const std::string& line : log_recent_text(log_count() - before))
        lines += line == "vector save: can't write dat\\dorvan.vcv: No space left on device, file dropped";
    EXPECT_EQ(lines, 1);
    // The filler that used up the space must be the only entry, so no partly written recording may
    // remain under any name.
    for (const auto& entry : std::filesystem::directory_iterator(dat.path)) EXPECT_EQ(entry.path().filename(), "filler");
}

TEST_F(AviplayVector, TheRecordKeyOffClosesTheFile) {
    write_clip("a.avi", WIDTH, HEIGHT, 30);
    write_list("0 q a.avi\n");
    aviplay_load_lists();
    AviplayState s = fresh_state();
    send(MSG_OPEN, 0, s);
    InputEvent e{};
    e.event_type = INPUT_KEY_DOWN;
    e.key = 'Q';
    call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    ASSERT_EQ(s.clip, 0);
    e.key = 'V';
    e.lctrl = e.ctrl = 1;
    call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    ASSERT_EQ(s.vector_record, 1u);
    // The segment is fed in directly because the key only sets the flag; the file opens with the
    // first recorded item.
    segment(1, 1, 2, 2);
    ASSERT_TRUE(aviplay_vector_open());
    // The same event sent again turns recording off, and the file has to close at the key press
    // rather than wait for the slot to close.
    call(aviplay_source, MSG_INPUT, 0, &s, nullptr, nullptr, 0, &e);
    EXPECT_EQ(s.vector_record, 0u);
    EXPECT_FALSE(aviplay_vector_open());
    send(MSG_CLOSE, 0, s);
}
