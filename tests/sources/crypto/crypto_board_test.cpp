// Sequence drawings, the puzzle board and the key scan page on a 1280 x 720 frame.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/engine.h"
#include "sources/crypto/crypto_seq.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/crypto/crypto_seq_fixture.h"

namespace {
// Reads single pixels back from drawn frames to check the item columns, the puzzle board and the
// key scan page. Each frame starts filled with BACK, a colour outside the drawing palette, so an
// untouched pixel is told apart from one painted black. The board tests turn a drawn column into a
// short text and compare it with the text that the item's own letters predict. The key scan tests
// build on that fixture with made-up pictures whose pixels carry their own coordinates, so a shift
// can be read straight from the frame. Settings and pictures are globals that must be filled
// before a draw.
constexpr uint32_t BACK = 0x123456, BLACK = 0, WHITE = 0xFFFFFF, YELLOW = 0xFFFF00, RED = 0xFF0000,
                   GREEN = 0x00FF00, BLUE = 0x0000FF, ORANGE = 0xFFC800;

class CryptoBoardTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(1280, 720);
        frame.assign(size_t(1280) * 720, BACK);
    }
    // The top byte is masked off, so the tests hold whatever the drawing leaves there. There is no
    // range check: x = 1280 would read the start of the next row.
    uint32_t at(int32_t x, int32_t y) const { return frame[size_t(y) * 1280 + size_t(x)] & 0xFFFFFF; }
    // What a column shows: bar height (8 or 16), first and second colours, mark colour and size.
    std::string column(int32_t left, int32_t y) const {
        // A short bar covers rows 0 to 8 and a long one reaches row 16, so row 12 is still BACK
        // only under a short bar. Column 7 is the middle of the 15 pixel wide item.
        const int32_t bar = at(left + 7, y + 12) == BACK ? 8 : 16;
        // Rows 20 and 28 lie well inside the two colour blocks, which start at rows 16 and 24 for
        // both bar heights.
        const uint32_t first = at(left + 7, y + 20), second = at(left + 7, y + 28);
        // An untouched row 36 means no mark. The true mark spans columns 4 to 10 down to row 40,
        // the false mark columns 2 to 12 down to row 44, so only the false one covers (3, 42).
        const char* mark = at(left + 7, y + 36) == BACK ? "-" : at(left + 3, y + 42) == BACK ? "true" : "false";
        char out[64];
        std::snprintf(out, sizeof out, "%d %06x %06x %s %06x", bar, first, second, mark, at(left + 7, y + 36));
        return out;
    }
    static std::string expected(const ColourItem& item) {
        const char* t = item.text;
        // The fifth letter holds two facts: t or f gives the truth value, its case the mark
        // colour. "YGl t" becomes "16 ffff00 00ff00 true ffc800" and "RBsXF" becomes "8 ff0000
        // 0000ff false ff0000".
        const bool lower = t[4] == 't' || t[4] == 'f', is_true = t[4] == 't' || t[4] == 'T';
        char out[64];
        std::snprintf(out, sizeof out, "%d %06x %06x %s %06x", t[2] == 'l' ? 16 : 8, t[0] == 'Y' ? YELLOW : RED,
                      t[1] == 'G' ? GREEN : BLUE, is_true ? "true" : "false", lower ? ORANGE : RED);
        return out;
    }
    std::vector<uint32_t> frame;
};

TEST_F(CryptoBoardTest, ItemColumnsAsTheGeometryGivesThem) {
    sequence_draw(frame.data(), 0, 0, make_sequence({"YGl t"}));
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x <= 14; ++x) ASSERT_EQ(at(x, y), BLACK) << x << "," << y;
    for (int32_t x = 0; x <= 14; ++x) {
        for (int32_t y = 16; y < 24; ++y) ASSERT_EQ(at(x, y), YELLOW) << x << "," << y;  // covers the bar's last row
        // The mark is painted over the second block's last row, so columns 4 to 10 of row 32 are
        // left out here and checked as ORANGE below.
        for (int32_t y = 24; y <= 32; ++y)
            if (!(y == 32 && x >= 4 && x <= 10)) {
                ASSERT_EQ(at(x, y), GREEN) << x << "," << y;
            }
    }
    for (int32_t y = 32; y <= 40; ++y)
        for (int32_t x = 4; x <= 10; ++x) ASSERT_EQ(at(x, y), ORANGE);
    EXPECT_EQ(at(3, 36), BACK);
    EXPECT_EQ(at(11, 36), BACK);
    // Items are 15 pixels wide at a pitch of 16, which leaves this one column blank between
    // neighbours.
    EXPECT_EQ(at(15, 5), BACK);

    sequence_draw(frame.data(), 100, 100, make_sequence({"RBsXF"}));
    EXPECT_EQ(at(100, 108), BLACK);
    EXPECT_EQ(at(100, 109), BACK);
    for (int32_t y = 32; y <= 44; ++y)
        for (int32_t x = 2; x <= 12; ++x) ASSERT_EQ(at(100 + x, 100 + y), RED) << x << "," << y;
    EXPECT_EQ(at(101, 145), BACK);
    // The item character in the current font colour.
    int32_t ink = 0;
    // The area lies wholly inside the black bar (rows 0 to 8 of the item), so a pixel that is not
    // black can only come from the printed letter.
    for (int32_t y = 100; y < 108; ++y)
        for (int32_t x = 101; x < 108; ++x) ink += at(x, y) != BLACK;
    EXPECT_GT(ink, 0) << "the X is printed over the bar";
}

