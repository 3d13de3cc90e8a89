// The tools in the real program's VJ GUI, driven by scripted pointer input as an operator
// would: the left page's TOOL tab, a tool from its list, the tool view tab under the preview,
// then a drag across the preview for the painter, or the GIF maker's "add frame" ten times and
// "save". Headless, in fixed steps, the GUI picture going to the frame sink.
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

// GUI pixels (1920 x 1080) of what the scripts click: the left page's TOOL tab, the first two
// entries of its list, the tool view tab, and the GIF maker page's "add frame" and "save".
constexpr int32_t TOOL_TAB_X = 916, TOOL_TAB_Y = 492;
constexpr int32_t PAINTER_X = 690, GIFMAKER_X = 760, LIST_Y = 507;
constexpr int32_t TOOL_VIEW_X = 495, TOOL_VIEW_Y = 487;
constexpr int32_t ADD_FRAME_X = 922, ADD_FRAME_Y = 603, SAVE_X = 822, SAVE_Y = 620;

// The first lines of every script: the tool `x` of the list into slot 4, shown in the preview.
std::string open_tool(int32_t x) {
    return "2 click " + std::to_string(TOOL_TAB_X) + " " + std::to_string(TOOL_TAB_Y) + "\n4 click " +
           std::to_string(x) + " " + std::to_string(LIST_Y) + "\n6 click " + std::to_string(TOOL_VIEW_X) + " " +
           std::to_string(TOOL_VIEW_Y) + "\n";
}

struct GuiRun {
    fs::path dir;
    int code = -1;
    std::string errors;

    // `frames` steps of 40 ms with the three tools loaded, `input` as the script, `extra`
    // configuration lines after them.
    GuiRun(const std::string& input, int32_t frames, const std::string& extra = "") {
        char pattern[] = "/tmp/velmora-toolsgui-XXXXXX";
        if (!mkdtemp(pattern)) return;
        dir = pattern;
        fs::create_directories(dir / "sink");
        std::ofstream(dir / "input") << input;
        const std::string ini = "interactive;nosound;display_primary=gui;display_secondary=output;"
                                "tool_painter;tool_gifmaker;tool_browser" + extra;
        const std::vector<std::string> env = {
            "VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames), "VELMORA_STEP_MS=40",
            "VELMORA_SINK=" + (dir / "sink").string(), "XDG_RUNTIME_DIR=" + dir.string(),
            "VELMORA_INI_LINES=" + ini, "VELMORA_INPUT=" + (dir / "input").string()};
        code = run_velmora_binary(
            {.args = {"1"}, .env = env, .errors = (dir / "stderr").string(), .limit = std::chrono::seconds(120)});
        errors = read_file_bytes(dir / "stderr");
    }
    ~GuiRun() {
        if (!dir.empty()) fs::remove_all(dir);
    }
    SinkFrame frame(int n) const { return read_sink_frame(sink_frame_path(dir / "sink", n)); }
};

// Sum of red, green and blue over the 9 x 9 pixels around (x, y).
int64_t brightness(const SinkFrame& f, int32_t x, int32_t y) {
    int64_t sum = 0;
    for (int32_t dy = -4; dy <= 4; ++dy)
        for (int32_t dx = -4; dx <= 4; ++dx) {
            const uint32_t p = f.at(x + dx, y + dy);
            sum += (p >> 16 & 255) + (p >> 8 & 255) + (p & 255);
        }
    return sum;
}

TEST(ToolsGuiBinaryTest, DragOverTheToolViewPaintsDabsWhereThePointerWent) {
    // Pressed at frame 10, dragged through two more places, released at frame 16.
    const GuiRun run(open_tool(PAINTER_X) + "10 press 320 240\n12 move 400 280\n14 move 480 300\n16 release 480 300\n",
                     22);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("TOOL > painter < loading"), std::string::npos);
    const SinkFrame before = run.frame(9), after = run.frame(21);
    ASSERT_EQ(before.width, 1920);
    ASSERT_EQ(after.width, 1920);
    // The tool view's orange frame right of the preview: the tab took the click.
    EXPECT_EQ(after.at(641, 100), 0xFFA800u);
    const struct {
        const char* what;
        int32_t x, y;
        bool painted;
    } places[] = {
        {"press", 320, 240, true},
        {"drag", 400, 280, true},
        {"release", 480, 300, true},
        {"far from the drag", 560, 120, false},
        {"left of the press", 200, 240, false},
    };
    for (const auto& p : places) {
        SCOPED_TRACE(p.what);
        const int64_t b = brightness(before, p.x, p.y), a = brightness(after, p.x, p.y);
        if (p.painted)
            EXPECT_GT(a, b + 9 * 9 * 30) << "no dab at " << p.x << ", " << p.y;
        else
            EXPECT_EQ(a, b);
    }
}

