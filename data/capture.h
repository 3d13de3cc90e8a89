// The capture layer: one live video device at a time (platform/capture_device.h), its format
// reported in the codes below, and the converters of its YUV frames into 32-bit pixels.
// Every delivered frame goes to engine_hooks.sources.capture_frame_receiver on the device's
// reader thread.
//
// Threads: capture_open and capture_close on the core thread; capture_frame_callback on the
// reader thread; the converters anywhere (the colour tables are constant).
#pragma once
#include <cstddef>
#include <cstdint>

enum CaptureFormatCode : int32_t {
    CAPFMT_UNKNOWN = -1,
    CAPFMT_RGB = 0,
    CAPFMT_YUY2 = 1,
    CAPFMT_I420 = 2,
    CAPFMT_UYVY = 3,
};

constexpr int CAPTURE_CONNECT_ATTEMPTS = 9;

// BT.601 studio-range factors in 16.16 fixed point, 256 entries indexed by the byte value.
extern const int32_t* const capture_luma;
extern const int32_t* const capture_red_v;
extern const int32_t* const capture_blue_u;
extern const int32_t* const capture_green_u;
extern const int32_t* const capture_green_v;
// Bytes for the sums -384 .. 639: 0 below 0, 255 above 255.
extern const uint8_t* const capture_clamp;

// The format code of a driver's compression field (0 RGB, FOURCCs "YUY2", "V422", "YUYI",
// "I420", "UYVY"); CAPFMT_UNKNOWN for anything else.
int32_t capture_format_code(uint32_t compression);
// "RGB", "YUY2", "I420", "UYVY"; null for CAPFMT_UNKNOWN.
const char* capture_format_name(int32_t code);
// The device index of each connect attempt: the first from "capture_device" (else
// "capture", 0..15, else 0), each later one the index modulo 8.
void capture_connect_indexes(int32_t first, int32_t out[CAPTURE_CONNECT_ATTEMPTS]);
// The first index from the configuration.
int32_t capture_driver_index();

// Opens the device and starts streaming: 1 when frames flow, 0 on failure (logged, except
// when only the start failed). The four outputs are filled once the format is known.
int capture_open(int32_t* width, int32_t* height, int32_t* bits, int32_t* format);
// Stops streaming (the reader thread is joined) and closes the device; nothing when closed.
void capture_close();
// Reader thread: hands one frame to the capture source's receiver.
int capture_frame_callback(const uint8_t* data, size_t length);

// Packed 4:2:2, rows of width x 2 bytes, top row first into top row first. `uyvy` 0 reads
// Y0 U Y1 V, any other value U Y0 V Y1. Whole pixel pairs only: an odd width leaves the last
// column as it was. The fourth byte of each pixel is kept.
void yuv422_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height, uint8_t uyvy);
// Planar I420 (Y, then U, then V of (width/2) x (height/2)), rows turned upside down. Whole
// 2 x 2 blocks only: an odd last column or row is left as it was. The fourth byte is kept.
void i420_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height);
