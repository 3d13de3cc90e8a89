// Module-wide tables the load step makes: the grey palette, the FONT fonts and the OFFSET maps.
// Written on the core thread at load, read by the effects afterwards.
#pragma once
#include <cstdint>

#include "core/picture.h"

constexpr int PE_FONTS_MAX = 32;
constexpr int PE_OFFSET_MAPS_MAX = 32;

struct PeFont {
    uint8_t* glyphs;     // the loaded file: cell height rows of cell width / 8 bytes a glyph
    int32_t size;        // bytes of the file
    char name[16];       // file name up to its first '.', at most 8 characters
    uint8_t map[256];    // brightness 0-255 -> glyph to draw
    int32_t width;       // cell width
    int32_t height;      // cell height
};

struct PeOffsetMap {
    Picture x;           // 8-bit, screen size
    Picture y;
    Picture thumbnail;   // 8-bit, 32 x 24
    uint32_t* table;     // full-strength byte offsets, screen size
};

extern uint8_t pe_grey_palette[256][3];
extern PeFont pe_fonts[PE_FONTS_MAX];
extern int32_t pe_font_count;
extern PeOffsetMap pe_offset_map_list[PE_OFFSET_MAPS_MAX];
extern int32_t pe_offset_map_count;

// Gives the processor to other threads for 1 ms between the load's long steps.
void load_pause();
// Reads the font list and its files; fonts that do not load or whose size word is unknown are skipped.
void pe_fonts_load();
// Reads the offset list and its picture pairs; pairs that do not load are skipped.
void pe_offset_maps_load();
// The brightness map of a font of `size` bytes in glyphs of `glyph_bytes` bytes each.
void pe_font_brightness_map(const uint8_t* glyphs, int32_t size, int32_t glyph_bytes, uint8_t map[256]);
// The offset maps' full-strength table of a screen-size X/Y picture pair.
void pe_offset_table_build(const uint8_t* x, const uint8_t* y, uint32_t* table);
