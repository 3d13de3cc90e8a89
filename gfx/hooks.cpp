// The graphics library's hooks.
#include "core/engine.h"
#include "core/hooks.h"
#include "gfx/gfx.h"
#include "gfx/raster/raster.h"
#include "gfx/shaders/glshaders.h"

namespace {

// Start-up's fatal errors reach the shell's message through engine_init_failure.
bool gfxlib_start() {
    if (gfxlib_init()) return true;
    engine_init_failure = gfxlib_init_error();
    return false;
}

// load_picture's resizing works on byte blocks; the 32-bit scaler takes pixels.
void picture_scale(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh,
                   int32_t src_pitch, int32_t dst_pitch) {
    gfx_scale_bilinear(reinterpret_cast<uint32_t*>(dst), dw, dh, reinterpret_cast<const uint32_t*>(src), sw, sh,
                       src_pitch, dst_pitch);
}

}  // namespace

void gfx_install_hooks() {
    GfxHooks& gfx = engine_hooks.gfx;
    gfx.gfxlib_init = gfxlib_start;
    gfx.img_cache_init = img_cache_init;
    gfx.picture_scale = picture_scale;
    gfx.picture_scale8 = gfx_scale_bilinear8;
    gfx.glshaders_load_list = glshaders_output_start;
    gfx.raster_row_table_init = raster_row_table_init;
    gfx.model3d_release = model3d_release;
    gfx.freetype_init = freetype_init;
}
