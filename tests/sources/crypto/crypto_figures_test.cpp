// The crypto source's puzzle figures: letter wheels, word tree, Morse groups, bit figures,
// the node graph routines and the seed words, with the figure settings as shipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/engine.h"
#include "gfx/fonts/fonts.h"
#include "sources/crypto/crypto_figures.h"
#include "sources/crypto/crypto_morse.h"
#include "tests/sources/crypto/crypto_fixture.h"

namespace {
// The file is read in binary, so the parser gets its line ends as they are stored. A file that
// cannot be opened raises no error here: the text comes back empty, and the tests that need the
// settings fail instead.
std::string shipped_figures() {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/figures.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The search resumes one character after each hit, not after the whole match, so overlapping hits
// count too: "aa" in "aaa" gives 2.
int count_of(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The numbers of every `name="..."` attribute in the document, in order.
std::vector<float> attribute(const std::string& doc, const std::string& name) {
    std::vector<float> out;
    // The leading space makes the name match whole: asking for "r" does not pick up an attribute
    // whose name merely ends in r. std::stof stops by itself at the closing quote, and throws if
    // no number follows the opening one.
    const std::string key = " " + name + "=\"";
    for (size_t at = doc.find(key); at != std::string::npos; at = doc.find(key, at + 1))
        out.push_back(std::stof(doc.substr(at + key.size())));
    return out;
}

// State shared by the figure tests: a crypto state whose SVG text the figures write to, a figures
// block, and a black frame of the screen's size. The graph, Morse and seed-set fixtures build on
// it.
class CryptoFiguresTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        // The size has to be set before the frame is allocated below, because the frame takes its
        // dimensions from screen_width and screen_height.
        reset(1280, 720);
        s = block();
        f = std::make_unique<CryptoFigures>();
        frame.assign(size_t(screen_width) * screen_height, 0);
        figure_settings_parse(shipped_figures(), figure_settings);
        // The wheel drawing takes its letter rows from the figures block it is given, not from the
        // settings, so a test that makes its own block has to copy them again.
        std::memcpy(f->letter_rows, figure_settings.letter_rows, sizeof f->letter_rows);
    }
    void TearDown() override {
        // figure_settings is global and some tests change its seed words or search start, so it
        // goes back to defaults before the next test parses it afresh.
        figure_settings = FigureSettings{};
        CryptoTest::TearDown();
    }
    // Screen and frame change together: the drawing code works with the screen's width as its row
    // length, so a frame of the old size would be indexed wrongly. The frame also comes back
    // black.
    void resize(int32_t w, int32_t h) {
        reset(w, h);
        frame.assign(size_t(w) * h, 0);
    }
    // The copy ends at the first zero byte, which is why tests empty the document by writing a
    // zero to puzzle_svg_text[0] before they draw.
    std::string svg() const { return s->puzzle_svg_text; }

    std::unique_ptr<CryptoState> s;
    std::unique_ptr<CryptoFigures> f;
    std::vector<uint32_t> frame;
};

TEST_F(CryptoFiguresTest, ShippedFigureSettingsReadWholeThroughThePack) {
    // The same text goes in as a pack entry, so this test covers the load by pack name, while
    // SetUp parses the string directly. The lambda is called on the spot to turn the text into
    // bytes.
    open_pack({{"crypto\\figures.txt", [] {
                    const std::string t = shipped_figures();
                    return std::vector<uint8_t>(t.begin(), t.end());
                }()}});
    mark_log();
    figure_settings_load();
    // Refused lines are logged, so an empty log shows that each shipped line was accepted.
    EXPECT_TRUE(log_since_mark().empty());
    for (int32_t i = 0; i < SEED_HIDDEN; ++i)
        EXPECT_LT(seed_word_index(figure_settings.seed_words[i]), SEED_WORD_COUNT) << i;
    EXPECT_EQ(figure_settings.letter_rows[0][1], 1);  // row 0 is the plain alphabet: 'A' is code 1
    EXPECT_EQ(figure_settings.letter_rows[0][26], 26);
}

TEST_F(CryptoFiguresTest, BadFigureSettingLinesAreLoggedAndLeftZero) {
    FigureSettings out;
    mark_log();
    // Seven lines, six of them refused with one log line each. The good one, seed_size,2,4, stands
    // after five bad ones, so it also shows that a refused line does not end the parse.
    figure_settings_parse("seed_word,25,abbey\nseed_word,0,Abbey\nseed_size,3,10\nletter_row,0,ABC\n"
                          "seed_fixed,-1\nseed_size,2,4\nnonsense\n",
                          out);
    EXPECT_EQ(log_since_mark().size(), 6u);
    EXPECT_EQ(out.seed_words[0][0], '\0');
    EXPECT_EQ(out.seed_sizes[3], 0);
    EXPECT_EQ(out.seed_sizes[2], 4);
    EXPECT_EQ(out.seed_fixed, 0u);
}

// --- letter wheel chain ---

TEST_F(CryptoFiguresTest, OneCharacterChainDrawsTwoWheelsTheSecondAtTwoRadiiLessNine) {
    s->puzzle_svg_text[0] = 0;
    wheel_chain_draw(*s, *f, frame.data(), 400, 300, 40, 27, "A", 0, 7, 0, 0, " ", 1);
    ASSERT_EQ(f->chain_point_count, 2);
    EXPECT_EQ(f->chain_points[0].tag, 7);
    EXPECT_EQ(f->chain_points[1].tag, 0);
    const float dx = float(f->chain_points[1].x - 400), dy = float(f->chain_points[1].y - 300);
    // With radius 40 the second centre lies 2 * 40 - 9 = 71 pixels away. The tolerance of 1.5
    // allows for centres being stored in whole pixels.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 2 * 40 - 9, 1.5f);
    // Two closed zig-zag rings of 2n segments each; no ring, no cross.
    EXPECT_EQ(count_of(svg(), "<line"), 2 * 54);
    // Number 0 and a blank mark add nothing to a wheel, so all the lines counted above belong to
    // the two rings.
    EXPECT_EQ(count_of(svg(), "<circle"), 0);
}

TEST_F(CryptoFiguresTest, TwentySevenTeethCarryEachCodeOfTheRowOnceAndPointTheNextWheel) {
    // Row 0 is the plain alphabet: the character with code c sits on tooth c, at c * 2s.
    for (char c : std::string("@AMZ")) {
        CryptoFigures g{};
        std::memcpy(g.letter_rows, f->letter_rows, sizeof g.letter_rows);
        const char text[2] = {c, 0};
        wheel_chain_draw(*s, g, frame.data(), 640, 360, 40, 27, text, 0, 0, 0, 0, " ", 0);
        ASSERT_EQ(g.chain_point_count, 2) << c;
        // Angle 0 points straight down the screen, since y grows with the cosine. 'A' has code 1:
        // 2 * 2π/54 is about 0.233 rad, which puts the next wheel 71 pixels on at about (656,
        // 429); '@' has code 0 and gives (640, 431).
        const double a = (c - 64) * 2 * (6.283185306 / 54);
        EXPECT_NEAR(g.chain_points[1].x, int32_t(640 + std::sin(a) * 71), 1) << c;
        EXPECT_NEAR(g.chain_points[1].y, int32_t(360 + std::cos(a) * 71), 1) << c;
    }
}

TEST_F(CryptoFiguresTest, NumberOnTheFirstWheelRingsItAndTurnsTheSearch) {
    s->puzzle_svg_text[0] = 0;
    wheel_chain_draw(*s, *f, frame.data(), 640, 360, 40, 27, "@@", 0, 0, 0, 2, "  ", 1);
    ASSERT_EQ(f->chain_point_count, 3);
    EXPECT_EQ(count_of(svg(), "<circle"), 1);
    EXPECT_NE(svg().find("r=\"8.000\""), std::string::npos);
    // The number given for the first wheel is kept as the tag of the second point.
    EXPECT_EQ(f->chain_points[1].tag, 2);
    // '@' is tooth 0: the second wheel lies 4s past angle 0.
    const double a = 4 * (6.283185306 / 54);
    // 4 * 2π/54 is about 0.465 rad, so the second wheel is expected near (671, 423) instead of
    // (640, 431), where it would lie without the number.
    EXPECT_NEAR(f->chain_points[1].x, int32_t(640 + std::sin(a) * 71), 1);
    EXPECT_NEAR(f->chain_points[1].y, int32_t(360 + std::cos(a) * 71), 1);
    // The ring is white at radius 8 round the first centre.
    EXPECT_NE(frame[size_t(360 + 8) * 1280 + 640] & 0xFFFFFF, 0u);
}

TEST_F(CryptoFiguresTest, MarksSelectRowsAndCrossWheels) {
    s->puzzle_svg_text[0] = 0;
    wheel_chain_draw(*s, *f, frame.data(), 640, 360, 40, 27, "AB", 0, 0, 0, 0, "+_", 1);
    EXPECT_EQ(f->letter_row_index, 1);
    // Two characters make three wheels of 54 segments, 162 in all; the two lines beyond that are
    // the strokes of one cross.
    EXPECT_EQ(count_of(svg(), "<line"), 3 * 54 + 2);
}

TEST_F(CryptoFiguresTest, LongTextIsCutAtSixtyThreeWheelsAndShortMarksReadAsBlanks) {
    // '@' is tooth 0: turned a quarter, every wheel goes right, 2r - 9 = 15 pixels on, and
    // never meets its grandparent (30 > 2r + 5); only the cut ends the chain.
    const std::string text(200, '@');
    wheel_chain_draw(*s, *f, frame.data(), 100, 360, 12, 27, text.c_str(), 0, 0, 1.5707964f, 0, "", 0);
    EXPECT_EQ(f->chain_point_count, CHAIN_POINTS);
    // The tolerance of 2 pixels is for the whole run, not for each wheel, so rounding must not add
    // up along the chain.
    EXPECT_NEAR(f->chain_points[CHAIN_POINTS - 1].x, 100 + 15 * (CHAIN_POINTS - 1), 2);
    EXPECT_NEAR(f->chain_points[CHAIN_POINTS - 1].y, 360, 2);
}

TEST_F(CryptoFiguresTest, NoFreePlaceDrawsTheFrameCrossAndEndsTheChain) {
    // Radius 10: a wheel's candidates lie 11 pixels round it, all within 2r + 5 of its
    // parent's parent, so the third wheel finds no place.
    wheel_chain_draw(*s, *f, frame.data(), 200, 200, 10, 27, "@@@@", 0, 0, 0, 0, "", 0);
    // Two steps of 2 * 10 - 9 = 11 pixels reach at most 22 from the first wheel, short of the 2 *
    // 10 + 5 = 25 that a free place needs. So the chain keeps its first two points although the
    // text has four characters.
    EXPECT_EQ(f->chain_point_count, 2);
    auto lit = [&](int32_t x, int32_t y) {
        // The row above and the row below count as well, because the diagonal passes between
        // pixels: at x = 1000 it is at 1000 * 719 / 1279, about 562.2.
        for (int32_t dy = -1; dy <= 1; ++dy)
            if (frame[size_t(y + dy) * 1280 + x] & 0xFFFFFF) return true;
        return false;
    };
    EXPECT_TRUE(lit(1000, 562));  // (0, 0) to (1279, 719)
    EXPECT_TRUE(lit(1000, 157));  // (0, 719) to (1279, 0)

    // A block filled by hand tests the collision rule alone. Point 1 stays at (0, 0), some 209
    // pixels from the places tried, so it cannot affect the result.
    CryptoFigures h{};
    h.chain_point_count = 3;
    h.chain_points[0] = {100, 100, 0};
    h.chain_points[2] = {100, 100, 0};  // the last wheel is no obstacle
    // The limit for radius 40 is 2 * 40 + 5 = 85 and is exclusive: 84 pixels apart collides,
    // exactly 85 is free.
    EXPECT_EQ(wheel_chain_collides(h, 100 + 84, 100, 40), 1);
    EXPECT_EQ(wheel_chain_collides(h, 100 + 85, 100, 40), 0);
    h.chain_point_count = 1;
    // With one point in the chain, that point is also the last, so even its own centre counts as
    // free.
    EXPECT_EQ(wheel_chain_collides(h, 100, 100, 40), 0);
}

// --- word tree ---

TEST_F(CryptoFiguresTest, WordTreeLettersTakeTheirColourTurnAndMark) {
    // One word for each of the three letter styles. The turns are 15 degrees for 'a', none for 'z'
    // and -7.5 degrees for 'm', added to the angle passed in, which is 0 here.
    struct Case {
        const char* word;
        uint32_t colour;      // frame pixel 0xRRGGBB
        const char* stroke;   // SVG
        const char* mark;     // SVG mark text
        const char* dot;      // SVG dot fill
        double turn;          // radians from the given angle
    } cases[] = {
        {"aaa", 0xFFFFFF, "black", "> </text>", "orange", -0.13089969754219055 + 0.392699081625},
        {"zzz", 0x00FF00, "green", ">||</text>", "black", 0.0},
        {"mmm", 0xFFFF00, "yellow", ">|</text>", "black", -0.13089969754219055},
    };
    for (const Case& c : cases) {
        s->puzzle_svg_text[0] = 0;
        std::fill(frame.begin(), frame.end(), 0);
        // The other entries are null, and a null word draws nothing, so the counts below belong to
        // this one word.
        const char* words[WORD_TREE_WORDS] = {c.word};
        word_tree_draw(*s, frame.data(), 640, 100, 100, 0, 0, words, 0, 1);
        const std::string doc = svg();
        // Each letter gives one segment, one mark and one dot, hence 3 of each for a three-letter
        // word.
        EXPECT_EQ(count_of(doc, "<line"), 3) << c.word;
        EXPECT_EQ(count_of(doc, std::string("stroke:") + c.stroke), 3) << c.word;
        EXPECT_EQ(count_of(doc, c.mark), 3) << c.word;
        EXPECT_EQ(count_of(doc, std::string("fill=\"") + c.dot + "\">.</text>"), 3) << c.word;
        // The printed number starts at 1: word 0 is labelled 1.
        EXPECT_NE(doc.find(">1</text>"), std::string::npos) << c.word;
        const std::vector<float> x2 = attribute(doc, "x2"), y2 = attribute(doc, "y2");
        ASSERT_EQ(x2.size(), 3u);
        // Only the first segment's end is checked, at length 100 from (640, 100): about (665.9,
        // 196.6) for 'a', (640, 200) for 'z' and (626.9, 199.1) for 'm'.
        EXPECT_NEAR(x2[0], 640 + std::sin(c.turn) * 100, 0.01) << c.word;
        EXPECT_NEAR(y2[0], 100 + std::cos(c.turn) * 100, 0.01) << c.word;
        // Halfway down the first segment the frame shows the letter's colour.
        const int32_t px = int32_t(640 + std::sin(c.turn) * 30), py = int32_t(100 + std::cos(c.turn) * 30);
        // The line is anti-aliased: its brightest pixel there has the colour's channels.
        uint32_t best = 0;
        for (int32_t dx = -2; dx <= 2; ++dx) best = std::max(best, frame[size_t(py) * 1280 + px + dx] & 0xFFFFFF);
        // Anti-aliasing dims the colour, so the test asks only which channels are lit, not how
        // strongly: yellow needs red and green lit and blue dark.
        for (int shift : {0, 8, 16})
            EXPECT_EQ((best >> shift & 0xFF) != 0, (c.colour >> shift & 0xFF) != 0) << c.word << " " << shift;
    }
}

TEST_F(CryptoFiguresTest, WordTreeBranchesNumberWordsAndStopsAtThirtyThree) {
    std::vector<const char*> words(WORD_TREE_WORDS, "mob");
    s->puzzle_svg_text[0] = 0;
    word_tree_draw(*s, frame.data(), 640, 100, 100, 0, 0, words.data(), 1, 1);
    for (int k = 1; k <= 7; ++k) EXPECT_NE(svg().find(">" + std::to_string(k) + "</text>"), std::string::npos) << k;
    // Seven words of three letters, one segment each: 21.
    EXPECT_EQ(count_of(svg(), "<line"), 7 * 3);

    s->puzzle_svg_text[0] = 0;
    std::fill(frame.begin(), frame.end(), 0);
    word_tree_draw(*s, frame.data(), 640, 100, 100, 0, 33, words.data(), 1, 1);
    // Word 33 is past the limit, so the call returns without touching either output, the SVG text
    // or the frame.
    EXPECT_EQ(svg(), "");
    for (uint32_t p : frame) ASSERT_EQ(p, 0u);

    // The document needs no emptying here, as the call before left it empty.
    word_tree_draw(*s, frame.data(), 640, 100, 100, 0, 30, words.data(), 1, 1);
    EXPECT_EQ(count_of(svg(), "<line"), 3 * 3);  // word 30 and its children 31 and 32
}

TEST_F(CryptoFiguresTest, WordTreeWordEndsAtItsFirstLetterOutsideAToZ) {
    const char* words[WORD_TREE_WORDS] = {"aB", "a", "", nullptr};
    for (int k = 0; k < 4; ++k) {
        s->puzzle_svg_text[0] = 0;
        word_tree_draw(*s, frame.data(), 640, 100, 50, 0, k, words, 0, 1);
        // "aB" draws its 'a' and stops at the capital, "a" draws one segment, and the empty and
        // null words draw none.
        EXPECT_EQ(count_of(svg(), "<line"), k < 2 ? 1 : 0) << k;
    }
}

// --- Morse groups ---

class CryptoMorseGroupTest : public CryptoFiguresTest {
protected:
    // Plain pictures of known widths stand in for the pack's: a dot of 8 pixels and a dash of 20,
    // unequal so that a wrong sign changes the measured sum. The base SetUp has to run first, as
    // it sets up the screen and the state.
    void SetUp() override {
        CryptoFiguresTest::SetUp();
        dot_picture = *picture(8, 6, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
        minus_picture = *picture(20, 6, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFFFFFFFFu; });
        signs_picture = *picture(320, 320, PICTURE_COLOR, [](int32_t, int32_t) { return 0x404040u; });
    }
};

TEST_F(CryptoMorseGroupTest, GroupsMeasureAsTheyDrawWithTheLeadInOnGroupZero) {
    const char* text = "SOS SOS ";
    EXPECT_EQ(morse_group_draw(frame.data(), 0, 100, text, 1, 1), 404);
    // Both groups hold the same four characters, "SOS ", so the 32 pixels between 404 and 436 are
    // the lead-in of group 0 alone.
    EXPECT_EQ(morse_group_draw(frame.data(), 0, 100, text, 0, 1), 436);
    for (uint32_t p : frame) ASSERT_EQ(p, 0u);  // measuring draws nothing
    EXPECT_EQ(morse_group_draw(frame.data(), 0, 100, text, 1, 0), 404);
    // The sign and the dots landed on the line.
    EXPECT_NE(frame[size_t(100) * 1280 + 10] & 0xFFFFFF, 0u);
    // The first dot starts after the 96 pixels of the sign, so x = 98 is inside it.
    EXPECT_NE(frame[size_t(101) * 1280 + 96 + 2] & 0xFFFFFF, 0u);
}

TEST_F(CryptoMorseGroupTest, CharactersWithoutARowLogErrorAndAddOneDash) {
    // In the texts below XXXX fills group 0, so that group 1 starts at 'E'. The first sum is 96
    // for the sign, 28 for each of three 'E's, 20 for the 's' with no gap after it, and 64 at the
    // end: 264.
    mark_log();
    // 'E' is one dot; 's' has no row: one dash width and an ERROR line.
    EXPECT_EQ(morse_group_draw(frame.data(), 0, 100, "XXXXEsEE", 1, 1), 96 + 3 * (8 + 20) + 20 + 64);
    const std::vector<std::string> lines = log_since_mark();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("ERROR"), std::string::npos);
    // A text that ends inside the group ends the group there; a group past the route is refused.
    EXPECT_EQ(morse_group_draw(frame.data(), 0, 100, "XXXXE", 1, 1), 96 + 28 + 64);
    // A refused group returns the x it was given, so the caller's position does not move.
    EXPECT_EQ(morse_group_draw(frame.data(), 5, 100, "XXXX", 30, 1), 5);
}

