// Posteffect kernels of the first families: blur, vertical 3D, difference. Calling forms,
// frames and threads as in kernels/kernels.h.
#pragma once
#include <cstdint>

#include "kernels/kernels.h"

// ---- blurs (usual form) ----
// Every byte, the fourth included, of the inner rectangle (a ring of 1, 1, 2, 2, 3, 4 pixels
// left out for sizes 1..6) becomes the truncated mean of 4, 8, 8, 16, 16, 32 nearby samples,
// never the pixel itself. The ring keeps what the scratch frame held: the caller refills it
// with pe_border_fill of that width.
void pe_blur_size1(uint32_t** frame, int32_t channel);
void pe_blur_size2(uint32_t** frame, int32_t channel);
void pe_blur_size3(uint32_t** frame, int32_t channel);
void pe_blur_size4(uint32_t** frame, int32_t channel);
void pe_blur_size5(uint32_t** frame, int32_t channel);
void pe_blur_size6(uint32_t** frame, int32_t channel);
// Ring width that the blur of `size` (1..6) leaves for pe_border_fill; 0 for other sizes.
int32_t pe_blur_border(int32_t size);

// ---- vertical 3D (usual form; size 0 returns at once, exchanging nothing) ----
// Every pixel rises as a vertical bar of height size * brightness / 255 rows, the brightness
// (B + G + R) / 3 or, for the _rgb kinds, each colour byte on its own.
// Solid bars, nearer (lower) rows hiding those behind; the whole frame written.
void pe_vertical3d_line_luma(uint32_t** frame, int32_t channel, uint8_t size);
// Three reliefs, one per colour byte; the fourth byte keeps what the scratch frame held.
void pe_vertical3d_line_rgb(uint32_t** frame, int32_t channel, uint8_t size);
// On a black frame, every fourth row (0, 4, ...) as dots lifted one row plus their height.
void pe_vertical3d_wire_luma(uint32_t** frame, int32_t channel, uint8_t size);
void pe_vertical3d_wire_rgb(uint32_t** frame, int32_t channel, uint8_t size);
// Upside down on a black frame: bars fading from the pixel into what lies behind them through
// blend_table (nothing without it), the fourth byte 0.
void pe_vertical3d_alfa_luma(uint32_t** frame, int32_t channel, uint8_t size);
// The same with its column strips cut into independent pieces, which `run` runs as
// fn(ctx, piece, pieces) in any order and on any threads (null: here, at once); the same bytes
// for any cut. The mixer's row-slice runner has this shape.
using PeSliceFn = void (*)(void* ctx, int32_t piece, int32_t pieces);
using PeSliceRunner = void (*)(int32_t pieces, PeSliceFn fn, void* ctx);
void pe_vertical3d_alfa_luma_sliced(uint32_t** frame, int32_t channel, uint8_t size, PeSliceRunner run);
// The same bars column by column, as first written; the row-order form above matches it.
void pe_vertical3d_alfa_luma_plain(uint32_t** frame, int32_t channel, uint8_t size);

// ---- difference (in place: frame and history rewritten, nothing exchanged) ----
// 256 x 256 bytes, row a column b = max(a - b, 0). Built once at load (allocated counted,
// once); false when the allocation failed (logged by alloc_mem).
extern uint8_t* pe_sat_sub_table;
bool pe_sat_sub_table_init();
// Every byte, the fourth included, of floor(w / 2) * 2 * h pixels from the start: with c the
// frame's byte and p the history's, d = max(c - p, 0) and the frame byte becomes d (type 0),
// min(c + d, 255) (1) or min(c, p) (2); the history byte takes c. Other types change nothing.
// A null frame means frame_current. history is the channel's own w x h frame.
void pe_difference(uint8_t* history, uint8_t type, uint8_t* frame);
// The grey form from the blue bytes: d = max(c - p, 0) gives g = d (0), blend_table row
// 128 + d / 2 at c (1) or row 127 - d / 2 at c (2); the pixel becomes g, g, g, 0 and the
// history pixel takes the whole input pixel. Nothing without its tables.
void pe_difference_mono(uint32_t* history, uint8_t type, uint32_t* frame);

// ---- mosaics (in place on *frame; nothing exchanged) ----
// Every pixel takes, whole, the first pixel of its block: type 0 n x n squares, 1 runs of n
// along the row, 2 runs of n down the column; blocks start at the top left and the partial
// ones at the right and bottom edges take their own first pixel too. Other types, or n below
// 1, change nothing.
void pe_mosaic(uint32_t** frame, int32_t type, int32_t n);
// Whole 8 x 8 (16 x 16) cells take their top-left pixel; the columns and rows beyond the last
// whole cell are left as they were.
void pe_mosaic8(uint32_t** frame);
void pe_mosaic16(uint32_t** frame);

