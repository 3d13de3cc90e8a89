// The launchpad tool on an injected spectrum and show time: launch timing, the crossfade
// request and the bands written into the fader generators.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "control/launcher/launchpad.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "tools/launchpad.h"

namespace {
// Feeds the tool a show time and a spectrum by hand, one MSG_TICK at a time, and reads the results
// from globals. The fixture loads the tool, silences the spectrum, puts the crossfade request back
// to its default and marks the generator fields with -1, so a later change is the tick's work.
// Launches are seen through launchpad_random_pick, bands through the three mixer generators. The
// last launch time carries over between ticks in launchpad_last_launch, so the order of the ticks
// matters.
class LaunchpadTool : public ::testing::Test {
protected:
    void SetUp() override {
        launchpad_reset();
        ModuleCall call;
        launchpad_tool(MSG_LOAD, &call);
        EXPECT_EQ(call.tool_flag, 1);
        EXPECT_EQ(call.state_block, &launchpad_state);
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        scene_crossfade = SceneCrossfade{};
        launchpad_last_launch = 0;
        // The mark is -1 rather than 0 because a band may rightly write 0, and that must differ
        // from no write.
        for (Generator* g : {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen, &mixer_state.cross_fade3_gen})
            g->rand = g->sin = g->freq = -1;
        // One enabled records cell: each launch picks it.
        launchpad_cells[4][0][0].text = "blur,1";
        launchpad_cell_enabled[4][0][0] = 1;
        launchpad_records_count = 1;
    }
    void TearDown() override {
        launchpad_reset();
        time_now = 0;
    }
    static void tick_at(int32_t t) {
        time_now = t;
        ModuleCall call;
        launchpad_tool(MSG_TICK, &call);
    }
    // The show times of ticks every 1 ms from `from` to `to` that launched.
    static std::vector<int32_t> launches(int32_t from, int32_t to) {
        std::vector<int32_t> out;
        for (int32_t t = from; t <= to; ++t) {
            // Emptied before each tick, or one launch would be counted at every later time.
            launchpad_random_pick.reset();
            tick_at(t);
            if (launchpad_random_pick) out.push_back(t);
        }
        return out;
    }
};
}  // namespace

TEST_F(LaunchpadTool, LaunchesComeStrictlyAfterTheInterval) {
    launchpad_state.randomize = 1;
    launchpad_last_launch = 5000;
    // 5000 plus the loaded interval of 10000 is 15000, which does not launch yet; 15001 does and
    // becomes the new start, so the next launch falls at 25002.
    EXPECT_EQ(launches(14990, 15010), (std::vector<int32_t>{15001}));
    EXPECT_EQ(launchpad_last_launch, 15001);
    EXPECT_EQ(scene_crossfade.state, XF_IDLE) << "crossfade off posts no request";

    // With crossfade on, each launch asks for a crossfade from a snapshot.
    launchpad_state.crossfade = 1;
    launchpad_state.crossfade_type = 2;
    launchpad_state.fade = 700;
    EXPECT_EQ(launches(25000, 25002), (std::vector<int32_t>{25002}));
    EXPECT_EQ(scene_crossfade.state, XF_REQUESTED_SNAPSHOT);
    EXPECT_EQ(scene_crossfade.duration, 700);
    EXPECT_EQ(std::string(crossfade_types[scene_crossfade.type].name), "blow");

    // Off: nothing launches.
    launchpad_state.randomize = 0;
    EXPECT_TRUE(launches(40000, 40010).empty());
}

TEST_F(LaunchpadTool, SpectrumBandsDriveTheFaderGenerators) {
    launchpad_state.fft = 1;
    // All gains 0: nothing written.
    spectrum_data[10] = 1.0f;
    tick_at(100);
    EXPECT_EQ(mixer_state.cross_fade_gen.rand, -1);

    struct Case {
        int band;
        int32_t start, gain;
        uint8_t target;
        std::vector<std::pair<int, float>> bins;
        int32_t Generator::*field;
        int32_t want;
    };
    // Each band sums 256 bins from its start and multiplies by the gain: (0.01 + 0.02) * 1000 = 30
    // and (0.5 + 0.25) * 100 = 75. The large values at bins 767 and 256 lie just outside their
    // bands and would show at once if counted.
    const std::vector<Case> cases = {
        {0, 0, 10000, 0, {{3, 0.02f}}, &Generator::rand, 128},          // 200 held at 128
        {1, 256, 10000, 1, {{300, 0.00009f}}, &Generator::sin, 0},      // 0.9 truncated
        {2, 768, 1000, 2, {{768, 0.01f}, {1023, 0.02f}, {767, 5.0f}}, &Generator::freq, 30},  // bins 768-1023 only
        {0, 0, 100, 1, {{0, 0.5f}, {255, 0.25f}, {256, 9.0f}}, &Generator::sin, 75},
    };
    Generator* const gens[3] = {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen, &mixer_state.cross_fade3_gen};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.band);
        std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
        for (const auto& [bin, v] : c.bins) spectrum_data[bin] = v;
        // A band with gain 0 writes nothing, so the previous case's band stays quiet.
        launchpad_state.gain[0] = launchpad_state.gain[1] = launchpad_state.gain[2] = 0;
        launchpad_state.gain[c.band] = c.gain;
        launchpad_state.band_start[c.band] = c.start;
        launchpad_state.target[c.band] = c.target;
        tick_at(200);
        EXPECT_EQ(gens[c.band]->*c.field, c.want);
    }
}
