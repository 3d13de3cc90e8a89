// Colour sequences drawn as columns of boxes, random look-alike columns and the puzzle board.
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_seq.h"

namespace {
const uint8_t BLACK[3] = {0, 0, 0}, WHITE[3] = {255, 255, 255}, YELLOW[3] = {255, 255, 0}, RED[3] = {255, 0, 0},
              GREEN[3] = {0, 255, 0}, BLUE[3] = {0, 0, 255}, ORANGE[3] = {255, 200, 0};

// The item is coded by the first five characters of its text. "YGl5t" gives a long black box with
// the digit 5, then yellow, then green, then a small orange mark.
void item_draw(uint32_t* frame, int32_t left, int32_t y, const ColourItem& item) {
    const char* t = item.text;
    gfx_box(frame, left, y, left + 14, y + (t[2] == 'l' ? 16 : 8), BLACK);
    font_print(frame, left + 1, y, 0, "%c", t[3]);
    gfx_box(frame, left, y + 16, left + 14, y + 24, t[0] == 'Y' ? YELLOW : RED);
    gfx_box(frame, left, y + 24, left + 14, y + 32, t[1] == 'G' ? GREEN : BLUE);
    const uint8_t* mark = (t[4] == 't' || t[4] == 'f') ? ORANGE : RED;
    // The letter picks the mark's size and its case the colour: t and T are the small one, f and F
    // the large one, lower case orange, upper case red. Other characters draw no mark.
    if (t[4] == 't' || t[4] == 'T') gfx_box(frame, left + 4, y + 32, left + 10, y + 40, mark);
    if (t[4] == 'f' || t[4] == 'F') gfx_box(frame, left + 2, y + 32, left + 12, y + 44, mark);
}
}  // namespace

// A count of 0 means the whole sequence. Reading wraps round: with ten items, start 8 and count 4
// show items 8, 9, 0 and 1.
void sequence_draw(uint32_t* frame, int32_t x, int32_t y, const ColourSequence& seq, int32_t start, int32_t count) {
    if (count == 0) count = seq.count;
    if (count <= 0 || seq.count <= 0 || seq.count > SEQUENCE_ITEMS || start < 0) return;
    // The sum is taken in 64 bits because a large start plus i could overflow 32.
    for (int32_t i = 0; i < count; ++i)
        item_draw(frame, x + 16 * i, y, seq.items[int32_t((int64_t(start) + i) % seq.count)]);
}

void sequence_draw(uint32_t* frame, int32_t x, int32_t y, const ColourSequence& seq) {
    sequence_draw(frame, x, y, seq, 0, 0);
}

void random_sequence_draw(uint32_t* frame, int32_t x, int32_t y, const int32_t* count) {
    // Seeding from the position makes a redraw at the same place repeat the same columns. It also
    // restarts the generator for whoever calls crt_rand next.
    crt_srand(uint32_t(x) * uint32_t(y) + 4919u);
    for (int32_t i = 0; i < *count; ++i) {
        const int32_t left = x + 16 * i;
        // The order of the three draws is part of the picture; swapping them changes the columns a
        // seed produces.
        const bool is_long = crt_rand() & 1, yellow = crt_rand() & 1, green = crt_rand() & 1;
        gfx_box(frame, left, y, left + 14, y + (is_long ? 16 : 8), WHITE);
        gfx_box(frame, left, y + 16, left + 14, y + 24, yellow ? YELLOW : RED);
        gfx_box(frame, left, y + 24, left + 14, y + 32, green ? GREEN : BLUE);
    }
}

void puzzle_board_draw(uint32_t* frame, int32_t position) {
    // Sequence numbers counted from one, hence the - 1 on lookup: the second row shows
    // builtin_sequences[6].
    static const int32_t rows[8] = {1, 7, 5, 3, 4, 6, 8, 2};
    for (int32_t r = 0; r < 8; ++r) sequence_draw(frame, 10, 50 + 50 * r, builtin_sequences[rows[r] - 1]);
    // An empty sequence would make the remainder below divide by zero. The position is printed
    // either way.
    if (puzzle_sequence.count > 0 && position >= 0) {
        // Position 10 shows four items each from 10, 16, 142 and 148, taken modulo the sequence
        // length.
        static const struct {
            int32_t x, y, offset;
        } windows[4] = {{10, 500, 0}, {200, 500, 6}, {10, 550, 132}, {200, 550, 138}};
        for (const auto& w : windows)
            sequence_draw(frame, w.x, w.y, puzzle_sequence, int32_t((int64_t(position) + w.offset) % puzzle_sequence.count), 4);
    }
    // Wipes the previous number, which would otherwise show through the new one.
    gfx_box(frame, 10, 640, 200, 670, BLACK);
    font_print(frame, 10, 650, 1, "pos: %d", position);
}
