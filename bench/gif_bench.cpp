// GIF codec: decoding a 640x480 animation of 50 frames (reading, LZW and the frames picblur
// shows; the LZW alone, whole and by its row-at-a-time plain twin), and the animated writer's add-frame (Wu quantization and the indices kept for the
// encoder) at 320x200, 512x512 and 1280x720, in frames a second. Saving the built GIF (the
// LZW encoder) is measured with the decode's file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/gif.h"

namespace {
constexpr int DECODE_FRAMES = 50;

// Frames with a moving gradient, a ring and grain: photographic enough to fill the table.
std::vector<uint32_t> bench_frame(int w, int h, int n) {
    std::vector<uint32_t> px(size_t(w) * h);
    uint32_t grain = 12345u + uint32_t(n);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            grain = grain * 214013u + 2531011u;
            const int dx = x - w / 2 - n * 3, dy = y - h / 2, ring = ((dx * dx + dy * dy) / 400 + n) % 32;
            const uint32_t r = uint32_t((x * 255 / w + ring * 4) & 255), g = uint32_t((y * 255 / h) ^ (n * 5)) & 255;
            const uint32_t b = uint32_t(ring * 8 + (grain >> 28)) & 255;
            px[size_t(y) * w + x] = r << 16 | g << 8 | b;
        }
    return px;
}

// The 640x480 animation, written once into a temporary folder, or at VELMORA_GIF_BENCH_FILE
// (kept there, and read as it is when it exists) so that another decoder can time the same file.
const std::string& decode_file() {
    static const std::string path = [] {
        const char* given = std::getenv("VELMORA_GIF_BENCH_FILE");
        if (given && *given && std::filesystem::exists(given)) return std::string(given);
        std::string folder = (std::filesystem::temp_directory_path() / "velmora-gif-bench-XXXXXX").string();
        if (!mkdtemp(folder.data())) std::abort();
        if (!gif_writer_begin(640, 480, 0)) std::abort();
        for (int n = 0; n < DECODE_FRAMES; ++n) {
            const std::vector<uint32_t> px = bench_frame(640, 480, n);
            if (!gif_writer_add_frame(reinterpret_cast<const uint8_t*>(px.data()), 4)) std::abort();
        }
        const std::string file = given && *given ? std::string(given) : folder + "/anim640.gif";
        if (gif_writer_save(file.c_str()) != 0) std::abort();
        gif_writer_end();
        return file;
    }();
    return path;
}

void BM_GifDecode640x480x50(benchmark::State& state) {
    const std::string& path = decode_file();
    for (auto _ : state) {
        GifRecord* record = gif_open(path.c_str());
        int32_t count = 0;
        Picture** frames = gif_to_frames(&count, record);
        if (count != DECODE_FRAMES) state.SkipWithError("frames missing");
        benchmark::DoNotOptimize(frames);
        gif_frames_free(frames, count);
        gif_record_free(record);
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * DECODE_FRAMES, benchmark::Counter::kIsRate);
    state.SetLabel(std::to_string(std::filesystem::file_size(path) / 1024) + " KiB file");
}
BENCHMARK(BM_GifDecode640x480x50)->Unit(benchmark::kMillisecond)->UseRealTime();

// With VELMORA_GIF_BENCH_DECODES=N, the same decode exactly N times: a whole process to time
// against another decoder's run over the same file.
const int decodes_registered = [] {
    const char* n = std::getenv("VELMORA_GIF_BENCH_DECODES");
    if (n && std::atoi(n) > 0)
        benchmark::RegisterBenchmark("BM_GifDecodeTimes", BM_GifDecode640x480x50)
            ->Iterations(std::atoi(n))
            ->Unit(benchmark::kMillisecond);
    return 0;
}();

// The image data sections of the decode file, each decoded whole and by the row-at-a-time
// plain twin (the same indices on every valid file).
std::vector<std::vector<uint8_t>> sections() {
    std::vector<std::vector<uint8_t>> out;
    GifRecord* record = gif_load_file(decode_file().c_str());
    for (int32_t i = 0; record && i < record->block_count; ++i)
        if (const GifImage* image = record->blocks[i]->image) {
            char* buffer = nullptr;
            size_t size = 0;
            std::FILE* file = open_memstream(&buffer, &size);
            if (!gif_write_image_data(file, *image)) std::abort();
            std::fclose(file);
            out.emplace_back(buffer, buffer + size);
            std::free(buffer);
        }
    gif_record_free(record);
    return out;
}

void decode_sections(benchmark::State& state, bool (*read)(GifStream&, GifImage&)) {
    std::vector<std::vector<uint8_t>> all = sections();
    GifImage* image = gif_image_new();
    image->width = 640, image->height = 480;
    if (!gif_image_alloc_rows(*image)) std::abort();
    for (auto _ : state)
        for (std::vector<uint8_t>& section : all) {
            std::FILE* file = fmemopen(section.data(), section.size(), "rb");
            GifStream in{file, "bench", 0, 0, 0, 0, 0};
            read(in, *image);
            std::fclose(file);
            benchmark::DoNotOptimize(image->rows[0][0]);
        }
    gif_image_free(image);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * double(all.size()), benchmark::Counter::kIsRate);
}
void BM_GifLzw640x480x50(benchmark::State& state) { decode_sections(state, gif_read_image_data); }
void BM_GifLzw640x480x50Plain(benchmark::State& state) { decode_sections(state, gif_read_image_data_rows); }
BENCHMARK(BM_GifLzw640x480x50)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GifLzw640x480x50Plain)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GifWriterAddFrame(benchmark::State& state) {
    const int w = int(state.range(0)), h = int(state.range(1));
    std::vector<std::vector<uint32_t>> frames;
    for (int n = 0; n < 8; ++n) frames.push_back(bench_frame(w, h, n));
    gif_writer_begin(w, h, 0);
    int added = 0;
    for (auto _ : state) {
        if (!gif_writer_add_frame(reinterpret_cast<const uint8_t*>(frames[added % 8].data()), 4))
            state.SkipWithError("frame refused");
        if (++added % 32 == 0) {  // a new GIF now and then, so that memory stays flat
            state.PauseTiming();
            gif_writer_begin(w, h, 0);
            state.ResumeTiming();
        }
    }
    gif_writer_end();
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GifWriterAddFrame)->Args({320, 200})->Args({512, 512})->Args({1280, 720})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GifSave640x480x50(benchmark::State& state) {
    GifRecord* record = gif_open(decode_file().c_str());
    const std::string out = decode_file() + ".out.gif";
    for (auto _ : state)
        if (gif_save_file(out.c_str(), record) != 0) state.SkipWithError("not saved");
    gif_record_free(record);
    state.counters["fps"] = benchmark::Counter(double(state.iterations()) * DECODE_FRAMES, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_GifSave640x480x50)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace
