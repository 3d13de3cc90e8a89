// Fuzzes the GIF reader and the frame conversion with arbitrary bytes: the file is read with
// the codec's size limits and every frame made from it is read to its last byte; the picture
// loaders' first frame is read from memory.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/gif.h"
#include "data/picture.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The picture loaders' road: the first frame from memory.
    Picture first;
    if (gif_picture_decode(data, size, first, "input.gif") == 0) {
        volatile uint8_t last = first.pixels[picture_bytes(first) - 1];
        (void)last;
        std::free(first.pixels);
    }
    const std::string path = fuzz_write_input("input.gif", data, size);
    GifRecord* record = gif_open(path.c_str());
    if (!record) return 0;
    int32_t count = 0;
    Picture** frames = gif_to_frames(&count, record);
    volatile uint8_t sum = 0;
    for (int32_t i = 0; i < count; ++i) {
        const Picture& f = *frames[i];
        const int64_t bytes = picture_bytes(f);
        // One byte a row and the last: a short block shows under the sanitizer.
        for (int64_t at = 0; at < bytes; at += int64_t{f.width} * 4 + 1) sum = sum + f.pixels[at];
        if (bytes > 0) sum = sum + f.pixels[bytes - 1];
    }
    gif_frames_free(frames, count);
    gif_record_free(record);
    return 0;
}