TEST(CryptoMorseTable, RowsCodeTheirCharactersAndTheSearchStopsAtTheEmptyRow) {
    EXPECT_STREQ(morse_table_find('A'), "01");
    EXPECT_STREQ(morse_table_find('@'), "00101");
    EXPECT_STREQ(morse_table_find(' '), "-");
    EXPECT_EQ(morse_table_find('a'), nullptr);
    // The table ends in an empty row, and a search for the zero character must not take that row
    // for a match.
    EXPECT_EQ(morse_table_find('\0'), nullptr);
    EXPECT_STREQ(morse_table[MORSE_TABLE_ROWS], "");
}

// --- bit figures ---

TEST_F(CryptoFiguresTest, ByteHalvingOfZeroAndAllOnes) {
    // Each bit halves the box that is left. A 0 outlines the right or lower half and goes on in
    // the other; a 1 fills the left or upper half and goes on in the rest. A side of 256 keeps the
    // first halvings on whole pixels.
    resize(256, 256);
    auto at = [&](int32_t x, int32_t y) { return frame[size_t(y) * 256 + x] & 0xFFFFFF; };
    byte_halving_draw(frame.data(), 0, 0, 256, 256, 0x00, 1, 0);
    EXPECT_EQ(at(128, 0), 0x808080u);  // the right half's outline
    EXPECT_EQ(at(255, 255), 0x808080u);
    EXPECT_EQ(at(0, 128), 0x808080u);  // then the lower half of the left half
    // This point lies inside the right half, away from its border and its digit, so a filled box
    // would show here.
    EXPECT_EQ(at(200, 60), 0u);        // outlines only
    bool white = false;                // the "0" of the first box, in white
    for (int32_t y = 122; y < 140; ++y)
        for (int32_t x = 186; x < 200; ++x) white = white || at(x, y) == 0xFFFFFFu;
    EXPECT_TRUE(white);
    // The digits are drawn through the global font colour, which has to be white again afterwards
    // even when the last digits were black, as for 0xFF below.
    EXPECT_EQ(font_colour.load(), 0xFFFFFFu);

    std::fill(frame.begin(), frame.end(), 0);
    byte_halving_draw(frame.data(), 0, 0, 256, 256, 0xFF, 1, 0);
    // The grey drops by 8 with each filled box: 255, 247, 239. The points are chosen away from the
    // digits in the middle of the boxes.
    EXPECT_EQ(at(10, 10), 0xFFFFFFu);   // the left half in grey 255
    EXPECT_EQ(at(200, 10), 0xF7F7F7u);  // the upper half of the right half in grey 247
    EXPECT_EQ(at(140, 200), 0xEFEFEFu); // then the left of the lower right in 239
    bool black = false;                 // the "1" of the first box, in black
    for (int32_t y = 122; y < 140; ++y)
        for (int32_t x = 58; x < 72; ++x) black = black || at(x, y) == 0u;
    EXPECT_TRUE(black);
    EXPECT_EQ(font_colour.load(), 0xFFFFFFu);
}

