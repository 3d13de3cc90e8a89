// What the real program's saves say when a FIFO, a link to a file or nothing stands at their
// name or their folder: the painter's map (">save<"), a screen snapshot (Print Screen), a state
// (Ctrl+Alt+Print Screen), the GIF maker's save, the timeline list's save and the slider's bank
// thumbnails. Each line names what
// stands there (never the system's "Invalid argument" or "Not a directory", never a folder that
// "leads to" a file), a success is said too, and a headless run ends with exit code 1 after a
// save that failed (0 after a thumbnail, which is a cache).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

enum Plant { NOTHING, FIFO, LINK_TO_FILE };

// `name` below the stand-in `run` made as `kind`; a link leads to the file `outside`.
void plant(const fs::path& run, const std::string& name, Plant kind, const fs::path& outside) {
    const fs::path at = run / name;
    fs::create_directories(at.parent_path());
    fs::remove_all(at);  // the stand-in's link to the run folder's own entry
    if (kind == FIFO) ::mkfifo(at.c_str(), 0644);
    if (kind == LINK_TO_FILE) fs::create_symlink(outside, at);
}

struct Outcome {
    int code = -1;
    std::string log;
};

// One headless run in a stand-in run folder with `name` planted as `kind`.
Outcome run_with(const std::vector<std::string>& real, const std::string& name, Plant kind, const std::string& ini,
                 const std::string& args, const std::string& input, int frames, const fs::path& dir) {
    const fs::path stand = dir / "run", outside = dir / "theirs.txt";
    make_run_stand_in(stand, real);
    std::ofstream(outside, std::ios::binary) << "their bytes\n";
    plant(stand, name, kind, outside);
    std::ofstream(dir / "input") << input;
    fs::create_directories(dir / "sink");
    Outcome out;
    out.code = run_velmora_binary({.args = {args},
                                   .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames),
                                           "VELMORA_STEP_MS=40", "VELMORA_SINK=" + (dir / "sink").string(),
                                           "XDG_RUNTIME_DIR=" + dir.string(), "VELMORA_INI_LINES=" + ini,
                                           "VELMORA_INPUT=" + (dir / "input").string()},
                                   .errors = (dir / "stderr").string(),
                                   .folder = stand.string(),
                                   .limit = std::chrono::seconds(120)});
    out.log = read_file_bytes(dir / "stderr");
    EXPECT_EQ(read_file_bytes(outside), "their bytes\n");
    return out;
}

const std::string gui = "interactive;nosound;display_primary=gui;display_secondary=output;";
const std::string tools = gui + "tool_painter;tool_gifmaker;tool_browser";
// The left SOURCE window's TOOL tab, the tool (painter or GIF maker) from its list, the TOOL view.
std::string open_tool(int x) {
    return "2 click 916 492\n4 click " + std::to_string(x) + " 507\n6 click 495 487\n";
}
const std::string painter_save = open_tool(690) + "10 click 956 660\n";
const std::string gif_save = open_tool(760) + "8 click 922 603\n10 click 922 603\n14 click 822 620\n";
const std::string timeline_save = "20 click 1044 884\n";
const std::string snapshot_key = "10 key PrintScreen\n";
const std::string state_keys = "10 down Left Ctrl\n10 down Left Alt\n11 key PrintScreen\n12 up Left Alt\n12 up Left Ctrl\n";