TEST(ToolsGuiBinaryTest, GifMakerRecordsTenFramesAFileReaderCounts) {
    // Configuration values reach the program lower-cased; the folder with capitals is found.
    const fs::path snaps = "/tmp/Velmora-Snaps-" + std::to_string(getpid());
    fs::remove_all(snaps);
    ASSERT_TRUE(fs::create_directories(snaps));
    std::string input = open_tool(GIFMAKER_X);
    // One click every other frame, so that each is a press of its own.
    for (int32_t i = 0; i < 10; ++i)
        input += std::to_string(8 + 2 * i) + " click " + std::to_string(ADD_FRAME_X) + " " +
                 std::to_string(ADD_FRAME_Y) + "\n";
    input += "30 click " + std::to_string(SAVE_X) + " " + std::to_string(SAVE_Y) + "\n";
    {
        const GuiRun run(input, 34, ";snap_dir=" + snaps.string());
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_NE(run.errors.find("TOOL > gifmaker < loading"), std::string::npos);
        EXPECT_EQ(run.errors.find("refused"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("needs the TOOL view"), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find(", 10 frames"), std::string::npos) << run.errors;
    }
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(snaps)) files.push_back(entry.path());
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".gif");
    // The whole output, as the selection starts, in ten frames.
    EXPECT_EQ(command_output("ffprobe -v error -count_frames -select_streams v:0 -show_entries "
                             "stream=nb_read_frames,width,height -of csv=p=0 '" + files[0].string() + "'"),
              "1280,720,10\n");
    EXPECT_NE(files[0].string().find("velm-"), std::string::npos);
    fs::remove_all(snaps);
}

// The preview starts at the GUI's left edge (1280 x 720 shown 640 x 360 from y = 60): a drag in
// the TOOL view marks the GIF maker's region from wherever it starts, the left 160 pixels too,
// and the saved GIF is that region, in a file whose head names the version of its blocks.
TEST(ToolsGuiBinaryTest, GifMakerRegionDraggedFromAnyPartOfThePreviewIsTheSizeOfAGif89aFile) {
    const struct {
        int32_t press_x;
        const char* size;  // the GIF's width and height
    } cases[] = {{120, "561,301"}, {0, "801,301"}, {170, "461,301"}};
    for (const auto& c : cases) {
        SCOPED_TRACE("drag from x " + std::to_string(c.press_x));
        const fs::path snaps = "/tmp/velmora-dragsnaps-" + std::to_string(getpid());
        fs::remove_all(snaps);
        ASSERT_TRUE(fs::create_directories(snaps));
        // Pressed at (x, 200), dragged to (400, 350): frame pixels (2x, 280) to (800, 580).
        const std::string input = open_tool(GIFMAKER_X) + "10 press " + std::to_string(c.press_x) +
                                  " 200\n12 move 300 300\n14 release 400 350\n16 click " +
                                  std::to_string(ADD_FRAME_X) + " " + std::to_string(ADD_FRAME_Y) + "\n18 click " +
                                  std::to_string(SAVE_X) + " " + std::to_string(SAVE_Y) + "\n";
        const GuiRun run(input, 22, ";snap_dir=" + snaps.string());
        ASSERT_EQ(run.code, 0) << run.errors;
        EXPECT_NE(run.errors.find(", 1 frame"), std::string::npos) << run.errors;
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(snaps)) files.push_back(entry.path());
        ASSERT_EQ(files.size(), 1u);
        EXPECT_EQ(command_output("ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=p=0 '" +
                                 files[0].string() + "'"),
                  std::string(c.size) + "\n");
        // Its looping and frame delay blocks are GIF89a's, and its head says so; ImageMagick
        // and Pillow (Debian's, as python3-pil serves it) read it the same, Pillow its loop too.
        EXPECT_EQ(read_file_bytes(files[0]).substr(0, 6), "GIF89a");
        std::string size = c.size;
        size[size.find(',')] = 'x';
        EXPECT_EQ(command_output("identify -format '%wx%h\\n' '" + files[0].string() + "'"), size + "\n");
        const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
        EXPECT_EQ(command_output(python + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                          "print('%dx%d' % im.size, im.info['version'].decode(), im.info['loop'])\" '" +
                                 files[0].string() + "'"),
                  size + " GIF89a 65535\n");
        fs::remove_all(snaps);
    }
}

