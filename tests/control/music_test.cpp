// The show's music: the timeline music opens in sample slot 7 and starts at the start time;
// the command music stream.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "control/commands.h"
#include "control/control.h"
#include "control/records/records.h"
#include "control/timeline.h"
#include "core/engine.h"
#include "core/hooks.h"
#include "core/ini.h"
#include "core/log.h"
#include "core/timing.h"
#include "data/sample_player.h"
#include "platform/audio.h"
#include "tests/mp3_without_xing.h"

namespace {

// Brings up audio and the control hooks around each test, which then calls the music code through
// engine_hooks.control as the engine does. The ini is emptied at both ends, so a timeline line
// added by one test does not reach the next.
class MusicTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The run folder holds the generated music beside the program.
        const std::string run = std::string(VELMORA_BINARY_DIR) + "/run";
        // Music is named by bare file name, so the working directory decides what is found.
        ASSERT_EQ(chdir(run.c_str()), 0) << "build the run folder first";
        ini_clear_for_test();
        // With the manual device a test pulls the sound itself through audio_render, so playback
        // does not depend on sound hardware or real time.
        ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
        control_install_hooks();
    }
    void TearDown() override {
        // The slots hold channels of the audio engine, so they are released before it is shut
        // down.
        sample_release_all();
        audio_free();
        engine_hooks_reset();
        ini_clear_for_test();
    }
};

TEST_F(MusicTest, TimelineMusicStartsInSlot7AtTheStartTime) {
    ini_add_line("timeline_music=Pellorind.mp3");  // the built-in line, capitals and all
    // The clock counts milliseconds and the channel seconds: 65000 must show up as time_now 65000
    // and as a music position of 65.0.
    ini_add_line("timeline_time=65000");
    engine_hooks.control.timeline_init();
    ASSERT_TRUE(sample_slots.rows[SAMPLE_SLOT_TIMELINE].loaded);
    engine_hooks.control.timeline_start();
    EXPECT_EQ(time_now.load(), 65000);
    const AudioHandle music = sample_slots.rows[SAMPLE_SLOT_TIMELINE].channel;
    EXPECT_TRUE(audio_channel_is_playing(music));
    EXPECT_NEAR(audio_channel_get_seconds(music), 65.0, 0.05);
}

TEST_F(MusicTest, MissingMusicIsLoggedAndTheClockStillStarts) {
    ini_add_line("timeline_music=no_such_tune.mp3");
    engine_hooks.control.timeline_init();
    // Several lines are searched, not just the newest, because the audio engine logs its own
    // reason after the caller's line.
    const std::vector<std::string> lines = log_recent_text(8);
    EXPECT_NE(std::find(lines.begin(), lines.end(), "> timeline < error init sound file: no_such_tune.mp3"), lines.end());
    EXPECT_FALSE(sample_slots.rows[SAMPLE_SLOT_TIMELINE].loaded);
    engine_hooks.control.timeline_start();
    // No timeline_time was added, so the clock starts at 0 even though slot 7 stayed empty.
    EXPECT_EQ(time_now.load(), 0);
}

TEST_F(MusicTest, TimelineResetStopsTheMusicOnlyWhenItIsOn) {
    struct Case {
        uint8_t music_on;
        bool playing_after;
    };
    for (const Case c : {Case{1, false}, Case{0, true}}) {
        SCOPED_TRACE(int(c.music_on));
        // The second round adds the same two lines, so those of the first must go.
        ini_clear_for_test();
        ini_add_line("timeline_music=Pellorind.mp3");
        ini_add_line("timeline_time=65000");
        engine_hooks.control.timeline_init();
        ASSERT_TRUE(sample_slots.rows[SAMPLE_SLOT_TIMELINE].loaded);
        engine_hooks.control.timeline_start();
        // The handle is kept from before the reset, so the check afterwards asks about the same
        // channel whatever the reset did to the slot.
        const AudioHandle music = sample_slots.rows[SAMPLE_SLOT_TIMELINE].channel;
        ASSERT_TRUE(audio_channel_is_playing(music));
        // Loaded but switched off: the stop leaves slot 7 as it is.
        timeline_state.music_enabled = c.music_on;
        // Puts an event in the queue, so that the empty list checked after the reset means
        // something was deleted.
        engine_hooks.control.records_append(70000, "nop", "", 1);
        timeline_reset();
        EXPECT_EQ(audio_channel_is_playing(music), c.playing_after);
        EXPECT_EQ(time_now.load(), 0);
        EXPECT_EQ(timeline_state.running, 0);
        EXPECT_EQ(record_events_end, &record_events_first);  // every queued event deleted
        // In the second case the music is still playing here; releasing it leaves slot 7 empty for
        // whatever loads next.
        sample_release_all();
    }
}

