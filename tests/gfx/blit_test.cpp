// Picture blitters and alpha blitters: clipping and the per-pixel rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/alpha_blit.h"
#include "gfx/blit.h"
#include "gfx/tables.h"
#include "gfx_fixture.h"

namespace {

// Draws small computed pictures into a 32 by 24 frame and compares the result with hand-worked
// pixels or with a rule written out again per pixel. The fixture supplies the screen size, the
// blend table and the frame. The blitters write the frame in place, so tests reset the pixels they
// look at and keep a copy where the rule needs the old ones. Several alpha tests read the shared
// blend_table for the wanted values, and two change an entry in it once the checks on exact rows
// are done. The last test uses no frame: it writes alpha bytes into a picture and follows the
// release of a mask.
constexpr int32_t W = 32, H = 24;

// Source pixel (x, y) = 0xFF000000 | y << 8 | x, so a drawn pixel tells where it came from.
uint32_t where(int32_t x, int32_t y) { return 0xFF000000u | uint32_t(y) << 8 | uint32_t(x); }

// Members are initialised in the order they stand, so the screen size and the table are set before
// make_frame is called with a colour and no size. GoogleTest builds a new fixture object for each
// test, so no test starts from the frame of another.
class Blit : public ::testing::Test {
protected:
    ScreenSize screen{W, H};
    TestBlendTable table;
    std::vector<uint32_t> frame = make_frame(0x11111111u);
    // Rows lie one after another, W pixels apart: (3, 2) is index 2 * 32 + 3 = 67. There is no
    // range check, so x and y must be on the screen.
    uint32_t at(int x, int y) const { return frame[y * W + x]; }
    // The drawn rectangle: every pixel that changed.
    struct Box { int x0 = W, y0 = H, x1 = -1, y1 = -1, count = 0; };
    // Finds the drawn pixels by comparing with the fill 0x11111111, so the frame must hold that
    // fill before the draw. A source pixel of the same value would go unnoticed; where() cannot
    // give one, as its top byte is 0xFF. With nothing drawn the box keeps x0 = W and x1 = -1,
    // which is how the cases spell "nothing".
    Box drawn() const {
        Box b;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (at(x, y) != 0x11111111u) {
                    // Both corners are inclusive, so a single pixel gives x0 == x1 and a count of
                    // 1.
                    b.x0 = std::min(b.x0, x), b.y0 = std::min(b.y0, y);
                    b.x1 = std::max(b.x1, x), b.y1 = std::max(b.y1, y);
                    ++b.count;
                }
        return b;
    }
};

// The source is larger than the screen both ways, so a width or height of -1 (the rest of the
// picture) can run into the screen's edge as well as the picture's.
TEST_F(Blit, ClipsToThePictureAndTheScreen) {
    Picture pic = make_picture32(40, 30, where);
    struct Case {
        int x, y, w, h, sx, sy;
        int x0, y0, x1, y1;  // drawn rectangle, x0 > x1 for nothing
        uint32_t first;      // source of the top-left drawn pixel
    };
    // Worked rows: at x = -10 the 40 columns end at 29 and the first visible one is source column
    // 10. A 3x3 block at (4, 4) from source (-2, -1) loses two columns and one row, which leaves x
    // 6 to 6 and y 5 to 6. From source (35, 28) there remain 40 - 35 = 5 columns and 30 - 28 = 2
    // rows.
    const Case cases[] = {
        {0, 0, -1, -1, 0, 0, 0, 0, W - 1, H - 1, where(0, 0)},      // larger than the screen
        {-10, 0, -1, 5, 0, 0, 0, 0, 29, 4, where(10, 0)},           // negative x moves the source
        {0, -3, 4, -1, 2, 0, 0, 0, 3, H - 1, where(2, 3)},
        {0, 0, -1, -1, 40, 0, W, 0, -1, -1, 0},                     // sx = width: nothing
        {0, 0, 1, 1, 0, 30, W, 0, -1, -1, 0},                       // sy = height: nothing
        {3, 2, -1, 2, 39, 0, 3, 2, 3, 3, where(39, 0)},             // sx = width - 1: one column
        {-5, 0, 5, 5, 0, 0, W, 0, -1, -1, 0},                       // x + w = 0: nothing
        {W - 1, 0, -1, 3, 0, 0, W - 1, 0, W - 1, 2, where(0, 0)},   // one column at the right edge
        {W, 0, -1, -1, 0, 0, W, 0, -1, -1, 0},
        {0, 0, 0, 5, 0, 0, W, 0, -1, -1, 0},                        // empty width
        {4, 4, 3, 3, -2, -1, 6, 5, 6, 6, where(0, 0)},              // negative source start: cut, never read before the picture
        {0, 0, 100, 100, 35, 28, 0, 0, 4, 1, where(35, 28)},        // cut to the picture's corner
    };
    for (const Case& c : cases) {
        // Without this refill the box would also take in what earlier cases drew.
        std::fill(frame.begin(), frame.end(), 0x11111111u);
        gfx_blit(frame.data(), c.x, c.y, c.w, c.h, pic, c.sx, c.sy);
        const Box b = drawn();
        const std::string label = std::to_string(c.x) + "," + std::to_string(c.y) + " sx " + std::to_string(c.sx);
        EXPECT_EQ(b.x0, c.x0) << label;
        EXPECT_EQ(b.x1, c.x1) << label;
        // The rows for "nothing" carry 0 as y0, while an empty box has y0 = H, so the vertical
        // checks make sense just where something is drawn.
        if (c.x0 <= c.x1) {
            EXPECT_EQ(b.y0, c.y0) << label;
            EXPECT_EQ(b.y1, c.y1) << label;
            // A count equal to the area shows that the box has no holes; the corners alone would
            // not.
            EXPECT_EQ(b.count, (c.x1 - c.x0 + 1) * (c.y1 - c.y0 + 1)) << label;
            EXPECT_EQ(at(c.x0, c.y0), c.first) << label;
        }
    }
    // Pictures that cannot be drawn: no pixels, or grey pixels for a 32-bit member.
    std::fill(frame.begin(), frame.end(), 0x11111111u);
    // This picture owns no pixels, so it is not handed to free_picture below.
    Picture none{PICTURE_COLOR, 40, 30, nullptr};
    gfx_blit(frame.data(), 0, 0, -1, -1, none, 0, 0);
    Picture grey = make_picture8(4, 4, [](int32_t, int32_t) { return uint8_t(9); });
    gfx_blit(frame.data(), 0, 0, -1, -1, grey, 0, 0);
    gfx_blit_alpha(frame.data(), 0, 0, -1, -1, grey, 0, 0, 1, 0, 255);
    // One check covers the three calls above, since the frame is not refilled between them.
    EXPECT_EQ(drawn().count, 0);
    free_picture(grey);
    free_picture(pic);
}

// One source pixel over one destination pixel: the rules of each member.
TEST_F(Blit, PerPixelRules) {
    // With 1x1 pictures drawn at (0, 0), frame[0] is the one pixel that matters.
    Picture c32 = make_picture32(1, 1, [](int32_t, int32_t) { return 0x00C8C8C8u; });  // 200 each
    Picture g8 = make_picture8(1, 1, [](int32_t, int32_t) { return uint8_t(200); });
    const uint8_t red[3] = {255, 0, 0};
    // draw is a plain function pointer, so the lambdas in the table can capture nothing. Both
    // pictures and the colour therefore come in as arguments, and a case leaves unnamed those it
    // does not use.
    struct Case {
        const char* what;
        uint32_t before;
        void (*draw)(uint32_t*, const Picture&, const Picture&, const uint8_t*);
        uint32_t after;
    };
    // The plain add gives 100 + 200, held at 255 per byte. In the multiply case, row 200 of the
    // table gives 128 * 200 / 127 = 201 = 0xC9 for the middle byte, 255 for a byte of 255 by the
    // cap, and 0 for 0.
    const Case cases[] = {
        {"add saturates, keeps the fourth byte", 0xAB646464u,
         [](uint32_t* f, const Picture& c, const Picture&, const uint8_t*) { gfx_blit_add(f, 0, 0, -1, -1, c, 0, 0); },
         0xABFFFFFFu},
        {"add level 256 acts as 0", 0x00646464u,
         [](uint32_t* f, const Picture& c, const Picture&, const uint8_t*) {
             // Just the low eight bits of the level count: 256 & 255 is 0, so nothing is added.
             gfx_blit_add_level(f, 0, 0, -1, -1, c, 0, 0, 256);
         },
         0x00646464u},
        {"add level 128", 0x00010203u,
         [](uint32_t* f, const Picture& c, const Picture&, const uint8_t*) {
             // (200 * 128) >> 8 = 100 = 0x64 is added to 1, 2 and 3.
             gfx_blit_add_level(f, 0, 0, -1, -1, c, 0, 0, 128);
         },
         0x00656667u},
        {"multiply: row s at column d", 0x00FF8000u,
         [](uint32_t* f, const Picture& c, const Picture&, const uint8_t*) { gfx_blit_mul(f, 0, 0, -1, -1, c, 0, 0); },
         0x00FFC900u},
        {"grey opaque", 0xFF123456u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t*) { gfx_blit_grey(f, 0, 0, -1, -1, g, 0, 0); },
         0x00C8C8C8u},
        {"grey add without colour", 0x77101010u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t*) {
             // Level 255 is a little short of the full value: (200 * 255) >> 8 = 199, and 16 + 199
             // = 215 = 0xD7. A null colour adds the same amount to all three channels.
             gfx_blit_grey_add(f, 0, 0, -1, -1, g, 0, 0, 255, nullptr);
         },
         0x77D7D7D7u},
        {"grey add in red only", 0x77101010u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t* r) {
             // The colour array starts with red, which sits in bits 16 to 23 of the pixel, so the
             // second-highest byte is the one that rises.
             gfx_blit_grey_add(f, 0, 0, -1, -1, g, 0, 0, 255, r);
         },
         0x77D71010u},
        {"grey alpha 255 is opaque with fourth byte 0", 0x99000000u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t*) {
             gfx_blit_grey_alpha(f, 0, 0, -1, -1, g, 0, 0, 255);
         },
         0x00C8C8C8u},
        {"grey alpha 254 blends through rows 0 and 127", 0x99505050u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t*) {
             // The weight here is 254 >> 1 = 127, so the grey comes through whole and the old
             // colour adds nothing. The fourth byte stays, unlike at level 255, where it becomes
             // 0.
             gfx_blit_grey_alpha(f, 0, 0, -1, -1, g, 0, 0, 254);
         },
         0x99C8C8C8u},
        {"grey tint ramps to the colour", 0x99505050u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t* r) {
             gfx_blit_grey_tint(f, 0, 0, -1, -1, g, 0, 0, r);
         },
         0x00C80000u},
        {"grey key 200 skips", 0x99505050u,
         [](uint32_t* f, const Picture&, const Picture& g, const uint8_t*) {
             // The key 456 still matches a grey of 200, so the bit above the low byte is ignored.
             gfx_blit_grey_key(f, 0, 0, -1, -1, g, 0, 0, 200 + 256);
         },
         0x99505050u},
    };
    for (const Case& c : cases) {
        frame[0] = c.before;
        c.draw(frame.data(), c32, g8, red);
        EXPECT_EQ(frame[0], c.after) << c.what;
    }
    free_picture(c32);
    free_picture(g8);
}

