// Picture, canvas, callback and sub-window widgets: types 7 (canvas), 8 (picture tabs),
// 10 (sub-window), 11 (picture), 12 (message callback), 20 (input callback).
#include "gui/widgets/widget_types.h"

void gui_canvas_msg(uint8_t, void*) {}
void gui_pic_tabs_msg(uint8_t, void*) {}
void gui_subwindow_msg(uint8_t, void*) {}
void gui_picture_msg(uint8_t, void*) {}
void gui_msg_fn_msg(uint8_t, void*) {}
void gui_input_fn_msg(uint8_t, void*) {}
