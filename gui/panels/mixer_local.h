// What the mixer panel's two files share: the generator block that the fader windows and the
// master window both show, and the cycle descriptors of the panel's on/off switches.
#pragma once
#include <cstdint>
#include <vector>

#include "core/generator.h"
#include "gui/panels/mixer_windows.h"
#include "guikit/widgets/widget_types.h"

using MixerCycle = GuiItems<GuiChoiceDesc, GuiTextItem, 2>;

inline MixerCycle mixer_cycle(const char* off, const char* on, GuiGetter get, GuiSetter set,
                              const char* off_help = "^HELP^", const char* on_help = "^HELP^") {
    MixerCycle c{};
    c.head = GuiChoiceDesc{2, -1, get, set};
    c.items[0] = GuiTextItem{off, off_help};
    c.items[1] = GuiTextItem{on, on_help};
    return c;
}
// The generator switch's two labels.
inline MixerCycle mixer_gen_cycle(GuiGetter get, GuiSetter set) {
    return mixer_cycle("#03#gen~166~#05#~160~~161~", "#03#gen~166~#01#~162~~163~", get, set);
}

inline GuiFaderDesc mixer_fader(uint8_t layout, const char* label, uint8_t w, uint8_t h, int32_t min,
                                int32_t max, int32_t* value, void (*draw)(GuiFaderDesc*) = nullptr) {
    GuiFaderDesc d{};
    d.layout = layout;
    d.label = label;
    d.width = w;
    d.height = h;
    d.min = min;
    d.max = max;
    d.value = value;
    d.shown = -1;
    d.help = "^HELP^";
    d.draw = draw;
    return d;
}
inline GuiIntDesc mixer_int(const char* label, int32_t min, int32_t max, int32_t* value,
                            const char* help = "^HELP^") {
    return GuiIntDesc{label, min, max, value, -1, help, -1};
}

// A generator's faders, numbers, wave name and spring, at (1, row) .. (17, row + 4).
struct MixerGenBlock {
    GuiFaderDesc rand, len, sin, freq, off, hold;
    GuiFaderPairDesc rand_len, freq_off;
    GuiTextDesc title;
    GuiIntDesc n_rand, n_len, n_sin, n_freq, n_off, n_hold;
    GuiIntPairDesc n_rand_len, n_freq_off;
    GuiTextFnDesc wave;
    GuiScopeDesc spring;

    // `user` names the generator to the wave name (gen_wave_label); `freq_max` is the top of
    // its engine value's range.
    void init(Generator& gen, int32_t user, const char* title_text, int32_t freq_max);
    void rows(int32_t row, std::vector<GuiRow>& out);
};

// The generator of wave-name user 0..4.
Generator& mixer_panel_generator(int32_t user);

// The master window's half (gui/panels/mixer_master.cpp).
void mixer_master_tables_init();
const GuiRow* mixer_master_rows();
void mixer_master_set_map_bound(int32_t top_map);  // the time-distort map number's top
void mixer_master_reset_for_test();
