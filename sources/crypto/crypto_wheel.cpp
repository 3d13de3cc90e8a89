// The letter wheel chain: one toothed wheel per character, each placed in the direction of the
// tooth carrying its character, so the chain reads back wheel by wheel.
#include <cmath>
#include <cstring>

#include "core/engine.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_figures.h"

namespace {
// Draws a text as a chain of toothed wheels, one call of wheel_chain_draw() per wheel. Each call
// records its centre in chain_points, draws its outline, finds the tooth with its character and
// calls itself for a wheel placed in that direction. If an earlier wheel is in the way, it tries
// the following teeth. The centre must be recorded before wheel_chain_collides() runs, because
// that test leaves out the newest one. The chain ends at the text's terminator, when no direction
// is free or at CHAIN_POINTS wheels.
constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr double TURN = 6.283185306;

void line(uint32_t* frame, float x0, float y0, float x1, float y1) {
    draw_line_alpha(frame, int32_t(x0), int32_t(y0), int32_t(x1), int32_t(y1), WHITE, 255, 0);
}

// The mark at position i; a marks text shorter than the text reads as blanks beyond its end.
char mark_at(const char* marks, int32_t i) {
    if (!marks) return ' ';
    for (int32_t k = 0; k < i; ++k)
        if (marks[k] == '\0') return ' ';
    return marks[i];
}
}  // namespace

int wheel_chain_collides(const CryptoFigures& f, int32_t x, int32_t y, float r) {
    const int32_t count = f.chain_point_count < CHAIN_POINTS ? f.chain_point_count : CHAIN_POINTS;
    if (count <= 1) return 0;
    const float d = 2.0f * r + 5.0f;
    // Skips the last centre, the wheel that the new one attaches to. The two mesh at a distance of
    // 2r - 9, nearer than the 2r + 5 required here, so including it would refuse each placement.
    for (int32_t k = 0; k <= count - 2; ++k) {
        const int64_t dx = std::llabs(int64_t(x) - f.chain_points[k].x);
        const int64_t dy = std::llabs(int64_t(y) - f.chain_points[k].y);
        if (d > std::sqrt(float(dx * dx + dy * dy))) return 1;
    }
    return 0;
}

void wheel_chain_draw(CryptoState& s, CryptoFigures& f, uint32_t* frame, float x, float y, float r, int32_t n,
                      const char* text, int8_t i, int32_t tag, float angle_offset, int32_t m, const char* marks,
                      int32_t svg) {
    if (!text || i < 0 || i >= CHAIN_POINTS) return;
    if (n < 1) n = 1;
    // Past 63 characters the wheel is the terminator's: the chain ends there.
    const char c = i < CHAIN_TEXT_MAX && std::memchr(text, '\0', size_t(i)) == nullptr ? text[i] : '\0';
    const char mark = mark_at(marks, i);
    if (i == 0) f.letter_row_index = 0;
    if (mark == '+' && f.letter_row_index < LETTER_ROWS - 1) ++f.letter_row_index;
    const int8_t* row = f.letter_rows[f.letter_row_index];

    f.chain_points[i] = {int32_t(x), int32_t(y), tag};
    f.chain_point_count = i + 1;
    font_print(frame, int32_t(x - 2.0f), int32_t(y - 3.0f + 20.0f), 0, "%c", c);

    // Half a tooth: the outline has 2n points, the even ones at the tips and the odd ones in the
    // notches.
    const float step = float(TURN / (2.0 * n));
    float chosen = 0.0f;
    float px = 0.0f, py = 0.0f;
    int32_t point = 0;
    // Runs past the full turn so that the last edge closes the outline.
    for (float a = 0.0f; double(a) < TURN + step; a += step, ++point) {
        const bool outer = point % 2 == 0;
        const float radius = outer ? r : r - 10.0f;
        const float t = a + angle_offset;
        const float qx = x + std::sin(t) * radius, qy = y + std::cos(t) * radius;
        if (point > 0) {
            line(frame, qx, qy, px, py);
            if (svg) svg_line(s.puzzle_svg_text, qx, qy, px, py, "black");
        }
        px = qx, py = qy;
        const int32_t k = point / 2;
        if (!outer || k >= LETTER_CODES) continue;
        // The row stores 1 for 'A', 2 for 'B' and so on. A character missing from the row leaves
        // chosen at 0, the direction of the first tooth.
        if (c != '\0' && row[k] == c - 64) chosen = a;
        // The row can change only at wheel 0 or at a '+' mark, so just those wheels show their
        // letters.
        if (i == 0 || mark == '+')
            font_print(frame, int32_t(x + std::sin(t) * (r - 10.0f)), int32_t(y + std::cos(t) * (r - 10.0f)), 0,
                       "%c", char(64 + row[k]));
    }
    if (c == '\0') return;

    crt_srand(uint32_t(int32_t(i) * 4919));
    const float turn = 2.0f * float(m) * step;
    // Tip radius plus one, plus the next wheel's notch radius, so the teeth interlock: r = 50
    // gives 91.
    const float reach = (r + 1.0f) + (r - 10.0f);
    // One full turn beyond the first try; b moves on a whole tooth at a time.
    const double limit = TURN + double(turn) + double(chosen);
    float b = chosen + turn;
    float nx = 0.0f, ny = 0.0f;
    bool placed = false;
    for (;;) {
        nx = x + std::sin(b + angle_offset) * reach;
        ny = y + std::cos(b + angle_offset) * reach;
        if (!wheel_chain_collides(f, int32_t(nx), int32_t(ny), float(int32_t(r)))) {
            placed = true;
            break;
        }
        b += 2.0f * step;
        if (!(double(b) < limit)) break;
    }
    // With every direction blocked, two diagonals cross out the whole screen and the chain stops
    // here.
    if (!placed) {
        const int32_t w = screen_width, h = screen_height;
        draw_line_alpha(frame, 0, 0, w - 1, h - 1, WHITE, 255, 0);
        draw_line_alpha(frame, 0, h - 1, w - 1, 0, WHITE, 255, 0);
        return;
    }
    if (m != 0) {
        gfx_ring_aa(frame, int32_t(x), int32_t(y), 3 * m + 2, WHITE, 255);
        font_print(frame, int32_t(x), int32_t(y), 0, "%d", m);
        if (svg) svg_circle(s.puzzle_svg_text, x, y, float(3 * m + 2), "black", nullptr);
    }
    if (mark == '_') {
        line(frame, x - 10.0f, y - 10.0f, x + 10.0f, y + 10.0f);
        line(frame, x + 10.0f, y - 10.0f, x - 10.0f, y + 10.0f);
        if (svg) {
            svg_line(s.puzzle_svg_text, x - 10.0f, y - 10.0f, x + 10.0f, y + 10.0f, "black");
            svg_line(s.puzzle_svg_text, x + 10.0f, y - 10.0f, x - 10.0f, y + 10.0f, "black");
        }
    }
    // m goes on as the next wheel's tag while its own m is 0, so the extra turn and the ring
    // belong to the first call's wheel alone.
    wheel_chain_draw(s, f, frame, nx, ny, r, n, text, int8_t(i + 1), m, angle_offset, 0, marks, svg);
}
