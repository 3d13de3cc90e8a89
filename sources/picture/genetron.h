// "genetron": a moving pattern from two screen-size pictures. The first is sampled at cell
// positions; each sample's colour places a box (a grid, one per screen row, or a drifting
// point), sets its size and the phases of a three-axis swing about the screen centre. From
// each box a row of small squares cut from the second picture runs on across the frame.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

constexpr int GENETRON_POINTS = 2048;  // 64 x 32, the largest grid

struct GenetronPoint {
    float x, y;  // pixels
};

struct GenetronState {
    int32_t pic1, pic2;  // picture choices: list index, or -1..-4 a live channel
    float pos_x, pos_y;  // scroll offsets, pixels
    int32_t rot_time1, rot_time2, rot_time3;  // periods of the swing waves, ms 250..40000
    int32_t rot_ang1, rot_ang2, rot_ang3;     // swing amplitudes, 1/512 turn, -256..256
    int32_t rot_zrnd;  // modulus of the depth taken from the sample's offset, 1..512
    int32_t rot_zpos;  // depth added before the swing, 0..256
    GenetronPoint points[GENETRON_POINTS];  // type 2: each cell's drifting point
    int32_t len_x, len_y;    // cells across 1..64, down 1..32
    int32_t size_x, size_y;  // box size factors 1..512
    int32_t cross_x, cross_y;    // scroll speed, 1/1024 pixel a step; type 2: the still colour level
    int32_t row_len, row_wid;    // squares per row factor 1..256, square size factor 1..64
    int32_t cross2_x, cross2_y;  // bias of the cut position's wander, -512..512
    int32_t cross3_x, cross3_y;  // step between squares, 1/512 of the square size
    int32_t pos_xspeed, pos_yspeed;  // type 2 drift, 1/256 pixel per colour level a frame
    int32_t scale;  // pattern size about the centre, 1/256, 0..1024
    int32_t type;   // 0 grid, 1 line averages, 2 drifting points
    int32_t alfa;   // opacity of the squares 0..255
    uint8_t clear_bg, keep_bg;
    int32_t col_b, col_g, col_r;  // fill colour of clear_bg
};

extern GenetronState genetron_block;
extern PictureList genetron_pictures;
extern GuiWindow genetron_pages[2];  // built by MSG_GUI, bound to genetron_block

// The three drawing types, on frame F (screen size) from the resolved pictures p1 and p2
// (both screen size, 32-bit) at time t. Drift moves the state's points.
void genetron_draw_grid(const GenetronState& state, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame);
void genetron_draw_lines(const GenetronState& state, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame);
void genetron_draw_drift(GenetronState& state, const Picture& p1, const Picture& p2, int32_t t, uint32_t* frame);

int genetron_source(int message, ModuleCall* call);
