// The usual calling form: the result behind the caller's pointer, the input unchanged behind
// the channel's scratch pointer, uncovered pixels as the scratch buffer held them.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kernels/kernels.h"
#include "screen_fixture.h"

using CallingForm = KernelScreen;

TEST_F(CallingForm, ResultBehindTheFramePointerInputBehindTheScratch) {
    use(40, 30, 0x5A5A5A5Au);
    fill_noise(work.data(), pixels());
    const std::vector<uint32_t> input(work.begin(), work.end());
    uint32_t* const input_buffer = frame;
    uint32_t* const scratch_buffer = frame_scratch[2];
    blur_box_square(&frame, 2, 1);
    EXPECT_EQ(frame, scratch_buffer);
    EXPECT_EQ(frame_scratch[2], input_buffer);
    EXPECT_TRUE(std::equal(input.begin(), input.end(), frame_scratch[2]));
    // Row 0 is outside the square's rows: the scratch buffer's old bytes stay there.
    EXPECT_EQ(frame[0], 0x5A5A5A5Au);
    // Two effects in a row: the second reads the first's result.
    const std::vector<uint32_t> first(frame, frame + pixels());
    blur_box_hor(&frame, 3, 2);
    EXPECT_EQ(frame, input_buffer);
    EXPECT_TRUE(std::equal(first.begin(), first.end(), frame_scratch[2]));
    // Another channel's scratch frame is not touched.
    EXPECT_EQ(scratch[1][0], 0x5A5A5A5Au);
}

// A call without its frames does nothing.
TEST_F(CallingForm, MissingFramesDoNothing) {
    use(16, 12);
    uint32_t* none = nullptr;
    EXPECT_FALSE(pe_usual_form_ready(nullptr, 0));
    EXPECT_FALSE(pe_usual_form_ready(&none, 0));
    EXPECT_FALSE(pe_usual_form_ready(&frame, 4));
    EXPECT_FALSE(pe_usual_form_ready(&frame, -1));
    uint32_t* same = frame_scratch[1];
    EXPECT_FALSE(pe_usual_form_ready(&same, 1));  // the frame is the scratch frame itself
    EXPECT_TRUE(pe_usual_form_ready(&frame, 3));
}
