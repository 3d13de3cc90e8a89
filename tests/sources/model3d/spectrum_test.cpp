// The spectrum source: its controls, the prepared bins and its three drawings.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/input.h"
#include "platform/crt_rand.h"
#include "gfx/model3d/render3d.h"
#include "sources/model3d/spectrum.h"
#include "tests/gfx/gfx_fixture.h"
#include "tests/sources/model3d/mk3d_fixture.h"
#include "tools-host/modelwriter.h"

namespace {

// Sends one message with a call record that lives only until the return. The source gets the
// address of a local copy of the frame pointer, so a pointer changed there would not reach the
// caller.
int call(int message, SpectrumState& s, int slot = 0, uint32_t* frame = nullptr, InputEvent* event = nullptr,
         int steps = 0) {
    ModuleCall c;
    c.slot = static_cast<uint8_t>(slot);
    c.state = &s;
    uint32_t* target = frame;
    c.frame = &target;
    c.input = event;
    c.tick_steps = static_cast<uint8_t>(steps);
    return spectrum_source(message, &c);
}

SpectrumState fresh() {
    SpectrumState s;
    spectrum_defaults(s);
    return s;
}

InputEvent key(uint8_t code) {
    InputEvent e{};
    e.event_type = INPUT_KEY_DOWN;
    e.key = code;
    return e;
}

// ctrl is raised with either side's flag, so a handler that tests ctrl alone also sees the key as
// held.
InputEvent encoder(int index, int8_t step, bool rctrl = false, bool lctrl = false) {
    InputEvent e{};
    e.event_type = INPUT_MIDI_CC;
    e.midi_relative[0][index] = {step, 1};
    e.rctrl = rctrl;
    e.ctrl = rctrl || lctrl;
    e.lctrl = lctrl;
    return e;
}

TEST(Spectrum, TickKeysAndEncoders) {
    SpectrumState s = fresh();
    s.shift = 1;
    s.shift_speed = -3;
    // A tick with 0 steps still moves the shift, which wraps within 1024 bins: 1 - 3 = -2 becomes
    // 1022. The line angle advances by steps, so it stays 0 here and reaches -0.002 after four
    // reversed steps.
    call(MSG_TICK, s, 0, nullptr, nullptr, 0);
    EXPECT_EQ(s.shift, 1022);
    EXPECT_EQ(s.line_angle, 0.0f);
    s.line_reverse = 1;
    call(MSG_TICK, s, 0, nullptr, nullptr, 4);
    EXPECT_NEAR(s.line_angle, -0.002f, 1e-7);

    struct KeyCase {
        const char* name;
        uint8_t mode, clear, styles;
        uint8_t code;
        uint8_t want_styles, want_clear, want_mode;
    };
    // Styles are bits: 9 is 1 + 8, and S owns the 8. With clear on, S leaves only its own bit, 9
    // to 8; with clear off it flips that bit, 9 to 1. C flips clear, and turning it on in mode 0
    // also cuts the styles from 9 to 1. A digit selects the mode one below it, with 7 as the last.
    const KeyCase keys[] = {
        {"S alone with clear", 0, 1, 9, 'S', 8, 1, 0},
        {"S toggles without clear", 0, 0, 9, 'S', 1, 0, 0},
        {"C in mode 0", 0, 0, 9, 'C', 1, 1, 0},
        {"C in mode 1", 1, 0, 9, 'C', 9, 1, 1},
        {"7 selects mode 6", 0, 0, 1, '7', 1, 0, 6},
        {"8 does nothing", 0, 0, 1, '8', 1, 0, 0},
    };
    for (const KeyCase& k : keys) {
        SpectrumState t = fresh();
        t.mode = k.mode, t.clear = k.clear, t.line_styles = k.styles, t.line_random = 1;
        InputEvent e = key(k.code);
        call(MSG_INPUT, t, 0, nullptr, &e);
        EXPECT_EQ(t.line_styles, k.want_styles) << k.name;
        EXPECT_EQ(t.clear, k.want_clear) << k.name;
        EXPECT_EQ(t.mode, k.want_mode) << k.name;
    }
    SpectrumState t = fresh();
    InputEvent held = key('2');
    held.ctrl = 1;
    call(MSG_INPUT, t, 0, nullptr, &held);
    EXPECT_EQ(t.mode, 0);

    // In mode 0 encoder 0 drives line_height: a step up from 3990 stops at the limit of 4000, and
    // with left ctrl one step is worth 200. In mode 4 the same encoder drives obj_amp.
    t.line_height = 3990;
    InputEvent e = encoder(0, 1);
    call(MSG_INPUT, t, 0, nullptr, &e);
    EXPECT_EQ(t.line_height, 4000);
    t.line_height = 500;
    e = encoder(0, 1, false, true);
    call(MSG_INPUT, t, 0, nullptr, &e);
    EXPECT_EQ(t.line_height, 700);
    t.mode = 4;
    t.obj_amp = 0.2f;
    e = encoder(0, -1);
    call(MSG_INPUT, t, 0, nullptr, &e);
    EXPECT_FLOAT_EQ(t.obj_amp, 0.1f);
    t.wire_alpha = 120;
    e = encoder(1, 10, true);
    call(MSG_INPUT, t, 0, nullptr, &e);
    EXPECT_EQ(t.wire_alpha, 127);
    e = encoder(1, 10);
    call(MSG_INPUT, t, 0, nullptr, &e);
    EXPECT_EQ(t.wire_alpha, 127);
}

TEST(Spectrum, BinsShiftAndFloor) {
    float p[SPECTRUM_SIZE] = {};
    for (int i = 0; i < SPECTRUM_SIZE; ++i) p[i] = float(i);
    SpectrumState s = fresh();
    s.shift = 10;
    // Bin i reads input i + shift: bin 0 gets input 10, while bin 1014 would need input 1024, past
    // the end, and becomes 0.
    spectrum_prepare_bins(s, 2, p);
    EXPECT_EQ(spectrum_bins[2][0], 10.0f);
    EXPECT_EQ(spectrum_bins[2][1014], 0.0f);
    p[0] = 0.3f, p[1] = 0.2f;
    s.shift = 0;
    // The floor is subtracted and negative results become 0: 0.3 - 0.25 leaves 0.05, and 0.2 -
    // 0.25 gives 0.
    s.floor = 0.25f;
    spectrum_prepare_bins(s, 2, p);
    EXPECT_NEAR(spectrum_bins[2][0], 0.05f, 1e-6);
    EXPECT_EQ(spectrum_bins[2][1], 0.0f);
}

TEST(Spectrum, PainterAndEdgePass) {
    ScreenSize screen(640, 480);
    std::vector<uint32_t> frame(640 * 481, 0);
    SpectrumState s = fresh();
    s.anchor_x = 3, s.anchor_y = 5;
    // Inputs this small keep the levels under the cap of 255: bin 4 gives sqrt(5e-6) * 2000 =
    // 4.47, cut to 4.
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_bins[0][i] = float(i + 1) * 1e-6f;
    spectrum_paint_line(s, 0, frame.data());
    auto level = [&](int y) { return frame[size_t(y) * 640 + 3] & 0xFF; };
    auto expect = [](int b) { return std::min(255, int(std::sqrt(float(b + 1) * 1e-6f) * 2000.0f)); };
    // The bin is the distance from the anchor row less 1, but not below 0: row 0 is 5 away and
    // reads bin 4, while rows 4, 5 and 6 share bin 0.
    const int bins[] = {4, 3, 2, 1, 0, 0, 0, 1};  // rows 0..7 with anchor_y 5
    for (int y = 0; y < 8; ++y) EXPECT_EQ(int(level(y)), expect(bins[y])) << y;
    // Only the red byte: blue and green stay.
    std::fill(frame.begin(), frame.end(), 0x00000077u);
    s.paint_blue = s.paint_green = 0;
    spectrum_bins[0][4] = 1.0f;  // sqrt * 2000 reaches past 255
    spectrum_paint_line(s, 0, frame.data());
    EXPECT_EQ(frame[3], 0x00FF0077u);

    // Edge pass: a lone pixel at (638, y) whitens (639, y); one at (639, y) changes nothing;
    // two neighbours whiten the next two and nothing further.
    std::fill(frame.begin(), frame.end(), 0u);
    s.line_styles = 0;
    frame[10 * 640 + 638] = 5;
    frame[11 * 640 + 639] = 5;
    frame[12 * 640 + 100] = 5;
    frame[12 * 640 + 101] = 5;
    spectrum_draw_lines(s, 0, frame.data());
    EXPECT_EQ(frame[10 * 640 + 639], 0x00FFFFFFu);
    EXPECT_EQ(frame[12 * 640 + 101], 0x00FFFFFFu);
    // Pixel 102 whitens because of the 5 that 101 held before the pass. Pixel 103 has to stay 0:
    // if the pass acted on its own output, white would run on to the end of the row.
    EXPECT_EQ(frame[12 * 640 + 102], 0x00FFFFFFu);
    EXPECT_EQ(frame[12 * 640 + 103], 0u);
    // In memory this pixel comes right after (639, 11), so it shows that the right edge does not
    // wrap into the next row.
    EXPECT_EQ(frame[12 * 640 + 0], 0u);
    EXPECT_EQ(frame[11 * 640 + 0], 0u);
}

// Golden frames of modes 0, 1 and 4 on an injected spectrum with energy up to bin 1023.
TEST(Spectrum, GoldenFrames) {
    const std::vector<DatapackInput> entries = {
        {"spectrum\\sphere.3d", model3d_file_bytes({model_sphere(8, 16, 24)}), false},
        {"spectrum\\geosph.3d", model3d_file_bytes({model_sphere(8, 10, 10)}), false},
        {"spectrum\\pyramid.3d", model3d_file_bytes({model_cube(5)}), false},
    };
    Mk3dWorld world(entries);
    spectrum_load();
    float saved[SPECTRUM_SIZE];
    std::memcpy(saved, spectrum_data, sizeof saved);
    // Energy of 0.02 to 0.12 lies in bins 0-255 and 1000-1023. The upper group is what a shift of
    // 800 still finds, moved down to bins 200-223.
    for (int i = 0; i < SPECTRUM_SIZE; ++i) spectrum_data[i] = (i < 256 || i >= 1000) ? 0.02f + 0.01f * float((i * 37) % 11) : 0.0f;
    struct Case {
        const char* name;
        uint8_t mode;
        void (*setup)(SpectrumState&);
        uint64_t expected;
    };
    const Case cases[] = {
        {"lines all styles", 0, [](SpectrumState& s) { s.line_styles = 127; s.line_height = 800; s.line_angle = 0.3f; }, 0x65ef63ea2218fae6ull},
        {"lines random", 0, [](SpectrumState& s) { s.line_random = 1; s.clear = 1; }, 0x96c302fe8b4c3e14ull},
        {"painter", 1, [](SpectrumState& s) { s.paint_dirs = 3; s.anchor_x = 300; s.anchor_y = 1100; }, 0x2348a8272ec84b83ull},
        {"sphere", 4, [](SpectrumState& s) { s.shift = 800; }, 0x11fd5fe2b49ae2c0ull},
        {"sphere high", 4, [](SpectrumState& s) { s.obj_abs = 1; s.obj_amp = 2.0f; }, 0x2393902539a0f04cull},
        {"twisted pyramid", 4, [](SpectrumState& s) { s.obj_pyramid = 1; s.obj_twist = 1; s.obj_roll = 1; s.obj_tilt = 1; s.anchor_x = 400; }, 0x9ff63487862e97bbull},
        {"depth clip", 4, [](SpectrumState& s) { s.obj_geosphere = 1; s.obj_depth_clip = 1; s.anchor_y = 60; }, 0xbf1bf253fd2aa412ull},
    };
    const bool print = std::getenv("VELMORA_PRINT_GOLDEN") != nullptr;
    for (const Case& c : cases) {
        // Seeding again for each case keeps a random drawing independent of the cases run before
        // it.
        crt_srand(7);
        SpectrumState s = fresh();
        s.mode = c.mode;
        c.setup(s);
        std::memset(world.frame(), 0, size_t{4} * 640 * 480);
        call(MSG_RENDER, s, 1, world.frame());
        const uint64_t sum = world.checksum();
        // Prints rows in the form of the table above, so new sums can be copied in after an
        // intended change.
        if (print) std::printf("        {\"%s\", 0x%016llxull},\n", c.name, static_cast<unsigned long long>(sum));
        std::vector<uint32_t> black(640 * 480, 0);
        EXPECT_NE(sum, frame_checksum(black.data(), black.size())) << c.name;
        // An expected value of 0 stands for no golden sum: the case then only has to differ from a
        // black frame.
        if (c.expected) {
            EXPECT_EQ(sum, c.expected) << c.name;
        }
    }
    // The depth clip follows anchor_y: near 250 and far 530 at 240.
    SpectrumState clip = fresh();
    clip.mode = 4;
    clip.obj_depth_clip = 1;
    call(MSG_RENDER, clip, 3, world.frame());
    EXPECT_EQ(clip_near[3], 250);
    EXPECT_EQ(clip_far[3], 530);
    std::memcpy(spectrum_data, saved, sizeof saved);
    spectrum_unload();
}

}  // namespace
