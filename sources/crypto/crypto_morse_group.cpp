// One Morse group of a text as a line of the sign panel: the route step's sign, the four
// characters as dot and dash pictures, then the step's label; or only its measure.
#include <cstring>

#include "core/log.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "sources/crypto/crypto_figures.h"
#include "sources/crypto/crypto_morse.h"
#include "sources/crypto/crypto_shooter.h"

namespace {
// Moves x along one line past a sign, four characters and a label, and returns where the next
// group starts, so groups chain by passing the result on. Measuring takes the same walk without
// drawing, which keeps both widths equal. The advances use picture widths, so the pictures must be
// loaded even to measure.
constexpr int32_t LEAD_IN = 32;
constexpr int32_t SIGN_ADVANCE = 96;
constexpr int32_t LABEL_ADVANCE = 64;
constexpr int32_t SIGN_CELL = 64, SIGN_INSET = 4, SIGN_SIZE = 56;
}  // namespace

int32_t morse_group_draw(uint32_t* frame, int32_t x, int32_t y, const char* text, int32_t group,
                         int32_t measure_only) {
    if (group < 0 || group >= GRID_ROUTE_STEPS || !text) {
        log_printf("crypto: Morse group %d is outside the route", group);
        return x;
    }
    const GridRouteStep& step = grid_route[group];
    if (group == 0) x += LEAD_IN;
    if (!measure_only)
        gfx_blit_add(frame, x, y - 20, SIGN_SIZE, SIGN_SIZE, signs_picture, step.col * SIGN_CELL + SIGN_INSET,
                     step.row * SIGN_CELL + SIGN_INSET);
    x += SIGN_ADVANCE;
    const size_t first = size_t(4 * group);
    // Bounds the read at the group's end, so a text that stops early is not read past its NUL.
    // Group 2 covers characters 8 to 11; a text of 10 shows two of them.
    const size_t length = strnlen(text, first + 4);
    for (size_t k = first; k < first + 4 && k < length; ++k) {
        const char* pattern = morse_table_find(text[k]);
        if (!pattern) log_line("ERROR");
        // An unknown character counts as an empty pattern and takes up only the gap that follows
        // each character.
        for (const char* p = pattern ? pattern : ""; *p; ++p) {
            if (*p == '0') {
                if (!measure_only) gfx_blit_alpha(frame, x, y, -1, -1, dot_picture, 0, 0, 1, 0, 192);
                x += dot_picture.width;
            } else if (*p == '1') {
                if (!measure_only) gfx_blit_alpha(frame, x, y, -1, -1, minus_picture, 0, 0, 1, 0, 192);
                x += minus_picture.width;
            } else if (*p == '-') {
                x += 7 * dot_picture.width;
            }
        }
        x += minus_picture.width;
    }
    if (!measure_only) gfx_blit_grey_add(frame, x, y - 2, -1, -1, step.label_picture, 0, 0, 255, nullptr);
    return x + LABEL_ADVANCE;
}
