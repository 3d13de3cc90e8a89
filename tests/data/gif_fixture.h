// GIF files of a single 1 x 1 frame on a screen of any size, for the loaders' size checks.
#pragma once
#include <cstdint>
#include <vector>

// A two-colour GIF whose screen is `width` x `height`; a comment of `comment` bytes pads it
// (35 bytes without one, 40 with one of a byte).
inline std::vector<uint8_t> gif_screen(int width, int height, int comment) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    out.insert(out.end(), {uint8_t(width), uint8_t(width >> 8), uint8_t(height), uint8_t(height >> 8), 0x80, 0, 0});
    out.insert(out.end(), {0, 0, 0, 255, 255, 255});
    if (comment > 0) {
        out.insert(out.end(), {0x21, 0xFE, uint8_t(comment)});
        out.insert(out.end(), size_t(comment), 'x');
        out.push_back(0);
    }
    // The frame: its descriptor, the code size, one block of codes, the end of the blocks.
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x44, 0x01, 0, 0x3B});
    return out;
}
