// The command layer's test bench: mock modules in four registry rows with the engine started,
// an empty record, the command layer's hooks, and a data pack in a temporary working folder
// that each test fills with its state scripts.
#pragma once
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "control/records/records.h"
#include "tests/control/records_fixture.h"

constexpr int MOCK_A = 14;  // "shifter"
constexpr int MOCK_B = 20;  // "picliner"
constexpr int MOCK_C = 23;  // "picwave"
constexpr int MOCK_D = 24;  // "picmaze"

class Commands : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What a test appends outside a pass stands for a schedule (a record file's lines, the
    // timeline's cues), which a seek plays again; a test of live input resets it.
    std::optional<RecordOriginScope> schedule;

    // Writes the pack with these entries (name, text) and opens it.
    void pack(const std::vector<std::pair<std::string, std::string>>& files);
    // Engine and modules up, the four mocks loaded but in no slot.
    void start_engine(const std::vector<const char*>& lines = {});
    // Runs one command line as a record event at `time` (pre-handler, then dispatcher).
    static void run(int32_t time, const char* word, const char* args);
    // Plays everything due by `time` through the command layer.
    static void play(int32_t time);

    TempFolder folder;
    WorkingFolder here{folder.path()};
};
