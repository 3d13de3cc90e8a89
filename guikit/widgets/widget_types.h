// The 42 widget type codes, their descriptor records and the per-type handlers that the
// dispatcher (guikit/widgets/widgets.h) calls.
//
// A descriptor is a static record of the page that declares the control: label, engine
// value, limits, callbacks, and the widget's own run-time state (shown value, countdowns,
// pictures). Field order follows each family's record. Records marked "head only" are
// followed in memory by an item list that every window shares: declare them with
// GuiItems<Head, Item, N> (or head and items in one struct, items right after the head);
// a bound window copies only the head. Types 8 and 25 copy head and items.
//
// Threads: the GUI thread only.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/picture.h"

struct GuiWindow;

enum GuiWidgetType : int32_t {
    GUI_WIDGET_FADER = 0,
    GUI_WIDGET_INT = 1,
    GUI_WIDGET_RADIO = 2,
    GUI_WIDGET_BUTTON = 3,
    GUI_WIDGET_CHOICE = 4,
    GUI_WIDGET_TEXT = 5,
    GUI_WIDGET_TEXT_FN = 6,
    GUI_WIDGET_CANVAS = 7,
    GUI_WIDGET_PIC_TABS = 8,
    GUI_WIDGET_BUTTON_ROW = 9,
    GUI_WIDGET_SUBWINDOW = 10,
    GUI_WIDGET_PICTURE = 11,
    GUI_WIDGET_MSG_FN = 12,
    GUI_WIDGET_COLOUR = 13,
    GUI_WIDGET_SCOPE = 14,
    GUI_WIDGET_KNOB = 15,
    GUI_WIDGET_TOGGLE = 16,
    GUI_WIDGET_XY_PAD = 17,
    GUI_WIDGET_KEY_SELECT = 18,
    GUI_WIDGET_SPINNER = 19,
    GUI_WIDGET_INPUT_FN = 20,
    GUI_WIDGET_TEXT_FIELD = 21,
    GUI_WIDGET_THUMB_GRID = 22,
    GUI_WIDGET_GET_INT = 23,
    GUI_WIDGET_GET_CHOICE = 24,
    GUI_WIDGET_PIC_BUTTONS = 25,
    GUI_WIDGET_DRAG_STRIP = 26,
    GUI_WIDGET_GET_XY_PAD = 27,
    GUI_WIDGET_FN_CHOICE = 28,
    GUI_WIDGET_GET_KNOB = 29,
    GUI_WIDGET_GEN_SOURCE = 30,
    GUI_WIDGET_GET_FADER = 31,
    GUI_WIDGET_NONE = 32,  // no behaviour
    GUI_WIDGET_FMT_INT = 33,
    GUI_WIDGET_INDEX_CHOICE = 34,
    GUI_WIDGET_FLOAT = 35,
    GUI_WIDGET_MENU_BAR = 36,
    GUI_WIDGET_TIMELINE = 37,
    GUI_WIDGET_TIME_EDIT = 38,
    GUI_WIDGET_FADER_PAIR = 39,
    GUI_WIDGET_INT_PAIR = 40,
    GUI_WIDGET_STATE_PAIR = 41,
};
constexpr int32_t GUI_WIDGET_TYPE_COUNT = 42;

using GuiGetter = int32_t (*)();
using GuiSetter = void (*)(int32_t value);
using GuiIndexCallback = void (*)(int32_t index);
using GuiPlainCallback = void (*)();

// A head record followed by its n items, as one declaration.
template <typename Head, typename Item, int N>
struct GuiItems {
    Head head;
    Item items[N];
};
// The items that follow a head record.
template <typename Item, typename Head>
inline Item* gui_items_of(Head* head) {
    static_assert(sizeof(Head) % alignof(Item) == 0, "items must follow the head directly");
    return reinterpret_cast<Item*>(reinterpret_cast<uint8_t*>(head) + sizeof(Head));
}

