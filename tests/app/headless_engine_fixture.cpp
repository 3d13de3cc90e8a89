// The engine started and stopped on this thread, headless.
#include "tests/app/headless_engine_fixture.h"

#include <filesystem>
#include <string>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/frame_sink.h"
#include "app/gui_window.h"
#include "app/output.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/input.h"
#include "core/registry.h"
#include "core/slots.h"
#include "data/datapack.h"
#include "gfx/gfxlib_init.h"
#include "platform/clock.h"
#include "platform/display.h"

namespace {
// Shared by the frame step and the fixed clock, so both advance alike: 50 frames are 1000 ms of
// clock time.
constexpr int32_t STEP_MS = 20;
}

// Runs on the calling thread and stops at the first step that fails, leaving the earlier steps in
// place for headless_engine_stop.
bool headless_engine_start(int32_t width, int32_t height, bool windowed, int32_t render_threads,
                           std::initializer_list<const char*> lines) {
    // Moves the whole process into the run folder, and the relative pack name below depends on it.
    std::filesystem::current_path(std::string(VELMORA_BINARY_DIR) + "/run");
    // A pack that opens but holds no entries counts as a failure too.
    if (datapack_open_paths(nullptr, "velmora.dat") != 0 || datapack_tables.entry_count == 0) return false;
    shell_reset();
    core_reset_for_test();
    app_install_hooks();
    for (const char* line : {"nosound", "noloader"}) ini_add_line(line);
    ini_add_line(("render_mth=" + std::to_string(render_threads)).c_str());
    ini_add_line(windowed ? "gui_windowed" : "display_primary=output");
    for (const char* line : lines) ini_add_line(line);
    screen_width = width;
    screen_height = height;
    run_hooks = RunHooks{};
    run_hooks.headless = true;
    run_hooks.step_ms = STEP_MS;
    clock_use_fixed(0, STEP_MS);
    display_set_backend(display_backend_headless());
    frame_loop_reset();
    if (!engine_init() || !sources_load() || !posteffects_init()) return false;
    // From here on the parsed options decide, not the arguments: `windowed` and `render_threads`
    // count only through the lines added above, and `lines` come after them.
    if (engine_options.gui_windowed_mode && !gui_window_create(0)) return false;
    display_window = 1;  // the headless backend takes any window
    displays_init();
    render_workers_start(engine_options.render_thread_count, true);
    frame_loop_on = 1;
    return true;
}

void headless_engine_stop() {
    app_state = 2;
    // Workers stop first, so no render thread still uses the modules and displays released below.
    render_workers_stop();
    modules_unload_all();
    display_release_all(display_list);
    gui_window_destroy();
    display_window = 0;
    frame_sink_reset_for_test();
    displays_reset_for_test();
    output_reset_for_test();
    core_reset_for_test();
    gfxlib_reset_for_test();  // the next start builds the 2D library's tables again
    shell_reset();
    run_hooks = RunHooks{};
    // Opened first by the start, the pack is closed last.
    datapack_close();
}