// ---- brightness-driven pixelation and blur (usual form) ----
// dark 0: bright parts stay fine, dark 1: dark parts do; other flags do nothing. The _luma
// kernels pick one size per pixel from B + G + R (over 767) and move whole pixels; the _rgb
// kernels one per colour byte (over 255), leaving the fourth byte as the scratch frame held it.
// Each pixel takes its cell's top-left pixel for cells of size * (767 - s) / 767 + 1 (light)
// or size * s / 767 + 1 (dark), the grid starting at the frame's top left.
void pe_luma_pixel_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);
void pe_luma_pixel_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);
// Each colour byte becomes the sum of its eight samples at radius r (the ring's sides and
// corners, each divided by 8 first; a distance that would leave the frame becomes 0 on that
// axis); r is size * (767 - s) / 767 (light) or size * s / 767 (dark). The fourth byte is kept.
void pe_luma_blur_luma(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);
void pe_luma_blur_rgb(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);
// The same two with their rows cut into bands by `bands` (null: one band).
void pe_luma_blur_luma_banded(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands);
void pe_luma_blur_rgb_banded(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size, PeRowBands bands);
// The forms the two above match byte for byte, which work out every pixel (the two above only
// those near a colour byte of 8 or more; the others keep their fourth byte and are 0).
void pe_luma_blur_luma_plain(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);
void pe_luma_blur_rgb_plain(uint32_t** frame, int32_t channel, uint8_t dark, uint8_t size);

// ---- zoom, median, pixel sort ----
// Enlarges the middle of src (margin n, held to screen_width / 2 - 5; the rectangle keeps the
// frame's aspect) over the whole of dst by Lanczos-3, the rectangle's edge pixels repeated
// beyond it, all four bytes. Given buffers; cannot fail.
void pe_zoom(uint32_t* dst, const uint32_t* src, int32_t n);
void pe_zoom_plain(uint32_t* dst, const uint32_t* src, int32_t n);  // its plain twin: taps built per call
// The zoom's bytes from floats, lround held to 0..255: wide, the AVX2 form where it is built.
void pe_zoom_to_bytes(const float* v, int32_t n, uint8_t* out, bool wide);
// Per byte, the median of a line of 2n + 1 pixels, along rows (direction 0) or down columns
// (1), over the region that leaves n columns (rows) on one side and n + 1 on the other, values
// beyond it counting as 0; the rest is mirrored in. The vertical form uses src's memory as
// work space. n below 1 or a region without pixels filters nothing.
void pe_median(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction);
// The same with the histograms' strips of eight lines cut into bands by `bands` (null: one).
void pe_median_banded(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction, PeRowBands bands);
// The same medians by the sorting networks and each line's own running histogram over a
// column-order copy (the form pe_median falls back to): the twin its tests and benchmarks hold
// it against.
void pe_median_plain(uint32_t* dst, uint32_t* src, int32_t n, int32_t direction);
// Sorts every row of the frame in place: 0/1 its pixels as signed 32-bit words ascending /
// descending; 2/3 each pixel's luminance put into its fourth byte first, then the row's bytes
// as one pool ascending / descending. Other types do nothing.
void pe_pixel_sort(uint32_t* frame, uint8_t type);
// dst index h * x + y takes src pixel (x, y); frame_from_columns is the inverse.
void frame_to_columns(uint32_t* dst, const uint32_t* src);
void frame_from_columns(uint32_t* dst, const uint32_t* src);

// ---- block swap (given buffers: the caller exchanges afterwards) ----
// Cuts the frame into blocks of size S (type 0 S x S, 1 S x 1, 2 1 x S; the last column or
// row partial when S does not divide the frame), swaps blocks with nearby ones in an order
// drawn from a generator restarted from `seed` on every call (so equal settings give equal
// pictures), and copies each source block to its place in dst. Partial blocks trade only
// along their own column or row. `table` holds at least one word per block (the channel's
// second frame serves). Returns the number of swaps drawn; sizes below 1 do nothing (0).
// direction: 0 any, 1 along rows, 2 down columns.
int32_t pe_block_swap(uint32_t* dst, const uint32_t* src, uint32_t* table, int32_t type, int32_t size,
                      int32_t amount, int32_t direction, int32_t seed);

// ---- emboss blur (usual form) ----
// Each colour byte of the pixels off the outer ring takes the ring mean (as the luma blur) at
// a radius from its left-right and up-down differences: b * |d| / 255 each (a falling
// difference one step less), halved and added. The outer ring takes the input's pixels; the
// fourth bytes inside it keep what the scratch frame held. size: b, its low byte.
void pe_emboss_blur(uint32_t** frame, int32_t channel, int32_t size);
// The same with its rows cut into bands by `bands` (null: one band).
void pe_emboss_blur_banded(uint32_t** frame, int32_t channel, int32_t size, PeRowBands bands);
void pe_emboss_blur_plain(uint32_t** frame, int32_t channel, int32_t size);  // its plain twin, a byte at a time

