// "alfapic": two picture layers, each moved along a timed path (an entry move, a hold, an exit
// move, linear or eased by a sine), optionally wobbled, and drawn as an alpha blit (with
// sub-pixel smoothing) or rotated and zoomed. Layer 2 is drawn first, layer 1 over it; in blend
// mode the layers go into separate frames and are combined by one of ten operations.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "guikit/widgets/widget_types.h"
#include "sources/picture/picture_frame.h"

struct AlfapicState {
    uint8_t clear_bg;  // clear the frame before drawing
    uint8_t on1, on2;  // the layers drawn
    uint8_t smooth;    // sub-pixel smoothing of plain draws
    int32_t level;     // blend-mode level 0..255
    int32_t pic1, pic2;  // list indices
    int32_t x1, x2, y1, y2;  // pan inside a larger picture (plain) or centre offset (rotozoom), 0..1024
    int32_t xx1, yy1, xx1s, yy1s, xx1e, yy1e;  // layer 1: rest, entry offset, exit offset, pixels
    int32_t xx2, yy2, xx2s, yy2s, xx2e, yy2e;  // layer 2
    int32_t time1_start, time2_start;  // show time each layer's clock started, ms
    int32_t time1_dur, time2_dur;      // entry move, ms
    int32_t time1_still, time2_still;  // hold at rest, ms
    int32_t time1_fade, time2_fade;    // exit move, ms
    uint8_t int1_lin, int2_lin;        // linear moves; 0 sine-eased
    int32_t x1add, x2add, y1add, y2add;      // wobble amplitude, pixels
    int32_t x1addt, x2addt, y1addt, y2addt;  // wobble period, ms; 0 none
    int32_t blend;       // blend type 0..9
    uint8_t blend_mode;  // combine the layers
    int32_t alfa1, alfa2;  // plain-draw level 0..255
    uint8_t roto1, roto2;  // rotated and zoomed draw
    int32_t roto1_time, roto2_time;  // swing period, ms
    int32_t roto1_angle, roto2_angle;  // fixed angle, 1/1024 turn
    int32_t roto1_angle_add, roto2_angle_add;    // ms per spin turn
    int32_t roto1_time_angle, roto2_time_angle;  // swing amplitude, 1/1024 turn
    int32_t roto1_scale, roto2_scale;  // zoom, 10/1024
    uint8_t overlay;  // kept and saved; draws nothing
};

extern AlfapicState alfapic_block;
extern PictureList alfapic_pictures;
extern GuiWindow alfapic_pages[2];  // built by MSG_GUI, bound to alfapic_block

// Page `page` (0 or 1) into `window`, bound to the default block.
void alfapic_build_page(int page, GuiWindow& window);
// The layer's (0 or 1) page buttons: action 0 puts its six path offsets to 0, 1 restarts its clock.
void alfapic_gui_action(int32_t layer, int32_t action);
// Pad background: a grey (128) cross through the centre.
void alfapic_pad_cross(GuiXyPadDesc* pad);

// A layer's place at time t: whole pixels, and the unwobbled float place smoothing uses.
struct AlfapicPlace {
    int32_t x, y;
    float xf, yf;
};
// layer 1 or 2.
AlfapicPlace alfapic_place(const AlfapicState& state, int layer, int32_t t);

// Draws `state` into *frame for `channel` (0..3); blend mode exchanges *frame with the
// channel's scratch frame.
void alfapic_render(AlfapicState& state, int32_t channel, uint32_t** frame);

int alfapic_source(int message, ModuleCall* call);
