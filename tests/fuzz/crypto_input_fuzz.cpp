// Fuzzes the crypto source's parameter lines and input: each input line is either a parameter
// line into MSG_PARSE or, when it starts with '!', input events (one byte each: space, S, D,
// a MIDI change or a mouse move, with Ctrl by the high bit), all on a built walk graph; a
// render follows. The levels must stay 0..255 and the walk in its ranges.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/engine.h"
#include "core/input.h"
#include "sources/crypto/crypto.h"
#include "tests/fuzz/fuzz_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t W = 160, H = 96;
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * H);
    static const std::unique_ptr<CryptoState> block = std::make_unique<CryptoState>();
    static bool ready = false;
    if (!ready) {
        crypto_settings = CryptoSettings{};
        crypto_settings.walk_seed = 77;
        ready = true;
    }
    crypto_set_defaults();
    walk_graph_build(crypto_state);
    *block = crypto_state;
    fuzz_each_line(std::string_view(reinterpret_cast<const char*>(data), size), [&](const std::string& line) {
        if (line.empty() || line[0] != '!') {
            fuzz_parse(crypto_source, block.get(), line, 1);
            return;
        }
        for (size_t k = 1; k < line.size() && k < 400; ++k) {
            const uint8_t b = uint8_t(line[k]);
            InputEvent e{};
            e.ctrl = e.lctrl = b >> 7;
            switch (b & 7) {
                case 0:
                case 1:
                case 2: e.event_type = INPUT_KEY_DOWN, e.key = ' '; break;
                case 3: e.event_type = INPUT_KEY_DOWN, e.key = 'S'; break;
                case 4: e.event_type = INPUT_KEY_DOWN, e.key = 'D'; break;
                case 5:
                    e.event_type = INPUT_MIDI_CC;
                    e.midi_relative[b >> 5 & 3][b >> 3 & 3] = {int8_t(b * 37), 1};
                    break;
                default: e.event_type = INPUT_MOUSE, e.pointer_x = b * 3, e.pointer_y = b; break;
            }
            ModuleCall call;
            call.slot = uint8_t(b >> 5 & 3);
            call.input = &e;
            call.state = block.get();
            crypto_source(MSG_INPUT, &call);
        }
    });
    for (const int32_t level : {block->red_level, block->green_level, block->blue_level,
                                crypto_state.red_level, crypto_state.green_level, crypto_state.blue_level})
        if (level < 0 || level > 255) __builtin_trap();
    if (block->walk_pos < 0 || block->walk_pos > WALK_POSITIONS || block->walk_node < 0 ||
        block->walk_node >= WALK_NODES)
        __builtin_trap();
    ModuleCall render;
    uint32_t* target = frame.data();
    render.frame = &target;
    render.state = block.get();
    crypto_source(MSG_RENDER, &render);
    return 0;
}
