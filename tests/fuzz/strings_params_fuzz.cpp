// Fuzzes the spectrum strings' parameter lines: the input's lines go into MSG_PARSE, with the
// clock and the spectrum bins taken from the input too, and every few lines a frame is drawn.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    constexpr int32_t W = 48, H = 32;
    screen_width = W, screen_height = H;
    static std::vector<uint32_t> frame(size_t(W) * (H + 1));
    const std::string text(reinterpret_cast<const char*>(data), size);
    for (int k = 0; k < 20; ++k) spectrum_data[k] = size ? float(data[k % size]) / 255.0f : 0.0f;
    time_now = size >= 4 ? int32_t(uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 | uint32_t(data[3]) << 24) : 0;
    ModuleCall defaults;
    strings_source(MSG_DEFAULTS, &defaults);
    StringsState state = strings_defaults;
    size_t start = 0;
    int lines = 0;
    while (start <= text.size() && lines < 64) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const std::string line = text.substr(start, end - start);
        ModuleCall call;
        call.state = &state;
        call.param_line = line.c_str();
        strings_source(MSG_PARSE, &call);
        if (++lines % 8 == 1) {
            uint32_t* target = frame.data();
            ModuleCall render;
            render.slot = static_cast<uint8_t>(lines & 3);
            render.state = &state;
            render.frame = &target;
            strings_source(MSG_RENDER, &render);
        }
        start = end + 1;
    }
    return 0;
}
