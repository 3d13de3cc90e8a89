// The switchable state-button pair: type 41, two choices (type 4) sharing one place. Their
// item texts end in a separator and a two-cell state mark: a click on the name switches to
// the other choice, a click on the separator or the mark steps the shown choice.
#include "core/input.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"

namespace {

constexpr int32_t MARK_CELLS = 3;  // separator and the two-cell state mark

GuiChoiceDesc* member(const GuiStatePairDesc& d) { return d.selector == 0 ? d.first : d.second; }

void state_pair_input(GuiStatePairDesc& d) {
    GuiChoiceDesc* m = member(d);
    if (!m || !gui_mouse_click || m->shown < 0 || m->shown >= m->count) return;
    const char* text = gui_items_of<GuiTextItem>(m)[m->shown].text;
    const int32_t cells = text ? gui_text_length(text) : 0;
    if (gui_mouse_in_rect(0, 0, 8 * (cells - MARK_CELLS) - 1, 7)) {
        d.selector ^= 1;
        if (GuiChoiceDesc* chosen = member(d)) gui_choice_msg(GUI_MSG_DRAW, chosen);
    } else if (gui_mouse_in_rect(0, 0, 8 * cells - 1, 7)) {
        if (m->setter) m->setter((m->shown + 1) % m->count);
    }
}

}  // namespace

void gui_state_pair_msg(uint8_t message, void* descriptor) {
    auto* d = static_cast<GuiStatePairDesc*>(descriptor);
    GuiChoiceDesc* m = member(*d);
    switch (message) {
        case GUI_MSG_DRAW:
        case GUI_MSG_REFRESH:
            if (m) gui_choice_msg(message, m);
            break;
        case GUI_MSG_INPUT: state_pair_input(*d); break;
        default: break;
    }
}
