// Program entry: the command-line tokens with the display lines they lead to, and the
// working resolution from the configuration lines.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"
#include "core/engine.h"
#include "core/ini.h"
#include "core/log.h"

namespace {
struct TokenCase {
    std::vector<const char*> tokens;
    uint8_t launch_screen_mode;
    int32_t start_windowed;
    int32_t start_second_display;
    uint8_t fast_gpu;
    const char* display_primary;    // value of "display_primary", null when absent
    const char* display_secondary;  // value of "display_secondary", null when absent
    bool gui_windowed;
};

// A token ending in ".ini" names the configuration as written and starts the engine; the
// last one wins; display tokens still apply beside it; "setup" keeps the launch screen.
TEST(EntryTest, AConfigurationTokenNamesTheFileAndStartsTheEngine) {
    struct Case {
        std::vector<const char*> tokens;
        const char* config_name;
        uint8_t launch_screen_mode;
        int32_t start_windowed;
    } cases[] = {
        {{"velmora.ini"}, "velmora.ini", 0, 0},
        {{" Live.INI "}, "Live.INI", 0, 0},
        {{"fgpu", "sets/a.ini"}, "sets/a.ini", 0, 0},
        {{"a.ini", "win", "b.ini"}, "b.ini", 0, 1},
        {{".ini"}, "", 1, 0},  // no name before the ending
        {{"fgpu", "", "a.ini"}, "", 1, 0},
        {{"setup", "live.ini"}, "live.ini", 1, 0},  // the launch screen for that file
        {{"live.ini", "win", "SETUP"}, "live.ini", 1, 1},
        {{"setup"}, "", 1, 0},
    };
    for (const Case& c : cases) {
        std::vector<const char*> argv = {"velmora"};
        argv.insert(argv.end(), c.tokens.begin(), c.tokens.end());
        ShellStart start;
        parse_command_line(static_cast<int>(argv.size()), argv.data(), start);
        EXPECT_EQ(start.config_name, c.config_name);
        EXPECT_EQ(start.launch_screen_mode, c.launch_screen_mode) << c.config_name;
        EXPECT_EQ(start.start_windowed, c.start_windowed) << c.config_name;
    }
}

TEST(EntryTest, TokensChooseTheRoadAndTheDisplays) {
    const TokenCase cases[] = {
        {{}, 1, 0, 0, 1, "output", nullptr, false},  // no tokens: the launch screen
        {{"fs", "fhd", "fgpu"}, 0, 0, 0, 1, "output", nullptr, false},
        {{"fhd"}, 1, 0, 0, 1, "output", nullptr, false},
        {{"hdr", "sgpu"}, 1, 0, 0, 0, "output", nullptr, false},
        {{"fgpu"}, 1, 0, 0, 1, "output", nullptr, false},
        {{"win", "fgpu"}, 0, 1, 0, 1, "output", nullptr, true},
        {{"0"}, 0, 1, 0, 1, "output", nullptr, true},
        {{"1"}, 0, 0, 0, 1, "output", nullptr, false},
        {{"2"}, 0, 0, 1, 1, nullptr, "output", false},
        {{"2", "fs"}, 0, 0, 0, 1, "output", nullptr, false},       // the later token wins
        {{"WIN", " Sgpu "}, 0, 1, 0, 0, "output", nullptr, true},  // trimmed, any case
        {{"win", "", "2"}, 0, 1, 0, 1, "output", nullptr, true},   // an empty token ends the list
        {{"window", "1x", "velmora.ini.txt"}, 1, 0, 0, 1, "output", nullptr, false},  // others ignored
        {{"win fs"}, 1, 0, 0, 1, "output", nullptr, false},  // one token with a blank inside
    };
    for (const TokenCase& c : cases) {
        std::vector<const char*> argv = {"velmora"};
        argv.insert(argv.end(), c.tokens.begin(), c.tokens.end());
        std::string trace;
        for (const char* t : c.tokens) trace += std::string("[") + t + "]";
        SCOPED_TRACE(trace);

        ShellStart start;
        parse_command_line(static_cast<int>(argv.size()), argv.data(), start);
        EXPECT_EQ(start.launch_screen_mode, c.launch_screen_mode);
        EXPECT_EQ(start.start_windowed, c.start_windowed);
        EXPECT_EQ(start.start_second_display, c.start_second_display);
        EXPECT_EQ(start.fast_gpu, c.fast_gpu);

        ini_clear_for_test();
        ASSERT_EQ(ini_load("velmora.ini", start.start_windowed != 0, start.start_second_display != 0), 0);
        EXPECT_EQ(ini_has("display_primary") != 0, c.display_primary != nullptr);
        if (c.display_primary) {
            EXPECT_TRUE(ini_value_is("display_primary", c.display_primary));
        }
        EXPECT_EQ(ini_has("display_secondary") != 0, c.display_secondary != nullptr);
        if (c.display_secondary) {
            EXPECT_TRUE(ini_value_is("display_secondary", c.display_secondary));
        }
        EXPECT_EQ(ini_has("gui_windowed") != 0, c.gui_windowed);
    }
    ini_clear_for_test();
}

TEST(EntryTest, ResolutionFromTheConfigurationLines) {
    struct Case {
        std::vector<const char*> lines;
        int32_t width, height, index;
        bool refused = false;  // outside the sizes the engine makes: said once, the start size taken
    };
    const Case cases[] = {
        {{"res_x=1280", "res_y=720"}, 1280, 720, 2},  // the built-in lines
        {{}, 640, 480, 0},
        {{"resolution=800x600"}, 800, 600, 1},
        {{"resolution=800X600"}, 800, 600, 1},  // values are stored lower case
        {{"resolution=1024x768"}, 1024, 768, 3},
        {{"resolution=1920x1080"}, 1920, 1080, 4},
        {{"resolution=1366x768"}, 640, 480, 0},
        {{"resolution"}, 640, 480, 0},
        {{"resolution=1280x720", "res_x=800", "res_y=600"}, 1280, 720, 2},  // "resolution" overrides
        {{"res_x=1366", "res_y=768"}, 1366, 768, 6},
        {{"res_x=1024"}, 1024, 480, 6},
        {{"resolution_x=800", "res_x=1920", "resolution_y=600", "res_y=1080"}, 800, 600, 1},
        {{"res_x=4096", "res_y=2160"}, 4096, 2160, 5},
        {{"res_x=640", "res_y=480"}, 640, 480, 0},
        {{"res_x=100000", "res_y=100000"}, 640, 480, 0, true},  // 40 GB of frame buffers
        {{"res_x=4097", "res_y=-5"}, 640, 480, 0, true},
        {{"res_x=4097", "res_y=2160"}, 640, 480, 0, true},
        {{"res_x=4096", "res_y=2161"}, 640, 480, 0, true},
        {{"res_x=1280", "res_y=0"}, 640, 480, 0, true},
        {{"res_x=319", "res_y=200"}, 640, 480, 0, true},
        {{"resolution_x=320", "resolution_y=199"}, 640, 480, 0, true},
        {{"res_x=-2147483648", "res_y=720"}, 640, 480, 0, true},
        {{"res_x"}, 640, 480, 0, true},  // a bare flag reads as 0
        {{"resolution_x=320", "resolution_y=200"}, 320, 200, 6},
        {{"res_y=2160"}, 640, 2160, 6},
    };
    for (const Case& c : cases) {
        std::string trace;
        for (const char* l : c.lines) trace += std::string("[") + l + "]";
        SCOPED_TRACE(trace);
        ini_clear_for_test();
        for (const char* line : c.lines) ini_add_line(line);
        ShellStart start;
        start.resolution_index = -1;
        log_reset_for_test();
        settle_resolution(start);
        EXPECT_EQ(screen_width, c.width);
        EXPECT_EQ(screen_height, c.height);
        EXPECT_EQ(start.resolution_index, c.index);
        const std::vector<std::string> logged = log_recent_text(8);
        if (c.refused) {
            ASSERT_EQ(logged.size(), 1u);
            EXPECT_NE(logged[0].find("is outside the sizes the engine makes (320x200 to 4096x2160): 640x480 taken"),
                      std::string::npos)
                << logged[0];
            EXPECT_NE(logged[0].find(c.lines[0]), std::string::npos) << logged[0];  // names the key and value
        } else {
            for (const std::string& l : logged) EXPECT_EQ(l.find("is outside"), std::string::npos) << l;
        }
    }
    ini_clear_for_test();
    screen_width = 640;
    screen_height = 480;
}
}  // namespace
