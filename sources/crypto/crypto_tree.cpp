// The word tree: three-letter words as three-segment paths whose colour, turn and mark
// encode each letter in base 3; a root word sprouts two child words on each segment.
#include <cmath>
#include <cstdio>

#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "sources/crypto/crypto_figures.h"

namespace {
constexpr uint8_t COLOURS[3][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 0}};
constexpr const char* SVG_COLOURS[3] = {"black", "yellow", "green"};
constexpr char MARKS[3] = {' ', '1', '2'};
constexpr const char* SVG_MARKS[3] = {" ", "|", "||"};
constexpr double TURNS[3] = {-0.13089969754219055, 0.0, 0.13089969754219055};
constexpr double VOWEL_TURN = 0.392699081625;
constexpr float BRANCH_TURN = 0.5235987755f;

bool vowel(char c) {
    return c == 'a' || c == 'e' || c == 'i' || c == 'o' || c == 'u';
}
}  // namespace

void word_tree_draw(CryptoState& s, uint32_t* frame, float x, float y, float length, float angle, int32_t k,
                    const char* const* words, uint8_t branch, int32_t svg) {
    if (k < 0 || k >= WORD_TREE_WORDS || !words || !words[k]) return;
    const char* word = words[k];
    float sx = x, sy = y;
    for (int32_t j = 0; j < 3; ++j) {
        const char c = word[j];
        // A letter outside a..z has no digits to draw: the word ends there (a short word's
        // terminator is one such letter, so nothing past it is read).
        if (c < 'a' || c > 'z') return;
        const int32_t code = c - 'a';
        const int32_t g = code / 9, h = code % 9 / 3, t = code % 3;
        const float off = float(TURNS[t] + (vowel(c) ? VOWEL_TURN : 0.0));
        const float a = angle + off;
        const float ex = sx + std::sin(a) * length, ey = sy + std::cos(a) * length;
        draw_line_alpha(frame, int32_t(sx), int32_t(sy), int32_t(ex), int32_t(ey), COLOURS[h], 255, 0);
        const float mx = (sx + ex) * 0.5f, my = (sy + ey) * 0.5f;
        font_print(frame, int32_t(mx - 2.0f), int32_t(my - 3.0f), 0, "%c", MARKS[g]);
        if (svg) {
            char* doc = s.puzzle_svg_text;
            svg_line(doc, sx, sy, ex, ey, SVG_COLOURS[h]);
            svg_text(doc, mx - 2.0f, my + 3.0f, SVG_MARKS[g], "red");
            svg_text(doc, sx - 2.0f, sy + 1.0f, ".", vowel(c) ? "orange" : "black");
            if (j == 2) {
                char number[16];
                std::snprintf(number, sizeof number, "%d", k + 1);
                svg_text(doc, ex + 0.25f * (ex - sx), ey + 0.25f * (ey - sy), number, "black");
            }
            const char letter[2] = {c, '\0'};
            svg_text(doc, mx - 2.0f, my + 3.0f, letter, "grey");
        }
        if (branch) {
            word_tree_draw(s, frame, sx + 0.25f * (ex - sx), sy + 0.25f * (ey - sy), length / 2.0f,
                           a + BRANCH_TURN, k + 2 * j + 1, words, 0, svg);
            word_tree_draw(s, frame, sx + 0.75f * (ex - sx), sy + 0.75f * (ey - sy), length / 2.0f,
                           a - BRANCH_TURN, k + 2 * j + 2, words, 0, svg);
        }
        sx = ex, sy = ey;
    }
}
