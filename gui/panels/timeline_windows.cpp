// The timeline windows.
#include "gui/panels/timeline_windows.h"

#include <cstdlib>

#include "control/timeline.h"
#include "core/gui_shared.h"
#include "core/timing.h"
#include "data/picture.h"
#include "gfx/target.h"
#include "gui/panels/presets_window.h"
#include "guikit/core/frame.h"
#include "guikit/core/window.h"
#include "guikit/widgets/time_timeline.h"
#include "guikit/widgets/widget_types.h"

// Builds the cue editor and joins its widgets to the timeline's state. Most widgets hold pointers
// to shared numbers or small adapter functions, so an edit lands in timeline_state, the cursor, or
// the zoom and scroll values directly, and view_touch then has the cue view drawn again. The view
// fetches cues through timeline_entry_info and calls timeline_mark_selected while drawing, which
// also refreshes the time shown in the preset editor. Selecting and deleting cues enable or
// disable the sub-window widget that holds that editor. gui_timeline_build must run first, since
// the descriptors are empty until then.
GuiWindow timeline_window, timeline_preset_window;
GuiWindow* timeline_preset_window_ptr = nullptr;
int32_t timeline_zoom = 16;
int32_t timeline_scroll = 0;
int32_t timeline_duration = 300000;
Picture timeline_pic_header, timeline_pic_marks, timeline_pic_buttons;