TEST(SaveLinesBinaryTest, EachSaveSaysWhatStandsAtItsNameOrFolderAndAFailureEndsTheRunWithOne) {
    const struct {
        const char* what;
        std::vector<std::string> real;  // folders of the stand-in's own
        std::string name;               // planted below the stand-in
        Plant kind;
        std::string ini, args, input;
        int frames;
        int code;
        std::vector<std::string> said;     // parts of the log, each required
        std::vector<std::string> not_said;  // parts that must not be there
    } cases[] = {
        {"the painter's map saved", {"dat", "dat/velmora"}, "dat/velmora/fadermaps", NOTHING, tools, "1",
         painter_save, 14, 0, {"painter: map saved to dat\\velmora\\fadermaps\\wipe.tga"}, {"error saving"}},
        {"the painter's map at a FIFO", {"dat", "dat/velmora"}, "dat/velmora/fadermaps/wipe.tga", FIFO, tools, "1",
         painter_save, 14, 1,
         {"error saving velmora\\fadermaps\\wipe.tga: it is a pipe, not a plain file",
          "painter: map not saved: dat\\velmora\\fadermaps\\wipe.tga"},
         {"Invalid argument", "painter: map saved"}},
        {"the painter's map at a link to a file", {"dat", "dat/velmora"}, "dat/velmora/fadermaps/wipe.tga",
         LINK_TO_FILE, tools, "1", painter_save, 14, 1,
         {"error saving velmora\\fadermaps\\wipe.tga: it is a link to a file, not a plain file",
          "painter: map not saved"},
         {"painter: map saved"}},
        {"the painter's map folder a link to a file", {"dat", "dat/velmora"}, "dat/velmora/fadermaps", LINK_TO_FILE,
         tools, "1", painter_save, 14, 1,
         {"can't make the folder dat/velmora/fadermaps: a link to a file stands there", "painter: map not saved"},
         {"leads to", "Not a directory"}},
        {"a snapshot saved", {"dat"}, "snap", NOTHING, "", "win", snapshot_key, 14, 0, {"> SNAPSHOT < snap\\velm-"},
         {"error saving"}},
        {"a snapshot's folder a link to a file", {"dat"}, "snap", LINK_TO_FILE, "", "win", snapshot_key, 14, 1,
         {"error saving snap\\velm-", ": the folder snap is a link to a file"}, {"leads to", "Not a directory"}},
        {"a snapshot's folder a FIFO", {"dat"}, "snap", FIFO, "", "win", snapshot_key, 14, 1,
         {": the folder snap is a pipe"}, {"Not a directory", "> SNAPSHOT <"}},
        {"a GIF's folder a link to a file", {"dat"}, "snap", LINK_TO_FILE, tools, "1", gif_save, 18, 1,
         {"cannot create the file: the folder snap is a link to a file", "gifmaker: saving snap/velm-"},
         {"leads to", "Not a directory", "gifmaker: saved"}},
        {"a state's folder a link to a file", {"dat"}, "dat/state.tesbrak", LINK_TO_FILE, "", "win", state_keys, 20, 1,
         {"can't make the folder dat/state.tesbrak: a link to a file stands there", "ERROR (state_snap)"},
         {"leads to", "> STATE SAVE <"}},
        {"the timeline list saved", {"dat"}, "dat/timeline.ctd", NOTHING, gui, "win", timeline_save, 30, 0,
         {"timeline saved"}, {"confman: error"}},
        {"the timeline list at a FIFO", {"dat"}, "dat/timeline.ctd", FIFO, gui, "win", timeline_save, 30, 1,
         {"confman: error saving config TIMELINE to file timeline.ctd: it is a pipe, not a plain file"},
         {"timeline saved"}},
        {"a picture bank's thumbnail at a FIFO", {"dat", "dat/pictures"}, "dat/pictures/screen1_t.tga", FIFO,
         gui + "source_slider", "1", "", 6, 0,
         {"error saving pictures\\screen1_t.tga: it is a pipe, not a plain file"}, {"Invalid argument"}},
        {"a slider bank's thumbnail at a link to a file", {"dat", "dat/slider", "dat/slider/tall"},
         "dat/slider/tall/bands_t.tga", LINK_TO_FILE, gui + "source_slider", "1", "", 6, 0,
         {"error saving slider\\tall\\bands_t.tga: it is a link to a file, not a plain file"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        char pattern[] = "/tmp/velmora-savelines-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        const fs::path dir = pattern;
        const Outcome out = run_with(c.real, c.name, c.kind, c.ini, c.args, c.input, c.frames, dir);
        EXPECT_EQ(out.code, c.code) << out.log;
        for (const std::string& part : c.said) EXPECT_NE(out.log.find(part), std::string::npos) << part << "\n" << out.log;
        for (const std::string& part : c.not_said)
            EXPECT_EQ(out.log.find(part), std::string::npos) << part << "\n" << out.log;
        if (std::string(c.what) == "the painter's map saved") {
            // The map as another reader sees it: 8-bit grey of the output's size.
            const fs::path map = dir / "run" / "dat" / "velmora" / "fadermaps" / "wipe.tga";
            const std::string python = fs::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
            EXPECT_EQ(command_output(python + " -c \"import sys; from PIL import Image; im = Image.open(sys.argv[1]); "
                                              "print(im.mode, '%dx%d' % im.size)\" '" + map.string() + "'"),
                      "L 1280x720\n");
        }
        fs::remove_all(dir);
    }
}

}  // namespace
