// The filter rows driven through pe_table on a channel's set: the started module with its
// shared tables, a procedural picture, a stand-in font family, and one case per setting the
// golden, screen-size and thread tests share.
#pragma once
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "core/engine.h"
#include "kernels/vectorize.h"
#include "platform/crt_rand.h"
#include "posteffects/load.h"
#include "posteffects/module.h"
#include "tests/posteffects/kernels1_pipeline.h"
#include "tests/posteffects/pe_fixture.h"

// Rows of the filter group in pe_table.
enum FilterRow : int {
    ROW_MOSAIC = 12,
    ROW_MOSAIC816 = 13,
    ROW_VECTORIZE = 14,
    ROW_BLUR = 15,
    ROW_GAUSIAN = 16,
    ROW_EMBOSS = 18,
    ROW_FONT = 25,
    ROW_LUMA_PIXEL = 28,
    ROW_LUMA_BLUR = 29,
    ROW_EMBOSS_BLUR = 30,
    ROW_PIXELATE_INTERPOL = 31,
};

// A picture with detail at every scale: a ring pattern, diagonal bands and hard-edged blocks,
// each colour byte from its own formula, the fourth byte varying too.
inline std::vector<uint32_t> filter_picture() {
    const int32_t w = screen_width, h = screen_height;
    std::vector<uint32_t> f(size_t(w) * size_t(h + 1), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t dx = x - w / 2, dy = y - h / 3;
            const uint32_t r = uint32_t((dx * dx + dy * dy) >> 7) & 255;
            const uint32_t g = uint32_t(x + 2 * y) & 255;
            const uint32_t b = ((x / 37 + y / 23) & 1) ? 230u : uint32_t(x * 255 / w);
            const uint32_t a = uint32_t(x ^ y) & 255;
            f[size_t(y) * size_t(w) + size_t(x)] = a << 24 | r << 16 | g << 8 | b;
        }
    return f;
}

// FNV-1a over the picture's pixels (the spare row left out).
inline uint64_t filter_checksum(const std::vector<uint32_t>& f) {
    uint64_t hash = 14695981039346656037ull;
    const size_t n = size_t(screen_width) * size_t(screen_height);
    for (size_t i = 0; i < n; ++i) {
        hash ^= f[i];
        hash *= 1099511628211ull;
    }
    return hash;
}

// Glyphs whose ink grows with their number, so every brightness finds its own glyph.
struct FilterFont {
    std::vector<uint8_t> glyphs;
    FilterFont(int32_t width, int32_t height, int32_t count) : glyphs(size_t(width / 8) * size_t(height) * size_t(count)) {
        const size_t row_bytes = size_t(width / 8);
        for (int32_t g = 0; g < count; ++g)
            for (int32_t r = 0; r < height; ++r)
                for (size_t k = 0; k < row_bytes; ++k) {
                    const int bits = g * 9 / count;  // 0..8 bits a byte
                    const uint8_t byte = uint8_t(0xff00 >> bits);
                    glyphs[(size_t(g) * size_t(height) + size_t(r)) * row_bytes + k] =
                        uint8_t(byte >> (r % 3) | byte << (8 - r % 3));
                }
    }
};

// Font faces 8x8, 16x16 and 8x16 as the load step would hold them; a glyph file of `bytes`
// bytes (default: all of it) for faces whose data a test wants short.
inline void filter_font_set(int face, FilterFont& font, int32_t width, int32_t height, int32_t bytes = -1) {
    PeFont& f = pe_fonts[face];
    f = PeFont{};
    f.glyphs = font.glyphs.data();
    f.size = bytes < 0 ? int32_t(font.glyphs.size()) : bytes;
    f.width = width;
    f.height = height;
    pe_font_brightness_map(f.glyphs, f.size, width / 8 * height, f.map);
}

// The started module with the tables the load step makes and three fonts. Holds the fonts.
struct FilterModule {
    Kernels1Shared shared;
    FilterFont font8{8, 8, 256}, font16{16, 16, 256}, font816{8, 16, 256};
    FilterModule() {
        filter_font_set(0, font8, 8, 8);
        filter_font_set(1, font16, 16, 16);
        filter_font_set(2, font816, 8, 16);
        pe_font_count = 3;
        vectorize_reset();
    }
    ~FilterModule() { pe_font_count = 0; }
    // The ring of points from a fixed seed and every channel's position at its start.
    static void vectorize_reset() {
        crt_srand(11);
        vectorize_setup(1000, 0, 0, screen_width - 1, screen_height - 1);
    }
};

