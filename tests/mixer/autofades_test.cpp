// Fader generators move the fader positions frame by frame without drifting the bases.
#include <gtest/gtest.h>

#include <algorithm>

#include "core/generator.h"
#include "core/hooks.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "mixer/mixer.h"

namespace {

class AutofadesTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine_hooks_reset();
        mixer_install_hooks();
        saved = mixer_state.cross_fade_gen;
        mixer_state.cross_fade = 100;
        mixer_state.cross_fade2 = 250;
        Generator g{};
        g.wave = 2;  // square: a steady non-zero output
        g.sin = 60;
        g.freq = 1;
        g.len = 127;
        mixer_state.cross_fade_gen = g;
        mixer_state.cross_fade2_gen = g;
        time_delta = 40;
    }
    void TearDown() override {
        mixer_state.cross_fade_gen = saved;
        mixer_state.cross_fade2_gen = saved;
        time_delta = 0;
    }
    Generator saved;
};

TEST_F(AutofadesTest, EnabledGeneratorModulatesTheFrameAndTheBaseComesBack) {
    mixer_state.cross_fade_gen.on = 1;
    mixer_state.cross_fade2_gen.on = 1;
    for (int frame = 0; frame < 5; ++frame) {
        engine_hooks.mixer.mixer_update_autofades();
        const int32_t out1 = mixer_state.cross_fade_gen.output;
        const int32_t out2 = mixer_state.cross_fade2_gen.output;
        ASSERT_NE(out1, 0);
        EXPECT_EQ(mixer_frame.fader_effective[0], 100);  // the unmoved base
        EXPECT_EQ(mixer_state.cross_fade, std::clamp(100 + out1, 0, 255));
        EXPECT_EQ(mixer_state.cross_fade2, std::clamp(250 + out2, 0, 255));  // clamped at the top

        engine_hooks.mixer.mixer_swap_fader_values();  // the composition sees the moved value
        EXPECT_EQ(mixer_frame.fader_effective[0], std::clamp(100 + out1, 0, 255));
        EXPECT_EQ(mixer_state.cross_fade, 100);  // no offset accumulates in the base
        EXPECT_EQ(mixer_state.cross_fade2, 250);
    }
}

TEST_F(AutofadesTest, DisabledGeneratorStillStepsButLeavesTheFaderAlone) {
    engine_hooks.mixer.mixer_update_autofades();
    EXPECT_EQ(mixer_state.cross_fade, 100);
    EXPECT_NE(mixer_state.cross_fade_gen.output, 0);  // stepped all the same
    engine_hooks.mixer.mixer_swap_fader_values();
    EXPECT_EQ(mixer_frame.fader_effective[0], 100);
}

}  // namespace
