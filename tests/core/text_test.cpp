// Field extraction and value parsing: the edge behaviour every text format depends on.
#include <gtest/gtest.h>

#include <string>

#include "core/text.h"

namespace {

TEST(TrimLower, RemovesOuterSpacesAndLowersOnlyAToZ) {
    struct Case { std::string in, out; } cases[] = {
        {"  Zoom Size  ", "zoom size"},
        {"    ", ""},
        {"", ""},
        {"\tTab First ", "\ttab first"},     // a tab is not a blank
        {" A\r\n", "a\r\n"},                 // CR and LF stay
        {"\xC4\xD6 X", "\xC4\xD6 x"},        // bytes 0x80 and up stay
        {"[@Z]^`", "[@z]^`"},                // '@' and '[' neighbour A-Z and stay
    };
    for (auto& c : cases) {
        std::string text = c.in;
        trim_lower(text);
        EXPECT_EQ(text, c.out) << '"' << c.in << '"';
    }
}

TEST(CsvField, SplitsWithoutEscapingOrCollapsing) {
    struct Case { const char* line; int field; char sep; bool trim; const char* out; } cases[] = {
        {"a,,b", 0, ',', true, "a"},
        {"a,,b", 1, ',', true, ""},
        {"a,,b", 2, ',', true, "b"},
        {"a,,b", 3, ',', true, ""},          // missing
        {"a,,b", -1, ',', true, "a"},        // negative selects field 0
        {"a,", 1, ',', true, ""},            // text ends behind the separator
        {"abc", 1, ',', true, ""},
        {"  Zoom Size , 12", 0, ',', false, "  Zoom Size "},
        {"Key=Value", 1, '=', false, "Value"},
        {"1280x720", 1, 'x', true, "720"},
        {",x", 0, ',', true, ""},
        {"", 0, ',', true, ""},
    };
    for (auto& c : cases)
        EXPECT_EQ(csv_field(c.line, c.field, c.sep, c.trim), c.out) << c.line << " field " << c.field;
}

TEST(CsvField, CommaShorthands) {
    const char* line = "  Zoom Size , 12,Three, FOUR ,5";
    EXPECT_EQ(csv_first_field(line), "zoom size");
    EXPECT_EQ(csv_second_field(line), "12");
    EXPECT_EQ(csv_third_field(line), "three");
    EXPECT_EQ(csv_fourth_field(line), "four");
    EXPECT_EQ(csv_fifth_field(line), "5");
    EXPECT_EQ(csv_second_field("no comma"), "");
    EXPECT_EQ(csv_second_field("a,"), "");
}

TEST(CsvFieldQuoted, QuotedWordsAndTheCharacterBehindTheQuote) {
    struct Case { const char* line; int field; const char* out; } cases[] = {
        {"load \"My Clip.avi\" 3", 0, "load"},
        {"load \"My Clip.avi\" 3", 1, "my clip.avi"},
        {"load \"My Clip.avi\" 3", 2, "3"},
        {"a  b", 1, ""},                       // two blanks enclose an empty field
        {"a  b", 2, "b"},
        {"x \"never closed b", 1, "never closed b"},
        {"x \"never closed b", 2, ""},         // missing after an unclosed quote
        {"\"word\"z w", 0, "word"},
        {"\"word\"z w", 1, ""},                // 'z' was taken as the separator
        {"\"word\"z w", 2, "w"},
        {"\"word\"", 1, ""},                   // text ends right behind the closing quote
        {"\" Padded \" x", 0, "padded"},       // trimmed inside the quotes
        {"a\"b c\" d", 1, "c\""},              // a quote inside a field is ordinary
    };
    for (auto& c : cases)
        EXPECT_EQ(csv_field_quoted(c.line, c.field, ' ', '"'), c.out) << c.line << " field " << c.field;
}

TEST(CsvFieldInt, FieldsAtXAndLongFields) {
    EXPECT_EQ(csv_field_int("1280x720", 0, 'x'), 1280);
    EXPECT_EQ(csv_field_int("1280x720", 1, 'x'), 720);
    EXPECT_EQ(csv_field_int("1280x720", 2, 'x'), 0);
    EXPECT_EQ(csv_field_int(" -7,8", 0, ','), -7);
    // Only the first 31 characters of a field are read.
    const std::string long_field = std::string(30, '0') + "12345";
    EXPECT_EQ(csv_field_int(long_field, 0, ','), 1);
}

TEST(DecimalValue, SignsWhiteSpaceAndSaturation) {
    struct Case { const char* text; int32_t value; } cases[] = {
        {"42", 42}, {"  \t\n-17abc", -17}, {"+5", 5}, {"abc", 0}, {"", 0}, {"-", 0},
        {"2147483647", 2147483647}, {"2147483648", 2147483647}, {"99999999999999999999", 2147483647},
        {"-2147483648", INT32_MIN}, {"-99999999999", INT32_MIN}, {"1 2", 1},
    };
    for (auto& c : cases) EXPECT_EQ(decimal_value(c.text), c.value) << c.text;
}

TEST(ValueParsers, IntTextHexClampOnOffAndGenerators) {
    struct IntCase { const char* text; int out; } ints[] = {
        {"", 1}, {"-", 1}, {"-12", 1}, {"0", 1}, {"+5", 0}, {"12 ", 0}, {" 1", 0}, {"1-2", 0}};
    for (auto& c : ints) EXPECT_EQ(is_int_text(c.text), c.out) << '"' << c.text << '"';

    struct HexCase { const char* in; uint32_t value; const char* after; } hexes[] = {
        {"ff", 255, "FF"}, {"123456789", 0, "123456789"}, {"1g", 16, "1G"}, {"", 0, ""},
        {"0x1F", 31, "0X1F"}, {"FFFFFFFF", 0xffffffffu, "FFFFFFFF"}, {"aBc", 0xabc, "ABC"}};
    for (auto& c : hexes) {
        std::string text = c.in;
        EXPECT_EQ(parse_hex_text(text), c.value) << c.in;
        EXPECT_EQ(text, c.after) << c.in;
    }

    EXPECT_EQ(clamp_int(5, 10, 0), 10);   // low above high: below low gives low,
    EXPECT_EQ(clamp_int(15, 10, 0), 0);   // every other value high
    EXPECT_EQ(clamp_int(10, 10, 0), 0);
    EXPECT_EQ(atoi_clamped("abc", 1, 9), 1);
    EXPECT_EQ(atoi_clamped("99999999999", 0, 100), 100);
    EXPECT_EQ(atoi_clamped("-3", -5, 5), -3);

    struct OnOffCase { const char* text; int loose, strict; } switches[] = {
        {"off", 0, 0}, {"on", 1, 1}, {"2", 1, -1}, {"On", 0, -1}, {" on", 0, -1}, {"", 0, -1},
        {"1", 1, 1}, {"0", 0, 0}, {"-1", 1, -1}};
    for (auto& c : switches) {
        EXPECT_EQ(parse_on_off(c.text), c.loose) << '"' << c.text << '"';
        EXPECT_EQ(parse_on_off_strict(c.text), c.strict) << '"' << c.text << '"';
    }

    struct GenCase { const char* text; int out; } gens[] = {
        {"0", 1}, {"34", 34}, {"7", 6}, {"-3", 1}, {"off", 0}, {"12", 12}, {"56", 56}, {"3", 3}, {"Off", 1}};
    for (auto& c : gens) EXPECT_EQ(parse_gen_selector(c.text), c.out) << c.text;
}

TEST(OptionList, ParseByNumberOrExactName) {
    struct Case { const char* list; const char* text; int result; int index; } cases[] = {
        {"a|b|c", "2", 1, 2},
        {"a|b|c", "5", 1, 77},   // names no entry: still success, index unchanged
        {"a|b|c", "", 1, 0},     // the empty text counts as the number 0
        {"a|b|c", "c", 1, 2},
        {"a|b|c", "C", 0, 77},   // the text is not lower-cased
        {"a|b|c", " c", 0, 77},  // nor trimmed
        {"a||c", "c", 0, 77},    // the search stops at the empty entry
        {"a||c", "2", 1, 2},
        {" Output | MIX1 |src1", "mix1", 1, 1},  // entries are read trimmed
    };
    for (auto& c : cases) {
        uint8_t index = 77;
        EXPECT_EQ(parse_option_index(index, c.text, c.list), c.result) << c.list << " / " << c.text;
        EXPECT_EQ(index, c.index) << c.list << " / " << c.text;
    }
}

TEST(OptionList, SaveLines) {
    const char* mix = "output|mix1|mix2|mix3|src1|src2|src3|src4";
    EXPECT_EQ(save_option_line("mix_point", 9, mix), "mix_point,");
    EXPECT_EQ(save_option_line("mix_point", 2, mix), "mix_point,mix2");
    EXPECT_EQ(save_option_line("", 1, mix), "mix1");
    // An entry holds at most 63 characters.
    const std::string long_list = "x|" + std::string(100, 'y');
    EXPECT_EQ(save_option_line("", 1, long_list), std::string(63, 'y'));
}

TEST(Angles, WorkedDirections) {
    struct Case { int x, y, a512, a1024; } cases[] = {
        {4, 3, 52, 104},   {-4, 3, 204, 408},  {-4, -3, 308, 616}, {4, -3, 459, 919},
        {10, 0, 511, 1023}, {0, 10, 129, 257}, {-10, 0, 256, 512}, {0, -10, 383, 767},
        {0, 0, 256, 0},
    };
    for (auto& c : cases) {
        EXPECT_EQ(angle512(0, 0, c.x, c.y), c.a512) << c.x << "," << c.y;
        EXPECT_EQ(angle1024(0, 0, c.x, c.y), c.a1024) << c.x << "," << c.y;
    }
    // Only the difference counts, and far-apart points do not overflow it.
    EXPECT_EQ(angle512(100, 200, 104, 203), 52);
    EXPECT_EQ(angle512(INT32_MIN, 0, INT32_MAX, 0), 511);
    EXPECT_EQ(angle512(0, INT32_MIN, 0, INT32_MAX), 129);
}

TEST(TimeOfDay, FromClockText) {
    struct Case { const char* text; int32_t ms; } cases[] = {
        {"13:05:09", 47109000}, {"00:00:00", 0}, {"23:59:59", 86399000}, {"07:30", 27000000},
        {"-1:00:00", -3600000}, {"596:31:23", 2147483000},
        {"999:00:00", -698567296}};  // out of the clock's range: wraps, no overflow
    for (auto& c : cases) EXPECT_EQ(time_of_day_ms_from(c.text), c.ms) << c.text;
    const int32_t now = time_of_day_ms();
    EXPECT_GE(now, 0);
    EXPECT_LE(now, 86399000);
    EXPECT_EQ(now % 1000, 0);
}

}  // namespace
