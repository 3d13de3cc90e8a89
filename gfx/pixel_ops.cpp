// Full-screen pixel operations, lane by lane with the rounding of 16-bit lanes.
#include "gfx/pixel_ops.h"

#include <algorithm>
#include <cstring>

#include "core/engine.h"
#include "core/wide_clones.h"

#ifdef PE_WIDE_CLONES_BUILT
#include <immintrin.h>
#endif

namespace {

// Pixels that a pair operation covers: whole steps of two pixels.
inline int64_t frame_pair_pixels() { return int64_t{screen_width / 2} * 2 * screen_height; }
// With an odd width this exceeds frame_pair_pixels() by screen_height pixels. The pair count is
// one unbroken run from the first pixel, so on 641 x 480 the 480 pixels it omits lie at the end of
// the last row, not in the right-hand column.
inline int64_t frame_pixels() { return int64_t{screen_width} * screen_height; }

// n as a pair operation takes it: -1 is the whole frame, an odd n leaves its last pixel,
// an n below 2 does nothing (0).
inline int64_t pair_count(int32_t n) { return n == -1 ? frame_pair_pixels() : n < 2 ? 0 : int64_t{n / 2} * 2; }
// Every pixel counts here, so an odd n is taken whole; 0 and negatives other than -1 give 0.
inline int64_t single_count(int32_t n) { return n == -1 ? frame_pixels() : n < 1 ? 0 : n; }

inline uint8_t* bytes(uint32_t* p) { return reinterpret_cast<uint8_t*>(p); }
inline const uint8_t* bytes(const uint32_t* p) { return reinterpret_cast<const uint8_t*>(p); }

// I(d, s, l): the arithmetic shift is the floor towards minus infinity.
inline int lerp(int d, int s, int l) { return d + (((s - d) * l) >> 8); }
// Needed where a result can leave 0..255, since a plain cast to a byte would wrap it.
inline uint8_t clamp255(int v) { return static_cast<uint8_t>(v > 255 ? 255 : v < 0 ? 0 : v); }
// The weights add up to 255 and the two shifts round down separately, so white gives 178 + 75 =
// 253, the largest value possible.
inline int luma(const uint8_t* p) { return ((28 * p[0] + 151 * p[1]) >> 8) + ((76 * p[2]) >> 8); }

// dst byte = f(dst byte, src byte) over `pixels` pixels: one plain loop the compiler widens.
template <class F>
inline void lanes2(uint32_t* dst, const uint32_t* src, int64_t pixels, F f) {
    // Each byte is read before it is written at the same index, so dst and src may be the same
    // frame. The cast keeps the low 8 bits only: an f that can leave 0..255 must cap or fold its
    // result itself.
    uint8_t* d = bytes(dst);
    const uint8_t* s = bytes(src);
    for (int64_t i = 0; i < pixels * 4; ++i) d[i] = static_cast<uint8_t>(f(d[i], s[i]));
}
// f also receives the lane number: 0 blue, 1 green, 2 red, 3 the fourth byte.
template <class F>
inline void lanes1(uint32_t* frame, int64_t pixels, F f) {
    uint8_t* d = bytes(frame);
    for (int64_t i = 0; i < pixels * 4; ++i) d[i] = static_cast<uint8_t>(f(d[i], int(i & 3)));
}

}  // namespace

// Level 0 keeps dst and 256 gives src exactly. Differences round down: from 200 towards 100, level
// 128 gives 150 and level 1 already gives 199.
void gfx_frame_blend(uint32_t* dst, const uint32_t* src, int32_t level, int32_t n) {
    lanes2(dst, src, pair_count(n), [level](int d, int s) { return lerp(d, s, level); });
}

// Pairs are counted row by row here, so an odd width leaves the last column of every row, unlike
// gfx_frame_blend. For a source 800 pixels wide on a 640 screen src_skip is 160 * 4 = 640.
void gfx_frame_blend_stride(uint32_t* dst, const uint32_t* src, int32_t level, int32_t src_skip) {
    const int32_t W = screen_width;
    const int64_t row_bytes = int64_t{W} * 4 + src_skip;
    const uint8_t* s = bytes(src);
    for (int32_t y = 0; y < screen_height; ++y)
        lanes2(dst + int64_t{y} * W, reinterpret_cast<const uint32_t*>(s + y * row_bytes), W / 2 * 2,
               [level](int d, int v) { return lerp(d, v, level); });
}

