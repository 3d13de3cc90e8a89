// The widget dispatcher and the size of each type's per-window descriptor copy.
#include "guikit/widgets/widgets.h"

namespace {

// Bytes a bound window copies, by type; -1 marks the two types whose items are copied too.
constexpr int32_t HEAD_AND_ITEMS = -1;
// Sends a message to the handler that matches a widget's type number, and tells how many
// descriptor bytes are copied for that type. Both tables are indexed by the type number, so their
// row order must agree with it and a new type needs a row in each. Dispatch does not read the
// constant handler table directly: it goes through a writable copy, filled at the first use, in
// which a test can replace single rows. Type numbers outside the tables are turned away before
// either one is indexed.
constexpr int32_t copied_bytes[GUI_WIDGET_TYPE_COUNT] = {
    sizeof(GuiFaderDesc),        // 0
    sizeof(GuiIntDesc),          // 1
    sizeof(GuiRadioDesc),        // 2 head only
    sizeof(GuiButtonDesc),       // 3
    sizeof(GuiChoiceDesc),       // 4 head only
    sizeof(GuiTextDesc),         // 5
    sizeof(GuiTextFnDesc),       // 6
    sizeof(GuiCanvasDesc),       // 7
    HEAD_AND_ITEMS,              // 8
    sizeof(GuiButtonRowDesc),    // 9 head only
    sizeof(GuiSubwindowDesc),    // 10
    sizeof(GuiPictureDesc),      // 11
    sizeof(GuiMsgFnDesc),        // 12
    sizeof(GuiColourDesc),       // 13
    sizeof(GuiScopeDesc),        // 14
    sizeof(GuiKnobDesc),         // 15
    sizeof(GuiToggleDesc),       // 16
    sizeof(GuiXyPadDesc),        // 17
    sizeof(GuiKeySelectDesc),    // 18
    sizeof(GuiSpinnerDesc),      // 19 head only
    sizeof(GuiInputFnDesc),      // 20
    sizeof(GuiTextFieldDesc),    // 21
    sizeof(GuiThumbGridDesc),    // 22
    sizeof(GuiGetIntDesc),       // 23
    sizeof(GuiGetChoiceDesc),    // 24 head only
    HEAD_AND_ITEMS,              // 25
    sizeof(GuiDragStripDesc),    // 26
    sizeof(GuiGetXyPadDesc),     // 27
    sizeof(GuiFnChoiceDesc),     // 28
    sizeof(GuiGetKnobDesc),      // 29
    sizeof(GuiGenSourceDesc),    // 30
    sizeof(GuiGetFaderDesc),     // 31
    0,                           // 32 no behaviour
    sizeof(GuiFmtIntDesc),       // 33
    sizeof(GuiIndexChoiceDesc),  // 34
    sizeof(GuiFloatDesc),        // 35
    sizeof(GuiMenuBarDesc),      // 36 head only
    sizeof(GuiTimelineDesc),     // 37
    sizeof(GuiTimeEditDesc),     // 38
    sizeof(GuiFaderPairDesc),    // 39
    sizeof(GuiIntPairDesc),      // 40
    sizeof(GuiStatePairDesc),    // 41
};

// Head and n items; n is the record's first field (a count that is not positive copies the
// head alone).
template <typename Head, typename Item>
int32_t head_and_items(const void* descriptor) {
    // The descriptor must not be null here; gui_widget_data_size tests it before calling.
    const int32_t n = static_cast<const Head*>(descriptor)->count;
    // A count of 3 gives the head plus three items, a count of 0 or -2 the head alone. The sign is
    // tested before the cast because a negative count would become a huge size_t.
    return static_cast<int32_t>(sizeof(Head) + (n > 0 ? static_cast<size_t>(n) * sizeof(Item) : 0));
}

}  // namespace

