// Widget types whose families come later: they receive their messages and do nothing yet,
// so pages that declare them already build, bind and route.
#include "guikit/widgets/widget_types.h"

void gui_none_msg(uint8_t, void*) {}
