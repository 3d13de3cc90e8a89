// Picslicer, which the built-in configuration leaves out, plays its demo state script on the
// engine road when the configuration names it.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "control/commands.h"
#include "core/registry.h"
#include "tests/app/shell_fixture.h"

namespace {
std::vector<std::string> saved;  // slot 0's parameter lines once the script ran

// On the core thread once the road runs: every command line of the state script, then the
// slot's saved lines.
void play_picslicer_state() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/state.tesbrak/src1_picslicer.crs");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t comma = line.find(',');
        std::string word = line.substr(0, comma), args = comma == std::string::npos ? "" : line.substr(comma + 1);
        RecordEvent event{};
        event.command = word.data();
        event.args = args.data();
        if (!records_pre_handler(event)) records_execute(event);
    }
    ModuleCall save;
    save.save_context = &saved;
    save.save_line = [](void* context, const char* text) { static_cast<std::vector<std::string>*>(context)->push_back(text); };
    slot_send(0, MSG_SAVE, &save);
}

TEST(PicslicerRun, PlaysItsStateScriptWhenNamed) {
    saved.clear();
    ShellRunSetup setup;
    setup.frames = 10;
    setup.step_ms = 40;
    setup.extra_lines = {"source_picslicer"};
    setup.real_sources = true;
    setup.at_scene = play_picslicer_state;
    const ShellRunResult run = run_shell(setup);
    EXPECT_EQ(run.exit_code, 0);
    auto logged = [&](const std::string& text) {
        return std::any_of(run.log.begin(), run.log.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };
    EXPECT_TRUE(logged("> picslicer < loading"));
    EXPECT_FALSE(logged("picslicer < skipping"));
    EXPECT_TRUE(logged("cue src1_picslicer"));
    // The script's lines reached the source in the lower slot.
    for (const char* line : {"dir_h,1", "v3,24", "skip,3", "overlay,1", "overlay_alfa,120"})
        EXPECT_NE(std::find(saved.begin(), saved.end(), line), saved.end()) << line;
}
}  // namespace
