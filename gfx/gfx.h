// The 2D graphics library, the software rasterizer, 3D models and the output shaders.
#pragma once
#include "gfx/raster.h"

// Fills engine_hooks.gfx: the output shaders' start when the GL output is on, the
// rasterizer's row table.
void gfx_install_hooks();
