// The posteffects module: defaults, the pipeline pass and its order, the tick's drift, the
// history buffers around slot operations, and the first real rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "core/engine.h"
#include "core/memory.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// Drives the module through its messages, slot operations and direct calls, then inspects
// parameters, frames and buffer pointers. A test starts a clean module, changes a few fields of a
// channel's parameter set, and sends a render or tick for that channel. A render pass may name a
// follow-on channel, which the test then runs on the same frame. Parameters, buffers and the
// touchpad are global state, so nearly every test begins with a fresh start.
uint8_t blue(uint32_t p) { return p & 255; }
uint8_t green(uint32_t p) { return p >> 8 & 255; }
uint8_t red(uint32_t p) { return p >> 16 & 255; }

// Greyness means equal red, green and blue in every visible pixel; the fourth byte is ignored.
bool is_grey(const std::vector<uint32_t>& f) {
    const size_t n = size_t(screen_width) * size_t(screen_height);
    for (size_t i = 0; i < n; ++i)
        if (red(f[i]) != green(f[i]) || green(f[i]) != blue(f[i])) return false;
    return true;
}

std::vector<int32_t> order_of(const PosteffectParams& s) { return {std::begin(s.order), std::end(s.order)}; }
std::vector<int32_t> table_order() {
    std::vector<int32_t> v(PE_EFFECTS);
    std::iota(v.begin(), v.end(), 0);
    return v;
}
}  // namespace

TEST(PosteffectsModule, DefaultsRunInTableOrderWithAndWithoutTheGuiLayout) {
    for (bool gui : {false, true}) {
        SCOPED_TRACE(gui);
        ASSERT_TRUE(pe_test_start(64, 48, gui));
        PosteffectParams& s = pe_test_set(0);
        EXPECT_EQ(s.allfx, 1);
        EXPECT_EQ(s.saturation_level, 64);
        EXPECT_EQ(s.red_level, 255);
        // The y values checked from row 1 on follow 6 * i - 1: 5, 11, 347, 353. They rise with the
        // table, so sorting by y gives table order.
        if (gui) {
            EXPECT_EQ(s.pipeline[0].y, 0);
            EXPECT_EQ(s.pipeline[1].y, 5);
            EXPECT_EQ(s.pipeline[2].y, 11);
            EXPECT_EQ(s.pipeline[58].y, 347);
            EXPECT_EQ(s.pipeline[59].y, 353);
            EXPECT_EQ(s.pipeline[3].x, 0);  // column (3 + 2) mod 5 = 0
        } else {
            // With every y at 0 the sort has only ties, and table order survives because ties keep
            // their places.
            for (const PipelinePair& p : s.pipeline) EXPECT_EQ(p.y, 0);
        }
        pe_sort_pipeline(0, s);
        EXPECT_EQ(order_of(s), table_order());
    }
}

TEST(PosteffectsModule, PipelineYDecidesTheOrder) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams& s = pe_test_set(1);
    // An order that all-equal keys must leave as it is.
    std::reverse(std::begin(s.order), std::end(s.order));
    pe_sort_pipeline(1, s);
    // The reversed order starts with 59. A sort that broke ties by index would bring back 0 here.
    EXPECT_EQ(s.order[0], 59);

    struct Case {
        int32_t flip_y;
        bool first;
    };
    for (const Case c : {Case{5, true}, Case{20, false}}) {
        // All rows tie at 10 except row 7. Its y of 5 puts it first; its y of 20 then has to carry
        // it from first to last, since the order array is kept between the cases.
        for (PipelinePair& p : s.pipeline) p = {0, 10};
        s.pipeline[7] = {0, c.flip_y};
        pe_sort_pipeline(1, s);
        EXPECT_EQ(c.first ? s.order[0] : s.order[59], 7) << c.flip_y;
    }
}

