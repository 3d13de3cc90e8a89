// Live video input over FFmpeg's device layer: a camera /dev/videoN through the
// "video4linux2" input, or, when the run hook VELMORA_CAPTURE names a filter graph (tests
// only), that graph through the "lavfi" input in its place. A reader thread delivers every
// frame, whole, to the callback given at the start.
//
// Frames are handed over in the layout a capture driver delivers: packed 4:2:2 (YUY2 or
// UYVY) and planar I420 as they come (top row first), RGB as a bottom-up bitmap (16-bit
// 5-5-5, 24-bit, 32-bit). A device that offers none of these uncompressed layouts reports its
// codec's code and is started all the same; the caller decides what to make of it.
//
// Threads: open, start and close on one thread (the core thread); the callback runs on the
// device's reader thread until close has joined it.
#pragma once
#include <cstddef>
#include <cstdint>

struct CaptureDevice;

// What the device delivers. `compression` is 0 for RGB, else a FOURCC as a little-endian
// number of its four characters ("YUY2", "UYVY", "I420"), or the codec's tag for a
// compressed stream.
struct CaptureDeviceFormat {
    int32_t width = 0;
    int32_t height = 0;
    int32_t bits = 0;         // bits per pixel
    uint32_t compression = 0;
};

constexpr uint32_t capture_fourcc(char a, char b, char c, char d) {
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}

// Runs on the reader thread for each frame: its bytes and their count.
using CaptureFrameFn = void (*)(const uint8_t* data, size_t length, void* context);

// The graph of VELMORA_CAPTURE, null when the hook is unset or empty.
const char* capture_device_test_graph();

// Opens device `index` (/dev/video<index>), or the test graph when VELMORA_CAPTURE is set,
// and reads its format. Null on failure (no such device, nothing readable).
CaptureDevice* capture_device_open(int32_t index, CaptureDeviceFormat* format);
// Runs once on the reader thread when the input ends by itself (a graph that runs out, a
// device that goes away or fails), with what happened; never after a close asked it to stop.
using CaptureEndFn = void (*)(const char* why, void* context);

// Starts the reader thread; false when it could not start.
bool capture_device_start(CaptureDevice* device, CaptureFrameFn callback, void* context,
                          CaptureEndFn ended = nullptr);
// Stops and joins the reader thread, then closes the device. Null is ignored.
void capture_device_close(CaptureDevice* device);

// Devices open now (tests check that every open is closed).
int capture_device_open_count();
