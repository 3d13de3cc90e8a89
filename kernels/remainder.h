// x mod d for x and d below 65536 without a division (Lemire, Kaser and Kurz's direct
// remainder): with c = ceil(2^32 / d), the high half of (the low 32 bits of c * x) times d.
// For divisors 0..256; a divisor of 0 gives 0, as the kernels want for an empty byte.
#pragma once
#include <cstdint>

namespace pe_remainder {
struct Table {
    uint32_t c[257];  // by divisor; 2^32 wraps to 0 for d = 1, and d = 0 keeps 0
    constexpr Table() : c{} {
        for (uint32_t d = 2; d <= 256; ++d) c[d] = 0xFFFFFFFFu / d + 1;
    }
};
inline constexpr Table table;

inline uint32_t mod(uint32_t x, uint32_t d) { return uint32_t((uint64_t{table.c[d] * x} * d) >> 32); }
}  // namespace pe_remainder