// ---- pixel interpolation (in place) ----
// A 4 x 4 grid of blocks over the frame, each of blue, green and red judged on its own: a
// block whose spread (max - min) is at most the threshold (level's low byte) is filled with
// its mean, else cut into four quadrants judged alike; blocks two pixels wide are filled when
// their spread is at most 64, else kept; one pixel wide, filled. Odd last columns and rows of
// a cut block, quadrants without pixels, and what lies beyond the grid are left as they were.
// The fourth byte is never touched.
void pe_pixelate_interpol(uint8_t* pixels, int32_t level);
// The same through pe_block_stats for every block; the form above matches it.
void pe_pixelate_interpol_plain(uint8_t* pixels, int32_t level);
// The rule for one block of one plane: origin is the plane's byte of its top-left pixel in a
// screen_width-wide frame.
void pe_block_stats(uint8_t* origin, int32_t w, int32_t h, uint8_t threshold);
// On frame_current: the odd columns of the even rows, then the odd rows, take the floored
// halves of their two neighbours added (blue, green, red; the fourth byte kept); the last odd
// column and row are not written.
void frame_interpolate_2x();

// ---- mosaics 8/16 interpolated and smooth (usual form) ----
// Four planes of 256 bytes (top-left, top-right, bottom-left, bottom-right): entry fy * 16 + fx
// of each is 255 * (its two factors in sixteenths, 16 - f or f) >> 8. Built at load.
constexpr int CORNER_WEIGHT_PLANE = 256;
extern uint8_t corner_weight_planes[4 * CORNER_WEIGHT_PLANE];
void resample_weights_planar_init();
// Every cell of 8 (16) pixels is a bilinear blend of four corner colours: the top-left pixels
// of the cell and of its right, lower and lower-right neighbours (interpol; samples past the
// right edge read on into the next row, past the bottom the spare row, the last of whose
// pixels stands in beyond it), or the means of the cell's four quadrants (smooth). Blue, green
// and red are written; the fourth byte keeps what the scratch frame held. Cells cut by the
// frame edge are clipped.
void pe_mosaic8_interpol(uint32_t** frame, int32_t channel);
void pe_mosaic8_smooth(uint32_t** frame, int32_t channel);
void pe_mosaic16_interpol(uint32_t** frame, int32_t channel);
void pe_mosaic16_smooth(uint32_t** frame, int32_t channel);

// ---- emboss ----
struct Picture;
// Brightness curves at the bright and the dark end; the mixer's brightness uses them too.
extern const uint8_t emboss_curve_bright[256];
extern const uint8_t emboss_curve_dark[256];
// The curve of a level 0..127: 0 the dark curve, 63 and 64 the identity, 127 the bright
// curve, moving toward either end in steps of 1/63 (truncated toward the identity).
void pe_level_curve(uint8_t* curve, int32_t level);
constexpr int EMBOSS_TABLE_SIDE = 512;  // a channel's light table: 512 x 512 bytes
// The light: 256 x 256 grey bytes, its middle (127, 127) the tone of flat areas.
extern Picture emboss_light_picture;
// Loads "velmora\\posteffects\\emboss_light.tga" once at load. 0 loaded; 1 when it is missing
// or not 8-bit 256 x 256 (logged), the light then flat grey 128.
int pe_emboss_light_load();
// The light through the curve of `level` (0 dark, 63 and 64 as it is, 127 bright) into the
// 256 x 256 block of `table` at row 128 + y, column 128 + x; nothing else of it is written.
void pe_emboss_curve_build(uint8_t* table, int32_t x, int32_t y, uint8_t level);
// In place on *frame: each colour byte's left-right and up-down differences pick a byte of
// `table` into the channel's scratch frame (which keeps that image), then that image is
// blended in at level * 255 / 127 (type 0), added (1) or taken away (2), saturating; other
// types leave the frame. The one-pixel border is refilled from the inside afterwards.
// Built for AVX2 and the baseline, picked at load; _plain is the four-pass form it matches.
void pe_emboss(uint32_t** frame, int32_t channel, const uint8_t* table, uint8_t type, int32_t level);
void pe_emboss_plain(uint32_t** frame, int32_t channel, const uint8_t* table, uint8_t type, int32_t level);
// The grey form over the first 640 x 480 pixels (640 a row) from the blue bytes; frames
// below 640 x 480 are refused.
void pe_emboss_grey(uint32_t** frame, int32_t channel, const uint8_t* table, uint8_t type);

// ---- arc painter ----
// mode 4: a walk segment (x0, y0)-(x1, y1); mode 1: a filled triangle; colour is r, g, b.
using GpfCallback = void (*)(int32_t mode, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2, int32_t y2,
                             const uint8_t* colour, int32_t alpha);
// Repaints src into dst as `steps` strokes from random seeds (the calling thread's crt_rand),
// each reaching out along arcs of radius start_dist..end_dist to pixels within `tolerance` of
// the seed's colour and drawing shape 0 line, 1 triangle (filled in render `context` when
// `fill`), 2 rectangle, 3 ring or 4 a walk of up to walk_steps segments. A stroke whose seed
// or colour check keeps failing gives up after a fixed number of tries, so frames without an
// acceptable seed return. `unused` is not read.
void pe_gpf_paint(uint32_t* dst, int32_t context, const uint32_t* src, int32_t steps, int32_t walk_steps,
                  int32_t shader, int32_t alfa, int32_t fill, int32_t start_dist, int32_t end_dist,
                  int32_t angle_start, int32_t angle_spread, int32_t arc_length, int32_t tolerance, int32_t unused,
                  int32_t fade, GpfCallback callback);
