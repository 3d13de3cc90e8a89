// The 2D graphics library, the software rasterizer, 3D models and the output shaders.
#pragma once
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/curves.h"
#include "gfx/fonts/fonts.h"
#include "gfx/fonts/truetype.h"
#include "gfx/frame_ops.h"
#include "gfx/gfxlib_init.h"
#include "gfx/histogram.h"
#include "gfx/image_cache.h"
#include "gfx/model3d/render3d.h"
#include "gfx/picture.h"
#include "gfx/pixel_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/raster/rowfill.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "gfx/shapes.h"
#include "gfx/tables.h"
#include "gfx/target.h"

// Fills engine_hooks.gfx: the output shaders' start when the GL output is on, the
// rasterizer's row table, the 3D models' release at unloading.
void gfx_install_hooks();