TEST_F(CryptoFiguresTest, BitRevealShowsEveryBitThenWipes) {
    resize(256, 64);
    uint8_t bytes[6] = {0, 0, 0, 0, 0, 0x02};
    uint8_t flags[48] = {};
    // The block only points at these arrays, which belong to the test. Flags are one per bit, not
    // per byte, so 2 bytes use 16 of the 48.
    f->reveal_bytes = bytes, f->reveal_flags = flags, f->reveal_byte_count = 2, f->reveal_count = 0;
    bit_reveal_step(frame.data(), *f);
    EXPECT_EQ(f->reveal_count, 16);  // fewer than thirty remain: all in one call
    for (int i = 0; i < 16; ++i) EXPECT_EQ(flags[i], 1) << i;
    bit_reveal_step(frame.data(), *f);
    // Once all bits are shown, the next call draws none: it paints the frame white, clears the
    // flags and sets the count back to 0, ready for another round.
    EXPECT_EQ(f->reveal_count, 0);
    for (uint32_t p : frame) ASSERT_EQ(p, 0xFFFFFFFFu);
    for (int i = 0; i < 16; ++i) EXPECT_EQ(flags[i], 0) << i;

    // Bit 1 of byte 5 is p = 41: the first row's last square, filled.
    std::fill(frame.begin(), frame.end(), 0);
    // The count is 0 after the wipe, so the run can safely grow to 6 bytes, 48 bits: one call
    // shows 30, the next the remaining 18. Pixels are read only after both, when the order of
    // revealing no longer matters.
    f->reveal_byte_count = 6;
    bit_reveal_step(frame.data(), *f);
    EXPECT_EQ(f->reveal_count, 30);
    bit_reveal_step(frame.data(), *f);
    EXPECT_EQ(f->reveal_count, 48);
    auto at = [&](int32_t x, int32_t y) { return frame[size_t(y) * 256 + x] & 0xFFFFFF; };
    // A square is 6 pixels wide, so 42 fit in a row of 256: p = 41 starts at x = 246, and p = 42
    // at the left of the row at y = 6.
    EXPECT_EQ(at(246 + 2, 2), 0xFFFFFFu);
    EXPECT_EQ(at(240 + 2, 2), 0u);       // p = 40 is clear: an outline
    EXPECT_EQ(at(240, 0), 0xFFFFFFu);
    EXPECT_EQ(at(0, 6), 0xFFFFFFu);      // p = 42 starts the second row
}

