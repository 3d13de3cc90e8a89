// The map transitions: A wipes to B along a grey map (a fader map, or slot 2's picture with
// "fader_map_3rd"), hard by a set of levels ("map") or soft by a weight per level
// ("mapalfa", "mapalfarot"). The level table folds the value and the rotation in once a call.
#include <cstring>

#include "core/log.h"
#include "core/mixer_state.h"
#include "gfx/pixel_ops.h"
#include "mixer/transitions_local.h"

namespace {
uint8_t* level_table(const FaderState* state) {
    return fader_level_tables[state->fader < FADER_SCRATCH_COUNT ? state->fader : 0];
}

// The fader map "fader_map" as W x H bytes; null (logged once per index) when none is loaded
// under that index.
const uint8_t* fader_map_pixels() {
    static int32_t logged = -1;
    const int32_t index = mixer_state.fader_map;
    if (index >= 0 && index < fader_map_count && fader_maps[index].map.pixels) return fader_maps[index].map.pixels;
    if (logged != index) log_printf("> faders < no fader map %d: the map transitions keep A", index);
    logged = index;
    return nullptr;
}

// Slot 2's grey picture in scratch entry 0: its previous picture, or this frame's.
const uint8_t* slot2_map(bool this_frame) {
    uint8_t* map = reinterpret_cast<uint8_t*>(frame_scratch[0]);
    const uint32_t* picture = this_frame ? mixer_slot_picture(2) : channel_buffers[6];
    if (!map || !picture) return nullptr;
    gfx_frame_to_grey8(map, picture);
    return map;
}

// The weight ramp T[(p + i) mod 256] = i (or its mirror for "mapalfarot"), shifted by v.
void build_weights(uint8_t* table, int32_t v, int32_t p, bool mirrored) {
    if (mirrored) {
        for (int32_t i = 0; i < 128; ++i) table[(p + i) & 255] = table[(p + 255 - i) & 255] = static_cast<uint8_t>(2 * i);
    } else {
        for (int32_t i = 0; i < 256; ++i) table[(p + i) & 255] = static_cast<uint8_t>(i);
    }
    for (int32_t x = 0; x < 256; ++x) {
        const int32_t w = v < 128 ? table[x] - (255 - 2 * v) : table[x] + 2 * v - 256;
        table[x] = static_cast<uint8_t>(w < 0 ? 0 : w > 255 ? 255 : w);
    }
}

int32_t weighted_map(int32_t op, FaderState* state, bool mirrored) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    const int32_t v = state->value < 0 ? 0 : state->value > 255 ? 255 : state->value;
    uint8_t* table = level_table(state);
    build_weights(table, v, mixer_state.fader_rotate_pos, mirrored);
    uint32_t* a = nullptr;
    const uint32_t* b = nullptr;
    if (!fader_ab_frames(v, a, b)) return 0;
    // Slot 2 renders at most once a frame, on its own thread when render threads run.
    const uint8_t* map = mixer_state.fader_map_3rd ? slot2_map(true) : fader_map_pixels();
    if (a && b && a != b && map) gfx_frame_blend_map(a, b, map, table);
    return 0;
}
}  // namespace

int32_t fader_map_transition(int32_t op, FaderState* state) {
    if (op == FADER_OP_SELECT) state->param[0] = 0;
    if (op != FADER_OP_RENDER) return 0;
    const int32_t v = state->value < 0 ? 0 : state->value > 255 ? 255 : state->value;
    const int32_t p = mixer_state.fader_rotate_pos;
    uint8_t* set = level_table(state);
    // The v + 1 levels from 255 down, turned by p, show B.
    std::memset(set, 0, 256);
    for (int32_t j = 0; j <= v; ++j) set[(p + 255 - j) & 255] = 1;
    uint32_t* a = nullptr;
    const uint32_t* b = nullptr;
    if (!fader_ab_frames(v, a, b)) return 0;
    const uint8_t* map = mixer_state.fader_map_3rd ? slot2_map(false) : fader_map_pixels();
    if (!a || !b || a == b || !map) return 0;
    uint8_t* mask = fader_mask();
    const size_t n = frame_pixels();
    for (size_t i = 0; i < n; ++i) mask[i] = set[map[i]];
    if (mixer_state.fader_outline) {
        // Pixels beside the B region; the copy below takes back those inside it.
        const uint32_t k = fader_outline_pixel();
        outline_by_mask(a, mask, [k](uint32_t d, uint8_t bits) { return bits ? k : d; });
    }
    for (size_t i = 0; i < n; ++i) a[i] = mask[i] ? b[i] : a[i];
    return 0;
}

int32_t fader_mapalfa(int32_t op, FaderState* state) { return weighted_map(op, state, false); }
int32_t fader_mapalfarot(int32_t op, FaderState* state) { return weighted_map(op, state, true); }
