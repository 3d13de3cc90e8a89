// "picliner": a picture rebuilt from drifting one-pixel columns (and eleven-row bands), each
// line with its own wobble, read offset and pulsing opacity; with the background kept the
// lines paint the picture over time.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct PiclinerState {
    int32_t photo;  // list index
    int32_t v1;     // lines
    int32_t v2;     // ms to drift once across
    int32_t v3;     // wobble period, ms
    int32_t v4;     // wobble swing, pixels peak to peak
    int32_t v5;     // wobble lag per line, ms
    int32_t v6;     // offset of line 0, pixels
    int32_t v7;     // spacing of the lines, pixels
    int32_t v8;     // period of the read-place swing, ms
    int32_t v9;     // size of that swing, 1/512 of the picture's extra size
    int32_t v9_m;   // its lag per line, ms
    int32_t v9_s;   // period of the lag's variation, ms
    int32_t v9_a;   // swing of the lag's variation, ms
    int32_t v10;    // base opacity
    int32_t v11;    // opacity pulse period, ms
    int32_t v12;    // opacity pulse swing
    int32_t v13;    // opacity pulse lag per line, ms
    uint8_t keep_bg, hor, ver, dirh, dirv;
};

extern PiclinerState picliner_block;
extern PictureList picliner_pictures;
extern GuiWindow picliner_pages[2];  // built by MSG_GUI, bound to picliner_block

int picliner_source(int message, ModuleCall* call);

// Tiles of the frame that the idle render threads share (mixer_slices), at most this many.
constexpr int32_t PICLINER_PIECES = 16;
// The lines of the frame at time t from picture p blended into `frame` (screen_width x
// screen_height); with `keep` the frame starts from it and is copied back into it. With
// pieces > 0 the frame is cut into up to that many tiles of about equal work, each blending all
// of its lines through mixer_slices: every pixel gets the same blends in the same order as with
// pieces = 0, which blends each line whole on the calling thread.
// Threads: reads s and p; writes only frame and keep.
void picliner_draw(const PiclinerState& s, int32_t t, const Picture& p, uint32_t* frame, uint32_t* keep,
                   int32_t pieces);
