// The tools, one file each, reached through the module registry.
#pragma once
#include <span>

#include "core/registry.h"

// The handler table of the built tools: one row {registry row, handler} each (the painter
// serves its source row as well).
std::span<const ModuleHandler> tools_handlers();

// Installs the handler table into the registry and fills engine_hooks.tools.
void tools_install_hooks();
