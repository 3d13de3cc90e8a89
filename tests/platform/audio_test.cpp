// Audio engine on the manual device: file channels (decode, seek, play states, loop, mix),
// handle safety, and the recording spectrum fed through the capture path.
#include "platform/audio.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio_file.h"
#include "tests/mp3_without_xing.h"
#include "tests/platform/sound_files.h"

namespace {

// temp_path appends to this list and remove_temp_files empties it. Since write_steps gets its name
// from temp_path, the files it writes are listed here too.
std::vector<std::string> temp_files;  // removed after each test

// ctest runs the cases as parallel processes: each writes its own files.
std::string temp_path(const std::string& name) {
    // The path is recorded before any file exists, so a file is cleaned up even if the test stops
    // halfway. A path that is never written, such as missing.wav, is harmless here because
    // std::remove just fails on it. Asking twice for one name gives the same path and two entries.
    temp_files.push_back(std::string(::testing::TempDir()) + "audio_" + std::to_string(getpid()) + "_" + name);
    return temp_files.back();
}

// The return value of std::remove is ignored on purpose: the list may hold duplicates and names
// that were never created. Clearing it keeps one test's paths out of the next one's clean-up.
void remove_temp_files() {
    for (const std::string& path : temp_files) std::remove(path.c_str());
    temp_files.clear();
}

// A file whose left channel holds 0.125 * (segment + 1) in each `segment_seconds` segment and
// whose right channel holds minus that; `segments` segments long.
std::string write_steps(const std::string& name, AudioFileKind kind, int rate, double segment_seconds,
                        int segments) {
    const std::string path = temp_path(name);
    AudioFileWriter* w = audio_file_create(path.c_str(), kind, rate, 2);
    // This has to be EXPECT, because gtest's ASSERT macros return without a value and so do not
    // compile in a function that returns a string.
    EXPECT_NE(w, nullptr) << audio_last_error();
    const size_t per_segment = static_cast<size_t>(segment_seconds * rate);
    std::vector<float> block(per_segment * 2);
    for (int s = 0; s < segments; ++s) {
        // The level names the segment only modulo 7: segment 6 holds 0.875, and segment 7 is back
        // at 0.125. The wrap keeps the peak under full scale, so a single channel at full volume
        // is never clamped. Segment 13 gives 13 % 7 + 1 = 7, again 0.875.
        const float v = 0.125f * static_cast<float>(s % 7 + 1);
        for (size_t i = 0; i < per_segment; ++i) {
            // The mirrored right channel lets a test notice swapped or merged channels, since a
            // mono mix of the two would be zero.
            block[2 * i] = v;
            block[2 * i + 1] = -v;
        }
        EXPECT_TRUE(audio_file_write(w, block.data(), per_segment));
    }
    // The writer is closed before the path is handed out, so callers open a finished file.
    EXPECT_TRUE(audio_file_close(w));
    return path;
}

// Renders `frames` frames and returns them interleaved.
std::vector<float> render(int frames) {
    // Two floats per frame, left first: the tests read the left sample of frame i at out[2 * i]
    // and the right one at out[2 * i + 1].
    std::vector<float> out(2 * static_cast<size_t>(frames));
    audio_render(out.data(), frames);
    return out;
}

// Each test gets a freshly started engine on the manual device, where the tests move time forward
// by calling render. That is what lets them expect positions that are exact to the frame.
class AudioTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes gtest skip the test body, so no test runs against an engine that
    // did not start.
    void SetUp() override { ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false)); }
    void TearDown() override {
        // The engine is shut down before the files are deleted, as a test that left early through
        // an ASSERT may still have a channel open on one of them. TearDown runs in that case too.
        audio_free();
        remove_temp_files();
    }
};

// Positions are counted in bytes of 16-bit stereo at 44100 Hz: 44100 * 2 channels * 2 bytes =
// 176400 per second, or 4 bytes per frame. A show time of 2000 ms becomes byte 352800, which is
// frame 88200 or 2.0 s, where segment 4 begins.
TEST_F(AudioTest, ByteSeekPlaysTheAudioAtThatTime) {
    const std::string path = write_steps("steps_seek.wav", AudioFileKind::wav16, 44100, 0.5, 20);
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    ASSERT_NE(ch, 0u) << audio_last_error();
    EXPECT_NEAR(audio_channel_length_seconds(ch), 10.0, 1e-9);
    // Show times in ms converted as the music command does: ms / 1000 * 176400 in single
    // precision, truncated.
    struct Case {
        int32_t show_ms;
        int segment;  // the half-second segment expected to sound
    };
    // The times are out of order so that seeks go backwards as well as forwards. 6700 ms falls in
    // segment 13 (6.5 to 7.0 s, level 0.875) and 9999 ms in the last segment, 19, at level 0.75.
    const Case cases[] = {{0, 0}, {2000, 4}, {6700, 13}, {9999, 19}, {1250, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.show_ms);
        const uint64_t bytes = static_cast<uint64_t>(static_cast<float>(c.show_ms) / 1000.0f * 176400.0f);
        ASSERT_TRUE(audio_channel_play(ch, true));
        ASSERT_TRUE(audio_channel_set_position(ch, bytes));
        // A position is rounded down to a whole 4-byte frame. 9999 ms converts to byte 1763823,
        // which is kept as 1763820; the second half of a frame must never be taken for its start,
        // or left and right would swap.
        EXPECT_EQ(audio_channel_get_position(ch), static_cast<int64_t>(bytes & ~uint64_t{3}));
        // The tolerance covers the truncation to a byte and then to a frame, which loses about
        // 0.02 ms in the 9999 ms case.
        EXPECT_NEAR(audio_channel_get_seconds(ch), c.show_ms / 1000.0, 1e-4);
        const std::vector<float> out = render(4);
        const float v = 0.125f * static_cast<float>(c.segment % 7 + 1);
        // 16-bit samples are stored in steps of about 0.00003, so 1e-3 leaves room for rounding
        // while neighbouring levels, 0.125 apart, stay distinct.
        EXPECT_NEAR(out[0], v, 1e-3);
        EXPECT_NEAR(out[1], -v, 1e-3);
    }
    EXPECT_TRUE(audio_stream_free(ch));
}

