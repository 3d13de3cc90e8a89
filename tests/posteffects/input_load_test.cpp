// Live input on a channel's set, and the tables the load step builds.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/input.h"
#include "core/slots.h"
#include "posteffects/load.h"
#include "posteffects/module.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
// Drives the posteffects handler with made-up key and controller events and reads the result from
// the channel's parameter set, then checks the font map and offset table builders on small inputs.
// press() and turn() each build one event, attach the channel's own set as the call's state and
// send MSG_INPUT. The sets keep their values between events, so the order of presses within a test
// matters. pe_test_start() has to succeed before a set is used.
struct Keys {
    bool rc = false, lc = false, shift = false, alt = false;
};
void press(int channel, uint8_t key, Keys k) {
    InputEvent e{};
    e.event_type = INPUT_KEY_DOWN;
    e.key = key;
    e.rctrl = k.rc;
    e.lctrl = k.lc;
    // The general ctrl flag follows either side key, so the event stays consistent with rctrl and
    // lctrl.
    e.ctrl = k.rc || k.lc;
    e.shift = k.shift;
    e.alt = e.lalt = k.alt;
    ModuleCall call;
    call.input = &e;
    call.slot = static_cast<uint8_t>(channel);
    call.state = posteffect_sets.set[channel];
    posteffects_handler(MSG_INPUT, &call);
}
void turn(int channel, int slot, int8_t delta, Keys k) {
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    e.rctrl = k.rc;
    e.lctrl = k.lc;
    e.ctrl = k.rc || k.lc;
    e.shift = k.shift;
    e.midi_relative[channel][slot] = {delta, 1};
    ModuleCall call;
    call.input = &e;
    call.slot = static_cast<uint8_t>(channel);
    call.state = posteffect_sets.set[channel];
    posteffects_handler(MSG_INPUT, &call);
}
}  // namespace

TEST(PosteffectInput, KeyChords) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams& s = pe_test_set(1);
    const Keys rc{.rc = true}, rcs{.rc = true, .shift = true}, rca{.rc = true, .alt = true};

    // With both twirls on, the first press clears only twirl; the second then clears lens_twirl.
    s.lens_twirl = s.twirl = 1;
    press(1, '0', rc);
    EXPECT_EQ(s.lens_twirl, 1);
    EXPECT_EQ(s.twirl, 0);
    press(1, '0', rc);
    EXPECT_EQ(s.lens_twirl, 0);

    press(1, '4', rcs);
    EXPECT_EQ(s.sphere3d, 1);
    EXPECT_EQ(s.sphere3d_type, 0);
    press(1, '4', rcs);
    EXPECT_EQ(s.sphere3d, 0);
    press(1, '4', rcs);
    // Asking for the other type while the sphere is on switches the type and leaves it on; only
    // the same chord again turns it off.
    press(1, '5', rcs);
    EXPECT_EQ(s.sphere3d, 1);
    EXPECT_EQ(s.sphere3d_type, 1);

    press(1, 'G', rc);
    EXPECT_EQ(s.gray, 1);
    press(1, 'G', {});  // no layer without right Ctrl
    EXPECT_EQ(s.gray, 1);
    press(1, 'S', rcs);
    EXPECT_EQ(s.saturation, 1);
    press(1, 'R', rca);
    EXPECT_EQ(s.rotate_90, 1);

    // No font or offset map loaded: the steps stay on 0.
    press(1, '9', rc);
    EXPECT_EQ(s.font_face, 0);
    press(1, 'U', rcs);
    press(1, 'Y', rcs);
    EXPECT_EQ(s.offset_map, 0);

    press(1, ' ', {.lc = true});
    EXPECT_EQ(s.nega, 1);
    press(1, ' ', rc);
    EXPECT_EQ(s.strobo, 1);
    EXPECT_EQ(s.strobo_fade_dir, 1);

    press(1, 'I', rc);
    EXPECT_EQ(s.gray, 0);
    EXPECT_EQ(s.nega, 0);
}

TEST(PosteffectInput, MidiControllers) {
    ASSERT_TRUE(pe_test_start());
    PosteffectParams& s = pe_test_set(2);
    s.hue_level = 2;
    // The result is four below 2, wrapped on the 384-level hue cycle: 2 - 4 + 384 = 382.
    turn(2, 3, -1, {.rc = true});
    EXPECT_EQ(s.hue_level, 382);
    // The delta is an int8_t, so 300 takes five turns of 60.
    turn(2, 6, 60, {});
    turn(2, 6, 60, {});
    turn(2, 6, 60, {});
    turn(2, 6, 60, {});
    turn(2, 6, 60, {});
    EXPECT_EQ(s.mosaic_size, 300) << "no upper clamp on this row";
    turn(2, 4, -10, {.lc = true});
    EXPECT_EQ(s.pos_x, -40);
    turn(2, 4, 10, {.rc = true});
    EXPECT_EQ(s.saturation_level, 84);
    turn(1, 4, 10, {.rc = true});  // another channel's controllers
    EXPECT_EQ(s.saturation_level, 84);
}

TEST(PosteffectLoad, FontBrightnessMap) {
    // Four 8x8 glyphs: empty, a quarter, half and full ink (brightness 0, 63, 127, 255).
    std::vector<uint8_t> font(4 * 8, 0);
    // All eight rows of a glyph hold the same byte, so their mean is that byte.
    for (int r = 0; r < 8; ++r) {
        font[8 + r] = 0x3f;   // 63
        font[16 + r] = 0x7f;  // 127
        font[24 + r] = 0xff;
    }
    uint8_t map[256];
    pe_font_brightness_map(font.data(), int32_t(font.size()), 8, map);
    EXPECT_EQ(map[0], 1) << "glyph 0 claims no entry: the darkest drawn glyph comes first";
    EXPECT_EQ(map[255], 3);
    EXPECT_EQ(map[128], 2);

    // All glyphs empty: no gap filled, map[k] = first[255 - k]; glyph 1 took brightness 0.
    std::vector<uint8_t> empty(3 * 8, 0);
    // Glyphs 1 and 2 tie at brightness 0, and the lower number keeps the entry.
    pe_font_brightness_map(empty.data(), int32_t(empty.size()), 8, map);
    EXPECT_EQ(map[255], 1);
    for (int k = 0; k < 255; ++k) ASSERT_EQ(map[k], 0) << k;

    // A file with a remainder: the partial glyph is ignored.
    std::vector<uint8_t> longer(2 * 8 + 2, 0xff);
    pe_font_brightness_map(longer.data(), int32_t(longer.size()), 8, map);
    EXPECT_EQ(map[255], 1);
}

TEST(PosteffectLoad, OffsetTableOfIdentityRampsPointsAtEachPixel) {
    // At 256x256 the maps and the frame have the same size, so a map byte is directly a column or
    // row number.
    ASSERT_TRUE(pe_test_start(256, 256));
    std::vector<uint8_t> x(256 * 256), y(256 * 256);
    for (int r = 0; r < 256; ++r)
        for (int c = 0; c < 256; ++c) {
            x[r * 256 + c] = uint8_t(c);
            y[r * 256 + c] = uint8_t(r);
        }
    std::vector<uint32_t> table(256 * 256);
    pe_offset_table_build(x.data(), y.data(), table.data());
    EXPECT_EQ(table[0], 0u);
    EXPECT_EQ(table[255], 255u * 4);
    // Entries are byte offsets at four bytes a pixel: row 100, column 50 gives 25650 * 4 = 102600.
    EXPECT_EQ(table[100 * 256 + 50], (100u * 256 + 50) * 4) << "the 17-place mean of a ramp is the pixel itself";
}
