// The master blur types: worked values of the feedback blurs, the box blurs through their
// rows, the masked trail, and the selection by name, key and index.
#include <gtest/gtest.h>

#include "core/engine.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/tables.h"
#include "mixer/mixer_local.h"
#include "tests/core/module_fixture.h"
#include "tests/mixer/effects_fixture.h"
#include "tests/mixer/mixer_fixture.h"

namespace {
using F = EffectFrames;

// One byte of every pixel of frame_current after a kernel, with history `back` and mix `cur`
// in all three colour bytes and 0x40 in the fourth.
struct Feedback {
    void (*kernel)(int32_t);
    int32_t a;
    uint8_t back, cur, expect;
};

TEST(BlurTypes, FeedbackWorkedValues) {
    F f(8, 4);
    auto row = [](int k, int x) { return blend_row(k)[x]; };
    const Feedback cases[] = {
        {mixer_blur_motion, 1, 0, 255, 252},
        {mixer_blur_motion, 64, 0, 200, 99},
        {mixer_blur_motion, 127, 77, 200, 77},  // the history holds still
        {mixer_blur_motion, 126, 0, 200, 2},
        // lumasatur at 127: a white trail takes row 127, a black one row 0.
        {mixer_blur_lumasatur, 127, 255, 30, 255},
        {mixer_blur_lumasatur, 127, 0, 30, 30},
        {mixer_blur_lumasatur, 127, 100, 30, static_cast<uint8_t>(row(100 * 127 / 255, 100) + 30)},
        // luma: a dark trail (sum below 3) is replaced by the new picture.
        {mixer_blur_luma, 127, 0, 90, static_cast<uint8_t>(row(0, 0) + row(127, 90))},
        {mixer_blur_luma, 127, 255, 90, static_cast<uint8_t>(row(127, 255) + row(0, 90))},
        {mixer_blur_luma, 127, 150, 90,
         static_cast<uint8_t>(row(150 * 127 / 255, 150) + row(127 - 150 * 127 / 255, 90))},
        {mixer_blur_luma, 1, 254, 90,
         static_cast<uint8_t>(row(0, 254) + row(127, 90))},  // w(762) = 0 at a = 1
        {mixer_blur_luma, 1, 255, 90, static_cast<uint8_t>(row(1, 255) + row(126, 90))},  // w(765) = 1
    };
    for (const Feedback& c : cases) {
        uint32_t* back = frame_back;
        uint32_t* cur = frame_current;
        for (size_t i = 0; i < 32; ++i) {
            back[i] = 0x40000000u | c.back * 0x010101u;
            cur[i] = 0x40000000u | c.cur * 0x010101u;
        }
        c.kernel(c.a);
        EXPECT_EQ(frame_current, back) << "the blurred history becomes the work frame";
        EXPECT_EQ(frame_back, cur);
        for (size_t i = 0; i < 32; ++i) {
            ASSERT_EQ(frame_current[i] & 0xFFFFFFu, c.expect * 0x010101u)
                << c.a << " " << int(c.back) << " " << int(c.cur);
            ASSERT_EQ(frame_current[i] >> 24, 0x40u);
        }
    }
}

TEST(BlurTypes, BoxBlursWorkOnTheWorkFrameThroughScratchZero) {
    F f(16, 12);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) F::at(frame_current, x, y) = uint32_t(x * 10 + y);
    uint32_t* const work = frame_current;
    uint32_t* const scratch = frame_scratch[0];
    uint32_t* const back = frame_back;
    mixer_blur_horizontal(1);  // a window of one: the picture, the last column doubled
    EXPECT_EQ(frame_current, scratch);
    EXPECT_EQ(frame_back, back);
    for (int32_t y = 0; y < 12; ++y) {
        for (int32_t x = 0; x < 15; ++x) ASSERT_EQ(F::at(frame_current, x, y) & 255, uint32_t(x * 10 + y));
        ASSERT_EQ(F::at(frame_current, 15, y), F::at(frame_current, 14, y));
    }
    mixer_blur_vertical(3);
    EXPECT_EQ(frame_current, work);
    EXPECT_EQ(F::at(frame_current, 4, 5) & 255, uint32_t(40 + 5));  // mean of rows 4, 5, 6
    mixer_blur_gausian(3);
    EXPECT_EQ(frame_current, work);
    EXPECT_EQ(frame_back, back);
}

