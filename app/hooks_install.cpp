// Every library fills its own group of the engine's hooks; the shell fills its own.
#include "app/app.h"
#include "app/display.h"
#include "app/output.h"
#include "control/control.h"
#include "core/hooks.h"
#include "data/data.h"
#include "gfx/gfx.h"
#include "gui/gui.h"
#include "mixer/mixer.h"
#include "posteffects/posteffects.h"
#include "show/show.h"
#include "sources/sources.h"
#include "tools/tools.h"

// Runs the nine library installers in a fixed order, data first and gui last, then points three
// shell entries at the functions that recreate or release outputs and displays.
void app_install_hooks() {
    data_install_hooks();
    gfx_install_hooks();
    mixer_install_hooks();
    posteffects_install_hooks();
    control_install_hooks();
    show_install_hooks();
    sources_install_hooks();
    tools_install_hooks();
    gui_install_hooks();
    // A reference, so the assignments land in the global engine_hooks and not in a copy.
    ShellHooks& shell = engine_hooks.shell;
    shell.output_recreate = output_recreate;
    shell.gui_displays_recreate = gui_displays_recreate;
    shell.displays_release = displays_release;
}
