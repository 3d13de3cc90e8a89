// Fuzzes the K77 event file: the input's bytes are the file in the pack (any length, so short
// files, channels outside the table, any times, sizes and words), loaded, then the source is
// reset and runs a few frames on a small screen; the input's first bytes also pick the frame
// steps, the show time's jumps and letter keys, so every layer meets the records' words.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "core/timing.h"
#include "sources/oldschool/k77/k77.h"
#include "tests/fuzz/fuzz_source.h"

namespace {
constexpr int32_t W = 48, H = 27;

void message(int msg, K77State* state, uint32_t* frame = nullptr, uint8_t steps = 0, InputEvent* input = nullptr) {
    ModuleCall call;
    call.slot = 1;
    call.state = state;
    uint32_t* target = frame;
    call.frame = &target;
    call.tick_steps = steps;
    call.input = input;
    k77_source(msg, &call);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    screen_width = W, screen_height = H;
    const std::vector<uint8_t> bytes(data, data + size);
    if (!fuzz_open_pack({DatapackInput{"demos\\k77\\inst.dat", bytes, false}})) return 0;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    static K77State copy;
    k77_event_cursor = 0;
    time_now.store(1000);
    message(MSG_LOAD, nullptr);
    message(MSG_DEFAULTS, nullptr);
    copy = k77_state;
    int32_t now = 1000;
    for (size_t f = 0; f < 8; ++f) {
        const uint8_t b = f < size ? data[f] : 0;
        if (b & 0x80) {
            InputEvent key{};
            key.event_type = INPUT_KEY_DOWN;
            key.key = static_cast<uint8_t>('A' + b % 26);
            message(MSG_INPUT, &copy, nullptr, 0, &key);
        }
        message(MSG_TICK, &copy, nullptr, static_cast<uint8_t>(b & 0x3f));
        now += (b & 0x40) ? 100000 : 40 * (b & 7);
        time_now.store(now);
        message(MSG_RENDER, &copy, frame.data());
    }
    message(MSG_CLOSE, nullptr);
    return 0;
}
