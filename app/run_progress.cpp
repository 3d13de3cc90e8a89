// The headless run's progress line.
#include "app/run_progress.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "control/timeline.h"
#include "core/timing.h"

namespace {
std::string duration_text(double seconds) {
    const int64_t s = static_cast<int64_t>(seconds + 0.5);
    char text[48];
    if (s < 60) {
        std::snprintf(text, sizeof text, "%lld s", static_cast<long long>(s));
    } else if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %02lld min", static_cast<long long>(s / 3600),
                      static_cast<long long>(s / 60 % 60));
    } else {
        std::snprintf(text, sizeof text, "%lld min %02lld s", static_cast<long long>(s / 60),
                      static_cast<long long>(s % 60));
    }
    return text;
}
}  // namespace

std::string run_progress_step(RunProgress& progress, double wall_s, int32_t show_ms, int32_t end_ms) {
    if (!progress.started) {
        progress = RunProgress{true, wall_s, show_ms, 0};
        return {};
    }
    ++progress.frames;
    const double spent = wall_s - progress.wall_s;
    if (spent < RUN_PROGRESS_EVERY_S) return {};
    // The pace of this stretch only: the particle window is far slower than the rest.
    const double fps = progress.frames / spent;
    // Differences of show times in 64 bits: a seek may put the two ends far apart.
    const double show_per_wall = static_cast<double>(int64_t{show_ms} - progress.show_ms) / 1000.0 / spent;
    char text[160];
    int n = std::snprintf(text, sizeof text, "progress: show time %.1f s", show_ms / 1000.0);
    if (end_ms > 0) n += std::snprintf(text + n, sizeof text - size_t(n), " of %d s", (end_ms + 500) / 1000);
    n += std::snprintf(text + n, sizeof text - size_t(n), ", %.1f frames/s", fps);
    std::string line(text);
    if (end_ms > 0 && show_per_wall > 0.0) {
        line += ", about " + duration_text(static_cast<double>(std::max<int64_t>(0, int64_t{end_ms} - show_ms)) / 1000.0 / show_per_wall) + " left";
    } else if (end_ms > 0) {
        line += ", the show time stands still";
    }
    progress = RunProgress{true, wall_s, show_ms, 0};
    return line;
}

void run_progress_frame() {
    static RunProgress progress;
    const double wall_s =
        std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    // The timeline is made at start-up; its last cue is looked for again only when its count changes.
    static int32_t entries_seen = 0, end_ms = 0;
    if (timeline_count != entries_seen) {
        entries_seen = timeline_count;
        end_ms = 0;
        for (int32_t i = 0; i < timeline_count; ++i) end_ms = std::max(end_ms, timeline_entries[i].time);
    }
    const std::string line = run_progress_step(progress, wall_s, time_now.load(std::memory_order_relaxed), end_ms);
    if (line.empty()) return;
    std::fprintf(stderr, "%s\n", line.c_str());
    std::fflush(stderr);
}
