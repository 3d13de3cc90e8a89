// The visual sources, one file each, reached through the module registry.
#pragma once

// Fills engine_hooks.sources (nothing yet: core's defaults hold).
void sources_install_hooks();
