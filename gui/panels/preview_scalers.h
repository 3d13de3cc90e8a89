// Preview frame scalers: a frame of 32-bit pixels into a small preview inside a destination
// surface with its own row pitch (bytes, a multiple of 4).
//
// Fixed scalers have their source size built in (rows width pixels apart); in a 4:3 box a
// 16:9 frame sits between black bands. The general ones read a screen_width x screen_height
// frame with 8.8 fixed-point steps. All are pure: source, destination and sizes in, pixels out.
#pragma once
#include <cstdint>

using PreviewScaler = void (*)(const uint32_t* src, uint32_t* dst, int32_t pitch);

// Point sampling, two pixels at a time, into 320 x 240.
void preview_320_from_640x480(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_320_from_800x600(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_320_from_1280x720(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_320_from_1920x1080(const uint32_t* src, uint32_t* dst, int32_t pitch);
// Averages of 2 x 2 source pixels, per byte: (a + b + c + d) >> 2.
void preview_320_from_640x480_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_320_from_800x600_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_320_from_1280x720_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_320_from_1920x1080_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_160_from_640x480_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_160_from_800x600_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_160_from_1280x720_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_160_from_1920x1080_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_640_from_1280x720_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);
void preview_640_from_1920x1080_smooth(const uint32_t* src, uint32_t* dst, int32_t pitch);

// General point sampling of the screen-sized frame (screen_width, screen_height).
void preview_640_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch);
// w x h from the source rows y0..y1 (inclusive); nothing is drawn for rows outside the frame.
void preview_band_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h,
                              int32_t y0, int32_t y1);
// A 1024 x 768 box, the picture between equal black bands.
void preview_1024_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch);
// The frame fitted into w x h keeping its aspect; what the picture leaves is cleared.
void preview_fit_from_screen(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h);
// min(h, w / 1.3333334) rows of w pixels from a source whose rows are 1024 pixels apart.
void preview_fit43_from_1024(const uint32_t* src, uint32_t* dst, int32_t pitch, int32_t w, int32_t h);
// 767 rows of 1024 bilinear pixels (blue, green, red; the fourth byte kept) from a source whose
// rows are 640 pixels apart; it reads one pixel past the last row, so the source needs the
// engine frame's spare row. Needs resample_weights_planar_init first.
void preview_1024_bilinear_from_640(const uint32_t* src, uint32_t* dst, int32_t pitch);

// The 640 x 480 preview of the GUI: the fixed smooth scaler for 1280 x 720 and 1920 x 1080
// screens, the general one for every other size.
void preview_640_for_screen(const uint32_t* src, uint32_t* dst, int32_t pitch);
