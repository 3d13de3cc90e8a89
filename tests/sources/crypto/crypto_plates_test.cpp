// The crypto source's key hexagon glyphs and wave plate, on the shipped settings.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/fonts/fonts.h"
#include "gfx/frame_ops.h"
#include "gfx/raster/raster.h"
#include "gfx/shapes.h"
#include "sources/crypto/crypto_dodeka.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {

const uint8_t white[3] = {255, 255, 255};
const uint8_t yellow[3] = {255, 255, 0};

// The shipped settings are parsed again for each test, so a test may overwrite crypto_settings
// without affecting the next. Glyph tests build the expected frame from the drawing primitives and
// compare it pixel for pixel.
class CryptoPlatesTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(1280, 720);
        crypto_settings_parse(shipped_settings(), crypto_settings);
        state = block();
    }
    // Takes the screen size at the time of the call, so frames have to be made after any reset()
    // to another size.
    std::vector<uint32_t> blank(uint32_t fill = 0) const {
        return std::vector<uint32_t>(size_t(screen_width) * screen_height, fill);
    }
    void key(const char* text) {
        // strncpy fills the rest of the copied length with zeros, so nothing of the longer shipped
        // key is left behind a short one.
        std::strncpy(crypto_settings.wif_key_text, text, sizeof crypto_settings.wif_key_text - 1);
    }
    std::vector<uint32_t> ring() {
        // Starting from a colour other than black makes a match with a blank() frame prove that
        // the ring clears it first. Each call also moves key_ring_frame on, so the order of calls
        // matters.
        std::vector<uint32_t> frame = blank(0x123456);
        crypto_draw_key_ring(frame.data(), *state);
        return frame;
    }
    uint32_t at(const std::vector<uint32_t>& frame, int32_t x, int32_t y) const {
        return frame[size_t(y) * screen_width + x] & 0xFFFFFF;
    }
    std::unique_ptr<CryptoState> state;
};

// The glyph of character n with the given set bits, drawn step by step with the primitives.
struct Expected {
    std::vector<std::pair<int32_t, int32_t>> points;
};
// Bit j of the value puts a vertex at (n + j) * 60 degrees, measured from straight down because y
// grows downwards. Each further character thus turns the hexagon by one corner: n = 1, value 1, r
// = 40 gives a single vertex 34 pixels right of the centre.
Expected vertices(int32_t n, int32_t value, int32_t cx, int32_t cy, int32_t r) {
    Expected e;
    for (int32_t j = 0; j < 6; ++j) {
        if (!(value >> j & 1)) continue;
        const float angle = float(double(n + j) * 6.283185306 / 6);
        // The angle is worked out in double and then cut to float, and the offsets are truncated
        // towards zero. The frames are compared exactly, so another rounding here could move a
        // vertex by a pixel.
        e.points.push_back({cx + int32_t(float(r) * std::sin(angle)), cy + int32_t(float(r) * std::cos(angle))});
    }
    return e;
}
// The first vertex is a disc of radius 3; vertex k after it is a ring of radius k + 2 joined to
// the one before. With `close` set, the last joins the first, which for a single vertex is a line
// from a point to itself.
void draw_expected(uint32_t* frame, const Expected& e, bool close) {
    for (size_t k = 0; k < e.points.size(); ++k) {
        const auto [x, y] = e.points[k];
        if (k == 0) {
            gfx_disc(frame, x, y, 3, white, 255);
        } else {
            gfx_ring_alpha(frame, x, y, int32_t(k) + 2, white, 255);
            draw_line_alpha(frame, e.points[k - 1].first, e.points[k - 1].second, x, y, white, 255, 0);
        }
    }
    if (close && !e.points.empty())
        draw_line_alpha(frame, e.points.back().first, e.points.back().second, e.points[0].first, e.points[0].second,
                        white, 255, 0);
}

// ---- key hexagons ---------------------------------------------------------------------