struct GuiTextItem {  // item text of choices and spinners
    const char* text;
    const char* help;
};
struct GuiPlacedItem {  // item text at a cell offset (radio groups, button rows)
    int32_t x, y;  // cells from the widget's origin
    const char* text;
    const char* help;
};

// ---- type 0: fader ----
struct GuiFaderDesc {
    uint8_t layout;  // bits 0-1: 0 vertical, 1 horizontal, 2 drawn by callback, 3 none; bit 7 display only
    const char* label;
    uint8_t width, height;  // cells
    int32_t min, max;
    int32_t* value;
    int32_t shown;  // declared -1
    const char* help;
    int32_t countdown;
    void (*draw)(GuiFaderDesc* desc);
    Picture picture;
    int32_t glide_target, glide_on, glide_start, glide_from, glide_duration;
    int32_t label_length;
};

// ---- type 1: integer value ----
struct GuiIntDesc {
    const char* label;
    int32_t min, max;
    int32_t* value;
    int32_t shown;  // declared -1
    const char* help;
    int32_t drag_anchor;  // pointer y at the last drag step, -1 none
};

// ---- type 2: radio group (head only; GuiPlacedItem items) ----
struct GuiRadioDesc {
    uint8_t no_mark;
    int32_t count;
    int32_t shown;  // declared -1
    GuiGetter getter;
    GuiIndexCallback callback;
    uint8_t selected_colour;
    uint8_t normal_colour;
};

// ---- type 3: button ----
struct GuiButtonDesc {
    const char* label;
    GuiPlainCallback callback;
    const char* help;
};

// ---- type 4: choice (head only; GuiTextItem items) ----
struct GuiChoiceDesc {
    int32_t count;
    int32_t shown;  // declared -1
    GuiGetter getter;
    GuiSetter setter;
};

// ---- type 5: static text ----
struct GuiTextDesc {
    const char* text;
};

// ---- type 6: callback text ----
constexpr int32_t GUI_TEXT_FN_MAX = 512;
struct GuiTextFnDesc {
    char text[GUI_TEXT_FN_MAX];  // last printed
    const char* (*text_fn)(int32_t user, uint8_t* force);
    int32_t user;
    void (*click)(int32_t user);
    const char* help;
    int32_t shown_length;
};

// ---- type 7: canvas ----
struct GuiCanvasDesc {
    int32_t pixel_countdown;
    void (*pixel_draw)(int32_t x, int32_t y, GuiCanvasDesc* desc);  // GUI pixels
    void (*cell_draw)(int32_t x, int32_t y, GuiCanvasDesc* desc);   // cells
    void (*input)(int32_t x, int32_t y, GuiCanvasDesc* desc);       // GUI pixels
    int32_t cell_countdown;
};

// ---- type 8: picture tabs (head and items copied) ----
struct GuiPicTabsItem {
    int32_t x1, y1, x2, y2;  // inclusive rectangle in the sheet
    const char* help;
};
struct GuiPicTabsDesc {
    int32_t count;
    int32_t x_offset, y_offset;
    const Picture* sheet;
    int32_t shift;
    int32_t selected;
    GuiIndexCallback callback;
    int32_t countdown;  // declared -1
};

// ---- type 9: button row (head only; GuiPlacedItem items) ----
struct GuiButtonRowDesc {
    int32_t count;
    GuiIndexCallback callback;
};

// ---- type 10: sub-window ----
struct GuiSubwindowDesc {
    GuiWindow* window;
};

// ---- type 11: picture ----
struct GuiPictureDesc {
    Picture* picture;
    const char* help;
    void (*input)(GuiPictureDesc* desc);
    void (*refresh)(GuiPictureDesc* desc);
    int32_t countdown;
};

// ---- type 12: message callback ----
struct GuiMsgFnDesc {
    uint8_t mask;  // bit n: message n (draw, refresh, input, hide)
    void (*callback)(int32_t bit);
};

