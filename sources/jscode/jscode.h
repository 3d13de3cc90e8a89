// "jscode": per-slot drawing scripts with an on-screen editor.
#pragma once

#include "core/registry.h"

int jscode_source(int message, ModuleCall* call);