// The file lasts 4 * 0.25 = 1.0 s, or 44100 frames. The table below is one continuous story on a
// single channel, so each row starts from the state the row before it left.
TEST_F(AudioTest, PlayStopResumeRestartAndEnd) {
    const std::string path = write_steps("steps_states.wav", AudioFileKind::wav16, 44100, 0.25, 4);
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    ASSERT_NE(ch, 0u);
    // Opened stopped at the start: nothing sounds, nothing moves.
    EXPECT_FALSE(audio_channel_is_playing(ch));
    // Output is silent before the first play, and the position check that follows shows that
    // rendering alone does not advance a stopped channel.
    EXPECT_EQ(render(100)[0], 0.0f);
    EXPECT_EQ(audio_channel_get_position(ch), 0);

    struct Step {
        const char* what;
        int action;          // 0 render only, 1 play, 2 play restart, 3 stop
        int frames;          // rendered after the action
        double seconds;      // position afterwards
        bool playing;
    };
    // Traced in frames: 11025 played gives 0.25 s; the stopped 4410 add nothing; resuming adds
    // 4410 for 0.35 s; the restart begins at 0 and plays 2205 for 0.05 s. The next 44100 exceed
    // the 41895 left, so the channel stops at 1.0 s. Inserting or moving a row changes the
    // positions expected after it.
    const Step steps[] = {
        {"play", 1, 11025, 0.25, true},
        {"stop keeps the position", 3, 4410, 0.25, false},
        {"play resumes", 1, 4410, 0.35, true},
        {"restart", 2, 2205, 0.05, true},
        {"runs to the end and stops", 0, 44100, 1.0, false},
        {"play at the end stays at the end", 1, 100, 1.0, false},
        {"restart after the end", 2, 441, 0.01, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        // Playing at the end without restart still returns true; the channel is simply no longer
        // playing once the next render finds nothing left.
        if (s.action == 1) { EXPECT_TRUE(audio_channel_play(ch, false)); }
        if (s.action == 2) { EXPECT_TRUE(audio_channel_play(ch, true)); }
        if (s.action == 3) { EXPECT_TRUE(audio_channel_stop(ch)); }
        render(s.frames);
        EXPECT_NEAR(audio_channel_get_seconds(ch), s.seconds, 1e-6);
        EXPECT_EQ(audio_channel_is_playing(ch), s.playing);
    }
    EXPECT_TRUE(audio_stream_free(ch));
}

// The file is 0.2 s long: 0.125 in the first half, 0.25 in the second. Starting at 0.19 s puts the
// end 441 frames into the render.
TEST_F(AudioTest, LoopWrapsAtTheEndAndSilenceFollowsTheEndWithout) {
    const std::string path = write_steps("steps_loop.wav", AudioFileKind::wav16, 44100, 0.1, 2);
    for (const bool loop : {false, true}) {
        SCOPED_TRACE(loop);
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        ASSERT_NE(ch, 0u);
        ASSERT_TRUE(audio_channel_set_loop(ch, loop));
        ASSERT_TRUE(audio_channel_play(ch, false));
        ASSERT_TRUE(audio_channel_set_seconds(ch, 0.19));
        // 0.01 s to the end, then 0.05 s more: from the start again, or silence.
        const std::vector<float> out = render(441 + 2205);
        EXPECT_NEAR(out[0], 0.25f, 1e-3);
        // Frame 541 of the output is 100 frames past the end. With the loop it comes from the
        // first segment again, at 0.125; without it the rest of the buffer must be zero.
        EXPECT_NEAR(out[2 * (441 + 100)], loop ? 0.125f : 0.0f, 1e-3);
        EXPECT_EQ(audio_channel_is_playing(ch), loop);
        // With the loop, the 2205 frames after the wrap leave the position at 0.05 s. Without it,
        // the position stays at the length, 0.2 s, and does not count the silence.
        EXPECT_NEAR(audio_channel_get_seconds(ch), loop ? 0.05 : 0.2, 1e-6);
        audio_stream_free(ch);
    }
}

// Positions and rendered time are in seconds of sound whatever the file's rate: 4410 output frames
// advance a 22050 Hz file by 0.1 s just as they do a 48000 Hz one.
TEST_F(AudioTest, OtherRatesAndMp3DecodeAtTheirOwnSpeed) {
    struct Case {
        const char* name;
        AudioFileKind kind;
        int rate;
        double tolerance;  // MP3 adds encoder delay and smears the steps
    };
    const Case cases[] = {
        {"rate22050.wav", AudioFileKind::wav16, 22050, 1e-3},
        {"rate48000.wav", AudioFileKind::wav16, 48000, 1e-3},
        {"steps.mp3", AudioFileKind::mp3, 44100, 0.03},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = write_steps(c.name, c.kind, c.rate, 0.5, 12);
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        EXPECT_NEAR(audio_channel_length_seconds(ch), 6.0, c.kind == AudioFileKind::mp3 ? 0.1 : 1e-9);
        ASSERT_TRUE(audio_channel_play(ch, false));
        // 3.2 s lies in the segment from 3.0 to 3.5 s, at level 0.875. Output frame 2000 is about
        // 0.045 s later, at 3.245 s, far enough from both steps that neither resampling nor MP3
        // smearing reaches the sample being compared.
        ASSERT_TRUE(audio_channel_set_seconds(ch, 3.2));  // segment 6
        std::vector<float> out = render(4410);
        EXPECT_NEAR(audio_channel_get_seconds(ch), 3.3, 1e-6);
        EXPECT_NEAR(out[2 * 2000], 0.125f * 7, c.tolerance);
        EXPECT_NEAR(out[2 * 2000 + 1], -0.125f * 7, c.tolerance);
        // Seeking back re-reads the start.
        ASSERT_TRUE(audio_channel_set_seconds(ch, 0.1));
        out = render(4410);
        EXPECT_NEAR(out[2 * 2000], 0.125f, c.tolerance);
        audio_stream_free(ch);
    }
}

// Two handles on the same file must keep separate positions, as they are set to different times
// and then summed.
TEST_F(AudioTest, ChannelsMixAndTheSumIsClamped) {
    const std::string path = write_steps("steps_mix.wav", AudioFileKind::wav16, 44100, 0.5, 10);
    AudioHandle a = audio_stream_create_file(path.c_str());
    AudioHandle b = audio_stream_create_file(path.c_str());
    ASSERT_NE(a, 0u);
    ASSERT_NE(b, 0u);
    audio_channel_play(a, false);
    audio_channel_play(b, false);
    // The seek comes after play, so it also covers moving a channel that is already running. 1.0 s
    // is the start of segment 2, and 0.125 + 0.375 gives the 0.5 checked below.
    audio_channel_set_seconds(b, 1.0);  // 0.375 under a's 0.125
    std::vector<float> out = render(10);
    // Twice the usual tolerance, since the rounding of two 16-bit samples adds up.
    EXPECT_NEAR(out[0], 0.5f, 2e-3);
    EXPECT_NEAR(out[1], -0.5f, 2e-3);
    audio_channel_set_seconds(a, 3.0);  // 0.875 twice: beyond full scale
    audio_channel_set_seconds(b, 3.0);
    out = render(10);
    // 0.875 + 0.875 = 1.75 is cut to exactly full scale, so equality is checked here rather than
    // nearness.
    EXPECT_EQ(out[0], 1.0f);
    EXPECT_EQ(out[1], -1.0f);
    audio_stream_free(a);
    audio_stream_free(b);
}

using sound_files::write_float_wav;

// A float file's sample that is no number plays as silence, and the mix stays finite even where
// two huge samples of opposite sign meet between frames of a resampled file.
TEST_F(AudioTest, NonFiniteSamplesPlayAsSilenceAndTheMixStaysFinite) {
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    // Finite, but close to the largest float of about 3.4e38: the difference between 3e38 and
    // -3e38 is beyond it and becomes infinite in single precision, which is what interpolating
    // between two such samples would run into.
    constexpr float huge = 3e38f;
    struct Case {
        const char* name;
        int rate;
        std::vector<float> a, b;   // the two files, mixed with a third of 0.125 throughout
        std::vector<float> mixed;  // the left output's first frames
    };
    // In the first case 0.25 + 0.125 = 0.375, and each sample that is no number leaves just the
    // third file's 0.125. In the second, the two files mirror each other, so again only 0.125
    // remains. Six output frames at 44100 Hz span three frames of those 22050 Hz files.
    const Case cases[] = {
        {"NaN and infinities", 44100, {0.25f, nan, 0.25f, inf, -inf, 0.25f}, {0, 0, 0, 0, 0, 0},
         {0.375f, 0.125f, 0.375f, 0.125f, 0.125f, 0.375f}},
        // At half the rate every other output frame lies between two of the files' frames.
        {"huge samples of opposite sign, resampled", 22050, {huge, -huge, 0, 0}, {-huge, huge, 0, 0},
         {0.125f, 0.125f, 0.125f, 0.125f, 0.125f, 0.125f}},
    };
    const std::string steps = write_steps("steps_finite.wav", AudioFileKind::wav16, 44100, 0.5, 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string a = temp_path("finite_a.wav");
        const std::string b = temp_path("finite_b.wav");
        write_float_wav(a, c.rate, c.a);
        write_float_wav(b, c.rate, c.b);
        // The steps file comes last among the three. It shows that a bad sample silences its own
        // channel's share and not the whole mix.
        std::vector<AudioHandle> channels;
        for (const std::string& path : {a, b, steps}) {
            channels.push_back(audio_stream_create_file(path.c_str()));
            ASSERT_NE(channels.back(), 0u) << audio_last_error();
            audio_channel_play(channels.back(), false);
        }
        const std::vector<float> out = render(static_cast<int>(c.mixed.size()));
        for (size_t i = 0; i < c.mixed.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(out[2 * i], c.mixed[i], 2e-3);
            // The right side is checked only for being finite; its level is not part of the table.
            EXPECT_TRUE(std::isfinite(out[2 * i + 1]));
        }
        // The channels are freed before the next case, which writes its files under the same two
        // names.
        for (const AudioHandle ch : channels) audio_stream_free(ch);
    }
}

TEST_F(AudioTest, VolumeScalesTheChannelAndIsClampedTo0Through100) {
    const std::string path = write_steps("steps_volume.wav", AudioFileKind::wav16, 44100, 0.5, 4);
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    ASSERT_NE(ch, 0u);
    EXPECT_EQ(audio_channel_get_volume(ch), 100);
    struct Case {
        int set;
        int kept;
    };
    // Out-of-range values are clamped, not refused: -20 is kept as 0 and 250 as 100, and the
    // setter still returns true. The last row shows that an ordinary value works again after a
    // clamped one.
    const Case cases[] = {{50, 50}, {0, 0}, {100, 100}, {-20, 0}, {250, 100}, {25, 25}};
    ASSERT_TRUE(audio_channel_play(ch, true));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.set);
        ASSERT_TRUE(audio_channel_set_volume(ch, c.set));
        EXPECT_EQ(audio_channel_get_volume(ch), c.kept);
        // Going back to 0 makes each case hear segment 0. A volume of 50 then gives 0.125 * 50 /
        // 100 = 0.0625 on the left.
        audio_channel_set_seconds(ch, 0.0);
        const std::vector<float> out = render(4);
        EXPECT_NEAR(out[0], 0.125f * static_cast<float>(c.kept) / 100.0f, 1e-3);
        EXPECT_NEAR(out[1], -0.125f * static_cast<float>(c.kept) / 100.0f, 1e-3);
    }
    audio_stream_free(ch);
    EXPECT_FALSE(audio_channel_set_volume(ch, 50));
    // -1 marks a dead handle, because 0 is a valid volume.
    EXPECT_EQ(audio_channel_get_volume(ch), -1);
}