TEST(PosteffectsModule, AllfxOffRunsOnlyAsAnotherSetsFollowOn) {
    ASSERT_TRUE(pe_test_start());
    pe_test_set(0).plusfx = 1;
    pe_test_set(0).plusfx_pos = 2;
    pe_test_set(2).allfx = 0;
    pe_test_set(2).gray = 1;

    std::vector<uint32_t> own = pe_ramp_frame();
    // A return of -1 means that no follow-on channel was named.
    EXPECT_EQ(pe_test_render(2, own), -1);
    EXPECT_EQ(own, pe_ramp_frame()) << "allfx 0 runs nothing on its own channel";

    std::vector<uint32_t> frame = pe_ramp_frame();
    EXPECT_EQ(pe_test_render(0, frame), 2) << "the set names its follow-on channel";
    // The frame must still be coloured here, otherwise the grey check after the second pass would
    // prove nothing.
    EXPECT_FALSE(is_grey(frame));
    // The third argument marks the pass as channel 2's turn as follow-on; without it the set's
    // allfx of 0 would stop it.
    pe_test_render(2, frame, 2);
    EXPECT_TRUE(is_grey(frame));
}

TEST(PosteffectsModule, CoresSlotPassFollowsTheFollowOnSet) {
    ASSERT_TRUE(pe_test_start());
    pe_test_set(1).plusfx = 1;
    pe_test_set(1).plusfx_pos = 3;
    pe_test_set(3).allfx = 0;
    pe_test_set(3).saturation = 1;
    pe_test_set(3).saturation_level = 0;
    // An empty slot renders black; the ramp is drawn by the test into the channel buffer
    // before the pass through a colour level that SATURATION would take away.
    std::vector<uint32_t> frame = pe_ramp_frame();
    uint32_t* p = frame.data();
    ModuleCall call;
    call.frame = &p;
    // next_channel goes both ways: -1 going in asks for the channel's own pass, and on return it
    // holds the follow-on channel, here 3.
    call.next_channel = -1;
    pe_send(1, MSG_RENDER, &call);
    ASSERT_EQ(call.next_channel, 3);
    ModuleCall second;
    second.frame = &p;
    // Naming the channel itself makes this the follow-on pass, which runs although allfx is 0.
    second.next_channel = 3;
    pe_send(3, MSG_RENDER, &second);
    EXPECT_TRUE(is_grey(frame));
}

TEST(PosteffectsModule, TickDriftsTheShiftPosition) {
    struct Case {
        int32_t delay;
        int32_t moved;
    };
    for (const Case c : {Case{0, 64}, Case{255, 0}, Case{128, 32}}) {
        // At width 200 a drift of 64 cannot wrap, so pos_x shows the scaled step alone.
        ASSERT_TRUE(pe_test_start(200, 48));
        PosteffectParams& s = pe_test_set(0);
        s.shift_x = 64;
        s.shift_delay = c.delay;
        ModuleCall tick;
        tick.tick_steps = 1;
        pe_send(0, MSG_TICK, &tick);
        EXPECT_EQ(s.pos_x, c.moved) << c.delay;
    }
    // A drift of more than the width is wrapped once only; a step of 0 moves nothing.
    ASSERT_TRUE(pe_test_start(40, 48));
    PosteffectParams& s = pe_test_set(0);
    s.shift_x = 64;
    s.shift_y = -64;
    ModuleCall tick;
    // Two steps of 64 give 128. One wrap takes off the width of 40 and leaves 88, still outside
    // the screen; y likewise goes from -128 to -80.
    tick.tick_steps = 2;
    pe_send(0, MSG_TICK, &tick);
    EXPECT_EQ(s.pos_x, 128 - 40);
    EXPECT_EQ(s.pos_y, -128 + 48);
    ModuleCall still;
    // No drift is added, but the wrap still runs: 88 - 40 = 48.
    still.tick_steps = 0;
    pe_send(0, MSG_TICK, &still);
    EXPECT_EQ(s.pos_x, 48) << "the next tick wraps once more";
}