// One setting of a row: parameter lines for the channel's set (after "init"), and for
// VECTORIZE the lines of the edit block, which it reads.
struct FilterCase {
    int row;
    std::vector<std::string> lines;
    std::vector<std::string> edit_lines;
};

inline const std::vector<FilterCase>& filter_cases() {
    static const std::vector<FilterCase> cases = {
        {ROW_MOSAIC, {"mosaic,12", "mosaic_type,sqr"}, {}},
        {ROW_MOSAIC, {"mosaic,7", "mosaic_type,ver"}, {}},
        {ROW_MOSAIC816, {"mosaic816,16"}, {}},
        {ROW_MOSAIC816, {"mosaic816,8_interpol"}, {}},
        {ROW_MOSAIC816, {"mosaic816,16_smooth"}, {}},
        {ROW_VECTORIZE, {"vectorize"}, {"vectorize_level,600", "vectorize_type,flat_luma"}},
        {ROW_VECTORIZE, {"vectorize"}, {"vectorize_level,300", "vectorize_type,wire_luma"}},
        {ROW_BLUR, {"blur"}, {}},
        {ROW_BLUR, {"blur,6"}, {}},
        {ROW_GAUSIAN, {"gausian,40", "gausian_type,2"}, {}},
        {ROW_GAUSIAN, {"gausian,9", "gausian_type,1"}, {}},
        {ROW_EMBOSS, {"emboss,light", "emboss_level,100", "emboss_x,10", "emboss_y,-5"}, {}},
        {ROW_EMBOSS, {"emboss,normal", "emboss_level,30"}, {}},
        {ROW_FONT, {"font"}, {}},
        {ROW_FONT, {"font,2,rgb"}, {}},
        {ROW_FONT, {"font", "font_face,1"}, {}},
        {ROW_LUMA_PIXEL, {"luma_pixel,60,dark_rgb"}, {}},
        {ROW_LUMA_PIXEL, {"luma_pixel,100,light_luma"}, {}},
        {ROW_LUMA_BLUR, {"luma_blur,80,light_rgb"}, {}},
        {ROW_LUMA_BLUR, {"luma_blur,200,dark_luma"}, {}},
        {ROW_EMBOSS_BLUR, {"emboss_blur,120"}, {}},
        {ROW_PIXELATE_INTERPOL, {"pixelate_interpol,30"}, {}},
    };
    return cases;
}

inline void filter_parse_edit(const std::string& line) {
    ModuleCall call;
    call.state = &pe_edit_block;
    call.param_line = line.c_str();
    call.slot = 0;
    posteffects_command(&call);
}

// The channel's set from "init" and the case's lines (the edit block's lines into the edit
// block; the defaults' own edit block is restored first).
inline void filter_set_up(int channel, const FilterCase& c) {
    pe_test_parse(channel, "init");
    for (const std::string& line : c.lines) pe_test_parse(channel, line);
    for (const std::string& line : c.edit_lines) filter_parse_edit(line);
}

// The channel's scratch frame filled with one word, so what a kernel leaves of it is the
// same in every run.
inline void filter_scratch_fill(int channel, uint32_t word = 0xA5A5A5A5u) {
    std::fill(frame_scratch[channel], frame_scratch[channel] + size_t(screen_width) * size_t(screen_height + 1), word);
}

// The row's active test and process function on the channel's set, as the pipeline pass
// calls them; an exchanged result comes back into `frame` and the scratch pointer is restored.
inline void filter_apply(int row, int channel, std::vector<uint32_t>& frame) {
    PosteffectParams& set = pe_test_set(channel);
    uint32_t* p = frame.data();
    ModuleCall call;
    call.slot = uint8_t(channel);
    call.state = &set;
    call.frame = &p;
    filter_scratch_fill(channel);
    if (pe_table[row].active(set) & 0xff) pe_table[row].apply(&call);
    if (p != frame.data()) {
        std::copy(p, p + frame.size(), frame.begin());
        frame_scratch[channel] = p;
    }
}