TEST_F(CryptoBoardTest, StartAndCountWrapAroundTheSequence) {
    const ColourSequence six = make_sequence({"YGs t", "YBs t", "RGs t", "RBs t", "YGl F", "RBl f"});
    // Starting at item 5 of six and asking for three gives items 5, 0 and 1 at x = 20, 36 and 52;
    // x = 68 must stay untouched.
    sequence_draw(frame.data(), 20, 40, six, 5, 3);
    EXPECT_EQ(column(20, 40), expected(six.items[5]));
    EXPECT_EQ(column(36, 40), expected(six.items[0]));
    EXPECT_EQ(column(52, 40), expected(six.items[1]));
    EXPECT_EQ(at(68 + 7, 60), BACK);
    const std::vector<uint32_t> before = frame;
    // An empty sequence has no item to wrap to, so a request for three columns must leave the
    // frame as it was.
    sequence_draw(frame.data(), 20, 40, ColourSequence{}, 0, 3);
    EXPECT_EQ(frame, before);
}

TEST_F(CryptoBoardTest, RandomColumnsRepeatForEqualAndSwappedSeeds) {
    const int32_t count = 12;
    random_sequence_draw(frame.data(), 30, 200, &count);
    std::vector<std::string> a, b, c;
    // Sixteen characters keep the bar height and both colours, as in "16 ffff00 00ff00", and cut
    // off the mark, which these columns do not have.
    for (int32_t i = 0; i < count; ++i) a.push_back(column(30 + 16 * i, 200).substr(0, 16));
    random_sequence_draw(frame.data(), 30, 200, &count);
    for (int32_t i = 0; i < count; ++i) b.push_back(column(30 + 16 * i, 200).substr(0, 16));
    // Only the position changes, with x and y swapped, and the columns must still match: the draw
    // is repeatable for a place and ignores the order of its two coordinates.
    random_sequence_draw(frame.data(), 200, 30, &count);
    for (int32_t i = 0; i < count; ++i) c.push_back(column(200 + 16 * i, 30).substr(0, 16));
    EXPECT_EQ(a, b);
    EXPECT_EQ(a, c);
    EXPECT_EQ(at(30, 200), WHITE);
    EXPECT_EQ(at(30 + 4, 200 + 36), BACK) << "no truth mark";
    std::set<std::string> kinds(a.begin(), a.end());
    EXPECT_GT(kinds.size(), 2u);
}

TEST_F(CryptoBoardTest, BoardRowsAndWindowsAroundThePosition) {
    puzzle_board_draw(frame.data(), 10);
    EXPECT_EQ(at(10 + 7, 500 + 20), BACK) << "no windows before the puzzle sequence is joined";
    puzzle_sequence_join();
    puzzle_board_draw(frame.data(), 150);
    // Which built-in sequence, counted from 1, each board row shows from the top: row 0 at y = 50
    // shows the first, row 1 at y = 100 the seventh.
    const int32_t rows[8] = {1, 7, 5, 3, 4, 6, 8, 2};
    for (int32_t r = 0; r < 8; ++r) {
        const ColourSequence& s = builtin_sequences[rows[r] - 1];
        for (int32_t i = 0; i < s.count; i += 5) EXPECT_EQ(column(10 + 16 * i, 50 + 50 * r), expected(s.items[i]));
    }
    // The joined sequence has 152 items, so four columns from position 150 run over its end to 0
    // and 1. The lower windows wrap alike: (150 + 132) % 152 = 130 and (150 + 138) % 152 = 136.
    const int32_t window1[4] = {150, 151, 0, 1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(column(10 + 16 * i, 500), expected(puzzle_sequence.items[window1[i]]));
        EXPECT_EQ(column(200 + 16 * i, 500), expected(puzzle_sequence.items[4 + i]));
        EXPECT_EQ(column(10 + 16 * i, 550), expected(puzzle_sequence.items[(150 + 132 + i) % 152]));
        EXPECT_EQ(column(200 + 16 * i, 550), expected(puzzle_sequence.items[(150 + 138 + i) % 152]));
    }
    EXPECT_EQ(at(200 + 64 + 7, 520), BACK);
    EXPECT_EQ(at(10, 640), BLACK);
    EXPECT_EQ(at(200, 670), BLACK);
    int32_t ink = 0;
    for (int32_t y = 650; y < 656; ++y)
        for (int32_t x = 10; x < 80; ++x) ink += at(x, y) != BLACK;
    EXPECT_GT(ink, 10) << "pos: 150";
}

