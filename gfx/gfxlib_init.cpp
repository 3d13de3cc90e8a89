// Start-up of the 2D library: the blend table, thumbnail index, bilinear weights,
// factorials and dot sprites, then the resampler weights.
#include "gfx/gfxlib_init.h"

#include <cmath>
#include <cstring>
#include <string>

#include "core/engine.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/resample.h"
#include "gfx/scale.h"
#include "gfx/tables.h"

namespace {

constexpr const char* BLEND_TABLE_FILE = "velmora\\coltab.dat";
constexpr const char* DOT_COLOURS_FILE = "velmora\\dotcol.tga";
constexpr int BLEND_FILE_BYTES = 256 * 256;
constexpr int THUMB_INDEX_ENTRIES = 36 * 27;

constexpr double FACTORIALS[33] = {
    1.0, 1.0, 2.0, 6.0, 24.0, 120.0, 720.0, 5040.0, 40320.0, 362880.0, 3628800.0, 39916800.0,
    479001600.0, 6227020800.0, 87178291200.0, 1307674368000.0, 20922789888000.0, 355687428096000.0,
    6402373705728000.0, 1.21645100408832e+17, 2.43290200817664e+18, 5.109094217170944e+19,
    1.1240007277776077e+21, 2.585201673888498e+22, 6.204484017332394e+23, 1.5511210043330986e+25,
    4.0329146112660565e+26, 1.0888869450418352e+28, 3.0488834461171387e+29, 8.841761993739702e+30,
    2.6525285981219107e+32, 8.222838654177922e+33, 2.631308369336935e+35,
};
static_assert(sizeof FACTORIALS / sizeof FACTORIALS[0] == 33);

std::string init_error;

bool fail(const std::string& why) {
    init_error = why;
    log_printf("> gfxlib < %s", why.c_str());
    return false;
}

// Rows 0-255 from the data file; rows 256 + j mirror rows 127 - j. Anything short of the
// full file would leave rows undefined, so it is refused like a missing one.
bool blend_table_load() {
    // The full-size block comes first, so a failed resize never leaves a loaded half behind.
    uint8_t* table = nullptr;
    if (!alloc_mem(&table, BLEND_TABLE_BYTES, true)) return fail("no memory for the blend table");
    uint8_t* loaded = nullptr;
    const int32_t size = load_file(BLEND_TABLE_FILE, &loaded, false);
    if (size < BLEND_FILE_BYTES) {
        free_file(loaded, size);
        free_mem(table, BLEND_TABLE_BYTES, true);
        return fail(std::string("blend table ") + BLEND_TABLE_FILE +
                    (size < 0 ? " missing or unreadable" : " shorter than 65536 bytes"));
    }
    std::memcpy(table, loaded, BLEND_FILE_BYTES);
    free_file(loaded, size);
    for (int j = 0; j < 128; ++j) std::memcpy(table + (256 + j) * 256, table + (127 - j) * 256, 256);
    blend_table = table;
    return true;
}

void thumb_index_build() {
    if (!alloc_mem(&thumb36x27_index, THUMB_INDEX_ENTRIES * sizeof(int32_t), true)) return;
    thumb36x27_index_build(thumb36x27_index);
}

// The 32 colours as 0xRRGGBB: the first 32 pixels of the picture in memory order.
bool dot_colours_read(uint32_t (&colours)[DOT_COLOURS]) {
    const Picture& p = dot_colours;
    if (!p.pixels || int64_t{p.width} * p.height < DOT_COLOURS) return false;
    for (int c = 0; c < DOT_COLOURS; ++c) {
        if (p.kind == PICTURE_COLOR) {
            uint32_t v;
            std::memcpy(&v, p.pixels + c * 4, 4);
            colours[c] = v & 0xFFFFFF;
        } else {
            colours[c] = p.pixels[c] * 65793u;
        }
    }
    return true;
}

void dot_sprite_build(Picture& sprite, int size, uint32_t colour) {
    const int n = 8 + 3 * size;
    const int h = n / 2, q = n / 4 + 8, inner = h - q;
    const int cc = n - 1 - h;
    sprite.kind = PICTURE_COLOR;
    sprite.width = sprite.height = n;
    if (!alloc_mem(&sprite.pixels, size_t(4) * n * n, true)) return;
    uint32_t* out = reinterpret_cast<uint32_t*>(sprite.pixels);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const int dx = x - cc, dy = y - cc;
            // The odd pixels of a chequerboard sit one step further out: a dithered rim.
            const int d = static_cast<int>(std::floor(std::sqrt(double(dx * dx + dy * dy)))) + ((x + y) & 1);
            uint32_t alpha;
            if (d > h) alpha = 0;
            else if (d < inner) alpha = 128;
            else alpha = static_cast<uint32_t>(128 - 128 * (d - inner) / q);
            out[y * n + x] = alpha << 24 | colour;
        }
}

}  // namespace

const char* gfxlib_init_error() { return init_error.c_str(); }

void gfx_bilinear_weights_build() {
    for (int fy = 0; fy < 16; ++fy)
        for (int fx = 0; fx < 16; ++fx) {
            uint8_t* w = bilinear_weights + (fy * 16 + fx) * 4;
            w[0] = static_cast<uint8_t>(255 * (16 - fy) * (16 - fx) / 256);
            w[1] = static_cast<uint8_t>(255 * (16 - fy) * fx / 256);
            w[2] = static_cast<uint8_t>(255 * fy * (16 - fx) / 256);
            w[3] = static_cast<uint8_t>(255 * fy * fx / 256);
        }
}

void gfx_dots_build() {
    uint32_t colours[DOT_COLOURS];
    if (!dot_colours_read(colours)) return;
    for (int c = 0; c < DOT_COLOURS; ++c)
        for (int s = 0; s < DOT_SIZES; ++s) dot_sprite_build(dot_sprites[c][s], s, colours[c]);
}

bool gfxlib_init() {
    init_error.clear();
    log_line("> gfxlib < init");
    if (!blend_table_load()) return false;
    if (engine_options.gui_present) thumb_index_build();
    gfx_bilinear_weights_build();
    std::memcpy(factorial_table, FACTORIALS, sizeof FACTORIALS);
    load_picture(DOT_COLOURS_FILE, dot_colours, -1, -1);
    if (!dot_colours.pixels || int64_t{dot_colours.width} * dot_colours.height < DOT_COLOURS)
        return fail(std::string("dot colours ") + DOT_COLOURS_FILE + " missing or fewer than 32 pixels");
    gfx_dots_build();
    resample_weights_init();
    return true;
}

void gfxlib_reset_for_test() {
    if (blend_table) free_mem(blend_table, BLEND_TABLE_BYTES, true);
    blend_table = nullptr;
    if (thumb36x27_index) free_mem(thumb36x27_index, THUMB_INDEX_ENTRIES * sizeof(int32_t), true);
    thumb36x27_index = nullptr;
    for (auto& row : dot_sprites)
        for (Picture& sprite : row) {
            free_picture(sprite);
            sprite = Picture{};
        }
    free_picture(dot_colours);
    dot_colours = Picture{};
    init_error.clear();
}
