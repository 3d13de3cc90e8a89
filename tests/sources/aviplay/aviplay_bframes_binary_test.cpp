// The clip player in the real program on a clip that FFmpeg's libx264 writes with its default
// B-frames: the clip list "aviplay_list" names it as clip R of bank 0, which the record
// "records\aviplay_show.rec" plays in the master slot. From the end of the first scene's
// opening overlay to the record's group play every kept frame (one a clip frame, 40 ms at 25
// a second) shows FFmpeg's own picture of the next clip frame: none late, none twice.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/binary_run.h"
#include "tests/control/show_avi.h"
#include "tests/control/show_cues.h"

namespace {
namespace fs = std::filesystem;
const std::string run_folder = velmora_run_folder();
const std::string clip_name = "ffmpeg_bframes.avi", list_name = "ffmpeg_bframes_list.txt";
constexpr int32_t STEP_MS = 40;
constexpr int32_t CLIP_FRAMES = 50;
constexpr int32_t BLOCK = 16;  // pictures are compared as means of 16 x 16 pixel blocks
// Record times (after the first scene cue): clip R from 0.7 s, the scene's overlay over
// everything for its first 5 s, group play from 7 s.
constexpr int32_t FROM_MS = 5300, TO_MS = 6900, RUN_END_MS = 7200;

std::string quoted(const std::string& path) { return "'" + path + "'"; }

class AviplayBframesShow : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        const fs::path clips = fs::path(run_folder) / "dat" / "aviplay";
        // A picture whose colours turn strongly each frame over testsrc2's motion, so every
        // frame's block means tell it from its neighbours.
        const std::string encode = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=1280x720:rate=25 -vf hue=H=n*0.9 "
                                   "-frames:v " + std::to_string(CLIP_FRAMES) + " -c:v libx264 " +
                                   quoted((clips / clip_name).string()) + " >/dev/null 2>&1";
        encoded_ = std::system(encode.c_str()) == 0;
        std::ofstream(clips / list_name) << "0 r " << clip_name << "\n";
        const std::string raw = dir() + "-reference.raw";
        fs::create_directories(fs::path(dir()).parent_path());
        const std::string decode = "ffmpeg -nostdin -v error -y -i " + quoted((clips / clip_name).string()) +
                                   " -vf scale=" + std::to_string(1280 / BLOCK) + ":" + std::to_string(720 / BLOCK) +
                                   ":flags=area -f rawvideo -pix_fmt bgr24 " + quoted(raw) + " >/dev/null 2>&1";
        if (encoded_ && std::system(decode.c_str()) == 0) {
            const std::string bytes = read_file_bytes(raw);
            reference_.assign(bytes.begin(), bytes.end());
        }
        fs::remove(raw);
        const std::vector<ShowCue> cues = show_cues(run_folder + "/velmora.dat");
        cue0_ = cue_ms(cues, "scene00_noise.crs");
        fs::remove_all(dir());
        code_ = run_show_scenario(dir(), STEP_MS, (cue0_ + RUN_END_MS) / STEP_MS, 1,
                                  "source_aviplay;aviplay_list=" + list_name + ";replay=records\\aviplay_show.rec",
                                  std::chrono::seconds(300));
        fs::remove(clips / clip_name);
        fs::remove(clips / list_name);
    }
    // The run's frames take half a gigabyte: gone with the suite.
    static void TearDownTestSuite() { fs::remove_all(dir()); }
    static std::string dir() { return std::string(VELMORA_BINARY_DIR) + "/aviplay-bframes-run"; }
    // The nearest reference picture to kept frame `f` (w x h, rows from the top) by the mean
    // colour of each block, and how much nearer it lies than the next nearest (a ratio).
    static int32_t nearest(const std::vector<uint32_t>& f, int32_t w, int32_t h, double* margin) {
        const int32_t bw = w / BLOCK, bh = h / BLOCK;
        std::vector<double> means(size_t(bw) * bh * 3);
        for (int32_t y = 0; y < bh * BLOCK; ++y)
            for (int32_t x = 0; x < bw * BLOCK; ++x) {
                const uint32_t p = f[size_t(y) * w + x];
                double* m = &means[(size_t(y / BLOCK) * bw + x / BLOCK) * 3];
                m[0] += p & 255, m[1] += p >> 8 & 255, m[2] += p >> 16 & 255;
            }
        for (double& m : means) m /= BLOCK * BLOCK;
        const size_t picture = means.size();
        double best = 1e18, second = 1e18;
        int32_t found = -1;
        for (size_t k = 0; (k + 1) * picture <= reference_.size(); ++k) {
            double sum = 0;
            for (size_t i = 0; i < picture; ++i) sum += std::abs(means[i] - reference_[k * picture + i]);
            if (sum < best) {
                second = best, best = sum, found = int32_t(k);
            } else if (sum < second) {
                second = sum;
            }
        }
        *margin = best > 0 ? second / best : 1e9;
        return found;
    }
    static inline bool encoded_ = false;
    static inline std::vector<uint8_t> reference_;
    static inline int32_t cue0_ = 0;
    static inline int code_ = -1;
};

TEST_F(AviplayBframesShow, EachKeptFrameShowsFfmpegsPictureOfTheNextClipFrame) {
    ASSERT_TRUE(encoded_) << "ffmpeg with libx264 is needed (scripts/setup.sh)";
    ASSERT_EQ(reference_.size(), size_t(CLIP_FRAMES) * (1280 / BLOCK) * (720 / BLOCK) * 3);
    ASSERT_EQ(code_, 0) << read_file_bytes(dir() + "/stderr.txt");
    ShowAvi show(dir() + "/show.avi");
    ASSERT_TRUE(show.ok());
    ASSERT_EQ(show.width(), 1280);
    ASSERT_EQ(show.height(), 720);
    const int32_t first = (cue0_ + FROM_MS) / STEP_MS, last = (cue0_ + TO_MS) / STEP_MS;
    ASSERT_LT(last, show.count());
    int32_t previous = -1;
    for (int32_t k = first; k <= last; ++k) {
        SCOPED_TRACE("kept frame " + std::to_string(k));
        const std::vector<uint32_t> f = show.frame(k);
        ASSERT_FALSE(f.empty());
        double margin = 0;
        const int32_t picture = nearest(f, show.width(), show.height(), &margin);
        EXPECT_GT(margin, 1.1) << "picture " << picture << " is not clearly one clip frame";
        if (previous >= 0) {
            EXPECT_EQ(picture, (previous + 1) % CLIP_FRAMES) << "after picture " << previous;
        }
        previous = picture;
    }
}

}  // namespace
