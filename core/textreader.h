// Text line readers: how every text file of the engine is cut into lines.
// No global state; one text, handle or reader is read by one thread at a time.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Byte that ends a text for read_text_line (TextReader stores it).
constexpr char TEXT_END_BYTE = 15;

// Reads the next line of `text` from `position` (advanced past every byte taken) into `line`,
// at most line_size - 1 characters (line_size counts the terminator of the old buffers; at
// least 2). CR is dropped, LF ends the line, byte 15 ends the text; a longer line comes back
// in pieces. With `trim` the line goes through trim_lower (trimmed and lower-cased). Returns 1
// when a line was read, 0 when none is left (line is then empty). Start with position 0 and
// call until 0.
int read_text_line(std::string_view text, int32_t& position, std::string& line, int line_size, bool trim);

// A reader with its own position over a whole text in memory (the per-module list files).
// Only CR and LF are special here: byte 15 is returned as part of the line; nothing is trimmed.
struct TextReader {
    std::vector<char> buffer;  // the text, owned until text_reader_close
    int32_t position = 0;      // index of the next byte, 0..size
    int32_t size = 0;          // bytes in the text
};

// Sets the reader up over `text` and takes it over: `text` is left empty and the reader
// frees it when closed.
void text_reader_open_memory(TextReader& reader, std::vector<char>& text);
// Next line into `line` (at most line_size - 1 characters): 1, or 0 with an empty line at the end.
int text_reader_read_line(TextReader& reader, std::string& line, int line_size);
// Frees the text; the reader reads nothing afterwards.
void text_reader_close(TextReader& reader);
