// Walks a text's lines: `each`(line, number) gets every line with its number from 1, a
// trailing '\r' cut, and returns false to stop the walk there. The walk's result is false
// when `each` stopped it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

template <class Each>
bool text_lines_each(std::string_view text, Each&& each) {
    int32_t number = 0;
    while (!text.empty()) {
        const size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        ++number;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!each(line, number)) return false;
    }
    return true;
}
