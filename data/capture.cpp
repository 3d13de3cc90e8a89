// The capture layer over platform/capture_device.h, and the YUV converters.
#include "data/capture.h"

#include <array>
#include <cstdio>

#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "platform/capture_device.h"

namespace {
constexpr std::array<int32_t, 256> factor_table(int32_t factor, int32_t zero) {
    std::array<int32_t, 256> t{};
    for (int32_t i = 0; i < 256; ++i) t[size_t(i)] = factor * (i - zero);
    return t;
}
constexpr auto luma = factor_table(76309, 16);
constexpr auto red_v = factor_table(104597, 128);
constexpr auto blue_u = factor_table(132201, 128);
constexpr auto green_u = factor_table(25675, 128);
constexpr auto green_v = factor_table(53279, 128);

constexpr int32_t CLAMP_LOW = -384, CLAMP_HIGH = 639;
constexpr std::array<uint8_t, CLAMP_HIGH - CLAMP_LOW + 1> clamp_bytes = [] {
    std::array<uint8_t, CLAMP_HIGH - CLAMP_LOW + 1> t{};
    for (int32_t i = CLAMP_LOW; i <= CLAMP_HIGH; ++i) t[size_t(i - CLAMP_LOW)] = uint8_t(i < 0 ? 0 : i > 255 ? 255 : i);
    return t;
}();
// Every sum the factors can make lies inside the table.
static_assert((luma[255] + blue_u[255]) >> 16 <= CLAMP_HIGH && (luma[0] + blue_u[0]) >> 16 >= CLAMP_LOW);
static_assert((luma[255] - green_u[0] - green_v[0]) >> 16 <= CLAMP_HIGH);
static_assert((luma[0] - green_u[255] - green_v[255]) >> 16 >= CLAMP_LOW);

CaptureDevice* open_device = nullptr;  // core thread

// Blue, green and red of one pixel into its first three bytes.
inline void put_pixel(uint8_t* out, int32_t y, int32_t u, int32_t v) {
    const int32_t l = luma[size_t(y)];
    out[0] = capture_clamp[(l + blue_u[size_t(u)]) >> 16];
    out[1] = capture_clamp[(l - green_u[size_t(u)] - green_v[size_t(v)]) >> 16];
    out[2] = capture_clamp[(l + red_v[size_t(v)]) >> 16];
}

void frame_arrived(const uint8_t* data, size_t length, void*) { capture_frame_callback(data, length); }

// The reader thread stops once, so this is said once a start; the slot goes on showing what
// it shows without new frames.
void stream_ended(const char* why, void*) { log_printf("capture stopped: %s; no more frames come", why); }
}  // namespace

const int32_t* const capture_luma = luma.data();
const int32_t* const capture_red_v = red_v.data();
const int32_t* const capture_blue_u = blue_u.data();
const int32_t* const capture_green_u = green_u.data();
const int32_t* const capture_green_v = green_v.data();
const uint8_t* const capture_clamp = clamp_bytes.data() - CLAMP_LOW;

int32_t capture_format_code(uint32_t compression) {
    if (compression == 0) return CAPFMT_RGB;
    if (compression == capture_fourcc('Y', 'U', 'Y', '2') || compression == capture_fourcc('V', '4', '2', '2') ||
        compression == capture_fourcc('Y', 'U', 'Y', 'I'))
        return CAPFMT_YUY2;
    if (compression == capture_fourcc('I', '4', '2', '0')) return CAPFMT_I420;
    if (compression == capture_fourcc('U', 'Y', 'V', 'Y')) return CAPFMT_UYVY;
    return CAPFMT_UNKNOWN;
}

const char* capture_format_name(int32_t code) {
    switch (code) {
        case CAPFMT_RGB: return "RGB";
        case CAPFMT_YUY2: return "YUY2";
        case CAPFMT_I420: return "I420";
        case CAPFMT_UYVY: return "UYVY";
        default: return nullptr;
    }
}

void capture_connect_indexes(int32_t first, int32_t out[CAPTURE_CONNECT_ATTEMPTS]) {
    int32_t index = first;
    for (int k = 0; k < CAPTURE_CONNECT_ATTEMPTS; ++k) {
        out[k] = index;
        index %= 8;
    }
}