TEST_F(AudioTest, LengthInBytesCountsWholeFramesAt44100WhateverTheFileRate) {
    struct Case {
        int rate;
        double seconds;
        int64_t bytes;
    };
    // 1.5 s at 22050 Hz is 66150 frames at 44100; 0.25 s at 48000 is 11025 frames.
    const Case cases[] = {{44100, 2.0, 352800}, {22050, 1.5, 264600}, {48000, 0.25, 44100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rate);
        const std::string path =
            write_steps("steps_len" + std::to_string(c.rate) + ".wav", AudioFileKind::wav16, c.rate, c.seconds, 1);
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        ASSERT_NE(ch, 0u);
        EXPECT_EQ(audio_channel_length_bytes(ch), c.bytes);
        audio_stream_free(ch);
        EXPECT_EQ(audio_channel_length_bytes(ch), -1);
    }
}

TEST_F(AudioTest, StaleMissingAndForeignHandlesAreRefusedHarmlessly) {
    const std::string path = write_steps("steps_handles.wav", AudioFileKind::wav16, 44100, 0.5, 2);
    const AudioHandle first = audio_stream_create_file(path.c_str());
    ASSERT_NE(first, 0u);
    ASSERT_TRUE(audio_stream_free(first));
    // The row is reused by the next open; the old handle must not reach the new channel.
    const AudioHandle second = audio_stream_create_file(path.c_str());
    ASSERT_NE(second, 0u);
    ASSERT_NE(second, first);
    // Parks the live channel at 0.5 s. The loop below tries to move other handles to 1.0 s, and
    // the check after it would show if one of those calls had landed on this channel.
    ASSERT_TRUE(audio_channel_set_seconds(second, 0.5));

    ASSERT_TRUE(audio_record_init(AUDIO_DEVICE_MANUAL));
    const AudioHandle record = audio_record_start(44100, 1, nullptr, nullptr);
    ASSERT_NE(record, 0u);
    // The refused handles are the null handle, one already freed, one that is live but belongs to
    // the recording, one with all bits set, and one that differs from the live handle in a single
    // bit.
    for (const AudioHandle h : {AudioHandle{0}, first, record, AudioHandle{0xffffffffu}, second ^ 0x100u}) {
        SCOPED_TRACE(h);
        EXPECT_FALSE(audio_stream_free(h));
        EXPECT_FALSE(audio_channel_play(h, true));
        EXPECT_FALSE(audio_channel_stop(h));
        EXPECT_FALSE(audio_channel_set_loop(h, true));
        EXPECT_FALSE(audio_channel_set_position(h, 176400));
        EXPECT_FALSE(audio_channel_set_seconds(h, 1.0));
        EXPECT_EQ(audio_channel_get_position(h), -1);
        EXPECT_EQ(audio_channel_get_seconds(h), -1);
        EXPECT_FALSE(audio_channel_is_playing(h));
    }
    float spectrum[AUDIO_SPECTRUM_BINS] = {};
    // The spectrum is for the recording channel; a file channel is refused even though its handle
    // is valid.
    EXPECT_FALSE(audio_channel_get_fft512(second, spectrum));
    EXPECT_NEAR(audio_channel_get_seconds(second), 0.5, 1e-9);
    EXPECT_TRUE(audio_stream_free(second));
    EXPECT_FALSE(audio_stream_free(second));  // second free: no-op
    audio_record_free();
    // A second free of the recording must do nothing, like the second free of a stream above.
    audio_record_free();
}