// The adds work the saturation out in the loop: the same bytes as the clamp and level tables.
TEST_F(Blit, AddsMatchTheirTables) {
    // The products wrap in unsigned arithmetic, which spreads the values over all four bytes and
    // still gives the same picture on each run.
    Picture pic = make_picture32(W, H, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u ^ y * 40503u); });
    // -1 stands for the plain add, which takes no level. 256 and 300 go past a byte and act as 0
    // and 44.
    for (int level : {-1, 0, 1, 128, 255, 256, 300}) {
        for (int i = 0; i < W * H; ++i) frame[i] = uint32_t(i * 2246822519u);
        // The blit overwrites the frame, so the rule needs this copy of the old destination.
        const std::vector<uint32_t> before = frame;
        if (level < 0)
            gfx_blit_add(frame.data(), 0, 0, -1, -1, pic, 0, 0);
        else
            gfx_blit_add_level(frame.data(), 0, 0, -1, -1, pic, 0, 0, level);
        const uint32_t* s = reinterpret_cast<const uint32_t*>(pic.pixels);
        for (int i = 0; i < W * H; ++i) {
            uint32_t want = before[i] & 0xFF000000u;
            for (int k = 0; k < 24; k += 8) {
                const int sv = (s[i] >> k) & 255, dv = (before[i] >> k) & 255;
                // Level 255 differs from the plain add: a source of 255 adds (255 * 255) >> 8 =
                // 254.
                const int added = level < 0 ? sv : (sv * (level & 255)) >> 8;
                want |= uint32_t(std::min(255, dv + added)) << k;
            }
            ASSERT_EQ(frame[i], want) << "level " << level << " pixel " << i;
        }
    }
    free_picture(pic);
}

