// Button, toggle and choice widgets: types 2 (radio), 3 (button), 4 (choice), 9 (button
// row), 16 (toggle), 18 (key selector), 19 (spinner). Text cells only: no picture, and
// nothing to do at prepare or release; only the button row answers hide.
#include <cstring>

#include "core/ini.h"
#include "gfx/target.h"
#include "guikit/core/frame.h"
#include "guikit/core/grid.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_text.h"
#include "guikit/widgets/widget_types.h"

namespace {

// Glyphs of the GUI font these widgets print.
constexpr int RADIO_MARK = 251;

// Key codes through which the MIDI mapper reads a control from its touch pad's x and y.
constexpr int32_t TOUCHPAD_X_KEY = 76;
constexpr int32_t TOUCHPAD_Y_KEY = 77;

// The touch pad's options are offered while the touch pad is switched on; that is fixed at
// start-up by the presence of the configuration option, which the MIDI mapper follows.
bool touchpad_enabled() {
    return ini_has("midi_touchpad_on") != 0;
}

bool clicked_on_text(int32_t x, int32_t y, int32_t cells) {
    return gui_mouse_click && gui_mouse_in_text(x, y, cells);
}

// ---- button ----

void button_input(GuiButtonDesc& d) {
    if (clicked_on_text(0, 0, gui_label_length(d.label)) && d.callback) d.callback();
}

// ---- button row ----

void button_row_draw(GuiButtonRowDesc& d) {
    const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(&d);
    for (int32_t i = 0; i < d.count; ++i)
        gui_print_at(items[i].x, items[i].y, "%s", items[i].text ? items[i].text : "");
}

// Overlapping items each get the callback, in item order.
void button_row_input(GuiButtonRowDesc& d) {
    if (!gui_mouse_click) return;
    const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(&d);
    for (int32_t i = 0; i < d.count; ++i)
        if (gui_mouse_in_text(items[i].x, items[i].y, gui_text_length(items[i].text)) && d.callback)
            d.callback(i);
}

void button_row_hide(GuiButtonRowDesc& d) {
    const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(&d);
    for (int32_t i = 0; i < d.count; ++i)
        gui_grid_fill_rect(gui_cell_x + items[i].x, gui_cell_y + items[i].y, gui_text_length(items[i].text),
                           1, GUI_CELL_EMPTY, 0);
}

// ---- toggle ----

const char* toggle_text(const GuiToggleDesc& d, uint8_t flag) {
    return flag ? d.on_text : d.off_text;
}

void toggle_draw(GuiToggleDesc& d) {
    if (!d.flag) return;
    d.shown = *d.flag;
    gui_print_label(0, 0, toggle_text(d, *d.flag));
}

void toggle_refresh(GuiToggleDesc& d) {
    if (!d.flag || *d.flag == d.shown) return;
    d.shown = *d.flag;
    gui_print_label(0, 0, toggle_text(d, *d.flag));
}

// XOR keeps any nonzero byte other than 1 on: 2 becomes 3.
void toggle_input(GuiToggleDesc& d) {
    if (!d.flag) return;
    if (clicked_on_text(0, 0, gui_label_length(toggle_text(d, *d.flag)))) *d.flag ^= 1;
}

// ---- choice ----

const GuiTextItem* choice_item(GuiChoiceDesc& d, int32_t index) {
    if (index < 0 || index >= d.count) return nullptr;
    return &gui_items_of<GuiTextItem>(&d)[index];
}

int32_t choice_current(const GuiChoiceDesc& d) {
    return d.getter ? d.getter() : -1;
}

void choice_print(GuiChoiceDesc& d) {
    if (const GuiTextItem* item = choice_item(d, d.shown)) gui_print_label(0, 0, item->text);
}

void choice_draw(GuiChoiceDesc& d) {
    d.shown = choice_current(d);
    choice_print(d);
}

void choice_refresh(GuiChoiceDesc& d) {
    if (choice_current(d) == d.shown) return;
    d.shown = choice_current(d);
    choice_print(d);
}

// While the index lies outside the items nothing is shown, so there is nothing to click.
void choice_input(GuiChoiceDesc& d) {
    const GuiTextItem* item = choice_item(d, d.shown);
    if (!item || !clicked_on_text(0, 0, gui_label_length(item->text))) return;
    if (d.setter) d.setter((d.shown + 1) % d.count);
}

// ---- radio group ----

// Upper case with digit glyphs, the selected form of an item.
void radio_selected_form(const char* text, char* out) {
    std::strncpy(out, text ? text : "", GUI_TEXT_MAX - 1);
    out[GUI_TEXT_MAX - 1] = 0;
    gui_text_upper_digits(out);
}

void radio_print_selected(const GuiRadioDesc& d, const GuiPlacedItem& item) {
    char text[GUI_TEXT_MAX];
    radio_selected_form(item.text, text);
    if (d.no_mark == 0)
        gui_print_at(item.x, item.y, "#%02x#%s#00#%c", d.selected_colour, text, RADIO_MARK);
    else
        gui_print_at(item.x, item.y, "#%02x#%s", d.selected_colour, text);
}

int32_t radio_current(const GuiRadioDesc& d) {
    return d.getter ? d.getter() : -1;
}

void radio_draw(GuiRadioDesc& d) {
    const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(&d);
    d.shown = radio_current(d);
    for (int32_t i = 0; i < d.count; ++i) {
        if (i == d.shown)
            radio_print_selected(d, items[i]);
        else
            gui_print_at(items[i].x, items[i].y, "#%02x#%s", d.normal_colour,
                         items[i].text ? items[i].text : "");
    }
}

void radio_refresh(GuiRadioDesc& d) {
    if (radio_current(d) == d.shown) return;
    const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(&d);
    if (d.shown >= 0 && d.shown < d.count) {
        const GuiPlacedItem& old = items[d.shown];
        const char* text = old.text ? old.text : "";
        // The trailing blank covers the old selection mark.
        if (d.no_mark == 0)
            gui_print_at(old.x, old.y, "#%02x#%s ", d.normal_colour, text);
        else
            gui_print_at(old.x, old.y, "#%02x#%s", d.normal_colour, text);
    }
    d.shown = radio_current(d);
    if (d.shown >= 0 && d.shown < d.count) radio_print_selected(d, items[d.shown]);
}

// The widget leaves its shown index alone: the next refresh shows what the getter says.
void radio_input(GuiRadioDesc& d) {
    if (!gui_mouse_click) return;
    const GuiPlacedItem* items = gui_items_of<GuiPlacedItem>(&d);
    for (int32_t i = 0; i < d.count; ++i)
        if (gui_mouse_in_text(items[i].x, items[i].y, gui_text_length(items[i].text)) && d.callback)
            d.callback(i);
}

// ---- spinner ----

// Cells of item `index`'s text; an index outside the items has none.
const GuiTextItem* spinner_item(GuiSpinnerDesc& d, int32_t index) {
    if (index < 0 || index >= d.count) return nullptr;
    return &gui_items_of<GuiTextItem>(&d)[index];
}

void spinner_refresh(GuiSpinnerDesc& d) {
    if (!d.index || *d.index == d.shown) return;
    d.shown = *d.index;
    // An index byte that other code set past the items shows nothing until it is back.
    if (const GuiTextItem* item = spinner_item(d, *d.index))
        gui_print_at(0, 0, "#0a#~17~~181~#00#%s#0a#~181~~16~", item->text ? item->text : "");
}

// Left arrow at cell 0, the text from cell 2, the right arrow after it; the wheel over the
// text steps through the items and wraps both ways.
void spinner_input(GuiSpinnerDesc& d) {
    if (!d.index || d.count <= 0) return;
    const GuiTextItem* item = spinner_item(d, *d.index);
    if (!item) return;
    if (gui_mouse_click) {
        const int32_t cells = gui_text_length(item->text);
        if (gui_mouse_in_rect(8 * cells + 16, 0, 8 * cells + 29, 7))
            *d.index = static_cast<uint8_t>(static_cast<uint8_t>(*d.index + 1) % d.count);
        if (gui_mouse_in_rect(0, 0, 13, 7))
            *d.index = static_cast<uint8_t>(*d.index == 0 ? d.count - 1 : *d.index - 1);
    }
    if (gui_mouse_wheel != 0) {
        item = spinner_item(d, *d.index);
        if (!item) return;
        const int32_t cells = gui_text_length(item->text);
        if (gui_mouse_in_rect(16, 0, 8 * cells + 16, 7)) {
            int32_t index = (int32_t{*d.index} + gui_mouse_wheel) % d.count;
            if (index < 0) index += d.count;
            *d.index = static_cast<uint8_t>(index);
        }
    }
}

// ---- key selector ----

const char* key_select_option_text(const GuiKeySelectDesc& d, int32_t option) {
    switch (option) {
        case 0: return d.option0_text ? d.option0_text : "";
        case 1: return d.option1_text ? d.option1_text : "";
        case 2: return "#03#tpx";
        case 3: return "#03#tpy";
        default: return "";
    }
}

uint8_t key_select_key_of(const GuiKeySelectDesc& d) {
    switch (d.option) {
        case 0: return static_cast<uint8_t>(d.option0_key);
        case 1: return static_cast<uint8_t>(d.option1_key);
        case 2: return TOUCHPAD_X_KEY;
        case 3: return TOUCHPAD_Y_KEY;
        default: return 0;
    }
}

void key_select_draw(GuiKeySelectDesc& d) {
    if (!d.key) return;
    const uint8_t k = *d.key;
    if (k != 0) {
        if (k == d.option0_key)
            d.option = 0;
        else if (k == d.option1_key)
            d.option = 1;
        else if (k == TOUCHPAD_X_KEY)
            d.option = 2;
        else if (k == TOUCHPAD_Y_KEY)
            d.option = 3;
        d.on = 1;
    } else {
        d.option = 0;
        d.on = 0;
    }
    d.shown_key = d.shown_option = -1;
}

void key_select_refresh(GuiKeySelectDesc& d) {
    if (!d.key || (*d.key == d.shown_key && d.option == d.shown_option)) return;
    gui_print_at(0, 0, "#03#%s~166~%s", key_select_option_text(d, d.option),
                 d.on ? "#01#~162~~163~" : "#05#~160~~161~");
    d.shown_key = *d.key;
    d.shown_option = d.option;
}

// A click on the option text steps the option (through the touch pad's axes too while the
// touch pad is on); a click on the mark switches the control on or off.
void key_select_input(GuiKeySelectDesc& d) {
    if (!d.key || !gui_mouse_click) return;
    const int32_t cells = gui_text_length(key_select_option_text(d, ((d.option % 2) + 2) % 2));
    if (gui_mouse_in_rect(0, 0, 8 * cells - 1, 7)) {
        const int32_t options = touchpad_enabled() ? 4 : 2;
        d.option = ((d.option + 1) % options + options) % options;
        *d.key = d.on ? key_select_key_of(d) : 0;
    }
    if (gui_mouse_in_rect(8 * cells + 8, 0, 8 * cells + 23, 7)) {
        d.on ^= 1;
        *d.key = d.on ? key_select_key_of(d) : 0;
    }
}

}  // namespace

