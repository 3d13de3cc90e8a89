// The 3D sphere: the picture bulged outward from the screen centre by its brightness.
#pragma once
#include <cstdint>

// Builds the polar tables for the current screen size (direction and distance of every pixel
// from the centre, 512 rays of 512 samples and their lengths, the 320 x 240 half-resolution
// set with 256 rays of 256 samples) and the four channels' displacement buffers, freeing any
// earlier set. False when an allocation failed (logged by alloc_mem); the kernel then does
// nothing. Load time only, before any kernel runs.
bool pe_3dsphere_tables_init();
// Releases the tables (the module's free step).
void pe_3dsphere_tables_free();
// Usual form. Samples along each ray are pushed outward by a relief of brightness ("light",
// type 0) or darkness (type 1) scaled by the level (1..255); each output pixel takes the first
// sample of its ray that reaches its distance, or its input pixel when none does. half_res
// samples the frame as 320 x 240 and doubles it, on a 640 x 480 screen only. Tables built for
// another screen size, or a level of 0, do nothing.
void pe_3dsphere(uint32_t** frame, int32_t channel, int32_t level, int32_t type, bool half_res);
// The same as pe_3dsphere, searching each pixel's ray alone (the twin it is checked against).
void pe_3dsphere_plain(uint32_t** frame, int32_t channel, int32_t level, int32_t type, bool half_res);
