// The mix callback's block after a seek near the end of a 20-minute MP3 (a cue's jump), the
// first seek of a newly opened channel once its frames are counted: the decoder must find the
// frame it seeks to. The file is made once by sox and lame.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio.h"

namespace {

const std::string& long_mp3() {
    static const std::string path = [] {
        const std::string p = "/tmp/velmora_audio_seek_bench_" + std::to_string(getpid()) + ".mp3";
        const std::string make = "sox -n -r 44100 -c 2 -b 16 -t wav - synth 1200 sine 440 2>/dev/null | "
                                 "lame --quiet -f - " + p;
        if (std::system(make.c_str()) != 0) return std::string();
        return p;
    }();
    return path;
}

void BM_FirstSeekNearTheEndOfA20MinuteMp3(benchmark::State& state) {
    const std::string& path = long_mp3();
    if (path.empty()) {
        state.SkipWithError("sox or lame failed");
        return;
    }
    if (!audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false)) {
        state.SkipWithError("no manual device");
        return;
    }
    std::vector<float> block(2 * 512);
    for (auto _ : state) {
        state.PauseTiming();
        const AudioHandle ch = audio_stream_create_file(path.c_str());
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
        audio_channel_play(ch, false);
        audio_render(block.data(), 512);  // takes the count
        audio_channel_set_seconds(ch, 1190.0);
        state.ResumeTiming();
        audio_render(block.data(), 512);
        benchmark::DoNotOptimize(block.data());
        state.PauseTiming();
        audio_stream_free(ch);
        state.ResumeTiming();
    }
    audio_free();
    unlink(path.c_str());
}
BENCHMARK(BM_FirstSeekNearTheEndOfA20MinuteMp3)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
