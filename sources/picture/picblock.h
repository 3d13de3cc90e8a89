// "picblock": a picture built of blocks. Once a period a random region of the picture is
// scaled into a block of random size, given an alpha shape (flat, a shadow ramp or a round
// mask) and blended onto the frame where the region lies in the picture; with the kept
// background the blocks pile up into a mosaic.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

constexpr int PICBLOCK_WORK_SIDE = 800;  // largest block side
constexpr int PICBLOCK_ROUND_SIDE = 320;

struct PicblockState {
    int32_t photo;        // picture choice
    int32_t last_period;  // period of the current block (time_now / v9)
    int32_t v1, v2;       // base block width, height
    int32_t v3, v4;       // random width, height ranges
    int32_t v5, v6;       // how much wider, taller the region is
    int32_t v7, v8;       // spans of the 7-second wave on the region's width, height
    int32_t v9;           // period, ms
    int32_t v10;          // base level
    int32_t v11, v12;     // level wave: period, span
    int32_t region_x, region_y;
    uint8_t keep_bg, fade_pic, clear_bg, round, overlay, shad, shad_dir;
    Picture block;        // the current block, in its channel's work picture
    int32_t region_w, region_h;
    uint8_t col_r, col_g, col_b;
};

extern PicblockState picblock_block;
extern PictureList picblock_pictures;
extern GuiWindow picblock_pages[2];  // built by MSG_GUI, bound to picblock_block
extern Picture picblock_work_pictures[4];
extern Picture picblock_round_mask;

// The shadow ramp over a side of `length` bytes: a tent 0 at the edges.
void picblock_ramp(uint8_t* ramp, int32_t length);
// Frees the work pictures and the mask (tests only).
void picblock_reset_for_test();

int picblock_source(int message, ModuleCall* call);
