// "picplasma": every output row walks a picture's pixels as one ribbon, each copied pixel's
// blue byte setting how far the walk jumps; sine waves swing the jump per row and in time.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct PicplasmaState {
    int32_t pic;  // picture choice
    int32_t v1;   // period of the start shift, ms
    int32_t v2;   // span of the start shift, pixels
    int32_t v3;   // base jump
    int32_t v4;   // period of the jump wave, ms
    int32_t v5;   // period of the row-phase wave, ms
    int32_t v6;   // row-phase gain
    int32_t v7;   // span of the jump wave
    int32_t v8;   // gain of the jump wave, 1/1024
};

extern PicplasmaState picplasma_block;
extern PictureList picplasma_pictures;
extern GuiWindow picplasma_pages[2];  // built by MSG_GUI, bound to picplasma_block

// One frame of `state` from `picture` into `frame` (screen size) at time `t`.
void picplasma_draw(const PicplasmaState& state, const Picture& picture, int32_t t, uint32_t* frame);

int picplasma_source(int message, ModuleCall* call);
