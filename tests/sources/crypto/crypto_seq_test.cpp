// Colour sequences: the built-in data and joining, the analysis log lines, the bit decoder,
// key bits, markers and the key text writers.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "sources/crypto/crypto_seq.h"
#include "tests/sources/crypto/crypto_seq_fixture.h"

namespace {
using Lines = std::vector<std::string>;

std::string texts(const ColourSequence& s) {
    std::string out;
    for (int32_t i = 0; i < s.count; ++i) out += std::string(s.items[i].text) + "|";
    return out;
}

TEST(CryptoSequences, BuiltInDataIsValidAndJoinsTo152Items) {
    const int32_t sizes[8] = {28, 18, 13, 8, 33, 16, 24, 12};
    for (int32_t k = 0; k < 8; ++k) {
        const ColourSequence& s = builtin_sequences[k];
        ASSERT_EQ(s.count, sizes[k]);
        for (int32_t i = 0; i < s.count; ++i) {
            const char* t = s.items[i].text;
            EXPECT_TRUE((t[0] == 'Y' || t[0] == 'R') && (t[1] == 'G' || t[1] == 'B') && (t[2] == 'l' || t[2] == 's') &&
                        t[3] == ' ' && std::string("tfF").find(t[4]) != std::string::npos && t[5] == 0)
                << k << " " << i;
        }
        for (int32_t i = s.count; i < SEQUENCE_ITEMS; ++i) EXPECT_EQ(s.items[i].text[0], 0);
    }
    puzzle_sequence_join();
    ASSERT_EQ(puzzle_sequence.count, 152);
    // 1, 7, 5, 3 forward, then 4, 6, 8, 2 reversed.
    EXPECT_STREQ(puzzle_sequence.items[0].text, builtin_sequences[0].items[0].text);
    EXPECT_STREQ(puzzle_sequence.items[28].text, builtin_sequences[6].items[0].text);
    EXPECT_STREQ(puzzle_sequence.items[52].text, builtin_sequences[4].items[0].text);
    EXPECT_STREQ(puzzle_sequence.items[98].text, builtin_sequences[3].items[7].text);
    EXPECT_STREQ(puzzle_sequence.items[151].text, builtin_sequences[1].items[0].text);
    puzzle_sequence_join();  // joining again starts over
    EXPECT_EQ(puzzle_sequence.count, 152);
}

TEST(CryptoSequences, AppendReversedAndItsBound) {
    const ColourSequence abc = make_sequence({"YGlAt", "RBsBf", "YBlCF"});
    ColourSequence dst{};
    sequence_append(dst, abc, 1);
    EXPECT_EQ(texts(dst), "YBlCF|RBsBf|YGlAt|");
    sequence_append(dst, abc, 2);  // only the low bit selects the direction
    EXPECT_EQ(dst.count, 6);
    EXPECT_STREQ(dst.items[3].text, "YGlAt");

    ColourSequence full{};
    for (int32_t k = 0; k < 102; ++k) sequence_append(full, abc, 0);
    ASSERT_EQ(full.count, 306);
    const Lines lines = logged([&] { sequence_append(full, abc, 0); });
    EXPECT_EQ(full.count, 306) << "an append past 308 items is refused whole";
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("refused"), std::string::npos);
    EXPECT_EQ(full.items[306].text[0], 0);
}

TEST(CryptoSequences, SetColoursStopsBelowEntry255) {
    ColourSequence s = make_sequence({"RGs t", "RGs t", "RGs t"});
    uint8_t bits[256] = {};
    bits[254] = 1, bits[255] = 1;
    int32_t pos = 254;
    EXPECT_EQ(sequence_set_colours(s, 0, bits, &pos, 0), 1);
    EXPECT_EQ(pos, 256);
    EXPECT_EQ(texts(s), "YBs t|RGs t|RGs t|");
    pos = 255;
    ColourSequence t = make_sequence({"RGs t", "RGs t"});
    EXPECT_EQ(sequence_set_colours(t, 0, bits, &pos, 0), 0);
    EXPECT_EQ(pos, 255);
    EXPECT_EQ(texts(t), "RGs t|RGs t|");
    // Reverse with skip 1 starts at count - 2: a set bit gives 'Y' first and 'B' second.
    ColourSequence r = make_sequence({"RGs t", "RGs t", "RGs t"});
    uint8_t pairs[256] = {1, 0, 0, 1};
    pos = 0;
    EXPECT_EQ(sequence_set_colours(r, 1, pairs, &pos, 1), -1);
    EXPECT_EQ(pos, 4);
    EXPECT_EQ(texts(r), "RBs t|YGs t|RGs t|");
}

