// The generators tool: its page writes straight into the engine's generator values.
#include "tools/generators.h"

#include <cstdio>

#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/mixer_state.h"
#include "data/picture.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "posteffects/module.h"
#include "sources/panel_frame.h"

GuiWindow generators_pages[2];

namespace {

uint8_t generators_block = 0;  // nothing reads it
char title_text[48];           // stays valid after the call: the widget copies it afterwards

constexpr int MIXER_GENS = 5;
constexpr const char* HELP = "^HELP^";

struct PageDescs {
    GuiCanvasDesc frame;
    GuiFaderDesc level;
    GuiTextDesc mixer_head, mixer_names, pe_names;
    GuiToggleDesc mixer_inv[MIXER_GENS], mixer_neg[MIXER_GENS];
    GuiTextFnDesc pe_title;
    GuiToggleDesc pe_inv[PE_GENERATORS], pe_neg[PE_GENERATORS];
};
PageDescs page_descs[2];

Generator* mixer_generator(int n) {
    Generator* gens[MIXER_GENS] = {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen,
                                   &mixer_state.cross_fade3_gen, &mixer_state.mixer_gen, &mixer_state.mouse_gen};
    return gens[n];
}

GuiToggleDesc toggle(uint8_t* flag, bool invert) {
    return invert ? GuiToggleDesc{flag, -1, "#03#inv~166~#05#~160~~161~", HELP, "#03#inv~166~#01#~162~~163~", HELP}
                  : GuiToggleDesc{flag, -1, "#03#neg~166~#05#~160~~161~", HELP, "#03#neg~166~#01#~162~~163~", HELP};
}

void build_page(int n) {
    GuiWindow* w = &generators_pages[n];
    PageDescs& d = page_descs[n];
    gui_window_init(w, "GENERATORS", 0, 0, 0, 0);
    d.frame = panel_frame_descriptor();
    gui_window_add(w, 0, 0, &d.frame);
    // A page built again gives back the picture its fader drew into.
    free_picture(d.level.picture);
    d.level = GuiFaderDesc{};
    d.level.label = "lvl";
    d.level.width = 3;
    d.level.height = 8;
    d.level.min = 0;
    d.level.max = 127;
    d.level.value = &gen_master;
    d.level.shown = -1;
    d.level.help = "";
    gui_window_add(w, 38, 1, &d.level);
    d.mixer_head = GuiTextDesc{"MIXER generators"};
    gui_window_add(w, 1, 1, &d.mixer_head);
    d.mixer_names = GuiTextDesc{"CF~1~    CF~2~    CF~3~    GEN    MOUSE"};
    gui_window_add(w, 1, 3, &d.mixer_names);
    for (int g = 0; g < MIXER_GENS; ++g) {
        d.mixer_inv[g] = toggle(&mixer_generator(g)->inv, true);
        d.mixer_neg[g] = toggle(&mixer_generator(g)->neg, false);
        gui_window_add(w, 1 + 7 * g, 5, &d.mixer_inv[g]);
        gui_window_add(w, 1 + 7 * g, 7, &d.mixer_neg[g]);
    }
    d.pe_title = GuiTextFnDesc{};
    d.pe_title.text_fn = generators_title;
    d.pe_title.help = "";
    gui_window_add(w, 1, 10, &d.pe_title);
    d.pe_names = GuiTextDesc{"GEN~1~   GEN~2~   GEN~3~   GEN~4~   GEN~5~   GEN~6~"};
    gui_window_add(w, 1, 12, &d.pe_names);
    for (int g = 0; g < PE_GENERATORS; ++g) {
        d.pe_inv[g] = toggle(&pe_edit_block.gens[g].inv, true);
        gui_window_add(w, 1 + 7 * g, 14, &d.pe_inv[g]);
    }
    for (int g = 0; g < PE_GENERATORS; ++g) {
        d.pe_neg[g] = toggle(&pe_edit_block.gens[g].neg, false);
        gui_window_add(w, 1 + 7 * g, 16, &d.pe_neg[g]);
    }
    gui_window_prepare(w);
    gui_window_bind(w);
}

}  // namespace

const char* generators_title(int32_t, uint8_t*) {
    // The panel keeps the set in 0..3; anything else would print a character past '4'.
    const int32_t set = pe_gui_channel >= 0 && pe_gui_channel <= 3 ? pe_gui_channel : 0;
    std::snprintf(title_text, sizeof title_text, "POSTEFFECTS %c generators", static_cast<char>('1' + set));
    return title_text;
}

int generators_tool(int message, ModuleCall* call) {
    if (message == MSG_GUI) {
        build_page(0);
        build_page(1);
        call->gui_page = &generators_pages[0];
        call->gui_page2 = &generators_pages[1];
    }
    call->state_block = &generators_block;
    call->state_size = sizeof generators_block;
    return 0;
}
