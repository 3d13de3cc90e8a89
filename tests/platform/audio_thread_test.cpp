// Audio engine with mixing threads: the null and SDL dummy devices advance positions, and
// the channel table and the recorder stay consistent while another thread mixes or feeds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_file.h"

namespace {

// A square wave file, removed again at the end of the test that made it.
struct Tone {
    std::string path;
    explicit Tone(std::string p) : path(std::move(p)) {}
    Tone(Tone&& other) noexcept : path(std::move(other.path)) { other.path.clear(); }
    Tone(const Tone&) = delete;
    ~Tone() {
        if (!path.empty()) std::remove(path.c_str());
    }
};

Tone write_tone(const char* name, double seconds) {
    // ctest runs the cases as parallel processes: each writes its own files.
    Tone tone{std::string(::testing::TempDir()) + "audio_" + std::to_string(getpid()) + "_" + name};
    const std::string& path = tone.path;
    AudioFileWriter* w = audio_file_create(path.c_str(), AudioFileKind::wav16, 44100, 1);
    EXPECT_NE(w, nullptr) << audio_last_error();
    std::vector<float> samples(static_cast<size_t>(seconds * 44100));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = (i / 50) % 2 ? 0.3f : -0.3f;
    EXPECT_TRUE(audio_file_write(w, samples.data(), samples.size()));
    EXPECT_TRUE(audio_file_close(w));
    return tone;
}

// Waits (at most ten seconds) until the channel has played past `seconds`.
bool plays_past(AudioHandle channel, double seconds) {
    for (int i = 0; i < 1000; ++i) {
        if (audio_channel_get_seconds(channel) > seconds) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

TEST(AudioDevices, HeadlessDevicesStillAdvancePositions) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const Tone tone = write_tone("tone_devices.wav", 30.0);
    struct Case {
        const char* what;
        int device;
        bool allow_null;
        bool opens;
        bool null_device;
    };
    const Case cases[] = {
        {"dummy driver default device", AUDIO_DEVICE_DEFAULT, false, true, false},
        {"null device", AUDIO_DEVICE_NULL, false, true, true},
        {"missing device, null allowed", 99, true, true, true},
        {"missing device, required", 99, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(audio_init(c.device, AUDIO_FREQUENCY, c.allow_null), c.opens);
        if (!c.opens) {
            EXPECT_STRNE(audio_last_error(), "");
            EXPECT_FALSE(audio_is_started());
            continue;
        }
        EXPECT_EQ(audio_is_null_device(), c.null_device);
        const AudioHandle ch = audio_stream_create_file(tone.path.c_str());
        ASSERT_NE(ch, 0u);
        ASSERT_TRUE(audio_channel_play(ch, false));
        EXPECT_TRUE(plays_past(ch, 0.1));
        audio_free();
        EXPECT_EQ(audio_channel_get_seconds(ch), -1);  // freed with the output
    }
}

TEST(AudioDevices, APlayBeforeOutputStartsUsesTheDefaultDevice) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const Tone tone = write_tone("tone_lazy.wav", 30.0);
    const AudioHandle ch = audio_stream_create_file(tone.path.c_str());
    ASSERT_NE(ch, 0u);
    EXPECT_FALSE(audio_is_started());
    ASSERT_TRUE(audio_channel_play(ch, false));
    EXPECT_TRUE(audio_is_started());
    EXPECT_TRUE(plays_past(ch, 0.05));
    // The output chosen at start-up replaces the lazily started one and keeps the channel.
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_NULL, AUDIO_FREQUENCY, false));
    EXPECT_TRUE(audio_is_null_device());
    const double at = audio_channel_get_seconds(ch);
    EXPECT_TRUE(plays_past(ch, at + 0.05));
    audio_free();
}

