// The VJ GUI in the real program, headless on a GUI display: its frames show the preview and
// the panels, F3 changes the preview's view, two runs give the same frames, a snapshot that a
// record asks for appears in the presets grid, where a click launches it, and a fader
// transition chosen by a click is recorded in a line that replays to the same transition.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
constexpr int32_t STEP_MS = 40, SINK_EVERY = 5;
const std::string GUI_LINES = "interactive;display_primary=gui;display_secondary=output";
// The presets grid's first cell: the window at cell (129, 5), the grid two cells lower, 6 in.
constexpr int CELL0_X = 8 * 129 + 6, CELL0_Y = 8 * 7;

fs::path disk_name(std::string name) {
    for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return fs::path(run_folder) / "dat" / name;
}

struct GuiRun {
    fs::path dir;
    int code = -1;
    std::string log;
    SinkFrame frame(int n) const { return read_sink_frame(sink_frame_path(dir / "sink", n)); }
};

// One headless run with the GUI display primary, the scripted input and extra ini lines.
GuiRun run_gui(const std::string& name, const std::string& input, int32_t frames, const std::string& lines,
               const std::string& gui_lines = GUI_LINES) {
    GuiRun r;
    r.dir = fs::path(VELMORA_BINARY_DIR) / "panels-runs" / name;
    fs::remove_all(r.dir);
    fs::create_directories(r.dir / "sink");
    std::ofstream(r.dir / "input.txt") << input;
    const fs::path lock = r.dir / "xdg";
    fs::create_directories(lock);
    r.code = run_velmora_binary(
        {.args = {"1"},
         .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames),
                 "VELMORA_STEP_MS=" + std::to_string(STEP_MS), "VELMORA_SINK=" + (r.dir / "sink").string(),
                 "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "VELMORA_INPUT=" + (r.dir / "input.txt").string(),
                 "XDG_RUNTIME_DIR=" + lock.string(), "VELMORA_INI_LINES=" + gui_lines + lines},
         .errors = (r.dir / "stderr.txt").string(),
         .limit = std::chrono::seconds(300)});
    r.log = read_file_bytes(r.dir / "stderr.txt");
    return r;
}

TEST(PanelsBinaryTest, FramesShowPreviewAndPanelsFollowF3AndRepeat) {
    // F3 at frame 30; kept frames 0, 5, 10, ... (sink frame k is program frame 5k).
    const std::string input = "30 key F3\n";
    const GuiRun a = run_gui("a", input, 50, ""), b = run_gui("b", input, 50, "");
    ASSERT_EQ(a.code, 0) << a.log;
    ASSERT_EQ(b.code, 0) << b.log;
    const SinkFrame before = a.frame(4), after = a.frame(8);
    ASSERT_EQ(before.width, 1920);
    ASSERT_EQ(before.height, 1080);
    // The preview's frame line: white for the output, orange for the view F3 chooses.
    EXPECT_EQ(before.at(641, 100), 0xFFFFFFu);
    EXPECT_EQ(after.at(641, 100), 0xC08000u);
    // The preview holds a picture: its centre row is not one colour.
    int colours = 0;
    for (int x = 10; x < 630; x += 20) colours += before.at(x, 240) != before.at(10, 240);
    EXPECT_GT(colours, 5);
    // The presets window: its outline, and the empty grid's cells filled with a pattern.
    EXPECT_EQ(before.at(8 * 129, 8 * 5 + 100), 0xC000FFu);
    bool patterned = false;
    for (int x = CELL0_X; x < CELL0_X + 40; ++x) patterned = patterned || before.at(x, CELL0_Y + 20) != 0;
    EXPECT_TRUE(patterned);
    // Two runs, the same frames.
    for (int n = 0; n < 10; ++n) {
        SCOPED_TRACE(n);
        const SinkFrame fa = a.frame(n), fb = b.frame(n);
        ASSERT_FALSE(fa.bgr.empty());
        EXPECT_TRUE(fa.bgr == fb.bgr);
    }
}

TEST(PanelsBinaryTest, WithoutAGuiDisplayTheFramesAreTheOutput) {
    const GuiRun r = run_gui("no-gui", "", 40, "", "interactive");
    ASSERT_EQ(r.code, 0) << r.log;
    int w = 0, h = 0;
    const size_t at = r.log.find("> engine < init ");
    ASSERT_NE(at, std::string::npos) << r.log;
    ASSERT_EQ(std::sscanf(r.log.c_str() + at + 16, "%dx%d", &w, &h), 2);
    for (int n : {0, 4, 7}) {
        SCOPED_TRACE(n);
        const SinkFrame f = r.frame(n);
        EXPECT_EQ(f.width, w);
        EXPECT_EQ(f.height, h);
    }
}

