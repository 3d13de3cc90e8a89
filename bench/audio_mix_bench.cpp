// The mix callback's block (1024 frames, as the device asks) with 8 playing channels of 48 kHz
// files into 44.1 kHz output, through the channels' resamplers; beside it the same channels at
// 44.1 kHz (decoded and copied, no resampler) and the straight-line form between frames that
// played sounds of other rates before, over frames already decoded (its arithmetic alone); and
// one looped piece of 1, 64 or 4800 frames at 48 kHz, whose block wraps many times or once in
// a while (the block's budget at 44.1 kHz is 23.2 ms).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_file.h"

namespace {

constexpr int CHANNELS = 8;
constexpr int BLOCK = 1024;
constexpr double SECONDS = 10;

// Eight 10-second stereo files at `rate`, a tone each; removed by the caller.
std::vector<std::string> make_files(int rate) {
    std::vector<std::string> paths;
    for (int c = 0; c < CHANNELS; ++c) {
        const std::string path = "/tmp/velmora_audio_mix_bench_" + std::to_string(getpid()) + "_" +
                                 std::to_string(rate) + "_" + std::to_string(c) + ".wav";
        AudioFileWriter* w = audio_file_create(path.c_str(), AudioFileKind::wav16, rate, 2);
        if (!w) return paths;
        paths.push_back(path);
        std::vector<float> block(2 * static_cast<size_t>(rate));
        for (int s = 0; s < SECONDS; ++s) {
            for (int i = 0; i < rate; ++i) {
                const double t = static_cast<double>(s * rate + i) / rate;
                block[2 * i] = block[2 * i + 1] =
                    static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * (500 + 1000 * c) * t));
            }
            audio_file_write(w, block.data(), static_cast<size_t>(rate));
        }
        audio_file_close(w);
    }
    return paths;
}

void render_channels(benchmark::State& state, int rate) {
    const std::vector<std::string> paths = make_files(rate);
    if (paths.size() != CHANNELS || !audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false)) {
        for (const std::string& path : paths) unlink(path.c_str());
        state.SkipWithError("no files or no manual device");
        return;
    }
    std::vector<AudioHandle> channels;
    for (const std::string& path : paths) {
        channels.push_back(audio_stream_create_file(path.c_str()));
        audio_channel_set_loop(channels.back(), true);
        audio_channel_play(channels.back(), false);
    }
    std::vector<float> block(2 * BLOCK);
    audio_render(block.data(), BLOCK);  // every channel's first run begun
    for (auto _ : state) {
        audio_render(block.data(), BLOCK);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
    audio_free();
    for (const std::string& path : paths) unlink(path.c_str());
}

void BM_MixCallback8Channels48kInto44k(benchmark::State& state) {
    render_channels(state, 48000);
}
BENCHMARK(BM_MixCallback8Channels48kInto44k)->Unit(benchmark::kMicrosecond);

void BM_MixCallback8ChannelsAt44k(benchmark::State& state) {
    render_channels(state, 44100);
}
BENCHMARK(BM_MixCallback8ChannelsAt44k)->Unit(benchmark::kMicrosecond);

// One looped 48 kHz piece of `state.range(0)` frames, a tone, played into 44.1 kHz output.
void BM_MixCallbackLooped48kPiece(benchmark::State& state) {
    const auto frames = static_cast<int>(state.range(0));
    const std::string path = "/tmp/velmora_audio_mix_bench_" + std::to_string(getpid()) + "_piece.wav";
    AudioFileWriter* w = audio_file_create(path.c_str(), AudioFileKind::wav16, 48000, 2);
    if (!w) {
        state.SkipWithError("no file");
        return;
    }
    std::vector<float> piece(2 * static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        piece[2 * i] = piece[2 * i + 1] =
            static_cast<float>(0.1 * std::sin(2 * std::numbers::pi * i / frames));
    audio_file_write(w, piece.data(), static_cast<size_t>(frames));
    audio_file_close(w);
    AudioHandle channel = 0;
    if (audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false))
        channel = audio_stream_create_file(path.c_str());
    if (channel == 0) {
        audio_free();
        unlink(path.c_str());
        state.SkipWithError("no manual device or no channel");
        return;
    }
    audio_channel_set_loop(channel, true);
    audio_channel_play(channel, false);
    std::vector<float> block(2 * BLOCK);
    audio_render(block.data(), BLOCK);
    for (auto _ : state) {
        audio_render(block.data(), BLOCK);
        benchmark::DoNotOptimize(block.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
    audio_free();
    unlink(path.c_str());
}
BENCHMARK(BM_MixCallbackLooped48kPiece)->Arg(1)->Arg(64)->Arg(4800)->Unit(benchmark::kMicrosecond);

// The straight-line form: each output frame between the two frames about its time, the frames
// already decoded (two channels, 48 kHz).
float finite_or_silence(float sample) {
    return std::isfinite(sample) ? sample : 0.0f;
}

void BM_LinearForm8Channels48kInto44k(benchmark::State& state) {
    const int64_t frames = 48000 * 4;
    std::vector<std::vector<float>> decoded(CHANNELS, std::vector<float>(2 * static_cast<size_t>(frames)));
    for (int c = 0; c < CHANNELS; ++c) {
        for (int64_t i = 0; i < frames; ++i) {
            decoded[c][2 * i] = decoded[c][2 * i + 1] = static_cast<float>(
                0.1 * std::sin(2 * std::numbers::pi * (500 + 1000 * c) * static_cast<double>(i) / 48000));
        }
    }
    std::vector<double> position(CHANNELS, 0.0);
    std::vector<float> out(2 * BLOCK);
    const double step = 48000.0 / AUDIO_FREQUENCY;
    for (auto _ : state) {
        std::fill(out.begin(), out.end(), 0.0f);
        for (int c = 0; c < CHANNELS; ++c) {
            const float* d = decoded[c].data();
            for (int i = 0; i < BLOCK; ++i) {
                if (position[c] + 1 >= static_cast<double>(frames)) position[c] = 0;
                const auto i0 = static_cast<int64_t>(position[c]);
                const float frac = static_cast<float>(position[c] - static_cast<double>(i0));
                const float al = finite_or_silence(d[2 * i0]), ar = finite_or_silence(d[2 * i0 + 1]);
                const float bl = finite_or_silence(d[2 * i0 + 2]), br = finite_or_silence(d[2 * i0 + 3]);
                out[2 * i] += al * (1 - frac) + bl * frac;
                out[2 * i + 1] += ar * (1 - frac) + br * frac;
                position[c] += step;
            }
        }
        for (float& v : out) v = std::clamp(v, -1.0f, 1.0f);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * BLOCK);
}
BENCHMARK(BM_LinearForm8Channels48kInto44k)->Unit(benchmark::kMicrosecond);

}  // namespace