class CryptoKeyScanTest : public CryptoBoardTest {
protected:
    static constexpr int32_t P = 640;
    void SetUp() override {
        CryptoBoardTest::SetUp();
        key_scan_settings_parse(shipped_settings(), key_scan_settings);
        // Coin pixels say where they came from; black bars are 0x000001.
        pinkcoin_picture = *picture(P, 720, PICTURE_COLOR, [](int32_t x, int32_t y) { return 0x400000u | uint32_t(y) << 10 | uint32_t(x); });
        // The value 1 looks black but differs from a cleared pixel, so a bar can be told from the
        // empty background.
        black_picture = *picture(256, 16, PICTURE_COLOR, [](int32_t, int32_t) { return 0x000001u; });
        // Picture font: code 32 empty, every other glyph a full 8 x 12 block.
        terminal_font_picture = *picture(96 * 9, 12, PICTURE_GREY, [](int32_t x, int32_t) {
            return x % 9 == 8 ? 127u : x / 9 == 0 ? 0u : 255u;
        });
    }
    void TearDown() override {
        // The settings are global, so they are emptied again before the next test.
        key_scan_settings = KeyScanSettings{};
        CryptoBoardTest::TearDown();
    }
    void draw(int32_t scan) {
        frame.assign(frame.size(), BACK);
        key_scan_draw(frame.data(), scan);
    }
    // How far row y's coin pixel at column x was moved.
    int32_t moved(int32_t x, int32_t y) const {
        const uint32_t v = at(x, y);
        // A coin pixel is 0x400000 plus y in bits 10 to 19 and x in bits 0 to 9. Both stay below
        // 1024, so anything but 4 above bit 19 means that another picture covers the coin here.
        EXPECT_EQ(v >> 20, 4u) << x << "," << y;
        EXPECT_EQ(int32_t((v >> 10) & 1023), y);
        return x - int32_t(v & 1023);
    }
};

TEST_F(CryptoKeyScanTest, ShippedSettingsHaveTheStatedForms) {
    const KeyScanSettings& k = key_scan_settings;
    EXPECT_EQ(std::strlen(k.scan_key_base58), 44u);
    EXPECT_EQ(std::strlen(k.scan_key_hex), 64u);
    EXPECT_EQ(std::strlen(k.scan_message), 53u);
    EXPECT_NE(std::string(k.scan_message).find(" - 1/13/2018 - save the date -"), std::string::npos);
    EXPECT_EQ(std::strlen(k.scan_address), 34u);
    EXPECT_EQ(std::string(k.scan_contract).substr(0, 2), "0x");
    EXPECT_EQ(std::strlen(k.scan_contract), 42u);
    KeyScanSettings bad;
    // Four faults, one log line each: letters that are no hex digits, characters outside the
    // base58 alphabet, an unknown name and a line without a comma. The two key fields must stay
    // empty.
    const auto lines = logged([&] { key_scan_settings_parse("scan_key_hex,12xz\nscan_key_base58,0OIl\nscan_nothing,1\nscan_address\n", bad); });
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_STREQ(bad.scan_key_hex, "");
    EXPECT_STREQ(bad.scan_key_base58, "");
}

TEST_F(CryptoKeyScanTest, TheSourcesOwnSettingsAreThoseWithoutTheKeyScanLines) {
    const std::string shipped = shipped_settings();
    std::string without;
    size_t start = 0;
    while (start < shipped.size()) {
        size_t end = shipped.find('\n', start);
        if (end == std::string::npos) end = shipped.size();
        const std::string line = shipped.substr(start, end - start);
        if (line.rfind("scan_", 0) != 0) without += line + "\n";
        start = end + 1;
    }
    ASSERT_LT(without.size(), shipped.size());
    auto with_lines = std::make_unique<CryptoSettings>(), without_lines = std::make_unique<CryptoSettings>();
    const auto lines = logged([&] { crypto_settings_parse(shipped, *with_lines); });
    EXPECT_EQ(lines, std::vector<std::string>{}) << "the source's reader leaves the scan lines alone";
    crypto_settings_parse(without, *without_lines);
    // Comparing the raw bytes covers fields that this test does not name. It relies on make_unique
    // value-initialising both objects before parsing.
    EXPECT_EQ(std::memcmp(with_lines.get(), without_lines.get(), sizeof(CryptoSettings)), 0)
        << "so the source renders as it did before they were added";
}

