// The run-time key: its build from the settings' seed, the puzzle key's factor pairs and the
// grid of stroke figures that shows it.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/blit.h"
#include "gfx/fonts/bitmap_fonts.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "platform/crt_rand.h"
#include "sources/crypto/crypto.h"

// Derives a key from a seed, splits every byte into a stroke length and a mark, and draws the
// result as a grid. The build runs in strict stages: random bytes, then the settings' adjustments,
// then the glyphs, which therefore show the adjusted key. Rendering does this afresh on each call,
// with the reveal step added to the seed. The factor pairs are a separate path: they take the
// puzzle key from the settings and draw from the thread's generator as they find it, which a build
// leaves seeded with the last byte index.
void crypto_key_build(CryptoState& s, int32_t seed) {
    const CryptoSettings& cfg = crypto_settings;
    // The stride is checked at load; a stale or hand-set one must not stall the render.
    const uint32_t stride = uint32_t(cfg.draw_stride < 0                   ? 0
                                     : cfg.draw_stride > CRYPTO_STRIDE_MAX ? CRYPTO_STRIDE_MAX
                                                                           : cfg.draw_stride);
    for (uint32_t i = 0; i < CRYPTO_KEY_BYTES; ++i) {
        // Each byte has its own sequence. With stride 3, byte 2 starts from seed + 6, discards six
        // draws, reseeds from the seventh and keeps the low eight bits of the next one.
        crt_srand(uint32_t(seed) + stride * i);
        for (uint32_t k = 0; k < stride * i; ++k) crt_rand();
        crt_srand(uint32_t(crt_rand()));
        s.key_bytes[i] = uint8_t(crt_rand() & 0xFF);
        crt_srand(i);
        s.key_split_mode[i] = 0;
    }
    // Entries apply in table order, so several may act on one byte. Adding wraps: 250 plus 10
    // gives 4.
    for (const CryptoAdjust& a : cfg.adjust) {
        if (a.index < 0 || a.index >= CRYPTO_KEY_BYTES) continue;
        uint8_t& b = s.key_bytes[a.index];
        b = a.op == CRYPTO_ADJUST_ADD ? uint8_t(b + a.operand) : uint8_t(b ^ a.operand);
    }
    for (int i = 0; i < CRYPTO_KEY_BYTES; ++i) s.key_split_mode[i] = uint8_t(cfg.split_mode[i]);
    for (int i = 0; i < CRYPTO_KEY_BYTES; ++i) {
        KeyGlyph& g = s.key_glyphs[i];
        // The subtraction wraps modulo 256, so key byte 3 with offset 5 gives 254. In mode 0 that
        // is length 16 and mark 14.
        const uint8_t d = uint8_t(s.key_bytes[i] - uint8_t(cfg.offset[i]));
        const uint8_t mode = s.key_split_mode[i];
        if (mode == 1) {
            g.length = uint8_t((d & 15) + 1), g.mark = uint8_t(d >> 4);
        } else if (mode == 2) {
            // Length takes the top two and bottom two bits, the mark the four between. 0xB4 gives
            // length 9 and mark 13. In all modes the added 1 keeps the length in 1..16, so no
            // stroke is empty.
            g.length = uint8_t((((d >> 4) & 12) | (d & 3)) + 1), g.mark = uint8_t((d >> 2) & 15);
        } else {
            g.length = uint8_t((d >> 4) + 1), g.mark = uint8_t(d & 15);
        }
        g.mode = mode;
        if (s.dump_request) log_printf("%d: (%d) %x %x", i, mode, g.length, g.mark);
        g.x = cfg.start[i][0], g.y = cfg.start[i][1];
        g.dir1 = uint8_t(cfg.direction[i][0]), g.dir2 = uint8_t(cfg.direction[i][1]);
        const int32_t turn = cfg.turn_length[i];
        // A bend needs two different directions and a turn before the end: length 9 with turn 3
        // gives legs 3 and 6. Otherwise one leg runs along the first direction.
        if (cfg.direction[i][0] != cfg.direction[i][1] && turn < int32_t(g.length)) {
            g.legs = 2, g.leg1 = turn, g.leg2 = int32_t(g.length) - turn;
        } else {
            g.legs = 1, g.leg1 = g.length, g.leg2 = 0;
        }
    }
    // Cleared here so that one request dumps once.
    s.dump_request = 0;
}

