// The engine-drawn GUI and the info overlay.
#pragma once

// Fills engine_hooks.gui: keys, typed characters, the pointer and application commands
// reach the GUI's input routing (guikit/core/window.h); typed characters go to the GUI's text
// entry while a widget holds the keyboard, else to the command prompt; the presets panel's
// launch and its grid's redraw.
void gui_install_hooks();