TEST(BlurTypes, MaskedTrailWeightsByTheMask) {
    F f(4, 2);
    Picture saved = mixer_mask;
    std::vector<uint8_t> mask = {0, 255, 128, 0, 0, 0, 0, 0};
    mixer_mask = Picture{};
    mixer_mask.kind = PICTURE_GREY, mixer_mask.width = 4, mixer_mask.height = 2,
    mixer_mask.pixels = mask.data();
    for (size_t i = 0; i < 8; ++i) frame_back[i] = 0xC8C8C8u, frame_current[i] = 0x141414u;
    mixer_blur_masked(100);
    auto row = [](int k, int x) { return blend_row(k)[x]; };
    EXPECT_EQ(frame_current[0] & 255, 20u);  // mask 0: the new picture
    const int w255 = 100 * 255 / 256, w128 = 100 * 128 / 256;
    EXPECT_EQ(frame_current[1] & 255, uint32_t(row(127 - w255, 20) + row(w255, 200)));
    EXPECT_EQ(frame_current[2] & 255, uint32_t(row(127 - w128, 20) + row(w128, 200)));
    // Without a mask of screen size the trail has no weight.
    mixer_mask.width = 3;
    for (size_t i = 0; i < 8; ++i) frame_back[i] = 0xC8C8C8u, frame_current[i] = 0x141414u;
    mixer_blur_masked(100);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(frame_current[i] & 0xFFFFFFu, 0x141414u);
    mixer_mask = saved;
}

TEST(BlurTypes, RowsNamesKeysAndSelection) {
    EXPECT_EQ(blur_types[5].key, 0x54Eu);
    EXPECT_EQ(blur_find("gausian"), 5);
    EXPECT_EQ(blur_find("Motion"), -1);
    EXPECT_EQ(blur_find(""), -1);
    EXPECT_EQ(blur_find_key('V'), 3);
    EXPECT_EQ(blur_find_key('v'), -1);
    EXPECT_EQ(blur_types[BLUR_TYPE_COUNT].kernel, nullptr);

    mixer_state.blur_seq_index = 7;
    RecordedEvents events;
    time_now = 4321;
    blur_select(2);
    EXPECT_STREQ(mixer_state.blur_name, "luma");
    EXPECT_STREQ(mixer_state.blur_seq[7], "luma");
    EXPECT_EQ(mixer_state.blur_seq_index, 0);
    EXPECT_EQ(blur_index(), 2);
    EXPECT_TRUE(blur_hotkey('B'));
    EXPECT_FALSE(blur_hotkey('Q'));
    blur_select(6);  // past the table: nothing
    blur_select(-1);
    EXPECT_STREQ(mixer_state.blur_name, "vertical");
    EXPECT_STREQ(mixer_state.blur_seq[0], "vertical");
    ASSERT_EQ(events.lines.size(), 2u);
    EXPECT_EQ(events.lines[0], "4321 blur luma 1");
    EXPECT_EQ(events.lines[1], "4321 blur vertical 1");
    mixer_copy_text(mixer_state.blur_name, MIXER_NAME_SIZE, "swirl");
    EXPECT_EQ(blur_index(), -1);
    time_now = 0;
}
}  // namespace

namespace {
// The master stage runs the chosen type on the mix every frame the blur is on.
TEST(BlurTypes, TheMasterStageBlursTheMix) {
    mixer_test_reset(32, 16);
    constexpr uint32_t A = 0x00204060u, B = 0x00A0C0E0u;
    const uint32_t colours[4] = {A, 0, 0, 0};
    ASSERT_TRUE(mixer_test_start(colours));
    mixer_state.blur = 100;  // "motion" after a reset: level 55
    mixer_test_begin_frame(false);
    mixer_render_frame(20);
    EXPECT_TRUE(frame_colour_is(frame_output, A)) << "the first frame of a blur is the mix";
    mock_set_value(0, int(B));
    mixer_test_begin_frame(false);
    mixer_render_frame(20);
    EXPECT_TRUE(frame_colour_is(frame_output, cross_pixel(A, B, 55))) << std::hex << frame_output[0];
    blur_select(5);  // "gausian" on a flat picture keeps it
    mixer_state.blur = 5;
    mixer_test_begin_frame(false);
    mixer_render_frame(20);
    EXPECT_TRUE(frame_colour_is(frame_output, B));
    mixer_test_reset(32, 16);
}
}  // namespace
