// Difference against the channel's previous frame, in colour and in grey.
#include <algorithm>

#include "core/engine.h"
#include "core/memory.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"

uint8_t* pe_sat_sub_table = nullptr;

bool pe_sat_sub_table_init() {
    if (!pe_sat_sub_table && !alloc_mem(&pe_sat_sub_table, 65536, true)) return false;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) pe_sat_sub_table[a * 256 + b] = uint8_t(std::max(a - b, 0));
    return true;
}

namespace {
template <int Type>
void difference_bytes(uint8_t* __restrict history, uint8_t* __restrict frame, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint8_t c = frame[i], p = history[i];
        const uint8_t d = c > p ? uint8_t(c - p) : uint8_t(0);
        if (Type == 0) frame[i] = d;
        if (Type == 1) frame[i] = uint8_t(std::min(c + d, 255));
        if (Type == 2) frame[i] = uint8_t(c - d);
        history[i] = c;
    }
}
}  // namespace

void pe_difference(uint8_t* history, uint8_t type, uint8_t* frame) {
    if (!frame) frame = reinterpret_cast<uint8_t*>(frame_current);
    if (!history || !frame || screen_width < 2 || screen_height < 1) return;
    // Whole pairs of pixels: with an odd width the last screen_height pixels are left.
    const size_t n = size_t(screen_width / 2) * 2 * size_t(screen_height) * 4;
    if (type == 0) difference_bytes<0>(history, frame, n);
    if (type == 1) difference_bytes<1>(history, frame, n);
    if (type == 2) difference_bytes<2>(history, frame, n);
}

namespace {
// The saturating difference is the table's own rule (max(c - p, 0)), worked out in place of
// the lookup; one loop per type.
template <int Type>
void difference_mono(uint32_t* __restrict history, uint32_t* __restrict frame, size_t n) {
    for (size_t i = 0; i < n; ++i) {
        const uint32_t in = frame[i];
        const uint8_t c = uint8_t(in), p = uint8_t(history[i]);
        const uint8_t d = c > p ? uint8_t(c - p) : uint8_t(0);
        const uint8_t g = Type == 0 ? d : Type == 1 ? blend_row(128 + d / 2)[c] : blend_row(127 - d / 2)[c];
        frame[i] = uint32_t(g) * 0x010101u;
        history[i] = in;
    }
}
}  // namespace

void pe_difference_mono(uint32_t* history, uint8_t type, uint32_t* frame) {
    if (!frame) frame = frame_current;
    if (!history || !frame || !pe_sat_sub_table || type > 2 || (type != 0 && !blend_table)) return;
    const size_t n = size_t(std::max(screen_width, 0)) * size_t(std::max(screen_height, 0));
    if (type == 0) difference_mono<0>(history, frame, n);
    if (type == 1) difference_mono<1>(history, frame, n);
    if (type == 2) difference_mono<2>(history, frame, n);
}
