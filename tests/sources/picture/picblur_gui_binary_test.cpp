// The picture blur source in the real program's VJ GUI, played from the keyboard as its list
// names its hotkeys: picked into slot 0, Left Ctrl+B shows the browse entry, Left Alt+W steps
// it, Left Ctrl+G and Left Ctrl+H show the two GIFs, B alone keeps the picture. The browse
// folder holds a camera's capital-lettered JPEG and a GIF with capitals, and the shipped
// "orbit.gif" stands on disk as "Orbit.GIF": each is read and shown. Headless, in fixed steps.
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

constexpr int32_t FRAMES = 190, SINK_EVERY = 10;
// The list entry "picblur" in the first SOURCE window (cell (122, 63)).
constexpr int32_t PICBLUR_X = 8 * 122 + 4, PICBLUR_Y = 8 * 63 + 4;
// Frames of the keys; each is judged 20 frames later, when the trail has settled.
constexpr int32_t CTRL_B = 40, ALT_W = 70, CTRL_G = 100, CTRL_H = 130, PLAIN_B = 160;

std::string script() {
    const auto with = [](const char* modifier, int32_t frame, const char* key) {
        const std::string f = std::to_string(frame);
        return f + " down " + modifier + "\n" + f + " key " + key + "\n" + std::to_string(frame + 1) + " up " +
               modifier + "\n";
    };
    return "2 key F5\n10 click " + std::to_string(PICBLUR_X) + " " + std::to_string(PICBLUR_Y) + "\n" +
           with("Left Ctrl", CTRL_B, "B") + with("Left Alt", ALT_W, "W") + with("Left Ctrl", CTRL_G, "G") +
           with("Left Ctrl", CTRL_H, "H") + std::to_string(PLAIN_B) + " key B\n";
}

// What slot 0's preview (the GUI's top left 640 x 480, half the output's size) shows.
struct Preview {
    int64_t lit = 0, red = 0, blue = 0;
};
Preview look(const SinkFrame& f) {
    Preview p;
    for (int32_t y = 0; y < 480; ++y)
        for (int32_t x = 0; x < 640; ++x) {
            const uint32_t c = f.at(x, y);
            const int r = c >> 16 & 255, g = c >> 8 & 255, b = c & 255;
            p.lit += r + g + b > 30;
            p.red += r > 200 && g < 60 && b < 60;
            p.blue += b > 200 && r < 60 && g < 60;
        }
    return p;
}
std::string shown(const Preview& p) {
    return "lit " + std::to_string(p.lit) + ", red " + std::to_string(p.red) + ", blue " + std::to_string(p.blue);
}

bool run_tool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(PicblurGuiBinaryTest, LeftCtrlHotkeysPickTheListsEntriesAndCapitalLetteredFilesShow) {
    char pattern[] = "/tmp/velmora-picblurgui-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, sink = dir + "/sink", run = dir + "/run";
    fs::create_directories(sink);
    make_run_stand_in(run, {"dat", "dat/pictures", "dat/pictures/browse"});
    const fs::path pictures = fs::path(run) / "dat" / "pictures";
    for (const auto& e : fs::directory_iterator(pictures / "browse")) fs::remove(e.path());
    // A camera's name for a red JPEG, and a blue GIF (named to be listed with the JPEGs).
    ASSERT_TRUE(run_tool("convert -size 640x360 xc:'#ff0000' '" + (pictures / "browse" / "DSC_0002.JPG").string() + "'"));
    ASSERT_TRUE(run_tool("convert -size 320x200 xc:'#0000ff' 'gif:" +
                         (pictures / "browse" / "gs_O3_keep.gif.jpg").string() + "'"));
    const fs::path orbit = fs::read_symlink(pictures / "orbit.gif");
    fs::remove(pictures / "orbit.gif");
    fs::create_symlink(orbit, pictures / "Orbit.GIF");
    std::ofstream(dir + "/input") << script();
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES), "VELMORA_STEP_MS=40",
        "VELMORA_SINK=" + sink, "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INPUT=" + dir + "/input",
        "VELMORA_INI_LINES=interactive;nosound;display_primary=gui;display_secondary=output;source_picblur"};
    const int code = run_velmora_binary(
        {.args = {"1"}, .env = env, .errors = dir + "/stderr", .folder = run, .limit = std::chrono::seconds(240)});
    const std::string errors = read_file_bytes(dir + "/stderr");
    const std::vector<SinkFrame> frames = read_sink_frames(sink);
    fs::remove_all(dir);
    ASSERT_EQ(code, 0) << errors;
    ASSERT_EQ(frames.size(), size_t(FRAMES / SINK_EVERY));
    ASSERT_EQ(frames[0].width, 1920);
    EXPECT_NE(errors.find("SOURCE > picblur < loading"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("FILEREAD"), std::string::npos) << errors;
    EXPECT_EQ(errors.find("GIF dat\\pictures"), std::string::npos) << errors;

    const auto after = [&](int32_t frame) { return look(frames[size_t((frame + 20) / SINK_EVERY)]); };
    // Before any key: the list's first picture, screen-wide, neither red nor blue.
    const Preview first = look(frames[size_t((CTRL_B - 10) / SINK_EVERY)]);
    EXPECT_GT(first.lit, 640 * 360 * 9 / 10) << shown(first);
    EXPECT_LT(first.red + first.blue, 640 * 360 / 10) << shown(first);
    // Left Ctrl+B: the browse entry, its first file: the red JPEG, screen-wide.
    const Preview browsed = after(CTRL_B);
    EXPECT_GT(browsed.red, 640 * 360 * 9 / 10) << shown(browsed);
    // Left Alt+W: the next file, the blue GIF at its own 320 x 200 (160 x 100 in the preview).
    const Preview stepped = after(ALT_W);
    EXPECT_GT(stepped.blue, 160 * 100 * 9 / 10) << shown(stepped);
    EXPECT_LT(stepped.lit, 160 * 100 * 12 / 10) << shown(stepped);
    // Left Ctrl+G: "g orbit.gif", read from "Orbit.GIF", 320 x 200 and of many colours.
    const Preview orbit_shown = after(CTRL_G);
    EXPECT_GT(orbit_shown.lit, 160 * 100 * 9 / 10) << shown(orbit_shown);
    EXPECT_LT(orbit_shown.lit, 160 * 100 * 12 / 10) << shown(orbit_shown);
    EXPECT_LT(orbit_shown.blue + orbit_shown.red, 160 * 100 / 4) << shown(orbit_shown);
    // Left Ctrl+H: "h tide.gif", 640 x 360.
    const Preview tide = after(CTRL_H);
    EXPECT_GT(tide.lit, 320 * 180 * 9 / 10) << shown(tide);
    EXPECT_LT(tide.lit, 320 * 180 * 12 / 10) << shown(tide);
    // B alone changes the colour cut and picks nothing: the tide stays.
    const Preview cut = after(PLAIN_B);
    EXPECT_GT(cut.lit, 320 * 180 * 9 / 10) << shown(cut);
    EXPECT_LT(cut.lit, 320 * 180 * 12 / 10) << shown(cut);
    EXPECT_LT(cut.red, 100) << shown(cut);
}

}  // namespace
