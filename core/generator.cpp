// Value generators: beat-locked and free-running forms, application to values.
#include "core/generator.h"

#include <cassert>
#include <cmath>
#include <limits>

#include "core/timing.h"
#include "platform/crt_rand.h"

// Steps wave-plus-random modulators and adds their results to parameters. gen_step first asks
// hold_elapsed whether an update is due, then runs the beat-locked form, which derives its phase
// from the shared beat count, or the older form, which carries its phase forward in the generator.
// Both leave output and output2 in the generator; gen_apply and gen_apply_pair use the main output
// later without advancing anything. Sums are 64-bit and saturate when stored.
int32_t gen_master = 127;
uint8_t gen_old_on = 0;
MidiTouchpadState midi_touchpad_state;

namespace {

// The constants as the stored states were made with, not the library's pi.
constexpr double GEN_2PI = 6.283185306;
constexpr double GEN_PI = 3.141592653;
constexpr double GEN_LEN_UNIT = 0.049087385203125;  // 2pi / 128
constexpr int64_t BEAT_CYCLE = 768;                 // 32 beats of 24 ticks

// Settings come from state scripts and panels; keep arithmetic on absurd values defined.
int32_t saturate32(int64_t v) {
    if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Converting a double outside the int64 range is undefined, so NaN gives 0 and huge values stop
// just inside the limit.
int64_t truncate(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.0e18) return static_cast<int64_t>(9.0e18);
    if (d <= -9.0e18) return static_cast<int64_t>(-9.0e18);
    return static_cast<int64_t>(d);
}

// Accumulates toward the hold time; false while the generator should keep its outputs.
bool hold_elapsed(Generator& gen, int32_t steps, int32_t scale) {
    if (gen.hold == 0) return true;
    const int64_t sum = static_cast<int64_t>(gen.hold_count) + steps;
    const int64_t period = static_cast<int64_t>(gen.hold) * scale;
    if (sum < period) {
        gen.hold_count = saturate32(sum);
        return false;
    }
    // The remainder carries over to keep the average rate: with hold 10, scale 2 and 8 steps a
    // call, sums 8 and 16 wait, then 24 passes 20 and leaves 4.
    gen.hold_count = saturate32(sum - period);
    return true;
}

void random_part(const Generator& gen, int32_t scale, int64_t& r1, int64_t& r2) {
    r1 = r2 = 0;
    // Returning here also avoids a modulo by zero and draws nothing from the random sequence.
    if (gen.rand == 0) return;
    const int64_t amp = static_cast<int64_t>(scale) * gen.rand;
    // With scale 1 and rand 4 the result is 4, 2, 0 or -2: steps of twice the scale downward from
    // amp.
    r1 = amp - 2 * static_cast<int64_t>(scale) * (crt_rand() % gen.rand);
    r2 = amp - 2 * static_cast<int64_t>(scale) * (crt_rand() % gen.rand);
}

float beat_phase(const Generator& gen) {
    // Offset 64 adds 384 ticks, half a cycle. At beat count 400 that makes 784, which wraps to 16;
    // with freq 8 the phase is a sixth of a turn.
    const int64_t k = (static_cast<int64_t>(gen.off) * BEAT_CYCLE / 128 + beat_count.load()) % BEAT_CYCLE;
    float phase = static_cast<float>(static_cast<double>(k) * GEN_2PI * gen.freq / static_cast<double>(BEAT_CYCLE));
    // Legal frequencies give at most a few hundred turns; a huge one must not spin forever.
    if (phase > GEN_2PI * 1024) phase = static_cast<float>(std::fmod(static_cast<double>(phase), GEN_2PI));
    while (phase > GEN_2PI) phase = static_cast<float>(phase - GEN_2PI);
    // A shorter len squeezes the wave into the first part of each turn: len 63 gives pi, so phase
    // pi/2 becomes pi, and from pi onward it stays at 2pi.
    if (gen.len != 127) {
        const float len = static_cast<float>((gen.len + 1) * GEN_LEN_UNIT);
        if (len == 0.0f)
            phase = static_cast<float>(GEN_2PI);  // no running part: held at the end
        else
            phase = static_cast<float>(std::min(len, phase) * GEN_2PI / len);
    }
    return phase;
}

void step_beat_locked(Generator& gen, int32_t scale) {
    const float phase = beat_phase(gen);
    // Stored so that the older form, if switched on, continues from this phase.
    gen.phase = phase;

    int64_t r1, r2;
    random_part(gen, scale, r1, r2);

    const int64_t amp = static_cast<int64_t>(scale) * gen.sin;
    const double p = phase;
    int64_t w1 = 0, w2 = 0;
    if (gen.sin != 0) {
        switch (gen.wave) {
        case 0:
            w1 = truncate(std::sin(p) * static_cast<double>(amp));
            w2 = truncate(std::cos(p) * static_cast<double>(amp));
            break;
        case 1:
            w1 = truncate(static_cast<double>(scale) * p * gen.sin / GEN_2PI);
            w2 = amp - w1;
            break;
        case 2:
            if (p < GEN_PI) {
                w1 = amp;
                w2 = 0;
            } else {
                w1 = 0;
                w2 = amp;
            }
            break;
        default:
            if (p < GEN_PI)
                w1 = truncate(static_cast<double>(scale) * p * gen.sin / GEN_PI);
            else
                w1 = truncate(static_cast<double>(amp) - static_cast<double>(scale) * (p - GEN_PI) * gen.sin / GEN_PI);
            w2 = amp - w1;
            break;
        }
    }
    // Outside the sine, w2 is already amp - w1, so inverting swaps the two outputs.
    if (gen.inv) {
        w1 = amp - w1;
        w2 = amp - w2;
    }
    if (gen.neg) {
        w1 = -w1;
        w2 = -w2;
    }
    const int64_t a = r1 + w1 + gen.base;
    const int64_t b = r2 + w2 + gen.base;
    // The master level scales the base and random part too: a sum of 100 at master 64 gives 50.
    gen.output = saturate32(a * gen_master / 127);
    gen.output2 = saturate32(b * gen_master / 127);
}

// Uses only rand, sin, freq and base; wave, off, len, inv, neg and gen_master have no effect here.
void step_old(Generator& gen, int32_t steps, int32_t scale) {
    int64_t r1, r2;
    random_part(gen, scale, r1, r2);
    if (gen.sin != 0) {
        const double amp = static_cast<double>(scale) * gen.sin;
        r1 += truncate(std::sin(static_cast<double>(gen.phase)) * amp);
        r2 += truncate(std::cos(static_cast<double>(gen.phase)) * amp);
    }
    if (gen.base != 0) {
        r1 += gen.base;
        r2 += gen.base;
    }
    // The added 1 keeps the phase moving at freq 0. Scale 1 and freq 8 advance 0.009 radians a
    // step.
    const double speed = static_cast<double>(scale) * gen.freq + 1;
    gen.phase = static_cast<float>(gen.phase + static_cast<double>(steps) * speed / 1000.0);
    if (gen.phase > GEN_2PI) gen.phase = static_cast<float>(gen.phase - GEN_2PI);
    gen.output = saturate32(r1);
    gen.output2 = saturate32(r2);
}

}  // namespace

