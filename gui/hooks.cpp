// The GUI's hooks.
#include "core/hooks.h"

#include "gui/gui.h"
#include "gui/panels/presets.h"

void gui_install_hooks() {
    GuiHooks& gui = engine_hooks.gui;
    gui.presets_launch = presets_launch;
    gui.presets_gui_touch = presets_gui_touch;
}
