// Helpers of the 2D library tests: a screen size for the duration of a test, a blend table
// made like the content generator's, frames and pictures, and a data pack in a temporary
// working folder.
#pragma once
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/picture.h"
#include "data/datapack_writer.h"

// Sets screen_width and screen_height until destroyed.
class ScreenSize {
public:
    ScreenSize(int32_t width, int32_t height);
    ~ScreenSize();
    ScreenSize(const ScreenSize&) = delete;
    ScreenSize& operator=(const ScreenSize&) = delete;

private:
    int32_t width_, height_;
};

// The 65,536 bytes of a blend table file: rows k scale by k / 127, held at 255.
std::vector<uint8_t> blend_file_bytes();

// blend_table from blend_file_bytes() with its mirrored rows, until destroyed.
class TestBlendTable {
public:
    TestBlendTable();
    ~TestBlendTable();
    TestBlendTable(const TestBlendTable&) = delete;
    TestBlendTable& operator=(const TestBlendTable&) = delete;

private:
    uint8_t* previous_;
    std::vector<uint8_t> table_;
};

// A screen-size frame (one spare row) filled with `value`.
std::vector<uint32_t> make_frame(uint32_t value = 0);
// A counted 32-bit (or 8-bit) picture whose pixel i holds value(i); free with free_picture.
Picture make_picture32(int32_t w, int32_t h, uint32_t (*value)(int32_t x, int32_t y));
Picture make_picture8(int32_t w, int32_t h, uint8_t (*value)(int32_t x, int32_t y));

// A fresh temporary folder made the working folder, with velmora.dat built from the
// entries and opened as the data pack; all undone at the end.
class PackFolder {
public:
    explicit PackFolder(const std::vector<DatapackInput>& entries);
    ~PackFolder();
    PackFolder(const PackFolder&) = delete;
    PackFolder& operator=(const PackFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_, previous_;
};

// A 24-bit TGA of `count` colours in one row (colour i = 0x00RRGGBB of colours[i]).
std::vector<uint8_t> tga_row(const std::vector<uint32_t>& colours);

// True when one of the newest `depth` log texts contains `text`.
bool log_has(const std::string& text, size_t depth = 32);
