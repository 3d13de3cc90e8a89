// Shutdown of the core thread, in order.
#include "app/shutdown.h"

#include <chrono>
#include <thread>

#include "app/app.h"
#include "app/display.h"
#include "app/frame_loop.h"
#include "app/frame_sink.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "app/sound.h"
#include "control/joystick.h"
#include "control/midi/midi_input.h"
#include "core/atomic_file.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/log.h"
#include "gfx/shaders/glshaders.h"
#include "platform/window.h"

float average_fps(float sum, int32_t frames) {
    return frames > 0 ? sum / static_cast<float>(frames) : 0.0f;
}

void core_shutdown() {
    engine_hooks.control.osc_close();
    sound_shutdown();  // recording stops before its file is closed
    engine_hooks.control.shutdown_modules();
    engine_hooks.midi.midi_in_close_all();
    // The lights go dark while the launch pad's output is still open.
    engine_hooks.control.launchpad_leds_clear();
    midi_devices_close();
    joystick_stop();
    log_printf("> core < average fps: %f", static_cast<double>(average_fps(fps_sum, fps_frames)));
    {
        // The scene's hidden windows go while the window thread waits.
        WindowPumpPause pause;
        engine_hooks.show.end_show_scene();
    }
    if (engine_options.gl_output_on) gl_shutdown();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    {
        WindowPumpPause pause;
        display_release_all(display_list);
    }
    frame_sink_stop();
    render_workers_stop();
    if (run_hooks.headless && save_failures() > 0) app_exit_code = 1;
}
