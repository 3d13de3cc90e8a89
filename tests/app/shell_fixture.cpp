// The in-process engine road for the shell tests.
#include "tests/app/shell_fixture.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/frame_sink.h"
#include "app/output.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "app/splash.h"
#include "control/control.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/log.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "posteffects/module.h"
#include "posteffects/posteffects.h"
#include "core/timing.h"
#include "mixer/mixer.h"
#include "platform/clock.h"
#include "platform/window.h"
#include "show/scene/scene.h"
#include "sources/orvek/orvek.h"
#include "sources/sources.h"

namespace {
constexpr int MOCK_ROW = 23;  // picwave

std::mutex record_lock;
// Points at the local result in run_shell for the length of one run and is null otherwise, so the
// mock can also render without a recording, as it does after engine_with_mock_slots.
ShellRunResult* current = nullptr;  // guarded by record_lock
// Atomic because the mock reads it while rendering, on whichever thread draws the slot, and
// counting_advance raises it.
std::atomic<int32_t> frames_begun{0};
bool quit_during_start = false;  // set before the run
int32_t start_faders[3] = {-1, -1, -1};  // set before the run
uint32_t slot_colours[4] = {};           // set before the run
bool show_in_slot0 = false;      // set before the run
int scene_exit_code = 0;         // set before the run
std::function<void()> at_scene;          // set before the run
uint32_t (*picture)(int, int32_t, int32_t) = nullptr;  // set before the run
// The advance hook that run_shell found installed; counting_advance passes each step on to it.
void (*default_advance)(int32_t) = nullptr;

struct MockBlock {
    int32_t value;
};
MockBlock mock_block;

// Takes record_lock itself, and the mutex is not recursive, so a caller must have released the
// lock first.
void note(const std::string& call) {
    std::lock_guard<std::mutex> hold(record_lock);
    if (current) current->calls.push_back(call);
}

// Stands in for a source module: every message gets the one shared state block, a render paints
// and records, an unload is noted, and anything else just returns 0.
int mock_module(int message, ModuleCall* call) {
    call->state_block = &mock_block;
    call->state_size = sizeof mock_block;
    if (message == MSG_RENDER) {
        // The picture tells which slot drew it in which frame.
        if (call->frame && *call->frame) {
            // A colour of 0 means none is set, and the slot < 4 test keeps higher slots from
            // reading past the table. Without a colour the mark is the slot and frame value, so
            // slot 2 in frame 5 paints 0x03000005.
            const uint32_t mark = call->slot < 4 && slot_colours[call->slot] ? slot_colours[call->slot]
                                                                             : mock_picture_value(call->slot, frames_begun.load());
            uint32_t* frame = *call->frame;
            const bool coloured = call->slot < 4 && slot_colours[call->slot];
            // A slot colour wins over the picture callback, which otherwise gets the index of each
            // pixel and may vary within the frame.
            for (int32_t i = 0, n = screen_width * screen_height; i < n; ++i)
                frame[i] = picture && !coloured ? picture(call->slot, frames_begun.load(), i) : mark;
        }
        std::lock_guard<std::mutex> hold(record_lock);
        if (current) {
            current->renders.push_back({frames_begun.load(), call->slot, std::this_thread::get_id()});
            current->calls.push_back("render");
        }
    } else if (message == MSG_UNLOAD) {
        note("unload");
    }
    return 0;
}

// Counts before passing the step on, so whatever renders during or after the first advance sees
// frame 1, and renders before it see frame 0.
void counting_advance(int32_t step) {
    frames_begun.fetch_add(1);
    default_advance(step);
}

// Runs as the create_show_scene hook and writes through current unchecked, so it needs the
// recording that run_shell sets up. Its return value is the exit code the test chose.
int scene() {
    {
        std::lock_guard<std::mutex> hold(record_lock);
        current->core_thread = std::this_thread::get_id();
    }
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) slot_assign(slot, MOCK_ROW);
    int32_t* faders[3] = {&mixer_state.cross_fade, &mixer_state.cross_fade2, &mixer_state.cross_fade3};
    // A negative start value leaves that fader as the engine set it; 0 is a real position and is
    // written.
    for (int f = 0; f < 3; ++f)
        if (start_faders[f] >= 0) *faders[f] = start_faders[f];
    if (show_in_slot0) {
        const int made = create_show_scene();
        {
            std::lock_guard<std::mutex> hold(record_lock);
            current->show_scene_result = made;
        }
        // Replaces the mock that the loop above put in slot 0, so it has to come after that loop.
        slot_assign(0, MODULE_ROW_ORVEK);
    }
    // Called once slots and faders are set, so the test's callback sees them and can still change
    // them.
    if (at_scene) at_scene();
    note("create_show_scene");
    if (quit_during_start) app_state = 2;
    return scene_exit_code;
}

