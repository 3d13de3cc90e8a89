// Fuzzes the animated GIF writer with frames made from arbitrary bytes: whatever the writer
// builds must read back with the same screen, the same indices and the same colour tables.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/gif.h"
#include "tests/fuzz/fuzz_scratch.h"

namespace {
void check(bool ok) {
    // The trap ends the process in any build, with or without NDEBUG, so libFuzzer keeps the input
    // that broke the rule.
    if (!ok) __builtin_trap();
}

// Counts only blocks that hold an image: n drops on those alone, because && skips the decrement
// for the others. Gives null when the record has n images or fewer.
const GifImage* nth_image(const GifRecord& record, int n) {
    for (int32_t i = 0; i < record.block_count; ++i)
        if (record.blocks[i]->image && n-- == 0) return record.blocks[i]->image;
    return nullptr;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 6) return 0;
    // The remainders keep each side in 1..96 and the frames in 1..4, so the pixel buffer is never
    // empty and is at most 96 * 96 * 4 = 36864 bytes.
    const int32_t width = 1 + data[0] % 96, height = 1 + data[1] % 96, frames = 1 + data[2] % 4;
    const int32_t loops = data[3] | data[4] << 8;
    const uint8_t* source = data + 6;
    const size_t source_size = size - 6;
    std::vector<uint8_t> pixels(size_t(width) * height * 4);
    if (!gif_writer_begin(width, height, loops)) return 0;
    // Frame n reads the source 7 * n bytes further on and adds 31 * n modulo 256; with a 3-byte
    // source, the first byte of frame 1 is source[1] + 31.
    for (int32_t n = 0; n < frames; ++n) {
        // The bytes, cycled and shifted per frame; none: a flat grey.
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = source_size ? uint8_t(source[(i + size_t(n) * 7) % source_size] + n * 31) : 128;
        check(gif_writer_add_frame(pixels.data(), data[5] + n) != nullptr);
    }
    const std::string path = fuzz_scratch_dir() + "/writer.gif";
    check(gif_writer_save(path.c_str()) == 0);
    GifRecord* back = gif_load_file(path.c_str());
    check(back != nullptr);
    // This refers to the writer's own record, so gif_writer_end has to wait until the comparisons
    // are done.
    const GifRecord& ours = *gif_writer.gif;
    check(back->screen->width == width && back->screen->height == height);
    check(back->block_count == ours.block_count);
    for (int32_t n = 0; n < frames; ++n) {
        const GifImage* a = nth_image(ours, n);
        const GifImage* b = nth_image(*back, n);
        check(a && b && b->width == width && b->height == height);
        // One comparison from rows[0] covers the whole image, which relies on the rows lying one
        // after another, a byte per index.
        check(std::memcmp(a->rows[0], b->rows[0], size_t(width) * height) == 0);
        // Entries are 4 bytes apart; the first byte of each is left out and the 3 after it must
        // match.
        for (int32_t k = 0; k < 256; ++k)
            check(std::memcmp(a->local_table->entries + k * 4 + 1, b->local_table->entries + k * 4 + 1, 3) == 0);
    }
    int32_t count = 0;
    Picture** made = gif_to_frames(&count, back);
    check(count == frames);
    gif_frames_free(made, count);
    gif_record_free(back);
    gif_writer_end();
    return 0;
}
