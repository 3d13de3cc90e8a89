// Shifter and rotozoom, which the show does not enable, on the engine road: with their
// "source_" lines they load from the run folder's pack, and their state scripts put them into
// the lower slot, where they keep changing the picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "control/commands.h"
#include "control/records/records.h"
#include "core/hooks.h"
#include "core/timing.h"
#include "data/datapack.h"
#include "tests/app/shell_fixture.h"

namespace {
std::string state_script;

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Slot 0's own pictures until the script takes it over: a pattern for the shifter to move.
uint32_t slot_picture(int slot, int32_t, int32_t i) { return slot == 0 ? uint32_t(i * 2654435761u) : 0u; }

TEST(PictureSources2Run, ShifterAndRotozoomPlayTheirStates) {
    for (const char* name : {"shifter", "rotozoom"}) {
        state_script = read_text(std::string(VELMORA_SOURCE_DIR) + "/content/pack/state.tesbrak/src2_" + name + ".crs");
        ASSERT_FALSE(state_script.empty()) << name;
        ShellRunSetup setup;
        setup.frames = 16;
        setup.step_ms = 40;
        setup.width = 1280, setup.height = 720;  // the maps' size: they are not resized here
        setup.extra_lines = {std::string("source_") + name};
        setup.real_sources = true;
        setup.slot_colours[1] = setup.slot_colours[2] = setup.slot_colours[3] = 0x00000001;
        setup.picture = slot_picture;
        setup.keep_frames = 16;
        // Five frames of slot 0's own picture first; the tick plays the script's lines.
        setup.at_scene = [] {
            engine_hooks.control.records_play = [](int32_t t) { records_play(t, records_pre_handler, records_execute_event); };
            records_schedule_script(time_now.load() + 200, state_script);
        };
        ASSERT_TRUE(std::filesystem::exists(VELMORA_BINARY_DIR "/run/velmora.dat")) << "the run folder's pack is built";
        ASSERT_EQ(datapack_open_paths(nullptr, VELMORA_BINARY_DIR "/run/velmora.dat"), 0);
        const ShellRunResult run = run_shell(setup);
        datapack_close();
        EXPECT_EQ(run.exit_code, 0) << name;
        auto logged = [&](const std::string& text) {
            return std::any_of(run.log.begin(), run.log.end(), [&](const std::string& line) { return line.find(text) != std::string::npos; });
        };
        EXPECT_TRUE(logged(std::string("> ") + name + " < loading")) << name;
        EXPECT_FALSE(logged(std::string(name) + " < skipping")) << name;
        EXPECT_TRUE(logged(std::string("cue src2_") + name)) << name;
        for (const char* refused : {"error loading rotozoom", "Shifter: map", "can't find source"})
            EXPECT_FALSE(logged(refused)) << refused;
        ASSERT_EQ(run.frames.size(), 16u) << name;
        for (size_t f = 12; f < 15; ++f) {
            EXPECT_NE(run.frames[f], run.frames[f + 1]) << name << " frame " << f;
            std::vector<uint32_t> sorted(run.frames[f]);
            std::sort(sorted.begin(), sorted.end());
            EXPECT_GT(std::unique(sorted.begin(), sorted.end()) - sorted.begin(), 16) << name << " frame " << f;
        }
    }
}
}  // namespace
