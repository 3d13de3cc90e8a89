// The six built-in bitmap fonts: constant program data, present from start-up. Kept in a
// library of their own (velmora_fonts) so that the content generators can draw with them.
#pragma once
#include <cstdint>

constexpr int BITMAP_FONT_COUNT = 6;
constexpr int BITMAP_FONT_DATA = 8448;  // bytes of glyph data a font record holds

// One font. Glyph g (code - first) occupies height * row_bytes bytes from byte
// g * height * row_bytes; within a row byte the most significant bit is the leftmost pixel.
struct BitmapFont {
    uint8_t width;         // cell width, pixels: the drawn width and advance unless proportional
    uint8_t height;        // rows a glyph, also the line advance
    uint8_t row_bytes;     // 1 for cells up to 8 pixels wide, 2 up to 16
    uint8_t proportional;  // nonzero: widths come from the width table
    uint8_t first;         // code of glyph 0
    uint8_t last;          // code of the last glyph
    uint16_t width_table;  // byte of data where one width a glyph starts; 0 when not proportional
    uint8_t data[BITMAP_FONT_DATA];
};

// 0: 6 x 6 proportional, codes 0-127; 1: 6 x 6 fixed, 32-127; 2: 8 x 8 code page 437;
// 3: 16 x 16 bold, 32-127; 4: 8 x 16 code page 437; 5: 8 x 14 code page 437.
extern const BitmapFont bitmap_fonts[BITMAP_FONT_COUNT];

// Advance of glyph index g in the font: its width-table entry or the cell width. The index
// must lie within first..last.
inline int bitmap_font_advance(const BitmapFont& f, int g) {
    return f.proportional ? f.data[f.width_table + g] : f.width;
}
