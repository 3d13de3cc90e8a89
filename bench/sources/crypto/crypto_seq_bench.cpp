// The colour-sequence toolkit: the Morse word-chain search over the shipped word list against
// the puzzle sequence's target (within its step bound), and the bit decoder over the joined
// puzzle sequence under every option set.
#include <benchmark/benchmark.h>

#include <fstream>
#include <sstream>
#include <string>

#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_seq.h"

namespace {
std::string puzzle_target() {
    puzzle_sequence_join();
    std::string target;
    for (int32_t i = 1; i < puzzle_sequence.count; i += 2) target += puzzle_sequence.items[i].text[2] == 's' ? '.' : '-';
    return target;
}

void BM_CryptoMorseSearch(benchmark::State& state) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/crypto/dict3.txt", std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    crypto_words_load(text.str());
    const std::string target = puzzle_target();
    for (auto _ : state) {
        morse_search_prepare();
        morse_split(target.c_str(), 0, 0);
    }
    state.counters["words"] = dict_word_count;
    crypto_free_resources();
}
BENCHMARK(BM_CryptoMorseSearch)->Unit(benchmark::kMillisecond);

void BM_CryptoDecodePuzzle(benchmark::State& state) {
    puzzle_sequence_join();
    uint8_t out[DECODE_BYTES] = {};
    for (auto _ : state) {
        for (uint32_t options = 0; options < 0x2000; ++options) {
            uint8_t b = 0, s = 0;
            out[0] = 0;
            sequence_decode_bits(out, &b, &s, puzzle_sequence, options, 0, 0);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * 0x2000 * puzzle_sequence.count);
}
BENCHMARK(BM_CryptoDecodePuzzle)->Unit(benchmark::kMillisecond);
}  // namespace
