// The emulated PC in the real program: the record "records\msdos_show.rec" puts it in the
// master slot through fader 3 just after the first scene cue; the input script types a word,
// Enter and Ctrl+T through the keyboard once the scene's test card is gone. Played headless
// twice in fixed steps: both runs load the source and show the same frames, with the BIOS's
// banner, the typed word and the fixed clock's time.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_cues.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/msdos-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 25;
constexpr int32_t TYPE_AFTER_MS = 7000, RUN_AFTER_MS = 9000;  // after the first scene cue

int32_t cue0_ms() {
    static const int32_t ms = cue_ms(show_cues(run_folder + "/velmora.dat"), "scene00_noise.crs");
    return ms;
}
int32_t type_frame() { return (cue0_ms() + TYPE_AFTER_MS) / STEP_MS; }
int32_t frames() { return (cue0_ms() + RUN_AFTER_MS) / STEP_MS; }

// A cell of the 16 x 28 text grid: how many of its pixels are the glyph's white.
int white_in_cell(const SinkFrame& f, int row, int col) {
    int n = 0;
    for (int y = 28 * row; y < 28 * row + 28; ++y)
        for (int x = 16 * col; x < 16 * col + 16; ++x) n += f.at(x, y) == 0xFFFFFF;
    return n;
}

class MsdosShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        for (int run : {1, 2}) {
            const fs::path dir = out_folder + "/run" + std::to_string(run);
            fs::remove_all(dir);
            fs::create_directories(dir / "sink");
            fs::create_directories(dir / "runtime");
            std::ofstream input(dir / "input");
            const char* word = "hello";
            for (int i = 0; word[i]; ++i) input << type_frame() + i << " text " << word[i] << "\n";
            input << type_frame() + 6 << " key Return\n"
                  << type_frame() + 8 << " down Left Ctrl\n"
                  << type_frame() + 9 << " key T\n"
                  << type_frame() + 10 << " up Left Ctrl\n";
            input.close();
            const std::vector<std::string> env = {
                "VELMORA_HEADLESS=1", "VELMORA_STEP_MS=" + std::to_string(STEP_MS),
                "VELMORA_FRAMES=" + std::to_string(frames()), "VELMORA_SINK=" + (dir / "sink").string(),
                "VELMORA_SINK_EVERY=" + std::to_string(SINK_EVERY), "SDL_VIDEODRIVER=offscreen",
                "SDL_AUDIODRIVER=dummy", "XDG_RUNTIME_DIR=" + (dir / "runtime").string(),
                "VELMORA_INPUT=" + (dir / "input").string(),
                "VELMORA_INI_LINES=source_ms-dos;replay=records\\msdos_show.rec"};
            codes_[run - 1] = run_velmora_binary({.env = env, .errors = (dir / "stderr.txt").string(),
                                                  .output = (dir / "stdout.txt").string(),
                                                  .limit = std::chrono::seconds(300)});
        }
    }
    static fs::path sink(int run) { return out_folder + "/run" + std::to_string(run) + "/sink"; }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(MsdosShow, TwoRunsLoadTheSourceTypeTheKeysAndShowTheSameFrames) {
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = read_file_bytes(out_folder + "/run" + std::to_string(run) + "/stderr.txt");
        ASSERT_EQ(codes_[run - 1], 0) << log;
        EXPECT_NE(log.find("SOURCE > ms-dos < loading"), std::string::npos);
        EXPECT_NE(log.find("DL: 0 - hd.img"), std::string::npos);
        EXPECT_NE(log.find("bios: "), std::string::npos);
        EXPECT_EQ(log.find("< skipping"), std::string::npos);
        EXPECT_NE(log.find("104 : 0"), std::string::npos) << "the h key as its character";
        EXPECT_NE(log.find("192 : 0"), std::string::npos) << "the Ctrl key by its scan code, through the Ctrl rule";
    }
    int kept = 0;
    for (; fs::exists(sink_frame_path(sink(1), kept)); ++kept) {
        const SinkFrame a = read_sink_frame(sink_frame_path(sink(1), kept));
        const SinkFrame b = read_sink_frame(sink_frame_path(sink(2), kept));
        ASSERT_EQ(a.width, 1280);
        ASSERT_TRUE(a.bgr == b.bgr) << "kept frame " << kept << " differs between the runs";
    }
    ASSERT_GE(kept, 4);
    const SinkFrame last = read_sink_frame(sink_frame_path(sink(1), kept - 1));
    const SinkFrame before = read_sink_frame(sink_frame_path(sink(1), (type_frame() - 2) / SINK_EVERY));
    // The banner, white on blue, in the first row; the prompt "> " then "hello" in the third.
    EXPECT_EQ(last.at(1000, 300), 0x0000AAu);
    EXPECT_GT(white_in_cell(last, 0, 1), 20) << "the banner's e";
    EXPECT_GT(white_in_cell(before, 0, 1), 20) << "the banner shows before any key";
    for (int col = 2; col < 7; ++col) {
        EXPECT_EQ(white_in_cell(before, 2, col), 0) << "column " << col << " before typing";
        EXPECT_GT(white_in_cell(last, 2, col), 10) << "column " << col << " after typing";
    }
    // Enter goes to the next line; Ctrl+T prints the time there as HH:MM:SS.
    EXPECT_GT(white_in_cell(last, 4, 0), 10);
    EXPECT_GT(white_in_cell(last, 4, 7), 10);
    EXPECT_EQ(white_in_cell(last, 3, 0), 0) << "the Ctrl key alone prints nothing";
}
}  // namespace
