// The whole show as the program plays it, headless at 40 ms steps: show seconds per wall
// second over excerpts of a shader window and of the particle window. Each measurement runs
// the program twice in a child process of its own, from the excerpt's start with a few frames
// and with the excerpt's frames on top, and counts only the difference, so start-up (the pack,
// the shaders, the states played up to the start) stays out. Needs the run folder.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/app.h"
#include "core/ini.h"

namespace {
constexpr int32_t STEP_MS = 40;
constexpr int32_t WARM_FRAMES = 10;  // the frames both runs share: start-up, the states up to the start

// Wall seconds of one run of `frames` frames from show time `start_ms`; negative on failure.
double run_seconds(int32_t start_ms, int32_t frames) {
    const std::string run = std::string(VELMORA_BINARY_DIR) + "/run";
    const auto begin = std::chrono::steady_clock::now();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        char lock[] = "/tmp/velmora-bench-XXXXXX";
        if (chdir(run.c_str()) != 0 || !mkdtemp(lock)) _exit(2);
        setenv("XDG_RUNTIME_DIR", lock, 1);
        setenv("VELMORA_HEADLESS", "1", 1);
        setenv("VELMORA_STEP_MS", std::to_string(STEP_MS).c_str(), 1);
        setenv("VELMORA_FRAMES", std::to_string(frames).c_str(), 1);
        setenv("SDL_VIDEODRIVER", "offscreen", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("VELMORA_SINK");
        // The program's own lines would bury the table; its log file stays in the run folder.
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(2);
        // Before the built-in lines, so the first row with the key is this one.
        ini_add_line(("timeline_time=" + std::to_string(start_ms)).c_str());
        char name[] = "velmora", mode[] = "win";
        char* argv[] = {name, mode, nullptr};
        const int code = app_main(2, argv);
        rmdir(lock);
        _exit(code);
    }
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
}

void BM_ShowExcerpt(benchmark::State& state, int32_t start_ms, int32_t excerpt_ms) {
    if (!std::filesystem::exists(std::string(VELMORA_BINARY_DIR) + "/run/velmora.dat")) {
        state.SkipWithError("build the run folder first");
        return;
    }
    const int32_t frames = excerpt_ms / STEP_MS;
    for (auto _ : state) {
        const double warm = run_seconds(start_ms, WARM_FRAMES);
        const double full = run_seconds(start_ms, WARM_FRAMES + frames);
        if (warm < 0 || full < 0 || full <= warm) {
            state.SkipWithError("a run of the program failed");
            return;
        }
        state.SetIterationTime(full - warm);
        state.counters["show_s_per_wall_s"] = (excerpt_ms / 1000.0) / (full - warm);
        state.counters["ms_per_frame"] = 1000.0 * (full - warm) / frames;
    }
}

// Scene 2's shader window with its companions, 20 s; the particle window, 2 s.
BENCHMARK_CAPTURE(BM_ShowExcerpt, shader_window_62s_20s, 62000, 20000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_ShowExcerpt, particle_window_332s_2s, 332000, 2000)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);
}  // namespace
