// The frame loop and its limiter.
#include "app/frame_loop.h"

#include <mutex>

#include "app/display.h"
#include "app/display_events.h"
#include "app/output.h"
#include "app/render_workers.h"
#include "app/run_hooks.h"
#include "app/run_input.h"
#include "app/run_progress.h"
#include "app/window_events.h"
#include "gui/panels/vj_gui.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/timing.h"
#include "gfx/shaders/glshaders.h"
#include "platform/clock.h"
#include "platform/window.h"

std::atomic<uint64_t> frame_passes{0};

namespace {
uint32_t frame_mark = 0;               // clock at the end of the previous limiter pass
int32_t frames_run = 0;                // passes run, for VELMORA_FRAMES and VELMORA_INPUT
WindowEvent taken[WINDOW_EVENTS_MAX];  // the queue's records of this pass

void gl_source_mix_points() {
    const uint8_t point = glshader_state.mix_point;
    if (point >= MIX_POINT_SRC2 && point <= MIX_POINT_SRC4)
        glshaders_apply(point, time_now, channel_buffers[point - MIX_POINT_SRC1], 0);
}
// The overlay draws its icons into frame_current: for this call that is the shown frame.
void info_overlay_pass() {
    uint32_t* const work = frame_current;
    frame_current = frame_output;
    engine_hooks.gui.info_overlay(frame_output);
    frame_current = work;
}
}  // namespace

uint32_t frame_period_ms(int32_t fps_max) {
    return 1000u / static_cast<uint32_t>(fps_max >= 1 ? fps_max : 1);
}

uint32_t frame_limiter_wait(uint32_t mark, uint32_t period, uint32_t (*now)()) {
    uint32_t t = now();
    while (clock_elapsed(t, mark) < period) t = now();
    return t;
}

bool frame_pass() {
    // Scripted input (a test run's hook) reaches the pump before this frame reads its events.
    run_input_frame(frames_run, main_window.load());
    // 1. The queued window events of every window of ours (the UI thread pumps them).
    int32_t count;
    {
        std::lock_guard<std::mutex> hold(message_lock);
        count = window_events_take(taken);
    }
    {
        // Display events and hotkeys may reopen displays, which makes windows.
        WindowPumpPause pause;
        // The pointer is read after each mouse event, not once a pass: a press and its release
        // that arrive in one pass still make a click. Keys are read after the pass's events.
        bool routed = false;
        for (int32_t i = 0; i < count; ++i) {
            display_event(taken[i]);
            if (display_event_is_mouse(taken[i]) && !displays_released) {
                input_mouse();
                routed = true;
            }
        }
        input_keyboard();
        if (!routed && !displays_released) input_mouse();
    }
    for (auto& flag : mixer_frame.slot_done_flags) flag.store(0, std::memory_order_relaxed);
    time_step();
    // No worker renders before the hand-over: a shader a render asked for is selected here,
    // ahead of this frame's output shaders.
    glshaders_apply_request();
    render_handover();
    if (engine_options.gl_output_on) gl_source_mix_points();
    // FADER SNAP's picture reaches the map between the slot renders and the faders; a slot
    // rendered inside the composition (no render threads) has its picture written next frame.
    engine_hooks.posteffects.fader_snap_write();
    engine_hooks.mixer.mixer_swap_fader_values();
    engine_tick();
    info_overlay_pass();  // before the preview, so the GUI shows what the displays show
    gui_vj_frame();  // the VJ GUI's preview and panels, when a GUI display shows them
    fps_sum += engine_options.fps_current;
    ++fps_frames;
    {
        WindowPumpPause pause;
        displays_present();
    }
    if (run_hooks.headless) run_progress_frame();
    ++frames_run;
    frame_passes.fetch_add(1);
    if (run_hooks.frames > 0 && frames_run >= run_hooks.frames) app_state = 2;

    if (run_hooks.step_ms > 0) {
        clock_step();  // a fixed step a frame, no waiting
    } else if (!engine_options.fixed_step_mode && !engine_options.no_frame_limit) {
        frame_mark = frame_limiter_wait(frame_mark, frame_period_ms(engine_options.fps_max), clock_ms);
    }
    return app_state != 2;
}

void frame_loop() {
    while (frame_pass()) {
    }
}

void frame_loop_reset() {
    fps_sum = 0.0f;
    fps_frames = 0;
    frame_mark = 0;
    frames_run = 0;
}
