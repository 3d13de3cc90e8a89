// The tools, one file each, reached through the module registry.
#pragma once

// Fills engine_hooks.tools (nothing yet: core's defaults hold).
void tools_install_hooks();
