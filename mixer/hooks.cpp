// The mixer's hooks: generators and autofades, the slot ticks, and the one-slot frame that
// stands in for the composition.
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "core/generator.h"
#include "core/hooks.h"
#include "core/mixer_state.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "mixer/mixer.h"

namespace {
// Milliseconds left over from the 20 ms steps of fixed-tick slots.
int32_t fixed_tick_remainder[SOURCE_SLOT_COUNT];

void advance_sources(int32_t step) {
    if (step < 0) step = 0;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        const SourceSlot& s = source_slots[slot];
        const int32_t scaled = static_cast<int32_t>(static_cast<int64_t>(step) * s.speed / 100);
        int32_t steps = scaled;
        if (s.fixed_tick) {
            const int32_t total = fixed_tick_remainder[slot] + scaled;
            steps = total / 20;
            fixed_tick_remainder[slot] = total % 20;
        }
        ModuleCall tick;
        tick.tick_steps = static_cast<uint8_t>(steps > 255 ? 255 : steps);
        slot_send(slot, MSG_TICK, &tick);
    }
}

// The first of slots 0-3 with its solo flag shows alone; otherwise slot 0.
void render_frame(int32_t /*step*/) {
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        if (mixer_frame.slot_done_flags[slot].load(std::memory_order_acquire)) continue;
        slot_render(slot, &channel_buffers[slot]);
        mixer_frame.slot_done_flags[slot].store(1, std::memory_order_release);
    }
    int shown = 0;
    for (int slot = 0; slot < SOURCE_SLOT_COUNT; ++slot) {
        if (source_slots[slot].solo.load(std::memory_order_relaxed)) {
            shown = slot;
            break;
        }
    }
    if (frame_output && channel_buffers[shown])
        std::memcpy(frame_output, channel_buffers[shown],
                    static_cast<size_t>(screen_width) * static_cast<size_t>(screen_height) * 4);
}

// Steps the mixer's generators; the fader generators move the base positions for this frame
// (swap_fader_values then hands the moved values to the composition and restores the bases,
// so generator offsets never accumulate).
void update_autofades() {
    MixerState& m = mixer_state;
    int32_t* base[3] = {&m.cross_fade, &m.cross_fade2, &m.cross_fade3};
    Generator* fader_gen[3] = {&m.cross_fade_gen, &m.cross_fade2_gen, &m.cross_fade3_gen};
    const int32_t delta = time_delta.load(std::memory_order_relaxed);
    for (int f = 0; f < 3; ++f) mixer_frame.fader_effective[f] = *base[f];
    gen_step(m.mixer_gen, delta, 1);
    gen_step(m.mouse_gen, delta, 4);
    for (int f = 0; f < 3; ++f) {
        gen_step(*fader_gen[f], delta / 20, 2);
        if (fader_gen[f]->on && fader_gen[f]->output)
            *base[f] = clamp_int(*base[f] + fader_gen[f]->output, 0, 255);
    }
}

void swap_fader_values() {
    MixerState& m = mixer_state;
    int32_t* effective = mixer_frame.fader_effective;
    std::swap(m.cross_fade, effective[0]);
    std::swap(m.cross_fade2, effective[1]);
    std::swap(m.cross_fade3, effective[2]);
}
}  // namespace

void mixer_install_hooks() {
    // A new install starts a new run: no remainder carried from an earlier one.
    std::memset(fixed_tick_remainder, 0, sizeof fixed_tick_remainder);
    MixerHooks& h = engine_hooks.mixer;
    h.mixer_update_autofades = update_autofades;
    h.mixer_advance_sources = advance_sources;
    h.mixer_render_frame = render_frame;
    h.mixer_swap_fader_values = swap_fader_values;
}
