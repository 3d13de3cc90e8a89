// "picslicer": a picture cut into vertical and/or horizontal strips whose sizes and picture
// offsets swing with sine waves along the screen; strips can be skipped, blended, drawn as
// soft edges, darkened, and overlaid with a mesh displaced by the frame's brightness.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct PicslicerState {
    int32_t photo_alfa;  // strip level; 255 and above opaque
    int32_t photo;       // list index
    uint8_t dir_h, dir_v, overlay;
    int32_t levels;      // brightness of the result
    int32_t v1, v2, v3, v4;  // strip size: base, wave period, wave amplitude, phase step per pixel
    int32_t v5, v6;      // first offset wave: period, phase step
    int32_t v7, v8;      // second offset wave: period, phase step
    int32_t v9;          // width of the shade edges
    int32_t skip, skip_add;
    int32_t pos_x, pos_y, pos2_x, pos2_y;
    int32_t level_x, level_y, level2_x, level2_y;
    uint8_t col_r, col_g, col_b;
    int32_t overlay_alfa;
    uint8_t keep_bg, shade;
};

extern PicslicerState picslicer_block;
extern PictureList picslicer_pictures;
extern GuiWindow picslicer_page;  // built by MSG_GUI, not bound: edits picslicer_block

// The strip size at strip position p and time t (at least 1).
int32_t picslicer_strip_size(const PicslicerState& state, int64_t p, int32_t t);

int picslicer_source(int message, ModuleCall* call);
