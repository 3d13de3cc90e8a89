// Block swap: a seeded shuffle of nearby blocks, copied block by block.
#include <algorithm>
#include <cstring>
#include <utility>

#include "core/engine.h"
#include "kernels/kernels1.h"

namespace {
// Multiply-with-carry pair; restarted on every call so a still picture keeps its pattern.
struct BlockRandom {
    uint32_t p = 987654321u, q;
    explicit BlockRandom(uint32_t seed) : q(seed) {}
    uint32_t next() {
        p = 36969u * (p & 65535u) + (p >> 16);
        q = 18000u * (q & 65535u) + (q >> 16);
        return (p << 16) + q;
    }
};

// A partner index along one axis of `count` blocks, within half the reach; with a partial
// last block (`partial`) a full block never lands on it.
int32_t partner(BlockRandom& rng, int32_t at, int32_t count, int32_t reach, bool partial) {
    int32_t to = at - (reach >> 1) + int32_t(rng.next() % uint32_t(reach));
    if (!partial)
        to = std::min(to, count - 1);
    else if (to >= count - 1)
        to = count - 2;
    return std::max(to, 0);
}
}  // namespace

int32_t pe_block_swap(uint32_t* dst, const uint32_t* src, uint32_t* table, int32_t type, int32_t size,
                      int32_t amount, int32_t direction, int32_t seed) {
    const int32_t w = screen_width, h = screen_height;
    if (!dst || !src || !table || size < 1 || w < 1 || h < 1 || type < 0 || type > 2) return 0;
    const int32_t bw = type == 2 ? 1 : size, bh = type == 1 ? 1 : size;
    const int32_t cols = (w + bw - 1) / bw, rows = (h + bh - 1) / bh;
    const int32_t rw = w % bw, rh = h % bh;  // partial last column / row (0: none)
    const uint32_t blocks = uint32_t(cols) * uint32_t(rows);
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) table[size_t(r) * size_t(cols) + size_t(c)] = uint32_t(r) << 16 | uint32_t(c);

    int64_t swaps = (int64_t(amount) * blocks) >> 8;
    if (type != 0) swaps *= size >> 4;
    const int32_t reach = ((size * amount) >> 8) + 2;
    BlockRandom rng{static_cast<uint32_t>(seed)};
    for (int64_t s = 0; s < swaps; ++s) {
        const uint32_t i1 = rng.next() % blocks;
        const int32_t r1 = int32_t(i1 / uint32_t(cols)), c1 = int32_t(i1 % uint32_t(cols));
        int32_t c2 = c1, r2 = r1;
        if (direction != 2 && !(rw != 0 && c1 == cols - 1)) c2 = partner(rng, c1, cols, reach, rw != 0);
        if (direction != 1 && !(rh != 0 && r1 == rows - 1)) r2 = partner(rng, r1, rows, reach, rh != 0);
        const uint32_t i2 = uint32_t(r2) * uint32_t(cols) + uint32_t(c2);
        if (i2 != i1) std::swap(table[i1], table[i2]);
    }

    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < cols; ++c) {
            const uint32_t e = table[size_t(r) * size_t(cols) + size_t(c)];
            const int32_t sr = int32_t(e >> 16), sc = int32_t(e & 65535u);
            const int32_t cw = rw != 0 && c == cols - 1 ? rw : bw, ch = rh != 0 && r == rows - 1 ? rh : bh;
            for (int32_t y = 0; y < ch; ++y)
                std::memcpy(dst + size_t(r * bh + y) * size_t(w) + size_t(c * bw),
                            src + size_t(sr * bh + y) * size_t(w) + size_t(sc * bw), size_t(cw) * 4);
        }
    return int32_t(swaps);
}