namespace {
constexpr int32_t MARK_WIDTH = 1552;  // the view's 194 cells
constexpr int32_t MARK_HIT = 4;       // pixels either side of a marker that grab it
const uint8_t SELECTED_MARK[3] = {255, 255, 255};  // without the presets panel's mark picture
constexpr uint32_t SELECTED_MARK_KEY = 0x808080;

// Stays empty; it only gives timeline_entry_info something non-null to point at when the no-icon
// picture is not loaded either.
Picture default_thumbnail;  // an entry without a thumbnail of its own
// Compared with timeline_state.selected on a refresh, so that a changed selection costs one redraw
// request and an unchanged one none.
int32_t marked = -1;        // the cue whose mark the view shows

// TIMELINE
GuiCanvasDesc frame_desc{};
GuiMsgFnDesc follow_desc{};
GuiItems<GuiPicButtonsDesc, GuiPicButton, 4> transport{};
GuiItems<GuiChoiceDesc, GuiTextItem, 2> music_switch{};
GuiToggleDesc loop_toggle{};
GuiTimeEditDesc loop_start_field{}, loop_end_field{}, cursor_field{}, duration_field{};
GuiSubwindowDesc preset_sub{};
GuiTimelineDesc view{};
GuiDragStripDesc loop_start_mark{}, loop_end_mark{}, cursor_mark{};
GuiFaderDesc scale_fader{}, position_fader{};
GuiButtonDesc save_button{};
// TIMELINE PRESET
GuiItems<GuiButtonRowDesc, GuiPlacedItem, 2> step_buttons{};
GuiIntDesc index_value{};
GuiTimeEditDesc preset_time{}, xfade_time{};
GuiItems<GuiChoiceDesc, GuiTextItem, 2> xfade_switch{}, active_switch{};
GuiItems<GuiGetChoiceDesc, GuiTextItem, 8> xfade_type{};
GuiGetIntDesc param_value{};
GuiButtonDesc delete_button{};

// Declared ahead because the marker callbacks need it before its definition at the end of this
// namespace.
void view_touch();

void frame_draw(int32_t x, int32_t y, GuiCanvasDesc*) {
    if (timeline_pic_header.pixels) tgt_pic_any(0, 0, &timeline_pic_header);
    (void)x;
    (void)y;
}

// The selection also moves by the preset editor's steps, hotkeys and deletes: the mark follows.
void follow(int32_t bit) {
    // The callback gets a message as a bit, not as a number, hence the shift.
    if (bit != 1 << GUI_MSG_REFRESH) return;
    timeline_follow_time();
    if (timeline_state.selected != marked) {
        marked = timeline_state.selected;
        view_touch();
    }
}

// Converts a time to a pixel within the part of the timeline the view shows now, taking start and
// span from the view itself. Markers therefore follow zooming and scrolling without any state of
// their own. from_px is the way back and must use the same start, span and width, or a dragged
// marker would not stay under the mouse.
int32_t to_px(int32_t time, int32_t width) {
    return timeline_time_to_x(time, gui_timeline_start(&view), gui_timeline_span(&view), width);
}
int32_t from_px(int32_t x, int32_t width) {
    return timeline_x_to_time(x, gui_timeline_start(&view), gui_timeline_span(&view), width);
}
// The three markers lie side by side in one picture: sx is the first column of the marker, w its
// width, and centre the column within it that falls on the time. Without the picture nothing is
// drawn, yet the markers can still be dragged, since near_mark does not depend on it.
void mark(int32_t x, int32_t y, int32_t sx, int32_t w, int32_t centre) {
    if (timeline_pic_marks.pixels) tgt_pic_key(x - centre, y, w, timeline_pic_marks.height, &timeline_pic_marks, sx, 0, 0);
}
// A marker at pixel 100 is grabbed from 96 to 104, both included.
int32_t near_mark(int32_t held_x, int32_t) { return std::abs(gui_mouse_x - held_x) <= MARK_HIT ? 1 : 0; }

int32_t loop_start_pos(int32_t width) { return to_px(timeline_state.loop_start, width); }
void loop_start_move(int32_t x, int32_t width) {
    timeline_state.loop_start = from_px(x, width);
    view_touch();
}
// Centre 0 puts the left edge of this marker on the loop's start, while loop_end_draw uses 5, the
// last of its 6 columns, so its right edge is on the loop's end.
void loop_start_draw(int32_t x, int32_t y) { mark(x, y, 9, 6, 0); }
int32_t loop_end_pos(int32_t width) { return to_px(timeline_state.loop_end, width); }
void loop_end_move(int32_t x, int32_t width) {
    timeline_state.loop_end = from_px(x, width);
    view_touch();
}
void loop_end_draw(int32_t x, int32_t y) { mark(x, y, 15, 6, 5); }
int32_t cursor_pos(int32_t width) { return to_px(timeline_cursor, width); }
void cursor_move(int32_t x, int32_t width) {
    timeline_cursor = from_px(x, width);
    view_touch();
}
// Column 4 is the middle of the cursor's 9 columns.
void cursor_draw(int32_t x, int32_t y) { mark(x, y, 0, 9, 4); }
// A click on the ruler (the view's top row of cells) moves the cursor there.
int32_t ruler_hit() { return gui_mouse_y >= 0 && gui_mouse_y < 8 ? 1 : 0; }

// The button acts first; the redraw request afterwards covers whatever it changed, such as the
// cursor.
void transport_click(int32_t index) {
    timeline_button(index);
    view_touch();
}
int32_t transport_lit(int32_t index) { return timeline_button_lit(index) ? 1 : 0; }

int32_t music_get() { return timeline_music(); }
void music_set(int32_t on) { timeline_set_music(uint8_t(on)); }
void step(int32_t index) {
    // Button 1 passes true and button 0 false. With an empty list there is nothing to step to, so
    // the call is left out.
    if (timeline_entry_count() > 0) timeline_select_step(index == 1);
}
int32_t xfade_get() { return timeline_selected_xfade(); }
void xfade_set(int32_t on) { timeline_set_selected_xfade(uint8_t(on)); }
int32_t type_get() { return timeline_selected_type(); }
void type_set(int32_t type) { timeline_set_selected_type(uint8_t(type)); }
int32_t param_get() { return timeline_selected_param(); }
void param_set(int32_t value) { timeline_set_selected_param(value); }
int32_t active_get() { return timeline_selected_active(); }
void active_set(int32_t on) { timeline_set_selected_active(uint8_t(on)); }
void save() { timeline_save_list(); }

// The field edits *value in place and then runs `changed`. For the loop, cursor and duration
// fields that is only a redraw of the view; the preset editor's fields pass a function that
// applies the edited copy to the selected cue.
GuiTimeEditDesc time_field(int32_t* value, const char* suffix, int32_t lo, int32_t hi, int32_t short_form,
                           GuiPlainCallback changed) {
    GuiTimeEditDesc d{};
    d.value = value;
    d.suffix = suffix;
    d.min = lo;
    d.max = hi;
    d.short_form = short_form;
    d.changed = changed;
    d.help = "^HELP^";
    d.shown = -1;
    return d;
}
// Item 0 is the off text and item 1 the on text, so the getter's 0 or 1 is directly the index of
// the item, and the setter receives that same index.
void two_state(GuiItems<GuiChoiceDesc, GuiTextItem, 2>& d, const char* off, const char* on, GuiGetter get,
               GuiSetter set, const char* help) {
    d.head = GuiChoiceDesc{2, -1, get, set};
    d.items[0] = GuiTextItem{off, help};
    d.items[1] = GuiTextItem{on, help};
}
// The strips differ only in their callbacks. `jump` is null for the two loop markers, which leaves
// the ruler click to the cursor alone.
GuiDragStripDesc strip(int32_t (*position)(int32_t), void (*move)(int32_t, int32_t), void (*draw)(int32_t, int32_t),
                       int32_t (*jump)()) {
    GuiDragStripDesc d{};
    d.width = MARK_WIDTH;
    d.position = position;
    d.move = move;
    d.draw = draw;
    d.grab = near_mark;
    d.jump = jump;
    d.help = "^HELP^";
    return d;
}
GuiFaderDesc fader(const char* label, uint8_t width, int32_t lo, int32_t hi, int32_t* value) {
    GuiFaderDesc d{};
    d.layout = 1;
    d.label = label;
    d.width = width;
    d.height = 1;
    d.min = lo;
    d.max = hi;
    d.value = value;
    d.shown = -1;
    d.help = "^HELP^";
    return d;
}

// The view draws again (a marker or a time changed).
void view_touch() { view.countdown = gui_redraw_count; }

}  // namespace

