// A live set in the real program on a GUI display, end to end: the panels come up, a source is
// picked for slot 0 and one of its faders dragged, the posteffects page SET 1 gives way to
// SET 3 with nothing of SET 1 left (the page equals its fresh redraw), a state is saved and
// recalled from the presets grid, and Esc ends the set after the question's Y. The program
// reads its configuration from a file, as a performer starts it. One frame of the run is kept
// as a PNG for the README.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/binary_run.h"
#include "tests/free_port.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();

// The live configuration, in one place: a file in the form the setup pages write (sections
// under "#" lines, options left off commented out with ";"), interactive, the GUI display, an
// OSC port and two sources beyond the show's. It names no timeline and leaves "fastquit" off,
// so Esc and the close field ask before the set ends.
const int OSC_PORT = free_udp_port();
const std::vector<std::string> SHOW_SOURCES = {
    "mk-3d", "noise", "render", "picplasma", "picwave", "picmaze", "picblock", "picblur",
    "picliner", "mtadist", "mk-schm", "genetron", "alfapic", "source", "orvek",
};

std::string live_configuration() {
    std::string text = "###########################\n# Velmora config file #\n###########################\n";
    text += "# ----------------------------------\n# Startup & Engine\n# ----------------------------------\n";
    text += "resolution=1280x720\nrender_cores=4\nmaster_with_fx\ninteractive\n;fastquit\nlog\nfps_max=120\n";
    text += "glgpu\nnosound\nno_shutdown_logo\n";
    text += "# ----------------------------------\n# Video, Image and Preset Saving\n# ----------------------------------\n";
    text += "state_dir=state.tesbrak\\\n";
    text += "# ----------------------------------\n# Display Settings\n# ----------------------------------\n";
    text += "display_primary=gui\ndisplay_secondary=output\n";
    text += "# ----------------------------------\n# OSC\n# ----------------------------------\n";
    text += "osc_ip=127.0.0.1\nosc_port=" + std::to_string(OSC_PORT) + "\n";
    text += "# ----------------------------------\n# Sources\n# ----------------------------------\n";
    for (const std::string& name : SHOW_SOURCES) text += "source_" + name + "\n";
    text += "source_rotozoom\nsource_shifter\n";
    return text;
}

// Writes the configuration (with `extra` lines) into the run folder under a name of this
// process and removes it again when the run is over.
struct LiveConfiguration {
    std::string name;
    explicit LiveConfiguration(const std::string& tag, const std::string& extra = "")
        : name("live_test_" + tag + std::to_string(getpid()) + ".ini") {
        std::ofstream(std::filesystem::path(velmora_run_folder()) / name, std::ios::binary)
            << live_configuration() << extra;
    }
    ~LiveConfiguration() { std::filesystem::remove(std::filesystem::path(velmora_run_folder()) / name); }
};

constexpr int32_t STEP_MS = 40, SINK_EVERY = 5, FRAMES_MAX = 400;
constexpr int32_t cell(int32_t c) { return 8 * c + 4; }

// The first SOURCE window's list: rotozoom at cell (83, 63); its page hangs at cell (81, 72).
constexpr int32_t PICK_X = cell(83), PICK_Y = cell(63);
constexpr int32_t FADER_X = 8 * 81 + 8 * 26 + 12, FADER_FROM = 8 * 72 + 60, FADER_TO = 8 * 72 + 2;
// Layer 1's posteffects window: cells (81, 5), 47 x 54; its page tabs on its top row.
constexpr int32_t PE_X = 81, PE_Y = 5, PE_W = 47, PE_H = 54, SET3_TAB_X = 8 * 81 + 8 * 16 + 4 + 88 + 20, TAB_Y = 8 * 5 + 3;
// The presets grid's first cell.
constexpr int32_t PRESET_X = 8 * 129 + 6 + 20, PRESET_Y = 8 * 7 + 20;

// Frames of the script.
constexpr int32_t PICK = 20, DRAG = 40, SET3 = 60, AFTER_SET3 = 70, REDRAW = 75, AFTER_REDRAW = 85, SAVE = 90,
                  RECALL = 110, SHOT = 120, ESC1 = 130, NO = 140, POWER = 150, ESC2 = 165, YES = 175;
// The top bar's power icon: bar cell 44; below it the question's Y and N fields.
constexpr int32_t POWER_X = 8 * 81 + 8 * 44;

