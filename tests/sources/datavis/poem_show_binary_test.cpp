// The poem visualiser and the layered paintings in the real program: the record
// "records\poem_show.rec" puts the poem visualiser in the master slot through fader 3 half a
// second after the first scene cue, picks a poem by its hotkey, turns it in one layout and
// then another, and from 11.5 s shows the paintings. Played headless twice in fixed steps; both
// runs must load both sources, show the same frames, and show words over black that move, then
// the scrolling night landscape.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"
#include "tests/sources/show_runs.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/poem-show-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;
// Record times after the first scene cue: the scene's opening overlay covers the output for
// its first 5 s; the second layout from 8 s; the paintings from 11.5 s; the scene's flash at 15.6 s.
constexpr int32_t OVERLAY_MS = 5000, LAYOUT2_MS = 8000, PAINTINGS_MS = 11500, END_MS = 15400;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}
int32_t cue0_ms() { return cue_ms(cues(), "scene00_noise.crs"); }

int32_t brightness(uint32_t p) { return ((p >> 16) & 255) + ((p >> 8) & 255) + (p & 255); }

class PoemShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_show_twice(out_folder, STEP_MS, (cue0_ms() + END_MS) / STEP_MS, SINK_EVERY,
                       "source_poemviz;source_oltrena;replay=records\\poem_show.rec", codes_);
    }
    static fs::path dir(int run) { return show_run_dir(out_folder, run); }
    // Kept frames from record time `from_ms` to `to_ms`, one program step of margin each side.
    static std::vector<int32_t> kept(int32_t from_ms, int32_t to_ms) {
        return kept_range((cue0_ms() + from_ms + STEP_MS + FRAME_MS - 1) / FRAME_MS,
                          (cue0_ms() + to_ms - STEP_MS) / FRAME_MS);
    }
    static inline int codes_[2] = {-1, -1};
};

TEST_F(PoemShow, BothRunsLoadTheSourcesAndEndCleanly) {
    expect_runs_loaded(out_folder, codes_, {"poemviz", "oltrena"}, "records\\poem_show.rec");
    for (int run : {1, 2}) {
        SCOPED_TRACE("run " + std::to_string(run));
        const std::string log = show_run_log(out_folder, run);
        // The shipped list names only poems the pack holds.
        EXPECT_EQ(log.find("Poemviz: error load"), std::string::npos);
        EXPECT_EQ(log.find("freetype: can't load"), std::string::npos) << "a font the list names is missing";
        EXPECT_EQ(log.find("Datapack picture not found: oltrena"), std::string::npos);
    }
}

TEST_F(PoemShow, WordsOverBlackMoveAndChangeLayout) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const size_t pixels = size_t(one.width()) * one.height();
    int32_t frames = 0;
    const std::vector<int32_t> words = kept(OVERLAY_MS + 300, PAINTINGS_MS);
    const int32_t changes = walk_same_frames(one, two, words, [&](const std::vector<uint32_t>& a, int32_t) {
        const size_t dark = std::count_if(a.begin(), a.end(), [](uint32_t p) { return brightness(p) < 24; });
        const size_t bright = std::count_if(a.begin(), a.end(), [](uint32_t p) { return brightness(p) > 300; });
        EXPECT_GT(dark, pixels * 3 / 4) << "the words stand over black";
        EXPECT_GT(bright, 200u) << "near words are drawn bright";
        // Word colours run from warm white to blue: blue never lies far below red.
        const size_t reddish = std::count_if(a.begin(), a.end(), [](uint32_t p) {
            return brightness(p) > 150 && int32_t((p >> 16) & 255) > int32_t(p & 255) + 60;
        });
        EXPECT_LT(reddish, 50u);
        ++frames;
    });
    EXPECT_GE(frames, 10);
    EXPECT_EQ(changes, frames - 1) << "the cloud turns every kept frame";
    // The scatter reaches further across the frame than the walk: its lit columns spread wider.
    auto lit_columns = [&](int32_t from, int32_t to) {
        std::vector<uint8_t> lit(size_t(one.width()), 0);
        for (int32_t k : kept(from, to)) {
            const std::vector<uint32_t> f = one.frame(k);
            for (size_t i = 0; i < f.size(); ++i)
                if (brightness(f[i]) > 300) lit[i % size_t(one.width())] = 1;
        }
        return std::count(lit.begin(), lit.end(), uint8_t{1});
    };
    EXPECT_NE(lit_columns(OVERLAY_MS + 300, LAYOUT2_MS), lit_columns(LAYOUT2_MS + 300, PAINTINGS_MS));
}

TEST_F(PoemShow, PaintingsScrollAsANightLandscape) {
    ShowAvi one(dir(1).string() + "/show.avi"), two(dir(2).string() + "/show.avi");
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t w = one.width(), h = one.height();
    int32_t frames = 0;
    const std::vector<int32_t> paintings = kept(PAINTINGS_MS + 300, END_MS);
    const int32_t changes = walk_same_frames(one, two, paintings, [&](const std::vector<uint32_t>& a, int32_t) {
        // The sky: dark blue at the top, nowhere black; the moon's bright disc in the upper right.
        const uint32_t top = a[size_t(h / 20) * w + w / 4];
        EXPECT_GT(top & 255, (top >> 16) & 255);
        EXPECT_GT(brightness(top), 30);
        int32_t moon = 0;
        for (int32_t y = 0; y < h / 2; ++y)
            for (int32_t x = w / 2; x < w; ++x) moon += brightness(a[size_t(y) * w + x]) > 600;
        EXPECT_GT(moon, 1000);
        // The village's lit windows (warm yellow) in the lower half.
        int32_t windows = 0;
        for (int32_t y = h / 2; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const uint32_t p = a[size_t(y) * w + x];
                windows += ((p >> 16) & 255) > 200 && ((p >> 8) & 255) > 150 && (p & 255) < 140;
            }
        EXPECT_GT(windows, 100);
        ++frames;
    });
    EXPECT_GE(frames, 5);
    EXPECT_EQ(changes, frames - 1) << "the layers scroll";
}
}  // namespace