void timeline_entry_info(int32_t index, GuiTimelineItem* out) {
    out->id = index;
    out->time = index >= 0 && index < timeline_count ? timeline_entries[index].time : 0;
    const Picture* thumb = index >= 0 && index < timeline_count ? timeline_entries[index].thumbnail : nullptr;
    // Without a thumbnail of its own a cue shows the presets panel's no-icon picture, so it can
    // be seen and clicked.
    if (thumb && thumb->pixels)
        out->picture = thumb;
    else
        out->picture = presets_pic_noicon.pixels ? &presets_pic_noicon : &default_thumbnail;
}

void timeline_mark_selected(GuiTimelineItem* item, int32_t x, int32_t y) {
    // The view may offer any cue here, so others than the selected one are turned away before
    // anything is drawn or copied.
    if (!item || item->id != timeline_state.selected) return;
    // The colour-key draw is used only for a loaded colour picture; otherwise a 3 x 3 rectangle
    // marks the cue.
    if (presets_pic_mark.pixels && presets_pic_mark.kind == PICTURE_COLOR)
        tgt_pic_key(x, y, -1, -1, &presets_pic_mark, 0, 0, SELECTED_MARK_KEY);
    else
        tgt_rect(x, y, 3, 3, SELECTED_MARK);
    // The preset editor's time field is bound to this copy, so it follows a cue being dragged in
    // the view. The copy is renewed only when the view draws the selected cue, which is one more
    // reason why follow() must request a redraw when the selection moves.
    timeline_state.selected_time = item->time;
}

void timeline_entry_select(GuiTimelineItem* item) {
    if (!item) return;
    // The selection is checked again afterwards, because the editor may only open if a cue is
    // really selected.
    timeline_select_entry(item->id);
    if (timeline_state.selected >= 0) gui_widget_enable(&timeline_window, &preset_sub);
}

void timeline_entry_delete() {
    timeline_delete_selected();
    // The editor stays open if the timeline has selected another cue after the delete.
    if (timeline_state.selected < 0) gui_widget_disable(&timeline_window, &preset_sub);
}

