// MP3s without a Xing/Info frame, written at test time by lame or FFmpeg, with FFmpeg's own
// decode beside them. Such a file carries no length: its frames have to be counted.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_file.h"

namespace mp3_without_xing {

// The encoders that leave the frame out.
struct Writer {
    const char* name;
    const char* before;   // the command before the WAV's name
    const char* between;  // between the WAV's name and the MP3's
};
inline const Writer WRITERS[] = {
    {"lame -V 2 -t", "lame --quiet -V 2 -t", ""},
    {"FFmpeg -write_xing 0", "ffmpeg -nostdin -v error -y -i", "-c:a libmp3lame -q:a 2 -write_xing 0"},
};

inline std::string quoted(const std::string& text) {
    return "'" + text + "'";
}

// Half a second of loud noise, then a soft tone: the first frame's high bitrate makes
// libsndfile's length of the file a fraction of what it holds.
inline void write_source_wav(const std::string& path) {
    AudioFileWriter* w = audio_file_create(path.c_str(), AudioFileKind::wav16, AUDIO_FREQUENCY, 2);
    ASSERT_NE(w, nullptr) << audio_last_error();
    const int frames = AUDIO_FREQUENCY * 4;
    std::vector<float> samples(2 * static_cast<size_t>(frames));
    uint32_t noise = 12345;
    for (int i = 0; i < frames; ++i) {
        float v = 0;
        if (i < AUDIO_FREQUENCY / 2) {
            noise = noise * 1664525u + 1013904223u;
            v = 0.4f * (static_cast<float>(noise >> 8) / static_cast<float>(1u << 24) - 0.5f) * 2.0f;
        } else {
            v = 0.25f * static_cast<float>(std::sin(2 * 3.14159265358979 * 330.0 * i / AUDIO_FREQUENCY));
        }
        samples[2 * static_cast<size_t>(i)] = v;
        samples[2 * static_cast<size_t>(i) + 1] = -0.5f * v;
    }
    ASSERT_TRUE(audio_file_write(w, samples.data(), static_cast<size_t>(frames)));
    ASSERT_TRUE(audio_file_close(w));
}

// Writes `mp3` with `writer` and returns FFmpeg's decode of it (interleaved stereo floats).
inline std::vector<float> write_mp3(const Writer& writer, const std::string& wav, const std::string& mp3) {
    std::vector<float> decoded;
    write_source_wav(wav);
    const std::string command = std::string(writer.before) + " " + quoted(wav) + " " + writer.between + " " +
                                quoted(mp3) + " >/dev/null 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0) << command << " (scripts/setup.sh installs lame and ffmpeg)";
    const std::string raw = mp3 + ".f32";
    const std::string decode =
        "ffmpeg -nostdin -v error -y -i " + quoted(mp3) + " -f f32le -c:a pcm_f32le " + quoted(raw);
    EXPECT_EQ(std::system(decode.c_str()), 0) << decode;
    if (FILE* f = std::fopen(raw.c_str(), "rb")) {
        float block[4096];
        for (size_t got; (got = std::fread(block, sizeof(float), 4096, f)) > 0;)
            decoded.insert(decoded.end(), block, block + got);
        std::fclose(f);
    }
    std::remove(raw.c_str());
    return decoded;
}

// Waits (at most ten seconds) until the channel's frames are counted: its length is then the
// played one.
inline bool wait_length_final(AudioHandle channel) {
    for (int i = 0; i < 10000; ++i) {
        if (audio_channel_length_final(channel)) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

// The MP3's frames the codec's delay and padding may add or take at either end.
constexpr int64_t CODEC_SLACK_FRAMES = 2 * 1152;

// Checks `played` (what the engine rendered from the file's start) against FFmpeg's decode:
// the same samples for as long as FFmpeg's, and silence after.
inline void expect_plays_as_ffmpeg(const std::vector<float>& played, const std::vector<float>& decoded) {
    ASSERT_FALSE(decoded.empty());
    size_t differ = 0;
    size_t first = 0;
    for (size_t i = 0; i < decoded.size() && i < played.size(); ++i) {
        if (std::abs(played[i] - decoded[i]) > 1e-4f && differ++ == 0) first = i;
    }
    EXPECT_EQ(differ, 0u) << "from frame " << first / 2 << " of " << decoded.size() / 2 << ": "
                          << played[first] << " where FFmpeg has " << decoded[first];
    for (size_t i = decoded.size(); i < played.size(); ++i) {
        if (played[i] != 0.0f) {
            ADD_FAILURE() << "sound past FFmpeg's end at frame " << i / 2;
            break;
        }
    }
}

}  // namespace mp3_without_xing
