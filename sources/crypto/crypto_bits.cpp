// Bit figures: a byte as eight nested halvings of a rectangle, and a run of bytes uncovered
// thirty random bits at a time on a 6-pixel grid.
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto_figures.h"

namespace {
constexpr uint8_t OUTLINE[3] = {128, 128, 128};
constexpr uint8_t WHITE[3] = {255, 255, 255};
constexpr int32_t REVEAL_PER_STEP = 30;
constexpr int32_t REVEAL_COLUMNS = 42;
constexpr int32_t REVEAL_PITCH = 6;
}  // namespace

void byte_halving_draw(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value,
                       uint8_t first_orientation, uint8_t lsb_first) {
    uint32_t mask = lsb_first ? 1u : 128u;
    uint32_t o = first_orientation;
    for (int32_t i = 0; i < 8; ++i) {
        const uint8_t level = uint8_t(255 - 8 * i);
        const uint8_t grey[3] = {level, level, level};
        const bool bit = (value & mask) != 0;
        // Odd orientations halve across (x, w), even ones down (y, h); the rest is the same.
        int32_t& pos = (o & 1) ? x : y;
        int32_t& side = (o & 1) ? w : h;
        side >>= 1;
        int32_t bx, by;
        if (!bit) {
            pos += side;
            gfx_rect(frame, x, y, x + w - 1, y + h - 1, OUTLINE);
            bx = x, by = y;
            pos -= side;
        } else {
            gfx_box(frame, x, y, x + w - 1, y + h - 1, grey);
            bx = x, by = y;
            pos += side;
        }
        font_colour.store(bit ? 0x000000u : 0xFFFFFFu);
        font_print(frame, bx + w / 2 - 2, by + h / 2 - 2, 1, "%s", bit ? "1" : "0");
        mask = lsb_first ? mask << 1 : mask >> 1;
        ++o;
    }
    font_colour.store(0xFFFFFFu);
}

void bit_reveal_step(uint32_t* frame, CryptoFigures& f) {
    if (f.reveal_byte_count < 0 || f.reveal_byte_count > REVEAL_BYTES_MAX) {
        log_printf("crypto: bit reveal of %d bytes refused, at most %d", f.reveal_byte_count, REVEAL_BYTES_MAX);
        return;
    }
    const int32_t total = 8 * f.reveal_byte_count;
    if (total > 0 && (!f.reveal_bytes || !f.reveal_flags)) {
        log_line("crypto: bit reveal without bytes or flags");
        return;
    }
    // The count follows the flags, so a block whose flags were set elsewhere cannot leave the
    // draw below looking for a free bit that is not there.
    int32_t shown = 0;
    for (int32_t p = 0; p < total; ++p) shown += f.reveal_flags[p] != 0;
    if (shown != f.reveal_count && f.reveal_count >= 0 && f.reveal_count < total) f.reveal_count = shown;
    // A count outside 0..total (a block not yet set up) counts as complete: the wipe restarts it.
    if (f.reveal_count >= total || f.reveal_count < 0) {
        if (total > 0) std::memset(f.reveal_flags, 0, size_t(total));
        f.reveal_count = 0;
        std::memset(frame, 255, size_t(screen_width) * size_t(screen_height) * 4);
        return;
    }
    for (int32_t drawn = 0; drawn < REVEAL_PER_STEP && f.reveal_count < total;) {
        const int32_t p = crt_rand() % total;
        if (f.reveal_flags[p]) continue;
        f.reveal_flags[p] = 1;
        ++f.reveal_count;
        ++drawn;
        const bool bit = (f.reveal_bytes[p / 8] >> (p % 8)) & 1;
        const int32_t x = REVEAL_PITCH * (p % REVEAL_COLUMNS), y = REVEAL_PITCH * (p / REVEAL_COLUMNS);
        if (bit)
            gfx_box(frame, x, y, x + 5, y + 5, WHITE);
        else
            gfx_rect(frame, x, y, x + 5, y + 5, WHITE);
    }
}
