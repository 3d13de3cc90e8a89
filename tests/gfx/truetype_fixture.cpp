// TrueType tests' helpers.
#include "truetype_fixture.h"

#include <fstream>
#include <iterator>

#include "core/memory.h"
#include "data/datapack_writer.h"
#include "gfx/fonts/truetype.h"

// Builds and clears away what the TrueType tests share: a folder holding the font twice with
// FreeType started over it, and text pictures that free their pixels.
std::vector<uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

FontFolder::FontFolder() {
    DatapackInput entry{"fonts\\packed.ttf", file_bytes(DEJAVU_SANS), true};
    pack_ = std::make_unique<PackFolder>(std::vector<DatapackInput>{entry});
    std::filesystem::create_directories(pack_->path() / "dat" / "fonts");
    std::filesystem::copy_file(DEJAVU_SANS, pack_->path() / "dat" / "fonts" / "disk.ttf");
    // Ends any FreeType session left running; both font files are in place before the new start.
    freetype_done();
    freetype_init();
}

FontFolder::~FontFolder() {
    freetype_done();
    pack_.reset();
}

RenderedText::RenderedText(const std::string& text, const char* font, uint8_t size, float scale, float spacing,
                           int32_t margin_x, int32_t margin_y, uint8_t two_byte, int32_t length) {
    // -2 stands for the text's size in bytes; other lengths, negative ones included, pass through
    // unchanged.
    const int32_t n = length == -2 ? static_cast<int32_t>(text.size()) : length;
    result = freetype_render_text(reinterpret_cast<const uint8_t*>(text.data()), two_byte, n, font, size, scale,
                                  spacing, pic, margin_x, margin_y, 0);
}

RenderedText::~RenderedText() {
    // The picture has one byte per pixel, so width times height is its size.
    if (pic.pixels) free_mem(pic.pixels, static_cast<size_t>(pic.width) * pic.height, true);
}