std::string at(int32_t frame, const std::string& what) { return std::to_string(frame) + " " + what + "\n"; }
std::string xy(int32_t x, int32_t y) { return std::to_string(x) + " " + std::to_string(y); }

std::string script() {
    std::string s;
    s += at(PICK, "click " + xy(PICK_X, PICK_Y));
    s += at(DRAG, "press " + xy(FADER_X, FADER_FROM));
    s += at(DRAG + 2, "move " + xy(FADER_X, (FADER_FROM + FADER_TO) / 2));
    s += at(DRAG + 4, "move " + xy(FADER_X, FADER_TO));
    s += at(DRAG + 6, "release " + xy(FADER_X, FADER_TO));
    s += at(SET3, "click " + xy(SET3_TAB_X, TAB_Y));
    // The hot keys answer in a fader row: Left takes fader 1's.
    s += at(REDRAW - 3, "key Left");
    s += at(REDRAW, "down Right Ctrl") + at(REDRAW + 1, "key F") + at(REDRAW + 2, "up Right Ctrl");
    s += at(SAVE, "down Right Ctrl") + at(SAVE + 1, "key S") + at(SAVE + 2, "up Right Ctrl");
    s += at(RECALL, "click " + xy(PRESET_X, PRESET_Y));
    // The close field (the power icon) asks the same question; its N field goes on too.
    // A Y after an N quits nothing; the close field (the power icon) asks the same question and
    // its N field goes on as well.
    s += at(ESC1, "key Escape") + at(NO, "key N") + at(NO + 5, "key Y");
    s += at(POWER, "click " + xy(POWER_X + 6, 6)) + at(POWER + 5, "click " + xy(POWER_X + 19, 27)) +
         at(POWER + 8, "key Y");
    s += at(ESC2, "key Escape") + at(YES, "key Y");
    return s;
}

fs::path disk_name(std::string name) {
    for (char& c : name) c = c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return fs::path(run_folder) / "dat" / name;
}