// Both source pixels have the key's colour. The one with fourth byte 0xFF is skipped, and the one
// with 0 is drawn, its zero fourth byte included.
TEST_F(Blit, KeyNeedsAnOpaqueFourthByte) {
    Picture pic = make_picture32(2, 1, [](int32_t x, int32_t) { return x == 0 ? 0xFF808080u : 0x00808080u; });
    frame[0] = frame[1] = 0x11111111u;
    gfx_blit_key(frame.data(), 0, 0, -1, -1, pic, 0, 0, 0x808080u);
    EXPECT_EQ(frame[0], 0x11111111u);
    EXPECT_EQ(frame[1], 0x00808080u);
    free_picture(pic);
}

// A weight a from 0 to 127 mixes row a at the source byte with row 127 - a at the destination
// byte, and the destination's fourth byte stays.
TEST_F(Blit, AlphaWeights) {
    struct Case {
        const char* what;
        uint32_t src, dst;
        uint8_t use_alpha;
        uint32_t tint;
        uint8_t level;
        uint32_t after;
    };
    // Level 255 without alpha gives (255 * 255) >> 9 = 127. A tint scales by c / 256, so 255 under
    // 0xFF becomes 254 and under 0x80 becomes 127. Pixel alpha 2 gives weight 2 >> 1 = 1, and 254
    // * 1 / 127 = 2.
    const Case cases[] = {
        {"level 0 keeps the destination", 0xFFFFFFFFu, 0x33404040u, 0, 0, 0, 0x33404040u},
        {"level 255 without alpha: weight 127", 0x00FFFFFFu, 0x33000000u, 0, 0, 255, 0x33FFFFFFu},
        {"a tint ignores the level: opaque tinted copy", 0x00FFFFFFu, 0x33000000u, 0, 0x00FF8000u, 0,
         0x33FE7F00u},
        {"pixel alpha 1 at level 255: weight 0", 0x01FFFFFFu, 0x33000000u, 1, 0, 255, 0x33000000u},
        {"pixel alpha 255 at level 255: weight 127", 0xFFFFFFFFu, 0x33000000u, 1, 0, 255, 0x33FFFFFFu},
        {"pixel alpha 2 at level 255: weight 1", 0x02FE0000u, 0x33000000u, 1, 0, 255, 0x33020000u},
        {"pixel alpha with a tint ignores the level", 0xFFFFFFFFu, 0x33000000u, 1, 0x000000FFu, 3, 0x330000FEu},
    };
    for (const Case& c : cases) {
        // The picture borrows the case's own word as its single pixel, so it must not go to
        // free_picture.
        Picture pic{PICTURE_COLOR, 1, 1, reinterpret_cast<uint8_t*>(const_cast<uint32_t*>(&c.src))};
        frame[0] = c.dst;
        gfx_blit_alpha(frame.data(), 0, 0, -1, -1, pic, 0, 0, c.use_alpha, c.tint, c.level);
        EXPECT_EQ(frame[0], c.after) << c.what;
    }
}