void gfx_frame_blend_map(uint32_t* dst, const uint32_t* src, const uint8_t* map, const uint8_t* table) {
    const int64_t count = frame_pair_pixels();
    uint8_t* d = bytes(dst);
    const uint8_t* s = bytes(src);
    for (int64_t i = 0; i < count; ++i) {
        // A table byte reaches 255 at most, not 256, so a rising lane stops one short of the
        // source: from 0 towards 255 it ends at 254.
        const int l = table[map[i]];
        for (int k = 0; k < 4; ++k) d[i * 4 + k] = static_cast<uint8_t>(lerp(d[i * 4 + k], s[i * 4 + k], l));
    }
}

void gfx_frame_blend_lumakey(const uint32_t* ramp, uint32_t* dst, const uint32_t* src, int32_t offset, int32_t n) {
    const int64_t count = single_count(n);
    if (!ramp) return;
    // Offsets 0..255 keep the index (at most 6 * 255 + 765) inside the block.
    const int base = 6 * std::clamp(offset, 0, 255);
    uint8_t* d = bytes(dst);
    const uint8_t* s = bytes(src);
    for (int64_t i = 0; i < count; ++i) {
        const uint8_t* p = s + i * 4;
        // The offset slides the window into the ramp by six words a step: offset 100 with a source
        // pixel of 10, 20, 30 reads word 600 + 60 = 660. The brightness is the plain sum of the
        // three colours, without luma weights.
        const uint32_t key = ramp[base + p[0] + p[1] + p[2]];
        const int lo = key & 0xFFFF, hi = key >> 16;
        uint8_t* q = d + i * 4;
        q[0] = static_cast<uint8_t>(lerp(q[0], p[0], lo));
        q[1] = static_cast<uint8_t>(lerp(q[1], p[1], hi));
        q[2] = static_cast<uint8_t>(lerp(q[2], p[2], lo));
        q[3] = static_cast<uint8_t>(lerp(q[3], p[3], hi));
    }
}

// The crossfades keep every step of a level in 0..255 in 16 bits (products at most 255 x 128),
// written so that the compiler sees it and packs eight lanes to a register, not four; other
// levels take the plain int form.
inline uint16_t scaled7(int v, uint16_t level) { return uint16_t(uint16_t(v * level) >> 7); }
inline bool level_in_byte(int32_t level) { return level >= 0 && level <= 255; }

// Up to level 126 the source is added onto a full dst; from 127 on the source is full and dst
// fades out. At 127 the factor is 255 - 127 = 128, so both count fully. With d 200 and s 100,
// level 64 gives 250, level 127 gives 300 mirrored to 211, and level 255 gives 100.
void gfx_frame_xfade_add(uint32_t* dst, const uint32_t* src, int32_t level, int32_t n) {
    const int64_t count = single_count(n);
    // The same formulas in int, for levels whose products may not fit 16 bits.
    if (!level_in_byte(level)) {
        const auto mirror = [](int v) { return v > 255 ? 511 - v : v; };
        if (level < 127)
            lanes2(dst, src, count, [=](int d, int s) { return mirror(d + ((s * level) >> 7)); });
        else
            lanes2(dst, src, count, [=](int d, int s) { return mirror(s + ((d * (255 - level)) >> 7)); });
        return;
    }
    const auto mirror = [](uint16_t v) { return uint16_t(v > 255 ? 511 - v : v); };
    const uint16_t l = uint16_t(level < 127 ? level : 255 - level);
    if (level < 127)
        lanes2(dst, src, count, [=](int d, int s) { return mirror(uint16_t(d + scaled7(s, l))); });
    else
        lanes2(dst, src, count, [=](int d, int s) { return mirror(uint16_t(s + scaled7(d, l))); });
}

