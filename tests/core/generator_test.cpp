// Value generators: wave shapes on the beat clock, hold, length, random part, the old form,
// and applying outputs to values and position pairs.
#include "core/generator.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/timing.h"
#include "platform/crt_rand.h"

namespace {

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        gen_master = 127;
        gen_old_on = 0;
        beat_count = 0;
        crt_srand(1);
        midi_touchpad_state.on = 0;
    }
    void TearDown() override {
        gen_master = 127;
        gen_old_on = 0;
        beat_count = 0;
    }
    static Generator wave(int32_t shape, int32_t amplitude) {
        Generator g;
        gen_reset(g);
        g.wave = shape;
        g.sin = amplitude;
        g.freq = 1;  // one cycle per 768 beat ticks
        return g;
    }
};

TEST_F(GeneratorTest, ResetGivesDefaults) {
    Generator g;
    std::memset(&g, 0x5a, sizeof g);
    gen_reset(g);
    EXPECT_EQ(g.freq, 8);
    EXPECT_EQ(g.len, 127);
    for (int32_t v : {g.on, g.wave, g.rand, g.sin, g.off, g.hold, g.hold_count, g.output, g.output2, g.base,
                      g.gui_show_len, g.gui_show_off})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(g.phase, 0.0f);
    EXPECT_EQ(g.inv, 0);
    EXPECT_EQ(g.neg, 0);
}

TEST_F(GeneratorTest, WithoutWaveOrRandomOutputsAreScaledBase) {
    struct Case {
        int32_t base, master, expected;
    } cases[] = {
        {100, 127, 100}, {100, 63, 49}, {-100, 63, -49}, {0, 127, 0}, {127, 0, 0},
    };
    for (const Case& c : cases) {
        gen_master = c.master;
        Generator g;
        gen_reset(g);
        g.base = c.base;
        beat_count = 123;
        gen_step(g, 20, 4);
        EXPECT_EQ(g.output, c.expected) << "base " << c.base << " master " << c.master;
        EXPECT_EQ(g.output2, c.expected) << "base " << c.base << " master " << c.master;
    }
}

// The wave value at chosen beat positions of a one-cycle generator (freq 1, amplitude 100).
TEST_F(GeneratorTest, WaveShapesFollowTheBeatClock) {
    struct Case {
        int32_t shape, beat, inv, neg, output, output2;
    } cases[] = {
        // square: full amplitude in the first half of the cycle, 0 in the second
        {2, 100, 0, 0, 100, 0},
        {2, 500, 0, 0, 0, 100},
        {2, 384, 0, 0, 0, 100},  // the half-way tick already belongs to the second half
        {2, 100, 1, 0, 0, 100},
        {2, 500, 1, 0, 100, 0},
        {2, 100, 0, 1, -100, 0},
        {2, 100, 1, 1, 0, -100},
        // sine: w2 is the cosine; values truncate toward zero
        {0, 192, 0, 0, 99, 0},
        {0, 100, 0, 0, 72, 68},
        {0, 500, 0, 0, -81, -58},
        {0, 100, 1, 0, 28, 32},
        // saw: rises over the cycle, w2 is the complement
        {1, 100, 0, 0, 13, 87},
        {1, 640, 0, 0, 83, 17},
        // triangle (3 and above): rises to the half and falls back
        {3, 100, 0, 0, 26, 74},
        {7, 384, 0, 0, 99, 1},
        {3, 640, 0, 0, 33, 67},
        {3, 640, 0, 1, -33, -67},
    };
    for (const Case& c : cases) {
        Generator g = wave(c.shape, 100);
        g.inv = static_cast<uint8_t>(c.inv);
        g.neg = static_cast<uint8_t>(c.neg);
        beat_count = c.beat;
        gen_step(g, 20, 1);
        EXPECT_EQ(g.output, c.output) << "wave " << c.shape << " beat " << c.beat << " inv " << c.inv << " neg "
                                      << c.neg;
        EXPECT_EQ(g.output2, c.output2) << "wave " << c.shape << " beat " << c.beat << " inv " << c.inv
                                        << " neg " << c.neg;
    }
}

