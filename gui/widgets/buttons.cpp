// Button, toggle and choice widgets: types 2 (radio), 3 (button), 4 (choice), 9 (button
// row), 16 (toggle), 18 (key selector), 19 (spinner).
#include "gui/widgets/widget_types.h"

void gui_radio_msg(uint8_t, void*) {}
void gui_button_msg(uint8_t, void*) {}
void gui_choice_msg(uint8_t, void*) {}
void gui_button_row_msg(uint8_t, void*) {}
void gui_toggle_msg(uint8_t, void*) {}
void gui_key_select_msg(uint8_t, void*) {}
void gui_spinner_msg(uint8_t, void*) {}