// ---- type 13: colour picker ----
struct GuiColourDesc {
    int32_t *red, *green, *blue;
    int32_t shown;
    const char* help;
    int32_t countdown;
    Picture picture;
    int32_t hue;
    uint8_t drag_mode;
};

// ---- type 14: scope ----
struct GuiScopeDesc {
    int32_t width, height;  // cells
    int32_t* traced;
    int32_t* output;
    int32_t scale;
    const char* help;
    Picture picture;
};

// ---- type 15: knob ----
struct GuiKnobDesc {
    const char* label;
    int32_t min, max;
    int32_t* value;
    int32_t shown;
    const char* help;
    int32_t countdown;
    Picture picture;
};

// ---- type 16: toggle ----
struct GuiToggleDesc {
    uint8_t* flag;
    int32_t shown;  // declared -1
    const char* off_text;
    const char* off_help;
    const char* on_text;
    const char* on_help;
};

// ---- type 17: x/y pad ----
struct GuiXyPadDesc {
    int32_t width, height;  // pixels
    int32_t x_min, x_max, y_min, y_max;
    int32_t x_reset, y_reset;
    int32_t *x_value, *y_value;
    int32_t shown_x, shown_y;
    const char* help;
    void (*background)(GuiXyPadDesc* desc);
    int32_t countdown;
    Picture picture;
};

// ---- type 18: key selector ----
struct GuiKeySelectDesc {
    const char* option0_text;
    const char* option1_text;
    int32_t option0_key, option1_key;
    uint8_t* key;
    const char* help;
    int32_t option;
    int32_t on;
    int32_t shown_key;
    int32_t shown_option;
};

// ---- type 19: spinner (head only; GuiTextItem items) ----
struct GuiSpinnerDesc {
    int32_t count;
    uint8_t* index;
    int32_t shown;  // declared -1
};

// ---- type 20: input callback ----
struct GuiInputFnDesc {
    GuiPlainCallback callback;
    uint8_t capture_keys;
};

// ---- type 21: text field ----
struct GuiTextFieldDesc {
    const char* label;
    char* text;
    int32_t width;
    int32_t max_length;
    int32_t flags;
    GuiPlainCallback done;
    const char* help;
    char* backup;  // freed at release
    uint8_t changed;
    uint8_t label_length;
    uint8_t edit_ended;  // this field's edit ended; its refresh runs `done`
};

// ---- type 22: thumbnail grid ----
struct GuiThumbGridDesc {
    int32_t columns, rows;
    int32_t x_offset, y_offset;
    int32_t (*exists)(int32_t index);
    int32_t cell_width, cell_height;
    void (*draw)(int32_t index, int32_t exists, int32_t x, int32_t y, int32_t state);
    void (*click)(int32_t index, int32_t part, int32_t button);
    int32_t (*hit)(int32_t index, int32_t x, int32_t y);
    const char* help;
    int32_t hovered;
    int32_t previous;
    int32_t countdown;
};

// ---- type 23: getter integer ----
struct GuiGetIntDesc {
    const char* label;
    int32_t min, max;
    GuiGetter getter;
    GuiSetter setter;
    int32_t shown;
    const char* help;
};

// ---- type 24: getter choice (head only; GuiTextItem items) ----
struct GuiGetChoiceDesc {
    int32_t count;
    GuiGetter getter;
    GuiSetter setter;
    int32_t shown;
};

// ---- type 25: picture buttons (head and items copied) ----
struct GuiPicButton {
    int32_t source_x, source_y;
    int32_t width, height;
    int32_t dest_x, dest_y;  // dest_x -1: at the source position
    const char* help;
    int32_t shown_state;
    int32_t countdown;
};
struct GuiPicButtonsDesc {
    int32_t count;
    int32_t x_offset, y_offset;
    const Picture* sheet;
    int32_t state_stride;
    int32_t hovered;
    int32_t* selected;
    int32_t (*is_selected)(int32_t index);
    GuiIndexCallback select;
};

