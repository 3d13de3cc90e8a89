// The posteffects module: the sixty posteffects, their sets, combos and pipeline.
#pragma once
#include <cstdint>

struct ModuleCall;

// Fills engine_hooks.posteffects: the module's handler, the combo loader and the combo
// commands, the output shaders' blend by mix mode and FADER SNAP's write into the fader map.
void posteffects_install_hooks();

// The posteffects module's handler (posteffects/module.h).
int posteffects_handler(int message, ModuleCall* call);

// Mix modes of the output shaders' "mix_fader" words, in their order.
enum : int32_t {
    BLEND_CROSS = 0,
    BLEND_LUMAKEY = 1,
    BLEND_LUMASHADE = 2,
    BLEND_COLORIZE = 3,
    BLEND_ADD = 4,
    BLEND_ADDSATUR = 5,
    BLEND_DIF = 6,
    BLEND_OFFSET = 7,
    BLEND_LUMACUT = 8,
    BLEND_LUMACUTINV = 9,
};

// Mixes frame B into frame A by mix mode at level 0..255; a_cell and b_cell are the addresses
// of the two frame pointers (read once, never changed). Without reverse the mode writes A
// from B; with reverse it writes B from A at level 255 - level ("lumashade" keeps the level)
// and B is then copied into A. "offset" builds its result in frame_scratch[0] and copies it
// into A. A mode above 9 leaves A alone, or with reverse copies B into A. The result is in A
// in every mode. Mode 1 rebuilds key ramp block 0 with threshold 0; mode 2 reads that block
// as it was last built. Screen-size frames; core thread (frame_scratch[0], key ramp block 0).
void frame_blend_mode(uint32_t* const* a_cell, uint32_t* const* b_cell, int32_t level, int32_t mode,
                      int32_t reverse, int32_t generator);