int32_t capture_driver_index() {
    if (ini_has_value("capture_device")) return ini_get_int_clamped("capture_device", 0, 15);
    if (ini_has_value("capture")) return ini_get_int_clamped("capture", 0, 15);
    return 0;
}

int capture_open(int32_t* width, int32_t* height, int32_t* bits, int32_t* format) {
    // One device at a time: a second open takes the place of the first.
    capture_close();
    // The driver's dialogs have no counterpart here: "capture_nodialogs" changes nothing.
    int32_t indexes[CAPTURE_CONNECT_ATTEMPTS];
    capture_connect_indexes(capture_driver_index(), indexes);
    CaptureDeviceFormat f{};
    CaptureDevice* device = nullptr;
    for (int32_t index : indexes)
        if ((device = capture_device_open(index, &f))) break;
    if (!device) {
        log_line("error driver connect");
        return 0;
    }
    open_device = device;
    const int32_t code = capture_format_code(f.compression);
    if (width) *width = f.width;
    if (height) *height = f.height;
    if (bits) *bits = f.bits;
    if (format) *format = code;
    if (const char* name = capture_format_name(code))
        log_printf("capture format %s (%d bits)", name, f.bits);
    else
        log_printf("capture unknown format %x (%d bits)", f.compression, f.bits);
    if (!capture_device_start(device, frame_arrived, nullptr, stream_ended)) return 0;
    return 1;
}

void capture_close() {
    if (!open_device) return;
    capture_device_close(open_device);
    open_device = nullptr;
}

int capture_frame_callback(const uint8_t* data, size_t length) {
    engine_hooks.sources.capture_frame_receiver(data, length);
    return 1;
}

void yuv422_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height, uint8_t uyvy) {
    if (!src || !dst || width < 2 || height < 1) return;
    const int32_t pairs = width / 2;
    // Byte positions of Y0, U, Y1, V in a group of four.
    const int y0 = uyvy ? 1 : 0, u = uyvy ? 0 : 1, y1 = uyvy ? 3 : 2, v = uyvy ? 2 : 3;
    for (int32_t r = 0; r < height; ++r) {
        const uint8_t* in = src + size_t(r) * size_t(width) * 2;
        uint8_t* out = reinterpret_cast<uint8_t*>(dst + size_t(r) * size_t(width));
        for (int32_t k = 0; k < pairs; ++k, in += 4, out += 8) {
            put_pixel(out, in[y0], in[u], in[v]);
            put_pixel(out + 4, in[y1], in[u], in[v]);
        }
    }
}

void i420_to_rgb32(const uint8_t* src, uint32_t* dst, int32_t width, int32_t height) {
    if (!src || !dst || width < 2 || height < 2) return;
    const size_t w = size_t(width), cw = size_t(width / 2);
    const uint8_t* plane_u = src + w * size_t(height);
    const uint8_t* plane_v = plane_u + cw * size_t(height / 2);
    for (int32_t pair = 0; pair < height / 2; ++pair) {
        const int32_t r = 2 * pair;
        const uint8_t* luma0 = src + size_t(r) * w;
        const uint8_t* luma1 = luma0 + w;
        uint8_t* out0 = reinterpret_cast<uint8_t*>(dst + size_t(height - 1 - r) * w);
        uint8_t* out1 = reinterpret_cast<uint8_t*>(dst + size_t(height - 2 - r) * w);
        const uint8_t* us = plane_u + size_t(pair) * cw;
        const uint8_t* vs = plane_v + size_t(pair) * cw;
        for (size_t k = 0; k < cw; ++k) {
            const int32_t cu = us[k], cv = vs[k];
            put_pixel(out0 + 8 * k, luma0[2 * k], cu, cv);
            put_pixel(out0 + 8 * k + 4, luma0[2 * k + 1], cu, cv);
            put_pixel(out1 + 8 * k, luma1[2 * k], cu, cv);
            put_pixel(out1 + 8 * k + 4, luma1[2 * k + 1], cu, cv);
        }
    }
}