// Drags over the TOOL view's preview (the 1280 x 720 picture shown 640 x 360 from y = 60, black
// bands above and below): a drag is held to the picture, so corner to corner through the bands
// is the whole picture; a drag pressed beside the preview leaves the region as it was; a click
// marks one pixel, which is refused, logged and saved as nothing, and the run ends with exit 1.
TEST(ToolsGuiBinaryTest, GifMakerRegionDragsAreHeldToThePictureAndAClickIsNoGif) {
    const std::string inside = "10 press 120 200\n12 move 300 300\n14 release 400 350\n";
    const struct {
        const char* what;
        std::string drags;
        const char* size;  // the saved GIF's width x height as Pillow reads it, "" for none saved
    } cases[] = {
        {"corner to corner through the bands", "10 press 0 0\n12 move 320 240\n14 move 639 479\n16 release 639 479\n",
         "1280x720"},
        {"the picture's own corners", "10 press 0 60\n12 move 320 240\n14 move 639 419\n16 release 639 419\n",
         "1280x720"},
        {"from the far corner out of the preview's right", "10 press 639 419\n12 move 800 240\n14 move 320 240\n"
         "16 release 320 240\n", "640x360"},
        {"released below the preview", "10 press 320 240\n12 move 900 600\n14 release 900 600\n", "640x360"},
        {"pressed beside the preview, after a drag inside", inside + "16 press 700 200\n18 move 400 250\n"
         "20 move 100 300\n22 release 100 300\n", "561x301"},
        {"a click", "10 click 320 240\n", ""},
    };
    const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path snaps = "/tmp/velmora-regionsnaps-" + std::to_string(getpid());
        fs::remove_all(snaps);
        ASSERT_TRUE(fs::create_directories(snaps));
        const std::string input = open_tool(GIFMAKER_X) + c.drags + "26 click " + std::to_string(ADD_FRAME_X) + " " +
                                  std::to_string(ADD_FRAME_Y) + "\n28 click " + std::to_string(SAVE_X) + " " +
                                  std::to_string(SAVE_Y) + "\n";
        const GuiRun run(input, 32, ";snap_dir=" + snaps.string());
        std::vector<fs::path> files;
        for (const auto& entry : fs::directory_iterator(snaps)) files.push_back(entry.path());
        if (c.size[0] == 0) {
            EXPECT_EQ(run.code, 1) << run.errors;
            EXPECT_NE(run.errors.find("gifmaker: the region 640/360/640/360 (1x1) is too small for a GIF"),
                      std::string::npos)
                << run.errors;
            EXPECT_NE(run.errors.find("gifmaker: nothing saved: the region 640/360/640/360 (1x1) is too small"),
                      std::string::npos)
                << run.errors;
            EXPECT_EQ(run.errors.find("gifmaker: saved"), std::string::npos) << run.errors;
            EXPECT_TRUE(files.empty());
            // The page after the refused save, for a look: build/default/screenshots/.
            const fs::path shots = fs::path(VELMORA_BINARY_DIR) / "screenshots";
            fs::create_directories(shots);
            (void)std::system((python + " -c \"import sys; from PIL import Image; Image.open(sys.argv[1]).crop((640, 480, "
                               "1280, 720)).save(sys.argv[2])\" '" + sink_frame_path(run.dir / "sink", 31).string() +
                               "' '" + (shots / "gifmaker_refused_save.png").string() + "'")
                                  .c_str());
        } else {
            EXPECT_EQ(run.code, 0) << run.errors;
            EXPECT_NE(run.errors.find("gifmaker: saved "), std::string::npos) << run.errors;
            ASSERT_EQ(files.size(), 1u);
            EXPECT_EQ(command_output(python + " -c \"import sys; from PIL import Image; "
                                              "print('%dx%d' % Image.open(sys.argv[1]).size)\" '" +
                                     files[0].string() + "'"),
                      std::string(c.size) + "\n");
        }
        fs::remove_all(snaps);
    }
}

// A refused "create" (the preview on OUTPUT) is said on the page's status line (cell row 86
// from column 83); the same button taken in the TOOL view clears it, and the frames added
// after it are counted beside an empty status line.
TEST(ToolsGuiBinaryTest, GifMakerPageDropsAnEarlierRefusalOnceCreateIsTaken) {
    constexpr int32_t CREATE_X = 822, CREATE_Y = 603;
    constexpr int32_t STATUS_CX = 83, STATUS_CY = 86, STATUS_CELLS = 44;
    const auto click = [](int32_t frame, int32_t x, int32_t y) {
        return std::to_string(frame) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    const std::string input = click(2, TOOL_TAB_X, TOOL_TAB_Y) + click(4, GIFMAKER_X, LIST_Y) +
                              click(6, CREATE_X, CREATE_Y) + click(10, TOOL_VIEW_X, TOOL_VIEW_Y) +
                              click(12, CREATE_X, CREATE_Y) + click(14, ADD_FRAME_X, ADD_FRAME_Y) +
                              click(16, ADD_FRAME_X, ADD_FRAME_Y) + click(18, ADD_FRAME_X, ADD_FRAME_Y);
    const GuiRun run(input, 24);
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("gifmaker: \"create\" needs the TOOL view"), std::string::npos) << run.errors;
    const auto status_cells = [&](const SinkFrame& f) {
        int32_t n = 0;
        for (int32_t cx = STATUS_CX; cx < STATUS_CX + STATUS_CELLS; ++cx) n += f.cell_has_colour(cx, STATUS_CY);
        return n;
    };
    const SinkFrame refused = run.frame(9), created = run.frame(23);
    ASSERT_EQ(refused.width, 1920);
    ASSERT_EQ(created.width, 1920);
    EXPECT_GT(status_cells(refused), 20);
    EXPECT_EQ(status_cells(created), 0);
}

