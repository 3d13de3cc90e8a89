// The shipped launch-pad content in the run folder: with "launchpad_load_states" the state
// scripts of the show's disk state folder take records cells, each with its thumbnail, beside
// the list's own records.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "control/commands.h"
#include "control/launcher/launchpad.h"
#include "core/ini.h"
#include "data/datapack.h"

namespace {
std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The page, row and column of the records cell that holds `name`, or -1.
int find_cell(const std::string& name, int& p, int& r, int& c) {
    for (p = 4; p <= 6; ++p)
        for (r = 0; r < LAUNCHPAD_SIZE; ++r)
            for (c = 0; c < LAUNCHPAD_SIZE; ++c) {
                const std::string& cell_name = launchpad_cell_names[p][r][c];
                if (cell_name.size() >= name.size() && cell_name.compare(cell_name.size() - name.size(), name.size(), name) == 0)
                    return 0;
            }
    return -1;
}
}  // namespace

TEST(LauncherContent, ShippedStateScriptsTakeRecordsCellsWithTheirThumbnails) {
    const std::string run = std::string(VELMORA_BINARY_DIR) + "/run";
    const std::filesystem::path previous = std::filesystem::current_path();
    ASSERT_EQ(chdir(run.c_str()), 0) << "build the run folder first";
    datapack_close();
    ASSERT_EQ(datapack_open_paths(nullptr, "velmora.dat"), 0);
    ini_clear_for_test();
    ini_add_line("state_dir=state.tesbrak\\");  // the built-in configuration's state folder
    ini_add_line("launchpad_load_states=1");
    engine_folders.state_dir = ini_get_str("state_dir");
    launchpad_reset();
    launchpad_init();

    // The list's own records keep the first cells.
    EXPECT_EQ(launchpad_cell_names[4][0][0], "velmora\\launcher\\records\\flash.crs");
    struct {
        const char* name;
        uint8_t blue, green, red;  // the thumbnail's inner colour
    } const cases[] = {
        {"lp_flash.crs", 240, 240, 240},
        {"lp_gray.crs", 128, 128, 128},
        {"lp_hue.crs", 40, 200, 60},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        int p = 0, r = 0, c = 0;
        ASSERT_EQ(find_cell(k.name, p, r, c), 0);
        ASSERT_TRUE(launchpad_cells[p][r][c].text.has_value());
        EXPECT_EQ(*launchpad_cells[p][r][c].text, read_file(run + "/dat/state.tesbrak/" + k.name));
        const Picture& thumb = launchpad_cell_thumbs[p][r][c];
        ASSERT_NE(thumb.pixels, nullptr);
        EXPECT_EQ(thumb.width, 40);
        EXPECT_EQ(thumb.height, 40);
        const uint8_t* centre = thumb.pixels + (size_t(20) * 40 + 20) * 4;
        EXPECT_EQ(centre[0], k.blue);
        EXPECT_EQ(centre[1], k.green);
        EXPECT_EQ(centre[2], k.red);
    }
    ini_clear_for_test();
    datapack_close();
    launchpad_reset();
    std::filesystem::current_path(previous);
}
