// The animated GIF writer: a looping application block, then per frame a graphic control
// block with the delay and a full-screen image quantized to its own 256 colours, over the
// fixed palette as the global table. One GIF at a time, built in memory until it is ended.
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/log.h"
#include "data/gif.h"

GifWriter gif_writer{};

namespace {
constexpr int32_t TABLE_DEPTH = 8;
constexpr int32_t COLOURS = 1 << TABLE_DEPTH;

GifColorTable* fixed_palette() {
    GifColorTable* table = gif_color_table_new(COLOURS);
    if (!table) return nullptr;
    for (int32_t n = 0; n < COLOURS; ++n) {
        uint8_t* e = table->entries + size_t(n) * 4;
        e[1] = static_cast<uint8_t>((n & 7) * 32);
        e[2] = static_cast<uint8_t>((n >> 3 & 7) * 32);
        e[3] = static_cast<uint8_t>((n >> 6 & 3) * 64);
    }
    return table;
}

// The writer's palette goes unless a record holds it (the record releases it then).
void drop_own_palette() {
    if (!gif_writer.palette_taken) gif_color_table_free(gif_writer.palette);
    gif_writer.palette = nullptr;
    gif_writer.palette_taken = 0;
}

// A block entry holding an extension with one sub-block per byte list; null when any part
// cannot be allocated (nothing is left behind).
GifBlockEntry* extension_entry(int32_t label, std::initializer_list<std::initializer_list<uint8_t>> subblocks) {
    GifBlockEntry* entry = gif_block_new();
    if (!entry) return nullptr;
    entry->kind = GIF_KIND_EXTENSION;
    entry->extension = gif_extension_new();
    if (!entry->extension) return gif_block_free(entry), nullptr;
    entry->extension->label = label;
    for (const auto& bytes : subblocks) {
        GifSubBlock* sub = gif_subblock_new(static_cast<int32_t>(bytes.size()));
        if (!sub) return gif_block_free(entry), nullptr;
        std::memcpy(sub->data, bytes.begin(), bytes.size());
        if (!gif_extension_append(*entry->extension, sub)) {
            std::free(sub->data);
            std::free(sub);
            return gif_block_free(entry), nullptr;
        }
    }
    return entry;
}

// A full-screen image of the writer's size with an empty 256-entry local table and zeroed
// rows; null when any part cannot be allocated.
GifBlockEntry* image_entry() {
    GifBlockEntry* entry = gif_block_new();
    if (!entry) return nullptr;
    entry->kind = GIF_KIND_IMAGE;
    entry->image = gif_image_new();
    GifColorTable* table = entry->image ? gif_color_table_new(COLOURS) : nullptr;
    if (!table) return gif_block_free(entry), nullptr;
    GifImage& image = *entry->image;
    gif_color_table_free(image.local_table);
    image.local_table = table;
    image.width = gif_writer.width;
    image.height = gif_writer.height;
    image.has_local_table = 1;
    image.table_depth = TABLE_DEPTH;
    if (!gif_image_alloc_rows(image)) return gif_block_free(entry), nullptr;
    return entry;
}
}  // namespace

void gif_writer_palette_init() {
    GifColorTable* table = fixed_palette();
    if (!table) return;
    drop_own_palette();
    gif_writer.palette = table;
}

GifRecord* gif_writer_begin(int32_t width, int32_t height, int32_t loop_count) {
    if (gif_writer.open) gif_writer_end();
    if (width < 1 || height < 1 || width > GIF_SIDE_MAX || height > GIF_SIDE_MAX) {
        log_printf("GIF writer: a size of %dx%d refused (sides 1 to %d)", width, height, GIF_SIDE_MAX);
        return nullptr;
    }
    GifRecord* record = gif_record_new();
    GifColorTable* palette = record ? fixed_palette() : nullptr;
    const uint8_t lo = static_cast<uint8_t>(loop_count), hi = static_cast<uint8_t>(loop_count >> 8);
    GifBlockEntry* looping =
        palette ? extension_entry(255, {{'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'}, {1, lo, hi}}) : nullptr;
    if (!looping || !gif_record_append(*record, looping)) {
        gif_block_free(looping);
        gif_color_table_free(palette);
        gif_record_free(record);
        return nullptr;
    }
    drop_own_palette();
    gif_writer.palette = palette;
    gif_writer.gif = record;
    gif_writer.width = width;
    gif_writer.height = height;
    gif_writer.open = 1;
    return record;
}

GifRecord* gif_writer_add_frame(const uint8_t* pixels, int32_t delay) {
    if (!gif_writer.open || !gif_writer.gif || !gif_writer.palette || !pixels) return nullptr;
    GifRecord& record = *gif_writer.gif;
    GifBlockEntry* control =
        extension_entry(249, {{0, static_cast<uint8_t>(delay), static_cast<uint8_t>(delay >> 8), 0}});
    GifBlockEntry* picture = control ? image_entry() : nullptr;
    if (!picture || !gif_record_append(record, control)) {
        gif_block_free(control);
        gif_block_free(picture);
        return nullptr;
    }
    if (!gif_record_append(record, picture)) {
        record.block_count -= 1;  // the control block appended just now goes with its frame
        gif_block_free(control);
        gif_block_free(picture);
        return nullptr;
    }
    GifImage& image = *picture->image;
    gif_quantize_wu(pixels, image.width * image.height, image.rows[0], *image.local_table);
    GifLogicalScreen& screen = *record.screen;
    screen.width = gif_writer.width;
    screen.height = gif_writer.height;
    screen.has_global_table = 1;
    screen.color_resolution = 8;
    screen.sorted = 0;
    screen.table_depth = TABLE_DEPTH;
    screen.background_index = 0;
    screen.aspect = 0;
    if (screen.global_table != gif_writer.palette) {
        gif_color_table_free(screen.global_table);
        screen.global_table = gif_writer.palette;
        gif_writer.palette_taken = 1;
    }
    return &record;
}

int gif_writer_save(const char* path) { return gif_save_file(path, gif_writer.gif); }
int gif_writer_save_new(const char* path, std::string* chosen, std::string* why, bool make_folders) {
    return gif_save_new_file(path, gif_writer.gif, chosen, why, make_folders);
}

void gif_writer_end() {
    if (gif_writer.open) {
        gif_record_free(gif_writer.gif);
        if (gif_writer.palette_taken) gif_writer.palette = nullptr;  // it went with the record
    }
    gif_writer.open = 0;
    gif_writer.gif = nullptr;
    gif_writer.palette_taken = 0;
}