// Every mode over a picture of varied alphas against the rule written out per pixel.
TEST_F(Blit, AlphaMatchesTheRuleForEveryMode) {
    Picture pic = make_picture32(W, H, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u + y * 97u); });
    const uint32_t* s = reinterpret_cast<const uint32_t*>(pic.pixels);
    for (int accum = 0; accum < 2; ++accum)
        for (uint8_t use_alpha : {0, 1})
            for (uint32_t tint : {0u, 0x00C08040u})
                for (int level : {0, 1, 128, 254, 255}) {
                    for (int i = 0; i < W * H; ++i) frame[i] = uint32_t(i * 2246822519u);
                    const std::vector<uint32_t> before = frame;
                    if (accum)
                        gfx_blit_alpha_accum(frame.data(), 0, 0, -1, -1, pic, 0, 0, use_alpha, tint, uint8_t(level));
                    else
                        gfx_blit_alpha(frame.data(), 0, 0, -1, -1, pic, 0, 0, use_alpha, tint, uint8_t(level));
                    for (int i = 0; i < W * H; ++i) {
                        const uint32_t A = s[i] >> 24;
                        uint32_t want = before[i];
                        // The accumulating form without pixel alpha is a plain copy of all four
                        // bytes; tint and level play no part.
                        if (accum && !use_alpha) {
                            want = s[i];
                        } else {
                            // With a tint the weight is full whatever the level, so a tinted draw
                            // at level 0 still shows.
                            int a = tint ? 127 : (level * 255) >> 9;
                            // Level 255 needs its own branch: alpha 254 gives 254 >> 1 = 127,
                            // while (254 * 255) >> 9 would give 126.
                            if (use_alpha) a = (tint || level == 255) ? int(A >> 1) : int(A * level) >> 9;
                            want &= 0xFF000000u;
                            for (int k = 0; k < 24; k += 8) {
                                int sv = (s[i] >> k) & 255;
                                if (tint) sv = sv * int((tint >> k) & 255) / 256;
                                const int dv = (before[i] >> k) & 255;
                                // Both rows round down and their weights add up to 127, so the sum
                                // stays within 255 and cannot carry into the next channel.
                                want |= uint32_t(blend_table[a * 256 + sv] + blend_table[(127 - a) * 256 + dv]) << k;
                            }
                            if (accum && !tint) {
                                // The alpha grows by the scaled pixel alpha and stops at 255. It
                                // is not weighted like the colours, and with a tint it stays as it
                                // was.
                                const uint32_t add = level == 255 ? (A * 255) >> 8 : (A * uint32_t(level)) >> 8;
                                want = (want & 0xFFFFFFu) | std::min(255u, (before[i] >> 24) + add) << 24;
                            }
                        }
                        ASSERT_EQ(frame[i], want) << "accum " << accum << " alpha " << int(use_alpha) << " tint "
                                                  << tint << " level " << level << " pixel " << i;
                    }
                }
    free_picture(pic);
}

