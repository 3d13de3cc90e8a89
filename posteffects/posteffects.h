// The posteffects module: the sixty posteffects, their sets, combos and pipeline.
#pragma once

// Fills engine_hooks.posteffects: the posteffects handler and the combo loader.
void posteffects_install_hooks();