void gui_button_msg(uint8_t message, void* descriptor) {
    if (message == GUI_MSG_DRAW)
        gui_print_label(0, 0, static_cast<GuiButtonDesc*>(descriptor)->label);
    else if (message == GUI_MSG_INPUT)
        button_input(*static_cast<GuiButtonDesc*>(descriptor));
}

void gui_button_row_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiButtonRowDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: button_row_draw(d); break;
        case GUI_MSG_INPUT: button_row_input(d); break;
        case GUI_MSG_HIDE: button_row_hide(d); break;
        default: break;
    }
}

void gui_toggle_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiToggleDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: toggle_draw(d); break;
        case GUI_MSG_REFRESH: toggle_refresh(d); break;
        case GUI_MSG_INPUT: toggle_input(d); break;
        default: break;
    }
}

void gui_choice_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiChoiceDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: choice_draw(d); break;
        case GUI_MSG_REFRESH: choice_refresh(d); break;
        case GUI_MSG_INPUT: choice_input(d); break;
        default: break;
    }
}

void gui_radio_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiRadioDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: radio_draw(d); break;
        case GUI_MSG_REFRESH: radio_refresh(d); break;
        case GUI_MSG_INPUT: radio_input(d); break;
        default: break;
    }
}

void gui_spinner_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiSpinnerDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: d.shown = -1; break;
        case GUI_MSG_REFRESH: spinner_refresh(d); break;
        case GUI_MSG_INPUT: spinner_input(d); break;
        default: break;
    }
}

void gui_key_select_msg(uint8_t message, void* descriptor) {
    auto& d = *static_cast<GuiKeySelectDesc*>(descriptor);
    switch (message) {
        case GUI_MSG_DRAW: key_select_draw(d); break;
        case GUI_MSG_REFRESH: key_select_refresh(d); break;
        case GUI_MSG_INPUT: key_select_input(d); break;
        default: break;
    }
}
