// The README's recipe for clips of one's own, in the real program, with the names a camera or
// FFmpeg gives: AVI files copied into dat/aviplay/ under capitals (one with blanks), a sound
// file in capitals, a list "mine.txt" that names them in lower case and through a wildcard, and
// "aviplay_list=mine.txt". The record "records\aviplay_show.rec" plays bank 0's clips R and Q
// (whose next clip follows). Every clip makes its thumbnail, none is refused, the sound plays.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"

namespace {
namespace fs = std::filesystem;

bool run_tool(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

TEST(AviplayNamesBinaryTest, ClipsAndSoundsCopiedInUnderCapitalsPlayFromTheListsLowerCaseNames) {
    char pattern[] = "/tmp/velmora-aviplay-names-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::string dir = pattern, run = dir + "/run";
    make_run_stand_in(run, {"dat", "dat/aviplay"});
    const fs::path clips = fs::path(run) / "dat" / "aviplay";
    for (const auto& e : fs::directory_iterator(clips)) fs::remove(e.path());
    for (const char* name : {"CLIP2.AVI", "Clip5.avi", "clip4.AVI", "My Clip UP.AVI"})
        ASSERT_TRUE(run_tool("ffmpeg -nostdin -y -f lavfi -i testsrc2=size=320x240:rate=25 -frames:v 50 -c:v mpeg4 '" +
                             (clips / name).string() + "'"))
            << "ffmpeg is needed (scripts/setup.sh)";
    ASSERT_TRUE(run_tool("ffmpeg -nostdin -y -f lavfi -i sine=frequency=440:duration=2 '" + (clips / "Beat.WAV").string() +
                         "'"));
    std::ofstream(clips / "mine.txt") << "0 r CLIP2.AVI sound=Beat.WAV\n0 q clip5.avi next=c4\n0 w clip4.AVI name=c4\n"
                                         "1 _ *.AVI\n";
    const std::vector<std::string> env = {
        "VELMORA_HEADLESS=1", "VELMORA_FRAMES=350", "VELMORA_STEP_MS=40", "SDL_VIDEODRIVER=offscreen",
        "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + dir,
        "VELMORA_INI_LINES=interactive;display_primary=gui;display_secondary=output;source_aviplay;"
        "aviplay_list=mine.txt;replay=records\\aviplay_show.rec"};
    const int code = run_velmora_binary(
        {.args = {"1"}, .env = env, .errors = dir + "/stderr", .folder = run, .limit = std::chrono::seconds(240)});
    const std::string log = read_file_bytes(dir + "/stderr");
    std::vector<std::string> thumbnails;
    for (const auto& e : fs::directory_iterator(clips))
        if (e.path().extension() == ".tga") thumbnails.push_back(e.path().filename().string());
    std::sort(thumbnails.begin(), thumbnails.end());
    fs::remove_all(dir);
    ASSERT_EQ(code, 0) << log;
    EXPECT_NE(log.find("SOURCE > aviplay < loading"), std::string::npos) << log;
    for (const char* refusal : {"CORRUPTED", "CANNOT BE READ", "does not exists", "AVIFileOpen", "Can't play"}) {
        SCOPED_TRACE(refusal);
        EXPECT_EQ(log.find(refusal), std::string::npos) << log;
    }
    EXPECT_NE(log.find("play audio dat\\aviplay\\beat.wav\nPLAY\n"), std::string::npos) << log;
    // The typed names' thumbnails in lower case; the wildcard's under the names as they stand,
    // but where a lower-case one stands already it is the one read.
    EXPECT_EQ(thumbnails, (std::vector<std::string>{"My Clip UP.tga", "clip2.tga", "clip4.tga", "clip5.tga"}));
}

}  // namespace
