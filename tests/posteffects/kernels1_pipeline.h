// Every kernel of the first families on one channel, one after another, each reading the last
// one's result: the screen sizes and the threads tests run it.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/engine.h"
#include "core/picture.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"
#include "platform/crt_rand.h"

// The shared tables the load step builds, with a stand-in blend table and light.
struct Kernels1Shared {
    std::vector<uint8_t> blend, light;
    // Default member initialisers run before the constructor's body, so this and the next field
    // catch the globals as they stood before the body repoints them.
    uint8_t* saved_blend = blend_table;
    Picture saved_light = emboss_light_picture;
    Kernels1Shared() : blend(BLEND_TABLE_BYTES), light(256 * 256) {
        // Rows 0 to 127 scale the column, rows 128 to 255 add to it and stop at 255, and later
        // rows leave it as it is. With c = 200, row 64 gives 200 * 64 / 127 = 100, row 200 gives
        // 272 held to 255, and a row from 256 on gives 200.
        for (int r = 0; r < BLEND_TABLE_ROWS; ++r)
            for (int c = 0; c < 256; ++c)
                blend[size_t(r) * 256 + size_t(c)] = uint8_t(r < 128 ? c * r / 127 : r < 256 ? std::min(255, c + r - 128) : c);
        for (size_t i = 0; i < light.size(); ++i) light[i] = uint8_t((i >> 8) ^ i);
        blend_table = blend.data();
        emboss_light_picture.kind = PICTURE_GREY;
        emboss_light_picture.width = emboss_light_picture.height = 256;
        emboss_light_picture.pixels = light.data();
        pe_sat_sub_table_init();
        resample_weights_planar_init();
    }
    // This body runs before the vectors are destroyed, so the globals let go of their memory
    // before it is freed. The object must outlive each pipeline run that reads the tables.
    ~Kernels1Shared() {
        blend_table = saved_blend;
        emboss_light_picture = saved_light;
    }
};

// A channel's own state: its history frame, light table and block table.
struct Kernels1Channel {
    std::vector<uint32_t> history, blocks, aux;
    std::vector<uint8_t> emboss = std::vector<uint8_t>(512 * 512);
    // Reads screen_width when built, so the screen size must be set first. aux gets one row more
    // than the pixels asked for.
    explicit Kernels1Channel(size_t pixels) : history(pixels), blocks(pixels), aux(pixels + size_t(screen_width)) {}
};

// On return the result is at *frame, which may by then be the channel's scratch buffer and not the
// one passed in.
inline void kernels1_pipeline(uint32_t** frame, int32_t c, Kernels1Channel& ch) {
    crt_srand(uint32_t(c) + 1);
    const size_t n = size_t(screen_width) * size_t(screen_height);
    // The kernel reads *frame and writes the channel's scratch frame; the exchange then makes that
    // result the next kernel's input.
    auto given = [&](auto kernel) {  // given buffers: the caller exchanges
        kernel(frame_scratch[c], *frame);
        swap_frame_buffers(frame, &frame_scratch[c]);
    };
    pe_blur_size1(frame, c);
    pe_blur_size2(frame, c);
    pe_blur_size3(frame, c);
    pe_blur_size4(frame, c);
    pe_blur_size5(frame, c);
    pe_blur_size6(frame, c);
    pe_border_fill(*frame, screen_width, screen_height, 4);
    pe_vertical3d_line_luma(frame, c, 40);
    pe_vertical3d_line_rgb(frame, c, 255);
    pe_vertical3d_wire_luma(frame, c, 9);
    pe_vertical3d_wire_rgb(frame, c, 100);
    pe_vertical3d_alfa_luma(frame, c, 30);
    // history starts as zeros, and the next call is handed the same buffer in whatever state this
    // one leaves it.
    pe_difference(reinterpret_cast<uint8_t*>(ch.history.data()), uint8_t(c % 3), reinterpret_cast<uint8_t*>(*frame));
    pe_difference_mono(ch.history.data(), 1, *frame);
    pe_mosaic(frame, c % 3, 7 + c);
    pe_mosaic8(frame);
    pe_mosaic16(frame);
    pe_mosaic8_interpol(frame, c);
    pe_mosaic8_smooth(frame, c);
    pe_mosaic16_interpol(frame, c);
    pe_mosaic16_smooth(frame, c);
    pe_luma_pixel_luma(frame, c, 0, 200);
    pe_luma_pixel_rgb(frame, c, 1, 255);
    pe_luma_blur_luma(frame, c, 1, 255);
    pe_luma_blur_rgb(frame, c, 0, 90);
    // Must come before the next two calls, which are given this table. Channel 2 passes 30, -30
    // and 80.
    pe_emboss_curve_build(ch.emboss.data(), 32 - c, -32 + c, uint8_t(40 * c));
    pe_emboss(frame, c, ch.emboss.data(), uint8_t(c % 3), 100);
    pe_emboss_grey(frame, c, ch.emboss.data(), uint8_t(c % 3));
    pe_emboss_blur(frame, c, 255);
    pe_pixelate_interpol(reinterpret_cast<uint8_t*>(*frame), 30 + c);
    given([&](uint32_t* d, uint32_t* s) { pe_median(d, s, 127, 0); });
    given([&](uint32_t* d, uint32_t* s) { pe_median(d, s, 127, 1); });
    given([&](uint32_t* d, uint32_t* s) { pe_median(d, s, 3, c % 2); });
    given([&](uint32_t* d, uint32_t* s) { pe_zoom(d, s, 640); });
    given([&](uint32_t* d, uint32_t* s) { pe_zoom(d, s, 1 + c); });
    pe_pixel_sort(*frame, uint8_t(c));
    given([&](uint32_t* d, uint32_t* s) { pe_block_swap(d, s, ch.blocks.data(), c % 3, 16 + 37 * c, 512, c % 3, c); });
    given([&](uint32_t* d, uint32_t* s) { pe_block_swap(d, s, ch.blocks.data(), 0, 100, 300, 0, 256); });
    // Cleared once for two paints: the second call works on top of what the first left in aux.
    std::fill(ch.aux.begin(), ch.aux.end(), 0u);
    pe_gpf_paint(ch.aux.data(), c, *frame, 96, 16, 4, 255, 1, 8, 16, 0, 360, 360, 10, 0, 0, nullptr);
    pe_gpf_paint(ch.aux.data(), c, *frame, 40, 16, c, 255, 1, 8, 16, 0, 360, 360, 40, 0, 0, nullptr);
    // Copies n pixels only, so the spare row of aux is left out.
    std::copy(ch.aux.begin(), ch.aux.begin() + long(n), *frame);
}
