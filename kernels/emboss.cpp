// Emboss: edges pick bytes of a curved light picture, blended, added or taken away.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/wide_clones.h"
#include "core/picture.h"
#include "data/picture.h"
#include "gfx/pixel_ops.h"
#include "gfx/tables.h"
#include "kernels/kernels1.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

// Kept exactly, single downward steps included: the look of stored shows rests on them.
const uint8_t emboss_curve_bright[256] = {
    0, 2, 2, 5, 5, 8, 7, 10, 10, 12, 15, 15, 18, 18, 21, 23,
    23, 26, 28, 29, 29, 31, 32, 32, 34, 37, 38, 40, 40, 41, 44, 45,
    46, 46, 48, 49, 52, 53, 55, 57, 57, 59, 60, 63, 64, 65, 67, 68,
    71, 73, 74, 76, 77, 79, 81, 83, 85, 87, 88, 89, 91, 93, 95, 96,
    98, 100, 101, 103, 105, 106, 110, 111, 114, 116, 116, 119, 120, 122, 123, 127,
    128, 130, 132, 133, 135, 138, 139, 141, 143, 144, 146, 148, 150, 152, 153, 154,
    157, 159, 161, 162, 164, 166, 168, 170, 170, 174, 174, 175, 178, 178, 182, 182,
    183, 185, 187, 189, 190, 192, 193, 195, 195, 197, 200, 200, 202, 203, 204, 206,
    206, 208, 210, 211, 212, 213, 214, 215, 215, 217, 219, 220, 220, 221, 223, 223,
    225, 226, 226, 227, 228, 228, 229, 230, 231, 231, 232, 234, 234, 234, 235, 235,
    236, 237, 237, 238, 239, 239, 240, 241, 241, 241, 242, 243, 243, 244, 243, 244,
    245, 245, 246, 245, 246, 247, 247, 246, 247, 248, 248, 247, 249, 249, 249, 249,
    249, 250, 250, 250, 250, 249, 251, 251, 250, 251, 251, 251, 252, 252, 252, 252,
    252, 252, 252, 253, 253, 253, 252, 253, 252, 253, 253, 253, 253, 253, 254, 254,
    254, 254, 253, 254, 253, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254, 254,
    254, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
};
// Full strength of this curve is reached at level 0 and of the bright one at level 127; the levels
// between mix them with the straight line.
const uint8_t emboss_curve_dark[256] = {
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 0, 0, 1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 3,
    2, 3, 3, 3, 2, 4, 4, 4, 3, 4, 5, 5, 5, 6, 6, 7,
    8, 7, 7, 8, 8, 9, 10, 9, 11, 11, 11, 12, 14, 13, 14, 15,
    16, 16, 18, 18, 20, 21, 21, 23, 25, 26, 26, 26, 28, 27, 30, 29,
    31, 31, 32, 32, 34, 33, 36, 36, 37, 38, 39, 39, 40, 41, 43, 44,
    45, 46, 48, 49, 50, 51, 53, 54, 55, 56, 58, 59, 60, 61, 64, 65,
    66, 67, 70, 71, 73, 73, 76, 77, 79, 80, 82, 85, 86, 87, 89, 91,
    93, 94, 96, 97, 99, 102, 104, 105, 106, 109, 110, 113, 114, 116, 119, 120,
    121, 125, 126, 128, 130, 132, 133, 135, 136, 139, 142, 144, 145, 148, 150, 152,
    153, 154, 156, 158, 160, 162, 164, 167, 169, 171, 171, 173, 176, 178, 179, 182,
    183, 186, 188, 190, 192, 194, 196, 198, 198, 200, 202, 204, 205, 208, 210, 210,
    212, 214, 216, 218, 218, 220, 222, 224, 226, 226, 228, 231, 231, 232, 235, 236,
    237, 238, 241, 240, 242, 242, 245, 246, 247, 249, 249, 251, 250, 253, 253, 255,
};