// ---- type 26: drag strip ----
struct GuiDragStripDesc {
    int32_t unused;
    int32_t width;
    int32_t (*position)(int32_t width);
    void (*move)(int32_t x, int32_t width);
    void (*draw)(int32_t x, int32_t y);
    int32_t (*grab)(int32_t x, int32_t zero);
    int32_t (*jump)();
    const char* help;
    int32_t held_x;
    int32_t dragging;
    int32_t drag_anchor;
};

// ---- type 27: getter x/y pad ----
struct GuiGetXyPadDesc {
    int32_t width, height;
    int32_t x_min, x_max, y_min, y_max;
    int32_t x_reset, y_reset;
    void (*read)(GuiGetXyPadDesc* desc);
    void (*write)(GuiGetXyPadDesc* desc);
    const char* help;
    void (*background)(GuiGetXyPadDesc* desc);
    int32_t countdown;
    Picture picture;
    int32_t x, y;
    int32_t shown_x, shown_y;
};

// ---- type 28: label-function choice ----
struct GuiFnChoiceDesc {
    int32_t count;
    uint8_t* index;
    int32_t shown;
    const char* (*text)(int32_t index);
    GuiGetter getter;
    GuiSetter setter;
};

// ---- type 29: getter knob ----
struct GuiGetKnobDesc {
    const char* label;
    int32_t min, max;
    GuiGetter getter;
    GuiSetter setter;
    int32_t shown;
    const char* help;
    int32_t countdown;
    Picture picture;
};

// ---- type 30: generator source selector ----
struct GuiGenSourceDesc {
    int32_t own_a, own_b;
    uint8_t* source;
    const char* help;
    int32_t row;
    int32_t on;
    int32_t shown_code;
    int32_t shown_row;
};

// ---- type 31: getter fader ----
struct GuiGetFaderDesc {
    uint8_t layout;
    const char* label;
    uint8_t width, height;
    int32_t min, max;
    GuiGetter getter;
    GuiSetter setter;
    int32_t shown;
    const char* help;
    int32_t countdown;
    void (*draw)(GuiGetFaderDesc* desc);
    Picture picture;
};

// ---- type 33: formatted integer ----
struct GuiFmtIntDesc {
    const char* format;
    int32_t min, max;
    int32_t width;  // cells that react to the pointer
    int32_t* value;
    int32_t shown;
    const char* help;
    int32_t drag_anchor;
};

// ---- type 34: index choice ----
constexpr int32_t GUI_INDEX_CHOICE_MAX = 32;
struct GuiIndexChoiceDesc {
    int32_t count;  // at most GUI_INDEX_CHOICE_MAX
    uint8_t* index;
    int32_t shown;
    const char* const* entries[GUI_INDEX_CHOICE_MAX];  // each record begins with its text
};

// ---- type 35: float value ----
struct GuiFloatDesc {
    const char* label;
    float min, max;
    float step;
    float* value;
    float shown;  // declared -1.0
    const char* help;
    int32_t integer_width;
    int32_t decimals;
};

// ---- type 36: menu bar (head only; the header list follows) ----
struct GuiMenuItem {
    const char* label;  // "-..." is a separator; null ends the list
    const char* id;
};
struct GuiMenuHeader {
    const char* label;
    const char* id;
    const char* parent_id;
    const char* help;
    int32_t selected;
    GuiMenuItem* items;
};
struct GuiMenuBarDesc {
    GuiMenuHeader* open;
    GuiMenuHeader* shown;
    uint8_t dirty;
    uint8_t vertical;
};

