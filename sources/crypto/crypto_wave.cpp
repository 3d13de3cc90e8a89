// The wave plate with bit bars; see crypto_dodeka.h.
#include <cstring>

#include "core/engine.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "sources/crypto/crypto_dodeka.h"

// Draws rows of stepped lines from bit flags, then a short word as stacks of bars, then a line of
// text. wave_steps sets how far a line moves at each column, least at both ends and most in the
// middle; a row with all flags set ends 256 pixels below its start height.
const int32_t wave_steps[WAVE_COLUMNS] = {4,  4,  4,  4,  8,  8,  8,  8, 12, 12, 12, 12, 16, 16,
                                          16, 16, 12, 12, 12, 12, 8, 8, 8, 8, 4,  4,  4,  4};

namespace {
const uint8_t white[3] = {255, 255, 255};
}

void crypto_draw_wave_plate(uint32_t* frame, const CryptoState& s) {
    for (int32_t r = 0; r < WAVE_ROWS; ++r) {
        int32_t y = 128 + 20 * r, px = 0, py = 0;
        for (int32_t c = 0; c < WAVE_COLUMNS; ++c) {
            const int32_t x = 540 + 28 * c;
            // y carries over between columns; a set flag moves it down and a clear one up. Flags
            // 1, 1, 0 in row 0 give 132, 136, 132.
            y += s.wave_flags[WAVE_COLUMNS * r + c] ? wave_steps[c] : -wave_steps[c];
            if (c > 0) {
                draw_line_alpha(frame, px, py, x, y, white, 255, 1);
                draw_line_alpha(frame, px, py + 1, x, y + 1, white, 255, 1);
                draw_line_alpha(frame, px, py, x, y + 1, white, 255, 1);
                draw_line_alpha(frame, px, py + 1, x, y, white, 255, 1);
            }
            px = x, py = y;
        }
    }
    const char* word = crypto_settings.bar_word;
    const int32_t letters = int32_t(strnlen(word, 7));
    for (int32_t i = 0; i < letters; ++i) {
        const int32_t x = i < 4 ? 432 : screen_width - 576;
        // Four letters stand on the left from 128 down; up to three more on the right sit half a
        // pitch, 116 pixels, lower.
        const int32_t top = i < 4 ? 128 + 232 * i : 244 + 232 * (i - 4);
        for (int32_t j = 0; j < 7; ++j) {
            // A clear bit draws a bar and a set bit leaves a gap, highest of seven bits first: 'A'
            // (1000001) shows five bars between two gaps.
            if (uint8_t(word[i]) >> (6 - j) & 1) continue;
            const int32_t y = top + 24 * j;
            gfx_rect(frame, x, y, x + 64, y + 16, white);
            gfx_rect(frame, x + 1, y + 1, x + 63, y + 15, white);
        }
    }
    font_print(frame, 50, 1000, 1, "%s", crypto_settings.wave_address_text);
}