void osc() {
    note("osc_close");
}
void modules_down() {
    {
        // Read before modules_unload_all. The block ends the lock here because note, and the
        // mock's own unload message, take it again and would deadlock.
        std::lock_guard<std::mutex> hold(record_lock);
        current->workers_at_unload = render_workers_running();
    }
    note("shutdown_modules");
    modules_unload_all();
    if (show_in_slot0) {
        // The scene goes while its GL context is still current on this thread.
        int64_t lit = 0;
        // Four bytes make a pixel and the fourth is ignored: 10,0,0,255 counts as lit, 0,0,0,255
        // does not. The pixels are read before the scene is deleted.
        if (const uint8_t* picture = show_scene_frame_pixels())
            for (size_t i = 0; i < SHOW_FRAME_BYTES; i += 4) lit += (picture[i] | picture[i + 1] | picture[i + 2]) != 0;
        delete show_player.current_part;
        show_player.scene = show_player.current_part = nullptr;
        std::lock_guard<std::mutex> hold(record_lock);
        current->show_lit_pixels = lit;
    }
}
void midi() {
    note("midi_in_close_all");
}
void leds() {
    // Searches the recent log at this point of the shutdown, so the result tells whether the fps
    // line came before the LEDs were cleared. The rfind with position 0 is a test for a prefix.
    bool logged = false;
    for (const std::string& text : log_recent_text(64))
        if (text.rfind("> core < average fps", 0) == 0) logged = true;
    {
        std::lock_guard<std::mutex> hold(record_lock);
        current->fps_logged_before_leds = logged;
    }
    note("launchpad_leds_clear");
}
void timeline() {
    note("timeline_start");
}
}  // namespace

// The slot plus one goes in the top byte, so even slot 0 in frame 0 gives 0x01000000 and not
// black. The frame number shares the word cleanly while it stays below 2^24.
uint32_t mock_picture_value(int slot, int32_t frame) {
    return uint32_t(slot + 1) << 24 | uint32_t(frame);
}

// Moves the frame number on by hand for tests that drive the engine without the counting hook.
void begin_frame() {
    frames_begun.fetch_add(1);
}

// Brings the engine up without the shell. The size, ini line and mock row are set after the reset
// and before the init calls; the first init that fails ends it with false, and no slot is
// assigned.
bool engine_with_mock_slots(int32_t width, int32_t height) {
    shell_test_reset();
    screen_width = width;
    screen_height = height;
    ini_add_line("source_picwave");
    module_registry_set_proc(MOCK_ROW, mock_module);
    frames_begun = 0;
    if (!engine_init() || !sources_load() || !posteffects_init()) return false;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) slot_assign(slot, MOCK_ROW);
    return true;
}

// Linux lists one entry per thread in this folder; the dot entries are skipped. If it can't be
// opened the count is 0.
int process_thread_count_now() {
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++count;
        closedir(dir);
    }
    return count;
}

// The count once it holds still: a thread of an earlier run (a library's, a sanitizer's) may
// still be on its way out, and a loaded machine can take a while to reap it.
int process_thread_count() {
    int count = process_thread_count_now();
    // Two equal readings 10 ms apart end the wait: 5, 4, 4 returns 4 after two sleeps. After 100
    // tries, about a second, the last reading is returned as it is.
    for (int tries = 0; tries < 100; ++tries) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const int again = process_thread_count_now();
        if (again == count) return count;
        count = again;
    }
    return count;
}

// Runs before and after each run_shell, so neither run sees the other's state. It leaves at_scene,
// picture and the start faders alone; run_shell sets those itself.
void shell_test_reset() {
    for (uint32_t& colour : slot_colours) colour = 0;  // an earlier run's colours would paint the mock's pictures
    shell_reset();
    splash_reset_for_test();
    core_reset_for_test();
    mixer_install_hooks();  // the slots render and tick as in the program
    displays_reset_for_test();
    output_reset_for_test();
    frame_sink_reset_for_test();
    frame_loop_reset();
    run_hooks = RunHooks{};
    mixer_reset_for_test();
    save_failures_reset_for_test();  // an earlier test's failed save would end this run with 1
}