TEST(ToolsGuiBinaryTest, GifMakerButtonsOutsideTheToolViewSayWhyAndSaveNothing) {
    const fs::path snaps = "/tmp/velmora-nosnaps-" + std::to_string(getpid());
    fs::remove_all(snaps);
    // The tool in its slot, the preview left on OUTPUT: add frame, then save.
    const std::string open = "2 click " + std::to_string(TOOL_TAB_X) + " " + std::to_string(TOOL_TAB_Y) + "\n4 click " +
                             std::to_string(GIFMAKER_X) + " " + std::to_string(LIST_Y) + "\n";
    const std::string input = open + "8 click " + std::to_string(ADD_FRAME_X) + " " + std::to_string(ADD_FRAME_Y) +
                              "\n10 click " + std::to_string(SAVE_X) + " " + std::to_string(SAVE_Y) + "\n";
    const GuiRun run(input, 14, ";snap_dir=" + snaps.string());
    ASSERT_EQ(run.code, 0) << run.errors;
    EXPECT_NE(run.errors.find("gifmaker: \"add frame\" needs the TOOL view"), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("gifmaker: \"save\" needs the TOOL view"), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(snaps));
}

// The right SOURCE window's TOOL tab (its clicks 48 cells right of the left one's): its GIF
// maker's page works on its own slot's state, which the TOOL view never renders (that view
// shows the left tab's tool), so its buttons say why in the log and on the page and save
// nothing, alone or beside the left tab's; the left tab's buttons then make the GIF.
TEST(ToolsGuiBinaryTest, TheRightToolTabsGifMakerSaysWhyItTakesNoFramesAndTheLeftOneMakesTheGif) {
    constexpr int32_t RIGHT = 8 * 48;
    const auto click = [](int32_t frame, int32_t x, int32_t y) {
        return std::to_string(frame) + " click " + std::to_string(x) + " " + std::to_string(y) + "\n";
    };
    // One click every other frame, so that each is a press of its own.
    const std::string left_tab = click(2, TOOL_TAB_X, TOOL_TAB_Y) + click(4, GIFMAKER_X, LIST_Y);
    const std::string right_steps = click(6, TOOL_TAB_X + RIGHT, TOOL_TAB_Y) + click(8, GIFMAKER_X + RIGHT, LIST_Y) +
                                    click(10, TOOL_VIEW_X, TOOL_VIEW_Y) + click(12, ADD_FRAME_X + RIGHT, ADD_FRAME_Y) +
                                    click(14, ADD_FRAME_X + RIGHT, ADD_FRAME_Y) +
                                    click(16, ADD_FRAME_X + RIGHT, ADD_FRAME_Y) + click(18, SAVE_X + RIGHT, SAVE_Y);
    // Then the same steps on the left tab's page.
    const std::string left_steps = click(24, ADD_FRAME_X, ADD_FRAME_Y) + click(26, ADD_FRAME_X, ADD_FRAME_Y) +
                                   click(28, ADD_FRAME_X, ADD_FRAME_Y) + click(30, SAVE_X, SAVE_Y);
    const struct {
        const char* tabs;
        std::string input;
        bool works;
    } cases[] = {{"the right tab alone", right_steps, false},
                 {"both tabs, the right one pressed", left_tab + right_steps, false},
                 {"both tabs, then the left one pressed", left_tab + right_steps + left_steps, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tabs);
        const fs::path snaps = "/tmp/velmora-rightsnaps-" + std::to_string(getpid());
        fs::remove_all(snaps);
        ASSERT_TRUE(fs::create_directories(snaps));
        const GuiRun run(c.input, 34, ";snap_dir=" + snaps.string());
        ASSERT_EQ(run.code, 0) << run.errors;
        const std::string refused = "\" needs the GIF maker in the left SOURCE window's TOOL tab";
        EXPECT_NE(run.errors.find("gifmaker: \"add frame" + refused), std::string::npos) << run.errors;
        EXPECT_NE(run.errors.find("gifmaker: \"save" + refused), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find(", 3 frames") != std::string::npos, c.works) << run.errors;
        EXPECT_EQ(fs::is_empty(snaps), !c.works);
        fs::remove_all(snaps);
    }
}

}  // namespace
