// Test helpers for the data pack and file tests.
#include "tests/data/datapack_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "core/log.h"

// Gives the tests throwaway surroundings: TempFolder and WorkingFolder tie a folder and the
// process's working folder to the life of an object, and the free functions move whole files,
// build packs and search the log. A WorkingFolder set inside a TempFolder must be destroyed before
// it.
TempFolder::TempFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) std::abort();
    path_ = pattern;
}

TempFolder::~TempFolder() {
    // The error_code overload reports failure without throwing, which a destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

WorkingFolder::WorkingFolder(const std::filesystem::path& folder) : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
}

WorkingFolder::~WorkingFolder() { std::filesystem::current_path(previous_); }

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed ASSERT leaves only this helper; the calling test runs on.
    ASSERT_TRUE(out.good()) << path;
}

std::vector<uint8_t> read_bytes(const std::string& path) {
    // A missing file reads as an empty vector, just like an empty one.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

std::vector<uint8_t> build_pack(const std::vector<DatapackInput>& entries) {
    std::vector<uint8_t> pack;
    std::string error;
    EXPECT_TRUE(datapack_build(entries, pack, &error)) << error;
    return pack;
}

bool log_contains(const std::string& text, size_t depth) {
    for (const std::string& line : log_recent_text(depth))
        if (line.find(text) != std::string::npos) return true;
    return false;
}
