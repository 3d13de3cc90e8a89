// Fuzzes the posteffect parameter-line reader: every input line into a set, then the set
// written and read back into a second set, which must write the same lines.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "posteffects/lines.h"
#include "posteffects/module.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The engine's start size: the defaults lie inside every range that ends at the screen.
    screen_width = 640;
    screen_height = 480;
    static PosteffectParams a, b;
    posteffects_defaults(-1);
    std::memcpy(&a, &pe_edit_block, sizeof a);
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        pe_parse_line(a, 0, text.substr(start, end - start));
        start = end + 1;
    }
    std::vector<std::string> lines, again;
    pe_save_lines(a, [&lines](const std::string& line) { lines.push_back(line); });
    for (const std::string& line : lines) pe_parse_line(b, 1, line);
    pe_save_lines(b, [&again](const std::string& line) { again.push_back(line); });
    if (lines != again) __builtin_trap();
    return 0;
}
