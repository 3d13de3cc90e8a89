// Posteffect pixel kernels: each takes frame pointers, sizes and its parameters and reads no
// module global (their tables and history frames are passed in), so that the mixer and the
// posteffects module share them.
//
// Of core's globals a kernel reads these five and no other (scripts/layer_check.py holds the
// files of kernels/ to them):
// - screen_width, screen_height: the size of every frame a kernel is given (set before any
//   engine thread starts, read-only afterwards);
// - frame_scratch[channel]: the output buffer of a kernel that names a channel;
// - frame_scratch2[channel]: that channel's second scratch frame (the anaglyph's grey picture);
// - frame_current: the frame of pe_difference and pe_difference_mono when given none, and of
//   frame_interpolate_2x.
// Beyond core they read gfx's shared tables (blend_table), built at start-up and read-only.
//
// Frames are rows of 32-bit pixels, bytes blue, green, red and a fourth byte, in buffers one
// row taller than the picture (core/engine.h). A kernel writes the rows of the picture only.
//
// Calling forms:
// - Usual: kernel(frame, ..., channel). `frame` is the address of the caller's frame pointer.
//   The kernel reads *frame (never writing it), writes its result into frame_scratch[channel]
//   (pixels it does not cover keep what that buffer held), then exchanges the two pointers:
//   afterwards *frame names the result and frame_scratch[channel] the unchanged input, so the
//   next effect reads the result through the same pointer.
// - In place: the kernel rewrites the frame it is given and exchanges nothing.
// - Given buffers: the caller passes frame_scratch[channel] as destination and *frame as
//   source and exchanges the pointers itself afterwards.
// - Drawing into the exchanged frame: the caller exchanges first, then the kernel draws the
//   picture now in frame_scratch[channel] into *frame.
//
// Threads: no state; a channel's calls run on one thread at a time and touch only that
// channel's frames, so channels 0-3 run at once without locks. Shared tables
// (pe_average_tables) are built at load and read-only afterwards.
#pragma once
#include <cstdint>

struct Picture;

// Row bands: bands(rows, fn, ctx) calls fn(ctx, first, end) over rows [0, rows) (a kernel's
// rows, or its strips of lines) cut into bands, maybe on several threads at once, and returns
// once every band has run. A kernel that takes one gives the same bytes however the rows are
// cut; its calling thread's scratch is what the bands share.
using PeBandFn = void (*)(void* ctx, int32_t first, int32_t end);
using PeRowBands = void (*)(int32_t rows, PeBandFn fn, void* ctx);

// True when a usual-form call for `channel` has its frames: *frame and the channel's scratch
// frame exist and the screen has a size. Kernels do nothing otherwise.
bool pe_usual_form_ready(uint32_t** frame, int32_t channel);

// dst(c, r) = src((c - x) mod width, (r + y) mod height), all four bytes: the picture moves x
// pixels right and y rows up, wrapping round. dst and src are distinct frames of width x
// height pixels; x and y outside 0..width-1 and 0..height-1 are brought into them.
void frame_copy_shifted(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x, int32_t y);
// Only dst rows [row0, row1) of it, so bands of rows can go to several threads.
void frame_copy_shifted_rows(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, int32_t x, int32_t y,
                             int32_t row0, int32_t row1);
// One byte plane of a row (src and dst point at byte 0, 1 or 2 of the first pixel of two
// distinct rows of `width` pixels): the plane moves by n pixels, zeros entering where it left.
// n is brought into 0..width-1 by adding or taking away width once (callers pass
// -width..2*width-1); below half the width it moves left by n, else right by width - n. The
// other three bytes of every destination pixel keep what they held.
void row_plane_shift(const uint8_t* src, uint8_t* dst, int32_t width, int32_t n);
// Mirrors the n rows along the top and the bottom (columns n..width-n-1) from the rows just
// inside them; then, for n 1..4, the n columns along either side of every row, the refilled
// rows included, so the corners come from them. n below 1, or a frame narrower or lower than
// 2n, leaves the frame alone.
void pe_border_fill(uint32_t* frame, int32_t width, int32_t height, int32_t n);

// ---- shared tables, built at load ----
// Entry a (1..16): 1024 * a * a bytes, byte j = j / (4 * a * a), the mean of a 2a x 2a block of
// bytes looked up by its sum. Entry 0 is unused.
constexpr int PE_AVERAGE_TABLES = 17;
extern uint8_t* pe_average_tables[PE_AVERAGE_TABLES];
// Allocates (once, counted) and fills the tables. False when an allocation failed (logged by
// alloc_mem): the load step treats that as fatal. Start-up only, before any kernel runs.
bool pe_average_tables_init();

