// Lumatron on the engine road: loaded by its own configuration line, its state script put
// into the lower slot, where it keys the right slot's picture by the upper slot's darkness.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

#include "control/commands.h"
#include "core/timing.h"
#include "tests/app/shell_fixture.h"

namespace {
constexpr int32_t W = 32, H = 16;

// Slot 1: its left half black; slot 2: a ramp; the lower slot's mock is replaced.
uint32_t slot_picture(int slot, int32_t, int32_t i) {
    if (slot == 1) return i % W < W / 2 ? 0u : 0x00FFFFFFu;
    return 0x00102030u + uint32_t(i);
}

void play_state_script() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/state.tesbrak/src2_lumatron.crs");
    std::stringstream text;
    text << in.rdbuf();
    records_schedule_script(time_now.load(), text.str());
}

TEST(LumatronSourceRun, ItsStateScriptKeysOneSlotByAnother) {
    ShellRunSetup setup;
    setup.frames = 10;
    setup.step_ms = 40;
    setup.width = W, setup.height = H;
    setup.extra_lines = {"source_lumatron"};
    setup.real_sources = true;
    setup.control = true;
    setup.picture = slot_picture;
    setup.keep_frames = 10;
    setup.at_scene = play_state_script;
    const ShellRunResult run = run_shell(setup);
    EXPECT_EQ(run.exit_code, 0);
    auto logged = [&](const std::string& text) {
        return std::any_of(run.log.begin(), run.log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("> lumatron < loading"));
    EXPECT_FALSE(logged("lumatron < skipping"));
    EXPECT_TRUE(logged("cue src2_lumatron"));
    ASSERT_FALSE(run.frames.empty());
    const std::vector<uint32_t>& last = run.frames.back();
    ASSERT_EQ(last.size(), size_t(W) * H);
    for (int32_t i = 0; i < W * H; ++i)
        EXPECT_EQ(last[size_t(i)] & 0xFFFFFF, i % W < W / 2 ? (0x00102030u + uint32_t(i)) & 0xFFFFFF : 0u) << i;
}
}  // namespace
