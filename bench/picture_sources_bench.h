// What the picture-source benchmarks share: the engine at a screen size with its frames, a
// blend table built like the shipped one, the resampler's weights, and one generated picture
// (a screen-and-a-bit wide, two screens high) in the image cache as "bench\picture".
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/picture.h"
#include "gfx/gfxlib_init.h"
#include "gfx/image_cache.h"
#include "gfx/resample.h"
#include "gfx/tables.h"
#include "tests/gfx/blend_stand_in.h"

struct PictureBench {
    std::vector<uint8_t> blend_rows = std::vector<uint8_t>(BLEND_TABLE_BYTES);
    std::vector<uint32_t> picture_pixels;
    Picture picture;

    void setup(int32_t width, int32_t height) {
        core_reset_for_test();
        img_cache_reset_for_test();
        screen_width = width, screen_height = height;
        frame_buffers_alloc();
        blend_rows = blend_table_stand_in();
        blend_table = blend_rows.data();
        gfx_bilinear_weights_build();
        resample_weights_init();
        const int32_t pw = width + 64, ph = height * 2;
        picture_pixels.assign(size_t(pw) * ph, 0);
        for (int32_t y = 0; y < ph; ++y)
            for (int32_t x = 0; x < pw; ++x)
                picture_pixels[size_t(y) * pw + x] =
                    0xFF000000u | uint32_t((x * 7) ^ y) << 16 | uint32_t(x + y) << 8 | uint32_t(x * y);
        picture = Picture{};
        picture.kind = PICTURE_COLOR, picture.width = pw, picture.height = ph;
        picture.pixels = reinterpret_cast<uint8_t*>(picture_pixels.data());
        img_cache_add(&picture, "bench\\picture", "bench");
    }
    void teardown() {
        img_cache_reset_for_test();
        blend_table = nullptr;
    }
};