// ---- type 37: timeline view ----
struct GuiTimelineItem {
    int32_t id;
    int32_t time;  // ms
    const Picture* picture;
};
struct GuiTimelineDesc {
    int32_t width, height;  // cells
    int32_t unused;
    int32_t* length;
    int32_t* zoom;
    int32_t* scroll;
    int32_t (*count)();
    void (*item)(int32_t index, GuiTimelineItem* item);
    void (*move)(int32_t id, int32_t time);
    void (*overlay)(GuiTimelineItem* item, int32_t x, int32_t y);
    void (*click)(GuiTimelineItem* item);
    const char* help;
    int32_t countdown;
    int32_t shown_zoom, shown_scroll;
    int32_t hovered, hovered_x, hovered_time;
    int32_t drag_anchor;
    Picture label_picture;
};

// ---- type 38: time edit ----
struct GuiTimeEditDesc {
    int32_t* value;  // ms
    const char* suffix;
    int32_t min, max;  // -1 none
    int32_t short_form;
    GuiPlainCallback changed;
    const char* help;
    int32_t shown;
    int32_t hours, minutes, seconds, milliseconds;
};

// ---- type 39: fader pair; 40: integer pair; 41: state pair ----
struct GuiFaderPairDesc {
    GuiFaderDesc* first;
    GuiFaderDesc* second;
    int32_t* selector;
    int32_t shown_selector;
};
struct GuiIntPairDesc {
    GuiIntDesc* first;
    GuiIntDesc* second;
    int32_t* selector;
    int32_t shown_selector;
};
struct GuiStatePairDesc {
    GuiChoiceDesc* first;
    GuiChoiceDesc* second;
    int32_t selector;
};