// The halves split as in gfx_frame_xfade_add, with the source subtracted. With d 50 and s 100,
// level 127 gives -50, stored as 49. Folding to -v - 1 maps -1 to 0 and -255 to 254, so the result
// stays within a byte.
void gfx_frame_xfade_sub(uint32_t* dst, const uint32_t* src, int32_t level) {
    const int64_t count = frame_pixels();
    if (!level_in_byte(level)) {
        const auto fold = [](int v) { return v < 0 ? -v - 1 : v; };
        if (level < 127)
            lanes2(dst, src, count, [=](int d, int s) { return fold(d - ((s * level) >> 7)); });
        else
            lanes2(dst, src, count, [=](int d, int s) { return fold(((d * (255 - level)) >> 7) - s); });
        return;
    }
    // Signed lanes are needed here: the difference runs from -255 to 255.
    const auto fold = [](int16_t v) { return int16_t(v < 0 ? -v - 1 : v); };
    const uint16_t l = uint16_t(level < 127 ? level : 255 - level);
    if (level < 127)
        lanes2(dst, src, count, [=](int d, int s) { return fold(int16_t(d - scaled7(s, l))); });
    else
        lanes2(dst, src, count, [=](int d, int s) { return fold(int16_t(scaled7(d, l) - s)); });
}

namespace {
// The count is already in pixels, since the two callers work it out differently. The halves meet
// at 128 rather than 127, so neither factor exceeds 127 and the two frames are never both at full
// weight. With d 200 and s 100, level 64 gives 250, level 127 gives 299 capped to 255, and level
// 255 gives 100.
void xfade_add2(uint32_t* dst, const uint32_t* src, int32_t level, int64_t count) {
    if (!level_in_byte(level)) {
        if (level < 128)
            lanes2(dst, src, count, [=](int d, int s) { return std::min(255, d + ((s * level) >> 7)); });
        else
            lanes2(dst, src, count, [=](int d, int s) { return std::min(255, s + ((d * (255 - level)) >> 7)); });
        return;
    }
    const auto cap = [](uint16_t v) { return uint16_t(v > 255 ? 255 : v); };
    const uint16_t l = uint16_t(level < 128 ? level : 255 - level);
    if (level < 128)
        lanes2(dst, src, count, [=](int d, int s) { return cap(uint16_t(d + scaled7(s, l))); });
    else
        lanes2(dst, src, count, [=](int d, int s) { return cap(uint16_t(s + scaled7(d, l))); });
}
}  // namespace

void gfx_frame_xfade_add2(uint32_t* dst, const uint32_t* src, int32_t level, int32_t n) {
    xfade_add2(dst, src, level, pair_count(n));
}

void gfx_frame_xfade_add2_rows(uint32_t* dst, const uint32_t* src, int32_t level, int32_t row_first, int32_t row_end) {
    // The whole frame's pairs end short of its last pixel with an odd width: so do the rows'.
    const int64_t total = frame_pair_pixels(), w = screen_width;
    // On 641 x 480 the pairs end at pixel 307200 while row 479 starts at 307039, so that row gets
    // only its first 161 pixels. Clamping the end to no less than first turns a reversed range
    // into an empty one. No pixel depends on its neighbours, so adjoining bands add up to the
    // whole-frame result.
    const int64_t first = std::clamp<int64_t>(row_first * w, 0, total);
    const int64_t end = std::clamp<int64_t>(row_end * w, first, total);
    xfade_add2(dst + first, src + first, level, end - first);
}

// The first half goes from dst to the product, the second from the product towards the source.
// With d 200 and s 100 the product is 78: level 64 gives 139, level 128 gives 78, and level 255
// gives 99, because its weight is 254 of 256.
void gfx_frame_xfade_mul(uint32_t* dst, const uint32_t* src, int32_t level) {
    if (level < 128)
        lanes2(dst, src, frame_pair_pixels(), [=](int d, int s) { return lerp(d, (d * s) >> 8, 2 * level); });
    else
        lanes2(dst, src, frame_pair_pixels(), [=](int d, int s) { return lerp((d * s) >> 8, s, 2 * level - 256); });
}

void gfx_frame_add_const(uint32_t* frame, uint32_t colour, int32_t n) {
    // Split in memory order, so that c[k] matches lane k of lanes1: the low byte is blue, the high
    // byte the fourth lane.
    const int c[4] = {int(colour & 255), int((colour >> 8) & 255), int((colour >> 16) & 255), int(colour >> 24)};
    lanes1(frame, pair_count(n), [&c](int x, int k) { return std::min(255, x + c[k]); });
}

