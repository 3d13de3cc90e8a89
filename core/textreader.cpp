// Line readers over memory and TextReader objects.
#include "core/textreader.h"

#include <limits>

#include "core/text.h"

namespace {
// Cuts text into lines of limited length in two ways: over a caller's view and position, with
// optional trimming, or over a TextReader that owns its bytes. Both advance a position by each
// byte taken, so repeated calls walk the text. A TextReader is opened first, read until 0 and then
// closed.
constexpr char CR = 13;
constexpr char LF = 10;

// The byte rules of a text's lines; `next` yields the next byte or false at the end of the text.
template <typename NextByte>
int read_line_by_rules(NextByte next, std::string& line, int line_size, bool trim) {
    // One less than line_size, but at least 1, so each piece makes progress: with line_size 4,
    // "abcdef" comes back as "abc" and "def".
    const size_t keep = line_size < 2 ? 1 : static_cast<size_t>(line_size) - 1;
    line.clear();
    int result;
    for (;;) {
        char c;
        if (!next(c)) {
            result = line.empty() ? 0 : 1;
            break;
        }
        // Dropped wherever it stands, not just before LF.
        if (c == CR) continue;
        if (c == LF) {
            result = 1;
            break;
        }
        if (c == TEXT_END_BYTE) {
            result = line.empty() ? 0 : 1;
            break;
        }
        line.push_back(c);
        // Returns without looking at the next byte, so an LF right behind a full piece comes back
        // as an empty line with result 1.
        if (line.size() >= keep) {
            result = 1;
            break;
        }
    }
    // Whether a line was read is decided before trimming: a last line of blanks still counts.
    if (trim) trim_lower(line);
    return result;
}
}  // namespace

int read_text_line(std::string_view text, int32_t& position, std::string& line, int line_size, bool trim) {
    const int64_t size = static_cast<int64_t>(text.size());
    auto next = [&](char& c) {
        // A position outside the text reads as its end.
        if (position < 0 || position >= size) return false;
        c = text[static_cast<size_t>(position)];
        ++position;
        return true;
    };
    return read_line_by_rules(next, line, line_size, trim);
}

void text_reader_open_memory(TextReader& reader, std::vector<char>& text) {
    // Swapping hands over the bytes without a copy; what the reader held before lands in `text`
    // and is released there.
    reader.buffer.swap(text);
    text.clear();
    text.shrink_to_fit();
    constexpr size_t most = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    reader.size = static_cast<int32_t>(reader.buffer.size() < most ? reader.buffer.size() : most);
    reader.position = 0;
}

int text_reader_read_line(TextReader& reader, std::string& line, int line_size) {
    const size_t keep = line_size < 2 ? 1 : static_cast<size_t>(line_size) - 1;
    line.clear();
    if (reader.position < 0 || reader.position >= reader.size) return 0;
    while (reader.position < reader.size) {
        const char c = reader.buffer[static_cast<size_t>(reader.position)];
        ++reader.position;
        if (c != CR && c != LF) line.push_back(c);
        // Tested after the byte is stored, so LF ends the line without being part of it.
        if (c == LF || line.size() >= keep) return 1;
    }
    return line.empty() ? 0 : 1;
}

void text_reader_close(TextReader& reader) {
    // Swapping with an empty vector gives the memory back, which clear() alone would not; size 0
    // then makes later reads return 0.
    std::vector<char>().swap(reader.buffer);
    reader.position = 0;
    reader.size = 0;
}
