// The capture layer without a device: the YUV converters' colours, byte orders, row orders
// and odd sizes; the format codes and their log names; the connect attempts' indexes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/ini.h"
#include "core/log.h"
#include "data/capture.h"
#include "platform/capture_device.h"

namespace {
struct Bgr {
    int b, g, r;
};
Bgr bgr(uint32_t p) { return {int(p & 255), int(p >> 8 & 255), int(p >> 16 & 255)}; }

bool log_has(const std::string& text) {
    for (const std::string& line : log_recent_text(32))
        if (line.find(text) != std::string::npos) return true;
    return false;
}

TEST(CaptureConvert, Yuy2GroupsGiveTheStudioRangeColours) {
    struct Case {
        uint8_t y0, u, y1, v;
        Bgr first, second;
    } cases[] = {
        // 235 is just short of white; 16 is black.
        {235, 128, 16, 128, {254, 254, 254}, {0, 0, 0}},
        {128, 128, 128, 128, {130, 130, 130}, {130, 130, 130}},
        {81, 90, 81, 240, {0, 0, 254}, {0, 0, 254}},
        // Blue past 255 and below 0 is clamped.
        {255, 255, 0, 0, {255, 255, 73}, {237, 35, 0}},
    };
    for (const Case& c : cases) {
        const uint8_t src[4] = {c.y0, c.u, c.y1, c.v};
        uint32_t dst[2] = {0xAA000000u, 0x55000000u};
        yuv422_to_rgb32(src, dst, 2, 1, 0);
        SCOPED_TRACE(std::to_string(c.y0) + "," + std::to_string(c.u) + "," + std::to_string(c.y1) + "," + std::to_string(c.v));
        EXPECT_EQ(bgr(dst[0]).b, c.first.b);
        EXPECT_EQ(bgr(dst[0]).g, c.first.g);
        EXPECT_EQ(bgr(dst[0]).r, c.first.r);
        EXPECT_EQ(bgr(dst[1]).b, c.second.b);
        EXPECT_EQ(bgr(dst[1]).g, c.second.g);
        EXPECT_EQ(bgr(dst[1]).r, c.second.r);
        EXPECT_EQ(dst[0] >> 24, 0xAAu) << "the fourth byte is the destination's own";
        EXPECT_EQ(dst[1] >> 24, 0x55u);
    }
    // The extremes of blue before the clamp.
    EXPECT_EQ((capture_luma[255] + capture_blue_u[255]) >> 16, 534);
    EXPECT_EQ((capture_luma[0] + capture_blue_u[0]) >> 16, -277);
    EXPECT_EQ(capture_clamp[534], 255);
    EXPECT_EQ(capture_clamp[-277], 0);
    EXPECT_EQ(capture_clamp[-384], 0);
    EXPECT_EQ(capture_clamp[639], 255);
    EXPECT_EQ(capture_clamp[77], 77);
}

TEST(CaptureConvert, UyvyWithTheFlagEqualsYuy2WithoutAndOddSizesConvertWholePairs) {
    for (int32_t width : {6, 7}) {
        const int32_t height = 3;
        std::vector<uint8_t> yuy2(size_t(width) * height * 2), uyvy(yuy2.size());
        uint32_t seed = 12345;
        for (uint8_t& b : yuy2) b = uint8_t((seed = seed * 1103515245u + 12345u) >> 16);
        for (size_t i = 0; i + 3 < yuy2.size(); i += 4) {
            uyvy[i] = yuy2[i + 1], uyvy[i + 1] = yuy2[i], uyvy[i + 2] = yuy2[i + 3], uyvy[i + 3] = yuy2[i + 2];
        }
        // An odd width: the last source group of a row is half a group; copy it as it is.
        for (size_t i = yuy2.size() / 4 * 4; i < yuy2.size(); ++i) uyvy[i] = yuy2[i];
        std::vector<uint32_t> a(size_t(width) * height, 0x01020304u), b(a);
        yuv422_to_rgb32(yuy2.data(), a.data(), width, height, 0);
        yuv422_to_rgb32(uyvy.data(), b.data(), width, height, 1);
        SCOPED_TRACE("width " + std::to_string(width));
        if (width % 2 == 0) { EXPECT_EQ(a, b); }
        // Whole pairs only: with an odd width the last column of every row stays as it was.
        for (int32_t y = 0; y < height; ++y) {
            if (width % 2) { EXPECT_EQ(a[size_t(y) * width + width - 1], 0x01020304u) << "row " << y; }
            EXPECT_NE(a[size_t(y) * width], 0x01020304u) << "row " << y;
        }
    }
}

TEST(CaptureConvert, I420TurnsRowsUpsideDownWhileYuy2KeepsThem) {
    // A 4 x 4 frame whose top luma row is white and the rest black; neutral chroma.
    constexpr int32_t W = 4, H = 4;
    std::vector<uint8_t> i420(W * H + 2 * (W / 2) * (H / 2), 128);
    std::vector<uint8_t> yuy2(W * H * 2, 128);
    for (int32_t y = 0; y < H; ++y)
        for (int32_t x = 0; x < W; ++x) {
            const uint8_t luma = y == 0 ? 235 : 16;
            i420[size_t(y) * W + x] = luma;
            yuy2[(size_t(y) * W + x) * 2] = luma;
        }
    std::vector<uint32_t> from_i420(W * H), from_yuy2(W * H);
    i420_to_rgb32(i420.data(), from_i420.data(), W, H);
    yuv422_to_rgb32(yuy2.data(), from_yuy2.data(), W, H, 0);
    for (int32_t x = 0; x < W; ++x) {
        EXPECT_EQ(from_i420[size_t(H - 1) * W + x] & 0xFFFFFF, 0xFEFEFEu) << "I420's top row lands at the bottom";
        EXPECT_EQ(from_i420[x] & 0xFFFFFF, 0u);
        EXPECT_EQ(from_yuy2[x] & 0xFFFFFF, 0xFEFEFEu) << "YUY2's top row stays on top";
        EXPECT_EQ(from_yuy2[size_t(H - 1) * W + x] & 0xFFFFFF, 0u);
    }
    // Each 2 x 2 block shares one U and V: red chroma on the second block only.
    std::vector<uint8_t> tinted = i420;
    tinted[W * H + (W / 2) * (H / 2) + 1] = 240;  // V of the top right block
    std::vector<uint32_t> t(W * H);
    i420_to_rgb32(tinted.data(), t.data(), W, H);
    // Dest rows 3 and 2 hold source rows 0 (white) and 1 (black) of the tinted block.
    EXPECT_EQ(bgr(t[size_t(H - 1) * W + 3]).r, 255);
    EXPECT_EQ(bgr(t[size_t(H - 2) * W + 2]).r, 178);
    EXPECT_EQ(bgr(t[size_t(H - 2) * W + 2]).b, 0);
    EXPECT_EQ(bgr(t[size_t(H - 2) * W + 1]).r, 0) << "the left block keeps its own chroma";
    EXPECT_EQ(bgr(t[size_t(H - 3) * W + 3]).r, 0) << "the lower row pair keeps its own chroma";

    // Odd sizes: whole 2 x 2 blocks only; the odd last column and the row the odd last
    // source row would fill (the first stored one) stay as they were.
    constexpr int32_t OW = 5, OH = 3;
    std::vector<uint8_t> odd(OW * OH + 2 * (OW / 2) * (OH / 2), 128);
    std::vector<uint32_t> out(OW * OH, 0x07070707u);
    i420_to_rgb32(odd.data(), out.data(), OW, OH);
    for (int32_t x = 0; x < OW; ++x) EXPECT_EQ(out[x], 0x07070707u) << "column " << x;
    for (int32_t y = 1; y < OH; ++y) {
        EXPECT_EQ(out[size_t(y) * OW + OW - 1], 0x07070707u);
        EXPECT_EQ(out[size_t(y) * OW] & 0xFFFFFF, 0x828282u);
    }
}

TEST(CaptureConvert, FormatCodesAndTheirLogNames) {
    struct Case {
        uint32_t compression;
        int32_t code;
        const char* name;
    } cases[] = {
        {0, CAPFMT_RGB, "RGB"},
        {capture_fourcc('Y', 'U', 'Y', '2'), CAPFMT_YUY2, "YUY2"},
        {capture_fourcc('V', '4', '2', '2'), CAPFMT_YUY2, "YUY2"},
        {capture_fourcc('Y', 'U', 'Y', 'I'), CAPFMT_YUY2, "YUY2"},
        {capture_fourcc('I', '4', '2', '0'), CAPFMT_I420, "I420"},
        {capture_fourcc('U', 'Y', 'V', 'Y'), CAPFMT_UYVY, "UYVY"},
        {capture_fourcc('M', 'J', 'P', 'G'), CAPFMT_UNKNOWN, nullptr},
        {capture_fourcc('2', 'Y', 'U', 'Y'), CAPFMT_UNKNOWN, nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(capture_format_code(c.compression), c.code) << std::hex << c.compression;
        const char* name = capture_format_name(capture_format_code(c.compression));
        if (c.name)
            EXPECT_STREQ(name, c.name);
        else
            EXPECT_EQ(name, nullptr);
    }
    EXPECT_EQ(capture_fourcc('Y', 'U', 'Y', '2'), 0x32595559u) << "first character in the low byte";
}

TEST(CaptureConvert, ConnectAttemptsFollowTheConfiguredIndexThenModuloEight) {
    unsetenv("VELMORA_CAPTURE");
    struct Case {
        std::vector<std::string> lines;
        int32_t first, rest;
    } cases[] = {
        {{}, 0, 0},
        {{"capture_device=12"}, 12, 4},
        {{"capture=5"}, 5, 5},
        {{"capture_device=99"}, 15, 7},
        {{"capture_device=-3"}, 0, 0},
        {{"capture=9", "capture_device=3"}, 3, 3},
        {{"capture_device="}, 0, 0},
    };
    for (const Case& c : cases) {
        ini_clear_for_test();
        for (const std::string& line : c.lines) ini_add_line(line.c_str());
        int32_t indexes[CAPTURE_CONNECT_ATTEMPTS];
        capture_connect_indexes(capture_driver_index(), indexes);
        SCOPED_TRACE(c.lines.empty() ? std::string("none") : c.lines[0]);
        EXPECT_EQ(indexes[0], c.first);
        for (int k = 1; k < CAPTURE_CONNECT_ATTEMPTS; ++k) EXPECT_EQ(indexes[k], c.rest) << "attempt " << k;
    }
    // With no camera here, every attempt fails; "capture_nodialogs" changes nothing.
    ini_clear_for_test();
    ini_add_line("capture_device=12");
    ini_add_line("capture_nodialogs");
    int32_t w = -1, h = -1, bits = -1, format = -9;
    EXPECT_EQ(capture_open(&w, &h, &bits, &format), 0);
    EXPECT_TRUE(log_has("error driver connect"));
    EXPECT_EQ(format, -9) << "no format is reported without a device";
    EXPECT_EQ(capture_device_open_count(), 0);
    capture_close();
    ini_clear_for_test();
}
}  // namespace