TEST_F(CryptoKeyScanTest, FarScanLeavesEveryBandAndBarInPlace) {
    draw(-100);
    for (int32_t y = 0; y < 720; y += 7) {
        EXPECT_EQ(moved(300, y), 0) << y;
        EXPECT_NE(at(P - 1, y), 1u) << "no bar pushed in at row " << y;
        EXPECT_EQ(at(P, y), BLACK);
        EXPECT_EQ(at(1279, y), BLACK);
    }
}

TEST_F(CryptoKeyScanTest, ScanOnABandsTopRowMovesItByItsCharacter) {
    const char* key = key_scan_settings.scan_key_base58;
    for (int32_t j : {3, 20, 40}) {
        // The 44 key characters share 720 rows, so band 3 starts at 3 * 720 / 44 = 49 and band 7
        // at 114, which is 65 rows further and out of the scan's reach.
        const int32_t c = j * 720 / 44;
        draw(c);
        EXPECT_EQ(moved(420, c), (key[j] - 48) * 2) << j;
        const int32_t far = (j + 4) * 720 / 44;
        if (j + 4 < 44) {
            EXPECT_EQ(moved(420, far), 0) << "64 or more rows away";
        }
        if (j >= 4) {
            EXPECT_EQ(moved(420, (j - 4) * 720 / 44), 0);
        }
    }
    // Hex bar j at its top row: pushed in by its digit's code times two.
    const char* hex = key_scan_settings.scan_key_hex;
    const int32_t j = 10, c = j * 720 / 64;
    draw(c);
    // The full character code counts here, not its distance from '0' as in the bands. For the
    // digit '5', code 53, the bar is pushed in 106 pixels and its first pixel is at 640 - 106 =
    // 534.
    const int32_t e = hex[j] * 2;
    EXPECT_EQ(at(P - e, c), 1u);
    EXPECT_NE(at(P - e - 1, c), 1u);
}

TEST_F(CryptoKeyScanTest, ShineLevelFollowsTheScan) {
    pinklogo_shine_picture = *picture(8, 8, PICTURE_COLOR, [](int32_t, int32_t) { return 0xFF00FF00u; });
    pinklogo_shine_picture.alpha_flag = 2;
    const Picture shine = pinklogo_shine_picture;
    // The shine is taken away for one draw to get the plain pixel at the same scan position, then
    // put back.
    pinklogo_shine_picture = Picture{};
    draw(360);
    const uint32_t plain = at(2, 2);
    pinklogo_shine_picture = shine;
    draw(-100);
    EXPECT_EQ(at(2, 2), 0x400000u | 2u << 10 | 2u) << "level 0 at scan -100";
    draw(360);
    EXPECT_NE(at(2, 2), plain) << "level 128 at H / 2";
    const uint32_t half = at(2, 2);
    draw(359);
    const uint32_t near_half = at(2, 2);
    EXPECT_GE((half >> 8) & 255, (near_half >> 8) & 255);
}

TEST_F(CryptoKeyScanTest, MessageAndAddressWindows) {
    auto shown = [&](int32_t i) { return at(300 + 9 * i + 3, 45) == 0xFD52BF; };
    const char* message = key_scan_settings.scan_message;
    ASSERT_EQ(message[0], '-');
    ASSERT_NE(message[3], ' ');
    // Character i is lit while the scan is within 15 rows of 16 * i: the first from -15 to 15, the
    // fourth (i = 3) from 33 to 63.
    for (int32_t scan : {-15, 0, 15}) {
        draw(scan);
        EXPECT_TRUE(shown(0)) << scan;
    }
    draw(-16);
    EXPECT_FALSE(shown(0));
    draw(16);
    EXPECT_FALSE(shown(0));
    for (int32_t scan : {33, 48, 63}) {
        draw(scan);
        EXPECT_TRUE(shown(3)) << scan;
    }
    draw(64);
    EXPECT_FALSE(shown(3));
    // Rows from the screen height: the address row 1040 of 1080 is 693 of 720, its scan
    // windows 800 and 900 are 533 and 600.
    auto address = [&]() { return at(301, 698); };
    // The first address is lit within 7 rows of 533, so 526 and 540 are the last rows that still
    // show it.
    for (int32_t scan : {526, 533, 540}) {
        draw(scan);
        EXPECT_EQ(address(), 0xFD52BFu) << scan;
    }
    for (int32_t scan : {525, 541, 580}) {
        draw(scan);
        EXPECT_NE(address(), 0xFD52BFu) << scan;
        EXPECT_NE(address(), BLACK) << scan;
    }
    draw(600);
    EXPECT_EQ(address(), BLACK) << "the contract address in black";
}
}  // namespace
