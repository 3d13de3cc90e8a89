// The headless progress line: when it comes and what it says.
#include "app/run_progress.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {
struct Frame {
    double wall_s;
    int32_t show_ms;
    const char* line;  // expected, "" for none
};

struct ProgressCase {
    const char* name;
    // With 0 the line has neither "of N s" nor an estimate.
    int32_t end_ms;
    std::vector<Frame> frames;
};

// The first frame only starts the clock, so three more by 105.0 make 3 / 5 s = 0.6 frames/s. The
// time left uses the last stretch alone: from 330100 to 340100 ms in 5 s is 2000 ms per second,
// and the remaining 171119 ms take about 86 s, or 1 min 26 s.
TEST(RunProgress, LinesComeEveryFiveSecondsWithThePaceOfTheirStretch) {
    const ProgressCase cases[] = {
        {"steady 50 frames/s of 20 ms",
         511219,
         {{100.0, 0, ""},
          {102.0, 20, ""},
          {104.99, 40, ""},  // under 5 s since the first frame
          {105.0, 60, "progress: show time 0.1 s of 511 s, 0.6 frames/s, about 11 h"}}},
        {"the pace of the last stretch, not of the run",
         511219,
         {{0.0, 330000, ""},
          {5.0, 330100, "progress: show time 330.1 s of 511 s, 0.2 frames/s, about 2 h"},  // 100 ms in 5 s
          {10.0, 340100, "progress: show time 340.1 s of 511 s, 0.2 frames/s, about 1 min 26 s left"}}},
        {"no show length",
         0,
         {{0.0, 0, ""}, {6.0, 12000, "progress: show time 12.0 s, 0.2 frames/s"}}},
        {"show time standing still",
         30000,
         {{0.0, 1000, ""}, {7.5, 1000, "progress: show time 1.0 s of 30 s, 0.1 frames/s, the show time stands still"}}},
        {"past the end",
         10000,
         {{0.0, 9000, ""}, {5.0, 12000, "progress: show time 12.0 s of 10 s, 0.2 frames/s, about 0 s left"}}},
        // Times at the ends of 32 bits: their differences overflow in 32 bits.
        {"far below zero",
         511219,
         {{0.0, INT32_MAX, ""},
          {5.0, INT32_MIN + 200, "progress: show time -2147483.4 s of 511 s, 0.2 frames/s, the show time stands still"},
          {10.0, INT32_MAX, "progress: show time 2147483.6 s of 511 s, 0.2 frames/s, about 0 s left"}}},
    };
    for (const ProgressCase& c : cases) {
        SCOPED_TRACE(c.name);
        // One state per case, kept across its frames, since each step measures from what earlier
        // steps left there.
        RunProgress progress;
        for (const Frame& f : c.frames) {
            const std::string line = run_progress_step(progress, f.wall_s, f.show_ms, c.end_ms);
            SCOPED_TRACE(f.wall_s);
            // Silence needs an exact comparison, because every string starts with "" and the
            // prefix check below would accept any line.
            if (*f.line == '\0') {
                EXPECT_EQ(line, "");
            } else {
                // Only the start must match, so a row may leave off the tail of its line, as
                // "about 11 h" does.
                EXPECT_EQ(line.rfind(f.line, 0), 0u) << line;
            }
        }
    }
}
}  // namespace