// The record's lines at or after `from` (its "HH:MM:SS.mmm," stamps compare as text).
std::vector<std::string> record_lines_from(const std::string& saved, const std::string& from) {
    std::vector<std::string> lines;
    for (size_t start = 0; start < saved.size();) {
        size_t end = saved.find("\r\n", start);
        if (end == std::string::npos) end = saved.size();
        const std::string line = saved.substr(start, end - start);
        if (line >= from) lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

int64_t cells_differing(const SinkFrame& a, const SinkFrame& b, int32_t cx, int32_t cy, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = 8 * cy; y < 8 * (cy + h); ++y)
        for (int32_t x = 8 * cx; x < 8 * (cx + w); ++x) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    return n;
}

int64_t lit(const SinkFrame& f, int32_t cx, int32_t cy, int32_t w, int32_t h) {
    int64_t n = 0;
    for (int32_t y = 8 * cy; y < 8 * (cy + h); y += 2)
        for (int32_t x = 8 * cx; x < 8 * (cx + w); x += 2) n += f.at(x, y) != 0 ? 1 : 0;
    return n;
}

TEST(LiveBinaryTest, ALiveSetPicksDragsSwitchesPagesSavesRecallsAndQuits) {
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs";
    fs::remove_all(dir);
    fs::create_directories(dir / "sink");
    fs::create_directories(dir / "xdg");
    std::ofstream(dir / "input.txt") << script();
    // The show's state folder lives in the pack; a saved state needs it on disk.
    const fs::path states = fs::path(run_folder) / "dat" / "state.tesbrak";
    const bool made_folder = fs::create_directories(states);
    const std::string record = "liverun" + std::to_string(getpid()) + ".rec";
    const LiveConfiguration configuration("set", "record=" + record + "\n");

    const int code = run_velmora_binary(
        {.args = {configuration.name},
         .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES_MAX),
                 "VELMORA_STEP_MS=" + std::to_string(STEP_MS), "VELMORA_SINK=" + (dir / "sink").string(),
                 "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "VELMORA_INPUT=" + (dir / "input.txt").string(),
                 "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
         .errors = (dir / "stderr.txt").string(),
         .limit = std::chrono::seconds(300)});
    const std::string log = read_file_bytes(dir / "stderr.txt");
    EXPECT_EQ(code, 0) << log;
    // The file is the configuration in force, and it names no timeline: no cue fires.
    EXPECT_NE(log.find("INI: source_rotozoom"), std::string::npos) << log;
    EXPECT_EQ(log.find("INI: fastquit"), std::string::npos) << log;
    EXPECT_EQ(log.find("cue "), std::string::npos) << log;
    const auto frame = [&](int32_t program_frame) {
        return read_sink_frame(sink_frame_path(dir / "sink", program_frame / SINK_EVERY));
    };
    int32_t kept = 0;
    while (fs::exists(sink_frame_path(dir / "sink", kept))) ++kept;

    // The panels come up: the top bar, the posteffects window, the presets and SOURCE windows.
    const SinkFrame first = frame(10);
    ASSERT_EQ(first.width, 1920) << log;
    EXPECT_GT(lit(first, 81, 0, 80, 3), 200);
    EXPECT_GT(lit(first, PE_X, PE_Y, PE_W, PE_H), 500);
    EXPECT_GT(lit(first, 129, 5, 40, 50), 500);
    EXPECT_GT(lit(first, 81, 62, 47, 8), 200);
    EXPECT_NE(log.find("> osc < listening on 127.0.0.1:" + std::to_string(OSC_PORT)), std::string::npos) << log;

    // The drag moved the picked source's fader: its column in the page changed.
    EXPECT_GT(cells_differing(frame(DRAG - 5), frame(DRAG + 15), 81 + 26, 72, 3, 8), 0);

    // SET 3 over SET 1: the page is what a full redraw of it gives.
    EXPECT_GT(cells_differing(frame(SET3 - 5), frame(AFTER_SET3), PE_X, PE_Y + 1, PE_W, PE_H - 1), 0);
    EXPECT_EQ(cells_differing(frame(AFTER_SET3), frame(AFTER_REDRAW), PE_X, PE_Y, PE_W, PE_H), 0);

    // The saved state holds the picked source; the click on its grid cell played it again.
    const std::string said = "> STATE SAVE < ";
    const size_t save_at = log.find(said);
    ASSERT_NE(save_at, std::string::npos) << log;
    const std::string name = log.substr(save_at + said.size(), log.find('\n', save_at) - save_at - said.size());
    const fs::path crs = disk_name(name), tga = fs::path(crs).replace_extension(".tga");
    EXPECT_NE(read_file_bytes(crs).find("rotozoom"), std::string::npos) << name;
    const std::string saved = read_file_bytes(disk_name(record));
    bool recalled = false;
    for (const std::string& l : record_lines_from(saved, "00:00:04.400"))
        recalled = recalled || (l.find(",source,") != std::string::npos && l.find("rotozoom") != std::string::npos);
    EXPECT_TRUE(recalled) << saved;

    // Esc ends the set only after the question's Y: an N, by key or by the close field's N,
    // goes on.
    EXPECT_GT(kept, ESC2 / SINK_EVERY);
    EXPECT_LE(kept, YES / SINK_EVERY + 2);
    EXPECT_NE(log.find("> core < average fps"), std::string::npos) << log;

    // The README's picture of the VJ GUI, from this run.
    const fs::path shots = fs::path(VELMORA_BINARY_DIR) / "screenshots";
    fs::create_directories(shots);
    // Through a plain PPM of the pixels as the test reads them, so the rows keep their order
    // whatever a converter makes of the TGA's origin bits.
    const SinkFrame shot = frame(SHOT);
    const std::string ppm = (dir / "shot.ppm").string(), png = (shots / "vj_gui.png").string();
    {
        std::ofstream out(ppm, std::ios::binary);
        out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
        for (int32_t y = 0; y < shot.height; ++y)
            for (int32_t x = 0; x < shot.width; ++x) {
                const uint32_t c = shot.at(x, y);
                out.put(char(c >> 16)).put(char(c >> 8)).put(char(c));
            }
    }
    const std::string command = "convert '" + ppm + "' -resize 1400x '" + png + "'";
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_TRUE(fs::exists(png));

    fs::remove(crs);
    fs::remove(tga);
    if (made_folder) fs::remove_all(states);
    fs::remove(disk_name(record));
}

