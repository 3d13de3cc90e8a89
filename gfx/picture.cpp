// Picture records: new blocks, grey to 32-bit, rescaling to the screen width, fitting into
// the screen.
#include "gfx/picture.h"

#include <cstring>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "gfx/tables.h"

namespace {

constexpr int64_t PICTURE_MAX_BYTES = INT32_MAX;  // alloc_mem logs sizes as int

int pic_alloc(Picture& pic, int32_t w, int32_t h, uint8_t kind) {
    if (pic.pixels) free_picture(pic);
    pic.pixels = nullptr;
    pic.kind = kind;
    pic.width = w;
    pic.height = h;
    // The limit is tested on a 64-bit product. 40000 x 40000 in colour needs 6400000000 bytes,
    // which in 32 bits would wrap to 2105032704 and pass for a valid size.
    const int64_t bytes = int64_t{w} * h * (kind == PICTURE_COLOR ? 4 : 1);
    // The signs are tested on their own because two negative sizes multiply to a positive byte
    // count.
    if (w < 0 || h < 0 || bytes > PICTURE_MAX_BYTES) {
        log_printf("ALLOC_MEM ERROR [size:%d]", -1);
        file_error_flag = 1;
        return 0;
    }
    return alloc_mem(&pic.pixels, size_t(bytes), true);
}

// One bilinear sample per output pixel, 16.16 steps from w - 2 and h - 2 so the last source
// column and row only enter as neighbours.
template <int Bytes>
void scale_rows(uint8_t* out, int32_t W, int32_t n, const uint8_t* src, int32_t w, int32_t h) {
    // With w 320 and W 640 the step is 318 * 65536 / 640 = 32563, so output pixel 639 lands at
    // 317.5 and blends columns 317 and 318. Both divisors must be non-zero and w and h at least 2;
    // pic_scale_to_screen checks n, w and h before it calls.
    const int32_t sx = static_cast<int32_t>((int64_t{w - 2} * 65536) / W);
    const int32_t sy = static_cast<int32_t>((int64_t{h - 2} * 65536) / n);
    const int64_t pitch = int64_t{w} * Bytes;
    int32_t Y = 0;
    for (int32_t j = 0; j < n; ++j, Y += sy) {
        const uint8_t* row = src + (Y >> 16) * pitch;
        // The top four fraction bits pick one of 16 positions between two rows, and the same is
        // done for columns. Together they select a group of four weights, in the order upper left,
        // upper right, lower left, lower right.
        const int fy = (Y >> 12) & 15;
        uint8_t* o = out + int64_t{j} * W * Bytes;
        int32_t X = 0;
        for (int32_t i = 0; i < W; ++i, X += sx) {
            const uint8_t* wt = bilinear_weights + (fy * 16 + ((X >> 12) & 15)) * 4;
            const uint8_t* p00 = row + (X >> 16) * Bytes;
            const uint8_t* p01 = p00 + pitch;
            // The fourth byte of a colour pixel is not sampled; it keeps the zero of the fresh
            // block.
            const int channels = Bytes == 4 ? 3 : 1;
            for (int k = 0; k < channels; ++k)
                o[i * Bytes + k] = static_cast<uint8_t>(
                    (p00[k] * wt[0] + p00[Bytes + k] * wt[1] + p01[k] * wt[2] + p01[Bytes + k] * wt[3]) >> 8);
        }
    }
}

}  // namespace

int pic_alloc32(Picture& pic, int32_t w, int32_t h) { return pic_alloc(pic, w, h, PICTURE_COLOR); }
int pic_alloc8(Picture& pic, int32_t w, int32_t h) { return pic_alloc(pic, w, h, PICTURE_GREY); }

void pic_grey_to_32(Picture& pic) {
    if (pic.kind != PICTURE_GREY || !pic.pixels) return;
    const int64_t count = int64_t{pic.width} * pic.height;
    if (count < 0 || count * 4 > PICTURE_MAX_BYTES) return;
    // The new block is obtained before the old one is released, so a failure here can leave the
    // record untouched.
    uint32_t* block = nullptr;
    if (!alloc_mem(&block, size_t(count) * 4, true)) return;
    // 65793 is 0x010101, so grey 200 (0xC8) becomes 0x00C8C8C8, with fourth byte 0.
    for (int64_t i = 0; i < count; ++i) block[i] = pic.pixels[i] * 65793u;
    free_picture(pic);
    pic.pixels = reinterpret_cast<uint8_t*>(block);
    pic.kind = PICTURE_COLOR;
}

