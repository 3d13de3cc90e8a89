// The clip player on clips that FFmpeg's encoders write: B-frame clips show, tick by tick at
// their own rate, FFmpeg's own picture of each frame up to the last and loop; a damaged clip
// plays as far as it reads and then loops or stops as its list line says, with one line.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "core/timing.h"
#include "platform/video_file.h"
#include "sources/aviplay/aviplay_panel.h"
#include "tests/sources/aviplay/aviplay_fixture.h"

namespace {

constexpr int FRAMES = 30;  // each clip's length, at 25 frames a second (40 ms a frame)

class AviplayFfmpeg : public AviplayTest {
protected:
    std::string clip_path(const std::string& name) const { return (folder->path() / "dat" / "aviplay" / name).string(); }
    // FFmpeg writes a clip of the screen's size into dat/aviplay/.
    void encode(const std::string& name, const std::string& codec) {
        const std::string command = "ffmpeg -nostdin -v error -y -f lavfi -i testsrc2=size=" + std::to_string(WIDTH) +
                                    "x" + std::to_string(HEIGHT) + ":rate=25 -frames:v " + std::to_string(FRAMES) +
                                    " " + codec + " '" + clip_path(name) + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    // FFmpeg's decode of the clip: top-down BGRA pictures, as the slot's frame holds them.
    std::vector<uint8_t> reference(const std::string& name) {
        const std::string raw = (folder->path() / "reference.raw").string();
        const std::string command = "ffmpeg -nostdin -v error -y -i '" + clip_path(name) +
                                    "' -sws_flags bilinear -f rawvideo -pix_fmt bgra '" + raw + "' >/dev/null 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0);
        return read_bytes(raw);
    }
    AviplayState playing(const std::string& name) {
        AviplayState s = fresh_state();
        send(MSG_PARSE, 0, s, ("file," + name).c_str());
        return s;
    }
    // The slot's frame at show time `ms` after one tick.
    const uint32_t* at(AviplayState& s, int32_t ms) {
        time_now = ms;
        send(MSG_TICK, 0, s, nullptr, 1);
        return render(0, s);
    }
    static bool same_picture(const std::vector<uint8_t>& ref, int32_t a, int32_t b) {
        const size_t bytes = size_t(WIDTH) * HEIGHT * 4;
        return std::memcmp(ref.data() + size_t(a) * bytes, ref.data() + size_t(b) * bytes, bytes) == 0;
    }
    // The mean difference of the colour bytes of the slot's frame and picture `k`.
    static double distance(const uint32_t* frame, const std::vector<uint8_t>& ref, size_t k) {
        const size_t pixels = size_t(WIDTH) * HEIGHT;
        if (ref.size() < (k + 1) * pixels * 4) return 1e9;
        const uint8_t* got = reinterpret_cast<const uint8_t*>(frame);
        const uint8_t* want = ref.data() + k * pixels * 4;
        uint64_t sum = 0;
        for (size_t i = 0; i < pixels * 4; ++i)
            if (i % 4 != 3) sum += static_cast<uint64_t>(std::abs(got[i] - want[i]));
        return static_cast<double>(sum) / (double(pixels) * 3);
    }
};

}  // namespace

TEST_F(AviplayFfmpeg, BFrameClipsShowEachFrameAtItsTimeToTheLastAndLoop) {
    encode("h264.avi", "-c:v libx264");
    encode("mpeg4.avi", "-c:v mpeg4 -vtag XVID -bf 2 -g 10");
    write_list("1 q h264.avi\n1 w mpeg4.avi\n");
    aviplay_load_lists();
    for (const char* name : {"h264", "mpeg4"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> ref = reference(std::string(name) + ".avi");
        ASSERT_EQ(ref.size(), size_t(FRAMES) * WIDTH * HEIGHT * 4);
        time_now = 0;
        AviplayState s = playing(name);
        ASSERT_GE(s.clip, 0);
        EXPECT_EQ(s.range_length, FRAMES);
        int compared = 0;
        // Two rounds: the loop comes back to the first frame after the last.
        for (int32_t t = 0; t < 2 * FRAMES; ++t) {
            const uint32_t* frame = at(s, t * 40);
            const int32_t k = t % FRAMES;
            ASSERT_EQ(s.frame, k);
            const double own = distance(frame, ref, size_t(k));
            EXPECT_LE(own, 1.0) << "time " << t * 40 << " ms, frame " << k;
            // Not the neighbour's picture either (the late or early frame a reader once gave).
            for (int32_t other : {k - 2, k - 1, k + 1, k + 2}) {
                if (other < 0 || other >= FRAMES || same_picture(ref, k, other)) continue;
                EXPECT_LT(own, distance(frame, ref, size_t(other))) << k;
                ++compared;
            }
        }
        // The encoder repeats some pictures where little moves; most differ from their neighbours.
        EXPECT_GT(compared, 2 * FRAMES * 2) << "too few pictures tell the frames apart";
        send(MSG_CLOSE, 0, s);
    }
}

TEST_F(AviplayFfmpeg, ADamagedClipPlaysWhatReadsThenLoopsOrStopsWithOneLine) {
    // Damaged inside, its index whole: the header's length holds until the reading meets the
    // damage, which one line tells. Cut short, its index lost with its end: read through at the
    // open, the clip is as long as the frames found from the start, and the open's line says so.
    encode("whole.avi", "-c:v mjpeg");
    const std::vector<uint8_t> ref = reference("whole.avi");
    const std::vector<uint8_t> whole = read_bytes(clip_path("whole.avi"));
    write_bytes(clip_path("cut.avi"),
                {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2)});
    std::vector<uint8_t> corrupt = whole;
    for (size_t i = whole.size() / 2; i < whole.size() / 2 + 3000; ++i)
        corrupt[i] = static_cast<uint8_t>(i * 37);
    write_bytes(clip_path("corrupt.avi"), corrupt);
    write_list(
        "1 q cut.avi name=looping\n1 w cut.avi name=once noloop\n"
        "1 e corrupt.avi name=looping_corrupt\n1 r corrupt.avi name=once_corrupt noloop\n");
    aviplay_load_lists();
    const struct {
        const char* name;
        const char* file;
        bool loops;
        bool told_at_open;
    } cases[] = {{"looping", "cut.avi", true, true},
                 {"once", "cut.avi", false, true},
                 {"looping_corrupt", "corrupt.avi", true, false},
                 {"once_corrupt", "corrupt.avi", false, false}};
    for (const auto& [name, file, loops, told_at_open] : cases) {
        SCOPED_TRACE(name);
        const std::string mark = std::string("test: ") + name;
        log_line(mark.c_str());
        time_now = 0;
        AviplayState s = playing(name);
        ASSERT_GE(s.clip, 0);
        const int32_t open_length = s.range_length;
        if (!told_at_open) {
            EXPECT_EQ(s.range_length, FRAMES) << "the header's length until it is read";
        }
        int32_t shown = 0, stopped_at = -1;
        std::vector<int32_t> after;  // frames shown after the end of what reads
        for (int32_t t = 0; t < 2 * FRAMES; ++t) {
            const uint32_t* frame = at(s, t * 40);
            if (s.clip < 0) {
                stopped_at = t;
                break;
            }
            if (s.pixels == nullptr) continue;  // the render that found the end
            if (shown > 0 && s.frame < shown - 1) after.push_back(s.frame);
            if (after.empty()) shown = std::max(shown, s.frame + 1);
            EXPECT_LE(distance(frame, ref, size_t(s.frame)), 1.0) << "frame " << s.frame;
        }
        EXPECT_GT(shown, 5);
        EXPECT_LT(shown, FRAMES);
        if (loops) {
            EXPECT_EQ(stopped_at, -1);
            ASSERT_FALSE(after.empty()) << "the clip stands on its last good frame";
            // The overshoot past the end is carried into the window, as at any loop point.
            EXPECT_LE(after.front(), 2) << "the loop starts again at the first frames";
            EXPECT_EQ(s.range_length, shown);
            // The clip's length is what plays, and the panel's bar ends there: a panel on the
            // header's range shows the last good frame at the bar's end, not partway.
            EXPECT_EQ(aviplay_clips[s.clip].frame_count, shown);
            const AviplayState panel_before = aviplay_defaults;
            aviplay_defaults.clip = s.clip;
            aviplay_defaults.range_base = 0;
            aviplay_defaults.range_length = FRAMES;
            aviplay_defaults.frame = shown - 1;
            EXPECT_EQ(aviplay_panel_play_marker_get(), 159);
            aviplay_defaults = panel_before;
            send(MSG_CLOSE, 0, s);
        } else {
            EXPECT_GT(stopped_at, shown - 1) << "the clip stops where it stops reading";
            EXPECT_LE(stopped_at, shown + 2);
        }
        if (told_at_open) {
            EXPECT_EQ(open_length, shown) << "the open told another length than the clip plays";
        }
        std::vector<std::string> lines = log_recent_text(64);
        const auto from = std::find(lines.begin(), lines.end(), mark);
        ASSERT_NE(from, lines.end());
        int damaged = 0, counts = 0;
        for (auto line = from; line != lines.end(); ++line) {
            if (line->find("DAMAGED") != std::string::npos) {
                ++damaged;
                EXPECT_NE(line->find(file), std::string::npos) << *line;
            }
            if (line->find("header counts") != std::string::npos) {
                ++counts;
                EXPECT_NE(line->find(file), std::string::npos) << *line;
                EXPECT_NE(line->find("its header counts " + std::to_string(FRAMES) + " frames; the " +
                                     std::to_string(shown) + " frames found in the file are played"),
                          std::string::npos)
                    << *line;
            }
        }
        EXPECT_EQ(damaged + counts, 1) << "one line tells where the clip ends";
        EXPECT_EQ(counts, told_at_open ? 1 : 0);
    }
}

TEST_F(AviplayFfmpeg, RefusedFilesNameTheirCause) {
    write_bytes(clip_path("empty.avi"), {});
    encode("picture.gif", "");
    std::rename(clip_path("picture.gif").c_str(), clip_path("gif.avi").c_str());
    write_list("1 q empty.avi\n1 w gif.avi\n");
    aviplay_load_lists();
    for (const char* name : {"empty", "gif"}) {
        SCOPED_TRACE(name);
        AviplayState s = playing(name);
        EXPECT_EQ(s.clip, -1);
        bool named = false, unknown = false;
        for (const std::string& line : log_recent_text(16)) {
            named |= line == "AVI dat\\aviplay\\" + std::string(name) + ".avi IS NOT A VIDEO FILE";
            unknown |= line.find("UNKNOWN CODEC") != std::string::npos;
        }
        EXPECT_TRUE(named);
        EXPECT_FALSE(unknown);
    }
}
