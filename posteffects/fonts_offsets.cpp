// FONT's bitmap fonts and OFFSET's maps, read from their list files at load.
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

#include "core/confman.h"
#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/confman_files.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/picture.h"
#include "posteffects/load.h"

PeFont pe_fonts[PE_FONTS_MAX];
int32_t pe_font_count = 0;
PeOffsetMap pe_offset_map_list[PE_OFFSET_MAPS_MAX];
int32_t pe_offset_map_count = 0;

void load_pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

void pe_font_brightness_map(const uint8_t* glyphs, int32_t size, int32_t glyph_bytes, uint8_t map[256]) {
    uint8_t first[256] = {};
    int hi = 0, lo = 255;
    const int32_t count = glyph_bytes > 0 ? size / glyph_bytes : 0;
    for (int32_t c = 0; c < count; ++c) {
        int64_t sum = 0;
        for (int32_t k = 0; k < glyph_bytes; ++k) sum += glyphs[size_t(c) * size_t(glyph_bytes) + size_t(k)];
        const int v = static_cast<int>(sum / glyph_bytes);
        // Glyph numbers above 255 cannot be stored in a byte map; such glyphs are never drawn.
        if (first[v] == 0 && c < 256) first[v] = static_cast<uint8_t>(c);
        if (v > hi) hi = v;
        if (v != 0 && v < lo) lo = v;
    }
    if (hi > 0)
        for (int k = 1; k < hi; ++k)
            if (first[k] == 0) first[k] = first[k - 1];
    for (int k = 0; k < 256; ++k) map[k] = first[lo + k * (hi - lo) / 255];
}

void pe_fonts_load() {
    // A second load (another start in the same process) lets the earlier files go first.
    for (int32_t i = 0; i < pe_font_count; ++i) {
        free_file(pe_fonts[i].glyphs, pe_fonts[i].size);
        pe_fonts[i] = PeFont{};
    }
    pe_font_count = 0;
    static ConfmanDesc desc{"POSTEFFECTS-FONT", "velmora\\posteffects\\font\\", "list.txt", nullptr, PE_FONTS_MAX};
    desc.default_file = "list.txt";
    if (!confman_open(desc)) return;
    std::string file, size_word;
    ConfmanField fields[] = {{CONFMAN_TEXT, "file", &file, 0, 0, 260},
                             {CONFMAN_TEXT, "size", &size_word, 0, 0, 256},
                             {CONFMAN_END, nullptr, {}, 0, 0, 0}};
    while (pe_font_count < PE_FONTS_MAX) {
        file.clear();
        size_word.clear();
        if (!confman_read_line(desc, fields)) break;
        int32_t w = 0, h = 0;
        if (size_word == "8x8") w = 8, h = 8;
        else if (size_word == "16x16") w = 16, h = 16;
        else if (size_word == "8x16") w = 8, h = 16;
        else continue;
        const std::string path = std::string("velmora\\posteffects\\font\\") + file;
        PeFont& font = pe_fonts[pe_font_count];
        uint8_t* data = nullptr;
        const int32_t bytes = load_file(path.c_str(), &data, false);
        if (bytes <= 0 || !data) continue;
        const int32_t glyph_bytes = w / 8 * h;
        if (bytes < glyph_bytes) {
            log_printf("posteffects: font %s holds no whole glyph", file.c_str());
            free_file(data, bytes);
            continue;
        }
        std::memset(&font, 0, sizeof font);
        font.glyphs = data;
        font.size = bytes;
        size_t n = 0;
        while (n < 8 && n < file.size() && file[n] != '.') ++n;
        std::memcpy(font.name, file.data(), n);
        pe_font_brightness_map(data, bytes, glyph_bytes, font.map);
        font.width = w;
        font.height = h;
        ++pe_font_count;
    }
    confman_close(desc);
}

void pe_offset_table_build(const uint8_t* x, const uint8_t* y, uint32_t* table) {
    const int32_t w = screen_width, h = screen_height;
    static constexpr int places[17][2] = {{0, 0},  {-1, 0}, {-2, 0},  {1, 0},  {2, 0},   {0, -1},
                                          {0, -2}, {0, 1},  {0, 2},   {-1, -1}, {1, -1}, {-1, 1},
                                          {1, 1},  {-2, -2}, {2, -2}, {-2, 2},  {2, 2}};
    for (int32_t r = 0; r < h; ++r) {
        for (int32_t c = 0; c < w; ++c) {
            const int64_t i = int64_t(r) * w + c;
            int64_t tx, ty;
            if (c >= 2 && c <= w - 3 && r >= 2 && r <= h - 3) {
                int64_t sx = 0, sy = 0;
                for (const auto& p : places) {
                    const int64_t j = i + int64_t(p[1]) * w + p[0];
                    sx += x[j];
                    sy += y[j];
                }
                tx = sx * (w - 1) / 4335;
                ty = sy * (h - 1) / 4335;
            } else {
                tx = int64_t(x[i]) * (w - 1) / 255;
                ty = int64_t(y[i]) * (h - 1) / 255;
            }
            table[i] = static_cast<uint32_t>((ty * w + tx) * 4);
        }
    }
}

