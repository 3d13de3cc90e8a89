// TrueType text rendering over FreeType.
#include "gfx/fonts/truetype.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/files.h"
#include "platform/paths.h"

namespace {

constexpr int FONT_PATH_MAX = 251;
constexpr uint8_t GREY_LEVELS[5] = {0, 64, 128, 192, 255};

struct FaceCacheEntry {
    char name[FACE_NAME_SIZE];   // the font path as the caller gave it
    FT_Face face;
    std::vector<uint8_t> bytes;  // the font file; FreeType reads it for as long as the face lives
};

// Everything below is shared by all callers and used only under freetype_lock.
std::mutex freetype_lock;
FT_Library freetype_engine = nullptr;
uint8_t freetype_ready = 0;
FaceCacheEntry face_cache[FACE_CACHE_SIZE];
int face_cache_count = 0;

// The font's bytes: its pack entry, stored raw, or the whole disk file under "dat/".
bool read_font(const char* font, std::vector<uint8_t>& bytes) {
    const int fd = open_data_file(font);
    if (fd < 0) return false;
    int64_t size = -1;
    const std::string lower = path_lower(font);
    const int32_t row = datapack_find(lower.c_str());
    if (row >= 0 && datapack_tables.entry_offsets[row] != 0) {
        size = datapack_tables.entry_sizes[row];
    } else {
        struct stat info {};
        if (fstat(fd, &info) == 0) size = info.st_size;
    }
    bool ok = size > 0 && size < INT32_MAX;
    if (ok) {
        bytes.resize(static_cast<size_t>(size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t got = read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) ok = false;
            else done += static_cast<size_t>(got);
        }
    }
    close(fd);
    return ok;
}

FT_Face face_locked(const char* font) {
    for (int i = 0; i < face_cache_count; ++i)
        if (std::strcmp(face_cache[i].name, font) == 0) return face_cache[i].face;
    if (face_cache_count >= FACE_CACHE_SIZE || std::strlen(font) > FONT_PATH_MAX) return nullptr;
    FaceCacheEntry& e = face_cache[face_cache_count];
    if (!read_font(font, e.bytes)) return nullptr;
    FT_Face face = nullptr;
    if (FT_New_Memory_Face(freetype_engine, e.bytes.data(), static_cast<FT_Long>(e.bytes.size()), 0, &face) != 0) {
        std::vector<uint8_t>().swap(e.bytes);
        return nullptr;
    }
    std::snprintf(e.name, sizeof e.name, "%s", font);
    e.face = face;
    ++face_cache_count;
    return face;
}

struct Reader {
    const uint8_t* text;
    int32_t length;
    bool two_byte;
};

// Calls glyph(code) for every glyph and line_feed() for every line feed, in text order.
template <typename Glyph, typename LineFeed>
void read_text(const Reader& r, Glyph glyph, LineFeed line_feed) {
    const int32_t step = r.two_byte ? 2 : 1;
    for (int32_t p = 0; p + step <= r.length; p += step) {
        const uint32_t code = r.two_byte ? r.text[p] | uint32_t{r.text[p + 1]} << 8 : r.text[p];
        if (code == 10) line_feed();
        else if (code != 13) glyph(code);
    }
}

// Loads the glyph of `code` (glyph 0 when the map lacks it) into the face's slot and gives
// its advance in whole pixels; false when FreeType could not load it (advance 0, not drawn).
bool load_glyph(FT_Face face, uint32_t code, float advance_scale, int32_t& advance) {
    advance = 0;
    const FT_UInt index = FT_Get_Char_Index(face, code);
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_HINTING) != 0) return false;
    const int32_t t = static_cast<int32_t>(static_cast<float>(face->glyph->advance.x) * advance_scale);
    advance = (t + 63) / 64;
    return true;
}

// The slot's glyph, rendered grey, into the picture with its origin at (pen_x, baseline);
// only rows from `top` on and columns inside the picture are written.
void blit_glyph(FT_Face face, Picture& out, int32_t pen_x, int32_t baseline, int32_t top) {
    if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) return;
    const FT_Bitmap& b = face->glyph->bitmap;
    if (b.pixel_mode != FT_PIXEL_MODE_GRAY || !b.buffer) return;
    const int32_t x0 = pen_x + face->glyph->bitmap_left, y0 = baseline - face->glyph->bitmap_top;
    for (int32_t r = 0; r < static_cast<int32_t>(b.rows); ++r) {
        const int32_t y = y0 + r;
        if (y < top || y >= out.height) continue;
        const uint8_t* src = b.buffer + static_cast<int64_t>(r) * b.pitch;
        uint8_t* row = out.pixels + static_cast<int64_t>(y) * out.width;
        for (int32_t c = 0; c < static_cast<int32_t>(b.width); ++c) {
            const int32_t x = x0 + c;
            if (x < 0 || x >= out.width) continue;
            // Coverage in quarters, each quarter one of the five levels; overlaps keep the stronger.
            const uint8_t level = GREY_LEVELS[(src[c] + 32) / 64];
            row[x] = std::max(row[x], level);
        }
    }
}

