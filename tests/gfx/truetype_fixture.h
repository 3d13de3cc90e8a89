// TrueType tests' helpers: DejaVu Sans in a temporary data folder, once in the pack (stored
// raw) and on disk under "dat/fonts/", with FreeType restarted for each test.
#pragma once
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/picture.h"
#include "gfx_fixture.h"

constexpr const char* DEJAVU_SANS = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::vector<uint8_t> file_bytes(const std::filesystem::path& path);

// "fonts\\packed.ttf" in the pack; "fonts\\disk.ttf" on disk. FreeType started.
class FontFolder {
public:
    FontFolder();
    ~FontFolder();
    const std::filesystem::path& path() const { return pack_->path(); }

private:
    std::unique_ptr<PackFolder> pack_;
};

// A picture made by freetype_render_text, released at the end.
struct RenderedText {
    Picture pic;
    int result = -1;
    RenderedText(const std::string& text, const char* font, uint8_t size, float scale = 1.0f, float spacing = 1.3f,
                 int32_t margin_x = 0, int32_t margin_y = 0, uint8_t two_byte = 0, int32_t length = -2);
    ~RenderedText();
    RenderedText(const RenderedText&) = delete;
    RenderedText& operator=(const RenderedText&) = delete;
    uint8_t at(int x, int y) const { return pic.pixels[y * pic.width + x]; }
};