void gen_step(Generator& gen, int32_t steps, int32_t scale) {
    if (!hold_elapsed(gen, steps, scale)) return;
    if (gen_old_on)
        step_old(gen, steps, scale);
    else
        step_beat_locked(gen, scale);
}

int32_t gen_apply(int32_t value, const Generator& gen, int32_t lo, int32_t hi, int wrap) {
    int64_t v = static_cast<int64_t>(value) + gen.output;
    const int64_t range = static_cast<int64_t>(hi) - lo + 1;
    if (wrap && range > 0) {
        // Same result as adding or subtracting the range one step at a time.
        if (v < lo) v += (lo - v + range - 1) / range * range;
        // Both ends are inclusive: in 0..639 the range is 640, so 650 becomes 10 and -5 becomes
        // 635.
        if (v > hi) v -= (v - hi + range - 1) / range * range;
        return static_cast<int32_t>(v);
    }
    // An empty range cannot wrap; it clamps like the plain form.
    if (v < lo) v = lo;
    if (v > hi) v = hi;
    return static_cast<int32_t>(v);
}

void gen_apply_pair(uint8_t selector, int32_t* x, int32_t* y, const Generator* set_generators, int32_t lo,
                    int32_t hi, int32_t channel) {
    assert(x && y);
    int first;
    switch (selector) {
    case 12: first = 0; break;
    case 34: first = 2; break;
    case 56: first = 4; break;
    case 75:
        if (midi_touchpad_state.on.load() && midi_touchpad_state.channel.load() == channel) {
            // The pad replaces x and y instead of adding to them. Using hi - lo makes 127 land
            // exactly on hi: pad 64 in 0..639 gives 322.
            const int64_t span = static_cast<int64_t>(hi) - lo;
            *x = saturate32(lo + midi_touchpad_state.x.load() * span / 127);
            *y = saturate32(lo + midi_touchpad_state.y.load() * span / 127);
        }
        return;
    default: return;
    }
    // Checked only here because selector 75 and unknown selectors return without touching the
    // generators.
    assert(set_generators);
    *x = gen_apply(*x, set_generators[first], lo, hi, 1);
    *y = gen_apply(*y, set_generators[first + 1], lo, hi, 1);
}

void gen_reset(Generator& gen) {
    // This clears the running phase, hold count and outputs as well as the settings.
    gen = Generator{};
    gen.freq = 8;
    gen.len = 127;
}
