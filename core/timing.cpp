// Engine clocks, beat clock, engine tick and spectrum.
#include "core/timing.h"

#include <algorithm>

#include "core/engine.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/log.h"
#include "core/slots.h"
#include "platform/audio.h"
#include "platform/clock.h"

std::atomic<int32_t> time_now{0};
std::atomic<int32_t> time_prev{0};
std::atomic<int32_t> time_delta{0};
std::atomic<int32_t> time_base{0};
std::atomic<int32_t> time_origin{-1};
std::atomic<int32_t> time_real{0};
std::atomic<int32_t> time_start_tick{0};
double time_now_exact = 0.0;
double time_real_exact = 0.0;

std::atomic<uint8_t> saveavi_on{0};
std::atomic<int32_t> saveavi_frame_count{0};
std::atomic<uint8_t> printscreen_request{0};
std::atomic<uint8_t> snap_screen_request{0};
std::atomic<uint8_t> snap_state_request{0};
std::string snap_state_name;
std::atomic<uint8_t> hotkey_frame_request{0};
std::atomic<uint8_t> clipboard_paste_pending{0};
std::atomic<uint8_t> gui_snap_screen_flag{0};
std::atomic<uint8_t> gui_snap_state_flag{0};
LoopRecord loop_record{};

std::atomic<int32_t> bpm{90};
std::atomic<uint8_t> bpm_sync_external{0};
std::atomic<int32_t> beat_tick{0};
std::atomic<int32_t> beat_count{0};
double beat_time = 0.0;
double beat_tick_ms = 0.0;
int32_t tap_previous = 0;
int32_t tap_last = 0;
int32_t tap_now = 0;
int32_t tap_average = 0;
std::atomic<int32_t> midi_clock_start{0};
std::atomic<int32_t> midi_clock_pos{-1};

float spectrum_data[SPECTRUM_SIZE] = {};

namespace {

constexpr int BEAT_TICKS = 24;

// Frames per second of the fixed steps; the configured value is 1..1000 once engine_init ran.
int32_t video_fps() { return engine_options.fps_video >= 1 ? engine_options.fps_video : 25; }

bool fixed_step_time() { return saveavi_on.load() || engine_options.fixed_step_mode; }

// Milliseconds from timer value `then` to `now`, across the timer's wrap.
int32_t timer_since(uint32_t now, int32_t then) {
    return static_cast<int32_t>(clock_elapsed(now, static_cast<uint32_t>(then)));
}

// a - b on the 32-bit clock, wrapping instead of overflowing.
int32_t wrap_sub(int32_t a, int32_t b) { return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b)); }
// The whole milliseconds of a carried time, wrapping like the timer after 24.8 days.
int32_t wrap_truncate(double ms) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(ms))); }

void advance_beat_clock() {
    // A tempo of 0 can arrive from an external clock; count it as the slowest tempo.
    const int32_t tempo = std::clamp(bpm.load(), 1, 999);
    beat_tick_ms = static_cast<double>(60000 / (tempo * BEAT_TICKS));
    // Tick boundaries are whole milliseconds, so a long gap can be crossed in one go
    // with the same result as tick by tick.
    const double gap = time_real_exact - beat_time;
    if (gap > beat_tick_ms * 4096) {
        const int64_t skip = static_cast<int64_t>(gap / beat_tick_ms) - 2;
        beat_time += static_cast<double>(skip) * beat_tick_ms;
        beat_tick = static_cast<int32_t>((beat_tick.load() + skip) % BEAT_TICKS);
        beat_count = static_cast<int32_t>(static_cast<uint32_t>(beat_count.load()) + static_cast<uint32_t>(skip));
    }
    while (time_real_exact > beat_time + beat_tick_ms) {
        beat_time += beat_tick_ms;
        beat_tick = (beat_tick.load() + 1) % BEAT_TICKS;
        beat_count.fetch_add(1);
    }
}

void run_slot_operation() {
    if (slot_op_index >= 2) return;
    SlotOpRequest& request = slot_op_request[slot_op_index];
    switch (request.op) {
    case SLOT_OP_COPY: slot_copy(request.from, request.to, request.with_pe != 0); break;
    case SLOT_OP_SWAP: slot_swap(request.from, request.to, request.with_pe != 0); break;
    case SLOT_OP_ROTATE: slots_rotate(request.rotate_count, request.with_pe != 0); break;
    default: break;
    }
    request.op = SLOT_OP_NONE;
}

