// Fuzzes the crypto figures' texts: the first byte picks the letter wheel chain (text and
// marks), the word tree (33 words) or a Morse group (text and group), the rest is the text.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sources/crypto/crypto_figures.h"
#include "sources/crypto/crypto_shooter.h"
#include "tests/fuzz/crypto_figures_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& [frame, state, figures] = figures_fuzz_screen();
    if (size < 2) return 0;
    const uint8_t pick = data[0], arg = data[1];
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);
    state->puzzle_svg_text[0] = 0;
    switch (pick % 3) {
    case 0: {
        // Marks are the text's second half, so they are often shorter than the text.
        const std::string marks = text.substr(text.size() / 2);
        for (int r = 0; r < LETTER_ROWS; ++r)
            for (int k = 0; k < LETTER_CODES; ++k) figures->letter_rows[r][k] = int8_t((r * 7 + k * arg) % 27);
        wheel_chain_draw(*state, *figures, frame.data(), 160, 120, float(8 + arg % 40), 1 + arg % 40,
                         text.c_str(), 0, 0, float(arg) * 0.01f, arg % 5, marks.c_str(), arg & 1);
        if (figures->chain_point_count > CHAIN_POINTS) __builtin_trap();
        break;
    }
    case 1: {
        std::vector<std::string> words;
        size_t start = 0;
        while (words.size() < size_t(WORD_TREE_WORDS) && start <= text.size()) {
            const size_t end = std::min(text.find('\n', start), text.size());
            words.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        const char* table[WORD_TREE_WORDS] = {};
        for (size_t i = 0; i < words.size(); ++i) table[i] = words[i].c_str();
        word_tree_draw(*state, frame.data(), 160, 20, float(arg % 80), float(arg) * 0.05f, arg % 40, table, 1,
                       1);
        break;
    }
    default:
        for (int32_t g = 0; g <= GRID_ROUTE_STEPS; ++g) {
            const int32_t measured = morse_group_draw(frame.data(), arg, 100, text.c_str(), g, 1);
            if (morse_group_draw(frame.data(), arg, 100, text.c_str(), g, 0) != measured) __builtin_trap();
        }
        break;
    }
    return 0;
}