TEST(PanelsBinaryTest, ARecordedSnapshotAppearsInTheGridAndAClickLaunchesIt) {
    const fs::path states = fs::path(run_folder) / "dat" / "state.tesbrak";
    const bool made_folder = fs::create_directories(states);
    const std::string record = "panelsrun" + std::to_string(getpid()) + ".rec";
    // The snapshot at 1 s (frame 25); the click on cell 0 at frame 50 (2 s).
    const std::string input = "50 click " + std::to_string(CELL0_X + 20) + " " + std::to_string(CELL0_Y + 20) + "\n";
    const GuiRun r = run_gui("snapshot", input, 75, ";record=" + record + ";replay=records\\panels_snapshot.rec");
    ASSERT_EQ(r.code, 0) << r.log;
    const std::string said = "> STATE SAVE < ";
    const size_t at = r.log.find(said);
    ASSERT_NE(at, std::string::npos) << r.log;
    const std::string name = r.log.substr(at + said.size(), r.log.find('\n', at) - at - said.size());
    const fs::path crs = disk_name(name), tga = fs::path(crs).replace_extension(".tga");

    // Before the click (frame 45) cell 0 shows the snapshot's thumbnail.
    const SinkFrame thumb = read_sink_frame(tga);
    ASSERT_EQ(thumb.width, 40);
    const SinkFrame shown = r.frame(9);
    int differ = 0;
    for (int y = 2; y < 38; ++y)
        for (int x = 2; x < 38; ++x) differ += shown.at(CELL0_X + x, CELL0_Y + y) != thumb.at(x, y);
    EXPECT_EQ(differ, 0);

    // The click launched it: the snapshot's lines were played after 2 s.
    const std::string saved = read_file_bytes(disk_name(record));
    bool launched = false;
    for (size_t start = 0; start < saved.size();) {
        size_t end = saved.find("\r\n", start);
        if (end == std::string::npos) end = saved.size();
        const std::string line = saved.substr(start, end - start);
        launched = launched || (line >= "00:00:02.000" && line.find(",source,down,") != std::string::npos);
        start = end + 2;
    }
    EXPECT_TRUE(launched) << saved;

    fs::remove(crs);
    fs::remove(tga);
    if (made_folder) fs::remove_all(states);
    fs::remove(disk_name(record));
}

TEST(PanelsBinaryTest, AClickedFaderTransitionIsRecordedAndReplaysToTheSameTransition) {
    // Fader 1's "fls" label (cell 16, 76) clicked at frame 30.
    const std::string record = "panelsfader" + std::to_string(getpid()) + ".rec";
    const GuiRun a = run_gui("fader-a", "30 click 131 611\n", 50, ";record=" + record);
    ASSERT_EQ(a.code, 0) << a.log;
    const std::string saved = read_file_bytes(disk_name(record));
    fs::remove(disk_name(record));
    // The pack's record holds that line as it was recorded; played back without a click, it
    // gives the same transition from the same time.
    const std::string pack_record =
        read_file_bytes(fs::path(VELMORA_SOURCE_DIR) / "content/pack/records/panels_fader.rec");
    const size_t line_at = pack_record.find("00:00:01.160,fader,flash");
    ASSERT_NE(line_at, std::string::npos);
    ASSERT_NE(saved.find("\r\n00:00:01.160,fader,flash\r\n"), std::string::npos) << saved;
    const GuiRun b = run_gui("fader-b", "", 50, ";replay=records\\panels_fader.rec");
    ASSERT_EQ(b.code, 0) << b.log;
    // Fader 1's label row (cells 0..19, rows 62..63) before and after the choice.
    auto label = [](const SinkFrame& f) {
        std::vector<uint32_t> row;
        for (int y = 8 * 62; y < 8 * 64; ++y)
            for (int x = 0; x < 160; ++x) row.push_back(f.at(x, y));
        return row;
    };
    const SinkFrame a_before = a.frame(4), a_after = a.frame(8), b_after = b.frame(8);
    ASSERT_FALSE(a_before.bgr.empty());
    ASSERT_FALSE(b_after.bgr.empty());
    EXPECT_NE(label(a_before), label(a_after));
    EXPECT_EQ(label(a_after), label(b_after));
}

}  // namespace