// Runs of opaque, clear and half alphas (the runs a plain blit takes whole where the table's
// weight-127 row is the identity and its weight-0 row zero) against the rule, with the test's
// table and with one whose weight-127 row is not the identity.
TEST_F(Blit, AlphaRunsMatchTheRule) {
    // Dividing x by 3 makes runs of three equal alphas, and adding y shifts the pattern from row
    // to row, so runs begin at different columns. At level 255 the alphas 255 and 254 give weight
    // 127, 0 and 1 give 0, and the rest fall between.
    Picture pic = make_picture32(W, H, [](int32_t x, int32_t y) {
        const uint32_t alphas[] = {255, 254, 0, 1, 128, 2, 253};
        return alphas[(x / 3 + y) % 7] << 24 | (uint32_t(x * 40503u + y * 977u) & 0xFFFFFFu);
    });
    const uint32_t* s = reinterpret_cast<const uint32_t*>(pic.pixels);
    for (bool plain_ends : {true, false}) {
        // After this edit an opaque source byte of 10 must come out as 11, so copying such runs
        // whole would be wrong. The edit is not undone inside the loop, so the round with the
        // exact table has to come first.
        if (!plain_ends) blend_table[127 * 256 + 10] = 11;
        // Level 128 gives even alpha 255 a weight of (255 * 128) >> 9 = 63, so opaque runs must be
        // blended there, not copied.
        for (int level : {128, 255}) {
            for (int i = 0; i < W * H; ++i) frame[i] = uint32_t(i * 2246822519u);
            const std::vector<uint32_t> before = frame;
            gfx_blit_alpha(frame.data(), 0, 0, -1, -1, pic, 0, 0, 1, 0, uint8_t(level));
            for (int i = 0; i < W * H; ++i) {
                const int A = int(s[i] >> 24);
                const int a = level == 255 ? A >> 1 : (A * level) >> 9;
                uint32_t want = before[i] & 0xFF000000u;
                for (int k = 0; k < 24; k += 8)
                    want |= uint32_t(blend_table[a * 256 + int((s[i] >> k) & 255)] +
                                     blend_table[(127 - a) * 256 + int((before[i] >> k) & 255)])
                            << k;
                ASSERT_EQ(frame[i], want) << "plain ends " << plain_ends << " level " << level << " pixel " << i;
            }
        }
    }
    free_picture(pic);
}

