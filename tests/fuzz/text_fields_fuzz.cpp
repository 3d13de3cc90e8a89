// Fuzzes the field and value parsers with arbitrary lines.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/text.h"

// Runs one line through each parser, mostly just to see that it returns, so results are discarded;
// only the trimming has its result checked.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string line(reinterpret_cast<const char*>(data), size);
    // Covers an index below the first field and, on short lines, indexes past the last.
    for (int field = -1; field < 6; ++field) {
        (void)csv_field(line, field, ',', true);
        (void)csv_field(line, field, ' ', false);
        (void)csv_field_quoted(line, field, ' ', '"');
        (void)csv_field_int(line, field, 'x');
    }
    std::string hex = line;
    (void)parse_hex_text(hex);
    (void)is_int_text(line);
    (void)parse_gen_selector(line);
    uint8_t index = 0;
    (void)parse_option_index(index, line, "a|b|c");
    (void)parse_option_index(index, "x", line);
    (void)save_option_line("k", static_cast<uint8_t>(size), line);
    (void)time_of_day_ms_from(line);
    (void)atoi_clamped(line, -5, 5);
    (void)parse_on_off(line);
    (void)parse_on_off_strict(line);
    std::string trimmed_line = line;
    // Works in place, hence the copy; the result may be shorter or equal, never longer.
    trim_lower(trimmed_line);
    if (trimmed_line.size() > line.size()) __builtin_trap();
    return 0;
}
