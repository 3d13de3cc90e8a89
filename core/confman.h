// Per-module list files: records of blank-separated typed columns, read into the caller's
// variables through a descriptor and a field table. Used by one thread at a time (start-up
// and module loading). Opening and saving a file live with the data layer (data/confman_files.h).
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core/textreader.h"

// Column type codes of a field row. Codes 7 and above are read and ignored like CONFMAN_SKIP.
enum ConfmanType : uint8_t {
    CONFMAN_END = 0,   // ends the field table
    CONFMAN_BYTE = 1,  // decimal number into uint8_t
    CONFMAN_INT = 2,   // decimal number into int32_t
    CONFMAN_KEY = 3,   // one letter into char, upper case
    CONFMAN_SKIP = 4,  // column ignored
    CONFMAN_TEXT = 5,  // text into std::string; in double quotes it may hold blanks (not as first column)
    CONFMAN_WORD = 6,  // text without blanks into std::string
};

constexpr int CONFMAN_LINE_SIZE = 1023;  // a record line holds at most 1022 characters
constexpr int CONFMAN_COLUMN_MAX = 511;  // a longer column stops the record

// Where a column's value goes; the alternative must match the row's type (byte: uint8_t*,
// int: int32_t*, key: char*, text and word: std::string*). An empty or null destination
// parses the column but stores nothing.
using ConfmanDest = std::variant<std::monostate, uint8_t*, int32_t*, char*, std::string*>;

// One column of a record, in column order; a row of type CONFMAN_END ends the table.
struct ConfmanField {
    uint8_t type;             // ConfmanType
    const char* name;         // for people reading the declaration
    ConfmanDest destination;  // set by the user before each record
    int32_t min;              // bounds of a number; min == max means none
    int32_t max;
    int32_t text_limit;       // a text must be shorter than this (the old buffer size)
};

// One static descriptor per kind of list file.
struct ConfmanDesc {
    const char* name;          // upper-case label for messages ("SHADERS")
    const char* folder;        // prefix of the file name, "" or ending in '\'
    std::string default_file;  // used when the configuration key names no file; users may replace it
    const char* config_key;    // configuration key naming the file, or null
    int32_t max_records;       // most records read from one file
    int32_t records_read = 0;  // records handed out since the file was opened
    std::vector<char> buffer{};  // the loaded file until it is handed to the reader
    int32_t size = 0;          // bytes of the loaded file, -1 after a failed load
    TextReader reader{};         // line reader over the loaded file
};

// Starts reading the text of a loaded file (the last step of opening): the reader takes over
// desc.buffer, records read goes to 0.
void confman_open_buffer(ConfmanDesc& desc);
// Reads the next record into the destinations of `fields`: 1 when a record line was taken
// (its columns stored as far as they parse; a bad or missing column stops the record without
// a message), 0 at the end of the file, at a line starting with ';' or '#' (which ends the
// file), or when max_records records have been read.
int confman_read_line(ConfmanDesc& desc, ConfmanField* fields);
// Parses one record text by the same column rules; returns 1.
int confman_parse_line(std::string_view line, ConfmanField* fields);
// Closes the reader and frees the loaded file.
void confman_close(ConfmanDesc& desc);
