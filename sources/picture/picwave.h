// "picwave": two cross-faded pictures redrawn as rippling horizontal segments, each taken
// from a vertically displaced place, the sheet swaying sideways; optional polylines follow
// the sway of the rows.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

constexpr int PICWAVE_ROWS = 2048;  // rows of row_x: taller screens draw their top 2048 rows

struct PicwaveState {
    int32_t pic1, pic2;  // picture choices
    int32_t v1;          // period of the cross-fade wave, ms
    int32_t v2;          // phase step per segment of the length wave and first vertical wave, ms
    int32_t v3;          // phase step per segment of the second vertical wave, ms
    int32_t v4;          // period of the segment-length wave, ms
    int32_t v5;          // largest advance of a segment end, pixels
    int32_t v6;          // period of the sway, ms
    int32_t v7, v8;      // periods of the vertical waves, ms
    int32_t v9;          // sway amplitude, pixels
    int32_t v10;         // overlay: horizontal offset
    int32_t v11;         // overlay: polylines and their row step
    int32_t v12;         // overlay: opacity
    int32_t v13;         // overlay: spacing
    int32_t cross_offset;
    int32_t row_x[PICWAVE_ROWS];  // smoothed start of each row's segments
    uint8_t keep_bg, overlay, col_r, col_g, col_b;
};

extern PicwaveState picwave_block;
extern PictureList picwave_pictures;
extern GuiWindow picwave_pages[2];  // built by MSG_GUI, bound to picwave_block

int picwave_source(int message, ModuleCall* call);