TEST_F(MusicTest, MusicStreamPlaysOrLogsItsFailure) {
    engine_hooks.control.music_play_stream("Pellorind.mp3");
    EXPECT_EQ(log_recent_text(1).front(), "> MUSIC < playing stream Pellorind.mp3");
    EXPECT_EQ(music_kind, 0);
    engine_hooks.control.music_play_stream("missing.mp3");
    // The front of the last two lines is the one before the newest: the newest holds the audio
    // engine's reason for the failure.
    EXPECT_EQ(log_recent_text(2).front(), "> MUSIC < error replay missing.mp3");
}

// An MP3 without its Xing/Info frame plays whole as the timeline's music (sample slot 7) and as
// the music stream, sample for sample as FFmpeg decodes it; slot 7's length is the played one.
TEST_F(MusicTest, Mp3WithoutXingFramePlaysWholeInEveryMusicPath) {
    using namespace mp3_without_xing;
    // Beside the run folder's music, removed however the test ends.
    struct Files {
        // The process id keeps test processes running side by side from writing or deleting each
        // other's files.
        std::string mp3 = "noxing_" + std::to_string(getpid()) + ".mp3";
        std::string wav = "noxing_" + std::to_string(getpid()) + ".wav";
        ~Files() {
            std::remove(mp3.c_str());
            std::remove(wav.c_str());
        }
    } files;
    const std::vector<float> decoded = write_mp3(WRITERS[0], files.wav, files.mp3);
    ASSERT_FALSE(decoded.empty());
    // The samples are interleaved stereo, two floats to a frame.
    const auto ffmpeg_frames = static_cast<int64_t>(decoded.size() / 2);
    struct Path {
        const char* name;
        void (*start)(const std::string& file);
    };
    const Path paths[] = {
        {"timeline music",
         [](const std::string& file) {
             ini_clear_for_test();
             ini_add_line(("timeline_music=" + file).c_str());
             engine_hooks.control.timeline_init();
             // A failed ASSERT here leaves only the lambda, not the test, so the loop below looks
             // at the slot again before using its channel.
             ASSERT_TRUE(sample_slots.rows[SAMPLE_SLOT_TIMELINE].loaded);
             engine_hooks.control.timeline_start();
         }},
        {"music stream", [](const std::string& file) { engine_hooks.control.music_play_stream(file.c_str()); }},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.name);
        time_base = 0;
        path.start(files.mp3);
        // True for the timeline path alone: the music stream does not use slot 7, and the release
        // at the end of each round empties it.
        if (sample_slots.rows[SAMPLE_SLOT_TIMELINE].loaded) {
            // The Xing frame would have given the frame count up front. Without it the true length
            // is known later, so it is compared only once it is final.
            ASSERT_TRUE(wait_length_final(sample_slots.rows[SAMPLE_SLOT_TIMELINE].channel));
            const double length = audio_channel_length_seconds(sample_slots.rows[SAMPLE_SLOT_TIMELINE].channel);
            EXPECT_NEAR(length * AUDIO_FREQUENCY, static_cast<double>(ffmpeg_frames), CODEC_SLACK_FRAMES);
        }
        // Renders 4410 frames past FFmpeg's end, so a late start or a tail that runs on is still
        // in the buffer. For 44100 decoded frames that makes 48510 frames, or 97020 floats.
        std::vector<float> played(2 * static_cast<size_t>(ffmpeg_frames + 4410));
        audio_render(played.data(), static_cast<int>(ffmpeg_frames + 4410));
        expect_plays_as_ffmpeg(played, decoded);
        // Both kinds of music are stopped whichever one played, so the next path's render holds a
        // single source.
        music_stop_stream();
        sample_release_all();
    }
}