// The camera icon of the top bar and Print Screen each write the output picture as a TGA into
// the snapshot folder, under the name the log gives.
TEST(LiveBinaryTest, TheCameraIconAndPrintScreenWriteSnapshotsIntoTheSnapshotFolder) {
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs-snap";
    fs::remove_all(dir);
    fs::create_directories(dir / "xdg");
    fs::create_directories(dir / "sink");
    const int32_t camera_x = 8 * 81 + 8 * 25 + 6, camera_y = 6;
    // Then the close field ends the run through its Y field.
    std::ofstream(dir / "input.txt") << at(10, "click " + xy(camera_x, camera_y)) + at(20, "key PrintScreen") +
                                            at(25, "click " + xy(POWER_X + 6, 6)) + at(30, "click " + xy(POWER_X + 3, 27));
    const fs::path snaps = fs::path(run_folder) / "snap";
    const bool had_folder = fs::exists(snaps);
    const LiveConfiguration configuration("snap");
    const int code = run_velmora_binary(
        {.args = {configuration.name},
         .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES_MAX),
                 "VELMORA_STEP_MS=" + std::to_string(STEP_MS), "VELMORA_SINK=" + (dir / "sink").string(),
                 "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY),
                 "VELMORA_INPUT=" + (dir / "input.txt").string(), "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
         .errors = (dir / "stderr.txt").string(),
         .limit = std::chrono::seconds(300)});
    const std::string log = read_file_bytes(dir / "stderr.txt");
    EXPECT_EQ(code, 0) << log;
    int32_t kept = 0;
    while (fs::exists(sink_frame_path(dir / "sink", kept))) ++kept;
    EXPECT_EQ(kept, 7) << "frames 0 to 30 keep seven";
    std::vector<std::string> names;
    const std::string said = "> SNAPSHOT < ";
    for (size_t p = log.find(said); p != std::string::npos; p = log.find(said, p + 1))
        names.push_back(log.substr(p + said.size(), log.find('\n', p) - p - said.size()));
    ASSERT_EQ(names.size(), 2u) << log;
    for (const std::string& name : names) {
        EXPECT_EQ(name.rfind("snap\\velm-", 0), 0u) << name;
        std::string disk = name;
        std::replace(disk.begin(), disk.end(), '\\', '/');
        const SinkFrame shot = read_sink_frame(fs::path(run_folder) / disk);
        EXPECT_EQ(shot.width, 1280) << name;
        EXPECT_EQ(shot.height, 720) << name;
        EXPECT_EQ(fs::file_size(fs::path(run_folder) / disk), 18u + 1280u * 720u * 3u);
        fs::remove(fs::path(run_folder) / disk);
    }
    EXPECT_NE(names[0], names[1]);
    if (!had_folder) fs::remove_all(snaps);
    fs::remove_all(dir);
}

