// Two headless runs of one show scenario, as the sources' show tests make and compare them:
// the runs' folders, their logs, and a walk over kept frames that must be the same in both.
#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"

// Run `run` (1 or 2) of the scenario kept under `folder`.
inline std::filesystem::path show_run_dir(const std::string& folder, int run) {
    return std::filesystem::path(folder) / ("run" + std::to_string(run));
}

// `play`(1) and `play`(2) side by side, each a program of its own in its own folder; their exit
// codes into `codes`.
template <typename Play>
void play_both_runs(Play play, int codes[2]) {
    std::thread second([&] { codes[1] = play(2); });
    codes[0] = play(1);
    second.join();
}

// Both runs of the scenario; their exit codes into `codes`.
inline void run_show_twice(const std::string& folder, int32_t step_ms, int32_t frames, int32_t sink_every,
                           const std::string& ini_lines, int codes[2],
                           std::chrono::seconds limit = std::chrono::seconds(600)) {
    play_both_runs(
        [&](int run) {
            return run_show_scenario(show_run_dir(folder, run).string(), step_ms, frames, sink_every, ini_lines,
                                     limit);
        },
        codes);
}

// A run's own log: every log line also goes to stderr, while the run folder's log file is
// shared with other runs of the program.
inline std::string show_run_log(const std::string& folder, int run) {
    return read_file_bytes(show_run_dir(folder, run) / "stderr.txt");
}

// Both runs ended with 0, loaded every source named, skipped none and replayed `record`.
inline void expect_runs_loaded(const std::string& folder, const int codes[2],
                               const std::vector<std::string>& sources, const std::string& record) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = show_run_log(folder, run);
        EXPECT_EQ(codes[run - 1], 0) << log;
        for (const std::string& source : sources)
            EXPECT_NE(log.find("SOURCE > " + source + " < loading"), std::string::npos) << source;
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_NE(log.find("> REPLAY < " + record), std::string::npos);
    }
}

// How many colours a frame shows, from every 97th pixel and up to 64: a frame nearly one
// colour shows few.
inline size_t sampled_colours(const std::vector<uint32_t>& f) {
    std::set<uint32_t> seen;
    for (size_t i = 0; i < f.size() && seen.size() < 64; i += 97) seen.insert(f[i]);
    return seen.size();
}

// Kept frames `first` to `last`.
inline std::vector<int32_t> kept_range(int32_t first, int32_t last) {
    std::vector<int32_t> out;
    for (int32_t k = first; k <= last; ++k) out.push_back(k);
    return out;
}

// Walks the kept frames `ks` of both runs: each must be read and the same in both (the walk
// stops at the first that is not), and `look(frame, k)` sees run one's. Returns how many
// frames differ from the one before them.
template <typename Look>
int32_t walk_same_frames(ShowAvi& one, ShowAvi& two, const std::vector<int32_t>& ks, Look&& look) {
    std::vector<uint32_t> previous;
    int32_t changes = 0;
    for (int32_t k : ks) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> a = one.frame(k), b = two.frame(k);
        if (a.empty()) {
            ADD_FAILURE() << "the frame is missing";
            break;
        }
        if (a != b) {
            ADD_FAILURE() << "the runs differ";
            break;
        }
        look(a, k);
        changes += !previous.empty() && a != previous;
        previous = a;
    }
    return changes;
}

inline int32_t walk_same_frames(ShowAvi& one, ShowAvi& two, const std::vector<int32_t>& ks) {
    return walk_same_frames(one, two, ks, [](const std::vector<uint32_t>&, int32_t) {});
}
