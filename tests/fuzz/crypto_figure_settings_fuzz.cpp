// Fuzzes the crypto figures' settings file: the input is read as "crypto\figures.txt", then
// both word-set layouts and a letter wheel chain run on what it gave.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "sources/crypto/crypto_figures.h"
#include "tests/fuzz/crypto_figures_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& [frame, state, figures] = figures_fuzz_screen();
    figure_settings_parse(std::string_view(reinterpret_cast<const char*>(data), size), figure_settings);
    seed_sets_build(*figures);
    if (figures->seed_slot_count != 0 && figures->seed_slot_count != 150) __builtin_trap();
    seed_sets_build_sized(*figures);
    if (figures->seed_slot_count > SEED_HIDDEN * 9) __builtin_trap();
    for (int32_t m = 0; m < figures->seed_slot_count; ++m)
        if (figures->seed_slots[m] < 0 || figures->seed_slots[m] > SEED_WORD_COUNT) __builtin_trap();
    std::memcpy(figures->letter_rows, figure_settings.letter_rows, sizeof figures->letter_rows);
    state->puzzle_svg_text[0] = 0;
    wheel_chain_draw(*state, *figures, frame.data(), 160, 120, 30, 27, "THE QUICK FOX", 0, 0, 0, 1, "+ _ +", 1);
    return 0;
}
