// Fuzzes the crypto source's word list: the input is filtered as "crypto\dict3.txt" would be;
// every kept word must be a lower-cased line of at most 510 characters, and the list is freed
// again, so that a leak or an overrun shows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "sources/crypto/crypto.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    crypto_words_load(std::string_view(reinterpret_cast<const char*>(data), size));
    if (dict_word_count < 0 || dict_word_count > CRYPTO_DICT_MAX) __builtin_trap();
    for (int32_t i = 0; i < dict_word_count; ++i) {
        const size_t n = std::strlen(dict_words[i]);
        if (n == 0 || n > size_t(CRYPTO_LINE_SIZE - 1)) __builtin_trap();
        for (size_t k = 0; k < n; ++k)
            if (dict_words[i][k] >= 'A' && dict_words[i][k] <= 'Z') __builtin_trap();
    }
    crypto_free_resources();
    return 0;
}