TEST_F(MusicTest, MusicStreamNamesThatLeaveTheDataFoldersAreRefused) {
    // Both name the music that plays from the run folder.
    const std::string absolute = std::string(VELMORA_BINARY_DIR) + "/run/pellorind.mp3";
    // Since the file behind both names exists, a failure here comes from the form of the name and
    // not from a missing file.
    for (const std::string& name : {absolute, std::string("..\\run\\Pellorind.mp3")}) {
        SCOPED_TRACE(name);
        // With the log empty, asking for three lines and getting exactly two also shows that
        // nothing else was logged.
        log_reset_for_test();
        engine_hooks.control.music_play_stream(name.c_str());
        EXPECT_EQ(log_recent_text(3), (std::vector<std::string>{"file name outside the data folders refused: " + name,
                                                                "> MUSIC < error replay " + name}));
    }
}

// Each caller's own line is followed by the audio engine's reason, which names the file.
TEST_F(MusicTest, RefusedMusicLogsTheReasonAfterTheCallersLine) {
    // Stand-ins beside the run folder's music, removed however the test ends.
    struct StandIn {
        // The destructor deletes the file, so keep each object as a named local for as long as its
        // file is needed; a copy would delete it early.
        std::string name;
        StandIn(const char* stem, const std::string& bytes) : name(stem + std::to_string(getpid()) + ".wav") {
            FILE* f = std::fopen(name.c_str(), "wb");
            // The comma joins the write and the close into one statement, so both depend on the
            // file having opened.
            if (f) std::fwrite(bytes.data(), 1, bytes.size(), f), std::fclose(f);
        }
        ~StandIn() { std::remove(name.c_str()); }
    };
    const StandIn text_file("not_music_", "a text file, not a sound\n");
    // A LIST part whose size runs past its chunk: the sound library's own open never returns
    // on it, so the whole program hung at the music line.
    const std::string fmt("\x01\x00\x02\x00\x44\xac\x00\x00\x10\xb1\x02\x00\x04\x00\x10\x00", 16);
    // Lengths are given because the bytes hold zeros, which would end a plain C string early. The
    // parts are 20 + 16 + 20 = 56 bytes, and the LIST chunk starts at 20 + 16 = 36, the offset
    // named in the expected reason.
    const StandIn damaged("damaged_list_", std::string("RIFF\0\0\0\0WAVEfmt \x10\0\0\0", 20) + fmt +
                                               std::string("LIST\x1a\0\0\0INFOABCD\xf3\xff\xff\xff", 20));
    // Opened at its end, the file gives its size as the position, so a failed or short write stops
    // the test here and not in a puzzling log check later.
    ASSERT_EQ(std::ifstream(damaged.name, std::ios::binary | std::ios::ate).tellg(), 56);
    const std::string& text = text_file.name;
    struct Caller {
        const char* name;
        void (*open)(const std::string& file);
        const char* line;  // the caller's own line, before the file name
    };
    const Caller callers[] = {
        {"timeline music",
         [](const std::string& file) {
             ini_clear_for_test();
             ini_add_line(("timeline_music=" + file).c_str());
             engine_hooks.control.timeline_init();
         },
         "> timeline < error init sound file: "},
        {"music command", [](const std::string& file) { engine_hooks.control.music_play_stream(file.c_str()); },
         "> MUSIC < error replay "},
    };
    struct File {
        std::string name;
        const char* reason;
    };
    for (const Caller& caller : callers) {
        const File files[] = {
            {"no_such_tune.mp3", "No such file or directory"},
            {text, "Format not recognised"},
            {damaged.name, "the LIST chunk at byte 36 holds a part \"ABCD\" of 4294967283 bytes that runs past "
                           "the chunk's end"},
        };
        for (const File& file : files) {
            SCOPED_TRACE(std::string(caller.name) + ": " + file.name);
            caller.open(file.name);
            const std::vector<std::string> lines = log_recent_text(8);
            // The log is not cleared between rounds, but the line looked for joins the caller's
            // text and the file name, so another round's line does not match.
            const auto own = std::find(lines.begin(), lines.end(), caller.line + file.name);
            ASSERT_NE(own, lines.end());
            // Checked before own[1] is read, since the caller's line could be the last one. The
            // reason must come directly after it, not just somewhere in the log.
            ASSERT_NE(own + 1, lines.end());
            EXPECT_EQ(own[1], "audio: can't open " + file.name + ": " + file.reason);
        }
    }
}

}  // namespace
