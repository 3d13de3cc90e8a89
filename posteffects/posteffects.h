// The posteffects module: the sixty posteffects, their sets, combos and pipeline.
#pragma once

// Fills engine_hooks.posteffects (nothing yet: core's defaults hold).
void posteffects_install_hooks();