// Bends the identity line towards one of the two stored curves. Levels 63 and 64 both give weight
// 0, so the curve is exactly i; level 0 gives the dark table and level 127 the bright one. At
// level 96, entry 64 becomes 64 + (98 - 64) * 32 / 63 = 81. At level 32, entry 128 becomes 128 +
// (45 - 128) * 31 / 63 = 88, the division cutting towards zero.
void pe_level_curve(uint8_t* curve, int32_t level) {
    for (int32_t i = 0; i < 256; ++i)
        curve[i] = static_cast<uint8_t>(level >= 64 ? i + (emboss_curve_bright[i] - i) * (level - 64) / 63
                                                    : i + (emboss_curve_dark[i] - i) * (63 - level) / 63);
}

namespace {
constexpr int kLightSide = 256;
// Static storage that the light picture points into, so its pixels live as long as the program and
// are not a heap block to be freed.
uint8_t light_pixels[kLightSide * kLightSide];
}  // namespace

Picture emboss_light_picture;

// Returns 0 when the file supplied the light and 1 when the flat grey did. The picture is filled
// in both cases, so a caller may go on to build tables after a 1.
int pe_emboss_light_load() {
    static const char* const kName = "velmora\\posteffects\\emboss_light.tga";
    Picture loaded;
    const int failed = load_picture(kName, loaded, -1, -1);
    // Kind and both sides must match before the copy, which takes a fixed 65536 bytes whatever the
    // loaded picture's size.
    const bool usable = !failed && loaded.pixels && loaded.kind == PICTURE_GREY && loaded.width == kLightSide &&
                        loaded.height == kLightSide;
    if (usable)
        std::memcpy(light_pixels, loaded.pixels, sizeof light_pixels);
    else
        std::memset(light_pixels, 128, sizeof light_pixels);
    if (!usable && !failed) log_printf("Emboss light %s is not 8-bit 256 x 256; a flat grey stands in", kName);
    if (!usable && failed) log_printf("Emboss light %s missing; a flat grey stands in", kName);
    // The pixels have been copied by now, so the loaded picture can go; the light picture must
    // point at the static copy and not at this one.
    free_picture(loaded);
    emboss_light_picture.kind = PICTURE_GREY;
    emboss_light_picture.width = emboss_light_picture.height = kLightSide;
    emboss_light_picture.pixels = light_pixels;
    return usable ? 0 : 1;
}

// Writes a 256 x 256 block of curved light into the larger table that the emboss passes index by
// vertical and horizontal difference. Entries outside the block keep what the caller put there.
// Moving x or y slides the light under the differences: at x = y = 0 a flat area, entry (255,
// 255), reads light pixel (127, 127), while x = 40 makes it read column 87.
void pe_emboss_curve_build(uint8_t* table, int32_t x, int32_t y, uint8_t level) {
    if (!table) return;
    x = std::clamp(x, -128, 128), y = std::clamp(y, -128, 128);  // the block stays in the table
    std::array<uint8_t, 256> curve{};
    pe_level_curve(curve.data(), level);
    const uint8_t* light = emboss_light_picture.pixels;
    for (int32_t r = 0; r < kLightSide; ++r) {
        // With the clamp the first row lies in 0..256 and the last in 255..511, and the columns
        // likewise.
        uint8_t* row = table + size_t(128 + y + r) * EMBOSS_TABLE_SIDE + size_t(128 + x);
        // Without a light picture each entry takes the curve's value for mid grey, the same as a
        // light filled with 128.
        for (int32_t c = 0; c < kLightSide; ++c) row[c] = light ? curve[light[r * kLightSide + c]] : curve[128];
    }
}

