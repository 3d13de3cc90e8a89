// Choice widgets: the arrow choosers of types 24 (index through getter and setter), 28 (item
// texts from a function) and 34 (item texts from named records), and the generator source
// selector of type 30. Text cells only: nothing to do at hide, prepare or release.
#include <cstring>

#include "core/ini.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "posteffects/module.h"

namespace {

// ---- arrow choosers ----

// How one chooser reaches its index and item texts: read() gives the index (any int),
// write(i) stores a new one, text(i) the text of item i (i within 0..count-1).
template <typename Access>
void chooser_refresh(Access& a, int32_t& shown) {
    const int32_t i = a.read();
    if (i == shown) return;
    shown = i;
    // An index outside the items shows nothing until it is back.
    if (i < 0 || i >= a.count()) return;
    const char* text = a.text(i);
    gui_print_at(0, 0, "#0a#~17~~181~#00#%s#0a#~181~~16~", text ? text : "");
}

int32_t text_cells(const char* text) {
    return text ? gui_text_length(text) : 0;
}

// Left arrow at cells 0-1, the item text from cell 2, the right arrow after it; the wheel over
// the text steps through the items and wraps both ways.
template <typename Access>
void chooser_input(Access& a) {
    const int32_t n = a.count();
    if (n <= 0) return;
    int32_t i = a.read();
    if (i < 0 || i >= n) return;
    if (gui_mouse_click) {
        const int32_t cells = text_cells(a.text(i));
        if (gui_mouse_in_rect(8 * cells + 16, 0, 8 * cells + 29, 7)) {
            i = (i + 1) % n;
            a.write(i);
        }
        if (gui_mouse_in_rect(0, 0, 13, 7)) {
            i = i == 0 ? n - 1 : i - 1;
            a.write(i);
        }
    }
    if (gui_mouse_wheel != 0) {
        const int32_t cells = text_cells(a.text(i));
        if (gui_mouse_in_rect(16, 0, 8 * cells + 16, 7)) {
            int32_t next = (i + gui_mouse_wheel % n) % n;
            if (next < 0) next += n;
            a.write(next);
        }
    }
}

template <typename Access>
void chooser_msg(uint8_t message, Access a, int32_t& shown) {
    switch (message) {
        case GUI_MSG_DRAW: shown = -1; break;
        case GUI_MSG_REFRESH: chooser_refresh(a, shown); break;
        case GUI_MSG_INPUT: chooser_input(a); break;
        default: break;
    }
}

// Type 24: getter and setter, item texts after the head.
struct GetChoiceAccess {
    GuiGetChoiceDesc* d;
    int32_t count() const { return d->count; }
    int32_t read() const { return d->getter ? d->getter() : -1; }
    void write(int32_t i) const {
        if (d->setter) d->setter(i);
    }
    const char* text(int32_t i) const { return gui_items_of<GuiTextItem>(d)[i].text; }
};

// Type 28: the index byte, or getter and setter when there is no byte.
struct FnChoiceAccess {
    GuiFnChoiceDesc* d;
    int32_t count() const { return d->count; }
    int32_t read() const {
        if (d->index) return *d->index;
        return d->getter ? d->getter() : -1;
    }
    void write(int32_t i) const {
        if (d->index)
            *d->index = static_cast<uint8_t>(i);
        else if (d->setter)
            d->setter(i);
    }
    const char* text(int32_t i) const { return d->text ? d->text(i) : nullptr; }
};

// Type 34: the index byte; item i's text is the first field of the record entry i points to.
struct IndexChoiceAccess {
    GuiIndexChoiceDesc* d;
    int32_t count() const { return d->count < GUI_INDEX_CHOICE_MAX ? d->count : GUI_INDEX_CHOICE_MAX; }
    int32_t read() const { return d->index ? *d->index : -1; }
    void write(int32_t i) const {
        if (d->index) *d->index = static_cast<uint8_t>(i);
    }
    const char* text(int32_t i) const { return d->entries[i] ? *d->entries[i] : nullptr; }
};

// ---- generator source selector ----

struct SourceRow {
    const char* text;
    uint8_t code;
};
constexpr int32_t SOURCE_ROWS = 12;
constexpr SourceRow source_rows[SOURCE_ROWS] = {
    {"gn1", 1},    {"gn2", 2},    {"gn3", 3},    {"gn4", 4},    {"gn5", 5},    {"gn6", 6},
    {"tpx", 0x4C}, {"tpy", 0x4D}, {"g12", 0x0C}, {"g34", 0x22}, {"g56", 0x38}, {"txy", 0x4B},
};

// The touch pad's options are offered while it is switched on, which the configuration fixes
// at start-up ("midi_touchpad_on"), as the MIDI mapper reads it.
bool touchpad_enabled() {
    return ini_has("midi_touchpad_on") != 0;
}

bool is_pair(int32_t own) {
    return own == 12 || own == 34 || own == 56;
}

bool row_offered(const GuiGenSourceDesc& d, int32_t row) {
    const bool singles = d.own_a < 10 && d.own_b < 10;
    if (row < 6) {
        const int32_t generator = row + 1;
        return generator == d.own_a || generator == d.own_b || (pe_gens_all != 0 && singles);
    }
    if (row < 8) return touchpad_enabled() && singles;
    if (row < 11) return is_pair(d.own_a);
    return touchpad_enabled() && (d.own_a == 12 || d.own_a == 34 || d.own_b == 12 || d.own_b == 34);
}

bool valid_row(int32_t row) {
    return row >= 0 && row < SOURCE_ROWS;
}

void write_source(GuiGenSourceDesc& d) {
    *d.source = d.on && valid_row(d.row) ? source_rows[d.row].code : 0;
}

void gen_source_draw(GuiGenSourceDesc& d) {
    if (!d.source) return;
    int32_t c = *d.source;
    d.on = c != 0 ? 1 : 0;
    if (c == 0) c = d.own_a & 0xFF;
    for (int32_t row = 0; row < SOURCE_ROWS; ++row)
        if (source_rows[row].code == c) {
            d.row = row;
            break;
        }
    d.shown_code = d.shown_row = -1;
}

void gen_source_refresh(GuiGenSourceDesc& d) {
    if (!d.source || (*d.source == d.shown_code && d.row == d.shown_row)) return;
    gui_print_at(0, 0, "#03#%s~166~%s", valid_row(d.row) ? source_rows[d.row].text : "",
                 d.on ? "#01#~162~~163~" : "#05#~160~~161~");
    d.shown_code = *d.source;
    d.shown_row = d.row;
}

// A click on the source's name steps to the next row this parameter is offered; a click on
// the mark switches the source on or off.
void gen_source_input(GuiGenSourceDesc& d) {
    if (!d.source || !gui_mouse_click) return;
    if (gui_mouse_in_rect(0, 0, 23, 7)) {
        int32_t row = valid_row(d.row) ? d.row : 0;
        // A declaration that offers no row at all keeps its row rather than looping forever.
        for (int32_t step = 1; step <= SOURCE_ROWS; ++step) {
            const int32_t next = (row + step) % SOURCE_ROWS;
            if (row_offered(d, next)) {
                d.row = next;
                break;
            }
        }
        write_source(d);
    }
    if (gui_mouse_in_rect(32, 0, 47, 7)) {
        d.on ^= 1;
        write_source(d);
    }
}

}  // namespace

void gui_get_choice_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiGetChoiceDesc*>(descriptor);
    chooser_msg(message, GetChoiceAccess{d}, d->shown);
}

void gui_fn_choice_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiFnChoiceDesc*>(descriptor);
    chooser_msg(message, FnChoiceAccess{d}, d->shown);
}

void gui_index_choice_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiIndexChoiceDesc*>(descriptor);
    chooser_msg(message, IndexChoiceAccess{d}, d->shown);
}

void gui_gen_source_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiGenSourceDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: gen_source_draw(d); break;
        case GUI_MSG_REFRESH: gen_source_refresh(d); break;
        case GUI_MSG_INPUT: gen_source_input(d); break;
        default: break;
    }
}
