// The model viewer's keys and MIDI encoders, and its textures from the image cache.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/image_cache.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/model3d/mk3d_fixture.h"

namespace {

void press(Mk3dState& s, uint8_t key, bool ctrl = false, bool lalt = false) {
    InputEvent e{};
    e.event_type = INPUT_KEY_DOWN;
    e.key = key;
    e.ctrl = ctrl;
    e.lalt = lalt;
    ModuleCall call;
    call.state = &s;
    call.input = &e;
    mk3d_source(MSG_INPUT, &call);
}

// Puts one relative step into the row of the given slot and calls the handler as that same slot.
// The left Ctrl argument sets both Ctrl flags of the event.
void turn(Mk3dState& s, int encoder, int8_t step, bool lctrl, bool lalt, bool shift, int slot = 1) {
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    e.midi_relative[slot][encoder] = {step, 1};
    e.lctrl = e.ctrl = lctrl;
    e.lalt = lalt;
    e.shift = shift;
    ModuleCall call;
    call.slot = static_cast<uint8_t>(slot);
    call.state = &s;
    call.input = &e;
    mk3d_source(MSG_INPUT, &call);
}

TEST(Mk3dInput, KeysStepWrapAndDeform) {
    // Five lines make the valid model indices 0 to 4, so a step past either end shows the wrap.
    Mk3dWorld world(mk3d_pack("cube.3d\ncube.3d\ncube.3d\ncube.3d\ncube.3d\n", mk3d_generated_models()));
    Mk3dState s = mk3d_fresh();
    s.model = 4;
    press(s, 'W');
    EXPECT_EQ(s.model, 0);
    press(s, 'Q');
    EXPECT_EQ(s.model, 4);
    s.model2 = 0;
    press(s, 'A');
    EXPECT_EQ(s.model2, 4);

    // Only the count is faked, giving texture indices 0 to 2. The keys also pass through negative
    // values: R climbs from -2 to 0, and E at -2 wraps to the last texture, 2.
    mk3d_texture_count = 3;
    s.model_txt = -2;
    press(s, 'R');
    EXPECT_EQ(s.model_txt, -1);
    press(s, 'R');
    EXPECT_EQ(s.model_txt, 0);
    s.model_txt = -2;
    press(s, 'E');
    EXPECT_EQ(s.model_txt, 2);
    mk3d_texture_count = 0;

    const struct {
        uint8_t key;
        int32_t level;
    } levels[] = {{'0', 0}, {'3', 4}, {'9', 255}};
    for (const auto& l : levels) {
        press(s, l.key, true);
        EXPECT_EQ(s.distort_level, l.level);
    }
    // The results fit a step of 500 down that is dropped when it would pass below 1: 501 becomes
    // 1, while 500 would reach 0 and stays.
    s.obj_morph_speed = 500;
    press(s, 'O', true);
    EXPECT_EQ(s.obj_morph_speed, 500);
    s.obj_morph_speed = 501;
    press(s, 'O', true);
    EXPECT_EQ(s.obj_morph_speed, 1);
    s.obj_morph_level = 10;
    press(s, 'G', true);
    EXPECT_EQ(s.obj_morph_level, 10);
    s.obj_morph_type = 1;
    press(s, 'Y', true);
    EXPECT_EQ(s.obj_morph_type, 0);
    // A nonzero clock tells a fresh stamp from the old start of 7. Only switching the morph on may
    // write the stamp.
    time_now.store(4444);
    s.obj_morph = 1, s.obj_morph_start = 7;
    press(s, 'T', true);  // switching off keeps the start
    EXPECT_EQ(s.obj_morph_start, 7);
    press(s, 'T', true);
    EXPECT_EQ(s.obj_morph_start, 4444);
    // The clock is global, so it goes back to 0 for the tests that follow.
    time_now.store(0);
    s.distort2_style = 3, s.distort2_type = 2, s.distort2_component = 1, s.distort2_dir = 5;
    press(s, 'I', true, true);
    EXPECT_EQ(s.distort2_style + s.distort2_type + s.distort2_dir, 0);
    EXPECT_EQ(s.distort2_component, 7);
    s.obj_morph_level = 100;
    press(s, 'H', true, true);  // model 2 has no key for the morph level
    EXPECT_EQ(s.obj_morph_level, 100);
}

TEST(Mk3dInput, EncodersByModifier) {
    Mk3dWorld world(mk3d_pack("cube.3d\n", mk3d_generated_models()));
    Mk3dState s = mk3d_fresh();
    turn(s, 0, 3, false, false, false);
    EXPECT_EQ(s.rot_xadd, 300);
    turn(s, 0, 3, true, false, false);
    EXPECT_EQ(s.rot_xadd, 3300);
    // A plain step is worth 100 and a Ctrl step 1000, so 39900 + 300 would be 40200 and is held at
    // the limit of 40000.
    s.rot_xadd = 39900;
    turn(s, 0, 3, false, false, false);
    EXPECT_EQ(s.rot_xadd, 40000);
    turn(s, 1, -2, false, false, true);
    EXPECT_EQ(s.pos_y, -20);
    turn(s, 1, 100, false, true, false);
    EXPECT_EQ(s.fft_bins, 164);
    // This modifier pair has no action on the encoder. Comparing the whole block catches a change
    // in any field, not just the likely ones.
    const Mk3dState before = s;
    turn(s, 2, 5, false, true, true);
    EXPECT_EQ(std::memcmp(&before, &s, sizeof s), 0);
    // Slot 2 stands in both the event row and the call, so the handler finds the step there: 5 x
    // 100 = 500.
    turn(s, 2, 5, false, false, false, 2);  // another slot's group: this slot's encoder 3 did not move
    EXPECT_EQ(s.rot_zadd, 500);
}

TEST(Mk3dInput, TexturesTakeTheFirst256CacheEntries) {
    Mk3dWorld world(mk3d_pack("cube.3d\n", mk3d_generated_models()));
    img_cache_reset_for_test();
    std::vector<Picture> greys(300);
    // These 8-bit pictures do not count as textures but still use up cache entries. With 300 of
    // them ahead, the 32-bit picture lies beyond the first 256 entries and the count stays 0.
    for (Picture& p : greys) p = make_picture8(2, 2, [](int32_t, int32_t) { return uint8_t(9); });
    Picture colour = make_picture32(2, 2, [](int32_t, int32_t) { return 0x00112233u; });
    for (Picture& p : greys) ASSERT_EQ(img_cache_add(&p, "grey", "test"), 1);
    ASSERT_EQ(img_cache_add(&colour, "late", "test"), 1);
    Mk3dState s = mk3d_fresh();
    mk3d_call(MSG_POSTLOAD, 0, s);
    EXPECT_EQ(mk3d_texture_count, 0);
    // The cache was given the addresses of these pictures, so it is emptied before they are freed.
    img_cache_reset_for_test();
    for (Picture& p : greys) free_picture(p);
    free_picture(colour);
}

}  // namespace
