// An in-process run of the engine road for the shell tests: offscreen video, a headless
// display backend, a small screen, no sound, no splash, a recording module in slots 0-3 and
// recording shell hooks, a bounded number of frames in fixed steps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

struct ShellRunSetup {
    int32_t render_mth = 4;                // the "render_mth" line
    int32_t frames = 12;                   // VELMORA_FRAMES
    int32_t step_ms = 20;                  // VELMORA_STEP_MS; 0 runs on the real clock with the limiter
    std::vector<std::string> extra_lines;  // further configuration lines
    int32_t width = 32, height = 16;       // the working resolution
    bool quit_during_start = false;        // app_state becomes 2 when the show scene is made
    int32_t faders[3] = {-1, -1, -1};      // cross_fade, cross_fade2, cross_fade3 once the scene is made; -1 leaves it
    uint32_t slot_colours[4] = {};         // nonzero: that slot draws this colour instead of its mark
    int32_t keep_frames = 0;               // presented frames kept in ShellRunResult::frames
    // The real show scene on the GL window ("glgpu"), with "orvek" in slot 0; the shaders are
    // read from the run folder, which is the working directory during the run.
    bool show_in_slot0 = false;
    int scene_exit_code = 0;  // what the show scene's start answers (nonzero: a fatal failure)
    std::function<void()> at_scene;        // run on the core thread once the show scene is made
    // Nonzero: pixel i of the picture a slot draws in a frame (any thread), unless it has a colour.
    uint32_t (*picture)(int slot, int32_t frame, int32_t i) = nullptr;
    bool real_sources = false;             // the sources' own handlers in their registry rows
    bool posteffects = false;              // the posteffects module instead of core's placeholder
    bool control = false;                  // the control library's hooks: scheduled state-script lines play
};

// One slot render the module saw.
struct SlotRender {
    int32_t frame;  // frames begun when it rendered (1 for the first frame)
    int slot;
    std::thread::id thread;
};

struct ShellRunResult {
    int exit_code = -1;
    int32_t frames_begun = 0;     // time steps taken
    std::thread::id core_thread;  // the thread the show scene was made on
    std::thread::id test_thread;  // the thread that ran the road (the UI thread)
    std::vector<SlotRender> renders;
    std::vector<std::string> calls;             // shell hooks and module messages, in order
    std::vector<std::string> log;               // log texts of the run
    int32_t workers_at_unload = -1;             // render workers alive when the modules unloaded
    bool fps_logged_before_leds = false;        // the average was logged before the launch pad's lights
    int threads_before = 0, threads_after = 0;  // threads of the process around the run
    std::vector<std::vector<uint32_t>> frames;  // the first keep_frames presented frames
    int show_scene_result = -1;                 // create_show_scene's answer (show_in_slot0)
    int32_t show_frames = 0;                    // frame steps of the show player during the run
    int64_t show_lit_pixels = 0;                // pixels of the scene's last picture that are not black
};

// Runs the engine road once with `setup` and puts everything back afterwards.
ShellRunResult run_shell(const ShellRunSetup& setup);

// Without the road: the engine started on this thread at width x height with the recording
// module in slots 0-3, which fills its frame with mock_picture_value(slot, frame). False
// when start-up failed.
bool engine_with_mock_slots(int32_t width, int32_t height);
uint32_t mock_picture_value(int slot, int32_t frame);
// Counts a frame for the module's pictures (the road counts the time steps itself).
void begin_frame();

// Threads of this process now.
int process_thread_count();
// Engine, shell, display layer, hooks and configuration back to their start values.
void shell_test_reset();