TEST(PosteffectsModule, RotateMovesHistoryBuffersThreeOrFour) {
    for (bool four : {false, true}) {
        ASSERT_TRUE(pe_test_start());
        uint32_t* feedback[4];
        uint32_t* zoom[4];
        for (int c = 0; c < 4; ++c) {
            feedback[c] = pe_feedback_frames[c];
            zoom[c] = pe_zoom_maps[c];
            // Any size other than -1 would do; it makes the reset after the rotation visible.
            pe_test_set(c).zoom_map_size = 7;
        }
        slots_rotate(four ? 1 : 0, true);
        const int n = four ? 4 : 3;
        // Buffers move by pointer, each to the next channel, and the last rotating channel's goes
        // round to channel 0.
        EXPECT_EQ(pe_feedback_frames[0], feedback[n - 1]);
        EXPECT_EQ(pe_feedback_frames[1], feedback[0]);
        EXPECT_EQ(pe_feedback_frames[3], four ? feedback[2] : feedback[3]) << "channel 3 keeps its buffers unless four rotate";
        for (int c = 0; c < 4; ++c) EXPECT_EQ(pe_zoom_maps[c], zoom[c]) << "tables stay with their channel";
        // The zoom tables stay while the sets move, so a table may no longer match its channel's
        // set. A size of -1 replaces the 7 in each channel that took part.
        for (int c = 0; c < n; ++c) EXPECT_EQ(pe_test_set(c).zoom_map_size, -1);
    }
}

TEST(PosteffectsModule, OpenCopiesOnlyTheHistoryTheCopiedSetUses) {
    ASSERT_TRUE(pe_test_start());
    const size_t n = size_t(screen_width) * size_t(screen_height);
    // Both histories get a mark, but only feedback is switched on, so the gapper mark must not
    // reach channel 2.
    std::fill(pe_gapper_frames[0][0], pe_gapper_frames[0][0] + n, 0x11u);
    std::fill(pe_feedback_frames[0], pe_feedback_frames[0] + n, 0x22u);
    pe_test_set(0).feedback = 1;
    slot_copy(0, 2, true);
    // The last pixel is checked to show that the copy covers the whole frame.
    EXPECT_EQ(pe_feedback_frames[2][n - 1], 0x22u);
    EXPECT_EQ(pe_gapper_frames[2][0][n - 1], 0u) << "gapper is off in the copied set";
    // The contents are copied into channel 2's own buffer; the two channels must not end up
    // sharing one.
    EXPECT_NE(pe_feedback_frames[2], pe_feedback_frames[0]);
}

TEST(PosteffectsModule, SwapExchangesEveryBufferOfTheTwoChannels) {
    ASSERT_TRUE(pe_test_start());
    // The pointers are noted before the swap, one from each side, so both directions are checked.
    // Unlike a rotation, a swap moves the zoom tables too.
    uint32_t* const zoom1 = pe_zoom_maps[1];
    uint32_t* const gapper3 = pe_gapper_frames[3][1];
    slot_swap(1, 3, true);
    EXPECT_EQ(pe_zoom_maps[3], zoom1);
    EXPECT_EQ(pe_gapper_frames[1][1], gapper3);
}