int floor_div4(int64_t v) { return static_cast<int>(v >= 0 ? v / 4 : -((-v + 3) / 4)); }

}  // namespace

void freetype_init() {
    std::lock_guard<std::mutex> hold(freetype_lock);
    if (freetype_ready) return;
    if (FT_Init_FreeType(&freetype_engine) != 0) {
        freetype_engine = nullptr;
        log_line("!! error freetype init !!");
        return;
    }
    freetype_ready = 1;
}

void freetype_done() {
    std::lock_guard<std::mutex> hold(freetype_lock);
    for (int i = 0; i < face_cache_count; ++i) {
        FT_Done_Face(face_cache[i].face);
        face_cache[i].face = nullptr;
        face_cache[i].name[0] = 0;
        std::vector<uint8_t>().swap(face_cache[i].bytes);
    }
    face_cache_count = 0;
    if (freetype_engine) FT_Done_FreeType(freetype_engine);
    freetype_engine = nullptr;
    freetype_ready = 0;
}

FT_FaceRec_* freetype_face_get(const char* font) {
    std::lock_guard<std::mutex> hold(freetype_lock);
    if (!freetype_ready || !font) return nullptr;
    return face_locked(font);
}

int freetype_face_count() {
    std::lock_guard<std::mutex> hold(freetype_lock);
    return face_cache_count;
}

int freetype_render_text(const uint8_t* text, uint8_t two_byte, int32_t length, const char* font, uint8_t size,
                         float advance_scale, float line_spacing, Picture& out, int32_t margin_x, int32_t margin_y,
                         uint8_t reuse) {
    std::lock_guard<std::mutex> hold(freetype_lock);
    if (!freetype_ready) {
        log_line("!! freetype uninitialised !!");
        return 1;
    }
    FT_Face face = font ? face_locked(font) : nullptr;
    if (!face) {
        log_printf("!! freetype: can't load %s font !!", font ? font : "");
        return 1;
    }
    if (length == -1) length = text ? static_cast<int32_t>(std::strlen(reinterpret_cast<const char*>(text))) : 0;
    if (!text || length < 0) length = 0;
    FT_Set_Char_Size(face, 0, FT_F26Dot6{size} * 64, 96, 96);
    if (face->num_charmaps > 0) FT_Set_Charmap(face, face->charmaps[0]);

    const int32_t lh = static_cast<int32_t>(static_cast<float>(size) * line_spacing);
    const Reader reader{text, length, two_byte != 0};
    int64_t line = 0, widest = 0, extent = 1;
    read_text(
        reader,
        [&](uint32_t code) {
            int32_t a = 0;
            load_glyph(face, code, advance_scale, a);
            line += a;
        },
        [&] {
            widest = std::max(widest, line);
            line = 0;
            extent += lh;
        });
    widest = std::max(widest, line);
    const int64_t w = 4 * int64_t{floor_div4(widest + 2 * int64_t{margin_x})} + 4;
    const int64_t h = extent + 2 * int64_t{size} + 2 * int64_t{margin_y};
    const bool sane = w > 0 && h > 0 && w * h <= INT32_MAX;
    if (!reuse) {
        if (!sane || !alloc_mem(&out.pixels, static_cast<size_t>(w * h), true)) {
            out.pixels = nullptr;
            log_printf("!! freetype: no memory for allocing image (%d x %d)", static_cast<int>(w),
                       static_cast<int>(h));
            return 1;
        }
    } else if (!sane || !out.pixels) {
        log_printf("!! freetype: no memory for allocing image (%d x %d)", static_cast<int>(w), static_cast<int>(h));
        return 1;
    }
    out.kind = PICTURE_GREY;
    out.width = static_cast<int32_t>(w);
    out.height = static_cast<int32_t>(h);

    int32_t pen_x = margin_x, baseline = size + 2 * margin_y;
    read_text(
        reader,
        [&](uint32_t code) {
            int32_t a = 0;
            if (load_glyph(face, code, advance_scale, a)) blit_glyph(face, out, pen_x, baseline, std::max(margin_y, 0));
            pen_x += a;
        },
        [&] {
            pen_x = margin_x;
            baseline += lh;
        });
    return 0;
}
