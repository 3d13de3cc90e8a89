// Line readers: which bytes end a line, which are dropped, and how long lines come back.
#include "core/textreader.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using Lines = std::vector<std::pair<int, std::string>>;  // result and line of each call, up to the first 0

// One input with the full sequence of calls it must produce. line_size counts one place more than
// the longest line returned: 128 gives at most 127 bytes, 2 gives one byte per call.
struct LineCase {
    const char* what;
    std::string text;
    int line_size;
    bool trim;
    // Ends with the pair {0, ""}, because the call that finds nothing more is recorded too.
    Lines expected;
};

std::vector<LineCase> line_cases() {
    const std::string long_line(300, 'q');
    const std::string exact(127, 'e');
    // A full line returns before the next byte is looked at. So 300 bytes at size 128 come back as
    // 127 + 127 + 46, and after exactly 127 bytes the LF is still unread and yields an empty line
    // of its own. Blanks alone at the end still count as a line, since the result is settled by
    // the bytes read and not by what trimming leaves; a lone CR is dropped and gives 0.
    return {
        {"CR LF and no final LF", "a\r\nb", 128, false, {{1, "a"}, {1, "b"}, {0, ""}}},
        {"empty text", "", 128, false, {{0, ""}}},
        {"one LF", "\n", 128, false, {{1, ""}, {0, ""}}},
        {"two LF give an empty line", "a\n\nb\n", 128, false, {{1, "a"}, {1, ""}, {1, "b"}, {0, ""}}},
        {"CR inside a line", "a\rb", 128, false, {{1, "ab"}, {0, ""}}},
        {"lone CR", "\r", 128, false, {{0, ""}}},
        {"byte 15 first ends the reading", "\x0fmore\n", 128, false, {{0, ""}}},
        {"byte 15 after text ends that line", "ab\x0f" "cd\n", 128, false, {{1, "ab"}, {1, "cd"}, {0, ""}}},
        {"NUL is stored", std::string("a\0b\n", 4), 128, false, {{1, std::string("a\0b", 3)}, {0, ""}}},
        {"300 at 128", long_line + "\n", 128, false,
         {{1, std::string(127, 'q')}, {1, std::string(127, 'q')}, {1, std::string(46, 'q')}, {0, ""}}},
        {"exactly 127 then LF", exact + "\nz", 128, false, {{1, exact}, {1, ""}, {1, "z"}, {0, ""}}},
        {"trimmed", "  Zoom,3  \r\n   ", 128, true, {{1, "zoom,3"}, {1, ""}, {0, ""}}},
        {"untrimmed keeps case and blanks", " Zoom \n", 128, false, {{1, " Zoom "}, {0, ""}}},
        {"smallest buffer", "abc", 2, false, {{1, "a"}, {1, "b"}, {1, "c"}, {0, ""}}},
    };
}

Lines read_all_from_memory(const std::string& text, int line_size, bool trim) {
    Lines got;
    int32_t position = 0;
    // Starts non-empty so that a call returning 0 without clearing the line shows up as a
    // mismatch.
    std::string line = "junk";
    // The bound turns a reader that never returns 0 into a failed comparison instead of a hang.
    for (int guard = 0; guard < 1000; ++guard) {
        const int result = read_text_line(text, position, line, line_size, trim);
        got.emplace_back(result, line);
        if (!result) break;
    }
    return got;
}

TEST(ReadTextLine, ByteRules) {
    for (const LineCase& c : line_cases())
        EXPECT_EQ(read_all_from_memory(c.text, c.line_size, c.trim), c.expected) << c.what;
}

TEST(ReadTextLine, PositionsOutsideTheTextReadNothing) {
    std::string line = "junk";
    // The text has 3 bytes, so 3 is the first position behind it.
    for (int32_t start : {-1, 3, 100}) {
        int32_t position = start;
        EXPECT_EQ(read_text_line("abc", position, line, 128, false), 0) << start;
        EXPECT_EQ(line, "") << start;
    }
    // The reader only looks at the bytes it is given, not at what lies behind them.
    int32_t position = 0;
    // The view covers only "ab". Reading past it would take in the LF, and the second call would
    // then return "cd" instead of 0.
    EXPECT_EQ(read_text_line(std::string_view("ab\ncd", 2), position, line, 128, false), 1);
    EXPECT_EQ(line, "ab");
    EXPECT_EQ(read_text_line(std::string_view("ab\ncd", 2), position, line, 128, false), 0);
}

TEST(TextReader, KeepsByte15AndDropsOnlyCrAndLf) {
    // The literals are split after \x0f because a following b would be read as another hex digit.
    // Size 5 cuts ten bytes into 4 + 4 + 2.
    struct Case { const char* what; std::string text; int line_size; Lines expected; } cases[] = {
        {"byte 15 is part of the line", "a\x0f" "b\nc", 1023, {{1, "a\x0f" "b"}, {1, "c"}, {0, ""}}},
        {"CR LF", "x\r\ny\r\n", 1023, {{1, "x"}, {1, "y"}, {0, ""}}},
        {"empty lines", "\n\n", 1023, {{1, ""}, {1, ""}, {0, ""}}},
        {"lone CR at the end", "z\r", 1023, {{1, "z"}, {0, ""}}},
        {"only a CR", "\r", 1023, {{0, ""}}},
        {"blanks and capitals stay", " Ab \n", 1023, {{1, " Ab "}, {0, ""}}},
        {"long line in pieces", std::string(10, 'w'), 5, {{1, "wwww"}, {1, "wwww"}, {1, "ww"}, {0, ""}}},
        {"empty text", "", 1023, {{0, ""}}},
    };
    for (auto& c : cases) {
        std::vector<char> text(c.text.begin(), c.text.end());
        TextReader reader;
        text_reader_open_memory(reader, text);
        EXPECT_TRUE(text.empty()) << c.what << ": the reader takes the text over";
        // Compared with c.text, since the vector has already been emptied by the open.
        EXPECT_EQ(reader.size, static_cast<int32_t>(c.text.size()));
        Lines got;
        std::string line = "junk";
        for (int guard = 0; guard < 100; ++guard) {
            const int result = text_reader_read_line(reader, line, c.line_size);
            got.emplace_back(result, line);
            if (!result) break;
        }
        EXPECT_EQ(got, c.expected) << c.what;
        // At its end the reader keeps answering 0 with the empty line.
        EXPECT_EQ(text_reader_read_line(reader, line, c.line_size), 0) << c.what;
        EXPECT_EQ(line, "") << c.what;
        text_reader_close(reader);
    }
}

TEST(TextReader, CloseFreesTheText) {
    std::vector<char> text(4096, 'k');
    TextReader reader;
    text_reader_open_memory(reader, text);
    std::string line;
    // Takes at most 99 of the 4096 bytes, so the 0 after closing comes from the close and not from
    // reaching the end.
    ASSERT_EQ(text_reader_read_line(reader, line, 100), 1);
    text_reader_close(reader);
    // Capacity rather than size is checked, because clearing a vector keeps its allocation.
    EXPECT_EQ(reader.buffer.capacity(), 0u);
    EXPECT_EQ(text_reader_read_line(reader, line, 100), 0);
    EXPECT_EQ(line, "");
}

}  // namespace
