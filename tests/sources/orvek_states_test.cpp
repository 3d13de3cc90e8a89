// The show's states that put orvek in a slot: each names the source first, its parameter
// lines are keys the source knows, and the scene numbers never reach the particle window.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "core/text.h"
#include "orvek_fixture.h"

namespace fs = std::filesystem;

TEST(OrvekStates, ShippedStatesParseIntoTheSource) {
    const fs::path folder = fs::path(VELMORA_SOURCE_DIR) / "content" / "pack" / "state.tesbrak";
    OrvekState keys_state = orvek_defaults(0);
    keys_state.keep_time = 1;
    std::set<std::string> known;
    for (const std::string& line : orvek_save_lines(keys_state)) known.insert(csv_first_field(line));
    int states = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("show_orvek", 0) != 0) continue;
        ++states;
        std::ifstream in(entry.path());
        std::string line;
        bool named = false;
        OrvekState s = orvek_defaults(0);
        while (std::getline(in, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            if (line.empty() || line[0] == '#') continue;
            if (line == "source,down,orvek") {
                named = true;
                continue;
            }
            ASSERT_EQ(line.rfind("state,down,", 0), 0u) << name << ": " << line;
            ASSERT_TRUE(named) << name << ": a parameter line before the source is in the slot";
            const std::string parameter = line.substr(11);
            EXPECT_TRUE(known.count(csv_first_field(parameter))) << name << ": " << parameter;
            orvek_call(MSG_PARSE, 0, s, nullptr, parameter.c_str());
        }
        EXPECT_TRUE(named) << name;
        // fx N plays 30N to 30N + 60 s: never the particle window of 330-360 s.
        EXPECT_TRUE(s.fx <= 9 || (s.fx >= 12 && s.fx <= 16)) << name << " fx " << s.fx;
    }
    EXPECT_GE(states, 1);
}
