// Fuzzes the Morse word-chain search: the input is a word list (one word a line, any bytes,
// any length) searched against a target that the first line gives, under a small step bound.
// Long words, long codes and long phrases must be skipped, never overrun.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "sources/crypto/crypto.h"
#include "sources/crypto/crypto_seq.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> lines;
    size_t start = 0;
    while (start <= text.size() && lines.size() < 2000) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    std::string target;
    for (char c : lines[0]) target += (c & 1) ? '-' : '.';
    if (target.size() > 127) target.resize(127);
    dict_word_count = 0;
    for (size_t i = 1; i < lines.size(); ++i) {
        const std::string& w = lines[i];
        const size_t zero = w.find('\0');
        const size_t n = zero == std::string::npos ? w.size() : zero;
        char* copy = new char[n + 1];
        std::memcpy(copy, w.data(), n);
        copy[n] = 0;
        dict_words[dict_word_count++] = copy;
    }
    morse_search_step_limit = 20000;
    morse_search_prepare();
    morse_split(target.c_str(), 0, 0);
    char out[256];
    for (int32_t i = 0; i < dict_word_count; ++i) {
        std::string copy = dict_words[i];
        text_to_morse(copy.data(), out);
        if (std::strlen(out) > 255) __builtin_trap();
        delete[] dict_words[i];
        dict_words[i] = nullptr;
    }
    dict_word_count = 0;
    morse_search_prepare();  // lets the copies go
    return 0;
}