TEST_F(CryptoFiguresTest, BitRevealRefusesOverLongRunsAndResyncsItsCount) {
    // The buffers really hold the extra byte and its eight flags, so the refusal comes from the
    // byte limit and not from a short buffer.
    std::vector<uint8_t> bytes(REVEAL_BYTES_MAX + 1), flags(8 * bytes.size());
    f->reveal_bytes = bytes.data(), f->reveal_flags = flags.data();
    f->reveal_byte_count = REVEAL_BYTES_MAX + 1, f->reveal_count = 0;
    mark_log();
    bit_reveal_step(frame.data(), *f);
    EXPECT_EQ(log_since_mark().size(), 1u);
    EXPECT_EQ(f->reveal_count, 0);
    // Flags all set under a count of zero: the step finds none free and wipes, never spins.
    f->reveal_byte_count = 2;
    // Count and flags disagree here: a count of 0 says that 16 bits are free, the flags say none.
    std::fill(flags.begin(), flags.begin() + 16, 1);
    bit_reveal_step(frame.data(), *f);
    EXPECT_EQ(f->reveal_count, 0);
    EXPECT_EQ(flags[5], 0);
    EXPECT_EQ(frame[0], 0xFFFFFFFFu);
    // After the wipe the two agree again, and a normal step shows all 16 bits.
    bit_reveal_step(frame.data(), *f);
    EXPECT_EQ(f->reveal_count, 16);
}