TEST_F(CryptoPlatesTest, Base58ValuesAndTheShippedKey) {
    // Ten digits less '0' give values 0 to 8, and letters start at 9. 'I' is skipped, so 'J'
    // follows 'H' directly as 17. The terminating zero is not a digit either.
    const std::pair<char, int32_t> cases[] = {{'1', 0}, {'2', 1}, {'9', 8}, {'A', 9}, {'H', 16}, {'J', 17},
                                              {'z', 57}, {'0', -1}, {'O', -1}, {'I', -1}, {'l', -1}, {'\0', -1}};
    for (const auto& [c, v] : cases) EXPECT_EQ(base58_value(c), v) << int(c);
    const std::string shipped = crypto_settings.wif_key_text;
    EXPECT_EQ(shipped.size(), 51u);
    for (char c : shipped) EXPECT_GE(base58_value(c), 0) << c;
}

TEST_F(CryptoPlatesTest, KeyRingGlyphsForOneTwoAndZ) {
    key("12z");
    const int32_t cx = screen_width / 2, cy = screen_height / 2;
    // "1" has no set bit: two cleared frames.
    EXPECT_EQ(ring(), blank());
    EXPECT_EQ(ring(), blank());
    EXPECT_EQ(state->key_ring_frame, 2);
    // "2" (value 1), character 1: one vertex with its disc and a line to itself.
    std::vector<uint32_t> want = blank();
    // The circle grows by 8 for each character from 32, so character 1 has 40 and character 2 has
    // 48.
    draw_expected(want.data(), vertices(1, 1, cx, cy, 40), true);
    EXPECT_EQ(ring(), want);
    EXPECT_EQ(ring(), want);
    // "z" (value 57: bits 0, 3, 4, 5), character 2 on a circle of 48.
    want = blank();
    const Expected z = vertices(2, 57, cx, cy, 48);
    ASSERT_EQ(z.points.size(), 4u);
    draw_expected(want.data(), z, true);
    EXPECT_EQ(ring(), want);
    EXPECT_EQ(state->key_ring_frame, 5);
    EXPECT_EQ(ring(), want);
    // Three characters at two frames each make a cycle of 6, so the sixth call brings the counter
    // back to 0.
    EXPECT_EQ(state->key_ring_frame, 0) << "the ring starts again";
}

TEST_F(CryptoPlatesTest, KeyRingCounterWrapsAfterTheLastCharacter) {
    const std::string shipped = crypto_settings.wif_key_text;
    ASSERT_EQ(shipped.size(), 51u);
    const int32_t cx = screen_width / 2, cy = screen_height / 2;
    std::vector<uint32_t> last = blank();
    // 32 + 8 * 50 = 432, more than half the 720 rows, so vertices of the outer glyphs can fall
    // outside the frame and must be clipped.
    draw_expected(last.data(), vertices(50, base58_value(shipped[50]), cx, cy, 432), true);
    std::vector<uint32_t> first = blank();
    draw_expected(first.data(), vertices(0, base58_value(shipped[0]), cx, cy, 32), true);
    // The counter divided by two is the character: 100 and 101 show character 50, and 102, twice
    // the key's 51 characters, wraps to 0.
    state->key_ring_frame = 100;
    EXPECT_EQ(ring(), last);
    EXPECT_EQ(state->key_ring_frame, 101);
    EXPECT_EQ(ring(), last);
    EXPECT_EQ(state->key_ring_frame, 0);
    EXPECT_EQ(ring(), first);
    EXPECT_EQ(state->key_ring_frame, 1);
    // A counter past the key (another key's, or a damaged block) starts from the first.
    state->key_ring_frame = 5000;
    EXPECT_EQ(ring(), first);
    EXPECT_EQ(state->key_ring_frame, 1);
}

TEST_F(CryptoPlatesTest, CharactersOutsideBase58AreSkippedWithOneLogLine) {
    key("0z0");
    mark_log();
    EXPECT_EQ(ring(), blank());
    EXPECT_EQ(ring(), blank());
    std::vector<uint32_t> sheet = blank();
    crypto_draw_key_sheet(sheet.data());
    int lines = 0;
    for (const std::string& l : log_since_mark()) lines += l.find("outside Base58") != std::string::npos;
    // Two bad characters, two ring frames and the sheet have met the problem by now, yet it is
    // reported once.
    EXPECT_EQ(lines, 1);
    // Only the "z" cell is drawn.
    EXPECT_EQ(at(sheet, screen_width / 16, screen_height / 14), 0u);
    EXPECT_NE(at(sheet, screen_width / 16 + screen_width / 8, screen_height / 14), 0u);
}

