// The engine-drawn GUI and the info overlay.
#pragma once

// Fills engine_hooks.gui: the presets panel's launch and its grid's redraw.
void gui_install_hooks();
