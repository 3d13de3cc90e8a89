// The MIDI mapper's tick draining a full controller ring (1023 changes: one slot of the 1024
// stays free to tell full from empty) through the key actions, with a dozen keys bound and
// recording on, and the same without recording. The figure is per tick, in microseconds.
// The key actions alone are timed per controller change, in nanoseconds.
#include <benchmark/benchmark.h>

#include "control/control.h"
#include "control/midi/midi_input.h"
#include "control/midi/midi_mapper.h"
#include "control/records/records.h"
#include "core/engine.h"
#include "core/input.h"
#include "core/ini.h"
#include "core/timing.h"

namespace {
void setup() {
    static bool done = false;
    if (done) return;
    done = true;
    screen_width = 64;
    screen_height = 32;
    control_install_hooks();
    for (const char* line :
         {"midi_mixer_xfade=1", "midi_mixer_xfade2=2", "midi_mixer_blur=3", "midi_mixer_contrast=4",
          "midi_mixer_fader_outline_r=5", "midi_mixer_fader2_gen_sin=6", "midi_mixer_key_down=7",
          "midi_mixer_row_pos=8", "midi_generators_master_level=9", "midi_touchpad_on",
          "midi_touchpad_onoff=10", "midi_touchpad_x=11", "midi_relative_source1=16"})
        ini_add_line(line);
    midi_mapper_init();
}

void fill_ring() {
    const int32_t start = midi_cc_read.load();
    for (int32_t i = 1; i < MIDI_CC_RING_SIZE; ++i) {
        MidiCcEntry& e = midi_cc_ring[(start + i) % MIDI_CC_RING_SIZE];
        e.controller = static_cast<uint8_t>(i % 24);
        e.value.store(static_cast<uint8_t>(i % 128), std::memory_order_relaxed);
        e.time = 0;
    }
    midi_cc_write.store((start + MIDI_CC_RING_SIZE - 1) % MIDI_CC_RING_SIZE, std::memory_order_release);
}

void BM_TickDrainsAFullRing(benchmark::State& state) {
    setup();
    for (auto _ : state) {
        state.PauseTiming();
        records_reset_for_test();
        fill_ring();
        state.ResumeTiming();
        midi_mapper_tick();
    }
    state.SetItemsProcessed(state.iterations() * (MIDI_CC_RING_SIZE - 1));
}
BENCHMARK(BM_TickDrainsAFullRing)->Unit(benchmark::kMicrosecond);

void BM_TickNoRecord(benchmark::State& state) {
    setup();
    engine_options.norecord = 1;
    for (auto _ : state) {
        state.PauseTiming();
        fill_ring();
        state.ResumeTiming();
        midi_mapper_tick();
    }
    engine_options.norecord = 0;
    state.SetItemsProcessed(state.iterations() * (MIDI_CC_RING_SIZE - 1));
}
BENCHMARK(BM_TickNoRecord)->Unit(benchmark::kMicrosecond);

// One change's key actions, on the ring's 24 controllers in turn (half of them bound).
void BM_KeyActionsPerChange(benchmark::State& state) {
    setup();
    MidiControllers& mc = input_event.midi_controllers;
    uint8_t c = 0;
    for (auto _ : state) {
        c = static_cast<uint8_t>((c + 1) % 24);
        mc.last_controller = c;
        mc.values[c] = static_cast<uint8_t>(c * 5);
        mc.seen[c] = 1;
        midi_keys_apply();
        mc.seen[c] = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_KeyActionsPerChange)->Unit(benchmark::kNanosecond);
}  // namespace
