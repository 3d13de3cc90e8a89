// "lumatron": two pictures composed by a luminance key. The luminance of the first picture
// decides, pixel by pixel, where the first picture shows (its luminance inside the first
// window) and where the second does (inside the second window); each keyed layer is drawn at
// an offset that drifts and wraps round the screen, cut off at the frame's edges.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

struct LumatronState {
    int32_t pic1, pic2;          // picture choices; the first one's luminance keys both layers
    int32_t pos1_x, pos1_y;      // offset of the first keyed layer, pixels
    int32_t pos2_x, pos2_y;      // offset of the second
    int32_t speed1_x, speed1_y;  // pixels per frame step
    int32_t lo1, hi1;            // first luminance window, bounds included (their low 8 bits)
    int32_t speed2_x, speed2_y;
    int32_t lo2, hi2;            // second luminance window
    uint8_t keep_bg;             // start from the channel's kept frame and keep the result
    uint8_t overlay;             // kept and saved; draws nothing
    uint8_t col_r, col_g, col_b; // kept and saved; draw nothing
};

extern LumatronState lumatron_block;
extern PictureList lumatron_pictures;
extern GuiWindow lumatron_pages[2];  // built by MSG_GUI, bound to lumatron_block

// The composition of A and B (screen size) into `frame`; `luma` takes A's luminance map (the
// slot's scratch frame). A keyed pixel is opaque, so each layer copies its keyed colours
// straight in (as an alpha blit at full level would) and leaves the frame's fourth byte.
void lumatron_compose(const LumatronState& state, const Picture& a, const Picture& b, uint32_t* frame,
                      uint8_t* luma);

int lumatron_source(int message, ModuleCall* call);
