// The OFFSET map list read from a pack: at most 32 records read, broken ones skipped without
// using up a map number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/engine.h"
#include "data/datapack.h"
#include "data/tga.h"
#include "posteffects/load.h"
#include "tests/data/datapack_fixture.h"
#include "tests/posteffects/pe_fixture.h"

namespace {
std::vector<uint8_t> grey_tga(uint8_t value) {
    const std::vector<uint8_t> pixels(size_t(screen_width) * size_t(screen_height), value);
    std::vector<uint8_t> out;
    EXPECT_TRUE(tga_encode(out, pixels.data(), screen_width, screen_height, 1));
    return out;
}
}  // namespace

TEST(PosteffectOffsetList, AtMostThirtyTwoRecordsAndBrokenOnesTakeNoNumber) {
    ASSERT_TRUE(pe_test_start(64, 48));
    TempFolder folder;
    WorkingFolder here{folder.path()};
    // Record k names x<k>.tga (grey k) and y<k>.tga; record 0's second picture is missing and
    // record 1's first is not 8-bit.
    std::string list;
    std::vector<DatapackInput> entries;
    for (int k = 0; k < 40; ++k) {
        list += "x" + std::to_string(k) + ".tga y" + std::to_string(k) + ".tga\r\n";
        const std::string dir = "velmora\\posteffects\\offset\\";
        if (k == 1) {
            const std::vector<uint32_t> colour(size_t(screen_width) * size_t(screen_height), 0xff102030u);
            std::vector<uint8_t> out;
            ASSERT_TRUE(tga_encode(out, colour.data(), screen_width, screen_height, 2));
            entries.push_back({dir + "x1.tga", out, false});
        } else {
            entries.push_back({dir + "x" + std::to_string(k) + ".tga", grey_tga(uint8_t(k)), false});
        }
        if (k != 0) entries.push_back({dir + "y" + std::to_string(k) + ".tga", grey_tga(uint8_t(255 - k)), false});
    }
    entries.push_back({"velmora\\posteffects\\offset\\list.txt", bytes_of(list), false});
    write_bytes(folder.file("velmora.dat"), build_pack(entries));
    ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);

    pe_offset_maps_load();
    // 32 records read, two of them broken: maps 0..29 are records 2..31.
    EXPECT_EQ(pe_offset_map_count, 30);
    for (int n = 0; n < pe_offset_map_count; ++n) {
        SCOPED_TRACE(n);
        ASSERT_NE(pe_offset_map_list[n].x.pixels, nullptr);
        EXPECT_EQ(pe_offset_map_list[n].x.pixels[0], n + 2);
        EXPECT_EQ(pe_offset_map_list[n].y.pixels[0], 255 - (n + 2));
        ASSERT_NE(pe_offset_map_list[n].table, nullptr);
    }
    EXPECT_TRUE(log_contains("offset map x1.tga is not an 8-bit picture"));
    EXPECT_FALSE(log_contains("offset map x0.tga is not an 8-bit picture")) << "x0's pair is missing, not wrong";

    // Loading again lets the earlier maps go (ASan's leak check holds it to that).
    pe_offset_maps_load();
    EXPECT_EQ(pe_offset_map_count, 30);
    datapack_close();
}