TEST_F(CryptoPlatesTest, KeySheetCellsShowMarkerPointerAndBinaryValue) {
    key("1z");
    std::vector<uint32_t> frame = blank(0x123456);
    crypto_draw_key_sheet(frame.data());
    std::vector<uint32_t> want = blank();
    for (int32_t n = 0; n < 2; ++n) {
        const int32_t cx = screen_width / 16 + n * (screen_width / 8), cy = screen_height / 14;
        const Expected g = vertices(n, n ? 57 : 0, cx, cy, 48);
        // The closing line is left out here and drawn last, after the marker, pointer and text.
        // Some of these are blended at half strength, so the order of drawing changes the pixels
        // where they cross.
        draw_expected(want.data(), g, false);
        gfx_disc(want.data(), cx, cy, 2, yellow, 128);
        const float angle = float(double(n) * 6.283185306 / 6);
        // The dotted pointer runs towards the place of bit 0, whether or not that bit is set, and
        // so shows how far the glyph is turned.
        draw_line_alpha_dotted(want.data(), cx, cy, int32_t(float(cx) + 48.0f * std::sin(angle)),
                               int32_t(float(cy) + 48.0f * std::cos(angle)), 2, yellow, 128, 0);
        // Six bits with the highest first: 57 is 32 + 16 + 8 + 1, written 111001.
        font_print(want.data(), cx - 13, cy + 8, 0, n ? "111001" : "000000");
        if (!g.points.empty())
            draw_line_alpha(want.data(), g.points.back().first, g.points.back().second, g.points[0].first,
                            g.points[0].second, white, 255, 0);
    }
    EXPECT_EQ(frame, want);
}

TEST_F(CryptoPlatesTest, KeySheetGoldenFrame) {
    std::vector<uint32_t> frame = blank();
    crypto_draw_key_sheet(frame.data());
    EXPECT_EQ(frame_print(frame), 16749732838710878946u);
}

TEST_F(CryptoPlatesTest, ZeroSettingsDrawEmptyPlates) {
    crypto_settings = CryptoSettings{};
    EXPECT_EQ(ring(), blank());
    // With an empty key there is no character to move on to, so the counter stays at 0.
    EXPECT_EQ(state->key_ring_frame, 0);
    std::vector<uint32_t> sheet = blank(0x123456);
    crypto_draw_key_sheet(sheet.data());
    EXPECT_EQ(sheet, blank());
    std::vector<uint32_t> wave = blank();
    crypto_draw_wave_plate(wave.data(), *state);
    EXPECT_NE(wave, blank()) << "the zigzag rows still come";
    EXPECT_EQ(at(wave, 440, 130), 0u) << "no word, no bars";
}

// ---- wave plate -----------------------------------------------------------------------