// --- node graph ---

class CryptoGraphTest : public CryptoFiguresTest {
protected:
    // n nodes on a row, 10 pixels apart; every node links round the ring.
    void line_graph(int32_t n) {
        // Only the count follows n: all WALK_NODES entries are filled, and their links run round
        // the full ring. With n = 4, node 3 therefore links to nodes 4 and 5, outside the graph,
        // until graph_link_nodes replaces those links.
        s->walk_node_count = n;
        for (int32_t i = 0; i < WALK_NODES; ++i) {
            WalkNode& node = s->walk_nodes[i];
            node = WalkNode{};
            node.x = 100 + 10 * i, node.y = 100;
            node.link_count = 2;
            node.link[0] = (i + 1) % WALK_NODES, node.link[1] = (i + 2) % WALK_NODES;
            node.link_on[0] = node.link_on[1] = 1;
            node.label = uint8_t(i % 2);
        }
    }
};

TEST_F(CryptoGraphTest, LinksFollowTheRingThenTheThirdToEighthNearest) {
    line_graph(WALK_NODES);
    graph_link_nodes(*s);
    const GraphNode& first = s->walk_nodes[0];
    EXPECT_EQ(first.link[0], 1);
    EXPECT_EQ(first.link[1], 2);
    for (int j = 0; j < 6; ++j) {
        // From node 0 the distances are 10 * i, so after itself and nodes 1 and 2 the next nearest
        // are 3 to 8. They fill slots 2 to 7, and spare keeps the distance of each, 30 to 80.
        EXPECT_EQ(first.link[2 + j], 3 + j) << j;
        EXPECT_EQ(first.spare[2 + j], 10 * (3 + j)) << j;
    }
    EXPECT_EQ(s->walk_nodes[27].link[0], 0);  // the ring closes
    EXPECT_EQ(s->walk_nodes[27].link[1], 1);
    NodeDistance sorted[WALK_NODES];
    ASSERT_EQ(node_distances_from(*s, 5, sorted), WALK_NODES);
    // The list includes the starting node, at distance 0, so the real neighbours begin at entry 1.
    EXPECT_EQ(sorted[0].index, 5);
    // Equal distances are allowed: nodes 4 and 6 are both 10 pixels from node 5.
    for (int i = 1; i < WALK_NODES; ++i) EXPECT_LE(sorted[i - 1].distance, sorted[i].distance);
    // A graph too small for its far links stays inside itself.
    line_graph(4);
    mark_log();
    graph_link_nodes(*s);
    EXPECT_EQ(log_since_mark().size(), 1u);
    for (int32_t a = 0; a < 4; ++a)
        for (int32_t j = 0; j < WALK_LINKS; ++j) EXPECT_LT(s->walk_nodes[a].link[j], 4);
}