// ---- box blurs (running means; the fourth byte is neither averaged nor written) ----
// The window n is the low byte of `size`, held to at most screen_width - 2 along rows and
// screen_height - 1 along columns; a window of 0 does nothing. The mean of pixels
// x .. x + n - 1 lands at x + n / 2 of frame_scratch[channel], the two pointers *frame and
// frame_scratch[channel] are exchanged, and the border the window did not reach is mirrored
// in (pe_median_fill_cols, pe_median_fill_rows).
void blur_box_hor(uint32_t** frame, int32_t size, int32_t channel);
void blur_box_ver(uint32_t** frame, int32_t size, int32_t channel);
// blur_box_hor then blur_box_ver: *frame ends on its own buffer again. With AVX2 (picked at
// load) both passes run in 16-bit lanes, the row pass by prefix sums, at one cost for every
// window; _plain runs the plain forms alone.
void blur_box_hv(uint32_t** frame, int32_t size, int32_t channel);
void blur_box_hv_plain(uint32_t** frame, int32_t size, int32_t channel);
// Square 2a x 2a box in the usual form: output pixel (x, y), x = a..width-a-1 and
// y = a..height-a-2, is the mean of pixels x-a..x+a-1 of rows y-a..y+a-1, written whole as
// red << 16 | green << 8 | blue with a fourth byte of 0; nothing else of the scratch frame is
// written and no border is filled. a is held to 1..(min(width, height) - 1) / 2 (and 2047).
void blur_box_square(uint32_t** frame, int32_t channel, int32_t a);
// Whole pixels of every row, with k = n / 2: pixel k - 1 - m takes pixel k + m (m < k), and
// pixel w - k - 1 + m takes pixel w - k - 2 - m (m <= k). A negative n, or one whose mirror
// would read outside the row, leaves the frame alone.
void pe_median_fill_cols(uint32_t* pixels, int32_t n);
// Whole rows: row y takes row n - 1 - y (y < k), then row h - 1 - j takes row h - 1 - n + j
// for j = 0..k in that order. Same refusals as the columns.
void pe_median_fill_rows(uint32_t* pixels, int32_t n);

// Every byte, the fourth included, of the pixels of dst off the outermost ring: the sum of
// that byte over the eight neighbours in src, shifted right by 3. The ring of dst keeps
// what it held; src and dst are distinct screen-size frames. Frames under 3 x 3 are left alone.
void frame_blur8(const uint32_t* src, uint32_t* dst);

// ---- whole-frame pixel kernels (in place or given buffers; sizes passed in) ----
// Cross-blends a band of n pixels (1..255) along opposite borders so the frame tiles without a
// seam: first each row's outer columns (the right one takes the left one's colour scaled by
// 255/256, the left one that again, fading out over n pixels), then the outer rows the same
// way (top from bottom). Blue, green and red only; bands that overlap see earlier results.
void pe_tile(uint32_t* frame, int32_t width, int32_t height, int32_t n);
// Fills the whole frame with `picture` (32-bit) turned by `angle` radians and scaled by
// `zoom`, repeated without end both ways, nearest pixel. Along a frame row the picture row
// advances (v, by cos(angle) * zoom); down the frame the picture column (u). pu and pv place
// the picture's centre. A picture without pixels draws nothing.
void pic_rotozoom_tiled(uint32_t* dst, int32_t width, int32_t height, const Picture& picture, int32_t pu, int32_t pv,
                        float angle, float zoom);
// Only frame rows [row0, row1) of it, so bands of rows can go to several threads.
void pic_rotozoom_tiled_rows(uint32_t* dst, int32_t width, int32_t height, const Picture& picture, int32_t pu,
                             int32_t pv, float angle, float zoom, int32_t row0, int32_t row1);
