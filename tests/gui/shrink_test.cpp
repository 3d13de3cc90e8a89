// The GUI shrink transition: the first and last steps' geometry, the odd border column,
// clipping, the render-target form, allocation failure and the buffers' lifetime.
#include "core/memory.h"
#include "gfx/resample.h"
#include "gfx/target.h"
#include "guikit/core/shrink.h"
#include "tests/gui/graphic_widgets_fixture.h"

namespace {

class ShrinkTest : public GraphicWidgetsTest {
protected:
    static constexpr uint32_t COLOUR = 0x80C040u;
    void SetUp() override {
        GraphicWidgetsTest::SetUp();  // 128 x 64
        resample_weights_init();      // the graphics start builds them in a run
        picture.assign(picture.size(), COLOUR);
    }
    void TearDown() override {
        gui_shrink_step(picture.data(), width * 4, 63);  // never leaves buffers behind
        GraphicWidgetsTest::TearDown();
    }
    uint32_t rgb(int32_t x, int32_t y) { return px(x, y) & 0xFFFFFFu; }
    // Within the bilinear weights' loss (they sum to 252..255) of the colour, per channel.
    static bool near_colour(uint32_t c) {
        for (int shift = 0; shift < 24; shift += 8) {
            const int a = int(c >> shift & 0xFF), b = int(COLOUR >> shift & 0xFF);
            if (a > b || a < b - 2) return false;
        }
        return true;
    }
};

TEST_F(ShrinkTest, FirstStepKeepsThePictureAndTheLastLeavesAFewPixelsInTheCentre) {
    const int64_t memory = mem_counter;
    gui_shrink_step(picture.data(), width * 4, 0);
    EXPECT_EQ(gui_shrink_width, 128);
    EXPECT_EQ(gui_shrink_height, 64);
    EXPECT_TRUE(near_colour(rgb(0, 0))) << std::hex << rgb(0, 0);
    EXPECT_TRUE(near_colour(rgb(127, 63))) << std::hex << rgb(127, 63);
    EXPECT_NE(gui_shrink_source, nullptr);
    EXPECT_EQ(mem_counter, memory + 3 * 128 * 64 * 4);

    gui_shrink_step(picture.data(), width * 4, 63);
    EXPECT_EQ(gui_shrink_width, 2);
    EXPECT_EQ(gui_shrink_height, 1);
    // bx = 63, by = 31 (H - h = 63 is odd: row 32 is neither cleared nor covered).
    EXPECT_EQ(rgb(0, 0), 0u);
    EXPECT_EQ(rgb(62, 31), 0u);
    EXPECT_NE(rgb(63, 31), 0u);
    EXPECT_NE(rgb(64, 31), 0u);
    EXPECT_EQ(rgb(65, 31), 0u);
    EXPECT_EQ(rgb(64, 33), 0u);
    EXPECT_EQ(gui_shrink_source, nullptr) << "freed at step 63";
    EXPECT_EQ(gui_shrink_scaled, nullptr);
    EXPECT_EQ(mem_counter, memory);
}

TEST_F(ShrinkTest, MiddleStepCentresAShrunkFadingPicture) {
    gui_shrink_step(picture.data(), width * 4, 0);
    gui_shrink_step(picture.data(), width * 4, 32);  // steps may be skipped
    EXPECT_EQ(gui_shrink_width, 64);
    EXPECT_EQ(gui_shrink_height, 32);
    EXPECT_EQ(rgb(31, 16), 0u);
    EXPECT_NE(rgb(32, 16), 0u);
    EXPECT_NE(rgb(95, 47), 0u);
    EXPECT_EQ(rgb(96, 47), 0u);
    EXPECT_EQ(rgb(64, 15), 0u);
    EXPECT_TRUE(near_colour(rgb(32, 16))) << std::hex << rgb(32, 16);
    // Step by step the feedback takes the black surround into the source.
    for (uint8_t s = 33; s <= 48; ++s) gui_shrink_step(picture.data(), width * 4, s);
    EXPECT_LT(px(64, 32) & 0xFF, COLOUR & 0xFF);
}

TEST_F(ShrinkTest, ClipRectangleCutsThePictureButNotTheBorders) {
    tgt_clip_left = 70;
    gui_shrink_step(picture.data(), width * 4, 0);
    picture.assign(picture.size(), 0x777777u);
    gui_shrink_step(picture.data(), width * 4, 32);
    EXPECT_EQ(rgb(10, 5), 0u) << "border cleared over the whole frame";
    EXPECT_EQ(rgb(69, 20), 0u) << "left of the clip: the frame buffer as it began, never drawn";
    EXPECT_NE(rgb(70, 20), 0u);
}

TEST_F(ShrinkTest, TargetFormDrawsIntoTheRenderTargetFromItsOffset) {
    std::vector<uint32_t> wide(size_t(136) * 64, COLOUR);
    tgt_pixels = wide.data();
    tgt_pitch = 136 * 4;
    tgt_offset_x = 8;
    gui_shrink_step_target(0, nullptr);
    gui_shrink_step_target(63, nullptr);
    EXPECT_EQ(wide[5] & 0xFFFFFF, COLOUR) << "columns before the offset untouched";
    EXPECT_EQ(wide[8] & 0xFFFFFF, 0u);
    EXPECT_NE(wide[size_t(31) * 136 + 8 + 63] & 0xFFFFFF, 0u);
    tgt_offset_x = 0;
    tgt_pixels = picture.data();

    std::vector<uint32_t> own(size_t(128) * 64, COLOUR);
    gui_shrink_step_target(0, own.data());
    gui_shrink_step_target(63, own.data());
    EXPECT_EQ(own[0], 0u);
    EXPECT_EQ(rgb(0, 0), COLOUR) << "the target is left alone when a picture is given";
}

TEST_F(ShrinkTest, FailedFirstStepDrawsNothingUntilTheNextStart) {
    const int64_t memory = mem_counter;
    for (int failing = 1; failing <= 3; ++failing) {
        alloc_mem_fail_nth(failing);
        gui_shrink_step(picture.data(), width * 4, 0);
        alloc_mem_fail_nth(0);
        EXPECT_EQ(gui_shrink_source, nullptr) << failing;
        EXPECT_EQ(gui_shrink_frame, nullptr) << failing;
        EXPECT_EQ(gui_shrink_scaled, nullptr) << failing;
        gui_shrink_step(picture.data(), width * 4, 40);
        gui_shrink_step(picture.data(), width * 4, 63);
        EXPECT_EQ(rgb(0, 0), COLOUR) << failing;
        EXPECT_EQ(mem_counter, memory) << failing;
    }
    // Steps past 63 do nothing; a step 0 during a transition starts afresh without a leak.
    gui_shrink_step(picture.data(), width * 4, 0);
    gui_shrink_step(picture.data(), width * 4, 0);
    gui_shrink_step(picture.data(), width * 4, 64);
    EXPECT_EQ(gui_shrink_width, 128);
    gui_shrink_step(picture.data(), width * 4, 63);
    EXPECT_EQ(mem_counter, memory);
}

}  // namespace