namespace {
// One row of the light image (x = 1..width-2, colour bytes; the rest 0) from the rows above
// and below and the row itself as they were before the frame changed.
// The table places in wide lanes first, then the lookups one byte at a time.
inline void emboss_row(uint8_t* out, const uint8_t* up, const uint8_t* mid, const uint8_t* down, size_t pitch,
                       const uint8_t* table, uint32_t* place) {
    // Each difference lies in -255..255, so adding 255 gives 0..510 and no index is negative. With
    // up 200, down 150, left 90 and right 100 the row is 305 and the column 245. Neighbours are 4
    // bytes away, the same colour of the next pixel. The bound needs a pitch of at least 8, as
    // pitch - 4 is unsigned.
    for (size_t i = 4; i < pitch - 4; ++i)
        place[i] = uint32_t((up[i] - down[i] + 255) * EMBOSS_TABLE_SIDE + (mid[i - 4] - mid[i + 4] + 255));
    out[0] = out[1] = out[2] = out[3] = 0;
    for (size_t i = 4; i < pitch - 4; i += 4) {
        out[i] = table[place[i]];
        out[i + 1] = table[place[i + 1]];
        out[i + 2] = table[place[i + 2]];
        // A zero here leaves the frame's fourth byte unchanged when adding or subtracting; the
        // blend draws it towards 0.
        out[i + 3] = 0;
    }
    out[pitch - 4] = out[pitch - 3] = out[pitch - 2] = out[pitch - 1] = 0;
}

#ifdef PE_WIDE_CLONES_BUILT
#define EMBOSS_AVX2 __attribute__((target("avx2")))
EMBOSS_AVX2 inline __m256i pixels8(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
EMBOSS_AVX2 inline __m256i byte_of(__m256i v, int c) {
    return _mm256_and_si256(_mm256_srli_epi32(v, 8 * c), _mm256_set1_epi32(255));
}

// The AVX2 form of emboss_row, eight pixels at a time: each colour's table places in 32-bit
// lanes, taken out to general registers two at a time and looked up by plain loads (which
// outpace a gather here), a pixel's three bytes written at once with the fourth 0.
EMBOSS_AVX2 void emboss_row_avx2(uint8_t* out, const uint8_t* up, const uint8_t* mid, const uint8_t* down,
                                 size_t pitch, const uint8_t* table) {
    out[0] = out[1] = out[2] = out[3] = 0;
    // Both offsets of 255 go in as one sum. A negative dx borrows from the dy part for a moment,
    // but the total is the same as with separate offsets.
    const __m256i bias = _mm256_set1_epi32(255 * EMBOSS_TABLE_SIDE + 255);
    size_t i = 4;
    // The right neighbours are read up to byte i + 35, which this bound keeps inside the row.
    for (; i + 32 <= pitch - 4; i += 32) {
        const __m256i u = pixels8(up + i), d = pixels8(down + i), l = pixels8(mid + i - 4), r = pixels8(mid + i + 4);
        uint64_t two[3][4];
        for (int c = 0; c < 3; ++c) {
            const __m256i dy = _mm256_sub_epi32(byte_of(u, c), byte_of(d, c));
            const __m256i dx = _mm256_sub_epi32(byte_of(l, c), byte_of(r, c));
            // The shift by 9 stands for a multiplication by EMBOSS_TABLE_SIDE, so the two must
            // change together.
            const __m256i place = _mm256_add_epi32(_mm256_add_epi32(_mm256_slli_epi32(dy, 9), dx), bias);
            const __m128i low = _mm256_castsi256_si128(place), high = _mm256_extracti128_si256(place, 1);
            two[c][0] = uint64_t(_mm_cvtsi128_si64(low)), two[c][1] = uint64_t(_mm_extract_epi64(low, 1));
            two[c][2] = uint64_t(_mm_cvtsi128_si64(high)), two[c][3] = uint64_t(_mm_extract_epi64(high, 1));
        }
        uint32_t* o = reinterpret_cast<uint32_t*>(out + i);
        for (int q = 0; q < 4; ++q)
            for (int half = 0; half < 2; ++half) {
                // Entry q holds the places of pixels 2q and 2q + 1, the even one in the low half;
                // the cast to 32 bits drops the other.
                const int shift = 32 * half;
                o[2 * q + half] = uint32_t(table[uint32_t(two[0][q] >> shift)]) |
                                  uint32_t(table[uint32_t(two[1][q] >> shift)]) << 8 |
                                  uint32_t(table[uint32_t(two[2][q] >> shift)]) << 16;
            }
    }
    // Pixels left over from the groups of eight: at width 20 the wide loop does 1..16 and this one
    // 17 and 18.
    for (; i < pitch - 4; i += 4) {
        for (int c = 0; c < 3; ++c)
            out[i + c] = table[size_t(up[i + c] - down[i + c] + 255) * EMBOSS_TABLE_SIDE +
                               size_t(mid[i + c - 4] - mid[i + c + 4] + 255)];
        out[i + 3] = 0;
    }
    out[pitch - 4] = out[pitch - 3] = out[pitch - 2] = out[pitch - 1] = 0;
}
#endif

// The frame pass of each type over n bytes, as the whole-frame calls do it.
inline void emboss_combine(uint8_t* d, const uint8_t* e, size_t n, uint8_t type, int32_t level) {
    // The shift rounds down, also for negative steps: d = 100, e = 50 at level 128 gives 100 - 25
    // = 75. At level 255, d = 0 and e = 255 reach only 254.
    if (type == 0)
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(d[i] + (((e[i] - d[i]) * level) >> 8));
    // Capping d at 255 - e first makes the byte sum saturate: 200 + 100 becomes 155 + 100 = 255.
    if (type == 1)
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(std::min<uint8_t>(d[i], uint8_t(~e[i])) + e[i]);
    if (type == 2)
        for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(std::max(0, d[i] - e[i]));
}
}  // namespace

// One pass a row instead of four a frame: the light row goes to the scratch frame, and the
// frame row above it, read for the last time, takes its light row.
PE_WIDE_CLONES void pe_emboss(uint32_t** frame, int32_t channel, const uint8_t* table, uint8_t type,
                              int32_t level) {
    if (!table || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    uint8_t* src = reinterpret_cast<uint8_t*>(*frame);
    uint8_t* img = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    const size_t pitch = size_t(w) * 4;
    // The bytes each whole-frame pass covers: pairs of pixels, over the frame or a row's width.
    const int64_t pixels = int64_t{w} * h;
    // The blend pairs pixels over the whole frame, the other types by each row's width. At 5 x 3
    // that is 56 bytes for type 0 and 48 for the rest, counted from the frame's start.
    const size_t count = type == 0 ? size_t(pixels < 2 ? 0 : pixels / 2 * 2) * 4 : size_t(w / 2) * 2 * size_t(h) * 4;
    // Maps 0..127 onto 0..255; 64 becomes 128.
    const int32_t blend_level = level * 255 / 127;
#ifdef PE_WIDE_CLONES_BUILT
    static const bool wide = __builtin_cpu_supports("avx2");
#endif
    // Kept between calls to spare an allocation, and one per thread so that concurrent calls don't
    // share it.
    static thread_local std::vector<uint32_t> places;
    places.resize(pitch);
    const auto combine = [&](int32_t y) {
        const size_t at = size_t(y) * pitch;
        // A row past the count is left alone and a row that straddles it is cut short.
        if (at < count) emboss_combine(src + at, img + at, std::min(pitch, count - at), type, blend_level);
    };
    for (int32_t y = 0; y < h; ++y) {
        uint8_t* row = src + size_t(y) * pitch;
        uint8_t* out = img + size_t(y) * pitch;
        // The top and bottom rows lack a neighbour, and a one-pixel row is too short for the row
        // functions, so their light is 0.
        if (y == 0 || y == h - 1 || pitch < 8) {
            std::memset(out, 0, pitch);
        } else {
#ifdef PE_WIDE_CLONES_BUILT
            if (wide)
                emboss_row_avx2(out, row - pitch, row, row + pitch, pitch, table);
            else
#endif
                emboss_row(out, row - pitch, row, row + pitch, pitch, table, places.data());
        }
        // Row y's light has just read row y - 1 as its upper neighbour. Combining any earlier
        // would feed embossed pixels into the edges below.
        if (y > 0) combine(y - 1);
    }
    // The loop trails by one row, so the last is still to be combined.
    if (h > 0) combine(h - 1);
    pe_border_fill(*frame, w, h, 1);
}

// Finishes the whole light image before touching the frame, so no ordering of rows is needed, at
// the price of several passes over memory.
void pe_emboss_plain(uint32_t** frame, int32_t channel, const uint8_t* table, uint8_t type, int32_t level) {
    if (!table || !pe_usual_form_ready(frame, channel)) return;
    const int32_t w = screen_width, h = screen_height;
    uint8_t* src = reinterpret_cast<uint8_t*>(*frame);
    uint8_t* img = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    const size_t pitch = size_t(w) * 4;
    // Supplies the zeros for the outer pixels and for each fourth byte, which the loop skips.
    std::memset(img, 0, pitch * size_t(h));
    for (int32_t y = 1; y < h - 1; ++y)
        for (size_t i = size_t(y) * pitch + 4; i < size_t(y) * pitch + pitch - 4; ++i) {
            if ((i & 3) == 3) continue;
            const int32_t dx = src[i - 4] - src[i + 4], dy = src[i - pitch] - src[i + pitch];
            img[i] = table[size_t(dy + 255) * EMBOSS_TABLE_SIDE + size_t(dx + 255)];
        }
    uint32_t* s = *frame;
    const uint32_t* e = frame_scratch[channel];
    if (type == 0) gfx_frame_blend(s, e, level * 255 / 127, w * h);
    if (type == 1) gfx_frame_add(s, e);
    if (type == 2) gfx_frame_sub(s, e);
    pe_border_fill(s, w, h, 1);
}

void pe_emboss_grey(uint32_t** frame, int32_t channel, const uint8_t* table, uint8_t type) {
    constexpr int32_t gw = 640, gh = 480;
    if (!table || !pe_usual_form_ready(frame, channel) || screen_width < gw || screen_height < gh) return;
    // Types 1 and 2 look up blend rows and need the table; type 0 does not.
    if (type < 3 && type != 0 && !blend_table) return;
    uint32_t* s = *frame;
    // The scratch frame serves as a plane of one byte a pixel.
    uint8_t* plane = reinterpret_cast<uint8_t*>(frame_scratch[channel]);
    std::memset(plane, 0, size_t(gw) * gh * 4);
    for (int32_t y = 1; y < gh - 1; ++y)
        for (int32_t x = 1; x < gw - 1; ++x) {
            // Only the low byte is read, so the frame is taken to be grey already.
            auto blue = [&](int32_t px, int32_t py) { return int32_t(s[py * gw + px] & 255); };
            const int32_t dx = blue(x - 1, y) - blue(x + 1, y), dy = blue(x, y - 1) - blue(x, y + 1);
            // The offset here is 256, so indices run 1..511 and a flat area reads entry (256,
            // 256).
            plane[y * gw + x] = table[size_t(dy + 256) * EMBOSS_TABLE_SIDE + size_t(dx + 256)];
        }
    if (type < 3)
        for (int32_t i = 0; i < gw * gh; ++i) {
            const uint8_t e = plane[i];
            // Type 1 picks rows 128..255 and type 2 rows 127..0, by the light's low seven bits: e
            // = 200 gives 72, hence row 200 or row 55.
            const uint8_t g = type == 0 ? e : type == 1 ? blend_row(128 + e % 128)[s[i] & 255] : blend_row(127 - e % 128)[s[i] & 255];
            // Copies the grey into the three low bytes and clears the top one: 0x40 becomes
            // 0x404040.
            s[i] = uint32_t(g) * 0x010101u;
        }
    pe_border_fill(s, screen_width, screen_height, 1);
}