// ---- the tag of each descriptor type ----
// gui_widget_tag(descriptor) is the type code a descriptor's own type stands for, so a page
// that adds a widget names only the descriptor (gui_window_add, GuiRow) and a descriptor of
// the wrong kind does not compile. A head declared with its items (GuiItems) is its head's kind.
// Type 32 has no descriptor and no tag.
constexpr GuiWidgetType gui_widget_tag(const GuiFaderDesc*) { return GUI_WIDGET_FADER; }
constexpr GuiWidgetType gui_widget_tag(const GuiIntDesc*) { return GUI_WIDGET_INT; }
constexpr GuiWidgetType gui_widget_tag(const GuiRadioDesc*) { return GUI_WIDGET_RADIO; }
constexpr GuiWidgetType gui_widget_tag(const GuiButtonDesc*) { return GUI_WIDGET_BUTTON; }
constexpr GuiWidgetType gui_widget_tag(const GuiChoiceDesc*) { return GUI_WIDGET_CHOICE; }
constexpr GuiWidgetType gui_widget_tag(const GuiTextDesc*) { return GUI_WIDGET_TEXT; }
constexpr GuiWidgetType gui_widget_tag(const GuiTextFnDesc*) { return GUI_WIDGET_TEXT_FN; }
constexpr GuiWidgetType gui_widget_tag(const GuiCanvasDesc*) { return GUI_WIDGET_CANVAS; }
constexpr GuiWidgetType gui_widget_tag(const GuiPicTabsDesc*) { return GUI_WIDGET_PIC_TABS; }
constexpr GuiWidgetType gui_widget_tag(const GuiButtonRowDesc*) { return GUI_WIDGET_BUTTON_ROW; }
constexpr GuiWidgetType gui_widget_tag(const GuiSubwindowDesc*) { return GUI_WIDGET_SUBWINDOW; }
constexpr GuiWidgetType gui_widget_tag(const GuiPictureDesc*) { return GUI_WIDGET_PICTURE; }
constexpr GuiWidgetType gui_widget_tag(const GuiMsgFnDesc*) { return GUI_WIDGET_MSG_FN; }
constexpr GuiWidgetType gui_widget_tag(const GuiColourDesc*) { return GUI_WIDGET_COLOUR; }
constexpr GuiWidgetType gui_widget_tag(const GuiScopeDesc*) { return GUI_WIDGET_SCOPE; }
constexpr GuiWidgetType gui_widget_tag(const GuiKnobDesc*) { return GUI_WIDGET_KNOB; }
constexpr GuiWidgetType gui_widget_tag(const GuiToggleDesc*) { return GUI_WIDGET_TOGGLE; }
constexpr GuiWidgetType gui_widget_tag(const GuiXyPadDesc*) { return GUI_WIDGET_XY_PAD; }
constexpr GuiWidgetType gui_widget_tag(const GuiKeySelectDesc*) { return GUI_WIDGET_KEY_SELECT; }
constexpr GuiWidgetType gui_widget_tag(const GuiSpinnerDesc*) { return GUI_WIDGET_SPINNER; }
constexpr GuiWidgetType gui_widget_tag(const GuiInputFnDesc*) { return GUI_WIDGET_INPUT_FN; }
constexpr GuiWidgetType gui_widget_tag(const GuiTextFieldDesc*) { return GUI_WIDGET_TEXT_FIELD; }
constexpr GuiWidgetType gui_widget_tag(const GuiThumbGridDesc*) { return GUI_WIDGET_THUMB_GRID; }
constexpr GuiWidgetType gui_widget_tag(const GuiGetIntDesc*) { return GUI_WIDGET_GET_INT; }
constexpr GuiWidgetType gui_widget_tag(const GuiGetChoiceDesc*) { return GUI_WIDGET_GET_CHOICE; }
constexpr GuiWidgetType gui_widget_tag(const GuiPicButtonsDesc*) { return GUI_WIDGET_PIC_BUTTONS; }
constexpr GuiWidgetType gui_widget_tag(const GuiDragStripDesc*) { return GUI_WIDGET_DRAG_STRIP; }
constexpr GuiWidgetType gui_widget_tag(const GuiGetXyPadDesc*) { return GUI_WIDGET_GET_XY_PAD; }
constexpr GuiWidgetType gui_widget_tag(const GuiFnChoiceDesc*) { return GUI_WIDGET_FN_CHOICE; }
constexpr GuiWidgetType gui_widget_tag(const GuiGetKnobDesc*) { return GUI_WIDGET_GET_KNOB; }
constexpr GuiWidgetType gui_widget_tag(const GuiGenSourceDesc*) { return GUI_WIDGET_GEN_SOURCE; }
constexpr GuiWidgetType gui_widget_tag(const GuiGetFaderDesc*) { return GUI_WIDGET_GET_FADER; }
constexpr GuiWidgetType gui_widget_tag(const GuiFmtIntDesc*) { return GUI_WIDGET_FMT_INT; }
constexpr GuiWidgetType gui_widget_tag(const GuiIndexChoiceDesc*) { return GUI_WIDGET_INDEX_CHOICE; }
constexpr GuiWidgetType gui_widget_tag(const GuiFloatDesc*) { return GUI_WIDGET_FLOAT; }
constexpr GuiWidgetType gui_widget_tag(const GuiMenuBarDesc*) { return GUI_WIDGET_MENU_BAR; }
constexpr GuiWidgetType gui_widget_tag(const GuiTimelineDesc*) { return GUI_WIDGET_TIMELINE; }
constexpr GuiWidgetType gui_widget_tag(const GuiTimeEditDesc*) { return GUI_WIDGET_TIME_EDIT; }
constexpr GuiWidgetType gui_widget_tag(const GuiFaderPairDesc*) { return GUI_WIDGET_FADER_PAIR; }
constexpr GuiWidgetType gui_widget_tag(const GuiIntPairDesc*) { return GUI_WIDGET_INT_PAIR; }
constexpr GuiWidgetType gui_widget_tag(const GuiStatePairDesc*) { return GUI_WIDGET_STATE_PAIR; }
template <typename Head, typename Item, int N>
constexpr GuiWidgetType gui_widget_tag(const GuiItems<Head, Item, N>*) {
    return gui_widget_tag(static_cast<const Head*>(nullptr));
}
// The record the widget node points at: the descriptor itself, or a GuiItems' head.
template <typename Desc>
constexpr void* gui_widget_record(Desc* descriptor) {
    return descriptor;
}
template <typename Head, typename Item, int N>
constexpr void* gui_widget_record(GuiItems<Head, Item, N>* items) {
    return &items->head;
}

