// Start-up of the 2D library: the shared tables of gfx/tables.h and the resampler weights.
//
// Threads: core thread, once, before any render worker exists.
#pragma once

// Logs "> gfxlib < init" and builds the blend table (from "velmora\\coltab.dat"), the
// thumbnail index (only with a display in the GUI role), the bilinear weights, the
// factorials, the dot sprites (colours from "velmora\\dotcol.tga") and the resampler
// weights. False on a fatal start-up error, logged, with the cause in gfxlib_init_error():
// a missing, short or unreadable blend table, a failed resize of it, or a dot-colour picture
// with fewer than 32 pixels.
bool gfxlib_init();
// What made the last gfxlib_init fail; empty after a success.
const char* gfxlib_init_error();

// The dot sprites from dot_colours (32 colours x 40 sizes).
void gfx_dots_build();
// The 16 x 16 bilinear weight entries.
void gfx_bilinear_weights_build();

// Frees every table and empties the records (tests only).
void gfxlib_reset_for_test();
