// Sound files for the audio tests: a temporary folder, the outside tools run in it, FFmpeg's
// decode as floats, and a float WAV written byte by byte.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace sound_files {

// A folder of its own for one test, named by `prefix` and the process, gone with the object.
class Folder {
public:
    explicit Folder(const std::string& prefix) {
        path_ = std::string(::testing::TempDir()) + prefix + std::to_string(getpid()) + "/";
        std::filesystem::create_directories(path_);
    }
    ~Folder() { std::filesystem::remove_all(path_); }
    std::string operator/(const std::string& name) const { return path_ + name; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

// Runs a shell command in `folder`; false (with the command in the failure) when it fails.
inline bool run(const Folder& folder, const std::string& command) {
    const std::string line = "cd '" + folder.path() + "' && (" + command + ") >/dev/null 2>&1";
    const int status = std::system(line.c_str());
    EXPECT_EQ(status, 0) << line
                         << " (scripts/setup.sh installs sox, vorbis-tools, opus-tools, flac, lame, ffmpeg)";
    return status == 0;
}

inline std::vector<float> read_floats(const std::string& path) {
    std::vector<float> values;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        float block[4096];
        for (size_t got; (got = std::fread(block, sizeof(float), 4096, f)) > 0;)
            values.insert(values.end(), block, block + got);
        std::fclose(f);
    }
    return values;
}

// FFmpeg's decode of `name` through the audio filters `filters`, as interleaved floats (Opus
// through libopus, the decoder the engine uses); empty when FFmpeg fails.
inline std::vector<float> ffmpeg_floats(const Folder& folder, const std::string& name, const std::string& filters,
                                        bool opus) {
    if (!run(folder, std::string("ffmpeg -nostdin -v error -y ") + (opus ? "-c:a libopus " : "") + "-i '" + name +
                         "' -af '" + filters + "' -f f32le -c:a pcm_f32le decoded.f32")) {
        return {};
    }
    return read_floats(folder / "decoded.f32");
}

// A mono 32-bit float WAV of `samples` at `rate`.
inline void write_float_wav(const std::string& path, int rate, const std::vector<float>& samples) {
    const auto data_bytes = static_cast<uint32_t>(4 * samples.size());
    std::vector<unsigned char> bytes;
    const auto put = [&bytes](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
    };
    // Byte by byte: GCC 12 takes a range insert of the literal here for an overflow.
    const auto tag = [&bytes](const char* id) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<unsigned char>(id[i]));
    };
    tag("RIFF");
    put(36 + data_bytes, 4);
    tag("WAVE");
    tag("fmt ");
    put(16, 4);
    put(3, 2);  // IEEE float
    put(1, 2);
    put(static_cast<uint32_t>(rate), 4);
    put(static_cast<uint32_t>(rate) * 4, 4);
    put(4, 2);
    put(32, 2);
    tag("data");
    put(data_bytes, 4);
    for (const float v : samples) {
        uint32_t word = 0;
        std::memcpy(&word, &v, 4);
        put(word, 4);
    }
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
}

}  // namespace sound_files
