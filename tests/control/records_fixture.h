// Test helpers for the recorder: the record as plain values, a check of its links, and a
// fixture that starts every test from an empty record.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "control/records/records.h"
#include "tests/data/datapack_fixture.h"

struct Ev {
    int32_t time;
    std::string command;
    std::optional<std::string> args;
    int played;
    bool operator==(const Ev&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Ev& e);

// The events in list order.
std::vector<Ev> record_snapshot();
// Empty when prev and next mirror each other, the end node is last and empty and an empty
// list has a zero first node and the record's count of falls of time is the list's; else what
// is wrong.
std::string record_links_fault();


class Records : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // What a test appends outside a pass stands for a schedule (a record file's lines, the
    // timeline's cues), which a seek plays again; a test of live input resets it.
    std::optional<RecordOriginScope> schedule;
};