TEST(CryptoSequences, AnalysisLogLines) {
    const ColourSequence empty{};
    EXPECT_EQ(logged([&] { sequence_count_pairs(empty); }),
              (Lines{"(0) pos: 0", "(1) pos: 0", "(2) pos: 0", "(3) pos: 0"}));
    EXPECT_EQ(logged([&] { sequence_find_template(empty); }), Lines{"found: 0"});
    EXPECT_EQ(logged([&] { sequence_stats(empty); }),
              (Lines{"Y:0 R:0 G:0 B:0 - YG:0 YB:0 RG:0 RB:0",
                     "YGl:0 YGs:0 YBl:0 YBs:0 - RGl:0 RGs:0 RBl:0 RBs:0"}));
    char out[128] = "x";
    EXPECT_EQ(logged([&] { sequence_read_morse(empty, 0, out); }), Lines{"morse: "});
    EXPECT_STREQ(out, "");

    const ColourSequence yb = make_sequence({"YBs t"});
    EXPECT_EQ(logged([&] { sequence_count_pairs(yb); })[1], "(1) pos: 1");
    EXPECT_EQ(logged([&] { sequence_stats(yb); }),
              (Lines{"Y:1 R:0 G:0 B:1 - YG:0 YB:1 RG:0 RB:0",
                     "YGl:0 YGs:0 YBl:0 YBs:1 - RGl:0 RGs:0 RBl:0 RBs:0"}));

    const ColourSequence templ = make_sequence({"RGs t", "RGl t", "RGl t", "RGs t", "RGl t", "RGs t"});
    EXPECT_EQ(logged([&] { sequence_find_template(templ); }), (Lines{"pos: 0", "found: 1"}));
    const ColourSequence shifted = make_sequence({"RGl t", "RGs t", "RGl t", "RGl t", "RGs t", "RGl t", "RGs t"});
    EXPECT_EQ(logged([&] { sequence_find_template(shifted); }), Lines{"found: 0"});

    const ColourSequence lengths = make_sequence({"RGs t", "RGl t", "RGl t", "RGs t", "RGs t"});
    EXPECT_EQ(logged([&] { sequence_read_morse(lengths, 0, out); }), Lines{"morse: .-."});
    EXPECT_EQ(logged([&] { sequence_read_morse(lengths, 1, nullptr); }), Lines{"morse: -."});
    EXPECT_EQ(logged([&] { sequence_read_morse(lengths, 5, out); }), Lines{"morse: "});
}

TEST(CryptoSequences, MorseReadingStopsAt127Marks) {
    ColourSequence s{};
    for (int32_t i = 0; i < 300; ++i) std::memcpy(s.items[s.count++].text, "RGs t", 6);
    char out[128];
    const Lines lines = logged([&] { sequence_read_morse(s, 0, out); });
    EXPECT_EQ(std::string(out), std::string(127, '.'));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("127"), std::string::npos);
}

// The worked four items: YGl t, RGs t, YBs f, RBl t.
const ColourSequence worked = make_sequence({"YGl t", "RGs t", "YBs f", "RBl t"});

struct DecodeCase {
    uint32_t options;
    int32_t skip, shift;
    uint8_t byte0;
    uint8_t byte_index, slot_index;
};

TEST(CryptoDecoder, WorkedBytes) {
    const DecodeCase cases[] = {
        {0, 0, 0, 0x1B, 1, 0},
        {DEC_SLOT_MSB_FIRST, 0, 0, 0xE4, 1, 0},
        {DEC_REVERSE, 0, 0, 0xE4, 1, 0},
        {DEC_INVERT_HIGH | DEC_SWAP, 0, 0, 0x72, 1, 0},
        {DEC_FLIP_HIGH_FALSE | DEC_SWAP, 0, 0, 0x37, 1, 0},
        {DEC_FLIP_HIGH_LONG | DEC_SWAP_LONG, 0, 0, 0x5A, 1, 0},
        {0, 1, 0, 0x06, 0, 3},
        {DEC_REVERSE, 1, 0, 0x39, 0, 3},
        // Template: item 1 (short, index 1) and item 2 (short, index 2) flip; 0 and 3 stay.
        {DEC_TEMPLATE, 0, 0, 3 | 1 << 2 | 2 << 4 | 0 << 6, 1, 0},
        {DEC_INVERT_LOW, 0, 0, 2 | 3 << 2 | 0 << 4 | 1 << 6, 1, 0},
    };
    for (const DecodeCase& c : cases) {
        uint8_t out[DECODE_BYTES] = {};
        uint8_t b = 0, s = 0;
        sequence_decode_bits(out, &b, &s, worked, c.options, c.skip, c.shift);
        EXPECT_EQ(out[0], c.byte0) << std::hex << c.options << " skip " << c.skip << " shift " << c.shift;
        EXPECT_EQ(out[1], 0);
        EXPECT_EQ(b, c.byte_index);
        EXPECT_EQ(s, c.slot_index);
    }
}