namespace {
// min(d + s, 255) as min(d, 255 - s) + s: two byte operations, no wider lanes.
inline void bytes_add(uint8_t* d, const uint8_t* s, int64_t count) {
    // ~s is 255 - s, the room left above s. For 200 + 100 the minimum is 155, and 155 + 100 = 255,
    // so the byte sum cannot wrap.
    for (int64_t i = 0; i < count; ++i) d[i] = static_cast<uint8_t>(std::min<uint8_t>(d[i], uint8_t(~s[i])) + s[i]);
}

#ifdef PE_WIDE_CLONES_BUILT
// GCC 12 finds no saturating add in any plain form of the loop (it builds a subtraction, a
// compare and a blend), so the wide form names the instruction: one a byte lane.
__attribute__((target("avx2"))) void bytes_add_avx2(uint8_t* d, const uint8_t* s, int64_t count) {
    // The destination's stores on whole 32-byte lines from here on (and the source's loads too
    // where the two frames sit alike, as frames of one allocator do).
    int64_t i = std::min<int64_t>(count, int64_t(-reinterpret_cast<uintptr_t>(d) & 31));
    // The bytes before the first 32-byte boundary of dst go one at a time; an address 16 past a
    // boundary takes 16 of them. The minimum with count covers runs that end before it.
    bytes_add(d, s, i);
    // The unaligned load and store forms stay necessary, because only dst has been brought to a
    // boundary and src may sit differently.
    for (; i + 64 <= count; i += 64) {
        __m256i* q = reinterpret_cast<__m256i*>(d + i);
        const __m256i* p = reinterpret_cast<const __m256i*>(s + i);
        const __m256i a = _mm256_adds_epu8(_mm256_loadu_si256(q), _mm256_loadu_si256(p));
        const __m256i b = _mm256_adds_epu8(_mm256_loadu_si256(q + 1), _mm256_loadu_si256(p + 1));
        _mm256_storeu_si256(q, a);
        _mm256_storeu_si256(q + 1, b);
    }
    for (; i + 16 <= count; i += 16) {
        __m128i* q = reinterpret_cast<__m128i*>(d + i);
        _mm_storeu_si128(q, _mm_adds_epu8(_mm_loadu_si128(q), _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i))));
    }
    // Fewer than 16 bytes are left here.
    bytes_add(d + i, s + i, count - i);
}
#endif
}  // namespace

void gfx_frame_add(uint32_t* dst, const uint32_t* src) {
#ifdef PE_WIDE_CLONES_BUILT
    // The processor is asked once, on the first call. The test must come before the AVX2 function
    // is entered, as a processor without those instructions would stop on them.
    static const bool wide = __builtin_cpu_supports("avx2");
    if (wide) return bytes_add_avx2(bytes(dst), bytes(src), frame_pair_pixels() * 4);
#endif
    bytes_add(bytes(dst), bytes(src), frame_pair_pixels() * 4);
}
void gfx_frame_add_plain(uint32_t* dst, const uint32_t* src) { bytes_add(bytes(dst), bytes(src), frame_pair_pixels() * 4); }

void gfx_frame_sub(uint32_t* dst, const uint32_t* src) {
    lanes2(dst, src, frame_pair_pixels(), [](int d, int s) { return std::max(0, d - s); });
}

void gfx_frame_sub_into(uint32_t* dst, const uint32_t* a, const uint32_t* b) {
    const int64_t count = frame_pair_pixels() * 4;
    uint8_t* d = bytes(dst);
    const uint8_t *pa = bytes(a), *pb = bytes(b);
    // The second frame minus the first, the reverse of the argument order. dst may be either
    // input, as both bytes are read before the write.
    for (int64_t i = 0; i < count; ++i) d[i] = static_cast<uint8_t>(std::max(0, pb[i] - pa[i]));
}

void gfx_frame_mul(uint32_t* dst, const uint32_t* src) {
    // Dividing by 256 rather than 255 means white does not preserve a frame: 255 * 255 >> 8 is
    // 254.
    lanes2(dst, src, frame_pair_pixels(), [](int d, int s) { return (d * s) >> 8; });
}

