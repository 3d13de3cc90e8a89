// List-file records: typed columns, the rules that stop a record, and the reading limits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/confman.h"

namespace {

// Destinations of one record; the sentinels show which columns a line left untouched.
struct Record {
    char key = '?';
    std::string name = "-";
    uint8_t level = 99;
    int32_t offset = -999;
    std::string tag = "-";
};

// key, name (text, limit 8), level (byte 0..9), offset (int -512..512), tag (word, limit 6),
// a skipped column and a colour column of an unknown type.
std::vector<ConfmanField> record_fields(Record& r) {
    return {
        {CONFMAN_KEY, "key", &r.key, 0, 0, 0},
        {CONFMAN_TEXT, "name", &r.name, 0, 0, 8},
        {CONFMAN_BYTE, "level", &r.level, 0, 9, 0},
        {CONFMAN_INT, "offset", &r.offset, -512, 512, 0},
        {CONFMAN_WORD, "tag", &r.tag, 0, 0, 6},
        {CONFMAN_SKIP, "spare", {}, 0, 0, 0},
        {12, "bgcolor", {}, 0, 0, 0},
        {CONFMAN_END, nullptr, {}, 0, 0, 0},
    };
}

TEST(ConfmanParse, ColumnRulesAndWhereARecordStops) {
    struct Case { const char* line; char key; const char* name; int level; int offset; const char* tag; } cases[] = {
        {"a \"my file\" 5 -5 word x ff", 'A', "my file", 5, -5, "word"},
        {"a \"a b  c\" 3 4 t", 'A', "a b  c", 3, 4, "t"},      // columns behind a quoted text stay in place
        {"B Plain 0 0 W", 'B', "plain", 0, 0, "w"},              // columns arrive lower case
        {"a x 12 900 t", 'A', "x", 9, 512, "t"},                 // bounded numbers
        {"a x 00 -900 t", 'A', "x", 0, -512, "t"},
        {"a x 1 0x10 t", 'A', "x", 1, 0, "t"},                   // a column starting with '0' reads as 0
        {"a x 1 2", 'A', "x", 1, 2, "-"},                        // a missing column ends the record
        {"a x 1 2 t more columns than fields", 'A', "x", 1, 2, "t"},
        {"ab x 1 1 t", '?', "-", 99, -999, "-"},                 // key: two letters
        {"1 x 1 1 t", '?', "-", 99, -999, "-"},                  // key: a digit
        {"a  x 1 1 t", 'A', "-", 99, -999, "-"},                 // two blanks: empty column
        {" a x 1 1 t", '?', "-", 99, -999, "-"},                 // starts with a blank: nothing
        {"", '?', "-", 99, -999, "-"},
        {"a 1234567 1 1 t", 'A', "1234567", 1, 1, "t"},          // 7 characters fit a limit of 8
        {"a 12345678 1 1 t", 'A', "-", 99, -999, "-"},           // 8 do not
        {"a x 256 1 t", 'A', "x", 99, -999, "-"},                // low 8 bits 0, not written as 0
        {"a x abc 1 t", 'A', "x", 99, -999, "-"},
        {"a x -0 1 t", 'A', "x", 99, -999, "-"},
        {"a x 1 word t", 'A', "x", 1, -999, "-"},                // a word in a number column
        {"a x 1 1 toolong", 'A', "x", 1, 1, "-"},                // 7 characters, limit 6
        {"a x\t1 1 t", 'A', "x\t1", 1, -999, "-"},               // a tab is no separator
        {"a \"never closed 1 1 t", 'A', "-", 99, -999, "-"},     // the rest of the line is one long text
    };
    for (auto& c : cases) {
        Record r;
        auto fields = record_fields(r);
        EXPECT_EQ(confman_parse_line(c.line, fields.data()), 1) << c.line;
        EXPECT_EQ(r.key, c.key) << c.line;
        EXPECT_EQ(r.name, c.name) << c.line;
        EXPECT_EQ(r.level, c.level) << c.line;
        EXPECT_EQ(r.offset, c.offset) << c.line;
        EXPECT_EQ(r.tag, c.tag) << c.line;
    }
}

TEST(ConfmanParse, UnboundedNumbersAndFirstColumnText) {
    uint8_t byte = 0;
    int32_t value = 0;
    std::string first = "-", second = "-";
    ConfmanField numbers[] = {
        {CONFMAN_BYTE, "byte", &byte, 0, 0, 0},
        {CONFMAN_INT, "value", &value, 0, 0, 0},  // min == max: no bounds
        {CONFMAN_END, nullptr, {}, 0, 0, 0},
    };
    struct Case { const char* line; int byte; int value; } cases[] = {
        {"300 900", 44, 900}, {"-1 -70000", 255, -70000}, {"0 99999999999", 0, 2147483647}};
    for (auto& c : cases) {
        confman_parse_line(c.line, numbers);
        EXPECT_EQ(byte, c.byte) << c.line;
        EXPECT_EQ(value, c.value) << c.line;
    }

    // A text in first place ends at the blank, opening quote included.
    ConfmanField texts[] = {
        {CONFMAN_TEXT, "file1", &first, 0, 0, 260},
        {CONFMAN_WORD, "size", &second, 0, 0, 256},
        {CONFMAN_END, nullptr, {}, 0, 0, 0},
    };
    confman_parse_line("\"My file\" 12", texts);
    EXPECT_EQ(first, "\"my");
    EXPECT_EQ(second, "file\"");

    // A column longer than the 511-character column buffer stops the record, whatever its limit.
    std::string big = "-";
    ConfmanField wide[] = {{CONFMAN_WORD, "w", &big, 0, 0, 2000}, {CONFMAN_END, nullptr, {}, 0, 0, 0}};
    confman_parse_line(std::string(511, 'w'), wide);
    EXPECT_EQ(big, std::string(511, 'w'));
    big = "-";
    confman_parse_line(std::string(512, 'w'), wide);
    EXPECT_EQ(big, "-");

    // Rows without a destination parse but store nothing.
    ConfmanField nowhere[] = {{CONFMAN_INT, "n", {}, 0, 0, 0}, {CONFMAN_TEXT, "t", {}, 0, 0, 9}, {CONFMAN_END, nullptr, {}, 0, 0, 0}};
    EXPECT_EQ(confman_parse_line("5 \"a b\"", nowhere), 1);
}

// The output shader list's descriptor and field table.
struct ShaderRow {
    char key = 0;
    std::string file1;
    int32_t param[4] = {};
};

struct ShaderList {
    ConfmanDesc desc{"SHADERS", "velmora\\shaders\\", "list.txt", nullptr, 64};
    ShaderRow row;
    ConfmanField fields[7] = {
        {CONFMAN_KEY, "key", &row.key, 0, 0, 0},
        {CONFMAN_TEXT, "file1", &row.file1, 0, 0, 260},
        {CONFMAN_INT, "param1", &row.param[0], -512, 512, 0},
        {CONFMAN_INT, "param2", &row.param[1], -512, 512, 0},
        {CONFMAN_INT, "param3", &row.param[2], -512, 512, 0},
        {CONFMAN_INT, "param4", &row.param[3], -512, 512, 0},
        {CONFMAN_END, nullptr, {}, 0, 0, 0},
    };