void pic_scale_to_screen(Picture& pic) {
    const int32_t W = screen_width, H = screen_height, w = pic.width, h = pic.height;
    // Only the width is compared; a picture of screen width keeps its height, whether higher or
    // lower than the screen.
    if (w == W) return;
    const bool colour = pic.kind == PICTURE_COLOR;
    // Too narrow or too low to sample (or without pixels): a black screen-wide picture.
    const bool sampled = pic.pixels && w >= 2 && h >= 2;
    // 320 x 200 on a 640 x 480 screen gives n 400, B 480 and t 40, so 40 black rows above and
    // below. 320 x 400 gives n 800 and a block taller than the screen, which pic_fit_screen can
    // crop.
    const int64_t n64 = sampled ? int64_t{h} * W / w : 0;
    const int32_t n = static_cast<int32_t>(n64 < INT32_MAX ? n64 : INT32_MAX);
    const int32_t B = n > H ? n : H;
    Picture fresh;
    fresh.kind = colour ? PICTURE_COLOR : PICTURE_GREY;
    fresh.width = W;
    fresh.height = B;
    const int bytes = colour ? 4 : 1;
    // A very wide, low picture can round to n 0, and scale_rows divides by n; the block then stays
    // black.
    if (alloc_mem(&fresh.pixels, size_t(W) * size_t(B) * bytes, true) && n > 0) {
        const int32_t t = n < H ? (H - n) >> 1 : 0;
        uint8_t* out = fresh.pixels + int64_t{t} * W * bytes;
        if (colour) scale_rows<4>(out, W, n, pic.pixels, w, h);
        else scale_rows<1>(out, W, n, pic.pixels, w, h);
    }
    // The old pixels are the source of scale_rows, so they are released only after it has run.
    free_picture(pic);
    pic.kind = fresh.kind;
    pic.width = fresh.width;
    pic.height = fresh.height;
    pic.pixels = fresh.pixels;
}

void pic_fit_screen(Picture& pic) {
    const int32_t W = screen_width, H = screen_height, w = pic.width, h = pic.height;
    if (w == W && h == H) return;
    log_line("fit640480");
    uint32_t* block = nullptr;
    if (!alloc_mem(&block, size_t(W) * size_t(H) * 4, true)) return;
    if (pic.pixels) {
        // A positive difference crops and a negative one centres, separately for each axis. Width
        // 800 on 640 gives dx 80, so 80 columns are dropped on either side; width 320 gives -160,
        // a left margin of 160. The shift rounds down, so width 639 gives -1 and still fits
        // exactly, from column 1 to 639.
        const int32_t dx = (w - W) >> 1, dy = (h - H) >> 1;
        const int32_t src_x = dx >= 0 ? dx : 0, dst_x = dx >= 0 ? 0 : -dx;
        const int32_t src_y = dy >= 0 ? dy : 0, dst_y = dy >= 0 ? 0 : -dy;
        const int32_t cols = dx >= 0 ? W : w, rows = dy >= 0 ? H : h;
        for (int32_t j = 0; j < rows; ++j) {
            uint32_t* out = block + int64_t{dst_y + j} * W + dst_x;
            if (pic.kind == PICTURE_COLOR) {
                std::memcpy(out, pic.pixels + (int64_t{src_y + j} * w + src_x) * 4, size_t(cols) * 4);
            } else {
                const uint8_t* in = pic.pixels + int64_t{src_y + j} * w + src_x;
                for (int32_t i = 0; i < cols; ++i) out[i] = in[i] * 65793u;
            }
        }
    }
    free_picture(pic);
    pic.pixels = reinterpret_cast<uint8_t*>(block);
    pic.width = W;
    pic.height = H;
    pic.kind = PICTURE_COLOR;
}