// ---- handlers: (message, descriptor), one per type ----
using GuiWidgetHandler = void (*)(uint8_t message, void* descriptor);

// Integer value and text widgets (guikit/widgets/value_text.cpp).
void gui_int_msg(uint8_t message, void* descriptor);      // type 1
void gui_text_msg(uint8_t message, void* descriptor);     // type 5
void gui_text_fn_msg(uint8_t message, void* descriptor);  // type 6
// Button, toggle and choice widgets (guikit/widgets/buttons.cpp).
void gui_radio_msg(uint8_t message, void* descriptor);       // type 2
void gui_button_msg(uint8_t message, void* descriptor);      // type 3
void gui_choice_msg(uint8_t message, void* descriptor);      // type 4
void gui_button_row_msg(uint8_t message, void* descriptor);  // type 9
void gui_toggle_msg(uint8_t message, void* descriptor);      // type 16
void gui_key_select_msg(uint8_t message, void* descriptor);  // type 18
void gui_spinner_msg(uint8_t message, void* descriptor);     // type 19
// Picture, canvas, callback and sub-window widgets (guikit/widgets/picture.cpp).
void gui_canvas_msg(uint8_t message, void* descriptor);     // type 7
void gui_pic_tabs_msg(uint8_t message, void* descriptor);   // type 8
void gui_subwindow_msg(uint8_t message, void* descriptor);  // type 10
void gui_picture_msg(uint8_t message, void* descriptor);    // type 11
void gui_msg_fn_msg(uint8_t message, void* descriptor);     // type 12
void gui_input_fn_msg(uint8_t message, void* descriptor);   // type 20
// Types of the later widget families: no behaviour yet (guikit/widgets/later_types.cpp).
void gui_fader_msg(uint8_t message, void* descriptor);         // type 0
void gui_colour_msg(uint8_t message, void* descriptor);        // type 13
void gui_scope_msg(uint8_t message, void* descriptor);         // type 14
void gui_knob_msg(uint8_t message, void* descriptor);          // type 15
void gui_xy_pad_msg(uint8_t message, void* descriptor);        // type 17
void gui_text_field_msg(uint8_t message, void* descriptor);    // type 21
void gui_thumb_grid_msg(uint8_t message, void* descriptor);    // type 22
void gui_get_int_msg(uint8_t message, void* descriptor);       // type 23
void gui_get_choice_msg(uint8_t message, void* descriptor);    // type 24
void gui_pic_buttons_msg(uint8_t message, void* descriptor);   // type 25
void gui_drag_strip_msg(uint8_t message, void* descriptor);    // type 26
void gui_get_xy_pad_msg(uint8_t message, void* descriptor);    // type 27
void gui_fn_choice_msg(uint8_t message, void* descriptor);     // type 28
void gui_get_knob_msg(uint8_t message, void* descriptor);      // type 29
void gui_gen_source_msg(uint8_t message, void* descriptor);    // type 30
void gui_get_fader_msg(uint8_t message, void* descriptor);     // type 31
void gui_none_msg(uint8_t message, void* descriptor);          // type 32
void gui_fmt_int_msg(uint8_t message, void* descriptor);       // type 33
void gui_index_choice_msg(uint8_t message, void* descriptor);  // type 34
void gui_float_msg(uint8_t message, void* descriptor);         // type 35
void gui_menu_bar_msg(uint8_t message, void* descriptor);      // type 36
void gui_timeline_msg(uint8_t message, void* descriptor);      // type 37
void gui_time_edit_msg(uint8_t message, void* descriptor);     // type 38
void gui_fader_pair_msg(uint8_t message, void* descriptor);    // type 39
void gui_int_pair_msg(uint8_t message, void* descriptor);      // type 40
void gui_state_pair_msg(uint8_t message, void* descriptor);    // type 41