    explicit ShaderList(const std::string& text) {
        desc.buffer.assign(text.begin(), text.end());
        desc.size = static_cast<int32_t>(text.size());
        confman_open_buffer(desc);
    }
    ~ShaderList() { confman_close(desc); }

    // Every record as "key file p1 p2 p3 p4", read until confman_read_line answers 0.
    std::vector<std::string> read_all() {
        std::vector<std::string> out;
        for (int guard = 0; guard < 10000; ++guard) {
            row = ShaderRow{};
            if (!confman_read_line(desc, fields)) break;
            out.push_back(std::string(1, row.key ? row.key : '_') + " " + row.file1 + " " + std::to_string(row.param[0]) +
                          " " + std::to_string(row.param[1]) + " " + std::to_string(row.param[2]) + " " +
                          std::to_string(row.param[3]));
        }
        return out;
    }
};

TEST(ConfmanRead, RecordsCommentsAndTheRecordLimit) {
    struct Case { const char* what; std::string text; std::vector<std::string> records; } cases[] = {
        {"CR LF lines", "a wave.glsl 1 2 3 4\r\nB \"My Blur.glsl\" -5 900 0 -900\r\n",
         {"A wave.glsl 1 2 3 4", "B my blur.glsl -5 512 0 -512"}},
        {"comment first", "# nothing here\na x.glsl 1 1 1 1\n", {}},
        {"semicolon first", ";\na x.glsl 1 1 1 1\n", {}},
        {"comment after the records", "a x.glsl 1 1 1 1\n; the end\n", {"A x.glsl 1 1 1 1"}},
        {"comment ends the file", "a x 1 1 1 1\n#\nb y 2 2 2 2\n", {"A x 1 1 1 1"}},
        {"blank and empty lines count as records", "a x 1 1 1 1\n\n  \nb y 2 2 2 2", {"A x 1 1 1 1", "_  0 0 0 0", "_  0 0 0 0", "B y 2 2 2 2"}},
        {"a comment not in first place is data", " ;x\na x 1 1 1 1\n", {"_  0 0 0 0", "A x 1 1 1 1"}},
        {"a stopped record still counts", "zz x 1 1 1 1\nc x 7\n", {"_  0 0 0 0", "C x 7 0 0 0"}},
        {"empty file", "", {}},
    };
    for (auto& c : cases) {
        ShaderList list(c.text);
        EXPECT_EQ(list.read_all(), c.records) << c.what;
        EXPECT_EQ(list.desc.records_read, static_cast<int32_t>(c.records.size())) << c.what;
        EXPECT_EQ(confman_read_line(list.desc, list.fields), 0) << c.what << ": the end stays the end";
    }
}

TEST(ConfmanRead, SeventyRecordsGiveSixtyFour) {
    std::string text;
    for (int i = 0; i < 70; ++i) text += "k shader" + std::to_string(i) + ".glsl " + std::to_string(i) + " 0 0 0\r\n";
    ShaderList list(text);
    const auto records = list.read_all();
    ASSERT_EQ(records.size(), 64u);
    EXPECT_EQ(records.back(), "K shader63.glsl 63 0 0 0");
    EXPECT_EQ(list.desc.records_read, 64);
}

TEST(ConfmanRead, LongLinesAreCutAt1022Characters) {
    // A text column of 1100 characters: the first 1022 come as one (too long) record, the
    // rest as the next one.
    const std::string text = "a " + std::string(1100, 'f') + " 1 2 3 4\n";
    ShaderList list(text);
    const auto records = list.read_all();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0], "A  0 0 0 0");
    EXPECT_EQ(records[1], "_  0 0 0 0");  // the rest starts with 'f's: a key column of many letters
}

TEST(ConfmanRead, CloseFreesTheFile) {
    ShaderList list("a x 1 2 3 4\n");
    EXPECT_TRUE(list.desc.buffer.empty());  // handed to the reader
    EXPECT_FALSE(list.desc.reader.buffer.empty());
    confman_close(list.desc);
    EXPECT_EQ(list.desc.reader.buffer.capacity(), 0u);
    EXPECT_EQ(confman_read_line(list.desc, list.fields), 0);
}

}  // namespace