void gfx_frame_tint(uint32_t* frame, uint32_t colour) {
    const int c[4] = {int(colour & 255), int((colour >> 8) & 255), int((colour >> 16) & 255), int(colour >> 24)};
    // The fourth byte is scaled by the colour's high byte, so a colour of the form 0x00RRGGBB
    // clears it.
    lanes1(frame, frame_pair_pixels(), [&c](int x, int k) { return (x * c[k]) >> 8; });
}

void gfx_frame_scale32(uint32_t* dst, const uint32_t* src, int32_t level) {
    // The old dst value is ignored. Level 256 copies the source and 128 halves it; nothing caps a
    // larger product, of which the low byte is stored.
    lanes2(dst, src, frame_pair_pixels(), [level](int, int s) { return (s * level) >> 8; });
}

void gfx_frame_scale(uint8_t* dst, const uint8_t* src, int32_t level) {
    // The width is rounded down to a multiple of 8, but the bytes are one unbroken run: a width of
    // 1366 covers 1360 * screen_height bytes from the start.
    const int64_t count = int64_t{screen_width / 8} * 8 * screen_height;
    for (int64_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>((src[i] * level) >> 8);
}

void gfx_frame_invert_level(uint32_t* frame, int32_t level) {
    // Level 256 inverts fully; at 128 a lane of 200 moves towards 55 and gives 127.
    lanes1(frame, frame_pair_pixels(), [level](int x, int) { return lerp(x, 255 - x, level); });
}

void gfx_pixels_saturation(uint32_t* pixels, int64_t count, int32_t level) {
    uint8_t* p = bytes(pixels);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* q = p + i * 4;
        // Taken before the inner loop, which overwrites the bytes it is computed from.
        const int L = luma(q);
        // The distance from L is scaled by level / 64. With L 100, a lane of 180 at level 96 gives
        // 100 + 120 = 220, and level 0 sets all four lanes to L. Levels above 64 can overshoot
        // both ends, hence the clamp.
        for (int k = 0; k < 4; ++k) q[k] = clamp255(L + (((q[k] - L) * level) >> 6));
    }
}

void gfx_frame_saturation(uint32_t* frame, int32_t level) { gfx_pixels_saturation(frame, frame_pair_pixels(), level); }

void gfx_pixels_greyscale(uint32_t* pixels, int64_t count) {
    uint8_t* p = bytes(pixels);
    for (int64_t i = 0; i < count; ++i) {
        uint8_t* q = p + i * 4;
        const uint32_t L = static_cast<uint32_t>(luma(q));
        // The multiplication copies L into all four bytes, so the fourth byte becomes the
        // luminance too.
        pixels[i] = L * 0x01010101u;
    }
}

void gfx_frame_greyscale(uint32_t* frame) { gfx_pixels_greyscale(frame, frame_pair_pixels()); }

// Lets callers of the gfx_pixels_ functions split the same run of pixels that the frame forms
// cover.
int64_t gfx_frame_pair_pixels() { return frame_pair_pixels(); }

void gfx_frame_luma_to_alpha(uint32_t* frame) {
    const int64_t count = frame_pair_pixels();
    uint8_t* p = bytes(frame);
    for (int64_t i = 0; i < count; ++i) p[i * 4 + 3] = static_cast<uint8_t>(luma(p + i * 4));
}

void gfx_frame_to_grey8(uint8_t* dst, const uint32_t* src) {
    const int64_t count = int64_t{screen_width / 8} * 8 * screen_height;
    const uint8_t* p = bytes(src);
    for (int64_t i = 0; i < count; ++i) dst[i] = static_cast<uint8_t>(luma(p + i * 4));
}

void gfx_frame_threshold(uint32_t* frame, uint8_t level, uint32_t low, uint32_t high) {
    // Lowering T by one turns the comparison below into sum >= 3 * (255 - level). Level 128 gives
    // 381, then 380, so a sum of 381 is high. Level 0 leaves only white high. At level 255 T stays
    // 0, so pure black is still low.
    int T = 3 * (255 - level);
    if (T != 0) --T;
    const int64_t count = frame_pair_pixels();
    const uint8_t* p = bytes(frame);
    for (int64_t i = 0; i < count; ++i) frame[i] = p[i * 4] + p[i * 4 + 1] + p[i * 4 + 2] > T ? high : low;
}