// One random permutation of the 16 places of a 4 x 4 block (drawn from the calling thread's
// crt_rand), applied to every whole block: dst block pixel (j, i) = src pixel at the block's
// origin plus the offset of slot j * 4 + i. Pixels of partial blocks are not written.
void frame_shuffle_4x4(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height);
// One card-flip row: the row is cleared, then with n = width - 2 * margin the front row is
// squeezed (nearest pixel) into columns margin..margin+n-1 when n > 0, or the back row into the
// -n columns from width - margin when n < 0. A margin outside 0..width leaves the row black.
void row_flip_stretch(uint32_t* dst, const uint32_t* front, const uint32_t* back, int32_t width, int32_t margin);
// Every row as row_flip_stretch with a margin that waves down the frame by a.
void frame_flip_wave(uint32_t* dst, const uint32_t* front, const uint32_t* back, int32_t width, int32_t height,
                     int32_t a);
// Blue, green and red inverted, the fourth byte kept. Built for AVX2 and the baseline, picked
// at load; _plain runs the baseline form alone.
void frame_negate(uint32_t* frame, int32_t width, int32_t height);
void frame_negate_plain(uint32_t* frame, int32_t width, int32_t height);
// The frame turned half round in place (its rows reversed and their order too): pixel (x, y)
// takes pixel (width - 1 - x, height - 1 - y). In one pass, built for AVX2 and the baseline,
// picked at load; _plain is the two passes, every row reversed and then the rows swapped.
void frame_turn_half(uint32_t* frame, int32_t width, int32_t height);
void frame_turn_half_plain(uint32_t* frame, int32_t width, int32_t height);
// The middle square of side `height` of a frame `width` (>= height) wide, turned a quarter into
// the same place of `dst`, whose columns left and right of it are cleared. Clockwise, dst pixel
// (e + i, k) takes src pixel (e + k, height - 1 - i), e = (width - height) / 2; the other way,
// dst pixel (e + height - 1 - i, height - 1 - k). `dst` and `src` are separate frames. With AVX2
// (picked at load) in 8 x 8 transposes over cache-sized tiles; _plain is the pixel-by-pixel form.
void frame_square_quarter_turn(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height, bool clockwise);
void frame_square_quarter_turn_plain(uint32_t* dst, const uint32_t* src, int32_t width, int32_t height,
                                     bool clockwise);

// ---- luma displacement grid ----
constexpr int LUMA_GRID_CORNER_COLUMNS = 65, LUMA_GRID_CORNER_ROWS = 49;
constexpr int LUMA_GRID_CENTRE_COLUMNS = 64, LUMA_GRID_CENTRE_ROWS = 48;
constexpr int LUMA_GRID_LINES = LUMA_GRID_CENTRE_ROWS * (LUMA_GRID_CENTRE_COLUMNS - 1) * 4;
static_assert(LUMA_GRID_LINES == 12096);

struct LumaGridParams {
    uint8_t clear;                                 // zero the frame after sampling, before the lines
    int32_t corner_x, corner_y;                    // pixels added to every corner point
    int32_t corner_scale_x, corner_scale_y;        // push per brightness step, 1/256 pixel
    int32_t centre_x, centre_y;                    // pixels added to every centre point
    int32_t centre_scale_x, centre_scale_y;        // push per brightness step, 1/256 pixel
    uint8_t colour[3];                             // line colour as draw_line_alpha takes it
    uint8_t opacity;                               // 0..255
};
// The two point grids of one call (kept per call, so two slots can draw at once).
struct LumaGridPoints {
    int32_t corner[LUMA_GRID_CORNER_ROWS * LUMA_GRID_CORNER_COLUMNS][2];  // x, y; row * 65 + column
    int32_t centre[LUMA_GRID_CENTRE_ROWS * LUMA_GRID_CENTRE_COLUMNS][2];  // x, y; row * 64 + column
};
// Samples a screen-size frame: each point sits on its cell corner pushed by the brightness
// v = (b + g + r) / 20 - 19 (-19..19) of the pixel under it, times its scale / 256.
void luma_grid_sample(const uint32_t* frame, const LumaGridParams& params, LumaGridPoints& points);
// The mesh's lines in drawing order: for each centre row i and column j = 0..62, corner
// (i, j+1) to centre (i, j), on to corner (i+1, j+1), then corner (i, j+1) to centre (i, j+1)
// and on to corner (i+1, j+1). Corner columns 0 and 64 are never joined.
void luma_grid_lines(const LumaGridPoints& points, void (*line)(void* user, const int32_t* from, const int32_t* to),
                     void* user);
// Samples, clears when asked, and draws the LUMA_GRID_LINES lines anti-aliased into the
// screen-size frame.
void luma_grid_draw(uint32_t* frame, const LumaGridParams& params);
