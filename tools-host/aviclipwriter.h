// AVI clips for the content generator, the tests and the benchmarks: any stream header
// (rate, scale, start, codec), frames as ready chunks (uncompressed bottom-up rows, MJPEG
// frames from the platform's encoder, or any bytes), and an index. Frames carry their own
// number as a row of bars, which aviclip_read_number reads back from a decoded picture.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct AviClipFormat {
    int32_t width = 320;
    int32_t height = 240;
    uint32_t rate = 25;           // rate / scale frames a second
    uint32_t scale = 1;
    uint32_t start = 0;           // the stream's first frame number
    std::string handler = "DIB ";  // the stream header's handler code, four characters
    std::string compression;       // the bitmap header's compression code; empty: none (rows)
    bool audio_only = false;       // one sound stream and no video stream
    bool index = true;             // write the index after the frames
    uint32_t length = 0;           // the stream header's length; 0: the number of chunks
};

// Writes the clip; false when the file cannot be written.
bool aviclip_write(const std::string& path, const AviClipFormat& format, const std::vector<std::vector<uint8_t>>& chunks);

// A picture (32-bit, top-down, width x 4 bytes a row) showing `number`: a row of 16 bars
// across the top quarter (white bits, most significant first) over a pattern that changes
// with the number.
std::vector<uint8_t> aviclip_numbered_picture(int32_t width, int32_t height, uint32_t number);
// A picture whose even rows show `even` and odd rows `odd` (the two fields of one frame).
std::vector<uint8_t> aviclip_fields_picture(int32_t width, int32_t height, uint32_t even, uint32_t odd);
// The number the bars of a 32-bit picture show; -1 when the bars are unclear. `pitch` may be
// negative (a bottom-up picture read from its top row).
int32_t aviclip_read_number(const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch);

// Frame chunks from top-down 32-bit pictures.
std::vector<uint8_t> aviclip_rows_chunk(const std::vector<uint8_t>& picture, int32_t width, int32_t height);
std::vector<uint8_t> aviclip_mjpeg_chunk(const std::vector<uint8_t>& picture, int32_t width, int32_t height);

// A clip of `frames` numbered frames, uncompressed or MJPEG.
bool aviclip_write_numbered(const std::string& path, int32_t width, int32_t height, uint32_t frames, bool mjpeg,
                            uint32_t rate = 25, uint32_t scale = 1, uint32_t start = 0);
