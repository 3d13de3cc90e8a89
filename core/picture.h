// The picture record shared by the loaders, the image cache and the blits.
#pragma once
#include <cstdint>

enum : uint8_t { PICTURE_GREY = 1, PICTURE_COLOR = 2 };

struct Picture {
    uint8_t kind = 0;         // PICTURE_GREY (1 byte a pixel) or PICTURE_COLOR (B, G, R, 4th byte)
    int32_t width = 0;        // pixels
    int32_t height = 0;       // pixels
    uint8_t* pixels = nullptr;          // width x height pixels, rows top-down, no padding
    uint8_t* palette_planes = nullptr;  // 768 bytes: 256 blue, 256 green, 256 red (colour-mapped TGA only)
    uint8_t* palette_rgb = nullptr;     // 768 bytes: 256 entries of R, G, B (colour-mapped TGA only)
    uint8_t alpha_flag = 0;   // 2 when the 4th byte of every pixel holds alpha, else 0
};

// Bytes of pixel data a picture of this kind and size holds.
inline int64_t picture_bytes(const Picture& p) {
    return int64_t{p.width} * p.height * (p.kind == PICTURE_GREY ? 1 : 4);
}
