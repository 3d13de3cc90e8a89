// What the three posteffects parameter pages share: the generator block bound to one of the
// edited set's six generators, and the footer (plus-effect switch and target, the set's on
// switch, reset). Each is appended to a page's layout table with its own descriptors.
//
// Threads: the GUI thread; the descriptors point into pe_edit_block, which the panel frame
// loads from and stores into the edited layer under that layer's lock.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "gui/panels/mixer_windows.h"

constexpr int32_t PE_GEN_BLOCK_ROWS = 11;
constexpr int32_t PE_FOOTER_ROWS = 4;
constexpr int32_t PE_PAGES_WITH_FOOTER = 3;

// A page's layout table as it is built: put sets a widget's descriptor and appends its row in
// one step; add appends the row of a descriptor set elsewhere.
struct PeRows {
    std::vector<GuiRow>& out;
    template <typename Desc>
    void add(int32_t x, int32_t y, Desc* descriptor) {
        out.push_back({x, y, descriptor});
    }
    template <typename Desc>
    void put(int32_t x, int32_t y, Desc& slot, const std::type_identity_t<Desc>& value) {
        slot = value;
        add(x, y, &slot);
    }
};

// Appends the 11 rows of generator k's block (k 1..6, the set's gens[k - 1]) with its origin at
// cell (o_x, o_y). The descriptors are generator k's own, set up on the first call for k.
void pe_gen_block_rows(int32_t k, int32_t o_x, int32_t o_y, std::vector<GuiRow>& out);
// Appends the four footer rows of page `page` (0..2; each page has its own descriptors, so
// the shown state of one page does not hide a change from another) at their fixed cells.
void pe_footer_rows(int32_t page, std::vector<GuiRow>& out);

// The wave name of generator `user` + 1 of the edited set, and the click that steps it
// through sin, saw, sqr, trg (the wheel does not step it).
const char* pe_gen_wave_label(int32_t user, uint8_t* force);
void pe_gen_wave_next(int32_t user);

// The small descriptor makers and texts every posteffects page uses. The texts handed to a
// maker must outlive the descriptor: the descriptors keep the pointers.
inline constexpr const char* PE_HELP = "^HELP^";
inline constexpr const char* PE_OFF_MARK = "#05#~160~~161~";
inline constexpr const char* PE_ON_MARK = "#01#~162~~163~";

template <int N>
using PeSpinner = GuiItems<GuiSpinnerDesc, GuiTextItem, N>;

template <int N>
PeSpinner<N> pe_spinner(uint8_t* value, const char* const (&labels)[N]) {
    PeSpinner<N> s{};
    s.head = GuiSpinnerDesc{N, value, -1};
    for (int i = 0; i < N; ++i) s.items[i] = GuiTextItem{labels[i], PE_HELP};
    return s;
}

// A head followed by the off or the on mark; the texts live as long as the program.
struct PeOnOffText {
    std::string off, on;
};
const PeOnOffText& pe_on_off_text(const char* head);
// A toggle labelled with pe_on_off_text(head).
GuiToggleDesc pe_on_off(const char* head, uint8_t* flag);
GuiToggleDesc pe_toggle(const char* off, const char* on, uint8_t* flag);
GuiGenSourceDesc pe_gen_switch(uint8_t* field, int32_t a, int32_t b);
GuiKnobDesc pe_knob(int32_t min, int32_t max, int32_t* value);
GuiFmtIntDesc pe_fmt_int(const char* format, int32_t min, int32_t max, int32_t* value);
// A fader with the pages' usual width and length.
GuiFaderDesc pe_fader(const char* label, int32_t min, int32_t max, int32_t* value);
GuiColourDesc pe_colour(int32_t* r, int32_t* g, int32_t* b);
GuiXyPadDesc pe_pad(int32_t w, int32_t h, int32_t x_min, int32_t x_max, int32_t y_min, int32_t y_max,
                    int32_t* x, int32_t* y, void (*background)(GuiXyPadDesc*));

// Each layer's frame line colour and band pattern (0-2 the source layers, 3 the master).
extern const uint8_t PE_LAYER_LINE_COLOURS[4][3];
extern const int32_t PE_LAYER_PATTERNS[4];
// The edges of a page frame at (x, y), cleared inside: patterned bands with a notch at the
// bottom right closed by layer `layer`'s line colour.
void pe_page_edges_draw(int32_t x, int32_t y, int32_t layer);
