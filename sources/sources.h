// The visual sources, one file each, reached through the module registry.
#pragma once
#include <span>

#include "core/registry.h"

// The handler table of the built sources: one row {registry row, handler} each.
std::span<const ModuleHandler> sources_handlers();

// Installs the handler table into the registry and fills engine_hooks.sources.
void sources_install_hooks();
