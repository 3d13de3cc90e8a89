// The GUI's hooks.
#include "core/hooks.h"
#include "gui/gui.h"

void gui_install_hooks() {}
