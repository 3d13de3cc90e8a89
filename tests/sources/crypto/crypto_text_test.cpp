// The crypto source's SVG writers and head, and its hex, bit-text and CRC helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "sources/crypto/crypto.h"

namespace {
// A heap buffer of CRYPTO_SVG_SIZE bytes that starts as an empty string: the trailing () zeroes
// it, and the element writers need that, since they append where the present text ends. str()
// copies up to the first zero byte.
struct Document {
    std::unique_ptr<char[]> text{new char[CRYPTO_SVG_SIZE]()};
    std::string str() const { return text.get(); }
};

// Searches a short window of recent log lines for a substring, so call it right after the code
// that should have logged.
bool recent_log_has(const std::string& text) {
    for (const std::string& line : log_recent_text(16))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(CryptoSvg, ElementTemplatesAreByteExact) {
    Document d;
    svg_line(d.text.get(), 0, 0, 639, 479, "black");
    EXPECT_EQ(d.str(),
              "<line x1=\"0.000\" y1=\"0.000\" x2=\"639.000\" y2=\"479.000\" "
              "style=\"stroke:black;stroke-width:1;stroke-linecap:round;opacity:1\"/>\n");
    Document c;
    // Null colours are allowed: both come out as transparent, and a null stroke also turns the
    // line cap from round to butt.
    svg_circle(c.text.get(), -12.5f, 3.25f, 5, nullptr, nullptr);
    EXPECT_EQ(
        c.str(),
        "<circle cx=\"-12.500\" cy=\"3.250\" r=\"5.000\" "
        "style=\"stroke:transparent;stroke-width:1;stroke-linecap:butt;fill:transparent;opacity:1\"/>\n");
    Document p;
    svg_polygon(p.text.get(), 1, 2, 3, 4, 5, 6, 7, -0.25f, "black", nullptr);
    EXPECT_EQ(p.str(),
              "<polygon points=\"1.000,2.000,3.000,4.000,5.000,6.000,7.000,-0.250\" "
              "style=\"stroke:black;stroke-width:1;stroke-linecap:round;fill:transparent;opacity:1\" />\n");
    // Text: fill first, content second, unescaped, and no line feed, so two share a line.
    Document t;
    svg_text(t.text.get(), 10, 20, "ab | 1", "red");
    svg_text(t.text.get(), 0.5f, 1, "c", "grey");
    EXPECT_EQ(t.str(),
              "<text x=\"10.000\" y=\"20.000\" fill=\"red\">ab | 1</text>"
              "<text x=\"0.500\" y=\"1.000\" fill=\"grey\">c</text>");
}

TEST(CryptoSvg, HeaderOpensTheDocumentAtTheGivenSize) {
    // The header takes its comment from the global settings, so they are copied here and put back
    // at the end for the tests that follow.
    CryptoSettings kept = crypto_settings;
    crypto_settings = CryptoSettings{};
    std::strcpy(crypto_settings.svg_comment, "made here");
    Document d;
    // Old text without a terminator near the front shows that the header starts the buffer afresh,
    // where the other writers append.
    std::memset(d.text.get(), 'z', 100);
    svg_header(d.text.get(), 1280, 720);
    EXPECT_EQ(d.str(),
              "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
              "<svg width=\"1280\" height=\"720\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n"
              "<!--\nmade here\n-->\n");
    crypto_settings = kept;
}

TEST(CryptoSvg, AnElementThatDoesNotFitIsDroppedAndTheTextStaysAPrefix) {
    Document d;
    // Leaves 100 bytes, of which one is for the terminator, so an element of up to 99 characters
    // still fits.
    const size_t filled = CRYPTO_SVG_SIZE - 100;
    std::memset(d.text.get(), 'a', filled);
    svg_line(d.text.get(), 1, 2, 3, 4, "black");  // about 110 bytes: does not fit
    EXPECT_EQ(std::strlen(d.text.get()), filled);
    EXPECT_TRUE(recent_log_has("SVG text full"));
    // A dropped element does not close the document: a shorter one written later still lands
    // directly behind the old text.
    svg_text(d.text.get(), 1, 2, "x", "red");  // 44 bytes: fits
    EXPECT_EQ(d.str().substr(filled), "<text x=\"1.000\" y=\"2.000\" fill=\"red\">x</text>");
    // Exactly full: the last byte stays the terminator.
    Document e;
    // Room for one character and the terminator: "b" takes index CRYPTO_SVG_SIZE - 2, then "c"
    // finds no space and is dropped.
    std::memset(e.text.get(), 'a', CRYPTO_SVG_SIZE - 2);
    svg_append(e.text.get(), "b");
    svg_append(e.text.get(), "c");
    EXPECT_EQ(std::strlen(e.text.get()), CRYPTO_SVG_SIZE - 1);
    EXPECT_EQ(e.text[CRYPTO_SVG_SIZE - 2], 'b');
    EXPECT_EQ(e.text[CRYPTO_SVG_SIZE - 1], 0);
}

TEST(CryptoText, BitsToText) {
    // The text has n digits, highest bit first. A larger n than the value needs pads with zeros, a
    // smaller one keeps just the low bits (16 in 4 digits is 0000), and zero or less gives an
    // empty string.
    struct Case {
        uint8_t value;
        int32_t n;
        const char* text;
    } cases[] = {
        {5, 3, "101"},
        {5, 8, "00000101"},
        {5, 0, ""},
        {5, -4, ""},
        {0xFF, 12, "000011111111"},
        {16, 4, "0000"},
        {0x0F, 4, "1111"},
        {0x80, 1, "0"},
        {1, 31, "0000000000000000000000000000001"},
    };
    for (const Case& c : cases) {
        char out[40];
        // The filler makes a missing terminator show up as trailing q characters. The longest case
        // needs 31 digits plus the zero.
        std::memset(out, 'q', sizeof out);
        EXPECT_STREQ(bits_to_text(out, c.value, c.n), c.text) << int(c.value) << " " << c.n;
    }
}

TEST(CryptoText, Crc32OverTheLowBytesOfWords) {
    // Both arrays share the low bytes 0x61, 0x62, 0x63 and differ above them, so equal checksums
    // prove that the upper 24 bits are ignored.
    const uint32_t abc[3] = {0x61, 0x62, 0x63}, high[3] = {0x161, 0x262, 0xFFFFFF63};
    EXPECT_EQ(crc32_words(0, abc, 3), 0x352441C2u);
    EXPECT_EQ(crc32_words(0, high, 3), 0x352441C2u);
    // With no words the starting value comes back unchanged, which is what lets calls be chained.
    EXPECT_EQ(crc32_words(0x1234, abc, 0), 0x1234u);
    // Continuing a checksum over more words equals one pass.
    EXPECT_EQ(crc32_words(crc32_words(0, abc, 1), abc + 1, 2), 0x352441C2u);
    // The digits 1 to 9 are the customary check input of CRC-32, with the well-known result
    // 0xCBF43926.
    const std::vector<uint32_t> digits = {'1', '2', '3', '4', '5', '6', '7', '8', '9'};
    EXPECT_EQ(crc32_words(0, digits.data(), uint32_t(digits.size())), 0xCBF43926u);
}

TEST(CryptoText, LogHex32WritesTheLastByteFirst) {
    uint8_t value[32] = {};
    // Byte 0 supplies the last two of the 64 digits, so 62 zeros come before 01.
    value[0] = 0x01;
    log_hex32(value, "key");
    EXPECT_TRUE(recent_log_has("key " + std::string(62, '0') + "01"));
    // Byte 31 now leads: ab, then 60 zeros for the 30 bytes between, then 01.
    value[31] = 0xAB;
    log_hex32(value, "two");
    EXPECT_TRUE(recent_log_has("two ab" + std::string(60, '0') + "01"));
}
}  // namespace
