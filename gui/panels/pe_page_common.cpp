// The shared rows of the posteffects pages.
#include "gui/panels/pe_page_common.h"

#include <deque>

#include "gfx/target.h"
#include "gui/panels/mixer_local.h"
#include "gui/panels/panel_focus.h"
#include "guikit/core/window.h"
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

}  // namespace

void pe_gen_block_rows(int32_t k, int32_t o_x, int32_t o_y, std::vector<GuiRow>& out) {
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

void pe_footer_rows(int32_t page, std::vector<GuiRow>& out) {
    if (page < 0 || page >= PE_PAGES_WITH_FOOTER) return;
    Footer& f = footers[page];
    if (!f.ready) {
        f.plusfx = pe_toggle("+#0e#~159~~166~#05#~160~~161~", "+#0e#~159~~166~#01#~162~~163~",
                             &pe_edit_block.plusfx);
        f.plusfx_pos.head = GuiChoiceDesc{4, -1, pe_plusfx_pos_get, pe_plusfx_pos_set};
        f.plusfx_pos.items[0] = GuiTextItem{"#09#~175~p~159~1~134~", PE_HELP};
        f.plusfx_pos.items[1] = GuiTextItem{"#09#~175~p~159~2~134~", PE_HELP};
        f.plusfx_pos.items[2] = GuiTextItem{"#09#~175~p~159~3~134~", PE_HELP};
        f.plusfx_pos.items[3] = GuiTextItem{"#09#~175~mpe~134~", PE_HELP};
        f.allfx =
            pe_toggle("p#0e#~159~~166~#05#~160~~161~", "p#0e#~159~~166~#01#~162~~163~", &pe_edit_block.allfx);
        f.reset = GuiButtonDesc{"#09#~175~RST~134~", pe_gui_reset, PE_HELP};
        f.ready = true;
    }
    out.push_back({41, 47, &f.plusfx});
    out.push_back({41, 48, &f.plusfx_pos});
    out.push_back({41, 50, &f.allfx});
    out.push_back({41, 52, &f.reset});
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

const PeOnOffText& pe_on_off_text(const char* head) {
    // A deque: growing it never moves the strings that the descriptors point at.
    static std::deque<PeOnOffText> texts;
    texts.push_back({std::string(head) + PE_OFF_MARK, std::string(head) + PE_ON_MARK});
    return texts.back();
}

GuiToggleDesc pe_on_off(const char* head, uint8_t* flag) {
    const PeOnOffText& t = pe_on_off_text(head);
    return pe_toggle(t.off.c_str(), t.on.c_str(), flag);
}

GuiToggleDesc pe_toggle(const char* off, const char* on, uint8_t* flag) {
    return GuiToggleDesc{flag, -1, off, PE_HELP, on, PE_HELP};
}

GuiGenSourceDesc pe_gen_switch(uint8_t* field, int32_t a, int32_t b) {
    return GuiGenSourceDesc{a, b, field, PE_HELP, 0, 0, -1, -1};
}

GuiKnobDesc pe_knob(int32_t min, int32_t max, int32_t* value) {
    return GuiKnobDesc{nullptr, min, max, value, -1, PE_HELP, 0, Picture{}};
}

GuiFmtIntDesc pe_fmt_int(const char* format, int32_t min, int32_t max, int32_t* value) {
    return GuiFmtIntDesc{format, min, max, 4, value, -1, PE_HELP, -1};
}

GuiFaderDesc pe_fader(const char* label, int32_t min, int32_t max, int32_t* value) {
    return mixer_fader(0, label, 3, 4, min, max, value);
}

GuiColourDesc pe_colour(int32_t* r, int32_t* g, int32_t* b) {
    GuiColourDesc d{};
    d.red = r;
    d.green = g;
    d.blue = b;
    d.shown = -1;
    d.help = PE_HELP;
    return d;
}

GuiXyPadDesc pe_pad(int32_t w, int32_t h, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                    int32_t* x, int32_t* y, void (*background)(GuiXyPadDesc*)) {
    GuiXyPadDesc d{};
    d.width = w;
    d.height = h;
    d.x_min = x_min;
    d.x_max = x_max;
    d.y_min = y_min;
    d.y_max = y_max;
    d.x_value = x;
    d.y_value = y;
    d.shown_x = d.shown_y = -1;
    d.help = PE_HELP;
    d.background = background;
    return d;
}

const uint8_t PE_LAYER_LINE_COLOURS[4][3] = {{192, 0, 0}, {0, 128, 0}, {0, 0, 192}, {192, 192, 192}};
const int32_t PE_LAYER_PATTERNS[4] = {3, 4, 5, 9};

void pe_page_edges_draw(int32_t x, int32_t y, int32_t layer) {
    static constexpr uint8_t black[3] = {0, 0, 0};
    const uint8_t* line = PE_LAYER_LINE_COLOURS[layer];
    const int32_t pattern = PE_LAYER_PATTERNS[layer];
    tgt_box(x + 1, y + 1, 374, 422, black);
    tgt_pattern_fill(x + 1, y + 1, 374, 4, pattern);
    tgt_pattern_fill(x + 1, y + 419, 319, 4, pattern);
    tgt_pattern_fill(x + 1, y + 1, 4, 422, pattern);
    tgt_pattern_fill(x + 371, y + 1, 4, 410, pattern);
    tgt_line(x + 320, y + 411, x + 375, y + 411, line);
    tgt_line(x + 320, y + 411, x + 320, y + 423, line);
    tgt_line(x + 321, y + 423, x + 375, y + 423, black);
    tgt_line(x + 375, y + 412, x + 375, y + 423, black);
}
