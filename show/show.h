// The show's 3D framework and GPU scenes.
#pragma once

// Fills engine_hooks.show (nothing yet: core's defaults hold).
void show_install_hooks();
