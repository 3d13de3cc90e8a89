// The effect label pictures of the posteffects panel: one record per row of pe_table, the
// pictures the pipeline editor draws as the effects' boxes.
//
// Threads: the GUI thread (the core thread in the engine); built once with the posteffects
// windows, read by the pipeline editor afterwards.
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "posteffects/params.h"

struct PeLabel {
    Picture off;    // 8-bit, width x 9: the label in 255 inside a one-pixel frame of 200
    Picture on;     // 8-bit, width x 9: the label in 0 on 255 (tinted when drawn)
    int32_t width;  // the label's width in font 0 plus 3: the box width of the effect
};
extern PeLabel pe_labels[PE_EFFECTS];

// Measures and draws the sixty labels into pe_labels (a later call draws them anew).
void pe_labels_build();