TEST_F(CryptoPlatesTest, ZeroFlagsClimbEveryRowAndSetFlagsMirrorIt) {
    reset(1920, 1080);
    std::strcpy(crypto_settings.bar_word, "\x7f");  // no bars in the way
    crypto_settings.wave_address_text[0] = 0;
    // Flags are stored row by row, 28 to a row, so this sets the whole of row 30 and leaves the
    // rows checked in the loop below clear.
    for (int32_t c = 0; c < 28; ++c) state->wave_flags[28 * 30 + c] = 1;
    std::vector<uint32_t> frame = blank();
    crypto_draw_wave_plate(frame.data(), *state);
    for (int32_t r : {20, 33}) {
        // Row r has its base at y = 128 + 20 * r. With clear flags it starts 4 pixels above the
        // base and ends 256 above: row 20, base 528, goes from 524 to 272.
        const int32_t first = 124 + 20 * r, last = 20 * r - 128;
        // The first point is every line's skipped start; the row leaves it rising by 4 in 28.
        EXPECT_NE(at(frame, 541, first), 0u) << r;
        EXPECT_EQ(at(frame, 541, first + 2), 0u) << r;
        EXPECT_NE(at(frame, 568, first - 4), 0u) << r;
        EXPECT_NE(at(frame, 1296, last), 0u) << r;
        EXPECT_NE(at(frame, 1296, last + 1), 0u) << r << " two pixels thick";
    }
    // The mirrored row ends as far below its base as the others end above it: base 728 for row 30,
    // end 984, again two pixels thick.
    EXPECT_NE(at(frame, 1296, 128 + 20 * 30 + 256), 0u);
    EXPECT_NE(at(frame, 1296, 128 + 20 * 30 + 257), 0u);
    // Nothing right of the last column or left of the first.
    for (int32_t y = 0; y < screen_height; ++y) {
        // The 28 columns stand 28 pixels apart from x = 540, so the last is at 540 + 27 * 28 =
        // 1296.
        for (int32_t x = 1297; x < 1340; ++x) ASSERT_EQ(at(frame, x, y), 0u) << x << "," << y;
        for (int32_t x = 400; x < 540; ++x) ASSERT_EQ(at(frame, x, y), 0u) << x << "," << y;
    }
}

TEST_F(CryptoPlatesTest, BitBarsStandForTheClearBitsOfEachCharacter) {
    reset(1920, 1080);
    // Place 0, at the top, stands for the character's bit 6 and place 6 for its bit 0. '5' has
    // bits 1, 3 and 6 clear, which gives bars in places 5, 3 and 0. Bit 7 is ignored, as the \x80
    // case shows.
    struct Case {
        const char* word;
        int32_t index;  // character drawn
        int32_t bars;   // bit j set: a bar in place j
    } cases[] = {
        {"0", 0, 0b1111001},         // '0' = 0110000: bars at 0, 3, 4, 5, 6
        {"\x7f", 0, 0},              // all seven bits set
        {"\x80", 0, 0b1111111},      // low seven bits clear
        {"abcd5", 4, 0b0101001},     // '5' = 0110101, right-hand column, first place
        {"Velmor7", 6, 0b0001001},   // '7' = 0110111
    };
    for (const Case& c : cases) {
        std::memset(crypto_settings.bar_word, 0, sizeof crypto_settings.bar_word);
        std::strcpy(crypto_settings.bar_word, c.word);
        std::vector<uint32_t> frame = blank();
        crypto_draw_wave_plate(frame.data(), *state);
        const int32_t x = c.index < 4 ? 432 : screen_width - 576;
        // The first four characters stack on the left, 232 pixels apart; the rest stack on the
        // right, half a step (116) lower. Character 6 begins at 244 + 2 * 232 = 708.
        const int32_t top = c.index < 4 ? 128 + 232 * c.index : 244 + 232 * (c.index - 4);
        for (int32_t j = 0; j < 7; ++j) {
            const bool bar = c.bars >> j & 1;
            const int32_t y = top + 24 * j;
            EXPECT_EQ(at(frame, x + 30, y) != 0, bar) << c.word << " place " << j;
            EXPECT_EQ(at(frame, x + 31, y + 1) != 0, bar) << c.word << " inner outline " << j;
            EXPECT_EQ(at(frame, x + 30, y + 8), 0u) << "outlines only";
        }
    }
}

TEST_F(CryptoPlatesTest, WavePlateGoldenFramesAndTheAddressOnlyOnALargeScreen) {
    std::vector<uint32_t> small = blank();
    crypto_draw_wave_plate(small.data(), *state);
    EXPECT_EQ(frame_print(small), 6775502803737333202u);
    // The larger frame has the rows from y = 1000 where the address is looked for; 720 rows end
    // above them. Each size needs its own print.
    reset(1920, 1080);
    std::vector<uint32_t> large = blank();
    crypto_draw_wave_plate(large.data(), *state);
    int32_t address = 0;
    for (int32_t y = 1000; y < 1008; ++y)
        for (int32_t x = 50; x < 300; ++x) address += at(large, x, y) != 0;
    EXPECT_GT(address, 50);
    EXPECT_EQ(frame_print(large), 6091658820139911864u);
}

}  // namespace