void set_fixed_step_mode(bool on) {
    engine_options.fixed_step_mode = on ? 1 : 0;
    time_resync();
}

// Print Screen, by the modifiers held: snapshot, AVI, state snapshot or fixed-step toggle.
// Combinations that match nothing stay pending for a later frame.
void handle_printscreen() {
    if (!printscreen_request) return;
    const InputEvent& e = input_event;
    const bool recording = saveavi_on.load() != 0;
    if (!e.ctrl && !e.alt) {
        snap_ask(snap_screen_request);
        if (gui_shown) gui_snap_screen_flag = 1;
        printscreen_request = 0;
    } else if (e.lctrl && !e.lalt && !recording) {
        // Nothing could ever write or close a recording, and the clock would stay in
        // fixed steps for good: refuse instead of starting one.
        log_line("AVI recording is not available");
        printscreen_request = 0;
    } else if (e.lctrl && e.lalt) {
        snap_ask(snap_state_request);
        if (gui_shown) gui_snap_state_flag = 1;
        printscreen_request = 0;
    } else if (e.rctrl && !recording) {
        printscreen_request = 0;
        set_fixed_step_mode(!engine_options.fixed_step_mode);
    }
}

}  // namespace

void snap_ask(std::atomic<uint8_t>& request) {
    uint8_t asked = request.load();
    while (asked < 255 && !request.compare_exchange_weak(asked, static_cast<uint8_t>(asked + 1))) {
    }
}

void time_start() { time_start_tick = static_cast<int32_t>(clock_ms()); }

void time_step() {
    time_prev = std::min(time_now.load(), time_prev.load());
    // The advance is taken in 64 bits and the show time held within the clock's range: past
    // 99:59:59.999 no time stamp could name it, and 32 bits would wrap after 24.8 days.
    int64_t advanced = 0;
    uint32_t timer = 0;
    const bool fixed = fixed_step_time();
    if (fixed) {
        const double step = 1000.0 / video_fps();
        time_now_exact += step;
        advanced = static_cast<int64_t>(time_now_exact);
        time_real_exact += step;
        time_real = wrap_truncate(time_real_exact);
    } else {
        timer = clock_ms();
        if (time_origin == -1) time_origin = static_cast<int32_t>(timer);
        advanced = int64_t{time_base} + clock_elapsed(timer, static_cast<uint32_t>(time_origin.load()));
        time_real = timer_since(timer, time_start_tick);
        time_real_exact = time_real;
    }
    const int32_t held = show_time_clamp(advanced);
    time_now = held;
    // The frame's step is the clock's own, also while the show time is held at an end.
    time_delta = static_cast<int32_t>(std::clamp<int64_t>(advanced - time_prev, INT32_MIN, INT32_MAX));
    if (advanced != held) {
        // Held: the next advance starts from the end it stands at, so the step stays one frame.
        time_base = held;
        if (!fixed) time_origin = static_cast<int32_t>(timer);
    }
    time_now_exact = fixed && advanced == held ? time_now_exact : static_cast<double>(held);

    engine_hooks.mixer.mixer_update_autofades();
    engine_hooks.mixer.mixer_advance_sources(time_delta);

    if (!bpm_sync_external) advance_beat_clock();
}

void engine_tick() {
    if (music_kind == 1) engine_hooks.control.records_log_module_position();

    int32_t step = wrap_sub(time_now, time_prev);
    // Held at the end of the clock's range, the frame still took its step.
    if (step == 0 && time_now == SHOW_TIME_MAX) step = time_delta;
    engine_options.fps_current = 1000.0f / static_cast<float>(step == 0 ? 1 : step);
    time_prev = time_now.load();

    engine_hooks.midi.midi_in_tick();
    engine_hooks.midi.midi_mapper_tick();
    engine_hooks.control.records_log_mixer_changes();
    engine_hooks.control.triggers_fire(0);
    engine_hooks.control.records_play(time_now);

    // Fails, changing nothing, while no recording runs.
    audio_channel_get_fft512(audio_record_channel(), spectrum_data);

    engine_hooks.mixer.mixer_render_frame(time_delta);

    run_slot_operation();

    if (clipboard_paste_pending) {
        engine_hooks.tools.clipboard_tool_tick();
        clipboard_paste_pending = 0;
    }

    handle_printscreen();
    input_end_frame();

    if (loop_record.on && time_now >= loop_record.end) {
        time_base = loop_record.start;
        engine_hooks.control.records_unmark_from(loop_record.start);
        time_origin = static_cast<int32_t>(clock_ms());
        time_prev = wrap_sub(time_base, wrap_sub(time_now, time_prev));
        // The fixed-step carry jumps too, else the loop would fire again every frame.
        time_now_exact = loop_record.start;
    }

    // Answered once, from the frame just composed: more saves of it would be copies.
    const uint8_t states = snap_state_request.exchange(0), screens = snap_screen_request.exchange(0);
    if (states) engine_hooks.control.state_snap_run(snap_state_name.empty() ? nullptr : snap_state_name.c_str());
    snap_state_name.clear();
    if (screens) engine_hooks.control.screen_snap_run();
    if (states > 1) log_printf("state_snap: %u requests in one frame: merged into one save", unsigned{states});
    if (screens > 1) log_printf("screen_snap: %u requests in one frame: merged into one save", unsigned{screens});
    hotkey_frame_request = 0;
}

