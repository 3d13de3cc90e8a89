// A PNG of w x h pixels for the sources' load tests: `value`(x, y) gives each pixel as
// 0xAARRGGBB, or as a grey byte when `channels` is 1.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "tests/data/png_fixture.h"

inline std::vector<uint8_t> png_of_pixels(int w, int h, int channels,
                                          const std::function<uint32_t(int, int)>& value) {
    std::vector<std::vector<uint8_t>> rows(static_cast<size_t>(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t v = value(x, y);
            if (channels == 1)
                rows[y].push_back(uint8_t(v));
            else
                rows[y].insert(rows[y].end(),
                               {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), uint8_t(v >> 24)});
        }
    return PngFile().header(uint32_t(w), uint32_t(h), 8, uint8_t(channels == 1 ? 0 : 6)).rows(rows).end();
}
