// The shipped live sets driven as a performer drives them, each in a stand-in run folder whose
// "dat/velmora" is a folder of its own: the painter's ">save<" writes the selected fader map,
// making its folder, and Right Ctrl+Q and Right Ctrl+W, which the sets give no state folder,
// say so in the log.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/free_port.h"

namespace {
namespace fs = std::filesystem;

const char* const SETS[] = {"live", "live_3d", "live_code"};

// GUI pixels (1920 x 1080) of the left page's TOOL tab, the painter (third of every set's
// tools), the tool view tab under the preview and the painter page's ">save<".
constexpr int32_t TOOL_TAB_X = 916, TOOL_TAB_Y = 492;
constexpr int32_t PAINTER_X = 830, LIST_Y = 507;
constexpr int32_t TOOL_VIEW_X = 495, TOOL_VIEW_Y = 487;
constexpr int32_t SAVE_X = 956, SAVE_Y = 660;

std::string click(int32_t frame, int32_t x, int32_t y) {
    return std::to_string(frame) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
}

// One headless run of a shipped set in its own stand-in folder, in 40 ms steps. `prepare` may
// plant names in the stand-in before the run.
struct SetRun {
    fs::path dir, stand;
    int code = -1;
    std::string errors;

    SetRun(const std::string& set, const std::string& input, int32_t frames,
           const std::function<void(const fs::path&)>& prepare = {}) {
        char pattern[] = "/tmp/velmora-setkeys-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        stand = dir / "run";
        make_run_stand_in(stand, {"dat", "dat/velmora"});
        const std::string shipped = read_file_bytes(fs::path(velmora_run_folder()) / (set + ".ini"));
        const std::string own_port = with_free_osc_port(shipped);
        if (shipped.empty() || own_port.empty()) return;
        std::ofstream(stand / (set + ".ini"), std::ios::binary) << own_port;
        if (prepare) prepare(stand);
        fs::create_directories(dir / "sink");
        std::ofstream(dir / "input") << input;
        code = run_velmora_binary({.args = {set + ".ini"},
                                   .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames),
                                           "VELMORA_STEP_MS=40", "VELMORA_SINK=" + (dir / "sink").string(),
                                           "XDG_RUNTIME_DIR=" + dir.string(),
                                           "VELMORA_INPUT=" + (dir / "input").string()},
                                   .errors = (dir / "stderr").string(),
                                   .folder = stand.string(),
                                   .limit = std::chrono::seconds(180)});
        errors = read_file_bytes(dir / "stderr");
    }
    ~SetRun() {
        if (!dir.empty()) fs::remove_all(dir);
    }
};

// An 8-bit grey TGA of 1280 x 720 (the sets' resolution) with its whole pixels.
bool grey_map_file(const std::string& bytes) {
    if (bytes.size() != 18 + size_t(1280) * 720) return false;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    return byte(2) == 3 && byte(16) == 8 && (byte(12) | byte(13) << 8) == 1280 && (byte(14) | byte(15) << 8) == 720;
}

const std::string SAVE_INPUT = click(2, TOOL_TAB_X, TOOL_TAB_Y) + click(4, PAINTER_X, LIST_Y) +
                               click(6, TOOL_VIEW_X, TOOL_VIEW_Y) + click(10, SAVE_X, SAVE_Y);

TEST(ShippedSetKeysBinaryTest, ThePaintersSaveWritesTheMapMakingItsFolderInEverySet) {
    for (const char* set : SETS) {
        SCOPED_TRACE(set);
        const SetRun run(set, SAVE_INPUT, 14);
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_NE(run.errors.find("TOOL > painter < loading"), std::string::npos);
        EXPECT_EQ(run.errors.find("error saving"), std::string::npos) << run.errors;
        EXPECT_TRUE(fs::is_directory(run.stand / "dat/velmora/fadermaps"));
        EXPECT_TRUE(grey_map_file(read_file_bytes(run.stand / "dat/velmora/fadermaps/wipe.tga")));
    }
}

// The map folder as a link: one to a folder is followed (the log says where it leads), one to
// nothing is no folder, said by name, and nothing is written.
TEST(ShippedSetKeysBinaryTest, ThePaintersSaveFollowsAFolderLinkAndNamesALinkToNothing) {
    const fs::path elsewhere = "/tmp/velmora-maps-" + std::to_string(getpid());
    fs::remove_all(elsewhere);
    ASSERT_TRUE(fs::create_directories(elsewhere));
    {
        const SetRun run("live", SAVE_INPUT, 14, [&](const fs::path& stand) {
            fs::create_directory_symlink(elsewhere, stand / "dat/velmora/fadermaps");
        });
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_TRUE(grey_map_file(read_file_bytes(elsewhere / "wipe.tga")));
        EXPECT_NE(run.errors.find("fadermaps leads to"), std::string::npos) << run.errors;
    }
    fs::remove_all(elsewhere);
    const SetRun run("live", SAVE_INPUT, 14, [&](const fs::path& stand) {
        fs::create_directory_symlink(elsewhere, stand / "dat/velmora/fadermaps");
    });
    EXPECT_NE(run.errors.find("can't make the folder dat/velmora/fadermaps"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(elsewhere));
}

TEST(ShippedSetKeysBinaryTest, RightCtrlQAndWSayThatTheSetNamesNoStateFolderOrOneWithoutStates) {
    const std::string why = "state browser: the configuration has no \"browse_states_dir\" line, so Right Ctrl+Q "
                            "and Right Ctrl+W have no folder of states to step through";
    for (const char* set : SETS) {
        SCOPED_TRACE(set);
        // Left selects fader 1's row, where the Right Ctrl keys act.
        const SetRun run(set,
                         "4 key Left\n6 down Right Ctrl\n7 key Q\n8 key W\n9 up Right Ctrl\n", 12);
        ASSERT_EQ(run.code, 0) << run.errors;
        const size_t first = run.errors.find(why);
        ASSERT_NE(first, std::string::npos) << run.errors;
        // One line a press.
        EXPECT_NE(run.errors.find(why, first + 1), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(why, run.errors.find(why, first + 1) + 1), std::string::npos) << run.errors;
    }
    // A set that names a folder without states says that instead.
    const SetRun named("live", "4 key Left\n6 down Right Ctrl\n7 key W\n9 up Right Ctrl\n", 12,
                       [](const fs::path& stand) {
                           std::ofstream(stand / "live.ini", std::ios::binary | std::ios::app)
                               << "browse_states_dir=looks\r\n";
                           fs::create_directory(stand / "dat/looks");
                           std::ofstream(stand / "dat/looks/notes.txt") << "no state here";
                       });
    ASSERT_EQ(named.code, 0) << named.errors;
    EXPECT_EQ(named.errors.find(why), std::string::npos) << named.errors;
    EXPECT_NE(named.errors.find("state browser: no state file (*.crs) in dat\\looks (\"browse_states_dir\")"),
              std::string::npos)
        << named.errors;
}

}  // namespace