TEST_F(AudioTest, FilesThatAreNotSoundAreRefusedWithAReason) {
    const std::string dir = ::testing::TempDir();
    const std::string text = temp_path("not_sound.wav");
    FILE* f = std::fopen(text.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    // The text begins with the RIFF tag, so looking at the first four bytes is not enough to
    // reject it.
    std::fputs("RIFF this is no wave at all, just text pretending", f);
    std::fclose(f);
    const std::string truncated = temp_path("truncated.wav");
    {
        // A valid header whose data was cut off: opens, plays what is there, then ends.
        const std::string whole = write_steps("whole.wav", AudioFileKind::wav16, 44100, 0.5, 2);
        // Large enough for the whole file: 1 s of 16-bit stereo is 176400 bytes plus the header.
        // Cutting it in half leaves about 0.5 s of sound behind a header that announces 1 s.
        std::vector<char> bytes(200000);
        FILE* in = std::fopen(whole.c_str(), "rb");
        ASSERT_NE(in, nullptr);
        const size_t n = std::fread(bytes.data(), 1, bytes.size(), in);
        std::fclose(in);
        FILE* out = std::fopen(truncated.c_str(), "wb");
        ASSERT_NE(out, nullptr);
        std::fwrite(bytes.data(), 1, n / 2, out);
        std::fclose(out);
    }
    for (const std::string& bad : {text, temp_path("missing.wav"), std::string(), dir}) {
        SCOPED_TRACE(bad);
        EXPECT_EQ(audio_stream_create_file(bad.c_str()), 0u);
        EXPECT_STRNE(audio_last_error(), "");
    }
    const AudioHandle ch = audio_stream_create_file(truncated.c_str());
    ASSERT_NE(ch, 0u);
    audio_channel_play(ch, false);
    // A full second is rendered, longer than the sound that is left, so the channel must stop at
    // the cut instead of waiting for the announced length.
    render(44100);
    EXPECT_FALSE(audio_channel_is_playing(ch));
    EXPECT_LT(audio_channel_get_seconds(ch), 0.6);
    audio_stream_free(ch);
}

// The bytes of a file, and a file of those bytes.
std::vector<unsigned char> read_bytes(const std::string& path) {
    std::vector<unsigned char> bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    // A file that cannot be opened gives an empty vector. The callers check the size or the field
    // offset before they patch bytes, so that case ends the test there.
    if (!f) return bytes;
    // The character stays an int until after the comparison with EOF; narrowed first, a 0xFF byte
    // could not be told from the end of the file or would be misread.
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f)) bytes.push_back(static_cast<unsigned char>(c));
    std::fclose(f);
    return bytes;
}