// The posteffects panel: layer 1's window at cell (81, 5), its page tabs on the top row, the
// page one row lower. A click switches NEGA on in layer 1, whose slot the preview shows (F5);
// a drag moves effect 0's box down the pipeline; a combo saved on the combo page keeps both and
// is on the combo page of the next run.
TEST(PanelsBinaryTest, PosteffectsPanelEditsTheLayerAndASavedComboIsThereNextRun) {
    constexpr int PAGE_X = 8 * 81, PAGE_Y = 8 * 6, TAB_X = 8 * 81 + 8 * 16 + 4, TAB_Y = 8 * 5 + 3;
    const fs::path combos = fs::path(run_folder) / "dat" / "velmora" / "combos";
    std::vector<fs::path> before;
    for (const auto& e : fs::directory_iterator(combos)) before.push_back(e.path());
    const auto at = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y); };
    // NEGA at cell (33, 3) of SET 1; effect 0's box centred on x 178, y 0 of the editor's area
    // (8, 31) is dragged down to y 194, clear of its column's neighbours at 179 and 209; the name
    // field at cell (1, 47) and SAVE at (21, 47) of the combo page.
    const std::string box = at(PAGE_X + 8 + 178, PAGE_Y + 31 + 4);
    const std::string input = "5 key F5\n20 click " + at(PAGE_X + 8 * 33 + 2, PAGE_Y + 8 * 3 + 3) + "\n" +
                              "40 click " + at(TAB_X + 150, TAB_Y) + "\n50 press " + box + "\n52 move " +
                              at(PAGE_X + 8 + 178, PAGE_Y + 31 + 4 + 97) + "\n54 move " +
                              at(PAGE_X + 8 + 178, PAGE_Y + 31 + 4 + 194) + "\n56 release " +
                              at(PAGE_X + 8 + 178, PAGE_Y + 31 + 4 + 194) + "\n65 click " + at(TAB_X + 210, TAB_Y) +
                              "\n75 click " + at(PAGE_X + 8 * 2, PAGE_Y + 8 * 47 + 3) + "\n77 text PANELRUN\n" +
                              "79 key Return\n85 click " + at(PAGE_X + 8 * 22, PAGE_Y + 8 * 47 + 3) + "\n";
    const GuiRun a = run_gui("pe-edit", input, 100, "");
    const GuiRun b = run_gui("pe-next", "5 key F5\n65 click " + at(TAB_X + 210, TAB_Y) + "\n", 80, "");
    std::vector<fs::path> made;
    for (const auto& e : fs::directory_iterator(combos))
        if (std::find(before.begin(), before.end(), e.path()) == before.end()) made.push_back(e.path());
    ASSERT_EQ(a.code, 0) << a.log;
    ASSERT_EQ(b.code, 0) << b.log;

    // The preview shows slot 0: the same in both runs before the click, negated after it.
    const auto preview_differs = [&](int n) {
        const SinkFrame fa = a.frame(n), fb = b.frame(n);
        int differ = 0;
        for (int y = 20; y < 460; y += 8)
            for (int x = 20; x < 620; x += 8) differ += fa.at(x, y) != fb.at(x, y);
        return differ;
    };
    EXPECT_EQ(preview_differs(3), 0);
    EXPECT_GT(preview_differs(6), 500);

    // The combo file holds NEGA and effect 0's new place, which runs it later in the chain.
    std::string cmb;
    for (const fs::path& p : made)
        if (p.extension() == ".cmb") cmb = read_file_bytes(p);
    ASSERT_NE(cmb.find("$combo_name,PANELRUN"), std::string::npos) << cmb;
    const size_t nega = cmb.find("\nnega");
    ASSERT_NE(nega, std::string::npos) << cmb;
    EXPECT_TRUE(cmb[nega + 5] == '\r' || cmb[nega + 5] == '\n') << cmb;
    const size_t pipe = cmb.find("\npipeline,");
    ASSERT_NE(pipe, std::string::npos) << cmb;
    const std::string first = cmb.substr(pipe + 1, cmb.find('\r', pipe) - pipe - 1);
    const int y = std::atoi(first.substr(first.rfind(',') + 1).c_str());
    EXPECT_GE(y, 180) << first;
    EXPECT_LE(y, 208) << first;

    // On the next run's combo page the new combo's icon fills a cell that was empty before the
    // save: the seventh (cell 6, after the six demo combos) at the grid's (1, 1).
    const int cell_x = PAGE_X + 8 + 72 + 10, cell_y = PAGE_Y + 8 + 36 + 10;
    const SinkFrame empty = a.frame(14), shown = b.frame(14);
    int lit_before = 0, lit_after = 0;
    for (int y = 2; y < 22; ++y)
        for (int x = 2; x < 62; ++x) {
            lit_before += empty.at(cell_x + x, cell_y + y) != 0;
            lit_after += shown.at(cell_x + x, cell_y + y) != 0;
        }
    EXPECT_EQ(lit_before, 0);
    EXPECT_GT(lit_after, 200);
    for (const fs::path& p : made) fs::remove(p);
}