TEST(PosteffectsModule, ColourRows) {
    ASSERT_TRUE(pe_test_start());
    const std::vector<uint32_t> ramp = pe_ramp_frame();
    const size_t n = size_t(screen_width) * size_t(screen_height);

    pe_test_set(0).gray = 1;
    std::vector<uint32_t> grey = ramp;
    pe_test_render(0, grey);
    EXPECT_TRUE(is_grey(grey));

    // Lowering one level puts all three colours through the multiply. Red becomes v * 128 / 256,
    // and green at level 255 still loses a little: 100 * 255 / 256 = 99.
    pe_test_set(1).red_level = 128;
    std::vector<uint32_t> levels = ramp;
    pe_test_render(1, levels);
    for (size_t i = 0; i < n; ++i) {
        ASSERT_EQ(red(levels[i]), red(ramp[i]) / 2) << i;
        ASSERT_EQ(green(levels[i]), green(ramp[i]) * 255 / 256) << i;
    }

    pe_test_set(2).saturation = 1;
    pe_test_set(2).saturation_level = 0;
    std::vector<uint32_t> sat = ramp;
    pe_test_render(2, sat);
    EXPECT_TRUE(is_grey(sat));

    // SATURATION at 64 and LEVELS at 255 are not active: the picture is untouched.
    pe_test_set(3).saturation = 1;
    std::vector<uint32_t> none = ramp;
    pe_test_render(3, none);
    EXPECT_EQ(none, ramp);
    // SHIFT is active in the defaults (its pair mode is 12).
    EXPECT_EQ(posteffects_count_active(3), 1);
    // Channel 0 counts the grey row switched on above as well as SHIFT.
    EXPECT_EQ(posteffects_count_active(0), 2);
}

TEST(PosteffectsModule, ModulationModes) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams& s = pe_test_set(0);
    // Mode 2 adds this output to the level: 100 + 50 = 150. Clamping gives 127; wrapping over the
    // 128 values 0 to 127 gives 150 - 128 = 22.
    s.gens[1].output = 50;
    int32_t level = 100;
    EXPECT_EQ(pe_modulated(s, 0, &level, 0, 0, 127, 0), 100);
    EXPECT_EQ(pe_modulated(s, 0, &level, 2, 0, 127, 0), 127) << "clamped";
    EXPECT_EQ(pe_modulated(s, 0, &level, 2, 0, 127, 1), 22) << "wrapped";
    for (uint8_t pair : {12, 34, 56}) EXPECT_EQ(pe_modulated(s, 0, &level, pair, 0, 127, 0), 100);
    // Modulation by a generator changes only the returned value, not the stored level.
    EXPECT_EQ(level, 100);
    midi_touchpad_state.on.store(1);
    midi_touchpad_state.channel.store(0);
    midi_touchpad_state.x.store(127);
    // The pad does write to the stored level: x at 127 becomes the range's top, 254, which a later
    // call would then return.
    EXPECT_EQ(pe_modulated(s, 0, &level, 76, 0, 254, 0), 100) << "this frame uses the value before the pad";
    EXPECT_EQ(level, 254);
    // The touchpad state is global and would otherwise stay on for later tests.
    midi_touchpad_state.on.store(0);
}

TEST(PosteffectsModule, ActiveLabelsNameTheRunningRowsInPipelineOrder) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams& s = pe_test_set(0);
    s.screenshot_request = 1;  // the defaults leave SHIFT's mode on
    std::string labels;
    posteffects_active_labels(0, labels);
    EXPECT_EQ(labels, "SCREENSHOT\nSHIFT\n");
    // The other rows keep y 0, so 300 sends SCREENSHOT to the end. The labels are read again only
    // after a render with the new y.
    s.pipeline[1].y = 300;  // SCREENSHOT after SHIFT
    std::vector<uint32_t> f = pe_ramp_frame();
    pe_test_render(0, f);
    posteffects_active_labels(0, labels);
    EXPECT_EQ(labels, "SHIFT\nSCREENSHOT\n");
}

TEST(PosteffectsModule, AFailedLoadAllocationFailsTheStart) {
    posteffects_reset_for_test();
    core_reset_for_test();
    screen_width = 64;
    screen_height = 48;
    ASSERT_TRUE(frame_buffers_alloc());
    posteffects_install_hooks();
    // The failure is armed only after the frame buffers are allocated, so it hits an allocation
    // made by posteffects_init.
    alloc_mem_fail_next(1);
    EXPECT_FALSE(posteffects_init());
}
