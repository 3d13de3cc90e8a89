// AVI recordings: the header's numbers, the frame and index layout, and FFmpeg's tools as the
// reader that has to agree.
#include "data/avi_writer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/data/datapack_fixture.h"

namespace {

uint32_t u32_at(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

std::string tag_at(const std::vector<uint8_t>& b, size_t at) { return std::string(b.begin() + at, b.begin() + at + 4); }

// A frame of width x height 32-bit pixels with `pitch` bytes a row; every byte depends on
// frame, row, column and channel so that a misplaced byte shows.
std::vector<uint8_t> frame_pixels(int frame, int width, int height, int pitch) {
    std::vector<uint8_t> p(size_t(pitch) * height, 0xee);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            for (int c = 0; c < 4; ++c) p[size_t(y) * pitch + 4 * x + c] = uint8_t(frame * 31 + y * 7 + x * 3 + c * 85);
    return p;
}

// Runs a command and returns what it printed on stdout.
std::string run(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

}  // namespace

TEST(AviWriter, ThreeFramesOf320x200At25fpsGiveTheKnownNumbers) {
    TempFolder folder;
    const std::string path = folder.file("rec.avi");
    ASSERT_EQ(avi_write_open(path.c_str(), 320, 200, 25), 0);
    for (int f = 0; f < 3; ++f) {
        const std::vector<uint8_t> pixels = frame_pixels(f, 320, 200, 320 * 4);
        EXPECT_EQ(avi_write_frame(pixels.data(), 320 * 4), 192000);
    }
    ASSERT_EQ(avi_write_close(), 0);
    EXPECT_FALSE(avi_write_is_open());

    const std::vector<uint8_t> b = read_bytes(path);
    ASSERT_EQ(b.size(), 578120u + 8u);
    const struct {
        size_t at;
        uint32_t value;
    } fields[] = {
        {4, 578120},    {16, 192}, {28, 56},     {32, 40000},   {44, 0x810}, {48, 3},   {56, 1},
        {60, 192000},   {64, 320}, {68, 200},    {92, 116},     {104, 56},   {128, 40000}, {132, 1000000},
        {140, 3},       {144, 192000}, {148, 8500}, {160, 320 | 200u << 16}, {168, 40}, {172, 40}, {176, 320},
        {180, 200},     {184, 1 | 24u << 16}, {188, 0}, {192, 192000}, {216, 1816}, {2040, 576028},
    };
    for (const auto& f : fields) EXPECT_EQ(u32_at(b, f.at), f.value) << "offset " << f.at;
    const struct {
        size_t at;
        const char* tag;
    } tags[] = {{0, "RIFF"}, {8, "AVI "}, {12, "LIST"}, {20, "hdrl"}, {24, "avih"}, {88, "LIST"}, {96, "strl"},
                {100, "strh"}, {108, "vids"}, {112, "DIB "}, {164, "strf"}, {212, "JUNK"}, {2036, "LIST"},
                {2044, "movi"}, {2048, "00db"}};
    for (const auto& t : tags) EXPECT_EQ(tag_at(b, t.at), t.tag) << "offset " << t.at;

    // The header equals the one built for a finished 3-frame recording.
    std::vector<uint8_t> header(AVI_HEADER_SIZE);
    avi_header_fill(header.data(), 320, 200, 25, 3);
    EXPECT_TRUE(std::equal(header.begin(), header.end(), b.begin()));

    // Index: "idx1", 48, then per frame "00db", key frame, offset from "movi", size.
    const size_t idx = 2048 + 3 * (192000 + 8);
    EXPECT_EQ(tag_at(b, idx), "idx1");
    EXPECT_EQ(u32_at(b, idx + 4), 48u);
    for (uint32_t i = 0; i < 3; ++i) {
        const size_t e = idx + 8 + 16 * i;
        EXPECT_EQ(tag_at(b, e), "00db");
        EXPECT_EQ(u32_at(b, e + 4), 0x10u);
        EXPECT_EQ(u32_at(b, e + 8), 4 + i * 192008);
        EXPECT_EQ(u32_at(b, e + 12), 192000u);
    }
    EXPECT_EQ(u32_at(b, idx + 8 + 16 + 8), 192012u);

    // Frame 1's first stored row is the bottom row of the picture, blue, green, red.
    const std::vector<uint8_t> second = frame_pixels(1, 320, 200, 320 * 4);
    const size_t chunk = 2048 + 192008;
    EXPECT_EQ(tag_at(b, chunk), "00db");
    EXPECT_EQ(u32_at(b, chunk + 4), 192000u);
    for (int x : {0, 1, 319})
        for (int c = 0; c < 3; ++c) EXPECT_EQ(b[chunk + 8 + 3 * x + c], second[199 * 320 * 4 + 4 * x + c]);
}

TEST(AviWriter, FfmpegDecodesTheFramesWeWrote) {
    // Widths whose rows are not a multiple of four bytes are padded as readers expect; a pitch
    // beyond the row skips the extra source bytes.
    const struct {
        int width, height, pitch, fps;
        const char* rate;
    } cases[] = {{320, 200, 320 * 4, 25, "25/1"}, {6, 3, 6 * 4 + 8, 30, "1000000/33333"}, {5, 4, 5 * 4, 0, "1/1"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        TempFolder folder;
        const std::string path = folder.file("clip.avi");
        ASSERT_EQ(avi_write_open(path.c_str(), c.width, c.height, c.fps), 0);
        std::vector<uint8_t> expected;  // top-down BGR, as ffmpeg hands out bgr24
        for (int f = 0; f < 3; ++f) {
            const std::vector<uint8_t> pixels = frame_pixels(f, c.width, c.height, c.pitch);
            ASSERT_GT(avi_write_frame(pixels.data(), c.pitch), 0);
            for (int y = 0; y < c.height; ++y)
                for (int x = 0; x < c.width; ++x)
                    for (int ch = 0; ch < 3; ++ch) expected.push_back(pixels[size_t(y) * c.pitch + 4 * x + ch]);
        }
        ASSERT_EQ(avi_write_close(), 0);

        const std::string probe = run("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                                      "stream=codec_name,width,height,r_frame_rate,nb_read_frames -of default=nw=1 '" +
                                      path + "'");
        EXPECT_NE(probe.find("codec_name=rawvideo"), std::string::npos) << probe;
        EXPECT_NE(probe.find("width=" + std::to_string(c.width) + "\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find("height=" + std::to_string(c.height) + "\n"), std::string::npos) << probe;
        EXPECT_NE(probe.find(std::string("r_frame_rate=") + c.rate), std::string::npos) << probe;
        EXPECT_NE(probe.find("nb_read_frames=3"), std::string::npos) << probe;

        const std::string raw = run("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt bgr24 -");
        ASSERT_EQ(raw.size(), expected.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), reinterpret_cast<const uint8_t*>(raw.data())));
    }
}

TEST(AviWriter, EmptyRecordingAndMisuse) {
    TempFolder folder;
    const std::string path = folder.file("empty.avi");
    const uint8_t pixel[4] = {};
    EXPECT_EQ(avi_write_frame(pixel, 4), -1);  // nothing open
    EXPECT_EQ(avi_write_close(), -1);
    EXPECT_EQ(avi_write_open(folder.file("no/such/folder.avi").c_str(), 4, 4, 25), -1);
    for (const auto& size : {std::pair{0, 4}, std::pair{4, 0}, std::pair{-4, 4}, std::pair{40000, 4}})
        EXPECT_EQ(avi_write_open(path.c_str(), size.first, size.second, 25), -1) << size.first << "x" << size.second;

    ASSERT_EQ(avi_write_open(path.c_str(), 4, 4, 25), 0);
    EXPECT_EQ(avi_write_open(folder.file("second.avi").c_str(), 4, 4, 25), -1);  // one at a time
    ASSERT_EQ(avi_write_close(), 0);

    const std::vector<uint8_t> b = read_bytes(path);
    ASSERT_EQ(b.size(), 2048u + 8u);
    EXPECT_EQ(u32_at(b, 4), 2048u);
    EXPECT_EQ(u32_at(b, 48), 0u);
    EXPECT_EQ(u32_at(b, 140), 0u);
    EXPECT_EQ(u32_at(b, 2040), 4u);
    EXPECT_EQ(tag_at(b, 2048), "idx1");
    EXPECT_EQ(u32_at(b, 2052), 0u);
}