TEST_F(CryptoGraphTest, WalksWriteCommentsThenTheirLastTwoSteps) {
    struct Case {
        int32_t steps, comments, lines;
    } cases[] = {{1, 0, 1}, {2, 0, 2}, {5, 3, 2}};
    for (const Case& c : cases) {
        line_graph(WALK_NODES);
        s->svg_text[0] = 0;
        s->walk_pos = 3, s->walk_node = 0, s->walk_steps_left = c.steps;
        // Each call uses up one of walk_steps_left, and only the last two steps draw a line: a
        // walk of 5 writes 3 comments and then 2 lines.
        for (int32_t k = 0; k < c.steps; ++k) walk_step(*s);
        EXPECT_EQ(count_of(s->svg_text, "<!-- ? -->\n"), c.comments) << c.steps;
        EXPECT_EQ(count_of(s->svg_text, "<line"), c.lines) << c.steps;
        // walk_final is indexed by the walk's position, 3 here, and holds the node on which the
        // walk ended.
        EXPECT_EQ(s->walk_final[3], s->walk_node) << c.steps;
    }
}

TEST_F(CryptoGraphTest, StepOffsetsRunClockwiseFromStraightUp) {
    struct Case {
        // A full turn takes 128 positions, so 32 is a quarter turn. Position 128 points straight
        // up again, on an inner circle of radius 16 instead of 32.
        int32_t pos;
        float dx, dy;
    } cases[] = {{0, 0, -32}, {32, 32, 0}, {64, 0, 32}, {96, -32, 0}, {128, 0, -16}};
    for (const Case& c : cases) {
        line_graph(WALK_NODES);
        s->svg_text[0] = 0;
        s->walk_pos = c.pos, s->walk_node = 0, s->walk_steps_left = 1;
        walk_step(*s);
        const std::vector<float> x1 = attribute(s->svg_text, "x1"), y1 = attribute(s->svg_text, "y1");
        ASSERT_EQ(x1.size(), 1u);
        // Node 0 stands at (100, 100), so taking 100 away leaves the offset of the line's start.
        EXPECT_NEAR(x1[0] - 100, c.dx, 0.002) << c.pos;
        EXPECT_NEAR(y1[0] - 100, c.dy, 0.002) << c.pos;
    }
    line_graph(WALK_NODES);
    s->svg_text[0] = 0;
    s->walk_pos = 127, s->walk_node = 0, s->walk_steps_left = 1;
    walk_step(*s);
    // Position 127 is one step short of a full turn, about 357.2 degrees: x is near -1.57 and y
    // near -31.96. The bounds on x catch a wrong direction as well as a wrong step size.
    const float x = attribute(s->svg_text, "x1")[0] - 100, y = attribute(s->svg_text, "y1")[0] - 100;
    EXPECT_LT(x, 0);
    EXPECT_GT(x, -2);
    EXPECT_NEAR(y, -32, 0.1);
}

