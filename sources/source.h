// "source": shows in its own slot the live frame of another source slot, so that the mixer can
// take that slot's picture as one more input (with a second set of posteffects, say).
#pragma once
#include <cstdint>

#include "core/registry.h"

struct SourceState {
    int32_t source;  // the slot shown, 0..3 (the live frame of mixer channel 1..4)
};

extern SourceState source_block;

int source_source(int message, ModuleCall* call);