TEST_F(GeneratorTest, ScaleMultipliesTheAmplitudeAndMasterScalesTheSum) {
    Generator g = wave(2, 100);
    g.base = 27;
    beat_count = 10;
    gen_master = 64;
    gen_step(g, 1, 4);
    EXPECT_EQ(g.output, (400 + 27) * 64 / 127);
    EXPECT_EQ(g.output2, 27 * 64 / 127);
}

TEST_F(GeneratorTest, PhaseOffsetFrequencyAndWrap) {
    struct Case {
        int32_t freq, off, beat;
        float phase;
    } cases[] = {
        {1, 0, 192, 1.5707963705062866f},
        {1, 32, 0, 1.5707963705062866f},      // off 32 = a quarter of the cycle
        {1, 0, 768 + 192, 1.5707963705062866f},  // beat count wraps at 768 ticks
        {3, 0, 700, 4.614213466644287f},       // three turns, brought back under 2pi
        {1, -64, 0, -3.1415927410125732f},     // the remainder keeps the dividend's sign
    };
    for (const Case& c : cases) {
        Generator g = wave(0, 100);
        g.freq = c.freq;
        g.off = c.off;
        beat_count = c.beat;
        gen_step(g, 1, 1);
        EXPECT_FLOAT_EQ(g.phase, c.phase) << "freq " << c.freq << " off " << c.off << " beat " << c.beat;
    }
}

TEST_F(GeneratorTest, LengthCompressesTheWaveIntoPartOfTheCycle) {
    struct Case {
        int32_t beat;
        float phase;
    } cases[] = {
        {96, 1.5707963705062866f},   // a quarter turn before compression becomes a half
        {192, 3.1415927410125732f},
        {384, 6.2831854820251465f},  // from pi on the phase stays at 2pi
        {600, 6.2831854820251465f},
    };
    for (const Case& c : cases) {
        Generator g = wave(2, 100);
        g.len = 63;
        beat_count = c.beat;
        gen_step(g, 1, 1);
        EXPECT_FLOAT_EQ(g.phase, c.phase) << "beat " << c.beat;
    }
}

TEST_F(GeneratorTest, HoldUpdatesWhenTheStepsReachHoldTimesScale) {
    Generator g;
    gen_reset(g);
    g.hold = 3;
    struct Step {
        int32_t base, steps, hold_count, output;
    } steps[] = {
        {10, 2, 2, 0},
        {10, 3, 5, 0},
        {10, 2, 1, 10},  // 7 reaches 3 x 2: update, 1 carried
        {20, 4, 5, 10},  // a new setting shows only at the next update
        {20, 1, 0, 20},
    };
    int n = 0;
    for (const Step& s : steps) {
        g.base = s.base;
        gen_step(g, s.steps, 2);
        EXPECT_EQ(g.hold_count, s.hold_count) << "call " << n;
        EXPECT_EQ(g.output, s.output) << "call " << n;
        ++n;
    }
}

TEST_F(GeneratorTest, RandomPartDrawsTwiceFromTheRuntimeSequence) {
    // Seed 1 draws 41 and 18467: r1 = 10 - 2 x (41 mod 10), r2 = 10 - 2 x (18467 mod 10).
    Generator g;
    gen_reset(g);
    g.rand = 10;
    gen_step(g, 1, 1);
    EXPECT_EQ(g.output, 8);
    EXPECT_EQ(g.output2, -4);
    // Scale 2 doubles both terms: next draws 6334 and 26500.
    gen_step(g, 1, 2);
    EXPECT_EQ(g.output, 20 - 4 * 4);
    EXPECT_EQ(g.output2, 20 - 4 * 0);
}

TEST_F(GeneratorTest, OldFormRunsFreeOfTheBeat) {
    gen_old_on = 1;
    Generator g;
    gen_reset(g);
    g.sin = 100;
    g.base = 5;
    g.inv = 1;  // the old form has no invert, negate or master level
    g.neg = 1;
    gen_master = 10;
    beat_count = 300;
    gen_step(g, 10, 1);  // uses phase 0, then advances by 10 x (8 + 1) / 1000
    EXPECT_EQ(g.output, 5);
    EXPECT_EQ(g.output2, 105);
    EXPECT_FLOAT_EQ(g.phase, 0.09f);
    gen_step(g, 10, 1);
    EXPECT_EQ(g.output, 8 + 5);   // sin(0.09) x 100 = 8.99
    EXPECT_EQ(g.output2, 99 + 5);  // cos(0.09) x 100 = 99.6
    g.phase = 6.28f;
    gen_step(g, 1000, 1);  // past 2pi: one turn taken off
    EXPECT_NEAR(g.phase, 6.28f + 9.0f - 6.283185306f, 1e-5);
}