// The accumulating blit with the weights computed (the table's rows exact, as the shipped
// one's) against the looked-up form: regions whose rows end inside and off an eight-pixel
// step, every alpha, destination alphas near the top, levels at both ends.
TEST_F(Blit, AccumulatingWithExactRowsIsTheLookedUpForm) {
    // The computed form replaces table reads by arithmetic, so the two forms can agree only while
    // the table holds exactly those values.
    ASSERT_TRUE(gfx_blend_rows_exact()) << "the shipped table's rows are r / 127";
    Picture pic = make_picture32(W, H, [](int32_t x, int32_t y) { return uint32_t(x * 2654435761u + y * 40503u); });
    struct Region {
        int32_t x, y, w, h;
    };
    // The last pixels of the rows go eight at a time across rows: one-pixel columns of 8, 9
    // and 17 rows, and three-pixel ends whose eights straddle rows.
    for (const Region r : {Region{0, 0, W, H}, Region{3, 1, 1, 9}, Region{5, 2, 7, 5}, Region{1, 0, 8, 3},
                           Region{0, 4, 9, 2}, Region{2, 3, 17, 20}, Region{0, 0, W - 1, 1}, Region{4, 0, 1, 8},
                           Region{0, 1, 1, 17}, Region{6, 0, 3, 11}, Region{1, 2, 11, 13}})
        for (int level : {0, 1, 100, 128, 254, 255}) {
            std::vector<uint32_t> start(frame.size());
            // Two of three destination alphas start at 0xF0 or above, so adding to them often
            // reaches the cap at 255; the others keep their varied values.
            for (size_t i = 0; i < start.size(); ++i) start[i] = uint32_t(i * 2246822519u) | (i % 3 ? 0xF0000000u : 0);
            frame = start;
            // The source starts at (1, 2), so even the full-frame region is cut to 31 columns and
            // 22 rows.
            gfx_blit_alpha_accum(frame.data(), r.x, r.y, r.w, r.h, pic, 1, 2, 1, 0, uint8_t(level));
            const std::vector<uint32_t> want = frame;
            // Both forms must start from the same pixels, because accumulating depends on what is
            // already there.
            frame = start;
            gfx_blit_alpha_accum(frame.data(), r.x, r.y, r.w, r.h, pic, 1, 2, 1, 0, uint8_t(level), true);
            for (size_t i = 0; i < want.size(); ++i)
                ASSERT_EQ(frame[i], want[i]) << r.x << "," << r.y << " " << r.w << "x" << r.h << " level " << level
                                             << " pixel " << i;
        }
    // The same question was answered with true at the top of this test, so the answer has to
    // follow the table's present contents.
    blend_table[90 * 256 + 200] ^= 0x40;
    EXPECT_FALSE(gfx_blend_rows_exact()) << "one entry off";
    free_picture(pic);
}