TEST_F(CryptoGraphTest, AnswersMatchOnlyWhenAllNCompare) {
    for (int i = 0; i < WALK_POSITIONS; ++i) s->walk_bits[i] = s->solve_labels[i] = uint8_t(i % 2);
    mark_log();
    // Comparing nothing against a required count of 0 is a match, and it logs the win line.
    EXPECT_EQ(walk_answer_matches(*s, 0, 0), 1);
    ASSERT_EQ(log_since_mark().size(), 1u);
    EXPECT_NE(log_since_mark()[0].find("DONE:  <---------- WIN"), std::string::npos);
    // Ten positions agree, but twenty are required.
    EXPECT_EQ(walk_answer_matches(*s, 10, 20), 0);
    EXPECT_EQ(walk_answer_matches(*s, 16, 16), 1);
    EXPECT_EQ(walk_answer_matches(*s, 1000, 1000), 0);  // past the 256 positions nothing counts
    s->solve_labels[7] ^= 1;
    EXPECT_EQ(walk_answer_matches(*s, 16, 16), 0);
    // The flipped label is at position 7, while a comparison of seven covers 0 to 6 and still
    // matches.
    EXPECT_EQ(walk_answer_matches(*s, 7, 7), 1);
}

TEST_F(CryptoGraphTest, SlotsTurnBothWaysAndANodeWithoutLinksStopsTheWalk) {
    line_graph(WALK_NODES);
    GraphNode& node = s->walk_nodes[4];
    node.link_count = 5;
    for (int c = 0; c < 5; ++c) node.link_on[c] = 1;
    node.link_cur = 0;
    // The last argument gives the direction: 1 turns back, 0 forwards. Five links use slots 0 to
    // 4, so back from 0 is 4.
    EXPECT_TRUE(node_advance(*s, 4, 1));
    EXPECT_EQ(node.link_cur, 4);  // back from slot 0 to the last
    node.link_on[0] = 0;
    EXPECT_TRUE(node_advance(*s, 4, 0));
    EXPECT_EQ(node.link_cur, 1);  // forwards past the switched-off slot 0
    s->walk_node = 4;
    EXPECT_TRUE(node_advance_current(*s));
    EXPECT_EQ(node.link_cur, 2);
    for (int c = 0; c < 8; ++c) node.link_on[c] = 0;
    mark_log();
    EXPECT_FALSE(node_advance(*s, 4, 0));
    // Index 28 is one past the last node: it is refused with a log line, like the node without an
    // open link before it.
    EXPECT_FALSE(node_advance(*s, 28, 0));
    EXPECT_EQ(log_since_mark().size(), 2u);
    graph_advance_all(*s);
    // The pass over the nodes leaves walk_node at the last one, although node 4 has no open link,
    // so a walk started afterwards has to set its node itself.
    EXPECT_EQ(s->walk_node, 27);
}

TEST_F(CryptoGraphTest, TargetsLogInRowsOfSixteen) {
    for (int i = 0; i < WALK_POSITIONS; ++i) s->walk_bits[i] = uint8_t(i % 3 == 0);
    mark_log();
    log_target_bits(*s, 32);
    const std::vector<std::string> lines = log_since_mark();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("PRIV: 1001001001001001"), std::string::npos);
    // The second row starts at bit 16. As 16 and 17 are not multiples of 3 and 18 is, it opens
    // with 001.
    EXPECT_NE(lines[1].find("PRIV: 0010010010010010"), std::string::npos);
}

// --- seed words ---

TEST(CryptoSeedWords, TableHasItsShapeAndLookupIsExact) {
    const std::pair<int32_t, const char*> fixed[] = {{0, "abbey"}, {100, "arises"}, {500, "foxes"},
                                                     {1000, "opened"}, {1500, "vain"}, {1625, "zoom"}};
    for (const auto& [at, word] : fixed) {
        // Each pinned entry is checked both ways, from index to word and from word back to index.
        EXPECT_STREQ(seed_word_table[at], word);
        EXPECT_EQ(seed_word_index(word), at);
    }
    EXPECT_EQ(seed_word_table[SEED_WORD_COUNT], nullptr);
    std::set<std::string> prefixes;
    for (int32_t i = 0; i < SEED_WORD_COUNT; ++i) {
        const std::string w = seed_word_table[i];
        EXPECT_GE(w.size(), 4u);
        EXPECT_LE(w.size(), 12u);
        for (char c : w) EXPECT_TRUE(c >= 'a' && c <= 'z') << w;
        // Strictly rising order also rules out duplicates.
        if (i > 0) { EXPECT_LT(std::string(seed_word_table[i - 1]), w); }
        prefixes.insert(w.substr(0, 3));
    }
    // No two words share their first three letters, so the set has as many prefixes as the table
    // has words.
    EXPECT_EQ(prefixes.size(), size_t(SEED_WORD_COUNT));
    // The lookup takes whole words only: a capital, a shortened word, a lengthened one and the
    // empty string all give the table size, which means not found.
    for (const char* miss : {"Abbey", "abb", "abbeys", ""}) EXPECT_EQ(seed_word_index(miss), SEED_WORD_COUNT) << miss;
    EXPECT_EQ(seed_word_index(nullptr), SEED_WORD_COUNT);
}

