// The particle data files: the Voronoi map's header and size checks, the curl field's
// missing and short files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <fstream>

#include "show/scene/scene.h"

namespace {
// Lays out a map file: width, height, then floats rising in steps of 1000. The number of values is
// given apart from the sizes, so a case can hold fewer or more than w x h.
std::vector<uint8_t> voronoi_bytes(int32_t w, int32_t h, size_t values) {
    std::vector<uint8_t> bytes(8 + values * 4);
    std::memcpy(bytes.data(), &w, 4);
    std::memcpy(bytes.data() + 4, &h, 4);
    for (size_t i = 0; i < values; ++i) {
        const float v = static_cast<float>(i) * 1000.0f;
        std::memcpy(bytes.data() + 8 + i * 4, &v, 4);
    }
    return bytes;
}
}  // namespace

TEST(VoronoiMap, SizesAndValues) {
    // In the overflow case 65536 * 65536 * 4 is 2^34, which is 0 in 32 bits, so a size check done
    // in 32 bits would accept the 16 bytes of values. Its limit of 1 << 30 keeps the side check
    // from refusing the map first.
    struct Case {
        int32_t w, h;
        size_t values;
        int32_t max_side;
        bool ok;
    } cases[] = {
        {3, 2, 6, 1024, true},          {3, 2, 7, 1024, true},    // extra bytes are ignored
        {3, 2, 5, 1024, false},                                   // past the file's end
        {0, 2, 0, 1024, false},         {2, -1, 0, 1024, false},  // zero and negative sizes
        {2048, 1, 2048, 1024, false},                             // beyond the texture size
        {65536, 65536, 4, 1 << 30, false},                        // w x h x 4 would overflow 32 bits
        {1, 1, 1, 1, true},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> bytes = voronoi_bytes(c.w, c.h, c.values);
        VoronoiMap map;
        EXPECT_EQ(voronoi_map_parse(bytes.data(), bytes.size(), c.max_side, map), c.ok) << c.w << "x" << c.h;
        if (c.ok) {
            ASSERT_EQ(map.width, c.w);
            ASSERT_EQ(map.height, c.h);
            // Parsing scales each value by 0.0001: the fourth is stored as 3000 and read as 0.3.
            for (size_t i = 0; i < map.values.size(); ++i)
                EXPECT_FLOAT_EQ(map.values[i], static_cast<float>(i) * 1000.0f * 0.0001f);
        } else {
            // A refused file leaves a map of one zero value, so width, height and values still
            // agree.
            EXPECT_EQ(map.width, 1);
            EXPECT_EQ(map.height, 1);
            EXPECT_EQ(map.values, std::vector<float>{0.0f});
        }
    }
    VoronoiMap map;
    EXPECT_FALSE(voronoi_map_parse(nullptr, 0, 1024, map));
    EXPECT_FALSE(voronoi_map_read("/nonexistent/voronoimap.bin", 1024, map));
    EXPECT_EQ(map.values.size(), 1u);
}

TEST(CurlField, MissingAndShortFilesGiveZeros) {
    // Even without a file the field has its full length, so a caller can index it without asking
    // whether the read worked.
    EXPECT_EQ(curl_field_read("/nonexistent/velocity.dat"), std::vector<float>(CURL_FLOATS, 0.0f));
    char path[] = "/tmp/curl_shortXXXXXX";
    // mkstemp writes the final name into the array, which is why path is not a constant string.
    const int fd = mkstemp(path);
    const float head[3] = {1.5f, -2.0f, 0.25f};
    ASSERT_EQ(write(fd, head, sizeof head), static_cast<ssize_t>(sizeof head));
    ASSERT_EQ(write(fd, head, 2), 2);  // half a float: read as zero, not as part of a value
    close(fd);
    const std::vector<float> field = curl_field_read(path);
    unlink(path);
    // The file holds 14 bytes: three floats and two stray bytes, which fall in field[3]. The size
    // is asserted first because the lines below index the field.
    ASSERT_EQ(field.size(), CURL_FLOATS);
    EXPECT_EQ(field[0], 1.5f);
    EXPECT_EQ(field[2], 0.25f);
    EXPECT_EQ(field[3], 0.0f);
    EXPECT_EQ(field.back(), 0.0f);
}

TEST(CurlField, ShippedFileIsTheFullFieldAndNotStill) {
    const std::string path = std::string(VELMORA_BINARY_DIR) + "/run/shaders/velocity.dat";
    // Opened at the end, so tellg gives the file's size.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(in);
    EXPECT_EQ(static_cast<size_t>(in.tellg()), CURL_BYTES);
    const std::vector<float> field = curl_field_read(path.c_str());
    double energy = 0;
    // Squares are summed because positive and negative velocities could cancel out. Every 997th
    // value is enough to tell a moving field from zeros.
    for (size_t i = 0; i < field.size(); i += 997) energy += field[i] * field[i];
    EXPECT_GT(energy, 1.0);
    VoronoiMap map;
    EXPECT_TRUE(voronoi_map_read((std::string(VELMORA_BINARY_DIR) + "/run/shaders/voronoimap.bin").c_str(), 1024, map));
    EXPECT_EQ(map.width, 1024);
    EXPECT_EQ(map.height, 1024);
}