void write_bytes(const std::string& path, const std::vector<unsigned char>& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    // An ASSERT in a helper returns from the helper only; the calling test records the failure but
    // carries on.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

// Stores the value lowest byte first, as RIFF requires: 999 becomes E7 03 00 00. The caller must
// make sure that four bytes exist from the offset on.
void put_le32(std::vector<unsigned char>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// Offset of the data chunk's size field in a RIFF WAV.
size_t data_size_field(const std::vector<unsigned char>& bytes) {
    // Chunks start at 12, after the RIFF tag, its size and the WAVE tag. With a 16-byte fmt chunk
    // the next one is at 12 + 8 + 16 = 36, and if that is the data chunk the function returns 40.
    for (size_t at = 12; at + 8 <= bytes.size();) {
        // The top byte is widened to unsigned first, because shifting a promoted int by 24 could
        // reach the sign bit.
        const uint32_t size = bytes[at + 4] | bytes[at + 5] << 8 | bytes[at + 6] << 16 | uint32_t{bytes[at + 7]} << 24;
        if (std::equal(bytes.begin() + at, bytes.begin() + at + 4, "data")) return at + 4;
        // RIFF pads chunks to an even length without counting the pad byte in the size: a 5-byte
        // chunk takes 8 + 5 + 1 = 14 bytes.
        at += 8 + size + (size & 1);
    }
    // 0 can stand for not found, since the search begins at 12 and a real offset is at least 16.
    return 0;
}

// A streaming writer leaves the data size (and maybe the RIFF size) at 0: the sound that
// follows the header is read to the file's end, sample for sample as the whole file.
TEST_F(AudioTest, WavWhoseDataSizeIsZeroReadsToTheFilesEnd) {
    const std::string whole = write_steps("sized.wav", AudioFileKind::wav16, 44100, 0.5, 4);
    const std::vector<unsigned char> source = read_bytes(whole);
    const size_t field = data_size_field(source);
    ASSERT_GT(field, 0u);
    const AudioHandle reference = audio_stream_create_file(whole.c_str());
    ASSERT_NE(reference, 0u) << audio_last_error();
    audio_channel_play(reference, false);
    // The sound is 4 * 0.5 = 2 s, or 88200 frames. The 100 extra frames make the channel run past
    // its end, so the comparison covers the silence there as well.
    const std::vector<float> expected = render(44100 * 2 + 100);
    audio_stream_free(reference);

    struct Case {
        const char* name;
        uint32_t data_size;  // the size fields as the writer left them
        // 64 bits wide, so that 0xFFFFFFFF can be a size to write and -1 still means leave the
        // field alone.
        int64_t riff_size;   // -1: as written
        bool sound_follows;
        double seconds;
    };
    // A RIFF size excludes the first 8 bytes, so 36 describes a 44-byte header with no sound after
    // it. In the last row that is the truth, and the file must still open, with length 0.
    for (const Case c : {Case{"data size 0", 0, -1, true, 2.0}, Case{"data and RIFF size 0", 0, 0, true, 2.0},
                         Case{"RIFF size of the header alone", 0, 36, true, 2.0},
                         Case{"data and RIFF size all ones", 0xFFFFFFFF, 0xFFFFFFFF, true, 2.0},
                         Case{"header only", 0, 36, false, 0.0}}) {
        SCOPED_TRACE(c.name);
        std::vector<unsigned char> bytes = source;
        put_le32(bytes, field, c.data_size);
        if (c.riff_size >= 0) put_le32(bytes, 4, static_cast<uint32_t>(c.riff_size));
        // Cuts the file right behind the 4-byte data size, leaving no samples.
        if (!c.sound_follows) bytes.resize(field + 4);
        const std::string path = temp_path("unsized.wav");
        write_bytes(path, bytes);
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        EXPECT_DOUBLE_EQ(audio_channel_length_seconds(ch), c.seconds);
        if (c.sound_follows) {
            audio_channel_play(ch, false);
            // Exact equality is intended: a different size field must not change how a single
            // sample is decoded.
            EXPECT_EQ(render(44100 * 2 + 100), expected);
            EXPECT_FALSE(audio_channel_is_playing(ch));
        }
        audio_stream_free(ch);
    }
}

// An MP3 without its Xing/Info frame carries no length: libsndfile guesses one from the first
// frame's bitrate (here a fraction of the file). The channel plays every frame the decoder
// gives, as FFmpeg decodes them, its length is the played one, and seeks and the loop reach
// past the guess.
TEST_F(AudioTest, Mp3WithoutXingFramePlaysToTheDecodersEnd) {
    using namespace mp3_without_xing;
    for (const Writer& writer : WRITERS) {
        SCOPED_TRACE(writer.name);
        const std::string path = temp_path("noxing.mp3");
        const std::vector<float> decoded = write_mp3(writer, temp_path("noxing_source.wav"), path);
        ASSERT_FALSE(decoded.empty());
        // The decoded samples are interleaved stereo, so half their count is the number of frames.
        const auto ffmpeg_frames = static_cast<int64_t>(decoded.size() / 2);
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        // The length is read only after this wait succeeds, because the later checks use it as a
        // fixed value.
        ASSERT_TRUE(wait_length_final(ch));
        const double length = audio_channel_length_seconds(ch);
        EXPECT_NEAR(length * AUDIO_FREQUENCY, static_cast<double>(ffmpeg_frames), CODEC_SLACK_FRAMES);
        // The length in bytes counts whole frames of 4 bytes. The 1e-6 keeps a product that lands
        // just under a whole number, from dividing and multiplying by the rate, from losing a
        // frame in floor.
        EXPECT_EQ(audio_channel_length_bytes(ch), static_cast<int64_t>(std::floor(length * AUDIO_FREQUENCY + 1e-6)) * 4);

        ASSERT_TRUE(audio_channel_play(ch, false));
        // Renders 4410 frames more than FFmpeg decoded, so the channel reaches its end and stops
        // there even if it holds slightly more frames.
        const std::vector<float> played = render(static_cast<int>(ffmpeg_frames) + 4410);
        EXPECT_FALSE(audio_channel_is_playing(ch));
        EXPECT_DOUBLE_EQ(audio_channel_get_seconds(ch), length);
        expect_plays_as_ffmpeg(played, decoded);

        // Frame number of 3.5 s, computed in integers: 44100 * 7 / 2 = 154350. It has to match the
        // seek below, because it selects the part of FFmpeg's output to compare with.
        const int64_t seek_frame = AUDIO_FREQUENCY * 7 / 2;
        ASSERT_TRUE(audio_channel_set_seconds(ch, 3.5));
        EXPECT_DOUBLE_EQ(audio_channel_get_seconds(ch), 3.5);
        // The channel stopped at its end earlier. The seek alone does not restart it, and playing
        // without restart continues from the position just set.
        ASSERT_TRUE(audio_channel_play(ch, false));
        const std::vector<float> after_seek = render(4410);
        expect_plays_as_ffmpeg(after_seek, std::vector<float>(decoded.begin() + 2 * seek_frame,
                                                              decoded.begin() + 2 * seek_frame + 2 * 4410));

        ASSERT_TRUE(audio_channel_set_loop(ch, true));
        // 4410 frames are 0.1 s: 0.05 s to the true end and 0.05 s after the wrap. Wrapping at the
        // wrong length would give another position.
        ASSERT_TRUE(audio_channel_set_seconds(ch, length - 0.05));
        render(4410);
        EXPECT_TRUE(audio_channel_is_playing(ch));
        EXPECT_NEAR(audio_channel_get_seconds(ch), 0.05, 1e-6);
        audio_stream_free(ch);
    }
}

// The reason a caller logs says what is wrong in words a user reads.
TEST_F(AudioTest, RefusalReasonsSayWhatIsWrong) {
    const std::string text = temp_path("words.wav");
    write_bytes(text, {'j', 'u', 's', 't', ' ', 't', 'e', 'x', 't', '\n'});
    const std::vector<unsigned char> source = read_bytes(write_steps("fine.wav", AudioFileKind::wav16, 8000, 0.1, 1));
    // Makes sure the header bytes patched below, up to offset 27, exist in the source.
    ASSERT_GE(source.size(), 44u);
    // The fmt chunk of the writer's file: channels at 22, rate at 24.
    std::vector<unsigned char> many = source;
    // One more than the 64 channels that are played, stored as a 16-bit value with the low byte
    // first.
    many[22] = 65;
    many[23] = 0;
    const std::string channels = temp_path("65channels.wav");
    write_bytes(channels, many);
    std::vector<unsigned char> no_rate = source;
    put_le32(no_rate, 24, 0);
    const std::string rate = temp_path("rate0.wav");
    write_bytes(rate, no_rate);
    // A rate below what plays: the resampler would hold the mix for seconds at 1 Hz.
    std::vector<unsigned char> slow = no_rate;
    // Only the two low bytes are set; the copy comes from no_rate, where all four bytes of the
    // rate are already 0. 999 is one below the lowest rate accepted, so this checks the limit
    // itself.
    slow[24] = 999 & 0xff;
    slow[25] = 999 >> 8;
    const std::string slow_rate = temp_path("rate999.wav");
    write_bytes(slow_rate, slow);
    struct Case {
        std::string path;
        const char* reason;
    };
    for (const Case& c : {Case{temp_path("missing.wav"), "No such file or directory"},
                          Case{text, "Format not recognised"},
                          Case{channels, "too many channels (65; at most 64 are played)"},
                          Case{rate, "the header gives no sample rate"},
                          Case{slow_rate, "a sample rate of 999 Hz is below what is played (1000 Hz)"}}) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(audio_stream_create_file(c.path.c_str()), 0u);
        const std::string error = audio_last_error();
        // The message must name the file as well as the reason, and the reason must come last,
        // after a colon and a space, with nothing trailing it.
        EXPECT_NE(error.find(c.path), std::string::npos) << error;
        EXPECT_TRUE(error.ends_with(std::string(": ") + c.reason)) << error;
    }
}

// ---- recording ----

struct Delivered {
    size_t blocks = 0;
    size_t bytes = 0;
    size_t stop_after = 0;  // 0: never stop
};

// Returning false asks the engine to stop delivering. With stop_after 3, the third call compares 3
// < 3 and returns false, so the block that triggers the stop is still counted.
bool count_blocks(AudioHandle, const void*, uint32_t length, void* user) {
    auto* d = static_cast<Delivered*>(user);
    ++d->blocks;
    // The length arrives in bytes, not samples: a block of 256 mono 16-bit samples adds 512.
    d->bytes += length;
    return d->stop_after == 0 || d->blocks < d->stop_after;
}

// The amplitude is a fraction of full scale and must not exceed 1.0, where the peak is 32767; more
// would not fit in 16 bits. The sample rate is fixed at 44100, the rate the recording tests start
// with.
std::vector<int16_t> sine(double hz, double amplitude, size_t count) {
    std::vector<int16_t> s(count);
    for (size_t i = 0; i < count; ++i) {
        s[i] = static_cast<int16_t>(std::lrint(amplitude * 32767.0 *
                                              std::sin(2.0 * std::numbers::pi * hz * static_cast<double>(i) / 44100.0)));
    }
    return s;
}

// These tests do not use the fixture: recording is started and fed without audio_init, so it has
// to work with no output engine running.
TEST(AudioRecord, SpectrumPeaksAtTheSinesBinAndWritesOnly256Values) {
    struct Case {
        double hz;
        double amplitude;
        int bin;  // hz * 512 / 44100, rounded
    };
    // A bin is 44100 / 512, about 86.1 Hz, wide. 1000 Hz gives 11.61, rounded to 12; 15000 Hz
    // gives 174.15, rounded to 174.
    const Case cases[] = {{1000, 0.8, 12}, {440, 0.5, 5}, {5000, 1.0, 58}, {15000, 0.3, 174}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hz);
        ASSERT_TRUE(audio_record_init(AUDIO_DEVICE_MANUAL));
        Delivered delivered;
        // The engine holds a pointer to this local object, so the recording has to be freed before
        // the loop body ends.
        const AudioHandle rec = audio_record_start(44100, 1, count_blocks, &delivered);
        ASSERT_NE(rec, 0u);
        EXPECT_EQ(audio_record_channel(), rec);
        const std::vector<int16_t> s = sine(c.hz, c.amplitude, 2048);
        // 2048 samples in blocks of 256 make 8 deliveries of 512 bytes, 4096 in total, which the
        // next two checks expect.
        for (size_t at = 0; at < s.size(); at += 256) audio_record_feed(s.data() + at, 256);
        EXPECT_EQ(delivered.blocks, 8u);
        EXPECT_EQ(delivered.bytes, 4096u);

        // Four times the size needed and filled with zeros, so a write past the 256 bins would
        // show up in the check further down.
        std::vector<float> spectrum(1024, 0.0f);
        ASSERT_TRUE(audio_channel_get_fft512(rec, spectrum.data()));
        int peak = 0;
        for (int k = 0; k < 256; ++k) {
            if (spectrum[k] > spectrum[peak]) peak = k;
        }
        EXPECT_EQ(peak, c.bin);
        // On a scale of about 0..1: the window spreads a sine between bins, so the peak
        // holds between 0.6 and 1.0 of the amplitude.
        EXPECT_GT(spectrum[peak], 0.6 * c.amplitude);
        // One percent of headroom above the amplitude allows for rounding.
        EXPECT_LT(spectrum[peak], 1.01 * c.amplitude);
        for (int k = 256; k < 1024; ++k) ASSERT_EQ(spectrum[k], 0.0f) << k;
        audio_record_free();
        // Without a recording channel the call fails and leaves the values alone.
        std::vector<float> before = spectrum;
        EXPECT_FALSE(audio_channel_get_fft512(rec, spectrum.data()));
        EXPECT_EQ(spectrum, before);
        // Once the recording is freed there is no current channel, which is reported as handle 0.
        EXPECT_EQ(audio_record_channel(), 0u);
    }
}

