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
#include "sources/video/strings.h"
#include "tests/fuzz/fuzz_source.h"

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
    int lines = 0;
    fuzz_each_line(text, [&](const std::string& line) {
        if (lines >= 64) return;
        fuzz_parse(strings_source, &state, line);
        if (++lines % 8 == 1)
            fuzz_render(strings_source, &state, frame.data(), static_cast<uint8_t>(lines & 3));
    });
    return 0;
}
