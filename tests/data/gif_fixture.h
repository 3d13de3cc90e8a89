// Helpers for the GIF tests: records built by hand, the writer's bytes in memory, the reader
// over bytes in memory, GIF files for the outside tools, and one-frame files of any screen size
// for the picture loaders' size checks.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "data/gif.h"

struct GifRecordDeleter {
    void operator()(GifRecord* record) const { gif_record_free(record); }
};
using GifRecordPtr = std::unique_ptr<GifRecord, GifRecordDeleter>;

// Frames from gif_to_frames, released with them.
struct GifFrames {
    Picture** frames = nullptr;
    int32_t count = 0;
    explicit GifFrames(const GifRecord* record) { frames = gif_to_frames(&count, record); }
    ~GifFrames() { gif_frames_free(frames, count); }
    GifFrames(const GifFrames&) = delete;
    GifFrames& operator=(const GifFrames&) = delete;
    uint32_t pixel(int32_t frame, int32_t x, int32_t y) const;
};

// A table of `colours` (0xRRGGBB each).
GifColorTable* gif_table_of(const std::vector<uint32_t>& colours, int32_t count);
// An image of width x height with these indices (row-major), its own table when `colours` is
// not empty (depth from the count), at (left, top).
GifImage* gif_image_of(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                       const std::vector<uint32_t>& colours, bool interlaced = false, int32_t left = 0, int32_t top = 0);
// Appends an image or a graphic control block (disposal, transparent index or -1, delay).
void gif_add_image(GifRecord& record, GifImage* image);
void gif_add_control(GifRecord& record, int32_t disposal, int32_t transparent, int32_t delay = 0);
// A record with a screen of width x height and an optional global table.
GifRecordPtr gif_screen_record(int32_t width, int32_t height, const std::vector<uint32_t>& global = {});

// What the writer and the encoder put out, in memory.
std::vector<uint8_t> gif_stream_bytes(const GifRecord& record);
std::vector<uint8_t> gif_section_bytes(const GifImage& image);
// The reader over bytes: a whole file (null as gif_load_file gives it), or one data section
// decoded into width x height rows.
GifRecordPtr gif_read_bytes(const std::vector<uint8_t>& bytes, const std::string& name = "test.gif");
std::vector<uint8_t> gif_decode_section(const std::vector<uint8_t>& section, int32_t width, int32_t height,
                                        bool interlaced = false);
// A data section of `pixels` at any LZW code size from 1 to 11, coded the way the common
// decoders read it: the width grows once the next entry passes the width's codes, so at code
// size 1 every code after the first of a clear is 3 bits wide. A full table (4096 entries)
// sends a clear code, or with `freeze` goes on at 12 bits adding nothing; *fills counts the
// times the table was full.
std::vector<uint8_t> gif_section_at_code_size(const std::vector<uint8_t>& pixels, int32_t code_size, bool freeze,
                                              int* fills = nullptr);
// A whole one-image file: a global table of 1 << depth colours (entry i = gif_suite_colour(i)),
// the image w x h at (0, 0) and the trailer.
std::vector<uint8_t> gif_file_of_section(int32_t w, int32_t h, int32_t depth, const std::vector<uint8_t>& section);
inline uint32_t gif_suite_colour(uint32_t i) { return (i * 37 & 255) << 16 | (i * 91 & 255) << 8 | (i * 53 & 255); }
// The rows of an image as one row-major vector.
std::vector<uint8_t> gif_indices(const GifImage& image);
// The n-th image of a record (null when there is none).
const GifImage* gif_nth_image(const GifRecord& record, int n);

// Runs a shell command and gives its standard output; `ok` false when it exits non-zero.
std::string gif_run(const std::string& command, bool* ok = nullptr);

// A two-colour GIF of one 1 x 1 frame whose screen is `width` x `height`; a comment of
// `comment` bytes pads it (35 bytes without one, 40 with one of a byte).
inline std::vector<uint8_t> gif_screen(int width, int height, int comment) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a',
                                uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0x80, 0, 0,
                                0, 0, 0, 255, 255, 255};
    out.reserve(out.size() + (comment > 0 ? size_t(comment) + 4 : 0) + 16);
    if (comment > 0) {
        out.insert(out.end(), {0x21, 0xFE, uint8_t(comment)});
        out.insert(out.end(), size_t(comment), 'x');
        out.push_back(0);
    }
    // The frame: its descriptor, the code size, one block of codes, the end of the blocks.
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return out;
}
