// The ten ways the two-layer picture sources combine their layers in blend mode: layer 1 in
// the slot's frame (A), layer 2 in the channel's scratch frame (B), the result in the slot frame.
#pragma once
#include <cstdint>

constexpr int32_t PICTURE_BLEND_TYPES = 10;

// Combines B into A by `blend` 0..9 at `level` 1..254 (anything else combines nothing).
// Type 7 builds its displaced mix in B and exchanges the two frame pointers, so that the mix
// is what the slot shows. `channel` 0..3 names the key-ramp block the keyed types use.
// Threads: the render thread of `channel`, on that channel's frames and block.
void picture_blend_layers(int32_t channel, uint32_t** slot_frame, uint32_t** scratch_frame, int32_t blend,
                          int32_t level);
