// The clip panel in the real program: the GUI on the primary display, the record
// "records\aviplay_gui.rec" plays clip R of bank 0 in the fourth slot, and a click on the
// FOCUS row's "SOURCE M" tab shows that slot's page. The GUI picture then holds the AVIPLAY
// page: the playing preview, the position bar in the slot's window colour, and in the key grid
// the live cell of the playing clip showing the preview shrunk.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

constexpr int32_t FRAMES = 200, SINK_EVERY = 10;
// The FOCUS row lies at cell (81, 60); its left page tabs on the row below, "SOURCE M" at
// pixels 195..244 of the row.
constexpr int32_t TAB_X = 81 * 8 + 220, TAB_Y = 61 * 8 + 4;
// The page embedded in the SOURCE M window: its origin cell (81, 72).
constexpr int32_t PAGE_X = 81 * 8, PAGE_Y = 72 * 8;
constexpr int32_t PREVIEW_X = PAGE_X + 8, PREVIEW_Y = PAGE_Y;
constexpr int32_t TRACK_X = PAGE_X + 12 * 8, TRACK_Y = PAGE_Y + 8;
constexpr int32_t GRID_X = PAGE_X + 8, GRID_Y = PAGE_Y + 12 * 8;

class AviplayGuiRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        char pattern[] = "/tmp/velmora-aviplay-gui-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        const std::string sink = dir_ + "/sink";
        fs::create_directories(sink);
        std::ofstream(dir_ + "/input") << "30 move " << TAB_X << " " << TAB_Y << "\n31 click " << TAB_X << " " << TAB_Y
                                       << "\n";
        const std::vector<std::string> env = {
            "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=40",
            "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "SDL_VIDEODRIVER=offscreen",
            "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + dir_, "VELMORA_INPUT=" + dir_ + "/input",
            "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;source_aviplay;"
            "replay=records\\aviplay_gui.rec"};
        code_ = run_velmora_binary({.args = {"1"}, .env = env, .errors = dir_ + "/stderr", .limit = std::chrono::seconds(300)});
        const int kept = FRAMES / SINK_EVERY;
        last_ = read_sink_frame(sink_frame_path(sink, kept - 1));
        before_ = read_sink_frame(sink_frame_path(sink, kept - 2));
    }
    static void TearDownTestSuite() { fs::remove_all(dir_); }

    static inline std::string dir_;
    static inline int code_ = -1;
    static inline SinkFrame last_, before_;
};

TEST_F(AviplayGuiRun, TheFourthSlotsPageShowsThePlayingClip) {
    ASSERT_EQ(code_, 0) << read_file_bytes(dir_ + "/stderr");
    ASSERT_EQ(last_.width, 1920);
    ASSERT_EQ(before_.width, 1920);

    // The preview shows a picture, and a moving one.
    int32_t lit = 0, changed = 0;
    for (int32_t y = 0; y < 60; y += 3)
        for (int32_t x = 0; x < 80; x += 4) {
            lit += last_.at(PREVIEW_X + x, PREVIEW_Y + y) != 0;
            changed += last_.at(PREVIEW_X + x, PREVIEW_Y + y) != before_.at(PREVIEW_X + x, PREVIEW_Y + y);
        }
    EXPECT_GT(lit, 200);
    EXPECT_GT(changed, 0) << "the preview stood still";

    // The whole clip is the loop window: the track in slot 4's window colour, past the markers.
    for (int32_t x : {40, 100, 150}) EXPECT_EQ(last_.at(TRACK_X + x, TRACK_Y + 4), 0xAAAAAAu) << "track pixel " << x;

    // Clip R holds cell 3; its cell shows the preview shrunk to 36 x 27 (the blinking letter
    // and the group mark of a clip with a group aside), where the stored thumbnail of a clip not
    // playing would be.
    const int32_t cell_x = GRID_X + 3 * 36, cell_y = GRID_Y;
    int32_t compared = 0, differing = 0;
    for (int32_t j = 0; j < 27; ++j)
        for (int32_t i = 0; i < 36; ++i) {
            if (i >= 12 && i <= 24 && j >= 8 && j <= 20) continue;  // the key letter
            if (i >= 2 && i <= 7 && j >= 2 && j <= 8) continue;     // the group mark
            ++compared;
            differing += last_.at(cell_x + i, cell_y + j) != last_.at(PREVIEW_X + i * 79 / 35, PREVIEW_Y + j * 59 / 26);
        }
    EXPECT_EQ(differing, 0) << "of " << compared;
    // Clip Q's cell shows its thumbnail.
    int32_t q_lit = 0;
    for (int32_t j = 0; j < 27; j += 3)
        for (int32_t i = 0; i < 36; i += 3) q_lit += last_.at(GRID_X + i, GRID_Y + j) != 0;
    EXPECT_GT(q_lit, 50);
}

}  // namespace
