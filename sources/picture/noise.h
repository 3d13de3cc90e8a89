// "noise": tall pictures scrolled fast, each row shifted sideways by a growing shear and
// blended into the channel's scratch frame, which keeps the trail from frame to frame.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct NoiseState {
    int32_t pic;            // picture choice
    uint8_t pic_rand;       // random pictures (three frames in four)
    uint8_t pic_seq;        // play the sequence
    int32_t seq[8];         // eight picture choices
    uint8_t seq_record_pos; // entry the next digit key writes
    uint8_t seq_play_pos;   // entry shown while pic_seq is on
    double attr_pos;        // scroll position, pixels into the picture
    int32_t attr_add;       // scroll speed factor
    int32_t attr_addw;      // scroll width factor
    int32_t attr_hadd;      // shear from row to row, 1/256 pixel
    int32_t attr_hadd_freq; // period of the shear's swing, ms (below 1 acts as 1)
    int32_t attr_hadd_amp;  // amplitude of the swing, 1/256 pixel
    int32_t attr_hadd_rand;       // range of a random shear per frame
    int32_t attr_hadd_rand_line;  // range of a random shear per row
    int32_t attr_hadd_line;       // growth of the shift per row
    int32_t attr_blur;      // blend row of the old pixels
    int32_t attr_blur_rand; // range of a random addition to attr_blur
    uint8_t attr_blur_type; // 0 trail, 1 burn
    uint8_t attr_static;    // always read from the picture's first pixel
    uint8_t attr_solid;     // reading past the end wraps (else restarts at the top)
};

extern NoiseState noise_block;
extern PictureList noise_pictures;
extern GuiWindow noise_pages[2];  // built by MSG_GUI, bound to noise_block

// The list's acceptance rule: kept at screen size or larger, a 32-bit picture that covers the
// screen once scaled to its width is scaled, anything else dropped.
bool noise_accept(Picture& picture, const char* path);

int noise_source(int message, ModuleCall* call);