TEST(AudioRecord, ProcedureFalseStopsDeliveryAndStopOrFreeEndIt) {
    struct Case {
        const char* what;
        size_t stop_after;
        int end;  // 0 keep running, 1 audio_record_stop, 2 audio_record_free
        size_t expected_blocks;
    };
    // The end action comes before the fifth feed (i == 4), so blocks 0 to 3 have been delivered
    // and 4 is expected. When the procedure itself ends delivery, the remaining feeds must not
    // reach it again.
    const Case cases[] = {
        {"runs", 0, 0, 10},
        {"procedure says stop", 3, 0, 3},
        {"stopped", 0, 1, 4},
        {"freed", 0, 2, 4},
    };
    const std::vector<int16_t> block(128, 1000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(audio_record_init(AUDIO_DEVICE_MANUAL));
        Delivered d;
        d.stop_after = c.stop_after;
        const AudioHandle rec = audio_record_start(44100, 1, count_blocks, &d);
        ASSERT_NE(rec, 0u);
        for (int i = 0; i < 10; ++i) {
            if (i == 4 && c.end == 1) { EXPECT_TRUE(audio_record_stop(rec)); }
            if (i == 4 && c.end == 2) audio_record_free();
            // Feeding goes on after the stop or the free on purpose: late blocks must be dropped
            // without calling the procedure.
            audio_record_feed(block.data(), block.size());
        }
        EXPECT_EQ(d.blocks, c.expected_blocks);
        // In the freed case this is a second free, which must do nothing. In the others it lets
        // the next init succeed, as an init on top of a running one is refused.
        audio_record_free();
    }
    // Start without init, or twice, fails.
    EXPECT_EQ(audio_record_start(44100, 1, nullptr, nullptr), 0u);
    ASSERT_TRUE(audio_record_init(AUDIO_DEVICE_MANUAL));
    EXPECT_FALSE(audio_record_init(AUDIO_DEVICE_MANUAL));
    // A null procedure is accepted. The next start fails only because this one is still active.
    EXPECT_NE(audio_record_start(44100, 1, nullptr, nullptr), 0u);
    EXPECT_EQ(audio_record_start(44100, 1, nullptr, nullptr), 0u);
    // Stopping handle 0 is refused and must not be read as the current recording.
    EXPECT_FALSE(audio_record_stop(0));
    audio_record_free();
}