// Looks the widget up by its descriptor's address. Before the build the list is empty and the
// answer is false.
bool timeline_preset_shown() {
    for (GuiWidget* w = timeline_window.widgets; w; w = w->next)
        if (w->descriptor == &preset_sub) return w->enabled != 0;
    return false;
}

void gui_timeline_build() {
    // Both start at -1, so the first refresh sees no change of selection.
    timeline_state.selected = -1;
    marked = -1;
    // A picture that fails to load is replaced by an empty one; the drawing code tests `pixels`
    // and leaves it out.
    if (load_picture("velmora\\gui\\tml.tga", timeline_pic_header, -1, -1) != 0) timeline_pic_header = Picture{};
    if (load_picture("velmora\\gui\\tml_cur.tga", timeline_pic_marks, -1, -1) != 0) timeline_pic_marks = Picture{};
    if (load_picture("velmora\\gui\\tml_buttons.tga", timeline_pic_buttons, -1, -1) != 0)
        timeline_pic_buttons = Picture{};

    frame_desc = GuiCanvasDesc{};
    frame_desc.pixel_draw = frame_draw;
    // The mask is one byte wide, so the message number has to be below 8.
    follow_desc = GuiMsgFnDesc{uint8_t(1u << GUI_MSG_REFRESH), follow};
    transport.head = GuiPicButtonsDesc{4, 0, 0, &timeline_pic_buttons, 11, -1, nullptr, transport_lit, transport_click};
    // The buttons are 11 pixels square and sit 11 apart both on screen and in the picture: button
    // 2 is at 22 in each. The index i is what transport_click and transport_lit receive.
    for (int32_t i = 0; i < 4; ++i) transport.items[i] = GuiPicButton{11 * i, 0, 11, 11, 11 * i, 0, "^HELP^", -1, 0};
    two_state(music_switch, "~14~~166~#05#~160~~161~", "~14~~166~#01#~162~~163~", music_get, music_set, "^HELP^");
    loop_toggle = GuiToggleDesc{&timeline_state.loop, -1, "loop~166~#05#~160~~161~", "^HELP^",
                                "loop~166~#01#~162~~163~", "^HELP^"};
    loop_start_field = time_field(&timeline_state.loop_start, "-", -1, -1, 0, view_touch);
    loop_end_field = time_field(&timeline_state.loop_end, "", -1, -1, 0, view_touch);
    preset_sub = GuiSubwindowDesc{&timeline_preset_window};
    view = GuiTimelineDesc{};
    view.width = 194;
    view.height = 8;
    // The view reads length, zoom and scroll through pointers, the same variables the duration
    // field and the two faders write, so there is no copy to keep in step.
    view.length = &timeline_duration;
    view.zoom = &timeline_zoom;
    view.scroll = &timeline_scroll;
    view.count = timeline_entry_count;
    view.item = timeline_entry_info;
    view.move = timeline_entry_set_time;
    view.overlay = timeline_mark_selected;
    view.click = timeline_entry_select;
    view.help = "^desc^";
    loop_start_mark = strip(loop_start_pos, loop_start_move, loop_start_draw, nullptr);
    loop_end_mark = strip(loop_end_pos, loop_end_move, loop_end_draw, nullptr);
    cursor_mark = strip(cursor_pos, cursor_move, cursor_draw, ruler_hit);
    cursor_field = time_field(&timeline_cursor, " CURSOR", -1, -1, 0, view_touch);
    duration_field = time_field(&timeline_duration, " DURATION", -1, -1, 0, view_touch);
    scale_fader = fader("scale ", 8, 16, 1000, &timeline_zoom);
    position_fader = fader("position ", 64, 0, 2048, &timeline_scroll);
    save_button = GuiButtonDesc{"#09#~175~save~134~", save, "^HELP^"};

    step_buttons.head = GuiButtonRowDesc{2, step};
    step_buttons.items[0] = GuiPlacedItem{0, 0, "#0a#~17~", ""};
    step_buttons.items[1] = GuiPlacedItem{2, 0, "#0a#~16~", ""};
    // Bound to the selection itself, so a number entered here reaches the view's mark through
    // follow().
    index_value = GuiIntDesc{"#02#~169~~170~item", 0, 999, &timeline_state.selected, -1, "^HELP^", -1};
    // Edits the copy in selected_time; timeline_apply_selected_time then passes it on.
    preset_time = time_field(&timeline_state.selected_time, "~169~~170~PRESET", -1, -1, 0, timeline_apply_selected_time);
    two_state(xfade_switch, "#02#xfade~166~#05#~160~~161~", "#02#xfade~166~#01#~162~~163~", xfade_get, xfade_set,
              "^HELP^");
    xfade_time = time_field(&timeline_state.selected_xfade_time, "#02#~169~~170~time", 0, 59999, 1,
                            timeline_apply_selected_xfade_time);
    xfade_type.head = GuiGetChoiceDesc{8, type_get, type_set, -1};
    // The position in this list is the type number type_get and type_set exchange, so the order is
    // part of the meaning and not just of the display.
    static const char* const types[8] = {"cross ", "addsat", " blow ", "shift ", "block ", "motion", "adsblr", "banner"};
    for (int32_t i = 0; i < 8; ++i) xfade_type.items[i] = GuiTextItem{types[i], "^HELP^"};
    param_value = GuiGetIntDesc{"#02#~169~~170~param", 0, 999, param_get, param_set, -1, "^HELP^"};
    delete_button = GuiButtonDesc{"#09#~175~delete~134~", timeline_entry_delete, "^HELP^"};
    two_state(active_switch, "active~166~#05#~160~~161~", "active~166~#01#~162~~163~", active_get, active_set, "");

    // The view and the three marker strips share the place (1, 4) and the width of 1552 pixels.
    // The pixel positions from to_px fit the cues only while that stays so.
    const GuiRow main_rows[] = {
        {0, 0, &frame_desc},
        {0, 0, &follow_desc},
        {1, 2, &transport.head},
        {8, 2, &music_switch.head},
        {13, 2, &loop_toggle},
        {21, 2, &loop_start_field},
        {34, 2, &loop_end_field},
        {64, 2, &preset_sub},
        {1, 4, &view},
        {1, 4, &loop_start_mark},
        {1, 4, &loop_end_mark},
        {1, 4, &cursor_mark},
        {174, 2, &cursor_field},
        {174, 14, &duration_field},
        {7, 14, &scale_fader},
        {25, 14, &position_fader},
        {128, 14, &save_button},
    };
    const GuiRow preset_rows[] = {
        {0, 0, &step_buttons.head},
        {4, 0, &index_value},
        {14, 0, &preset_time},
        {35, 0, &xfade_switch.head},
        {44, 0, &xfade_time},
        {57, 0, &xfade_type.head},
        {68, 0, &param_value},
        {79, 0, &delete_button},
        {88, 0, &active_switch.head},
    };
    gui_window_init(&timeline_window, "TIMELINE", 0, 96, 196, 16);
    gui_window_init(&timeline_preset_window, "TIMELINE PRESET", 0, 0, 64, 1);
    gui_window_add_rows(&timeline_window, main_rows);
    gui_window_add_rows(&timeline_preset_window, preset_rows);
    gui_window_register(&timeline_window);
    gui_window_prepare(&timeline_window);
    gui_window_prepare(&timeline_preset_window);
    timeline_preset_window_ptr = &timeline_preset_window;
    // The widget can be found only after the rows were added, and switching it off before the
    // window is shown keeps the preset editor out of the first picture.
    gui_widget_disable(&timeline_window, &preset_sub);
    gui_window_show(&timeline_window);
    // Put back here as well, so that a second build starts from the same zoom, length and loop end
    // whatever was edited before.
    timeline_zoom = 16;
    timeline_duration = 300000;
    timeline_state.loop_end = 60000;
}

void timeline_windows_reset_for_test() {
    // Only the pictures loaded by this panel are freed; the no-icon and mark pictures belong to
    // the presets panel.
    for (Picture* p : {&timeline_pic_header, &timeline_pic_marks, &timeline_pic_buttons}) free_picture(*p);
    timeline_preset_window_ptr = nullptr;
    timeline_zoom = 16;
    timeline_scroll = 0;
    timeline_duration = 300000;
}
