// Fuzzes the AVI clip reader with arbitrary bytes: the clip is opened with the reader's limits
// and its frames are decoded in order and then backwards, each bitmap read to its last byte.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "data/avi_clip.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
// A header may claim two million frames; past this many the same paths only repeat.
constexpr uint32_t MAX_FRAMES_TRIED = 64;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("input.avi", data, size);
    AviClip clip;
    if (avi_clip_open(path.c_str(), &clip) != 0) return 0;
    const uint32_t frames = std::min(clip.length, MAX_FRAMES_TRIED);
    const size_t pixel_bytes = size_t{4} * static_cast<size_t>(clip.width) * static_cast<size_t>(clip.height);
    volatile uint8_t sum = 0;
    auto read = [&](uint32_t i) {
        const uint8_t* bitmap = avi_clip_get_frame(&clip, clip.start + i);
        if (!bitmap) return;
        uint32_t header = 0;
        std::memcpy(&header, bitmap, 4);
        for (size_t at = 0; at < pixel_bytes; at += 4 * static_cast<size_t>(clip.width) + 1)
            sum = sum + bitmap[header + at];
        sum = sum + bitmap[header + pixel_bytes - 1];
    };
    for (uint32_t i = 0; i < frames; ++i) read(i);
    for (uint32_t i = frames; i-- > 0;) read(i);
    avi_clip_close(&clip);
    return 0;
}
