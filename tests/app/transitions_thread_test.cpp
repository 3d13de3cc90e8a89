// Every fader transition on the running road: the same frames whether the slots render on
// their own threads or inline on the core thread, and no slot rendered twice in a frame.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/mixer_state.h"
#include "mixer/mixer.h"
#include "tests/app/shell_fixture.h"

namespace {
// A picture of many colours and brightnesses that changes with the slot and the frame.
uint32_t busy_picture(int slot, int32_t frame, int32_t i) {
    uint32_t x = uint32_t(i) * 2654435761u ^ uint32_t(slot) * 0x9E3779B9u ^ uint32_t(frame) * 40503u;
    x ^= x >> 13;
    return x * 0x85EBCA6Bu;
}

struct RoadRun {
    std::vector<std::vector<uint32_t>> frames;
    bool ok = false;
};

RoadRun run(const std::string& transition, bool map_from_slot2, int32_t render_mth) {
    ShellRunSetup setup;
    setup.render_mth = render_mth;
    setup.frames = 6;
    setup.keep_frames = 6;
    setup.faders[0] = 100;
    setup.faders[1] = 160;
    setup.faders[2] = 90;
    setup.picture = busy_picture;
    setup.at_scene = [transition, map_from_slot2] {
        fader1_select(transition.c_str());
        fader2_select(transition.c_str());
        fader3_select(transition.c_str());
        MixerState& m = mixer_state;
        m.fader_map_3rd = map_from_slot2;
        m.fader_outline = m.fader2_outline = 1;
        m.fader_outline_r = 255, m.fader_outline_g = 40, m.fader_outline_b = 9;
        m.fader_key_level = 64;
        m.fader2_mix = 1;
        m.fader_rotate_pos = 30;
        // A few colours of the busy pictures keyed out.
        for (int i = 0; i < COLORKEY_SET_BYTES; i += 3) colorkey_set[i] = 1;
    };
    const ShellRunResult r = run_shell(setup);
    RoadRun out;
    EXPECT_EQ(r.exit_code, 0);
    std::map<std::pair<int32_t, int>, int> renders;
    for (const SlotRender& render : r.renders) ++renders[{render.frame, render.slot}];
    for (const auto& [frame_slot, count] : renders)
        EXPECT_EQ(count, 1) << "frame " << frame_slot.first << " slot " << frame_slot.second;
    out.frames = r.frames;
    out.ok = r.exit_code == 0 && r.frames.size() == 6;
    return out;
}

TEST(TransitionsThreadTest, EveryTransitionGivesTheSameFramesWithAndWithoutRenderThreads) {
    struct Case {
        std::string name;
        bool map_from_slot2;
    };
    std::vector<Case> cases;
    for (int row = 0; fader_transitions[row].kernel; ++row) cases.push_back({fader_transitions[row].name, false});
    ASSERT_EQ(cases.size(), size_t(FADER_TRANSITION_COUNT));
    // Slot 2's picture as the map: this frame's for these two, the channel's previous one for
    // "map", which the hand-over keeps with and without render threads.
    for (const char* name : {"mapalfa", "mapalfarot", "map"}) cases.push_back({name, true});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + (c.map_from_slot2 ? " with fader_map_3rd" : ""));
        const RoadRun inline_run = run(c.name, c.map_from_slot2, 0);
        const RoadRun threaded = run(c.name, c.map_from_slot2, 4);
        ASSERT_TRUE(inline_run.ok);
        ASSERT_TRUE(threaded.ok);
        EXPECT_EQ(inline_run.frames, threaded.frames);
    }
}
}  // namespace