namespace {
void offset_thumbnail(PeOffsetMap& m) {
    if (!pic_alloc8(m.thumbnail, 32, 24) || !m.thumbnail.pixels) return;
    const int32_t w = screen_width;
    for (int v = 0; v < 24; ++v) {
        for (int u = 0; u < 32; ++u) {
            // Sampled places beyond a small screen are kept inside the pictures.
            const auto at = [&](const Picture& p, int col, int row) {
                col = col < w ? col : w - 1;
                row = row < screen_height ? row : screen_height - 1;
                return int(p.pixels[int64_t(row) * w + col]);
            };
            const int x1 = at(m.x, 20 * u, 20 * v), x2 = at(m.x, 20 * u + 10, 20 * v + 10);
            const int y1 = at(m.y, 20 * u, 20 * v), y2 = at(m.y, 20 * u + 10, 20 * v + 10);
            const int a = x1 * 31 / 255 + x2 * 31 / 255;
            const int c = (y1 * 23 / 255 + y2 * 23 / 255) / 2;
            int p = (a / 2) % 16;
            if (p > 7) p = 15 - p;
            const int q = c > 11 ? 23 - c : c;
            m.thumbnail.pixels[v * 32 + u] = static_cast<uint8_t>(p * 128 / 7 + q * 127 / 11);
        }
    }
}
}  // namespace

void pe_offset_maps_load() {
    for (int32_t i = 0; i < pe_offset_map_count; ++i) {
        PeOffsetMap& m = pe_offset_map_list[i];
        free_mem(m.table, size_t(m.x.width) * size_t(m.x.height) * 4, true);  // the table has the X picture's size
        free_picture(m.x);
        free_picture(m.y);
        free_picture(m.thumbnail);
        m = PeOffsetMap{};
    }
    pe_offset_map_count = 0;
    static ConfmanDesc desc{"POSTEFFECTS-OFFSET", "velmora\\posteffects\\offset\\", "list.txt", nullptr,
                            PE_OFFSET_MAPS_MAX};
    desc.default_file = "list.txt";
    if (!confman_open(desc)) return;
    std::string file1, file2;
    ConfmanField fields[] = {{CONFMAN_TEXT, "file1", &file1, 0, 0, 260},
                             {CONFMAN_TEXT, "file2", &file2, 0, 0, 260},
                             {CONFMAN_END, nullptr, {}, 0, 0, 0}};
    const size_t pixels = size_t(screen_width) * size_t(screen_height);
    while (pe_offset_map_count < PE_OFFSET_MAPS_MAX) {
        file1.clear();
        file2.clear();
        if (!confman_read_line(desc, fields)) break;
        PeOffsetMap& m = pe_offset_map_list[pe_offset_map_count];
        const std::string p1 = std::string("velmora\\posteffects\\offset\\") + file1;
        const std::string p2 = std::string("velmora\\posteffects\\offset\\") + file2;
        Picture x, y;
        if (load_picture(p1.c_str(), x, screen_width, screen_height) != 0) continue;
        // Only 8-bit pictures of the screen's size can be read as offsets.
        const auto fits = [](const Picture& p) {
            return p.pixels && p.kind == PICTURE_GREY && p.width == screen_width && p.height == screen_height;
        };
        const bool loaded = load_picture(p2.c_str(), y, screen_width, screen_height) == 0;
        if (!loaded || !fits(x) || !fits(y)) {
            if (loaded) log_printf("posteffects: offset map %s is not an 8-bit picture", file1.c_str());
            free_picture(x);
            free_picture(y);
            continue;
        }
        uint32_t* table = nullptr;
        if (!alloc_mem(&table, pixels * 4, true)) {
            free_picture(x);
            free_picture(y);
            continue;
        }
        m.x = x;
        m.y = y;
        m.table = table;
        offset_thumbnail(m);
        load_pause();
        pe_offset_table_build(m.x.pixels, m.y.pixels, m.table);
        ++pe_offset_map_count;
        load_pause();
    }
    confman_close(desc);
}