// Resets, copies the setup into the globals the hooks read, installs the hooks, runs the engine
// road, then collects the results before resetting again.
ShellRunResult run_shell(const ShellRunSetup& setup) {
    ShellRunResult result;
    shell_test_reset();
    if (setup.real_sources) sources_install_hooks();
    if (setup.control) control_install_hooks();
    screen_width = setup.width;
    screen_height = setup.height;
    quit_during_start = setup.quit_during_start;
    for (int i = 0; i < 3; ++i) start_faders[i] = setup.faders[i];
    for (int i = 0; i < 4; ++i) slot_colours[i] = setup.slot_colours[i];
    show_in_slot0 = setup.show_in_slot0;
    scene_exit_code = setup.scene_exit_code;
    if (show_in_slot0) {
        for (const char* line : {"glgpu", "source_orvek"}) ini_add_line(line);
        module_registry_set_proc(MODULE_ROW_ORVEK, orvek_source);
    }
    at_scene = setup.at_scene;
    picture = setup.picture;
    // A timeline line, as the show's configuration has: the shell starts the timeline only then.
    for (const char* line : {"nosound", "noloader", "display_primary=output", "source_picwave", "timeline_js=t.js"})
        ini_add_line(line);
    ini_add_line(("render_mth=" + std::to_string(setup.render_mth)).c_str());
    for (const std::string& line : setup.extra_lines) ini_add_line(line.c_str());
    module_registry_set_proc(MOCK_ROW, mock_module);
    if (setup.posteffects) {
        posteffects_reset_for_test();
        posteffects_install_hooks();
    }
    // Saved before the next line replaces it; the other way round, counting_advance would call
    // itself without end.
    default_advance = engine_hooks.mixer.mixer_advance_sources;
    engine_hooks.mixer.mixer_advance_sources = counting_advance;
    engine_hooks.show.create_show_scene = scene;
    engine_hooks.control.osc_close = osc;
    engine_hooks.control.shutdown_modules = modules_down;
    engine_hooks.midi.midi_in_close_all = midi;
    engine_hooks.control.launchpad_leds_clear = leds;
    engine_hooks.control.timeline_start = timeline;
    run_hooks.headless = true;
    run_hooks.frames = setup.frames;
    run_hooks.step_ms = setup.step_ms;
    // With a step of 0 the clock is left as it is.
    if (setup.step_ms > 0) clock_use_fixed(0, static_cast<uint32_t>(setup.step_ms));
    display_set_backend(display_backend_headless());
    frames_begun = 0;
    frame_sink_keep(setup.keep_frames);
    {
        std::lock_guard<std::mutex> hold(record_lock);
        current = &result;
    }

    result.test_thread = std::this_thread::get_id();
    // The player's count carries on across runs, so only the difference belongs to this one: 100
    // before and 130 after gives 30.
    const int32_t show_frames_before = show_player.frame_count;
    char kept_folder[4096] = {};
    if (show_in_slot0) {
        EXPECT_NE(getcwd(kept_folder, sizeof kept_folder), nullptr);
        EXPECT_EQ(chdir((std::string(VELMORA_BINARY_DIR) + "/run").c_str()), 0);
    }
    // A thread made and ended first, so that helper threads of the runtime (a sanitizer's)
    // exist before the count.
    std::thread([] {}).join();
    bool headless = true;
    // If the window system does not start, the exit code and thread counts keep their defaults,
    // and the clean-up below still runs.
    if (window_system_start(headless)) {
        // Both counts are taken while the window system is up, so threads it holds throughout
        // appear in each and cancel out when compared.
        result.threads_before = process_thread_count();
        result.exit_code = run_engine_road();
        result.threads_after = process_thread_count();
        window_system_stop();
    }

    {
        std::lock_guard<std::mutex> hold(record_lock);
        // The hooks must not write to result once it is on its way to the caller.
        current = nullptr;
    }
    result.frames_begun = frames_begun.load();
    if (show_in_slot0) {
        EXPECT_EQ(chdir(kept_folder), 0);
        result.show_frames = show_player.frame_count - show_frames_before;
        show_in_slot0 = false;
    }
    result.log = log_recent_text(256);
    // Has to be fetched before the final shell_test_reset, which resets the sink.
    result.frames = frame_sink_kept();
    // Drops the test's callbacks, whose captures may not outlive the test; a picture left set
    // would also paint the mock slots of engine_with_mock_slots.
    at_scene = nullptr;
    picture = nullptr;
    shell_test_reset();
    return result;
}
