// The factor plate: the puzzle key's 64 factor pairs as rectangle figures, eight rows of
// eight, each sized by the tens of its factors and thickened by their units.
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "sources/crypto/crypto_plates.h"

namespace {
// Lays out the figures in two passes over the factors that crypto_key_split leaves in the state.
// The first pass stores each figure's spans and sums the row widths; the second needs those sums
// to centre a row before it places anything.
const uint8_t plate_white[3] = {255, 255, 255};
constexpr int32_t PLATE_SIZE = 950, PLATE_GAP = 16, BAND_TOP = 80, BAND_HEIGHT = 100;
}  // namespace

void crypto_draw_factor_plate(uint32_t* frame, CryptoState& s) {
    gfx_rect(frame, 0, 0, PLATE_SIZE, PLATE_SIZE, plate_white);
    int32_t row_width[8] = {}, offset[64];
    for (int32_t i = 0; i < 64; ++i) {
        FactorPair& f = s.factor_pairs[i];
        const int32_t qa = f.factor_a / 10, ra = f.factor_a % 10, qb = f.factor_b / 10;
        f.span_b = qb - 1;
        // Outlines nest inward while they fit, else they grow outward and need ra pixels more on
        // each side. Factor 163 (16 tens, 3 units) nests in width 15; factor 58 grows to 4 + 16 =
        // 20 and starts 8 pixels in.
        const bool nested = 2 * ra < qa - 1;
        offset[i] = nested ? 0 : ra;
        f.span_a = nested ? qa - 1 : 2 * ra + qa - 1;
        row_width[i / 8] += f.span_a + PLATE_GAP;
    }
    int32_t x[8];
    for (int32_t row = 0; row < 8; ++row) x[row] = (PLATE_SIZE - row_width[row]) / 2;
    for (int32_t i = 0; i < 64; ++i) {
        const FactorPair& f = s.factor_pairs[i];
        const int32_t row = i / 8;
        const int32_t qa = f.factor_a / 10, ra = f.factor_a % 10, qb = f.factor_b / 10, rb = f.factor_b % 10;
        const int32_t xl = x[row] + offset[i];
        x[row] += f.span_a + PLATE_GAP;
        const int32_t yt = BAND_TOP + BAND_HEIGHT * row + (BAND_HEIGHT - f.span_b) / 2;
        const int32_t xr = xl + qa - 1, yb = yt + qb - 1;
        // Runs to ra inclusive, so a factor with no units still gets one rectangle.
        for (int32_t k = 0; k <= ra; ++k) {
            if (2 * ra < qa - 1) gfx_rect(frame, xl + k, yt, xr - k, yb, plate_white);
            else gfx_rect(frame, xl - k, yt, xr + k, yb, plate_white);
        }
        for (int32_t k = 0; k <= rb; ++k) {
            if (2 * rb < qb - 1) gfx_rect(frame, xl, yt + k, xr, yb - k, plate_white);
            else gfx_rect(frame, xl, yt - k, xr, yb + k, plate_white);
        }
    }
    font_print(frame, 300, 920, 1, "%s", crypto_settings.plate_address_text);
}
