// The data pack of a benchmark that reads its content through the pack: entries built into a
// pack file and opened, and the generated content's files to fill them. A benchmark without
// its content would measure nothing, so a failure aborts.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "data/datapack.h"
#include "data/datapack_writer.h"

// The generated pack folder's file `name` ("poemviz/night.txt").
inline std::vector<uint8_t> bench_generated(const std::string& name) {
    std::ifstream in(std::string(VELMORA_BINARY_DIR) + "/generated/pack/" + name, std::ios::binary);
    std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (bytes.empty()) std::abort();
    return bytes;
}

// The shipped content's file `name` ("crypto/settings.txt") as text; empty when it is missing.
inline std::string bench_shipped_text(const std::string& name) {
    std::ifstream in(std::string(VELMORA_SOURCE_DIR) + "/content/pack/" + name, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Builds `entries` into the pack file `path` and opens it as the data pack.
inline void bench_pack_open(const std::vector<DatapackInput>& entries, const std::string& path) {
    std::vector<uint8_t> pack;
    if (!datapack_build(entries, pack, nullptr)) std::abort();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    if (datapack_open_paths(nullptr, path.c_str()) != 0) std::abort();
}
