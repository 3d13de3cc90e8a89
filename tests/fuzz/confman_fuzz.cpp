// Fuzzes the line readers and the list-file record reader with arbitrary files.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/confman.h"
#include "core/textreader.h"

// The same bytes go first through the plain line reader, then through the record reader; a broken
// limit traps, which the fuzzer reports as a crash.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // The first byte picks a limit from 2 to 201 and still counts as text: 250 gives 2 + 50 = 52,
    // so lines may hold at most 51 characters.
    const int line_size = size ? 2 + data[0] % 200 : 128;

    std::string line;
    for (bool trim : {false, true}) {
        int32_t position = 0;
        size_t lines = 0;
        while (read_text_line(text, position, line, line_size, trim)) {
            if (line.size() > static_cast<size_t>(line_size - 1)) __builtin_trap();
            if (++lines > size + 1) __builtin_trap();  // every line takes at least one byte
        }
    }

    // Every column type, with tight text limits and bounds.
    uint8_t byte = 0;
    int32_t value = 0;
    char key = 0;
    std::string text_column, word_column;
    // Both text columns write to text_column, so the check after each record can only hold it to
    // the wider limit, 260.
    ConfmanField fields[] = {
        {CONFMAN_KEY, "key", &key, 0, 0, 0},
        {CONFMAN_TEXT, "file", &text_column, 0, 0, 16},
        {CONFMAN_BYTE, "byte", &byte, 0, 9, 0},
        {CONFMAN_INT, "int", &value, -512, 512, 0},
        {CONFMAN_WORD, "word", &word_column, 0, 0, 8},
        {CONFMAN_SKIP, "skip", {}, 0, 0, 0},
        {CONFMAN_TEXT, "file2", &text_column, 0, 0, 260},
        {12, "colour", {}, 0, 0, 0},
        {CONFMAN_END, nullptr, {}, 0, 0, 0},
    };
    ConfmanDesc desc{"FUZZ", "", "list.txt", nullptr, 64};
    desc.buffer.assign(text.begin(), text.end());
    desc.size = static_cast<int32_t>(size);
    confman_open_buffer(desc);
    while (confman_read_line(desc, fields)) {
        // The targets start at zero or empty, within bounds, so a column that was never filled
        // cannot trap.
        if (value < -512 || value > 512 || byte > 9 || text_column.size() >= 260 || word_column.size() >= 8) __builtin_trap();
    }
    // Repeats the 64 given to desc above; change both together.
    if (desc.records_read > 64) __builtin_trap();
    confman_close(desc);
    (void)confman_parse_line(text, fields);
    return 0;
}
