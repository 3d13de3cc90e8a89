// The crypto source: procedure, parameter lines, pages, resources and settings, the key build,
// the key grid and the puzzle key's factor pairs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "platform/crt_rand.h"
#include "tests/sources/crypto/crypto_fixture.h"
#include "tests/sources/picture_golden.h"

namespace {
// Tests the crypto source both through its module messages and by calling its functions directly.
// Settings, word list and pictures are globals that a test fills by parsing text or loading a
// small pack; a key build then turns the settings into key bytes and figures in a CryptoState,
// which the grid tests draw and read back pixel by pixel. Expected random values are recomputed
// with crt_srand and crt_rand, so the order of draws is part of what is checked. Log output is
// judged from the last mark_log on.
int count_containing(const std::vector<std::string>& lines, const std::string& text) {
    int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
}

// ---- procedure -------------------------------------------------------------------------

TEST_F(CryptoTest, SaveWritesThreeLevelLinesAndParseClampsLikeTheKeysSay) {
    auto s = fresh();
    EXPECT_EQ(save_lines(crypto_source, s.get()),
              (std::vector<std::string>{"red_level,0", "green_level,0", "blue_level,0"}));
    struct Case {
        const char* line;
        int32_t red, green, blue;
    } cases[] = {
        {"red,300", 255, 0, 0},     {"green_level,-4", 0, 0, 0}, {"blue,abc", 0, 0, 0},
        {"RED,5", 5, 0, 0},         {"red_levels,9", 0, 0, 0},   {"blue_level,77", 0, 0, 77},
        {"  green , 12", 0, 12, 0}, {"nothing", 0, 0, 0},
    };
    // Levels are clamped to 0 to 255 and keys match in either case, with or without `_level` and
    // with blanks around them. A key that is merely similar, such as red_levels, changes nothing.
    for (const Case& c : cases) {
        auto b = fresh();
        // Starting from 40 shows that text which is no number sets the level to 0 and does not
        // leave the old one.
        b->blue_level = std::string(c.line) == "blue,abc" ? 40 : 0;
        call(crypto_source, MSG_PARSE, 0, b.get(), nullptr, c.line);
        EXPECT_EQ(b->red_level, c.red) << c.line;
        EXPECT_EQ(b->green_level, c.green) << c.line;
        EXPECT_EQ(b->blue_level, c.blue) << c.line;
    }
    s->red_level = 1, s->green_level = 2, s->blue_level = 3;
    EXPECT_EQ(save_lines(crypto_source, s.get()),
              (std::vector<std::string>{"red_level,1", "green_level,2", "blue_level,3"}));
}

TEST_F(CryptoTest, EveryMessageRepliesWithTheStaticBlockAndOthersChangeNothing) {
    auto s = fresh();
    auto before = block();
    *before = *s;
    const CryptoState statics = crypto_state;
    // For these messages the reply still names the static block and its size, while neither the
    // caller's block nor the static one may change by a byte.
    for (int message : {2, 7, 9, 12, 200}) {
        ModuleCall c;
        c.state = s.get();
        crypto_source(message, &c);
        EXPECT_EQ(c.state_block, &crypto_state) << message;
        EXPECT_EQ(c.state_size, int32_t(sizeof(CryptoState))) << message;
        EXPECT_EQ(std::memcmp(s.get(), before.get(), sizeof(CryptoState)), 0) << message;
        EXPECT_EQ(std::memcmp(&statics, &crypto_state, sizeof(CryptoState)), 0) << message;
    }
}

TEST_F(CryptoTest, DefaultsSetTheFadersTheWalkHeaderAndTheKey) {
    crypto_settings.key_seed = 99;
    // A level left in the static block must not reach a block filled with defaults.
    crypto_state.red_level = 7;
    auto s = fresh();
    EXPECT_EQ(s->ang, 107);
    EXPECT_EQ(s->pos, 23);
    EXPECT_EQ(s->red_level, 0);
    EXPECT_EQ(s->puzzle_svg_text[0], 0);
    char header[1024];
    svg_header(header, WIDTH, HEIGHT);
    EXPECT_STREQ(s->svg_text, header);
    auto built = block();
    // Building by hand with seed 99 gives the same bytes, so the defaults take their seed from the
    // settings.
    crypto_key_build(*built, 99);
    EXPECT_EQ(std::memcmp(built->key_bytes, s->key_bytes, 32), 0);
}

TEST_F(CryptoTest, TheSnapButtonAsksForOneDumpThatTheNextRenderTakes) {
    crypto_settings = CryptoSettings{};
    crypto_state = CryptoState{};
    // A press with the argument 3 does nothing; 0 sets the request.
    crypto_snap_button(3);
    EXPECT_EQ(crypto_state.dump_request, 0);
    crypto_snap_button(0);
    EXPECT_EQ(crypto_state.dump_request, 1);
    auto s = block();
    *s = crypto_state;
    mark_log();
    render(*s);
    // The render clears the request, so one press yields one dump: 32 log lines and the header in
    // puzzle_svg_text.
    EXPECT_EQ(s->dump_request, 0);
    char header[1024];
    svg_header(header, WIDTH, HEIGHT);
    EXPECT_STREQ(s->puzzle_svg_text, header);
    EXPECT_EQ(log_since_mark().size(), 32u);
    render(*s);
    EXPECT_EQ(s->puzzle_svg_text[0], 0);
    // The count still runs from the same mark, so 32 means that the second render logged nothing.
    EXPECT_EQ(log_since_mark().size(), 32u);
}

// ---- resources and settings ---------------------------------------------------------------

std::vector<std::string> words() {
    std::vector<std::string> out;
    // The words are copied into strings, so that a result outlives the next load of the list.
    for (int32_t i = 0; i < dict_word_count; ++i) out.push_back(dict_words[i]);
    return out;
}

TEST_F(CryptoTest, TheWordFilterKeepsShortWordsLowerCasedAndLongLinesInPieces) {
    // Entries of three characters or more stay. Of the shorter ones just certain words survive: i,
    // a, be, it and an do, while ok, go, x and 12 are dropped.
    crypto_words_load("I\nA\nBe\nit\nok\ngo\nx\n\nan\n  Hello World  \nxyz\n12\n");
    EXPECT_EQ(words(), (std::vector<std::string>{"i", "a", "be", "it", "an", "hello world", "xyz"}));
    const std::string long_line(600, 'q');
    crypto_words_load(long_line + "\nend\n");
    // A line is cut after 510 characters and the rest becomes an entry of its own: 600 gives 510
    // and 90.
    EXPECT_EQ(words(), (std::vector<std::string>{std::string(510, 'q'), std::string(90, 'q'), "end"}));
    crypto_words_load("alpha\r\nbeta\r\nwe\r\n\r\nz\r\n");
    const std::vector<std::string> crlf = words();
    crypto_words_load("alpha\nbeta\nwe\n\nz\n");
    EXPECT_EQ(words(), crlf);
    EXPECT_EQ(crlf, (std::vector<std::string>{"alpha", "beta", "we"}));
    // A NUL inside a line ends its word: no empty or cut-short entry is kept as a longer one.
    using namespace std::string_literals;
    // The `s` suffix keeps the whole literal; as a plain C string it would end at the first NUL.
    crypto_words_load("abacus\n\0\0\0tail\nzebra\0\x05stripes\nwe\0x\n"s);
    EXPECT_EQ(words(), (std::vector<std::string>{"abacus", "zebra", "we"}));
}

TEST_F(CryptoTest, AWordThatCannotBeAllocatedEndsTheList) {
    char* (*kept)(size_t) = crypto_word_alloc;
    // Static because a lambda that converts to a plain function pointer cannot capture a local.
    // The assignment below resets it when the test is repeated in one process.
    static int calls;
    calls = 0;
    // The first two words get memory and the third does not.
    crypto_word_alloc = [](size_t bytes) -> char* { return ++calls > 2 ? nullptr : new char[bytes]; };
    mark_log();
    crypto_words_load("one\ntwo\nthree\nfour\n");
    // The allocator is put back before the checks, so nothing after this runs with the failing
    // one.
    crypto_word_alloc = kept;
    EXPECT_EQ(words(), (std::vector<std::string>{"one", "two"}));
    // Words are numbered from 0, so word 2 is "three". "four" is not tried, or a second message
    // would follow.
    EXPECT_EQ(count_containing(log_since_mark(), "no memory for word 2"), 1);
}

TEST_F(CryptoTest, AMissingListIsLoggedAndThePicturesStillLoad) {
    const std::vector<uint8_t> glyph =
        tga_bytes(16, 16, PICTURE_COLOR, [](int32_t x, int32_t) { return uint32_t(x); });
    // The pack has no crypto\dict3.txt, the word list, but the pictures and settings after it must
    // still load.
    open_pack({{"crypto\\xx_o_.tga", glyph},
               {"crypto\\ltcpriv.tga", tga_bytes(16, 16, PICTURE_GREY, [](int32_t, int32_t) { return 1u; })},
               {"crypto\\settings.txt", text_bytes("walk_seed,5\nkey_seed,-3\n")}});
    mark_log();
    call(crypto_source, MSG_LOAD, 0, nullptr);
    EXPECT_TRUE(log_has("error loading dict"));
    EXPECT_EQ(dict_word_count, 0);
    EXPECT_EQ(glyph_o_picture.width, 16);
    EXPECT_NE(glyph_o_picture.pixels, nullptr);
    EXPECT_EQ(ltcpriv_picture.kind, PICTURE_GREY);
    EXPECT_EQ(crypto_settings.walk_seed, 5u);
    EXPECT_EQ(crypto_settings.key_seed, -3);
    call(crypto_source, MSG_UNLOAD, 0, nullptr);
    EXPECT_EQ(glyph_o_picture.pixels, nullptr);
}

TEST_F(CryptoTest, AMissingSettingsFileLeavesEverySettingZeroAndTheSourceStillDraws) {
    open_pack({{"crypto\\dict3.txt", text_bytes("Alpha\nbeta\r\nok\n")}});
    // A left-over value shows that loading clears the settings even when there is no file to read.
    crypto_settings.key_seed = 5;
    call(crypto_source, MSG_LOAD, 0, nullptr);
    EXPECT_TRUE(log_has("no crypto\\settings.txt"));
    EXPECT_FALSE(log_has("error loading dict"));
    EXPECT_EQ(words(), (std::vector<std::string>{"alpha", "beta"}));
    const CryptoSettings zero{};
    EXPECT_EQ(std::memcmp(&crypto_settings, &zero, sizeof zero), 0);
    auto s = fresh();
    const std::vector<uint32_t> f = render(*s);
    // The middle pixel is where the logo would cover the page.
    EXPECT_EQ(f[size_t(screen_height / 2) * screen_width + screen_width / 2], 0xFFFFFFu)
        << "a white page, no logo";
    call(crypto_source, MSG_UNLOAD, 0, nullptr);
    EXPECT_EQ(dict_word_count, 0);
}

TEST_F(CryptoTest, BadSettingsLinesAreLoggedWithTheirNumberAndLeaveZero) {
    CryptoSettings s;
    mark_log();
    crypto_settings_parse(
        "# comment\n"
        "draw_stride,70000\n"  // 2: over 65,535
        "split_mode,32,1\n"    // 3: index past 31
        "adjust,0,4,rol,3\n"   // 4: unknown operation
        "offset,3,12\n"
        "start,31,100,-20\r\n"
        "direction,2,4,0\n"  // 7: no such direction
        "turn,1,3x\n"        // 8: not a number
        "puzzle_key,00ff\n"  // 9: too short
        "\n"
        "walk_seed,7\n"
        "Key_Seed,9\n",  // 12: keys are case-sensitive
        s);
    const std::vector<std::string> lines = log_since_mark();
    for (int n : {2, 3, 4, 7, 8, 9, 12})
        EXPECT_EQ(count_containing(lines, "line " + std::to_string(n) + " does not read"), 1) << n;
    // Seven bad lines give seven messages, so the comment, the blank line and the good lines log
    // nothing.
    EXPECT_EQ(lines.size(), 7u);
    EXPECT_EQ(s.draw_stride, 0);
    // The operand 3 could be read, but the unknown operation rejects the whole line and nothing of
    // it is stored.
    EXPECT_EQ(s.adjust[0].operand, 0);
    EXPECT_EQ(s.offset[3], 12);
    EXPECT_EQ(s.start[31][0], 100);
    // Negative starts are accepted, and the carriage return before the line end does not spoil the
    // last number.
    EXPECT_EQ(s.start[31][1], -20);
    EXPECT_EQ(s.direction[2][0], 0);
    EXPECT_EQ(s.walk_seed, 7u);
    EXPECT_EQ(s.key_seed, 0);
}

TEST_F(CryptoTest, TheShippedSettingsReadWithoutAComplaint) {
    CryptoSettings s;
    mark_log();
    crypto_settings_parse(shipped_settings(), s);
    EXPECT_TRUE(log_since_mark().empty());
    EXPECT_NE(s.key_seed, 0);
    EXPECT_GT(s.draw_stride, 0);
    // The shipped figures all start on a 1280 by 720 screen, unlike the start of 100, -20 that the
    // parser also takes.
    for (int i = 0; i < 32; ++i) {
        EXPECT_GE(s.start[i][0], 0);
        EXPECT_LT(s.start[i][0], 1280);
        EXPECT_GE(s.start[i][1], 0);
        EXPECT_LT(s.start[i][1], 720);
    }
    EXPECT_STRNE(s.svg_comment, "");
}

// ---- key build --------------------------------------------------------------------------------

TEST_F(CryptoTest, KeyBuildsRepeatAndLeaveTheGeneratorSeededWith31) {
    crypto_settings_parse(shipped_settings(), crypto_settings);
    auto a = block(), b = block();
    // The two builds begin with the generator in different states; equal results show that the
    // build does its own seeding.
    crt_srand(1);
    crypto_key_build(*a, 4242);
    // The first draw after the build equals the first draw after seeding with 31, so the build
    // leaves the generator in that state.
    const int after = crt_rand();
    crt_srand(31);
    EXPECT_EQ(after, crt_rand());
    crt_srand(77777);
    crt_rand();
    crypto_key_build(*b, 4242);
    EXPECT_EQ(std::memcmp(a.get(), b.get(), sizeof(CryptoState)), 0);
    crypto_key_build(*b, 4243);
    EXPECT_NE(std::memcmp(a->key_bytes, b->key_bytes, 32), 0);
}

TEST_F(CryptoTest, KeyBytesFollowTheSeededDrawChain) {
    crypto_settings.draw_stride = 3;
    // An adjustment holds the key byte's index, the operation and the operand. Both here act on
    // byte 5 in the order of their slots, XOR first.
    crypto_settings.adjust[0] = {5, CRYPTO_ADJUST_XOR, 0x0F};
    crypto_settings.adjust[1] = {5, CRYPTO_ADJUST_ADD, 0xF8};
    auto s = block();
    crypto_key_build(*s, 1000);
    for (uint32_t i = 0; i < 32; ++i) {
        // Byte i seeds with key seed + stride * i, throws away stride * i draws, seeds again with
        // the next draw and keeps the low byte of the one after. For i = 2 that is seed 1006, six
        // draws thrown away and the seventh used as the new seed.
        crt_srand(1000 + 3 * i);
        for (uint32_t k = 0; k < 3 * i; ++k) crt_rand();
        crt_srand(uint32_t(crt_rand()));
        uint8_t expected = uint8_t(crt_rand());
        // The sum wraps at 256, so adding 0xF8 takes 8 away.
        if (i == 5) expected = uint8_t((expected ^ 0x0F) + 0xF8);
        EXPECT_EQ(s->key_bytes[i], expected) << i;
    }
}

TEST_F(CryptoTest, ADumpingBuildLogsExactly32LinesInOrder) {
    auto s = block();
    s->dump_request = 1;
    mark_log();
    crypto_key_build(*s, 5);
    const std::vector<std::string> lines = log_since_mark();
    ASSERT_EQ(lines.size(), 32u);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(lines[size_t(i)].rfind(std::to_string(i) + ": (", 0), 0u) << lines[size_t(i)];
    // The build clears the request itself, which is why the second build adds no lines to the 32.
    EXPECT_EQ(s->dump_request, 0);
    crypto_key_build(*s, 5);
    EXPECT_EQ(log_since_mark().size(), 32u);
}

TEST_F(CryptoTest, SplitModesAndLegs) {
    struct Case {
        int32_t mode;
        uint8_t d;
        uint8_t length, mark;
    } cases[] = {{0, 0, 1, 0},     {0, 255, 16, 15}, {1, 0x12, 3, 1},
                 {2, 0xC3, 16, 0}, {2, 0x3C, 1, 15}, {1, 0xF0, 1, 15}};
    // Mode 0 takes the length from the high four bits plus 1 and the mark from the low four; mode
    // 1 swaps them, so 0x12 gives length 3 and mark 1. Mode 2 takes the length from the two outer
    // bits at either end and the mark from the middle four: 0xC3 gives 16 and 0, 0x3C gives 1 and
    // 15.
    for (const Case& c : cases) {
        crypto_settings = CryptoSettings{};
        auto s = block();
        // This first build, with no offset, just reveals the key byte. The second uses the same
        // seed and so meets the same byte.
        crypto_key_build(*s, 1);
        // The offset turns the built byte into the wanted d.
        crypto_settings.offset[0] = uint8_t(s->key_bytes[0] - c.d);
        crypto_settings.split_mode[0] = c.mode;
        crypto_key_build(*s, 1);
        EXPECT_EQ(s->key_glyphs[0].length, c.length) << c.mode << " " << int(c.d);
        EXPECT_EQ(s->key_glyphs[0].mark, c.mark) << c.mode << " " << int(c.d);
        EXPECT_EQ(s->key_glyphs[0].mode, c.mode);
        EXPECT_EQ(s->key_split_mode[0], c.mode);
    }
    // Legs: equal directions or a turn at or past the length give one leg of the full length.
    struct Legs {
        int32_t d1, d2, turn;
        int32_t legs, leg1, leg2;
    } legs[] = {{3, 3, 2, 1, 10, 0},
                {3, 0, 2, 2, 2, 8},
                {3, 0, 10, 1, 10, 0},
                {3, 0, 12, 1, 10, 0},
                {1, 2, -1, 2, -1, 11}};
    for (const Legs& l : legs) {
        crypto_settings = CryptoSettings{};
        auto s = block();
        crypto_key_build(*s, 1);
        // The high four bits of 0x90 are 9, and 9 + 1 makes the length 10.
        crypto_settings.offset[0] = uint8_t(s->key_bytes[0] - 0x90);  // mode 0: length 10
        crypto_settings.direction[0][0] = l.d1, crypto_settings.direction[0][1] = l.d2;
        // Two legs add up to the full length: a turn at 2 gives 2 and 8, and a turn at -1 gives -1
        // and 11.
        crypto_settings.turn_length[0] = l.turn;
        crypto_key_build(*s, 1);
        ASSERT_EQ(s->key_glyphs[0].length, 10);
        EXPECT_EQ(s->key_glyphs[0].legs, l.legs) << l.d1 << l.d2 << " " << l.turn;
        EXPECT_EQ(s->key_glyphs[0].leg1, l.leg1);
        // For a single leg the table's 0 is a mere filler and is not compared.
        if (l.legs == 2) { EXPECT_EQ(s->key_glyphs[0].leg2, l.leg2); }
    }
}

// ---- key grid ---------------------------------------------------------------------------------

class CryptoGridTest : public CryptoTest {
protected:
    void SetUp() override {
        CryptoTest::SetUp();
        reset(640, 480);
        fixture_glyphs();
        s = block();
        // Every figure off the screen but the first.
        for (int i = 1; i < 32; ++i) s->key_glyphs[i] = KeyGlyph{-5000, -5000, 1, 0, 9, 0, 0, 1, 1, 0};
    }
    std::vector<uint32_t> draw() {
        // The frame starts grey, so a pixel that the grid fails to paint shows up as neither white
        // nor black.
        std::vector<uint32_t> f(size_t(screen_width) * screen_height, 0x777777u);
        crypto_draw_key_grid(f.data(), *s);
        for (uint32_t& p : f) p &= 0xFFFFFF;
        return f;
    }
    uint32_t at(const std::vector<uint32_t>& f, int x, int y) const {
        return f[size_t(y) * screen_width + x];
    }
    std::unique_ptr<CryptoState> s;
};

TEST_F(CryptoGridTest, OneLegOfLength16Spans512PixelsThreeWide) {
    // In order: x, y, length, mark, mode, two directions, number of legs and the two leg lengths.
    // Direction 3 runs right, and mode 9 adds no hook.
    s->key_glyphs[0] = KeyGlyph{50, 100, 16, 0, 9, 3, 3, 1, 16, 0};
    const std::vector<uint32_t> f = draw();
    // A unit is 32 pixels, so 16 units reach from x = 50 to 562 with both ends drawn; 49 and 563
    // are already page.
    for (int x : {50, 300, 562}) {
        for (int y : {99, 100, 101}) EXPECT_EQ(at(f, x, y), 0u) << x << "," << y;
        EXPECT_EQ(at(f, x, 98), 0xFFFFFFu) << x;
        EXPECT_EQ(at(f, x, 102), 0xFFFFFFu) << x;
    }
    EXPECT_EQ(at(f, 49, 100), 0xFFFFFFu);
    EXPECT_EQ(at(f, 563, 100), 0xFFFFFFu);
}

TEST_F(CryptoGridTest, MarkGlyphsFollowInBase3LeastDigitFirst) {
    struct Case {
        uint8_t mark;
        std::vector<uint32_t> greys;  // glyph colours along the leg after its end
    } cases[] = {{0, {}},
                 {15, {0x0A0A0A, 0x1E1E1E, 0x141414}},
                 {9, {0x0A0A0A, 0x0A0A0A, 0x141414}},
                 {5, {0x1E1E1E, 0x141414}}};
    // Mark 15 is 120 in base 3, so its digits from the least are 0, 2, 1, drawn as 0x0A, 0x1E and
    // 0x14. Mark 5 is 12 and gives two glyphs, and mark 0 gives none.
    for (const Case& c : cases) {
        // Right from (100, 200), 2 units: the end at 164, glyphs start 8 pixels on, 16 each.
        s->key_glyphs[0] = KeyGlyph{100, 200, 2, c.mark, 9, 3, 3, 1, 2, 0};
        const std::vector<uint32_t> f = draw();
        for (size_t k = 0; k < 3; ++k) {
            // Past the last digit the page must stay white, so a leading zero does not get a
            // glyph.
            const uint32_t want = k < c.greys.size() ? c.greys[k] : 0xFFFFFFu;
            EXPECT_EQ(at(f, 164 + 8 + 16 * int(k) + 8, 200 + 4), want) << int(c.mark) << " glyph " << k;
        }
    }
}

TEST_F(CryptoGridTest, HooksByMode) {
    // Down from (300, 100), one unit: the end at (300, 132). E lies 12 to the right, F 12 to the
    // left, and both ticks point on downwards; the dump sits above the end, clear of them.
    struct Case {
        uint8_t mode;
        bool e, f;
    } cases[] = {{0, true, false}, {1, false, true}, {2, true, true}, {7, false, false}};
    // Mode 0 has hook E, mode 1 hook F, mode 2 both, and 7 stands for modes with neither. For each
    // hook one pixel on the bar and one on the tick are read.
    for (const Case& c : cases) {
        s->key_glyphs[0] = KeyGlyph{300, 100, 1, 0, c.mode, 0, 0, 1, 1, 0};
        const std::vector<uint32_t> f = draw();
        EXPECT_EQ(at(f, 306, 132) == 0, c.e) << int(c.mode);
        EXPECT_EQ(at(f, 312, 135) == 0, c.e) << int(c.mode);
        EXPECT_EQ(at(f, 294, 132) == 0, c.f) << int(c.mode);
        EXPECT_EQ(at(f, 288, 135) == 0, c.f) << int(c.mode);
        EXPECT_NE(at(f, 312, 128), 0u) << int(c.mode);  // no tick backwards
        EXPECT_EQ(at(f, 300, 116), 0u);                 // the leg
    }
}

TEST_F(CryptoGridTest, TheDumpShowsOnlyTheLowFourBitsOfTheNumbers) {
    // Length 16 prints "10" and "0000"; the text starts 32 left of and above the point 8
    // beyond the end (612, 100).
    s->key_glyphs[0] = KeyGlyph{100, 100, 16, 0, 0, 3, 3, 1, 16, 0};
    s->key_split_mode[0] = 0;
    // Drawn before font_colour is changed below, so the red found in this frame is the grid's own.
    const std::vector<uint32_t> g = draw();
    std::vector<uint32_t> expected(size_t(screen_width) * screen_height, 0xFFFFFFu);
    font_colour = 0xff0000;
    // The number 16 is printed in hex as 10, and its bits as 0000 because the fifth bit is cut
    // off.
    font_print(expected.data(), 620 - 32, 100 - 32, 1, "%s", "0 - (0):\n\n10 - 0000\n0 - 0000");
    font_colour = 0xffffff;
    int red = 0;
    for (int y = 0; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x) {
            // Just the red pixels are compared, since the expected page holds the text alone and
            // not the black leg.
            const bool want = (expected[size_t(y) * screen_width + x] & 0xFFFFFF) == 0xFF0000u;
            red += want;
            ASSERT_EQ(at(g, x, y) == 0xFF0000u, want) << x << "," << y;
        }
    // Two frames without any text would agree as well; this rules that out.
    EXPECT_GT(red, 50);
    // The shared text colour is left alone: other slots' prints may be under way.
    EXPECT_EQ(font_colour.load(), 0xFFFFFFu);
}

TEST_F(CryptoGridTest, TheLogoSitsInTheMiddle) {
    logo_picture = *picture(40, 20, PICTURE_COLOR, [](int32_t, int32_t) { return 0x00C0C0C0u; });
    const std::vector<uint32_t> f = draw();
    // On 640 by 480 a logo of 40 by 20 starts at (300, 230) and ends at (339, 249). The corners
    // just inside and outside are read.
    EXPECT_EQ(at(f, 300, 230), 0xC0C0C0u);
    EXPECT_EQ(at(f, 339, 249), 0xC0C0C0u);
    EXPECT_EQ(at(f, 299, 230), 0xFFFFFFu);
    EXPECT_EQ(at(f, 340, 250), 0xFFFFFFu);
}

TEST_F(CryptoTest, GoldenFramesWithTheShippedSettings) {
    reset(1280, 720);
    fixture_glyphs();
    logo_picture = *picture(360, 360, PICTURE_COLOR, [](int32_t x, int32_t y) {
        return (x / 30 + y / 30) % 2 ? 0xF0F0F0u : 0xE0E0E0u;
    });
    // Must come before fresh(), which builds the key and the figures from these settings.
    crypto_settings_parse(shipped_settings(), crypto_settings);
    auto s = fresh();
    const std::vector<uint32_t> step0 = render(*s);
    // Rendering the same block twice gives the same frame, without which a stored fingerprint
    // would be of no use.
    EXPECT_EQ(render(*s), step0);
    s->reveal_step = 1;
    const std::vector<uint32_t> step1 = render(*s);
    EXPECT_NE(step1, step0);
    size_t black = 0, red = 0;
    for (uint32_t p : step0) black += p == 0, red += p == 0xFF0000u;
    EXPECT_GT(black, 5000u);
    EXPECT_GT(red, 2000u);
    // The fingerprints cover the whole frame, with the shipped settings in it, so a change to
    // those settings also moves them. The failure message prints the new value in hex.
    EXPECT_EQ(frame_print(step0), 0xb60c9730982d4a7full) << std::hex << frame_print(step0);
    EXPECT_EQ(frame_print(step1), 0xe85e8c66b50d78b2ull) << std::hex << frame_print(step1);
}

// ---- factor pairs -----------------------------------------------------------------------------

TEST(CryptoSplit, EveryPartAndDrawDecodesBack) {
    for (int p = 0; p < 256; ++p)
        for (int m = 0; m < 512; ++m) {
            const FactorPair f = crypto_factor_pair(uint8_t(p), m);
            // The factors are stored in 64ths, as 0.015625 is 1/64. The pair 640 and 640 stands
            // for 10 times 10 and decodes to 100.
            const float q = (float(f.factor_a) * 0.015625f) * (float(f.factor_b) * 0.015625f);
            // The product is rounded and just its low byte counts, so it need not be exact.
            ASSERT_EQ(int(std::floor(q + 0.5f)) & 0xFF, p) << p << " " << m;
            ASSERT_GE(f.factor_a, 0);
            ASSERT_LE(f.factor_a, 1380);
            ASSERT_LE(f.factor_b, 1572);
        }
}

TEST(CryptoSplit, WorkedPairs) {
    struct Case {
        uint8_t p;
        int32_t m, a, b;
    } cases[] = {
        {4, 0, 83, 197}, {100, 255, 640, 640}, {255, 0, 664, -1}, {255, 511, 1380, -1}, {0, 300, 0, 0}};
    for (const Case& c : cases) {
        const FactorPair f = crypto_factor_pair(c.p, c.m);
        EXPECT_EQ(f.part, c.p);
        EXPECT_EQ(f.factor_a, c.a) << int(c.p) << " " << c.m;
        // A b of -1 in the table means that the second factor is not compared.
        if (c.b >= 0) { EXPECT_EQ(f.factor_b, c.b) << int(c.p) << " " << c.m; }
    }
}

TEST_F(CryptoTest, KeySplitPartsAddUpAndTheChecksStaySilent) {
    // The bytes 0, 1 and 255 are the edge cases: nothing to split, too small to split, and the
    // widest range.
    crypto_settings.puzzle_key[0] = 0;
    crypto_settings.puzzle_key[1] = 1;
    crypto_settings.puzzle_key[2] = 255;
    for (int i = 3; i < 32; ++i) crypto_settings.puzzle_key[i] = uint8_t(i * 37);
    mark_log();
    auto a = fresh();
    // A second fresh block must draw the same pairs as the first, since the build seeds the
    // generator anew.
    auto b = fresh();
    EXPECT_TRUE(log_since_mark().empty());
    EXPECT_EQ(std::memcmp(a->factor_pairs, b->factor_pairs, sizeof a->factor_pairs), 0);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(a->factor_pairs[2 * i].part + a->factor_pairs[2 * i + 1].part,
                  crypto_settings.puzzle_key[i])
            << i;
    // Pairs 2i and 2i + 1 belong to byte i. Byte 0 leaves pairs 0 and 1 empty, and the first share
    // of byte 1 rounds down to 0, so pair 3 carries the whole 1.
    for (int j : {0, 1, 2}) EXPECT_EQ(a->factor_pairs[j].factor_a, 0) << j;
    EXPECT_EQ(a->factor_pairs[3].part, 1);
    // The first share is 25 to 74 percent, rounded down: 255 * 25 / 100 = 63 and 255 * 74 / 100 =
    // 188. The second part is the rest, 67 to 192.
    EXPECT_GE(a->factor_pairs[4].part, 63);
    EXPECT_LE(a->factor_pairs[4].part, 188);
    EXPECT_GE(a->factor_pairs[5].part, 67);
    EXPECT_LE(a->factor_pairs[5].part, 192);
    // The split's draws follow the build's seeding with 31.
    crt_srand(31);
    int32_t f3 = 0;
    // Each byte takes one draw, also the bytes 0 and 1 where it makes no difference, so byte 3
    // gets the fourth and the loop keeps the last value.
    for (int i = 0; i <= 3; ++i) f3 = crt_rand() % 50 + 25;
    EXPECT_EQ(a->factor_pairs[6].part, 3 * 37 * f3 / 100);
}
}  // namespace
