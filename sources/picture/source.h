// "source": shows in its own slot the live frame of another source slot, so that the mixer can
// take that slot's picture as one more input (with a second set of posteffects, say).
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "core/picture.h"
#include "guikit/core/window.h"

struct SourceState {
    int32_t source;  // the slot shown, 0..3 (the live frame of mixer channel 1..4)
};

extern SourceState source_block;
extern Picture source_thumbs[4];         // 80 x 60 thumbnails of slots 0-3, made by MSG_GUI
extern uint8_t source_thumbs_fresh[4];    // rendered since the last MSG_GUI
extern GuiWindow source_pages[2];         // built by MSG_GUI, bound to source_block

int source_source(int message, ModuleCall* call);
