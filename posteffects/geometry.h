// Tables of the geometry effects: the LENS/TWIRL window tables and the ZOOM and OFFSET remap
// tables, with their builders (load step, parameter lines and the effects themselves).
//
// Threads: each channel's tables and built-for levels are written only by that channel's
// passes (render thread) or, before the first frame, by the load step on the core thread.
#pragma once
#include <cstdint>

#include "posteffects/module.h"

// LENS/TWIRL: a 440 x 440 window centred on the mouse; entry 440 * i + j of a table is the
// window index whose pixel window position (j, i) shows.
constexpr int32_t PE_LENS_SIDE = 440;
constexpr int32_t PE_LENS_CELLS = PE_LENS_SIDE * PE_LENS_SIDE;  // 193,600
constexpr int32_t PE_LENS_CENTRE = 220;

extern int32_t* pe_lens_maps[PE_CHANNELS];
extern int32_t* pe_twirl_maps[PE_CHANNELS];
extern int32_t pe_lens_map_level[PE_CHANNELS];   // level each channel's lens table holds
extern int32_t pe_twirl_map_level[PE_CHANNELS];  // level each channel's twirl table holds

// Lens strength k of a level 0..255 (4 * level / 255, the quotient in single precision).
double pe_lens_strength(int32_t level);
// Twirl turn t of a level 0..255 (4 * (1 - level / 128), the bracket in single precision).
double pe_twirl_turn(int32_t level);
void pe_lens_table_build(int32_t* table, double k);
void pe_twirl_table_build(int32_t* table, double t);
// Allocates the eight tables (once) and fills them for level 64 (k 1.0, t 2.0); every
// channel's built-for levels are then 64. False when an allocation failed (logged).
bool pe_lens_twirl_tables_init();
// Frees the LENS/TWIRL tables and forgets what every channel's ZOOM and OFFSET table holds.
void pe_geometry_tables_free();

// ZOOM's sharp table for inset b (held to 0..w/2): entry i is the byte offset of the source
// pixel of output pixel i. Screen-size table.
void pe_zoom_table_build(uint32_t* table, int32_t b);
// Builds channel's pe_zoom_maps entry for inset b and records that it holds it.
void pe_zoom_channel_table(int channel, int32_t b);
// OFFSET's table for level 0..255 from a map's screen-size X and Y bytes; with `smooth` the
// pixels at least 2 from every edge take their target from the 17-sample sum.
void pe_offset_table_level(const uint8_t* x, const uint8_t* y, uint32_t* table, int32_t level, bool smooth);
