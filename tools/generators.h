// The generators tool: a page of switches over the engine's generators (the master level,
// invert and negate of the mixer's five and of the edited posteffect set's six).
#pragma once
#include <cstdint>

#include "core/registry.h"

struct GuiWindow;
extern GuiWindow generators_pages[2];

int generators_tool(int message, ModuleCall* call);
// The title line: "POSTEFFECTS n generators" with n the edited set's number 1..4.
const char* generators_title(int32_t user, uint8_t* changed);
