// The engine road with the real hooks: a scene crossfade and a "flash" overlay requested
// when the show scene is made both reach the presented frames, whatever the render threads.
#include <gtest/gtest.h>

#include <vector>

#include "mixer/mixer.h"
#include "tests/app/shell_fixture.h"

namespace {
constexpr uint32_t SLOT0 = 0x00406080u;

void request_effects() {
    scene_crossfade_request("1000,cross,0");
    overlay_command("0-1000-0,0-50,flash,0");  // a hold at 50 %: 127 added to every colour byte
}

// Blue, green and red of the cross from black towards SLOT0 at level L, plus the flash.
uint32_t expected(int32_t level) {
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int32_t c = static_cast<int32_t>((SLOT0 >> shift) & 255);
        const int32_t v = (c * level >> 8) + 127;
        out |= static_cast<uint32_t>(v > 255 ? 255 : v) << shift;
    }
    return out;
}

TEST(SceneEffectsThreadTest, CrossfadeAndFlashReachThePresentedFrames) {
    std::vector<std::vector<uint32_t>> shown[2];
    const int32_t modes[2] = {0, 4};
    for (int m = 0; m < 2; ++m) {
        ShellRunSetup setup;
        setup.render_mth = modes[m];
        setup.frames = 10;
        setup.step_ms = 20;
        setup.slot_colours[0] = SLOT0;
        setup.keep_frames = 10;
        setup.at_scene = request_effects;
        const ShellRunResult r = run_shell(setup);
        ASSERT_EQ(r.exit_code, 0);
        ASSERT_EQ(r.frames.size(), 10u);
        shown[m] = r.frames;
    }
    EXPECT_EQ(shown[0], shown[1]) << "render_mth 0 and 4 present the same frames";
    // The still is the black picture before the first frame; frame k is k * 20 ms in.
    for (size_t k = 0; k < shown[0].size(); ++k) {
        const int32_t level = static_cast<int32_t>(k) * 20 * 255 / 1000;
        for (uint32_t p : shown[0][k]) ASSERT_EQ(p & 0xFFFFFFu, expected(level)) << "frame " << k;
    }
}
}  // namespace