TEST(CryptoDecoder, ShiftReadsTheFirstColourOfAnotherItem) {
    const ColourSequence yrrr = make_sequence({"YGs t", "RGs t", "RGs t", "RGs t"});
    const struct {
        int32_t shift;
        uint8_t byte0;
    } cases[] = {{0, 3 | 2 << 2 | 2 << 4 | 2 << 6}, {1, 2 | 2 << 2 | 2 << 4 | 3 << 6}, {-1, 2 | 3 << 2 | 2 << 4 | 2 << 6},
                 {5, 2 | 2 << 2 | 2 << 4 | 3 << 6}, {-9, 2 | 3 << 2 | 2 << 4 | 2 << 6}};
    for (const auto& c : cases) {
        uint8_t out[DECODE_BYTES] = {};
        uint8_t b = 0, s = 0;
        sequence_decode_bits(out, &b, &s, yrrr, 0, 0, c.shift);
        EXPECT_EQ(out[0], c.byte0) << c.shift;
    }
    // An empty sequence and a skip past the end decode nothing and keep the cursor.
    uint8_t out[DECODE_BYTES] = {};
    uint8_t b = 7, s = 2;
    sequence_decode_bits(out, &b, &s, ColourSequence{}, 0, 0, -1);
    sequence_decode_bits(out, &b, &s, yrrr, DEC_REVERSE, 9, 0);
    EXPECT_EQ(b, 7);
    EXPECT_EQ(s, 2);
    EXPECT_EQ(out[7], 0);
    // A skip far below 0 decodes the items in range at once, in both directions.
    for (uint32_t options : {0u, uint32_t(DEC_REVERSE)}) {
        uint8_t far[DECODE_BYTES] = {}, near[DECODE_BYTES] = {};
        uint8_t fb = 0, fs = 0, nb = 0, ns = 0;
        sequence_decode_bits(far, &fb, &fs, worked, options, INT32_MIN + 3, 0);
        sequence_decode_bits(near, &nb, &ns, worked, options, 0, 0);
        EXPECT_EQ(far[0], near[0]) << options;
        EXPECT_EQ(fb, 1);
        EXPECT_EQ(fs, 0);
    }
    ColourSequence colours = make_sequence({"RGs t", "RGs t"});
    const uint8_t ones[256] = {1, 1, 1, 1};
    int32_t pos = 0;
    sequence_set_colours(colours, 1, ones, &pos, INT32_MIN + 3);
    EXPECT_EQ(pos, 256) << "a far skip visits nothing in range but the positions still run out";
}

TEST(CryptoDecoder, SixBitsAndContinuingCursor) {
    uint8_t out[DECODE_BYTES] = {};
    uint8_t b = 0, s = 0;
    sequence_decode_bits(out, &b, &s, worked, DEC_SIX_BITS, 0, 0);
    EXPECT_EQ(out[0], 3 | 2 << 2 | 1 << 4);
    EXPECT_EQ(out[1], 0);  // the fourth value is 0
    EXPECT_EQ(b, 1);
    EXPECT_EQ(s, 1);
    // A second call continues the stream: 3 at slot 1 of byte 1, then 2, then byte 2.
    sequence_decode_bits(out, &b, &s, worked, DEC_SIX_BITS, 0, 0);
    EXPECT_EQ(out[1], 3 << 2 | 2 << 4);
    EXPECT_EQ(out[2], 1 | 0 << 2);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(s, 2);
    // The byte cursor wraps at 256 inside a call: the buffer never needs more.
    uint8_t ring[DECODE_BYTES] = {};
    b = 255, s = 0;
    sequence_decode_bits(ring, &b, &s, make_sequence({"YGl t", "YGl t", "YGl t", "YGl t", "YGl t"}), 0, 0, 0);
    EXPECT_EQ(ring[255], 0xFF);
    EXPECT_EQ(ring[0], 3);
    EXPECT_EQ(b, 0);
    EXPECT_EQ(s, 1);
}