namespace {
// Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
float round_away(float v) {
    return v < 0 ? -std::floor(-v + 0.5f) : std::floor(v + 0.5f);
}
}  // namespace

// For m in 0..511 the first factor is 0.65 to 1.35 times the root of p, and the second is p
// divided by it. Both are stored in 64ths. For p = 100 and m = 0 they are 6.5 and 15.38, stored as
// 416 and 985, whose product over 4096 rounds back to 100. A p of 0 gives two zeros without
// dividing.
FactorPair crypto_factor_pair(uint8_t p, int32_t m) {
    const float t = float(m) / 511.0f;
    const float u = float(double(t) * 0.7 + 0.65);
    const float a = u * std::sqrt(float(p));
    const float b = a != 0.0f ? float(p) / a : 0.0f;
    FactorPair pair{};
    pair.part = p;
    pair.factor_a = int32_t(round_away(a * 64.0f));
    pair.factor_b = int32_t(round_away(b * 64.0f));
    return pair;
}

void crypto_key_split(CryptoState& s) {
    const uint8_t* key = crypto_settings.puzzle_key;
    uint8_t parts[2 * CRYPTO_KEY_BYTES];
    for (int i = 0; i < CRYPTO_KEY_BYTES; ++i) {
        const int32_t k = key[i];
        // The first part gets 25 to 74 percent of the byte. Taking the rest by subtraction keeps
        // the sum exact despite truncation: 200 at 40 percent gives 80 and 120.
        const int32_t f = crt_rand() % 50 + 25;
        const int32_t p = k * f / 100;
        parts[2 * i] = uint8_t(p);
        parts[2 * i + 1] = uint8_t(k - p);
    }
    for (int j = 0; j < 2 * CRYPTO_KEY_BYTES; ++j) {
        const int32_t m = crt_rand() % 512;
        const FactorPair pair = crypto_factor_pair(parts[j], m);
        // Copied field by field so that the spans set by the factor plate survive.
        s.factor_pairs[j].part = pair.part;
        s.factor_pairs[j].factor_a = pair.factor_a;
        s.factor_pairs[j].factor_b = pair.factor_b;
    }
    for (int j = 0; j < 2 * CRYPTO_KEY_BYTES; ++j) {
        const float q =
            (float(s.factor_pairs[j].factor_a) * 0.015625f) * (float(s.factor_pairs[j].factor_b) * 0.015625f);
        // Rounding to 64ths could shift a product, so each is multiplied back and a mismatch is
        // logged; the pair itself is kept.
        if ((int32_t(round_away(q)) & 0xFF) != parts[j])
            log_printf("%d diff - %f %d", j, double(q), parts[j]);
    }
    for (int i = 0; i < CRYPTO_KEY_BYTES; ++i)
        if (int32_t(parts[2 * i]) + int32_t(parts[2 * i + 1]) != key[i]) log_printf("pos %d diff", i);
}

namespace {
// Directions 0 to 3 are down, left, up and right on screen.
constexpr int32_t step_x[4] = {0, -1, 0, 1};
constexpr int32_t step_y[4] = {1, 0, -1, 0};
constexpr uint8_t black[3] = {0, 0, 0};

// A line three pixels wide across its own direction; every line here is straight up or across.
void thick_line(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
    draw_line(frame, x0, y0, x1, y1, black);
    if (x0 == x1) {
        draw_line(frame, x0 - 1, y0, x1 - 1, y1, black);
        draw_line(frame, x0 + 1, y0, x1 + 1, y1, black);
    } else {
        draw_line(frame, x0, y0 - 1, x1, y1 - 1, black);
        draw_line(frame, x0, y0 + 1, x1, y1 + 1, black);
    }
}

// Text in font 1 as font_print draws it, but in red of its own: the shared font colour is one
// word for every render thread, so setting it around the print would let another slot's grid
// print in white meanwhile.
void dump_text(uint32_t* frame, int32_t x, int32_t y, const char* text) {
    const BitmapFont& f = bitmap_fonts[1];
    int32_t cx = x, cy = y;
    for (const char* c = text; *c; ++c) {
        const int code = uint8_t(*c);
        if (code == '\n') {
            cx = x, cy += f.height;
            continue;
        }
        const bool inside = code >= f.first && code <= f.last;
        if (inside) font_glyph(frame, uint16_t(cx), uint16_t(cy), 1, uint8_t(code - f.first), 0xff0000);
        // A character outside the font draws nothing but still advances by the font's width.
        cx += inside ? bitmap_font_advance(f, code - f.first) : f.width;
    }
}

const Picture* glyph_for(int digit) {
    return digit == 0 ? &glyph_o_picture : digit == 1 ? &glyph_i_picture : &glyph_x_picture;
}
}  // namespace

