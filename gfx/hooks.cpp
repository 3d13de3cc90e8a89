// The graphics library's hooks.
#include "core/hooks.h"
#include "gfx/gfx.h"
#include "gfx/glshaders.h"
#include "gfx/raster.h"

void gfx_install_hooks() {
    engine_hooks.gfx.glshaders_load_list = glshaders_output_start;
    engine_hooks.gfx.raster_row_table_init = raster_row_table_init;
}
