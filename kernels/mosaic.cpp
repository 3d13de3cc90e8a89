// Mosaics: blocks of one colour from their first pixel, in place.
#include <algorithm>

#include "core/engine.h"
#include "kernels/kernels1.h"

namespace {
// Every row from its block row's first row (runs_down) or itself, each run of n along it from
// its first pixel (runs_along): sources lie above or to the left, so the pass runs in place.
void blocks(uint32_t* f, int32_t w, int32_t h, int32_t n, bool runs_along, bool runs_down) {
    for (int32_t y = 0; y < h; ++y) {
        uint32_t* row = f + size_t(y) * size_t(w);
        const uint32_t* from = runs_down ? f + size_t(y - y % n) * size_t(w) : row;
        if (!runs_along) {
            if (from != row) std::copy(from, from + w, row);
            continue;
        }
        for (int32_t x = 0; x < w; x += n) std::fill(row + x, row + std::min(x + n, w), from[x]);
    }
}

template <int N>
void cells(uint32_t** frame) {
    if (!frame || !*frame) return;
    const int32_t w = screen_width, h = screen_height;
    uint32_t* f = *frame;
    const int32_t cw = w / N * N, ch = h / N * N;
    for (int32_t y = 0; y < ch; ++y) {
        uint32_t* row = f + size_t(y) * size_t(w);
        const uint32_t* from = f + size_t(y - y % N) * size_t(w);
        for (int32_t x = 0; x < cw; x += N) {
            const uint32_t p = from[x];
            for (int i = 0; i < N; ++i) row[x + i] = p;
        }
    }
}
}  // namespace

void pe_mosaic(uint32_t** frame, int32_t type, int32_t n) {
    if (!frame || !*frame || n < 1 || type < 0 || type > 2) return;
    blocks(*frame, screen_width, screen_height, n, type != 2, type != 1);
}

void pe_mosaic8(uint32_t** frame) { cells<8>(frame); }
void pe_mosaic16(uint32_t** frame) { cells<16>(frame); }
