// Anaglyph: brightness as depth, a grey copy smeared left in blue and right in red.
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "kernels/kernels.h"
#include "kernels/streaming.h"

namespace {
// Per thread (channels run on their own threads): the red pass's stack of runs, and a row's
// spreads and red reaches worked out once.
struct AnaglyphRows {
    std::vector<int32_t> stack, spread, reach;
};
AnaglyphRows& anaglyph_rows() {
    thread_local AnaglyphRows rows;
    return rows;
}
}  // namespace

namespace {
struct AnaglyphJob {
    const uint32_t* src;
    uint32_t* grey;
    uint8_t* out;
    int32_t w, level;
};

// Rows first..stop - 1: no state passes from row to row, so any cut gives the same bytes.
void smear_rows(void* ctx, int32_t first, int32_t stop) {
    const AnaglyphJob& job = *static_cast<const AnaglyphJob*>(ctx);
    const int32_t w = job.w, level = job.level;
    const size_t from = size_t(first) * size_t(w), to = size_t(stop) * size_t(w);
    for (size_t i = from; i < to; ++i) {
        const uint32_t v = job.src[i];
        job.grey[i] = ((v & 255) + (v >> 8 & 255) + (v >> 16 & 255)) / 3;
    }
    std::memset(job.out + from * 4, 0, (to - from) * 4);
    // Pixel x's blue run covers lo..min(x, hi - 1) and its red run x + 1..hi - 1 (lo, hi: x -+ d
    // held to the row); where runs overlap the rightmost source pixel wins. Each byte is worked
    // out once: blue from the right, red with a stack of the runs still reaching.
    AnaglyphRows& rows = anaglyph_rows();
    rows.stack.resize(size_t(w)), rows.spread.resize(size_t(w)), rows.reach.resize(size_t(w));
    int32_t* stack = rows.stack.data();
    int32_t* spread = rows.spread.data();
    int32_t* reach = rows.reach.data();
    for (int32_t y = first; y < stop; ++y) {
        const uint32_t* g = job.grey + size_t(y) * size_t(w);
        uint8_t* row = job.out + size_t(y) * size_t(w) * 4;
        // Red: the last byte pixel x's run reaches (hi - 1), or -1 for an empty run.
        for (int32_t x = 0; x < w; ++x) {
            const int32_t d = level * int32_t(g[x]) / 255;
            const int32_t lo = x - d < 0 ? 0 : x - d, hi = x + d > w - 1 ? w - 1 : x + d;
            spread[x] = d;
            reach[x] = lo == hi ? -1 : hi - 1;
        }
        int32_t covered = w;  // blue bytes covered..w-1 belong to pixels further right
        for (int32_t x = w - 1; x >= 0; --x) {
            const int32_t d = spread[x];
            const int32_t lo = x - d < 0 ? 0 : x - d, hi = x + d > w - 1 ? w - 1 : x + d;
            if (lo == hi) continue;
            const int32_t end = (x < hi ? x : hi - 1) < covered - 1 ? (x < hi ? x : hi - 1) : covered - 1;
            for (int32_t p = lo; p <= end; ++p) row[size_t(p) * 4] = uint8_t(g[x]);
            if (lo < covered) covered = lo;
        }
        // Red byte p: the largest x < p whose run reaches p (hi - 1 >= p).
        int32_t top = 0;
        for (int32_t p = 1; p < w; ++p) {
            stack[top++] = p - 1;
            while (top > 0 && reach[stack[top - 1]] < p) --top;
            if (top > 0) row[size_t(p) * 4 + 2] = uint8_t(g[stack[top - 1]]);
        }
    }
}
}  // namespace

void pe_anaglyph(uint32_t** frame, int32_t channel, int32_t level, PeRowSplit split) {
    if (!pe_usual_form_ready(frame, channel) || !frame_scratch2[channel]) return;
    level = level < 0 ? 0 : level > 320 ? 320 : level;
    AnaglyphJob job{*frame, frame_scratch2[channel], reinterpret_cast<uint8_t*>(frame_scratch[channel]), screen_width,
                    level};
    if (split)
        split(screen_height, smear_rows, &job);
    else
        smear_rows(&job, 0, screen_height);
    swap_frame_buffers(frame, &frame_scratch[channel]);
}
