// The data river and the scratch source in the real program: the record
// "records\btcriver_show.rec" puts the river on channels 1 (up) and 2 (right) once the first
// scene's test card is gone, shows each through the faders, then the scratch marks in the master
// slot. Played headless twice in fixed steps; both runs must load the sources and show the same
// frames, which change across the cues: white discs and rings on black, the logo's colours in
// the one kept frame of its flash, then white strokes and full-height lines.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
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
const std::string out_folder = std::string(VELMORA_BINARY_DIR) + "/btcriver-runs";
constexpr int32_t STEP_MS = 40, SINK_EVERY = 10;
constexpr int32_t FRAME_MS = STEP_MS * SINK_EVERY;  // show time between two kept frames
// The record's times (ms): both rivers start (the logo flashes 1040 ms later), fader 1 is set
// back after the show's stripe cue, fader 2 turns to channel 2, the scratch source.
constexpr int32_t START = 5760, LOGO = START + 1040, FADER_BACK = 8000, CHANNEL2 = 9500, SCRATCH = 12500, END = 15200;

const std::vector<ShowCue>& cues() {
    static const std::vector<ShowCue> all = show_cues(run_folder + "/velmora.dat");
    return all;
}

class BtcriverShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        run_show_twice(out_folder, STEP_MS, END / STEP_MS, SINK_EVERY,
                       "source_btcriver;source_scratch;replay=records\\btcriver_show.rec", codes_);
    }
    static fs::path dir(int run) { return show_run_dir(out_folder, run); }
    // The first kept frame at or after `ms` and the last one before it, with one program step
    // of margin.
    static int32_t kept_at(int32_t ms) { return (ms + STEP_MS + FRAME_MS - 1) / FRAME_MS; }
    static int32_t kept_before(int32_t ms) { return (ms - 2 * STEP_MS) / FRAME_MS; }
    static inline int codes_[2] = {-1, -1};
};

bool grey(uint32_t p) {
    const int r = int(p >> 16 & 255), g = int(p >> 8 & 255), b = int(p & 255);
    return std::abs(r - g) <= 2 && std::abs(g - b) <= 2;
}

struct Look {
    int64_t lit = 0, coloured = 0, coloured_outside_logo = 0;
    int32_t full_columns = 0;  // columns lit over nine tenths of the height
};
Look look(const std::vector<uint32_t>& f, int32_t w, int32_t h) {
    Look l;
    std::vector<int32_t> column(size_t(w), 0);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t p = f[size_t(y) * w + x];
            if ((p & 0xFFFFFF) == 0) continue;
            ++l.lit, ++column[size_t(x)];
            if (!grey(p)) {
                ++l.coloured;
                l.coloured_outside_logo += x >= 480 || y >= 160;
            }
        }
    for (int32_t c : column) l.full_columns += c >= h * 9 / 10;
    return l;
}

TEST_F(BtcriverShow, BothRunsLoadTheSources) {
    // The record's fader lines sit between the show's own cues.
    EXPECT_LT(cue_ms(cues(), "scene00_noise.crs") + 5000, START) << "the test card still covers the picture";
    const int32_t stripe = cue_ms(cues(), "bar004_fader_stripe.crs"), flash = cue_ms(cues(), "bar008_flash.crs");
    EXPECT_GT(stripe, LOGO);
    EXPECT_LT(stripe, FADER_BACK);
    EXPECT_GT(flash, END);
    expect_runs_loaded(out_folder, codes_, {"btcriver", "scratch"}, "records\\btcriver_show.rec");
    for (int run : {1, 2})
        EXPECT_EQ(show_run_log(out_folder, run).find("btcriver\\logo.tga"), std::string::npos)
            << "the logo was not found in run " << run;
}

TEST_F(BtcriverShow, TwoRunsShowTheSameFramesThatChangeAcrossTheCues) {
    ShowAvi one((dir(1) / "show.avi").string()), two((dir(2) / "show.avi").string());
    ASSERT_TRUE(one.ok() && two.ok());
    const int32_t first = kept_at(START + 2 * STEP_MS), last = kept_before(END);
    ASSERT_LT(last, one.count());
    EXPECT_GE(walk_same_frames(one, two, kept_range(first, last)), (last - first) * 3 / 4);
}

TEST_F(BtcriverShow, TheRiverShowsWhiteDiscsAndRingsAndTheLogoFlashesOnce) {
    ShowAvi one((dir(1) / "show.avi").string());
    ASSERT_TRUE(one.ok());
    const int32_t w = one.width(), h = one.height();
    // The record starts the rivers so that the flash's one frame is a kept one.
    const int32_t logo = LOGO / FRAME_MS;
    struct Window {
        int32_t from_ms, to_ms;
    } windows[] = {{START + 2 * STEP_MS, kept_before(LOGO) * FRAME_MS},
                   {LOGO + STEP_MS, cue_ms(cues(), "bar004_fader_stripe.crs")},
                   {FADER_BACK + STEP_MS, CHANNEL2},
                   {CHANNEL2 + STEP_MS, SCRATCH}};
    int32_t river_frames = 0;
    for (const Window& win : windows)
        for (int32_t k = kept_at(win.from_ms); k <= kept_before(win.to_ms); ++k) {
            SCOPED_TRACE("kept frame " + std::to_string(k));
            const Look l = look(one.frame(k), w, h);
            EXPECT_EQ(l.coloured, 0) << "white shapes only";
            EXPECT_GT(l.lit, int64_t(w) * h / 10000) << "discs and rings";
            EXPECT_LT(l.lit, int64_t(w) * h / 10) << "on black";
            EXPECT_EQ(l.full_columns, 0);
            ++river_frames;
        }
    EXPECT_GE(river_frames, 12);
    const Look flash = look(one.frame(logo), w, h);
    EXPECT_GT(flash.coloured, 480 * 160 / 20) << "the logo's colours in the top left";
    EXPECT_EQ(flash.coloured_outside_logo, 0);
    EXPECT_EQ(look(one.frame(logo - 1), w, h).coloured, 0) << "the flash lasts one frame";
    EXPECT_EQ(look(one.frame(logo + 1), w, h).coloured, 0);
}

TEST_F(BtcriverShow, TheScratchSourceDrawsStrokesAndFullHeightLines) {
    ShowAvi one((dir(1) / "show.avi").string());
    ASSERT_TRUE(one.ok());
    std::vector<uint32_t> previous;
    for (int32_t k = kept_at(SCRATCH + STEP_MS); k <= kept_before(END); ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> f = one.frame(k);
        const Look l = look(f, one.width(), one.height());
        EXPECT_EQ(l.coloured, 0);
        // Twelve lines of five columns, some of them side by side or off the picture.
        EXPECT_GE(l.full_columns, 20);
        EXPECT_LE(l.full_columns, 60);
        EXPECT_GT(l.lit, int64_t(l.full_columns) * one.height() + 2000) << "strokes besides the lines";
        if (!previous.empty()) {
            EXPECT_TRUE(f != previous) << "marks drift and are replaced";
        }
        previous = f;
    }
}
}  // namespace
