// Fuzzes the data river's file: the input is read as "btcriver\data.csv" into a fresh row
// table (rows, spreading), then a pass plays a few frames on channels 1 and 2, so that every
// parsed position, value and offset is drawn and sounded (to no device).
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/memory.h"
#include "core/timing.h"
#include "sources/datavis/btcriver.h"

namespace {
constexpr int32_t W = 96, H = 64;
constexpr size_t TABLE_BYTES = sizeof(RiverRow) * BTCRIVER_ROWS_MAX;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * H);
    if (!btcriver_rows && !alloc_mem(&btcriver_rows, TABLE_BYTES, false)) return 0;
    std::fill(btcriver_rows, btcriver_rows + BTCRIVER_ROWS_MAX, RiverRow{});
    btcriver_row_count = 0;
    btcriver_spread_done = 0;
    btcriver_parse_rows(std::string_view(reinterpret_cast<const char*>(data), size));
    if (btcriver_row_count < 0 || btcriver_row_count > BTCRIVER_ROWS_MAX || btcriver_spread_done != btcriver_row_count)
        __builtin_trap();
    time_now.store(0);
    ModuleCall defaults;
    btcriver_source(MSG_DEFAULTS, &defaults);
    BtcriverState slots[2] = {btcriver_state, btcriver_state};
    for (int k = 0; k < 6; ++k) {
        time_now.store(static_cast<int32_t>(k * 1700 + size % 997));
        for (int channel = 1; channel <= 2; ++channel) {
            ModuleCall render;
            render.slot = static_cast<uint8_t>(channel);
            uint32_t* target = frame.data();
            render.frame = &target;
            render.state = &slots[channel - 1];
            btcriver_source(MSG_RENDER, &render);
        }
    }
    return 0;
}
