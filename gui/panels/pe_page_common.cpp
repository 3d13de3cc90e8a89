// The shared rows of the posteffects pages.
#include "gui/panels/pe_page_common.h"

#include "gui/core/window.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/panel_focus.h"
#include "posteffects/module.h"

namespace {

const char* const GEN_TITLES[PE_GENERATORS] = {"#0e#GN~1~~241~", "#0e#GN~2~~241~", "#0e#GN~3~~241~",
                                               "#0e#GN~4~~241~", "#0e#GN~5~~241~", "#0e#GN~6~~241~"};

struct GenBlockState {
    MixerGenBlock block;
    bool ready = false;
};
GenBlockState gen_blocks[PE_GENERATORS];

struct Footer {
    GuiToggleDesc plusfx;
    GuiItems<GuiChoiceDesc, GuiTextItem, 4> plusfx_pos;
    GuiToggleDesc allfx;
    GuiButtonDesc reset;
    bool ready = false;
};
Footer footers[PE_PAGES_WITH_FOOTER];

GuiToggleDesc on_off_toggle(const char* off_text, const char* on_text, uint8_t* flag) {
    return GuiToggleDesc{flag, -1, off_text, "^HELP^", on_text, "^HELP^"};
}

}  // namespace

void pe_gen_block_rows(int32_t k, int32_t o_x, int32_t o_y, std::vector<MixerLayoutRow>& out) {
    if (k < 1 || k > PE_GENERATORS) return;
    GenBlockState& s = gen_blocks[k - 1];
    if (!s.ready) {
        s.block.init(pe_edit_block.gens[k - 1], k - 1, GEN_TITLES[k - 1], 128);
        // The wave name follows the edited set's generator, not the mixer's.
        s.block.wave.text_fn = pe_gen_wave_label;
        s.block.wave.click = pe_gen_wave_next;
        s.ready = true;
    }
    // The mixer's block sits at column 1; move it to the page's origin.
    const size_t first = out.size();
    s.block.rows(o_y, out);
    for (size_t i = first; i < out.size(); ++i) out[i].x += o_x - 1;
}

void pe_footer_rows(int32_t page, std::vector<MixerLayoutRow>& out) {
    if (page < 0 || page >= PE_PAGES_WITH_FOOTER) return;
    Footer& f = footers[page];
    if (!f.ready) {
        f.plusfx = on_off_toggle("+#0e#~159~~166~#05#~160~~161~", "+#0e#~159~~166~#01#~162~~163~",
                                 &pe_edit_block.plusfx);
        f.plusfx_pos.head = GuiChoiceDesc{4, -1, pe_plusfx_pos_get, pe_plusfx_pos_set};
        f.plusfx_pos.items[0] = GuiTextItem{"#09#~175~p~159~1~134~", "^HELP^"};
        f.plusfx_pos.items[1] = GuiTextItem{"#09#~175~p~159~2~134~", "^HELP^"};
        f.plusfx_pos.items[2] = GuiTextItem{"#09#~175~p~159~3~134~", "^HELP^"};
        f.plusfx_pos.items[3] = GuiTextItem{"#09#~175~mpe~134~", "^HELP^"};
        f.allfx = on_off_toggle("p#0e#~159~~166~#05#~160~~161~", "p#0e#~159~~166~#01#~162~~163~",
                                &pe_edit_block.allfx);
        f.reset = GuiButtonDesc{"#09#~175~RST~134~", pe_gui_reset, "^HELP^"};
        f.ready = true;
    }
    out.push_back({GUI_WIDGET_TOGGLE, 41, 47, &f.plusfx});
    out.push_back({GUI_WIDGET_CHOICE, 41, 48, &f.plusfx_pos});
    out.push_back({GUI_WIDGET_TOGGLE, 41, 50, &f.allfx});
    out.push_back({GUI_WIDGET_BUTTON, 41, 52, &f.reset});
}

const char* pe_gen_wave_label(int32_t user, uint8_t*) {
    static const char* const names[4] = {"#02#sin", "#02#saw", "#02#sqr", "#02#trg"};
    if (user < 0 || user >= PE_GENERATORS) return names[0];
    const int32_t wave = pe_edit_block.gens[user].wave;
    return names[wave >= 0 && wave < 4 ? wave : 3];
}

void pe_gen_wave_next(int32_t user) {
    if (!gui_mouse_click || user < 0 || user >= PE_GENERATORS) return;
    Generator& gen = pe_edit_block.gens[user];
    const int32_t next = (gen.wave + 1) % 4;
    gen.wave = next < 0 ? next + 4 : next;
}