TEST_F(Blit, AlphaAccumulates) {
    uint32_t src = 0x64FFFFFFu;  // alpha 100
    Picture pic{PICTURE_COLOR, 1, 1, reinterpret_cast<uint8_t*>(&src)};
    frame[0] = 0xC8000000u;  // alpha 200
    gfx_blit_alpha_accum(frame.data(), 0, 0, -1, -1, pic, 0, 0, 1, 0, 255);
    EXPECT_EQ(frame[0] >> 24, 255u);  // 200 + 99 held at 255
    // The weight is 100 >> 1 = 50 and the destination colour is 0, so the byte is 50 * 255 / 127 =
    // 100.
    EXPECT_EQ(frame[0] & 0xFF, 50u * 255 / 127);  // weight 50
    frame[0] = 0x10000000u;
    gfx_blit_alpha_accum(frame.data(), 0, 0, -1, -1, pic, 0, 0, 1, 0, 128);
    // 0x10 + 50 = 66. The level scales the added alpha as well as the colour weight.
    EXPECT_EQ(frame[0] >> 24, 0x10u + ((100u * 128) >> 8));
    frame[0] = 0x10000000u;
    gfx_blit_alpha_accum(frame.data(), 0, 0, -1, -1, pic, 0, 0, 1, 0x00FFFFFF, 128);
    EXPECT_EQ(frame[0] >> 24, 0x10u);  // a tint leaves the alpha
    // Level 0 does not stop this draw, since without pixel alpha the level is not looked at.
    gfx_blit_alpha_accum(frame.data(), 0, 0, -1, -1, pic, 0, 0, 0, 0, 0);
    EXPECT_EQ(frame[0], src);  // opaque copy of all four bytes
}

// Works on pictures alone, so it does without the fixture's frame and table.
TEST(AlphaChannel, SetFromValueAndMasks) {
    Picture pic = make_picture32(3, 2, [](int32_t x, int32_t) { return uint32_t(x); });
    pic_set_alpha(pic, 77);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(reinterpret_cast<uint32_t*>(pic.pixels)[i], 77u << 24 | (i % 3));

    Picture mask = make_picture8(3, 2, [](int32_t x, int32_t y) { return uint8_t(10 * x + y); });
    // A table that maps each value to itself must give the same alphas as the call without a
    // table.
    uint8_t identity[256];
    for (int i = 0; i < 256; ++i) identity[i] = uint8_t(i);
    pic_alpha_from_mask_lut(pic, mask, identity);
    // 24 bytes are 3 * 2 pixels of four bytes. They are copied out because the same picture is
    // used for the second way.
    std::vector<uint8_t> by_table(pic.pixels, pic.pixels + 24);
    // Clears the alphas, so that the next call cannot pass on what the first one left.
    pic_set_alpha(pic, 0);
    // The last argument 1 keeps the mask, which is needed again below.
    pic_alpha_from_mask(pic, mask, 1);
    EXPECT_EQ(std::vector<uint8_t>(pic.pixels, pic.pixels + 24), by_table);
    ASSERT_NE(mask.pixels, nullptr);

    // Without keep the mask goes through free_picture: counted down and no pointer left.
    const int64_t before = mem_counter.load();
    pic_alpha_from_mask(pic, mask, 0);
    EXPECT_EQ(mask.pixels, nullptr);
    // The mask holds 3 * 2 one-byte pixels, hence 6.
    EXPECT_EQ(mem_counter.load(), before - 6);
    // A released or too small mask changes nothing.
    pic_set_alpha(pic, 5);
    pic_alpha_from_mask(pic, mask, 1);
    // Two columns against the picture's three: too small to cover it.
    Picture small = make_picture8(2, 2, [](int32_t, int32_t) { return uint8_t(1); });
    pic_alpha_from_mask_lut(pic, small, identity);
    // Byte 3 is the top byte of the first pixel in little-endian order, so it still shows the
    // alpha set before the two refused masks. The mask itself needs no free_picture any more.
    EXPECT_EQ(pic.pixels[3], 5);
    free_picture(small);
    free_picture(pic);
}

}  // namespace
