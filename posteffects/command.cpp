// Parameter lines: one line into a set, and a set written as lines.
#include "posteffects/module.h"

void posteffects_command(ModuleCall*) {}
void posteffects_save(ModuleCall*) {}
