// The "quimbo" command on the engine road: the about screen, loaded by its always-loaded row,
// replaces the whole composition while it is on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "control/commands.h"
#include "tests/app/shell_fixture.h"

namespace {
void run_quimbo_command() {
    std::string word = "quimbo";
    RecordEvent event{};
    event.command = word.data();
    if (!records_pre_handler(event)) records_execute(event);
}

TEST(AboutScreenRun, TheCommandReplacesTheComposition) {
    ShellRunResult runs[2];
    for (const bool about : {false, true}) {
        ShellRunSetup setup;
        setup.frames = 4;
        setup.step_ms = 20;
        setup.real_sources = true;
        setup.faders[0] = 0;
        setup.slot_colours[0] = 0x00406080;
        setup.keep_frames = 4;
        if (about) setup.at_scene = run_quimbo_command;
        runs[about] = run_shell(setup);
        ASSERT_EQ(runs[about].exit_code, 0);
        ASSERT_EQ(runs[about].frames.size(), 4u);
    }
    auto logged = [&](const std::string& text) {
        return std::any_of(runs[1].log.begin(), runs[1].log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_FALSE(logged("quimbo < skipping"));
    for (const std::vector<uint32_t>& frame : runs[0].frames)
        EXPECT_TRUE(std::all_of(frame.begin(), frame.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0x406080u; }));
    // Without its pictures and model the about screen is black; the slots' colour is gone.
    for (const std::vector<uint32_t>& frame : runs[1].frames)
        EXPECT_TRUE(std::none_of(frame.begin(), frame.end(), [](uint32_t p) { return (p & 0xFFFFFF) == 0x406080u; }));
}
}  // namespace
