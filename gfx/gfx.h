// The 2D graphics library, the software rasterizer, 3D models and the output shaders.
#pragma once

// Fills engine_hooks.gfx: the output shaders' start when the GL output is on.
void gfx_install_hooks();
