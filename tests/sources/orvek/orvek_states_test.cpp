// The show's states that put orvek in the lower slot: its parameter lines are keys the source
// knows, and the scene numbers stay inside the show's seventeen windows.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/text.h"
#include "orvek_fixture.h"

namespace fs = std::filesystem;

// Replays the "state,down," lines of each file in the pack's state folder through the parser,
// while the lower slot holds orvek. The accepted keys come from the source's own saved lines, so a
// key it does not save fails here.
TEST(OrvekStates, ShippedStatesParseIntoTheSource) {
    const fs::path folder = fs::path(VELMORA_SOURCE_DIR) / "content" / "pack" / "state.tesbrak";
    OrvekState keys_state = orvek_defaults(0);
    // The keep_time line is saved only while the flag is set, so without this the key would count
    // as unknown.
    keys_state.keep_time = 1;
    std::set<std::string> known;
    for (const std::string& line : orvek_save_lines(keys_state)) known.insert(csv_first_field(line));
    int states = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        std::ifstream in(entry.path());
        std::string line;
        bool in_slot = false;
        OrvekState s = orvek_defaults(0);
        int parameters = 0;
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.rfind("source,down,", 0) == 0) {
                in_slot = line == "source,down,orvek";
                states += in_slot;
                continue;
            }
            if (!in_slot || line.rfind("state,down,", 0) != 0) continue;
            // Skips the 11 characters of "state,down,".
            const std::string parameter = line.substr(11);
            EXPECT_TRUE(known.count(csv_first_field(parameter))) << name << ": " << parameter;
            orvek_call(MSG_PARSE, 0, s, nullptr, parameter.c_str());
            ++parameters;
        }
        // Seventeen windows are numbered 0 to 16; files without orvek parameters are passed over.
        if (parameters) { EXPECT_LE(s.fx, 16) << name; }
    }
    EXPECT_GE(states, 17);
}
