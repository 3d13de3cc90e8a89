// The clip player's scale map: for every screen pixel, the byte offset of its source pixel in
// a bottom-up clip frame.
#include <algorithm>
#include <cstdint>

#include "core/engine.h"
#include "sources/aviplay/aviplay.h"

void aviplay_build_scale_map(uint32_t* table, int32_t src_w, int32_t src_h) {
    const int32_t W = screen_width, H = screen_height;
    if (!table || W <= 0 || H <= 0 || src_w <= 0 || src_h <= 0) return;
    // 32-bit arithmetic as the positions are 16.16; sizes are bounded by the reader's limits.
    const int32_t hf = static_cast<int32_t>(int64_t{src_h} * W / src_w);
    const int32_t dx = static_cast<int32_t>((int64_t{src_w} << 16) / W);
    int32_t x0, y0;
    if (hf < H) {
        const int32_t wf = static_cast<int32_t>(int64_t{src_w} * H / src_h);
        x0 = (wf - W) >> 1;
        y0 = (src_h - 1) << 16;
    } else {
        const int32_t crop = hf == H ? 0 : static_cast<int32_t>(static_cast<uint32_t>(hf - H) >> 1);
        x0 = 0;
        y0 = ((src_h - crop) << 16) - 65536;
    }
    const int32_t dy = y0 / H;
    for (int32_t r = 0; r < H; ++r) {
        // Every entry stays inside the clip's frame, whatever the sizes.
        const int32_t row = std::clamp(static_cast<int32_t>((int64_t{y0} - int64_t{r} * dy) >> 16), 0, src_h - 1);
        uint32_t* out = table + static_cast<int64_t>(r) * W;
        const uint32_t row_offset = static_cast<uint32_t>(row) * static_cast<uint32_t>(src_w) * 4u;
        for (int32_t c = 0; c < W; ++c) {
            const int32_t column = std::min(static_cast<int32_t>((int64_t{x0} + int64_t{c} * dx) >> 16), src_w - 1);
            out[c] = static_cast<uint32_t>(column) * 4u + row_offset;
        }
    }
}
