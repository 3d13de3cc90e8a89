// The key hexagon glyphs of the key text setting; see crypto_dodeka.h.
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <string_view>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "sources/crypto/crypto_dodeka.h"

// Turns each key character into its alphabet position and draws the set bits of that six-bit
// number as joined corners of a hexagon. The ring view shows one glyph at a time and keeps its
// place in the state, while the sheet draws them all and keeps nothing. Both share the same glyph
// routine and close the outline themselves.
const char base58_alphabet[] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz";

namespace {
constexpr double FULL_TURN = 6.283185306;
const uint8_t white[3] = {255, 255, 255};
const uint8_t yellow[3] = {255, 255, 0};

// A character outside the alphabet draws nothing; the key text is logged once per text, not
// once per frame.
std::atomic<size_t> reported_key{0};
void report_bad_characters(const char* key) {
    int32_t bad = 0, first = -1;
    for (int32_t n = 0; key[n]; ++n)
        if (base58_value(key[n]) < 0) first = first < 0 ? n : first, ++bad;
    if (!bad) return;
    // The low bit is forced on so that no text's print equals the initial 0. The exchange lets
    // just one of several threads drawing the same text log it.
    const size_t print = std::hash<std::string_view>{}(key) | 1;
    if (reported_key.exchange(print) == print) return;
    log_printf("crypto: wif_key_text has %d characters outside Base58 (first at %d), skipped", bad, first);
}

struct Glyph {
    int32_t first_x = 0, first_y = 0, last_x = 0, last_y = 0, count = 0;
};

// Vertices, marks and joining lines of glyph n; the closing line is the caller's.
Glyph glyph(uint32_t* frame, int32_t n, int32_t value, int32_t cx, int32_t cy, int32_t r, char* bits) {
    Glyph g;
    for (int32_t j = 0; j < 6; ++j) {
        // Bit j sits at (n + j) sixths of a turn, so each glyph starts a sixth further round than
        // the one before. B has value 10, binary 001010: bits 1 and 3 give a disc, then a ring of
        // radius 3, joined by a line.
        const bool set = value >= 0 && (value >> j & 1);
        if (bits) bits[5 - j] = set ? '1' : '0';
        if (!set) continue;
        const float angle = float(double(n + j) * FULL_TURN / 6);
        const int32_t x = cx + int32_t(float(r) * std::sin(angle));
        const int32_t y = cy + int32_t(float(r) * std::cos(angle));
        if (g.count == 0) {
            gfx_disc(frame, x, y, 3, white, 255);
            g.first_x = x, g.first_y = y;
        } else {
            gfx_ring_alpha(frame, x, y, g.count + 2, white, 255);
            draw_line_alpha(frame, g.last_x, g.last_y, x, y, white, 255, 0);
        }
        g.last_x = x, g.last_y = y;
        ++g.count;
    }
    if (bits) bits[6] = 0;
    return g;
}

void close_glyph(uint32_t* frame, const Glyph& g) {
    // A value of 0 sets no corner and so has nothing to close.
    if (g.count) draw_line_alpha(frame, g.last_x, g.last_y, g.first_x, g.first_y, white, 255, 0);
}
}  // namespace

int32_t base58_value(char c) {
    // strchr also finds the terminator, so without the test a zero character would yield 58.
    const char* at = c ? std::strchr(base58_alphabet, c) : nullptr;
    return at ? int32_t(at - base58_alphabet) : -1;
}

void crypto_draw_key_ring(uint32_t* frame, CryptoState& s) {
    gfx_frame_clear(frame);
    const char* key = crypto_settings.wif_key_text;
    const int32_t length = int32_t(strnlen(key, sizeof crypto_settings.wif_key_text));
    if (length == 0) return;
    report_bad_characters(key);
    // A counter from another key length (or a damaged block) starts the ring again.
    if (s.key_ring_frame < 0 || s.key_ring_frame >= 2 * length) s.key_ring_frame = 0;
    // Two calls share one glyph: counts 6 and 7 both show glyph 3, at radius 8 * 3 + 32 = 56.
    // After the last glyph the count returns to 0.
    const int32_t n = s.key_ring_frame / 2;
    s.key_ring_frame = (s.key_ring_frame + 1) % (2 * length);
    close_glyph(frame, glyph(frame, n, base58_value(key[n]), screen_width / 2, screen_height / 2, 8 * n + 32, nullptr));
}

void crypto_draw_key_sheet(uint32_t* frame) {
    gfx_frame_clear(frame);
    const char* key = crypto_settings.wif_key_text;
    const int32_t length = int32_t(strnlen(key, sizeof crypto_settings.wif_key_text));
    report_bad_characters(key);
    for (int32_t n = 0; n < length; ++n) {
        const int32_t value = base58_value(key[n]);
        // A skipped character leaves its cell empty, so later glyphs keep their places.
        if (value < 0) continue;
        // Eight cells to a row: glyph 10 lies in column 2 of row 1.
        const int32_t cx = screen_width / 16 + (n % 8) * (screen_width / 8);
        const int32_t cy = screen_height / 14 + (n / 8) * (screen_height / 7);
        char bits[7];
        const Glyph g = glyph(frame, n, value, cx, cy, 48, bits);
        gfx_disc(frame, cx, cy, 2, yellow, 128);
        // The dotted line points to the corner of bit 0 whether or not it is set, which shows
        // where reading starts.
        const float angle = float(double(n) * FULL_TURN / 6);
        const int32_t tx = int32_t(float(cx) + 48.0f * std::sin(angle));
        const int32_t ty = int32_t(float(cy) + 48.0f * std::cos(angle));
        draw_line_alpha_dotted(frame, cx, cy, tx, ty, 2, yellow, 128, 0);
        font_print(frame, cx - 13, cy + 8, 0, "%s", bits);
        close_glyph(frame, g);
    }
}
