// The graphics library's hooks.
#include "core/hooks.h"
#include "gfx/gfx.h"
#include "gfx/glshaders.h"

void gfx_install_hooks() {
    engine_hooks.gfx.glshaders_load_list = glshaders_output_start;
    engine_hooks.gfx.freetype_init = freetype_init;
}