TEST_F(GeneratorTest, ApplyWrapsOrClamps) {
    struct Case {
        int32_t value, output, lo, hi, wrap, expected;
    } cases[] = {
        {250, 10, 0, 255, 1, 4},
        {250, 10, 0, 255, 0, 255},
        {5, -10, 0, 255, 1, 251},
        {5, -10, 0, 255, 0, 0},
        {5, -300, 0, 255, 1, 217},
        {100, 1000, 0, 255, 1, 76},
        {3, 0, -2, 2, 1, -2},
        {INT_MAX, INT_MAX, 0, 255, 1, 254},  // no overflow on the way
        {INT_MIN, INT_MIN, 0, 255, 0, 0},
        {10, 0, 5, 1, 1, 1},                 // an empty range clamps instead of spinning
    };
    for (const Case& c : cases) {
        Generator g;
        gen_reset(g);
        g.output = c.output;
        EXPECT_EQ(gen_apply(c.value, g, c.lo, c.hi, c.wrap), c.expected)
            << c.value << " + " << c.output << " into [" << c.lo << ", " << c.hi << "] wrap " << c.wrap;
    }
}

TEST_F(GeneratorTest, ApplyPairMovesByTheSelectedGeneratorsOrTheTouchPad) {
    Generator set[6];
    for (int i = 0; i < 6; ++i) {
        gen_reset(set[i]);
        set[i].output = (i + 1) * 100;
    }
    midi_touchpad_state.on = 1;
    midi_touchpad_state.channel = 2;
    midi_touchpad_state.x = 127;
    midi_touchpad_state.y = 64;
    struct Case {
        uint8_t selector;
        int32_t channel, x, y;
    } cases[] = {
        {12, 0, 110, 210},
        {34, 0, (10 + 300) % 256, (10 + 400) % 256},
        {56, 0, (10 + 500) % 256, (10 + 600) % 256},
        {75, 2, 255, 64 * 255 / 127},  // pad on and on this channel
        {75, 1, 10, 10},               // another channel: unchanged
        {13, 0, 10, 10},
        {0, 0, 10, 10},
    };
    for (const Case& c : cases) {
        int32_t x = 10, y = 10;
        gen_apply_pair(c.selector, &x, &y, set, 0, 255, c.channel);
        EXPECT_EQ(x, c.x) << "selector " << int(c.selector);
        EXPECT_EQ(y, c.y) << "selector " << int(c.selector);
    }
    midi_touchpad_state.on = 0;
    int32_t x = 10, y = 10;
    gen_apply_pair(75, &x, &y, set, 0, 255, 2);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 10);
}

TEST_F(GeneratorTest, OutOfRangeSettingsStayDefined) {
    // Settings reach generators from state scripts: none may hang or overflow.
    struct Case {
        int32_t wave, sin, rand, freq, len, off;
    } cases[] = {
        {0, INT_MAX, INT_MAX, INT_MAX, 127, INT_MAX},
        {3, INT_MIN, INT_MIN, INT_MIN, -1, INT_MIN},
        {-5, 1000000, -7, 100000, -200, -1000},
        {1, 50, 0, 8, -1, 0},
    };
    for (const Case& c : cases) {
        for (uint8_t old : {0, 1}) {
            gen_old_on = old;
            Generator g;
            gen_reset(g);
            g.wave = c.wave;
            g.sin = c.sin;
            g.rand = c.rand;
            g.freq = c.freq;
            g.len = c.len;
            g.off = c.off;
            beat_count = 700;
            gen_step(g, INT_MAX, 4);
            gen_step(g, INT_MAX, 4);
            EXPECT_FALSE(std::isnan(g.phase)) << "wave " << c.wave << " old " << int(old);
        }
    }
}

}  // namespace
