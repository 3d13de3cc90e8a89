// Engine clocks, beat clock, engine tick and spectrum.
#include "core/timing.h"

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
std::atomic<uint8_t> hotkey_frame_request{0};
std::atomic<uint8_t> clipboard_paste_pending{0};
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

void time_start() { time_start_tick = static_cast<int32_t>(clock_ms()); }
float* get_spectrum() { return spectrum_data; }
