// The show's model viewer states ("m3d_" in state.tesbrak) on the generated models and the
// shipped model list: each draws a picture that is not one colour and moves within 2 s.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "core/timing.h"
#include "tests/sources/model3d/mk3d_fixture.h"

namespace {
namespace fs = std::filesystem;

std::vector<uint8_t> file_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    // Reads raw bytes, whitespace included; a file that cannot be opened gives an empty vector.
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Mk3dStates, ShowStatesDrawAndMove) {
    const fs::path list = fs::path(VELMORA_SOURCE_DIR) / "content/pack/3dview/list.txt";
    const fs::path models = fs::path(VELMORA_BINARY_DIR) / "generated/pack/3dview";
    std::vector<DatapackInput> entries = {{"3dview\\list.txt", file_bytes(list), false}};
    for (const auto& file : fs::directory_iterator(models))
        entries.push_back({"3dview\\" + file.path().filename().string(), file_bytes(file.path()),
                           file.path().extension() == ".3ds"});
    Mk3dWorld world(entries);
    // States pick models by number, so a wrong count ends the test before any state is drawn.
    ASSERT_EQ(mk3d_model_count, 10);
    int states = 0;
    for (const auto& file : fs::directory_iterator(fs::path(VELMORA_SOURCE_DIR) / "content/pack/state.tesbrak")) {
        const std::string name = file.path().filename().string();
        if (name.rfind("m3d_", 0) != 0) continue;
        SCOPED_TRACE(name);
        ++states;
        // The clock is set before the lines are applied, since effects such as a reveal take their
        // start from it.
        time_now.store(210000);
        // With -1 a sequence starts at its next render, so no state inherits the timing of the one
        // before.
        for (Mk3dSequence& q : mk3d_sequences) q.start.store(-1);
        Mk3dState s = mk3d_fresh();
        std::ifstream in(file.path());
        std::string line;
        while (std::getline(in, line)) {
            // The prefix is 11 characters long: "state,down,model,1" applies "model,1", and other
            // lines are skipped.
            if (line.rfind("state,down,", 0) == 0) mk3d_apply(s, {line.substr(11)});
        }
        std::vector<uint64_t> sums;
        for (int32_t t : {210000, 212000}) {
            time_now.store(t);
            // Cleared before each render, so a difference between the sums cannot come from
            // leftover pixels alone.
            std::fill(world.frame(), world.frame() + 640 * 480, 0u);
            mk3d_call(MSG_RENDER, 0, s, world.frame());
            const std::set<uint32_t> colours(world.frame(), world.frame() + 640 * 480);
            EXPECT_GT(colours.size(), 1u) << t;
            sums.push_back(world.checksum());
        }
        EXPECT_NE(sums[0], sums[1]);
    }
    // Without this a folder with no matching files would pass, as the loop would check nothing.
    EXPECT_GE(states, 8);
    time_now.store(0);
}

}  // namespace