TEST(CryptoKeyBits, BytesBitsAndTheRing) {
    const uint8_t bytes[2] = {0x81, 0x40};
    uint8_t bits[256] = {};
    bytes_to_bits(bytes, 2, bits);
    EXPECT_EQ(std::vector<uint8_t>(bits, bits + 16),
              (std::vector<uint8_t>{1, 0, 0, 0, 0, 0, 0, 1, 0, 1, 0, 0, 0, 0, 0, 0}));
    bytes_to_bits(bytes, 0, bits + 100);  // nothing
    EXPECT_EQ(bits[100], 0);
    uint8_t ring[256] = {};
    ring[250] = 1, ring[255] = 1, ring[0] = 1, ring[249] = 1;
    uint8_t key[32];
    bits_to_key32(ring, 250, key);
    EXPECT_EQ(key[0], 0x80 | 0x04 | 0x02);  // entries 250, 255, 0
    EXPECT_EQ(key[31], 0x01);               // entry 249 comes last
    for (int32_t i = 1; i < 31; ++i) EXPECT_EQ(key[i], 0);
}

TEST(CryptoKeyBits, MarkerRemoval) {
    const uint8_t a[4] = {1, 0, 1, 0}, b[4] = {0, 1, 0, 1};
    uint8_t dst[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    EXPECT_EQ(bits_remove_marker(a, 4, "101", dst), 1);
    EXPECT_EQ(dst[0], 0);
    EXPECT_EQ(dst[1], 9);
    EXPECT_EQ(bits_remove_marker(b, 4, "101", dst), 0);
    EXPECT_EQ(std::vector<uint8_t>(dst, dst + 4), (std::vector<uint8_t>{0, 1, 0, 1}));
    EXPECT_EQ(bits_remove_marker(b, 4, "", dst), 0);
    // Eight markers removed but a stream that is not 256 long logs once.
    uint8_t many[40] = {};
    for (int32_t k = 0; k < 8; ++k) many[3 * k] = 1, many[3 * k + 2] = 1;
    uint8_t out[40];
    int32_t removed = -1;
    EXPECT_EQ(logged([&] { removed = bits_remove_marker(many, 40, "101", out); }), Lines{"cotijebe?"});
    EXPECT_EQ(removed, 8);
}

TEST(CryptoKeyBits, Base58DigitsAndTableSearch) {
    uint8_t digits[50] = {};
    for (int32_t i = 0; i < 50; ++i) digits[i] = uint8_t(i);
    digits[49] = 57;
    EXPECT_TRUE(digits_are_base58(digits));
    for (uint8_t bad : {58, 63, 128, 255}) {
        digits[17] = bad;
        EXPECT_FALSE(digits_are_base58(digits)) << int(bad);
    }
    const char table[39] = "abcdefghijklmnopqrstuvwxyzabcdefghij.!";
    int32_t last = -1;
    EXPECT_EQ(table_find_char(table, 'c', &last), 2);
    EXPECT_EQ(last, 28);
    last = -7;
    EXPECT_EQ(table_find_char(table, 'z', &last), 1);
    EXPECT_EQ(last, 25);
    last = -7;
    EXPECT_EQ(table_find_char(table, '#', &last), 0);
    EXPECT_EQ(last, -7);
}

// What the writers put into a pipe.
std::string written(const std::function<void(int)>& f) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    f(fds[1]);
    close(fds[1]);
    std::string out;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) out.append(buffer, size_t(n));
    close(fds[0]);
    return out;
}

TEST(CryptoKeyWriters, HexAndBase58Lines) {
    EXPECT_EQ(written([](int f) { hex_write_lines(f, nullptr, 0); }), "\n\n");
    const uint8_t two[2] = {0x01, 0xAB};
    EXPECT_EQ(written([&](int f) { hex_write_lines(f, two, 2); }), "ab01\n01ab\n");
    uint8_t key[64];
    for (int32_t i = 0; i < 64; ++i) key[i] = uint8_t(i);
    EXPECT_EQ(written([&](int f) { hex_write_lines(f, key, 63); }).size(), 2u * 127u);
    std::string refused;
    const Lines lines = logged([&] { refused = written([&](int f) { hex_write_lines(f, key, 64); }); });
    EXPECT_EQ(refused, "");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("63"), std::string::npos);

    const uint8_t digits[4] = {0, 57, 58, 200};
    EXPECT_EQ(written([&](int f) { base58_write_line(f, digits, 3); }), "1z?\n");
    EXPECT_EQ(written([&](int f) { base58_write_line(f, digits, 4); }), "1z??\n");
    std::vector<uint8_t> long_line(200, 9);
    std::string cut;
    EXPECT_EQ(logged([&] { cut = written([&](int f) { base58_write_line(f, long_line.data(), 200); }); }).size(), 1u);
    EXPECT_EQ(cut, std::string(126, 'A') + "\n");
    EXPECT_EQ(std::string(base58_chars).substr(0, 10), "123456789A");
    EXPECT_EQ(std::string(base58_chars).size(), 64u);
}
}  // namespace