void crypto_draw_key_grid(uint32_t* frame, CryptoState& s) {
    std::memset(frame, 255, size_t(screen_width) * size_t(screen_height) * 4);
    if (logo_picture.pixels)
        gfx_blit(frame, (screen_width - logo_picture.width) / 2, (screen_height - logo_picture.height) / 2,
                 -1, -1, logo_picture, 0, 0);
    for (int i = 0; i < CRYPTO_KEY_BYTES; ++i) {
        const KeyGlyph& g = s.key_glyphs[i];
        int32_t x = g.x, y = g.y, sx = 0, sy = 0;
        for (int32_t k = 1; k <= g.legs && k <= 2; ++k) {
            const uint8_t dir = (k == 1 ? g.dir1 : g.dir2) & 3;
            // After the loop sx and sy hold the last leg's direction, which places the hooks and
            // marks. One unit of length is 32 pixels.
            sx = step_x[dir], sy = step_y[dir];
            const int32_t length = 32 * (k == 1 ? g.leg1 : g.leg2);
            thick_line(frame, x, y, x + sx * length, y + sy * length);
            x += sx * length, y += sy * length;
        }
        if (g.mode == 0 || g.mode == 2) {
            // Hooks stand at right angles to the stroke. On a stroke going right, this one lies
            // above the end and the next below it; mode 2 has both, which tells the three splits
            // apart.
            const int32_t ex = x + 12 * sy, ey = y - 12 * sx;
            thick_line(frame, x, y, ex, ey);
            thick_line(frame, ex, ey, ex + 4 * sx, ey + 4 * sy);
        }
        if (g.mode == 1 || g.mode == 2) {
            const int32_t fx = x - 12 * sy, fy = y + 12 * sx;
            thick_line(frame, x, y, fx, fy);
            thick_line(frame, fx, fy, fx + 4 * sx, fy + 4 * sy);
        }
        int32_t cx = x + 8 * sx, cy = y + 8 * sy;
        // The mark is drawn in base 3, lowest digit first: 14 gives the pictures for 2, 1 and 1,
        // and 0 draws none. Moving half a picture before and after each blit sets them edge to
        // edge.
        for (uint32_t m = g.mark; m; m /= 3) {
            const Picture& pic = *glyph_for(int(m % 3));
            const int32_t hw = pic.width / 2, hh = pic.height / 2;
            cx += sx * hw, cy += sy * hh;
            if (pic.pixels) gfx_blit(frame, cx - hw, cy - hh, -1, -1, pic, 0, 0);
            cx += sx * hw, cy += sy * hh;
        }
        char length_bits[8], mark_bits[8], text[96];
        std::snprintf(text, sizeof text, "%d - (%d):\n\n%x - %s\n%x - %s", i, s.key_split_mode[i], g.length,
                      bits_to_text(length_bits, g.length, 4), g.mark, bits_to_text(mark_bits, g.mark, 4));
        dump_text(frame, cx - 32, cy - 32, text);
    }
}

void crypto_draw_key_grid(uint32_t* frame, int32_t, CryptoState& s) {
    crypto_draw_key_grid(frame, s);
}

void crypto_render(CryptoState& s, uint32_t* frame) {
    s.puzzle_svg_text[0] = 0;
    // Must precede the build, which clears the request.
    if (s.dump_request) svg_header(s.puzzle_svg_text, screen_width, screen_height);
    crypto_key_build(s, int32_t(uint32_t(crypto_settings.key_seed) + uint32_t(s.reveal_step)));
    crypto_draw_key_grid(frame, s);
}
