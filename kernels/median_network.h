// Sorting networks over byte lanes for the line medians: Batcher's merge sort unrolled at
// compile time over 32-byte vectors.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

namespace median_network {
// Batcher's odd-even merge sort over the next power of two, keeping the comparisons within
// the first k places: the places beyond count as the largest value, which those comparisons
// would leave where it is. Each (a, b) puts the smaller value at a.
template <typename Emit>
constexpr void batcher(int k, Emit&& emit) {
    int size = 1;
    while (size < k) size <<= 1;
    for (int p = 1; p < size; p <<= 1)
        for (int s = p; s >= 1; s >>= 1)
            for (int j = s % p; j + s < size; j += 2 * s)
                for (int i = 0; i < s && i + j + s < size; ++i)
                    if ((i + j) / (2 * p) == (i + j + s) / (2 * p) && i + j + s < k) emit(i + j, i + j + s);
}
struct Comparison {
    int a, b;
};
template <int K>
constexpr int network_size() {
    int count = 0;
    batcher(K, [&count](int, int) { ++count; });
    return count;
}
template <int K>
constexpr std::array<Comparison, network_size<K>()> network() {
    std::array<Comparison, network_size<K>()> steps{};
    int at = 0;
    batcher(K, [&](int a, int b) { steps[size_t(at++)] = {a, b}; });
    return steps;
}
template <int K>
inline constexpr auto NETWORK = network<K>();

// 32 byte lanes; the plain build takes them as two 16-byte registers.
using Lanes = uint8_t __attribute__((vector_size(32)));
constexpr size_t LANES = sizeof(Lanes);

[[gnu::always_inline]] inline void order(Lanes& a, Lanes& b) {
    const Lanes low = a < b ? a : b;
    b = a < b ? b : a;
    a = low;
}
}  // namespace median_network
