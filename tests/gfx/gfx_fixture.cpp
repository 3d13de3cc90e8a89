// Helpers of the 2D library tests.
#include "gfx_fixture.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/tga.h"
#include "gfx/tables.h"

// Sets up and undoes the global state that the 2D library tests depend on. ScreenSize,
// TestBlendTable and PackFolder save a global setting when built and restore it when destroyed, so
// nested objects must end in reverse order. The frame and picture makers return filled buffers,
// and make_frame reads the screen size at the moment of the call, so a ScreenSize has to exist
// first.
ScreenSize::ScreenSize(int32_t width, int32_t height) : width_(screen_width), height_(screen_height) {
    screen_width = width;
    screen_height = height;
}

ScreenSize::~ScreenSize() {
    screen_width = width_;
    screen_height = height_;
}

std::vector<uint8_t> blend_file_bytes() {
    std::vector<uint8_t> table(256 * 256);
    // Row 127 leaves a value unchanged and row 64 turns 100 into 6400 / 127 = 50; row 255 would
    // turn 200 into 401, which is held at 255.
    for (int k = 0; k < 256; ++k)
        for (int x = 0; x < 256; ++x) table[k * 256 + x] = uint8_t(std::min(255, x * k / 127));
    return table;
}

TestBlendTable::TestBlendTable() : previous_(blend_table), table_(BLEND_TABLE_BYTES) {
    const std::vector<uint8_t> rows = blend_file_bytes();
    std::copy(rows.begin(), rows.end(), table_.begin());
    // Row 256 copies row 127 and row 383 copies row 0; source and target rows never overlap.
    for (int j = 0; j < 128; ++j)
        std::copy_n(table_.begin() + (127 - j) * 256, 256, table_.begin() + (256 + j) * 256);
    // The global points into table_, so it is valid only while this object lives.
    blend_table = table_.data();
}

TestBlendTable::~TestBlendTable() { blend_table = previous_; }

std::vector<uint32_t> make_frame(uint32_t value) {
    return std::vector<uint32_t>(size_t(screen_width) * (screen_height + 1), value);
}

Picture make_picture32(int32_t w, int32_t h, uint32_t (*value)(int32_t, int32_t)) {
    Picture p;
    p.kind = PICTURE_COLOR;
    p.width = w;
    p.height = h;
    // The caller owns these pixels.
    alloc_mem(&p.pixels, size_t(w) * h * 4, true);
    uint32_t* px = reinterpret_cast<uint32_t*>(p.pixels);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) px[y * w + x] = value(x, y);
    return p;
}

Picture make_picture8(int32_t w, int32_t h, uint8_t (*value)(int32_t, int32_t)) {
    Picture p;
    p.kind = PICTURE_GREY;
    p.width = w;
    p.height = h;
    alloc_mem(&p.pixels, size_t(w) * h, true);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) p.pixels[y * w + x] = value(x, y);
    return p;
}

PackFolder::PackFolder(const std::vector<DatapackInput>& entries) : previous_(std::filesystem::current_path()) {
    std::string pattern = (std::filesystem::temp_directory_path() / "velmora_gfx_XXXXXX").string();
    path_ = mkdtemp(pattern.data());
    std::filesystem::current_path(path_);
    std::vector<uint8_t> pack;
    std::string error;
    if (!datapack_build(entries, pack, &error)) std::abort();
    // The temporary stream closes at the end of this statement, so the file is complete before it
    // is opened as the pack.
    std::ofstream(path_ / "velmora.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(pack.data()), std::streamsize(pack.size()));
    datapack_open_paths(nullptr, "velmora.dat");
}

PackFolder::~PackFolder() {
    // The pack is closed and the folder left before the folder is removed.
    datapack_close();
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(path_);
}

std::vector<uint8_t> tga_row(const std::vector<uint32_t>& colours) {
    std::vector<uint8_t> out;
    tga_encode(out, colours.data(), int32_t(colours.size()), 1, 2);
    return out;
}

bool log_has(const std::string& text, size_t depth) {
    for (const std::string& line : log_recent_text(depth))
        if (line.find(text) != std::string::npos) return true;
    return false;
}
