// Mixer, fader, blur, overlay and scene-crossfade commands.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "control/commands.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "tests/control/commands_fixture.h"

namespace {

// The base fixture comes up first and goes down last, so the mixer is reset while the command
// layer is still standing.
class MixerCommands : public Commands {
protected:
    void SetUp() override {
        Commands::SetUp();
        mixer_reset_for_test();
        mixer_reset();
        // The table ends at a row with a null name. Taking the present values as the last ones
        // seen keeps the reset from looking like a change, so the change logger reports what a
        // test altered and nothing from SetUp.
        for (EngineValue* v = engine_values; v->name; ++v) v->last_value = *v->value;
    }
    void TearDown() override {
        mixer_reset_for_test();
        Commands::TearDown();
    }
};

// The rows share one mixer state and run in order: "fader_rotate,2" expects the 1 that the row
// before it left, so moving a row can change what it proves.
TEST_F(MixerCommands, MixerReadsValuesByTheirRange) {
    struct Case {
        const char* args;
        const int32_t* value;
        int32_t expected;
    };
    MixerState& m = mixer_state;
    // Starting inside the range lets the 127 expected from "blur,200" show the upper limit at
    // work.
    m.blur = 10;
    m.fader_rotate = 0;
    const Case cases[] = {
        {"fader_rotate,on", &m.fader_rotate, 1},
        {"fader_rotate,2", &m.fader_rotate, 1},  // not a switch word: kept
        {"fader_rotate,off", &m.fader_rotate, 0},
        {"blur,200", &m.blur, 127},
        {"fader2_rotate_dir,down", &m.fader2_rotate_dir, -1},
        {"fader2_rotate_dir,up", &m.fader2_rotate_dir, 1},
        {"fader2_rotate_dir,-1", &m.fader2_rotate_dir, -1},  // as snapshots write it
        {"fader_rotate_dir,0", &m.fader_rotate_dir, 0},
        {"time_distort_type,fast", &m.time_distort_type, 2},
        {"time_distort_type,9", &m.time_distort_type, 3},
        {"key_color,170", &m.key_color, 170},
    };
    for (const Case& c : cases) {
        run(0, "mixer", c.args);
        EXPECT_EQ(*c.value, c.expected) << c.args;
    }
    run(0, "Value", "blur,10");  // case matters: no such word
    EXPECT_EQ(m.blur, 127);
    run(0, "value", "blur,50");
    EXPECT_EQ(m.blur, 50);
    // An unknown name must leave no event behind, which the empty snapshot below confirms.
    run(0, "mixer", "nosuch,5");
    // What a command set is not recorded again by the change logger.
    records_log_mixer_changes();
    EXPECT_TRUE(record_snapshot().empty());
    // Written directly and not by a command, so the logger finds a value it has not seen and
    // records it at time_now, here 300.
    m.cross_fade = 20;
    time_now = 300;
    records_log_mixer_changes();
    EXPECT_EQ(record_snapshot(), (std::vector<Ev>{{300, "mixer", "cross_fade,20", 1}}));
}

// The index names the next slot to fill, so a parameter goes into the slot before it: two
// selections move the index from 0 to 2, and "x" lands in slot 1.
TEST_F(MixerCommands, FaderParametersLandInTheLatestSelection) {
    MixerState& m = mixer_state;
    m.fader_seq_index = 0;
    run(0, "fader", "cross");
    run(0, "fader", "cross,ignored");
    ASSERT_EQ(m.fader_seq_index, 2);
    run(0, "fader_param", "x");
    EXPECT_STREQ(m.fader_param, "x");
    EXPECT_STREQ(m.fader_param_seq[1], "x");
    m.fader2_seq_index = 0;
    run(0, "fader2_param", "y");
    EXPECT_STREQ(m.fader2_param_seq[7], "y");  // index 0: the selection before was slot 7
    // Slot numbers outside 0 to 7 stop at the nearer end: 12 goes to 7, not round to 4, and -3
    // below goes to 0.
    run(0, "fader3_seq", "12,cross");
    EXPECT_STREQ(m.fader3_seq[7], "cross");
    run(0, "fader_param_seq", "-3,p");
    EXPECT_STREQ(m.fader_param_seq[0], "p");
    const std::string long_name(40, 'n');
    run(0, "fader_seq", ("3," + long_name).c_str());
    EXPECT_EQ(std::string(m.fader_seq[3]), std::string(29, 'n'));

    // Starting at the last slot shows the order: the name is stored in slot 7 first, then the
    // index wraps to 0.
    m.blur_seq_index = 7;
    run(0, "blur", "motion");
    EXPECT_STREQ(m.blur_name, "motion");
    EXPECT_STREQ(m.blur_seq[7], "motion");
    EXPECT_EQ(m.blur_seq_index, 0);
    run(0, "blur_seq", "2,luma");
    EXPECT_STREQ(m.blur_seq[2], "luma");
}

TEST_F(MixerCommands, OverlaysAndSceneCrossfades) {
    // The three times add up to the length checked below: 500 + 1000 + 500 = 2000.
    run(0, "fx_overlay", "500-1000-500,0-100,flash,0");
    const OverlayEffect* flash = nullptr;
    for (const OverlayEffect* row = overlay_effects; row->name; ++row)
        if (std::strcmp(row->name, "flash") == 0) flash = row;
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->enabled, 1);
    EXPECT_EQ(flash->length, 2000);
    EXPECT_EQ(overlays_running, 1);
    run(0, "fx_overlay", "500-1000-500,0-100,flash,0");  // already running: nothing
    EXPECT_EQ(overlays_running, 1);
    run(0, "fx_overlay", "end,flash");
    EXPECT_EQ(overlays_running, 0);

    run(0, "fx_scene_fade", "2000,motion,10");
    EXPECT_EQ(scene_crossfade.state, XF_REQUESTED);
    EXPECT_EQ(scene_crossfade.type, 5);
    EXPECT_EQ(scene_crossfade.duration, 2000);
    // Cleared by hand, because the request above would still read XF_REQUESTED and hide whether
    // "swirl" was turned down.
    scene_crossfade = SceneCrossfade{};
    run(0, "fx_scene_fade", "2000,swirl,10");
    EXPECT_EQ(scene_crossfade.state, XF_IDLE);
}

TEST_F(MixerCommands, EngineFlagsAndTheAboutSource) {
    // The flag is kept as 1, not as the number given.
    run(0, "engine", "master_last,257");
    EXPECT_EQ(engine_options.master_last_on, 1);
    run(0, "engine", "master_with_fx,1");
    EXPECT_EQ(engine_options.master_with_fx_on, 1);
    run(0, "engine", "other,1");
    // Runs without arguments and works as a toggle: the first call shows the credits, the second
    // hides them.
    run(0, "quimbo", nullptr);
    EXPECT_EQ(credits_shown, 1);
    run(0, "quimbo", nullptr);
    EXPECT_EQ(credits_shown, 0);
}

}  // namespace
