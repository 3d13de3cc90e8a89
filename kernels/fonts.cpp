// Glyph mosaics: each cell redrawn as the glyph whose weight answers its mean brightness.
#include "core/engine.h"
#include "kernels/streaming.h"

namespace {

// The cell is summed completely before any of its pixels is written, because the frame is both
// source and destination. Columns and rows that do not fill a whole cell keep their pixels: a
// width of 1924 with 16-pixel cells gives 120 columns and leaves the last 4 pixels of each row
// alone.
template <int CW, int CH, int SHIFT, bool RGB>
void font_cells(uint32_t* pixels, const uint8_t* bits, const uint8_t* map) {
    // SHIFT stands in for the division by the pixel count, so it must be its exact logarithm: 8 x
    // 16 is 128 pixels, hence 7.
    static_assert((1 << SHIFT) == CW * CH);
    // Glyph rows are packed into whole bytes, so CW has to be a multiple of 8; a 16 x 16 glyph
    // takes 32 bytes.
    constexpr int BYTES = CW / 8 * CH;
    const int32_t w = screen_width, h = screen_height;
    if (!pixels || !bits || !map || w <= 0 || h <= 0) return;
    const int32_t cols = w / CW, rows = h / CH;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            uint32_t* cell = pixels + size_t(r) * CH * size_t(w) + size_t(c) * CW;
            uint32_t sb = 0, sg = 0, sr = 0;
            for (int y = 0; y < CH; ++y) {
                const uint32_t* p = cell + size_t(y) * size_t(w);
                for (int x = 0; x < CW; ++x) sb += p[x] & 255, sg += p[x] >> 8 & 255, sr += p[x] >> 16 & 255;
            }
            const uint32_t mb = sb >> SHIFT, mg = sg >> SHIFT, mr = sr >> SHIFT;
            // The top bit of a byte is its leftmost pixel: x = 10 reads the row's second byte, bit
            // 5.
            auto ink = [&](const uint8_t* glyph, int x, int y) {
                return glyph[y * (CW / 8) + x / 8] >> (7 - x % 8) & 1;
            };
            if constexpr (RGB) {
                // A mean is 0..255, so map needs 256 entries, and bits must hold a glyph for every
                // number found there.
                const uint8_t* gb = bits + size_t(map[mb]) * BYTES;
                const uint8_t* gg = bits + size_t(map[mg]) * BYTES;
                const uint8_t* gr = bits + size_t(map[mr]) * BYTES;
                for (int y = 0; y < CH; ++y) {
                    uint32_t* p = cell + size_t(y) * size_t(w);
                    for (int x = 0; x < CW; ++x)
                        p[x] = (p[x] & 0xFF000000u) | (ink(gr, x, y) ? mr << 16 : 0) | (ink(gg, x, y) ? mg << 8 : 0) |
                               (ink(gb, x, y) ? mb : 0);
                }
            } else {
                const uint8_t* g = bits + size_t(map[(mb + mg + mr) / 3]) * BYTES;
                const uint32_t colour = mr << 16 | mg << 8 | mb;
                for (int y = 0; y < CH; ++y) {
                    uint32_t* p = cell + size_t(y) * size_t(w);
                    // The whole pixel is replaced, so the fourth byte becomes 0 here, while the
                    // RGB branch keeps it.
                    for (int x = 0; x < CW; ++x) p[x] = ink(g, x, y) ? colour : 0;
                }
            }
        }
}

}  // namespace

void pe_font8x8_rgb(uint32_t* p, const uint8_t* b, const uint8_t* m) { font_cells<8, 8, 6, true>(p, b, m); }
void pe_font8x8_luma(uint32_t* p, const uint8_t* b, const uint8_t* m) { font_cells<8, 8, 6, false>(p, b, m); }
void pe_font8x16_rgb(uint32_t* p, const uint8_t* b, const uint8_t* m) { font_cells<8, 16, 7, true>(p, b, m); }
void pe_font8x16_luma(uint32_t* p, const uint8_t* b, const uint8_t* m) { font_cells<8, 16, 7, false>(p, b, m); }
void pe_font16x16_rgb(uint32_t* p, const uint8_t* b, const uint8_t* m) { font_cells<16, 16, 8, true>(p, b, m); }
void pe_font16x16_luma(uint32_t* p, const uint8_t* b, const uint8_t* m) { font_cells<16, 16, 8, false>(p, b, m); }
