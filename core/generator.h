// Value generators: a beat-locked wave plus a random part that modulates a parameter.
// The mixer owns five, every posteffect set six. A generator is stepped on the core thread
// (time step, posteffects tick); its outputs are read by its owner afterwards.
#pragma once
#include <atomic>
#include <cstdint>

struct Generator {
    int32_t on;          // switched on; read by the owner, not by gen_step
    int32_t wave;        // 0 sine, 1 saw, 2 square, 3 and above triangle
    int32_t rand;        // random amplitude, 0 = none
    int32_t sin;         // wave amplitude, 0 = no wave
    int32_t freq;        // cycles per 32 beats (old form: phase speed)
    int32_t off;         // phase offset, 1/128 of the 32-beat cycle
    int32_t len;         // the wave runs over (len + 1) / 128 of the cycle; 127 = whole
    int32_t hold;        // update every hold x scale steps; 0 = every call
    float phase;         // radians, 0..2pi
    int32_t hold_count;  // steps accumulated toward the hold time
    int32_t output;      // main output
    int32_t output2;     // cosine (sine wave) or amplitude minus value (other waves)
    int32_t base;        // constant added to both outputs (a panel's manual offset)
    int32_t gui_show_len;  // panel selectors; not read by the generator
    int32_t gui_show_off;
    uint8_t inv;         // invert the wave within its amplitude
    uint8_t neg;         // negate the wave
};

// Master level of all generator outputs, 127 = full (the mixer reset sets 127).
extern int32_t gen_master;
// The older free-running algorithm (configuration key "gen_old").
extern uint8_t gen_old_on;

// The MIDI touch pad that selector 75 of gen_apply_pair follows; written by the MIDI
// mapper on the core thread, read by posteffects on the render workers (the atomics) and by
// the sources' input handlers on the core thread.
struct MidiTouchpadState {
    std::atomic<uint8_t> on{0};       // active: the on/off controller's last value was not 0
    std::atomic<int32_t> channel{0};  // channel 0..3 whose parameters follow x and y, -1 none
    std::atomic<int32_t> x{0};        // 0..127
    std::atomic<int32_t> y{0};        // 0..127
    uint8_t enabled = 0;              // "midi_touchpad_on" configured; fixed after start-up
    uint8_t pending_button = 0;       // button 1..12 pressed, applied at the next change; 0 none
    uint8_t mode = 0;                 // 0..13: what x and y drive
    int32_t mouse_slot = -1;          // source slot 0..3 whose mouse the pad stands for, -1 none
};
extern MidiTouchpadState midi_touchpad_state;

// Advances by `steps` and computes `output` and `output2`; `scale` multiplies amplitudes
// (and the hold time). Draws from the calling thread's runtime random sequence.
void gen_step(Generator& gen, int32_t steps, int32_t scale);
// value + output, wrapped (wrap != 0) or clamped into [lo, hi].
int32_t gen_apply(int32_t value, const Generator& gen, int32_t lo, int32_t hi, int wrap);
// Moves (x, y) by a pair of a posteffect set's six generators (`set_generators[0]` is
// generator 1): selector 12, 34 or 56; 75 follows the MIDI touch pad on `channel`.
void gen_apply_pair(uint8_t selector, int32_t* x, int32_t* y, const Generator* set_generators, int32_t lo,
                    int32_t hi, int32_t channel);
// Everything 0, then freq 8 and len 127.
void gen_reset(Generator& gen);
