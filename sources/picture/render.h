// "render": the mixer's own result fed back as a source. While a render slot is open the mixer
// stores its frame at one point of its pass into a ring of eight (frame_store); this source
// shows the entry `render_pos` stores back from the newest and chooses the store point.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "core/picture.h"
#include "guikit/core/window.h"

struct RenderState {
    int32_t skip_next;   // nonzero: the next render copies nothing (and clears this)
    int32_t render_pos;  // stores back from the newest, 0..7
    uint8_t clear;       // nonzero: the next render clears the frame first (and clears this)
};

extern RenderState render_block;
extern Picture render_thumbs[4];   // 80 x 60 thumbnails of slots 0-3, made by MSG_GUI
extern GuiWindow render_pages[2];  // built by MSG_GUI, bound to render_block

// The most render slots counted in store_point_users.
constexpr uint8_t RENDER_USERS_MAX = 4;

int render_source(int message, ModuleCall* call);
