// Widget types whose families come later: they receive their messages and do nothing yet,
// so pages that declare them already build, bind and route.
#include "gui/widgets/widget_types.h"

void gui_fader_msg(uint8_t, void*) {}
void gui_colour_msg(uint8_t, void*) {}
void gui_scope_msg(uint8_t, void*) {}
void gui_knob_msg(uint8_t, void*) {}
void gui_xy_pad_msg(uint8_t, void*) {}
void gui_text_field_msg(uint8_t, void*) {}
void gui_thumb_grid_msg(uint8_t, void*) {}
void gui_get_int_msg(uint8_t, void*) {}
void gui_get_choice_msg(uint8_t, void*) {}
void gui_pic_buttons_msg(uint8_t, void*) {}
void gui_drag_strip_msg(uint8_t, void*) {}
void gui_get_xy_pad_msg(uint8_t, void*) {}
void gui_fn_choice_msg(uint8_t, void*) {}
void gui_get_knob_msg(uint8_t, void*) {}
void gui_gen_source_msg(uint8_t, void*) {}
void gui_get_fader_msg(uint8_t, void*) {}
void gui_none_msg(uint8_t, void*) {}
void gui_fmt_int_msg(uint8_t, void*) {}
void gui_index_choice_msg(uint8_t, void*) {}
void gui_float_msg(uint8_t, void*) {}
void gui_menu_bar_msg(uint8_t, void*) {}
void gui_timeline_msg(uint8_t, void*) {}
void gui_time_edit_msg(uint8_t, void*) {}
void gui_fader_pair_msg(uint8_t, void*) {}
void gui_int_pair_msg(uint8_t, void*) {}
void gui_state_pair_msg(uint8_t, void*) {}