void gfx_frame_threshold_rgb(uint32_t* frame, uint8_t level, uint32_t low, uint32_t high) {
    // Each lane is judged alone, the fourth included, and takes its own byte of low or high, so
    // one pixel can mix the two colours. The comparison is strict: level 0 makes every lane low,
    // and level 255 leaves only zeros low.
    const int limit = 255 - level;
    const int lo[4] = {int(low & 255), int((low >> 8) & 255), int((low >> 16) & 255), int(low >> 24)};
    const int hi[4] = {int(high & 255), int((high >> 8) & 255), int((high >> 16) & 255), int(high >> 24)};
    lanes1(frame, frame_pair_pixels(), [&](int x, int k) { return x > limit ? hi[k] : lo[k]; });
}

void gfx_frame_remap(const uint32_t* src, uint32_t* dst, const uint32_t* table) {
    const int64_t count = frame_pixels();
    // Kept in 64 bits because the frame's size in bytes can exceed what 32 bits hold.
    const uint64_t limit = uint64_t(count) * 4;
    for (int64_t i = 0; i < count; ++i) {
        const uint32_t offset = table[i];
        // Offsets outside the frame or between pixels would read elsewhere: black instead.
        dst[i] = offset < limit && (offset & 3) == 0 ? src[offset >> 2] : 0;
    }
}

void gfx_frame_displace(uint32_t* dst, const uint32_t* src, const uint32_t* disp, uint8_t amount) {
    const int32_t W = screen_width, H = screen_height, pairs = W / 2 * 2;
    for (int32_t y = 0; y < H; ++y) {
        const uint8_t* dp = bytes(disp + int64_t{y} * W);
        uint32_t* out = dst + int64_t{y} * W;
        for (int32_t x = 0; x < pairs; ++x) {
            const uint8_t* p = dp + x * 4;
            // Blue and green push to the right, green and red push down. The largest shift at
            // amount 128 is 510 * 128 >> 9 = 127 pixels, and black does not move anything.
            const int dx = ((p[0] + p[1]) * amount) >> 9, dy = ((p[1] + p[2]) * amount) >> 9;
            // Shifts are never negative, so only the right and bottom borders need a limit; beyond
            // them the border pixel repeats.
            const int32_t sx = std::min(x + dx, W - 1), sy = std::min(y + dy, H - 1);
            out[x] = src[int64_t{sy} * W + sx];
        }
    }
}

namespace {

// Each step copies two rows and fills the one between, and the next step starts on the second of
// them. With 480 rows there are 239 steps: first 0 writes rows 0..478 and first 1 writes rows
// 1..479, and the remaining row of dst is not written. Fewer than 4 rows write nothing.
void deinterlace(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height, int32_t first) {
    const int32_t k = height / 2 - 1;
    const int64_t pixels = width / 2 * 2;
    for (int32_t j = 0; j < k; ++j) {
        const int64_t r0 = first + 2 * j, r1 = r0 + 1, r2 = r0 + 2;
        std::memcpy(dst + r0 * width, src + r0 * width, size_t(pixels) * 4);
        std::memcpy(dst + r2 * width, src + r2 * width, size_t(pixels) * 4);
        const uint8_t *a = bytes(src + r0 * width), *b = bytes(src + r2 * width);
        uint8_t* d = bytes(dst + r1 * width);
        // Halving before adding keeps the sum within a byte but drops both low bits: 255 and 255
        // give 254.
        for (int64_t i = 0; i < pixels * 4; ++i) d[i] = static_cast<uint8_t>((a[i] >> 1) + (b[i] >> 1));
    }
}

}  // namespace

// Rows 0, 2, 4 and so on are kept, and the odd rows between them are rebuilt.
void gfx_deinterlace_even(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
    deinterlace(src, dst, width, height, 0);
}

// Rows 1, 3, 5 and so on are kept, and the even rows from 2 on are rebuilt.
void gfx_deinterlace_odd(const uint32_t* src, uint32_t* dst, int32_t width, int32_t height) {
    deinterlace(src, dst, width, height, 1);
}
