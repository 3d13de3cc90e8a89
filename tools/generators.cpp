// The generators tool: its page writes straight into the engine's generator values.
#include "tools/generators.h"

#include <cstdio>
#include <vector>

#include "core/generator.h"
#include "core/gui_shared.h"
#include "core/mixer_state.h"
#include "guikit/core/window.h"
#include "posteffects/module.h"
#include "sources/page_builder.h"

// Builds two identical pages of switches bound to the addresses of live generator values, so there
// is no separate copy to apply. The GUI message fills both pages and hands them to the caller,
// while the block of state is reported on each message.
GuiWindow generators_pages[2];

namespace {

uint8_t generators_block = 0;  // nothing reads it
char title_text[48];           // stays valid after the call: the widget copies it afterwards

constexpr int MIXER_GENS = 5;
constexpr const char* HELP = "^HELP^";

PageBuilder builders[2];  // one per page: binding copies their records

// The order must match the page's label row, CF 1 to 3, GEN, MOUSE. No range check: n has to be
// 0..4.
Generator* mixer_generator(int n) {
    Generator* gens[MIXER_GENS] = {&mixer_state.cross_fade_gen, &mixer_state.cross_fade2_gen,
                                   &mixer_state.cross_fade3_gen, &mixer_state.mixer_gen, &mixer_state.mouse_gen};
    return gens[n];
}

void build_page(int n) {
    std::vector<PageWidget> rows = {
        PageFader{38, 1, 3, "lvl", &gen_master, 0, 127, 8, ""},
        PageText{1, 1, "MIXER generators"},
        PageText{1, 3, "CF~1~    CF~2~    CF~3~    GEN    MOUSE"},
    };
    // Columns are seven cells apart, so generator 3 sits at 1 + 7 * 3 = 22; the label texts are
    // spaced to suit.
    for (int g = 0; g < MIXER_GENS; ++g) {
        rows.push_back(PageToggle{1 + 7 * g, 5, "#03#inv", &mixer_generator(g)->inv, HELP});
        rows.push_back(PageToggle{1 + 7 * g, 7, "#03#neg", &mixer_generator(g)->neg, HELP});
    }
    // A function instead of fixed text, because the number in the title depends on pe_gui_channel.
    rows.push_back(PageTextFn{1, 10, generators_title, ""});
    rows.push_back(PageText{1, 12, "GEN~1~   GEN~2~   GEN~3~   GEN~4~   GEN~5~   GEN~6~"});
    for (int g = 0; g < PE_GENERATORS; ++g)
        rows.push_back(PageToggle{1 + 7 * g, 14, "#03#inv", &pe_edit_block.gens[g].inv, HELP});
    for (int g = 0; g < PE_GENERATORS; ++g)
        rows.push_back(PageToggle{1 + 7 * g, 16, "#03#neg", &pe_edit_block.gens[g].neg, HELP});
    builders[n].build(generators_pages[n], "GENERATORS", rows, true);
}

}  // namespace

// Both arguments are ignored. Set 2 gives "POSTEFFECTS 3 generators"; a channel outside 0..3 is
// shown as set 1. Each call overwrites the one shared buffer.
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