class CryptoSeedSetsTest : public CryptoFiguresTest {
protected:
    // Every set has one real slot holding its word; `copied_from` sets copy earlier slots.
    void check_layout(const CryptoFigures& g, int32_t first_copied) {
        // m runs on across the sets: slots lie in one flat array, and each set starts where the
        // one before it ended. slot_pos, by contrast, counts from the start of its own set.
        int32_t m = 0;
        for (int32_t i = 0; i < SEED_HIDDEN; ++i) {
            const SeedSet& set = g.seed_sets[i];
            EXPECT_EQ(set.word, seed_word_index(figure_settings.seed_words[i]));
            int32_t real = 0;
            for (int32_t k = 0; k < set.size; ++k, ++m) {
                real += g.seed_slot_real[m];
                if (k == set.slot_pos) {
                    EXPECT_EQ(g.seed_slot_real[m], 1);
                    EXPECT_EQ(g.seed_slots[m], set.word);
                } else if (i >= first_copied) {
                    bool earlier = false;
                    // The slot directly before m is left out, so a copy must also be found at
                    // least two slots back.
                    for (int32_t e = 0; e <= m - 2; ++e) earlier = earlier || g.seed_slots[e] == g.seed_slots[m];
                    EXPECT_TRUE(earlier) << m;
                } else {
                    EXPECT_LT(g.seed_slots[m], SEED_WORD_COUNT);
                }
            }
            EXPECT_EQ(real, 1) << i;
        }
        EXPECT_EQ(m, g.seed_slot_count);
    }
};

TEST_F(CryptoSeedSetsTest, SearchedSetsFillOneHundredFiftySlotsRepeatably) {
    auto a = std::make_unique<CryptoFigures>(), b = std::make_unique<CryptoFigures>();
    seed_sets_build(*a);
    seed_sets_build(*b);
    EXPECT_EQ(a->seed_dict_size, SEED_WORD_COUNT);
    ASSERT_EQ(a->seed_slot_count, 150);
    for (const SeedSet& set : a->seed_sets) {
        EXPECT_GE(set.size, 3);
        EXPECT_LE(set.size, 9);
    }
    check_layout(*a, 24);
    // Both blocks are value-initialised, so a comparison of all their bytes shows that two builds
    // from the same settings give the same result.
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof(CryptoFigures)), 0);
}

TEST_F(CryptoSeedSetsTest, SizedSetsTakeTheTableAndDrawTheZeros) {
    auto a = std::make_unique<CryptoFigures>(), b = std::make_unique<CryptoFigures>();
    mark_log();
    seed_sets_build_sized(*a);
    seed_sets_build_sized(*b);
    int32_t total = 0;
    for (int32_t i = 0; i < SEED_HIDDEN; ++i) {
        // A size of 0 in the table means that the build draws one itself, from 3 to 7.
        const int32_t given = figure_settings.seed_sizes[i];
        if (given)
            EXPECT_EQ(a->seed_sets[i].size, given);
        else
            EXPECT_TRUE(a->seed_sets[i].size >= 3 && a->seed_sets[i].size <= 7) << i;
        total += a->seed_sets[i].size;
    }
    EXPECT_EQ(a->seed_slot_count, total);
    check_layout(*a, 23);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof(CryptoFigures)), 0);
    const std::vector<std::string> lines = log_since_mark();
    // Each build logs two lines, the dictionary size and then the slot total, so two builds give
    // four.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_NE(lines[0].find("dist size: 1626"), std::string::npos);
    EXPECT_NE(lines[1].find("seed size: " + std::to_string(total)), std::string::npos);
}

TEST_F(CryptoSeedSetsTest, ASearchThatFindsNoSeedLeavesNoLayoutWithALogLine) {
    // Most seeds miss 150; a search allowed one try from such a seed gives up.
    for (uint32_t start = 0; start < 64; ++start) {
        figure_settings.seed_search_start = start;
        auto c = std::make_unique<CryptoFigures>();
        mark_log();
        seed_sets_build(*c, 1);
        // This start reached 150 slots at its first try, so it says nothing about giving up; go on
        // to the next.
        if (c->seed_slot_count != 0) continue;
        const std::vector<std::string> lines = log_since_mark();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find("no word sets"), std::string::npos);
        // One start that gives up is enough, so the rest are not tried.
        return;
    }
    FAIL() << "each of 64 seeds gave 150 slots at its first try";
}

TEST_F(CryptoSeedSetsTest, MissingWordsTakeTheTableSize) {
    figure_settings.seed_words[3][0] = '\0';
    auto a = std::make_unique<CryptoFigures>();
    seed_sets_build(*a);
    // An emptied word is stored as the table size, which no real word has. check_layout then finds
    // that value in the set's real slot, while its decoys stay below it.
    EXPECT_EQ(a->seed_sets[3].word, SEED_WORD_COUNT);
    check_layout(*a, 24);
}
}  // namespace