void time_resync() {
    if (engine_options.fixed_step_mode) {
        time_now_exact = time_now;
        engine_options.fps_current = static_cast<float>(video_fps());
    } else {
        time_prev = wrap_sub(time_now, 1000 / video_fps());
        time_base = time_now.load();
        time_origin = -1;
    }
}

void time_seek(int32_t t) {
    time_prev = wrap_sub(t, wrap_sub(time_now, time_prev));
    time_base = t;
    time_now_exact = t;
    time_now = t;
    time_origin = static_cast<int32_t>(clock_ms());
}

float* get_spectrum() { return spectrum_data; }

void spectrum_min_max(float* min, float* max, float* range) {
    float lo = 999.0f, hi = -999.0f;
    for (float v : spectrum_data) {
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    *min = lo;
    *max = hi;
    *range = hi - lo;
}

void bpm_tap() {
    if (bpm_sync_external) return;
    const int32_t real = time_real;
    // A pause over 10 s, or the very first tap, starts a new sequence from the current tempo.
    if (static_cast<int64_t>(tap_last) + 10000 < real || tap_previous == 0) {
        tap_previous = 0;
        tap_average = bpm;
    }
    tap_now = real;
    if (real != 0 && tap_previous != 0 && real > tap_previous) {
        const int32_t tapped = std::clamp(60000 / (real - tap_previous), 0, 999);
        bpm = (tapped + tap_average) / 2;
        tap_average = bpm;
        beat_tick = 0;
        beat_count = 0;
        beat_time = real;
    }
    tap_previous = tap_now;
    tap_last = tap_now;
}

void bpm_reset_phase() {
    beat_tick = 0;
    beat_count = 0;
    beat_time = time_real;
}

void bpm_reset() {
    bpm_reset_phase();
    tap_last = 0;
}

void bpm_sync_toggle() {
    bpm_sync_external = bpm_sync_external ? 0 : 1;
    if (!bpm_sync_external) bpm_reset();
}

void bpm_key() {
    if (!input_event.win_down) return;
    switch (input_event.key) {
    case 'B': bpm_sync_toggle(); break;
    case 'T': bpm_tap(); break;
    case 'S': bpm_reset_phase(); break;
    default: break;
    }
}

void timing_reset_for_test() {
    time_now = 0;
    time_prev = 0;
    time_delta = 0;
    time_base = 0;
    time_origin = -1;
    time_real = 0;
    time_start_tick = 0;
    time_now_exact = 0.0;
    time_real_exact = 0.0;
    saveavi_on = 0;
    saveavi_frame_count = 0;
    printscreen_request = 0;
    snap_screen_request = 0;
    snap_state_request = 0;
    snap_state_name.clear();
    hotkey_frame_request = 0;
    clipboard_paste_pending = 0;
    gui_snap_screen_flag = 0;
    gui_snap_state_flag = 0;
    loop_record = LoopRecord{};
    bpm = 90;
    bpm_sync_external = 0;
    beat_tick = 0;
    beat_count = 0;
    beat_time = 0.0;
    beat_tick_ms = 0.0;
    tap_previous = tap_last = tap_now = tap_average = 0;
    midi_clock_start = 0;
    midi_clock_pos = -1;
    std::fill(std::begin(spectrum_data), std::end(spectrum_data), 0.0f);
}
