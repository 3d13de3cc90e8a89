// Helpers of the colour-sequence tests: sequences from item texts and the log lines a call writes.
#pragma once
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/log.h"
#include "sources/crypto/crypto_seq.h"

inline ColourSequence make_sequence(std::initializer_list<const char*> items) {
    ColourSequence s{};
    for (const char* t : items) std::memcpy(s.items[s.count++].text, t, 6);
    return s;
}

// The log lines written while `f` runs.
inline std::vector<std::string> logged(const std::function<void()>& f) {
    const size_t before = log_count();
    f();
    const size_t n = log_count() - before;
    return n ? log_recent_text(n) : std::vector<std::string>{};
}
