// Integer value and text widgets: types 1 (integer value), 5 (static text), 6 (callback text).
#include "gui/widgets/widget_types.h"

void gui_int_msg(uint8_t, void*) {}
void gui_text_msg(uint8_t, void*) {}
void gui_text_fn_msg(uint8_t, void*) {}
