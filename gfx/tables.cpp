// Storage of the shared lookup tables (filled by gfxlib_init).
#include "gfx/tables.h"

uint8_t* blend_table = nullptr;
uint8_t bilinear_weights[256 * 4];
double factorial_table[33];
Picture dot_colours;
Picture dot_sprites[DOT_COLOURS][DOT_SIZES];
int32_t* thumb36x27_index = nullptr;