// A program that ends with the silent device still running (no audio_free: a test that played
// a clip's sound, a run its end cue stopped) ends cleanly, whether main returns or exit is
// called, and while a channel plays.
TEST(AudioDevices, TheSilentDeviceStopsWhenTheProgramEnds) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const Tone tone = write_tone("tone_exit.wav", 30.0);
    EXPECT_EXIT(
        {
            audio_init(AUDIO_DEVICE_NULL, AUDIO_FREQUENCY, false);
            audio_channel_play(audio_stream_create_file(tone.path.c_str()), false);
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // The child wrote its own tone and skips the destructors that remove it.
            std::remove(tone.path.c_str());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

// The core thread's side: opens, plays, seeks, stops and frees channels while the output
// mixes them on its own thread.
void churn_channels(const std::string& path, int rounds) {
    std::vector<AudioHandle> open;
    for (int i = 0; i < rounds; ++i) {
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        ASSERT_NE(ch, 0u);
        audio_channel_play(ch, i % 3 == 0);
        audio_channel_set_loop(ch, i % 2 == 0);
        audio_channel_set_position(ch, static_cast<uint64_t>(i % 7) * 176400 / 3);
        open.push_back(ch);
        if (open.size() > 5) {
            audio_channel_stop(open.front());
            audio_channel_get_position(open.front());
            audio_stream_free(open.front());
            audio_stream_free(open.front());
            open.erase(open.begin());
        }
        audio_channel_set_seconds(open.back(), 2.9);  // runs into the end or the loop
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    for (AudioHandle ch : open) audio_stream_free(ch);
}

TEST(AudioThreads, ChannelsChangeWhileTheOutputMixes) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    const Tone tone = write_tone("tone_churn.wav", 3.0);
    // A busy mixing thread of our own on the manual device, then the real device threads.
    {
        ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
        std::atomic<bool> stop{false};
        std::thread mixer([&] {
            std::vector<float> out(2 * 256);
            while (!stop) audio_render(out.data(), 256);
        });
        churn_channels(tone.path, 300);
        stop = true;
        mixer.join();
        audio_free();
    }
    for (const int device : {AUDIO_DEVICE_DEFAULT, AUDIO_DEVICE_NULL}) {
        SCOPED_TRACE(device);
        ASSERT_TRUE(audio_init(device, AUDIO_FREQUENCY, false));
        churn_channels(tone.path, 200);
        audio_free();
    }
}

bool keep_recording(AudioHandle, const void*, uint32_t, void* user) {
    static_cast<std::atomic<int>*>(user)->fetch_add(1);
    return true;
}

TEST(AudioThreads, RecordingStopsCleanlyWhileBlocksArrive) {
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // The manual capture fed from a thread, and the dummy driver's own capture thread.
    for (const int device : {AUDIO_DEVICE_MANUAL, 0}) {
        SCOPED_TRACE(device);
        for (int round = 0; round < 20; ++round) {
            ASSERT_TRUE(audio_record_init(device));
            std::atomic<int> blocks{0};
            const AudioHandle rec = audio_record_start(44100, 1, keep_recording, &blocks);
            ASSERT_NE(rec, 0u) << audio_last_error();
            std::atomic<bool> stop{false};
            std::thread feeder([&] {
                const std::vector<int16_t> block(256, 1200);
                while (!stop) audio_record_feed(block.data(), block.size());
            });
            float spectrum[AUDIO_SPECTRUM_BINS];
            for (int i = 0; i < 5; ++i) audio_channel_get_fft512(rec, spectrum);
            if (round % 2) audio_record_stop(rec);
            audio_record_free();
            // Freed: the procedure is not called again, whatever the feeder still sends.
            const int after_free = blocks.load();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            EXPECT_EQ(blocks.load(), after_free);
            stop = true;
            feeder.join();
        }
    }
}

// A 20-minute MP3 without a length tag: its frames are counted on a thread of the engine's, so
// that the open (on the frame's thread when music starts) returns before the count is done,
// and the length becomes the one FFmpeg decodes. Freeing the channel or the output meanwhile
// waits for nothing the caller holds.
TEST(AudioThreads, Mp3FramesAreCountedOffTheOpeningThread) {
    const std::string folder =
        std::string(::testing::TempDir()) + "audio_count_" + std::to_string(getpid()) + "/";
    const std::string prepare =
        "mkdir -p '" + folder + "' && cd '" + folder +
        "' && sox -n -r 44100 -c 1 -b 16 s.wav synth 10 sine 300 vol 0.5 && lame --quiet -t s.wav part.mp3"
        " && for i in $(seq 120); do cat part.mp3; done > long.mp3 && "
        "ffmpeg -nostdin -v error -i long.mp3 -f s16le -c:a pcm_s16le - | wc -c > bytes.txt";
    ASSERT_EQ(std::system(prepare.c_str()), 0)
        << prepare << " (scripts/setup.sh installs sox, lame and ffmpeg)";
    long long bytes = 0;
    if (FILE* f = std::fopen((folder + "bytes.txt").c_str(), "r")) {
        EXPECT_EQ(std::fscanf(f, "%lld", &bytes), 1);
        std::fclose(f);
    }
    ASSERT_GT(bytes, 0);
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    for (const bool free_at_once : {false, true}) {
        SCOPED_TRACE(free_at_once);
        const AudioHandle ch = audio_stream_create_file((folder + "long.mp3").c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        EXPECT_FALSE(audio_channel_length_final(ch));
        if (free_at_once) {
            EXPECT_TRUE(audio_stream_free(ch));
            break;
        }
        bool final = false;
        for (int i = 0; i < 10000 && !final; ++i) {
            final = audio_channel_length_final(ch);
            if (!final) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_TRUE(final);
        EXPECT_EQ(audio_channel_length_bytes(ch) / 4, bytes / 2);
        audio_stream_free(ch);
    }
    audio_free();
    std::system(("rm -rf '" + folder + "'").c_str());
}

// A 10-minute GSM 6.10 sound, which the library can't seek in: it is decoded whole on a thread
// of the engine's after the open, so that the open returns before the decode is done, and read
// from that decode. A seek near its end made at once waits where it stands until the decode has
// gone past it, then plays FFmpeg's decode from there, at the sound's own rate as decoded, at
// 44.1 kHz as FFmpeg's soxr makes it; freeing it meanwhile ends the decode.
TEST(AudioThreads, AGsmSoundIsDecodedOffTheOpeningThread) {
    const std::string folder =
        std::string(::testing::TempDir()) + "audio_gsm_" + std::to_string(getpid()) + "/";
    const std::string prepare = "mkdir -p '" + folder + "' && cd '" + folder +
                                "' && sox -n -r 8000 -c 1 -b 16 s.wav synth 600 sine 300 sine 1700 vol 0.4"
                                " && ffmpeg -nostdin -v error -i s.wav -c:a gsm_ms long.wav";
    ASSERT_EQ(std::system(prepare.c_str()), 0) << prepare << " (scripts/setup.sh installs sox and ffmpeg)";
    constexpr double place = 595.0;
    constexpr size_t frames = 4000;
    struct Case {
        int rate;
        float tolerance;  // soxr's run from the start against the engine's from the place
    };
    for (const Case c : {Case{8000, 0.0f}, Case{AUDIO_FREQUENCY, 3.16e-5f}}) {
        SCOPED_TRACE(c.rate);
        const auto first = static_cast<long long>(place * c.rate);
        const std::string reference = "cd '" + folder + "' && ffmpeg -nostdin -v error -y -i long.wav -af " +
                                      "'pan=stereo|c0=c0|c1=c0,aresample=" + std::to_string(c.rate) +
                                      ":resampler=soxr,atrim=start_sample=" + std::to_string(first) +
                                      ":end_sample=" + std::to_string(first + frames) +
                                      "' -f f32le -c:a pcm_f32le tail.f32";
        ASSERT_EQ(std::system(reference.c_str()), 0) << reference;
        std::vector<float> tail(2 * frames);
        if (FILE* f = std::fopen((folder + "tail.f32").c_str(), "rb")) {
            EXPECT_EQ(std::fread(tail.data(), sizeof(float), tail.size(), f), tail.size());
            std::fclose(f);
        }
        ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, c.rate, false));
        const AudioHandle ch = audio_stream_create_file((folder + "long.wav").c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        EXPECT_FALSE(audio_channel_length_final(ch));
        audio_channel_play(ch, false);
        ASSERT_TRUE(audio_channel_set_seconds(ch, place));
        // Blocks of silence while it waits (this mix runs far ahead of the sound's time), and
        // between them the sound from the place on.
        std::vector<float> block(2 * 250);
        std::vector<float> played;
        for (int64_t i = 0; i < 50'000'000 && played.size() < tail.size() && audio_channel_is_playing(ch);
             ++i) {
            audio_render(block.data(), 250);
            const bool silent = std::all_of(block.begin(), block.end(), [](float v) { return v == 0.0f; });
            if (!silent) played.insert(played.end(), block.begin(), block.end());
        }
        ASSERT_EQ(played.size(), tail.size());
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_NEAR(played[i], tail[i], c.tolerance) << "frame " << i / 2 << " after the place";
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(audio_channel_length_final(ch));
        EXPECT_EQ(audio_channel_length_seconds(ch), 600.0);
        audio_free();
    }
    SCOPED_TRACE("freed at once");
    ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    const AudioHandle ch = audio_stream_create_file((folder + "long.wav").c_str());
    ASSERT_NE(ch, 0u) << audio_last_error();
    EXPECT_FALSE(audio_channel_length_final(ch));
    EXPECT_TRUE(audio_stream_free(ch));
    audio_free();
    std::system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