// The position in this list is the type number: gui_fader_msg is row 0, gui_none_msg row 32,
// gui_state_pair_msg row 41. A handler inserted in the middle would shift every later type to the
// wrong function.
const GuiWidgetHandler gui_widget_handlers[GUI_WIDGET_TYPE_COUNT] = {
    gui_fader_msg,        gui_int_msg,         gui_radio_msg,        gui_button_msg,      gui_choice_msg,
    gui_text_msg,         gui_text_fn_msg,     gui_canvas_msg,       gui_pic_tabs_msg,    gui_button_row_msg,
    gui_subwindow_msg,    gui_picture_msg,     gui_msg_fn_msg,       gui_colour_msg,      gui_scope_msg,
    gui_knob_msg,         gui_toggle_msg,      gui_xy_pad_msg,       gui_key_select_msg,  gui_spinner_msg,
    gui_input_fn_msg,     gui_text_field_msg,  gui_thumb_grid_msg,   gui_get_int_msg,     gui_get_choice_msg,
    gui_pic_buttons_msg,  gui_drag_strip_msg,  gui_get_xy_pad_msg,   gui_fn_choice_msg,   gui_get_knob_msg,
    gui_gen_source_msg,   gui_get_fader_msg,   gui_none_msg,         gui_fmt_int_msg,     gui_index_choice_msg,
    gui_float_msg,        gui_menu_bar_msg,    gui_timeline_msg,     gui_time_edit_msg,   gui_fader_pair_msg,
    gui_int_pair_msg,     gui_state_pair_msg,
};

namespace {
// The rows in use: the table's, unless a test has put a probe in one.
GuiWidgetHandler active[GUI_WIDGET_TYPE_COUNT] = {};
// Until this is set the rows are all null, so code must reach them through active_rows() and not
// through the array itself.
bool active_filled = false;
GuiWidgetHandler* active_rows() {
    if (!active_filled) {
        for (int32_t t = 0; t < GUI_WIDGET_TYPE_COUNT; ++t) active[t] = gui_widget_handlers[t];
        active_filled = true;
    }
    return active;
}
}  // namespace

// A null widget or an unknown type is ignored without a word. The descriptor travels as void* and
// the handler casts it back, so it has to be the record that belongs to the type.
void gui_widget_dispatch(uint8_t message, GuiWidget* widget) {
    if (!widget || widget->type < 0 || widget->type >= GUI_WIDGET_TYPE_COUNT) return;
    // Returns before the row is looked up, so a probe placed in this type's row is not reached
    // from here.
    if (widget->type == GUI_WIDGET_NONE) return;
    active_rows()[widget->type](message, widget->descriptor);
}

// Returns the handler that was in the row, so a test can put it back; a null handler restores the
// table's own. On row 0, swapping in a probe returns gui_fader_msg, and a following swap with null
// returns the probe. An unknown type changes nothing and returns null.
GuiWidgetHandler gui_widget_handler_swap_for_test(int32_t type, GuiWidgetHandler handler) {
    if (type < 0 || type >= GUI_WIDGET_TYPE_COUNT) return nullptr;
    GuiWidgetHandler* rows = active_rows();
    const GuiWidgetHandler old = rows[type];
    rows[type] = handler ? handler : gui_widget_handlers[type];
    return old;
}

int32_t gui_widget_data_size(const GuiWidget* widget) {
    if (!widget || widget->type < 0 || widget->type >= GUI_WIDGET_TYPE_COUNT) return 0;
    const int32_t bytes = copied_bytes[widget->type];
    // The marker is negative, so no real size can be mistaken for it.
    if (bytes != HEAD_AND_ITEMS) return bytes;
    // The item count lives in the descriptor, so without one there is nothing to measure. Types of
    // fixed size have returned above and give their size even when the descriptor is null.
    if (!widget->descriptor) return 0;
    if (widget->type == GUI_WIDGET_PIC_TABS) return head_and_items<GuiPicTabsDesc, GuiPicTabsItem>(widget->descriptor);
    // Reached by the second marked type. Another row marked HEAD_AND_ITEMS would also end up here
    // and be measured with these two record types, unless it gets its own test above.
    return head_and_items<GuiPicButtonsDesc, GuiPicButton>(widget->descriptor);
}
