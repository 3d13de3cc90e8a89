// "twister": a 1024 x 1024 texture on a winding tube seen end-on. Each pixel's texture row is
// its angle round the tube's centre, its column its distance (roughed up by a bump picture);
// the centre runs round a circle, taken for each pixel at a point set by the pixel before, so
// the tube's axis winds. Built as a module procedure; no registry row holds it.
#pragma once
#include <cstdint>

#include "core/registry.h"
#include "guikit/core/window.h"
#include "sources/picture/picture_frame.h"

constexpr int TWISTER_PICTURES_MAX = 64;
constexpr int32_t TWISTER_TEXTURE = 1024;  // texture side
constexpr int32_t TWISTER_GRID = 1536;     // side of the ring, angle and bump grids
constexpr int32_t TWISTER_PATH = 2048;     // entries of the path and depth tables
constexpr int32_t TWISTER_AREA_W = 1280;   // the area the tube covers
constexpr int32_t TWISTER_AREA_H = 720;

struct TwisterState {
    int32_t pic;       // index into twister_pictures
    int32_t fft_gain;  // gain on the spectrum sum
    uint8_t fft;       // nonzero: the spectrum shifts the texture columns
};

extern TwisterState twister_block;
extern PictureList twister_pictures;
extern GuiWindow twister_page;  // built by MSG_GUI, not bound: edits twister_block
extern float twister_pos;        // start point on the centre circle, 0..1023
extern int32_t twister_pos_int;  // twister_pos truncated
extern int32_t twister_path_x[TWISTER_PATH], twister_path_y[TWISTER_PATH];
extern int32_t twister_depth_u[TWISTER_PATH], twister_depth_next[TWISTER_PATH];
// TWISTER_GRID x TWISTER_GRID each, row-major (empty before MSG_LOAD).
extern int32_t* twister_ring;
extern int32_t* twister_angle;

// MSG_LOAD's first step: the list file's textures into twister_pictures.
void twister_load_list();
// The tables from the bump grid's bytes (TWISTER_GRID x TWISTER_GRID, row by row; null: all 0).
void twister_build_tables(const uint8_t* bump);
// MSG_TICK's advance of the start point.
void twister_advance(uint8_t steps);
// The tube from `texture` (32-bit, 1024 x 1024) into `frame` (screen size), texture columns
// shifted by `shift`: the part of the 1280 x 720 area inside the screen.
void twister_draw(const uint32_t* texture, int32_t shift, uint32_t* frame);
// Empties the list and rewinds the start point (tests).
void twister_reset_for_test();

int twister_source(int message, ModuleCall* call);
