// The frame's steps outside the composition: the generators and autofades, the exchange of
// base and moved fader values, and the ticks of the slots, the tool slot, the overcontrol
// module and the posteffect channels, with the presets' automatic change.
#include <utility>

#include "core/generator.h"
#include "core/hooks.h"
#include "core/input.h"
#include "core/mixer_state.h"
#include "core/registry.h"
#include "core/slots.h"
#include "core/text.h"
#include "core/timing.h"
#include "mixer/mixer_local.h"
#include "platform/crt_rand.h"

namespace {
constexpr int32_t TICK_MS = 20;
// Milliseconds below TICK_MS carried to the next frame: entry 0 at 100 percent, 1-4 the
// source slots at their speed.
int32_t tick_remainders[5];

// A frame step for a module's byte: long frames hold at 255 instead of wrapping round.
uint8_t step_byte(int32_t steps) { return static_cast<uint8_t>(steps < 0 ? 0 : (steps > 255 ? 255 : steps)); }

void autochange(int32_t elapsed) {
    PresetAutochange& a = preset_autochange;
    if (!a.on) return;
    a.elapsed += elapsed;
    const int32_t n = engine_hooks.control.launcher_count_marked();
    if (n <= 0) return;
    // A step time of 0 (a MIDI key at 0) counts as 1 ms rather than dividing by it.
    const int64_t d = a.step_time > 0 ? a.step_time : 1;
    const int64_t period = a.mode == 2 ? d * (2 * int64_t{n} - 1) : d * n;
    if (a.elapsed >= period) a.elapsed = 0;
    const int32_t step = static_cast<int32_t>(a.elapsed / d);
    if (step == a.last_step) return;
    a.last_step = step;
    int32_t i;
    switch (a.mode) {
        case 1: i = n - 1 - step; break;
        case 2: i = step < n ? step : 2 * n - 1 - step; break;
        case 3: i = crt_rand() % n; break;
        default: i = step; break;
    }
    int32_t bank = 0, entry = 0;
    if (engine_hooks.control.launcher_nth_marked(i, &bank, &entry) == 0) engine_hooks.gui.presets_launch(bank, entry);
}
}  // namespace

void mixer_update_autofades() {
    MixerState& m = mixer_state;
    int32_t* base[3] = {&m.cross_fade, &m.cross_fade2, &m.cross_fade3};
    Generator* fader_gen[3] = {&m.cross_fade_gen, &m.cross_fade2_gen, &m.cross_fade3_gen};
    const int32_t delta = time_delta.load(std::memory_order_relaxed);
    for (int f = 0; f < 3; ++f) mixer_frame.fader_effective[f] = *base[f];
    gen_step(m.mixer_gen, delta, 1);
    gen_step(m.mouse_gen, delta, 4);
    for (int f = 0; f < 3; ++f) {
        gen_step(*fader_gen[f], delta / TICK_MS, 2);
        if (fader_gen[f]->on && fader_gen[f]->output)
            *base[f] = clamp_int(*base[f] + fader_gen[f]->output, 0, 255);
    }
}

void mixer_swap_fader_values() {
    MixerState& m = mixer_state;
    std::swap(m.cross_fade, mixer_frame.fader_effective[0]);
    std::swap(m.cross_fade2, mixer_frame.fader_effective[1]);
    std::swap(m.cross_fade3, mixer_frame.fader_effective[2]);
}

void mixer_advance_sources(int32_t elapsed) {
    const int32_t t0 = tick_remainders[0] + elapsed;
    const int32_t c = t0 / TICK_MS;
    tick_remainders[0] = t0 - TICK_MS * c;
    int32_t s[SOURCE_SLOT_COUNT], n[SOURCE_SLOT_COUNT];
    for (int k = 0; k < SOURCE_SLOT_COUNT; ++k) {
        s[k] = static_cast<int32_t>(int64_t{source_slots[k].speed} * elapsed / 100);
        const int32_t t = s[k] + tick_remainders[k + 1];
        n[k] = t / TICK_MS;
        tick_remainders[k + 1] = t - TICK_MS * n[k];
    }
    ModuleCall call;
    call.input = &input_event;
    for (int k = 0; k < SOURCE_SLOT_COUNT; ++k) {
        call.tick_steps = step_byte(source_slots[k].fixed_tick ? n[k] : s[k]);
        slot_send(k, MSG_TICK, &call);
    }
    if (tool_count) {
        slot_send(SLOT_TOOL, MSG_TICK, &call);
        if (screen_mode == 8) slot_render(SLOT_TOOL, &channel_buffers[8]);
    }
    autochange(elapsed);
    call.tick_steps = step_byte(c);
    if (overcontrol_module > 0 && overcontrol_module < MODULE_COUNT && module_registry[overcontrol_module].proc) {
        call.state = module_registry[overcontrol_module].default_block;
        module_registry[overcontrol_module].proc(MSG_TICK, &call);
        call.state = nullptr;
    }
    for (int channel = 0; channel < 4; ++channel) pe_send(channel, MSG_TICK, &call);
}

void mixer_advance_reset_for_test() {
    for (int32_t& r : tick_remainders) r = 0;
}
