// The interrupt's watch against a run's counts of frames and log lines on the watch's own clock,
// looked at every 100 ms as the signal thread does: when it ends the run, and by which bound.
#include "app/quit_watch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>

namespace {
struct Counts {
    uint64_t frames, lines;
};

TEST(QuitWatchTest, EndsARunThatStallsOrOnlyLogsAndNoneThatShowsFrames) {
    struct Case {
        const char* name;
        std::function<Counts(int64_t)> counts;  // the run's counts at a time after the interrupt
        int64_t ends_at;                        // the look that ends it; 0 when none in two minutes
        int32_t bound;
    };
    const Case cases[] = {
        {"neither a frame nor a line",
         [](int64_t) {
             return Counts{7, 40};
         },
         5000, QUIT_STALL_MS},
        {"a line every 200 ms, no frame",
         [](int64_t t) {
             return Counts{7, uint64_t(40 + t / 200)};
         },
         30000, QUIT_LOG_ONLY_MS},
        {"a line every 4.9 s, no frame",
         [](int64_t t) {
             return Counts{7, uint64_t(40 + t / 4900)};
         },
         30000, QUIT_LOG_ONLY_MS},
        {"a frame every 40 ms",
         [](int64_t t) {
             return Counts{uint64_t(7 + t / 40), 40};
         },
         0, 0},
        {"its shutdown's lines over 2 s, then still",
         [](int64_t t) {
             return Counts{7, uint64_t(40 + std::min<int64_t>(t, 2000) / 200)};
         },
         7000, QUIT_STALL_MS},
        // A frame at 20 s: the lines after it count from there.
        {"lines, a frame at 20 s, lines",
         [](int64_t t) {
             return Counts{uint64_t(7 + (t >= 20000)), uint64_t(40 + t / 100)};
         },
         50000, QUIT_LOG_ONLY_MS},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Counts first = c.counts(0);
        QuitWatch watch = quit_watch_start(first.frames, first.lines, 0);
        int64_t ended = 0;
        int32_t bound = 0;
        for (int64_t t = 100; t <= 120000 && bound == 0; t += 100) {
            const Counts now = c.counts(t);
            bound = quit_watch_look(watch, now.frames, now.lines, t);
            if (bound) ended = t;
        }
        EXPECT_EQ(ended, c.ends_at);
        EXPECT_EQ(bound, c.bound);
    }
}
}  // namespace
