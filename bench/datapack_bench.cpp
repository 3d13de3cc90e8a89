// Data pack: opening a pack of a few hundred entries, and reading every entry of it.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/datapack.h"
#include "data/datapack_format.h"
#include "data/datapack_writer.h"
#include "data/files.h"

namespace {

// A pack shaped like the show's: many small text blocks, some larger pictures, a few raw
// entries. Written once into a temporary folder.
const std::string& bench_pack() {
    // The static runs the lambda on the first call only, so both benchmarks read the same file and
    // pay for building it outside their timed loops.
    static const std::string path = [] {
        std::string folder = (std::filesystem::temp_directory_path() / "velmora-bench-XXXXXX").string();
        // mkdtemp replaces the X's in place, hence the writable data() pointer; folder then holds
        // the real name.
        if (!mkdtemp(folder.data())) std::abort();
        std::vector<DatapackInput> entries;
        // A fixed seed gives the same pack bytes in every run, so timings can be compared.
        uint32_t seed = 1;
        auto next = [&seed] {
            // The byte comes from bits 16 to 23, as the low bits of such a generator repeat
            // quickly. From seed 1 the state becomes 2745024 and the first byte is 41.
            seed = seed * 214013u + 2531011u;
            return static_cast<uint8_t>(seed >> 16);
        };
        for (int i = 0; i < 300; ++i) {
            DatapackInput e;
            e.name = "velmora\\bench\\entry" + std::to_string(i) + (i % 20 == 0 ? ".jpg" : ".dat");
            e.raw = i % 20 == 0;
            // Thirty entries are large and 270 small, about 9300 KiB in all. Only every second
            // large one is raw: entry 20 is, entry 10 is not.
            const size_t size = i % 10 == 0 ? 256 * 1024 : 6 * 1024;
            e.bytes.resize(size);
            // Each 64-byte row is 40 equal bytes, then 24 of noise. Byte 130 is in row 2 and gets
            // the value 2; the row number wraps to 0 at row 256.
            for (size_t k = 0; k < size; ++k) e.bytes[k] = (k % 64 < 40) ? static_cast<uint8_t>(k / 64) : next();
            entries.push_back(std::move(e));
        }
        std::vector<uint8_t> pack;
        std::string error;
        if (!datapack_build(entries, pack, &error)) std::abort();
        const std::string file = folder + "/velmora.dat";
        // The temporary stream closes at the end of this statement, so the file is complete before
        // its path is returned.
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()),
                                                    static_cast<std::streamsize>(pack.size()));
        return file;
    }();
    return path;
}

void BM_DatapackOpen(benchmark::State& state) {
    const std::string& path = bench_pack();
    for (auto _ : state) {
        if (datapack_open_paths(nullptr, path.c_str()) != 0) state.SkipWithError("pack refused");
        benchmark::DoNotOptimize(datapack_tables.entry_count);
    }
    datapack_close();
}
BENCHMARK(BM_DatapackOpen)->Unit(benchmark::kMicrosecond);

void BM_DatapackReadAllEntries(benchmark::State& state) {
    // An error set before the loop makes the library run no iterations, so no entry is read
    // without an open pack.
    if (datapack_open_paths(nullptr, bench_pack().c_str()) != 0) state.SkipWithError("pack refused");
    int64_t bytes = 0;
    // Kept across entries and passes, so its memory is reused once it has held the largest raw
    // entry.
    std::vector<uint8_t> raw;
    for (auto _ : state) {
        for (int32_t row = 0; row < datapack_tables.entry_count; ++row) {
            const char* name = datapack_tables.entry_names[row];
            // Raw entries are read through a descriptor into raw; the others come from load_file
            // in a buffer handed back with free_file.
            if (datapack_tables.entry_flags[row] == DATAPACK_FLAG_RAW) {
                const int fd = open_data_file(name);
                raw.resize(static_cast<size_t>(datapack_tables.entry_sizes[row]));
                if (fd < 0 || read(fd, raw.data(), raw.size()) != static_cast<ssize_t>(raw.size()))
                    state.SkipWithError("raw read failed");
                if (fd >= 0) close(fd);
                bytes += static_cast<int64_t>(raw.size());
                continue;
            }
            uint8_t* data = nullptr;
            const int32_t size = load_file(name, &data, false);
            if (size < 0) state.SkipWithError("block read failed");
            bytes += size;
            free_file(data, size);
        }
    }
    // Takes the total over all passes, which is why bytes is never reset inside the loop.
    state.SetBytesProcessed(bytes);
    datapack_close();
}
BENCHMARK(BM_DatapackReadAllEntries)->Unit(benchmark::kMillisecond);

}  // namespace