// Every switch between the posteffects pages leaves the page as a full redraw draws it.
TEST(LiveBinaryTest, EveryPosteffectsPageSwitchLeavesThePageAsItsRedrawDrawsIt) {
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs-pages";
    fs::remove_all(dir);
    fs::create_directories(dir / "sink");
    fs::create_directories(dir / "xdg");
    // The tabs' middles: SET 1, SET 2, SET 3, PIPELINE, COMBO.
    constexpr int32_t tab_x[5] = {20, 64, 108, 162, 218};
    const int32_t order[] = {2, 1, 4, 3, 0, 1, 2, 3, 4, 0, 3, 1, 4, 2, 0};
    constexpr int32_t PERIOD = 20;
    std::string input = at(5, "key Left");
    for (size_t k = 0; k < std::size(order); ++k) {
        const int32_t f = 10 + PERIOD * int32_t(k);
        input += at(f, "click " + xy(8 * 81 + 8 * 16 + 4 + tab_x[order[k]], TAB_Y));
        input += at(f + 6, "down Right Ctrl") + at(f + 7, "key F") + at(f + 8, "up Right Ctrl");
    }
    std::ofstream(dir / "input.txt") << input;
    const LiveConfiguration configuration("pages");
    const int32_t frames = 10 + PERIOD * int32_t(std::size(order)) + 5;
    const int code = run_velmora_binary(
        {.args = {configuration.name},
         .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(frames),
                 "VELMORA_STEP_MS=" + std::to_string(STEP_MS), "VELMORA_SINK=" + (dir / "sink").string(),
                 "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "VELMORA_INPUT=" + (dir / "input.txt").string(),
                 "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
         .errors = (dir / "stderr.txt").string(),
         .limit = std::chrono::seconds(300)});
    EXPECT_EQ(code, 0) << read_file_bytes(dir / "stderr.txt");
    const auto frame = [&](int32_t program_frame) {
        return read_sink_frame(sink_frame_path(dir / "sink", program_frame / SINK_EVERY));
    };
    int32_t previous = 0;
    for (size_t k = 0; k < std::size(order); ++k) {
        const int32_t f = 10 + PERIOD * int32_t(k);
        const SinkFrame switched = frame(f + 5), redrawn = frame(f + 15);
        ASSERT_EQ(switched.width, 1920) << k;
        EXPECT_EQ(cells_differing(switched, redrawn, PE_X, PE_Y, PE_W, PE_H), 0)
            << "page " << previous << " to page " << order[k];
        previous = order[k];
    }
    fs::remove_all(dir);
}
// With "gui_windowed" the same GUI comes up in a window of its own size, its preview beside
// the panels and no full-screen display opened; a click picks a source and Esc, Y ends it.
TEST(LiveBinaryTest, WithGuiWindowedTheGuiComesUpInAWindowAndClicksReachItsPanels) {
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs-window";
    fs::remove_all(dir);
    fs::create_directories(dir / "sink");
    fs::create_directories(dir / "xdg");
    std::ofstream(dir / "input.txt") << at(PICK, "click " + xy(PICK_X, PICK_Y)) + at(40, "key Escape") +
                                            at(45, "key Y");
    const std::string record = "livewindow" + std::to_string(getpid()) + ".rec";
    const LiveConfiguration configuration("window", "gui_windowed\nrecord=" + record + "\n");
    const int code = run_velmora_binary(
        {.args = {configuration.name},
         .env = {"VELMORA_HEADLESS=1", "VELMORA_FRAMES=" + std::to_string(FRAMES_MAX),
                 "VELMORA_STEP_MS=" + std::to_string(STEP_MS), "VELMORA_SINK=" + (dir / "sink").string(),
                 "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "VELMORA_INPUT=" + (dir / "input.txt").string(),
                 "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
         .errors = (dir / "stderr.txt").string(),
         .limit = std::chrono::seconds(300)});
    const std::string log = read_file_bytes(dir / "stderr.txt");
    EXPECT_EQ(code, 0) << log;
    EXPECT_NE(log.find("> gui windowed <"), std::string::npos) << log;
    EXPECT_EQ(log.find("> primary < gui"), std::string::npos) << log;
    EXPECT_EQ(log.find("> secondary <"), std::string::npos) << log;
    const SinkFrame first = read_sink_frame(sink_frame_path(dir / "sink", 2));
    ASSERT_EQ(first.width, 1920) << log;
    ASSERT_EQ(first.height, 1080) << log;
    EXPECT_GT(lit(first, 81, 0, 80, 3), 200);
    EXPECT_GT(lit(first, PE_X, PE_Y, PE_W, PE_H), 500);
    EXPECT_GT(lit(first, 129, 5, 40, 50), 500);
    EXPECT_GT(lit(first, 81, 62, 47, 8), 200);
    // The preview of the output, once the slots draw.
    EXPECT_GT(lit(read_sink_frame(sink_frame_path(dir / "sink", 30 / SINK_EVERY)), 0, 0, 80, 60), 500);
    // The click reached the SOURCE window: slot 0 plays the picked source.
    const std::string saved = read_file_bytes(disk_name(record));
    bool picked = false;
    for (const std::string& l : record_lines_from(saved, "00:00:00.000"))
        picked = picked || (l.find(",source,") != std::string::npos && l.find("rotozoom") != std::string::npos);
    EXPECT_TRUE(picked) << saved;
    int32_t kept = 0;
    while (fs::exists(sink_frame_path(dir / "sink", kept))) ++kept;
    EXPECT_LE(kept, 45 / SINK_EVERY + 2);
    fs::remove(disk_name(record));
    fs::remove_all(dir);
}

// The display connection lost mid-set (the X server gone): the program ends at once with its
// log line before the window system's exit(), instead of hanging or crashing in the exit
// handlers on what its render threads still use (it held its single-instance lock then).
TEST(LiveBinaryTest, TheProgramEndsAtOnceWhenItsDisplayConnectionIsLost) {
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs-display-lost";
    fs::remove_all(dir);
    fs::create_directories(dir / "xdg");
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "no X server (Xvfb) came up";
    const std::string display = server.display;
    const LiveConfiguration configuration("lost");
    int code = -2;
    std::thread program([&] {
        code = run_velmora_binary({.args = {configuration.name},
                                   .env = {"DISPLAY=" + display, "SDL_VIDEODRIVER=x11", "SDL_AUDIODRIVER=dummy",
                                           "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
                                   .errors = (dir / "stderr.txt").string(),
                                   .limit = std::chrono::seconds(120)});
    });
    const bool looping = file_shows(dir / "stderr.txt", "inner loop start", 90);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    server.end();
    program.join();
    const std::string log = read_file_bytes(dir / "stderr.txt");
    EXPECT_TRUE(looping) << log;
    EXPECT_EQ(code, 1) << log;
    EXPECT_NE(log.find("the display connection was lost while the engine ran: ending at once"),
              std::string::npos)
        << log;
    fs::remove_all(dir);
}
// Right Ctrl+1 in a fader row, full screen on one monitor (the GUI display the only one):
// the displays are reopened and the GUI's window is on the screen again and keeps the
// keyboard, as Esc and the question's Y typed after it end the set. The focus loss of the
// window the reset gave back releases nothing.
TEST(LiveBinaryTest, RightCtrl1ReopensTheGuiDisplayAndItAnswersKeysAfterIt) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null"), 0) << "xdotool is missing: run scripts/setup.sh";
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs-display-reset";
    fs::remove_all(dir);
    fs::create_directories(dir / "xdg");
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "no X server (Xvfb) came up";
    const LiveConfiguration configuration("reset");
    const fs::path errors = dir / "stderr.txt";
    std::atomic<bool> ended{false}, give_up{false};
    int code = -2;
    std::thread program([&] {
        code =
            run_velmora_binary({.args = {configuration.name},
                                .env = {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11",
                                        "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
                                .errors = errors.string(),
                                .limit = std::chrono::seconds(180),
                                .kill_when = [&] { return give_up.load(); }});
        ended = true;
    });
    const auto keys = [&](const std::string& args) {
        const std::string command = "DISPLAY=" + server.display + " timeout 20 xdotool " + args;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    };
    // The ids of the windows named "[ PELLORIND ]" that are on the screen (mapped).
    const auto shown_displays = [&] {
        const std::string command =
            "DISPLAY=" + server.display +
            " timeout 20 xdotool search --onlyvisible --name '^\\[ PELLORIND \\]$' 2>/dev/null";
        std::string ids;
        if (FILE* pipe = ::popen(command.c_str(), "r")) {
            char buffer[256];
            while (std::fgets(buffer, sizeof buffer, pipe)) ids += buffer;
            ::pclose(pipe);
        }
        return ids;
    };
    const bool looping = file_shows(errors, "inner loop start", 120);
    EXPECT_TRUE(looping) << read_file_bytes(errors);
    if (looping) {
        std::this_thread::sleep_for(std::chrono::seconds(1));
        EXPECT_NE(shown_displays(), "") << "no GUI display on the screen before the reset";
        keys("key Left");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        keys("key Control_R+1");
        EXPECT_TRUE(file_shows(errors, "d recreate", 20)) << read_file_bytes(errors);
        // Time for a focus loss that the reset brought to come through.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        EXPECT_NE(shown_displays(), "") << "no window of the program is on the screen after the reset\n"
                                        << read_file_bytes(errors);
        keys("key Escape");
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        keys("key y");
        for (int i = 0; i < 300 && !ended.load(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    give_up = true;
    program.join();
    const std::string log = read_file_bytes(errors);
    EXPECT_EQ(code, 0) << "the set did not end on Esc and Y after the reset\n" << log;
    const size_t recreate = log.rfind("d recreate");
    EXPECT_EQ(log.find("d release", recreate == std::string::npos ? 0 : recreate), std::string::npos) << log;
    fs::remove_all(dir);
}

// Right Ctrl+Down and Right Ctrl+Up pressed in the GUI's window as the X server delivers them
// from xdotool, as one chord and as a held Right Ctrl: the upper slot is copied into the lower
// one and the lower into the upper one, as a state saved after each shows. (xdotool holds Left
// Ctrl beside the Right Ctrl it is asked for.)
TEST(LiveBinaryTest, RightCtrlDownAndUpCopyTheSlotsInTheGuiWindow) {
    ASSERT_EQ(std::system("command -v xdotool >/dev/null && command -v oscsend >/dev/null"), 0)
        << "xdotool or liblo-tools is missing: run scripts/setup.sh";
    ASSERT_GT(OSC_PORT, 0) << "no free UDP port for the set (free_udp_port said why on stderr)";
    const fs::path dir = fs::path(VELMORA_BINARY_DIR) / "live-runs-copy-keys";
    fs::remove_all(dir);
    fs::create_directories(dir / "xdg");
    const fs::path states = fs::path(run_folder) / "dat" / "state.tesbrak";
    const bool made_folder = fs::create_directories(states);
    XServer server;
    ASSERT_FALSE(server.display.empty()) << "no X server (Xvfb) came up";
    const LiveConfiguration configuration("keys", "fastquit\n");
    const fs::path errors = dir / "stderr.txt";
    int code = -2;
    std::thread program([&] {
        code = run_velmora_binary({.args = {configuration.name},
                                   .env = {"DISPLAY=" + server.display, "SDL_VIDEODRIVER=x11",
                                           "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + (dir / "xdg").string()},
                                   .errors = errors.string(),
                                   .limit = std::chrono::seconds(180)});
    });
    const auto osc = [&](const std::string& line) {
        const std::string command =
            "oscsend 127.0.0.1 " + std::to_string(OSC_PORT) + " /velmora s \"" + line + "\"";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    };
    const auto keys = [&](const std::string& args) {
        const std::string command = "DISPLAY=" + server.display + " xdotool " + args;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
    };
    // The "source," lines of states saved by OSC "state_snap" until one holds `wanted` (at most
    // 15 s: the keys and the save may land in different frames); the last state's lines.
    const std::string said = "> STATE SAVE < ";
    const auto sources_saved = [&](const std::string& wanted) {
        std::string sources;
        for (int attempt = 0; attempt < 15 && sources.find(wanted) == std::string::npos; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(attempt ? 1000 : 300));
            const std::string before = read_file_bytes(errors);
            size_t count = 0;
            for (size_t p = before.find(said); p != std::string::npos; p = before.find(said, p + 1)) ++count;
            osc("state_snap");
            std::string log;
            size_t at = std::string::npos;
            for (int i = 0; i < 200 && at == std::string::npos; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                log = read_file_bytes(errors);
                size_t seen = 0;
                for (size_t p = log.find(said); p != std::string::npos; p = log.find(said, p + 1))
                    if (++seen == count + 1) at = p;
            }
            if (at == std::string::npos) break;
            const std::string name = log.substr(at + said.size(), log.find('\n', at) - at - said.size());
            const fs::path crs = disk_name(name);
            sources.clear();
            std::istringstream lines(read_file_bytes(crs));
            for (std::string l; std::getline(lines, l);) {
                if (!l.empty() && l.back() == '\r') l.pop_back();
                if (l.rfind("source,", 0) == 0) sources += l + "\n";
            }
            fs::remove(crs);
            fs::remove(fs::path(crs).replace_extension(".tga"));
        }
        return sources;
    };
    const bool looping = file_shows(errors, "inner loop start", 120);
    EXPECT_TRUE(looping) << read_file_bytes(errors);
    if (looping) {
        osc("source,down,noise");
        osc("source,up,rotozoom");
        EXPECT_NE(sources_saved("source,down,noise\nsource,up,rotozoom\n").find("source,down,noise\nsource,up,rotozoom\n"),
                  std::string::npos);
        // In the source row (the row at start), as one chord: the upper slot into the lower one.
        keys("key Control_R+Down");
        const std::string copied_down = sources_saved("source,down,rotozoom\nsource,up,rotozoom\n");
        EXPECT_NE(copied_down.find("source,down,rotozoom\nsource,up,rotozoom\n"), std::string::npos) << copied_down;
        // In fader 1's row, with Right Ctrl held over Up: the lower slot into the upper one.
        osc("source,down,noise");
        EXPECT_NE(sources_saved("source,down,noise\nsource,up,rotozoom\n").find("source,down,noise\nsource,up,rotozoom\n"),
                  std::string::npos);
        keys("key Left");
        keys("keydown Control_R");
        keys("key Up");
        keys("keyup Control_R");
        const std::string copied_up = sources_saved("source,down,noise\nsource,up,noise\n");
        EXPECT_NE(copied_up.find("source,down,noise\nsource,up,noise\n"), std::string::npos) << copied_up;
        keys("key Escape");
    }
    program.join();
    EXPECT_EQ(code, 0) << read_file_bytes(errors);
    if (made_folder) fs::remove_all(states);
    fs::remove_all(dir);
}
}  // namespace
