// The ground a script drawing run needs outside the engine, shared by the benchmarks and fuzz
// targets of the script drawing source: the screen size and row table, a real blend table, a
// patterned picture for every slot to map, and an interpreter with the drawing natives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "gfx/tables.h"
#include "script/script.h"
#include "sources/jscode/jscode.h"
#include "sources/jscode/jscode_natives.h"

namespace jscode_ground {

inline std::vector<uint32_t> sources[JSCODE_SLOTS];
inline std::vector<uint8_t> blend(BLEND_TABLE_BYTES);

inline void source_picture(int32_t k, Picture* out) {
    out->kind = PICTURE_COLOR;
    out->width = screen_width;
    out->height = screen_height;
    out->pixels = reinterpret_cast<uint8_t*>(sources[k].data());
}

// A w x h screen with its row table, the blend table (rows 0..127 scale up to full, 128..255
// keep the pixel, 256..383 scale back down) and a picture of every slot.
inline void set_up_screen(int32_t w, int32_t h) {
    screen_width = w;
    screen_height = h;
    raster_row_table_init();
    for (int k = 0; k < 384; ++k)
        for (int x = 0; x < 256; ++x) {
            const int row = k < 128 ? k : (k >= 256 ? 127 - (k - 256) : 127);
            blend[size_t(k) * 256 + x] = uint8_t(x * row / 127);
        }
    blend_table = blend.data();
    for (int k = 0; k < JSCODE_SLOTS; ++k) {
        sources[k].resize(size_t(w) * h);
        for (size_t i = 0; i < sources[k].size(); ++i) sources[k][i] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    }
}

// The screen, then every slot's interpreter built, its context mapping the pictures above.
inline void set_up_slots(int32_t w, int32_t h) {
    set_up_screen(w, h);
    jscode_compile();
    for (JscodeDrawContext& ctx : jscode_contexts) ctx.source_picture = source_picture;
}

// A drawing context of `slot` on the pictures above, its pen at the defaults.
inline void set_up_context(JscodeDrawContext& ctx, int32_t slot) {
    ctx.slot = slot;
    ctx.source_picture = source_picture;
    jscode_pen_defaults(&ctx);
}

// The builtins, the drawing natives on `ctx` and the math, in the order a slot's interpreter has.
inline void register_natives(ScriptInterpreter* interp, JscodeDrawContext* ctx) {
    script_register_builtins(interp);
    jscode_register_natives(interp, ctx);
    script_register_math(interp);
}

}  // namespace jscode_ground
