// The engine-drawn GUI and the info overlay.
#pragma once

// Fills engine_hooks.gui (nothing yet: core's defaults hold).
void gui_install_hooks();
