// Posteffect kernels that draw textured triangles through the rasterizer: the 3D plane and
// the kaleidoscopes. They draw into a screen-size frame they do not clear (the caller clears
// or exchanges first) and use the channel as the rasterizer's context, so channels 0-3 draw
// at once without sharing tables.
#pragma once
#include <cstdint>

struct Picture;

// The picture as a plane of the screen's shape hanging 64 units in front of the eye, turned
// about z, then y, then x (radians), projected with the factor screen_width * scale and moved
// left and up by the shifts. Sampled from 0.25 % to 99.75 % of the picture.
void pe_3dplane(uint32_t* dst, int32_t channel, const Picture* texture, float angle_x, float angle_y, float angle_z,
                float scale, int32_t shift_x, int32_t shift_y);
// Tilings of a piece of the picture's centre (size 32..screen_height, shifts and turn
// -64..64, the turn pi/64 a step): "v1" tiles of eight mirrored right triangles, "v2"
// hexagons of three rhombi. A turn (rot not 0) clears dst first; unturned, the tiles cover it.
void pe_kaleido_v1(uint32_t* dst, int32_t channel, const Picture* texture, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot);
void pe_kaleido_v2(uint32_t* dst, int32_t channel, const Picture* texture, int32_t size, int32_t pos_x,
                   int32_t pos_y, int32_t rot);

// The tile origins (before the turn) a kaleidoscope places, for its tests and tools: calls
// visit(user, xc, yc, mirrored) in drawing order.
void pe_kaleido_v1_tiles(int32_t size, int32_t pos_x, int32_t pos_y,
                         void (*visit)(void* user, int32_t xc, int32_t yc, bool mirrored), void* user);
void pe_kaleido_v2_tiles(int32_t size, int32_t pos_x, int32_t pos_y,
                         void (*visit)(void* user, int32_t xc, int32_t yc, bool mirrored), void* user);