TEST(AudioOutput, SecondInitFailsAndFreeIsRepeatable) {
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, 44100, false));
    EXPECT_TRUE(audio_is_started());
    EXPECT_TRUE(audio_is_null_device());
    // While the engine runs, a second init is refused even with identical arguments; audio_free
    // has to come first.
    EXPECT_FALSE(audio_init(AUDIO_DEVICE_MANUAL, 44100, false));
    EXPECT_FALSE(audio_init(AUDIO_DEVICE_MANUAL, 0, false));
    audio_free();
    EXPECT_FALSE(audio_is_started());
    audio_free();
    // After a repeated free, the engine must still be able to start again.
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, 44100, false));
    audio_free();
}

TEST(AudioFile, WriterRefusesAPathThatCannotBeCreated) {
    // The parent folder does not exist, and the writer is expected to report that with a null
    // pointer and a reason instead of creating the folder.
    EXPECT_EQ(audio_file_create("/nonexistent-folder/x.wav", AudioFileKind::wav16, 44100, 1), nullptr);
    EXPECT_STRNE(audio_last_error(), "");
    EXPECT_FALSE(audio_file_write(nullptr, nullptr, 0));
    // Closing a null writer counts as success while writing to one fails, so code that cleans up
    // can close without checking first.
    EXPECT_TRUE(audio_file_close(nullptr));
}

}  // namespace
