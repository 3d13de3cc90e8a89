// The GIF record: zeroing constructors, appends and the release of a record tree.
#include <bit>
#include <cstdlib>
#include <cstring>

#include "core/memory.h"
#include "data/gif.h"

namespace {
// The tree is released with std::free, so no type built here may need a constructor or destructor.
template <typename T>
T* zeroed(size_t bytes = sizeof(T)) {
    T* p = nullptr;
    alloc_mem(&p, bytes, false);
    return p;
}

// Grows an array of pointers by one element. The room is the count rounded up to a power of
// two, so that a long run of sub-blocks costs no quadratic copying.
template <typename T>
bool append(T**& array, int32_t& count, T* element) {
    const uint32_t n = static_cast<uint32_t>(count);
    // A negative count turns into a value of 0x80000000 or more and is refused here too, and the
    // limit keeps n * 2 within 32 bits. On false the array and count are unchanged and the element
    // still belongs to the caller.
    if (n >= 0x40000000u) return false;
    // A count that is a power of two means the array is full: the fifth element moves 4 pointers
    // into room for 8, and the next move comes at the ninth. An array filled by other means must
    // have the same room, or the store below runs past its end.
    if (n == 0 || std::has_single_bit(n)) {
        T** grown = zeroed<T*>(sizeof(T*) * (n == 0 ? 1 : n * 2));
        if (!grown) return false;
        if (n > 0) std::memcpy(grown, array, sizeof(T*) * n);
        std::free(array);
        array = grown;
    }
    array[n] = element;
    count = static_cast<int32_t>(n + 1);
    return true;
}
}  // namespace

GifColorTable* gif_color_table_new(int32_t count) {
    auto* table = zeroed<GifColorTable>();
    // A count of zero or less gives a table without entries, so null means only that allocation
    // failed.
    if (!table || count <= 0) return table;
    if (!alloc_mem(&table->entries, size_t(count) * 4, false)) {
        std::free(table);
        return nullptr;
    }
    table->count = count;
    return table;
}

GifRecord* gif_record_new() {
    auto* record = zeroed<GifRecord>();
    if (!record) return nullptr;
    // The literal is exactly 8 bytes: six characters, the written zero and the implied one.
    std::memcpy(record->signature, "GIF87a\0", 8);
    record->screen = zeroed<GifLogicalScreen>();
    if (record->screen) record->screen->global_table = gif_color_table_new(0);
    if (!record->screen || !record->screen->global_table) {
        gif_record_free(record);
        return nullptr;
    }
    return record;
}

GifImage* gif_image_new() {
    auto* image = zeroed<GifImage>();
    if (!image) return nullptr;
    image->code_size = -1;
    image->local_table = gif_color_table_new(0);
    if (!image->local_table) {
        std::free(image);
        return nullptr;
    }
    return image;
}

GifBlockEntry* gif_block_new() { return zeroed<GifBlockEntry>(); }

GifExtensionBlock* gif_extension_new() { return zeroed<GifExtensionBlock>(); }

GifSubBlock* gif_subblock_new(int32_t count) {
    auto* sub = zeroed<GifSubBlock>();
    if (!sub) return nullptr;
    if (!alloc_mem(&sub->data, count > 0 ? size_t(count) : 0, false)) {
        std::free(sub);
        return nullptr;
    }
    sub->count = count > 0 ? count : 0;
    return sub;
}

// On true the record owns the entry and gif_record_free releases it; on false the caller must
// still free it.
bool gif_record_append(GifRecord& record, GifBlockEntry* entry) { return append(record.blocks, record.block_count, entry); }

bool gif_extension_append(GifExtensionBlock& extension, GifSubBlock* subblock) {
    return append(extension.subblocks, extension.count, subblock);
}

// Set width and height first, and call this on an image without rows, since an earlier array is
// not released. The pixels are one block: at width 3, rows[1] is block + 3. gif_writer_add_frame
// relies on this when it passes rows[0] for the whole picture.
bool gif_image_alloc_rows(GifImage& image) {
    const size_t width = size_t(image.width > 0 ? image.width : 0);
    const size_t height = size_t(image.height > 0 ? image.height : 0);
    uint8_t** rows = zeroed<uint8_t*>(sizeof(uint8_t*) * height);
    if (!rows) return false;
    if (height > 0) {
        uint8_t* block = nullptr;
        if (!alloc_mem(&block, width * height, false)) {
            std::free(rows);
            return false;
        }
        for (size_t r = 0; r < height; ++r) rows[r] = block + r * width;
    }
    image.rows = rows;
    return true;
}

void gif_color_table_free(GifColorTable* table) {
    if (!table) return;
    std::free(table->entries);
    std::free(table);
}

void gif_image_free(GifImage* image) {
    if (!image) return;
    gif_color_table_free(image->local_table);
    if (image->rows) {
        // rows[0] is the start of the single pixel block, so it frees every row. The height must
        // still be the one the rows were allocated with, because an image of height 0 has no
        // rows[0] to read.
        if (image->height > 0) std::free(image->rows[0]);
        std::free(image->rows);
    }
    std::free(image);
}

void gif_extension_free(GifExtensionBlock* extension) {
    if (!extension) return;
    for (int32_t i = 0; i < extension->count; ++i) {
        if (!extension->subblocks[i]) continue;
        std::free(extension->subblocks[i]->data);
        std::free(extension->subblocks[i]);
    }
    std::free(extension->subblocks);
    std::free(extension);
}

void gif_block_free(GifBlockEntry* entry) {
    if (!entry) return;
    gif_image_free(entry->image);
    gif_extension_free(entry->extension);
    std::free(entry);
}

// The global table goes with the record even if it was put there from outside, which is why
// gif_writer tracks palette_taken.
void gif_record_free(GifRecord* record) {
    if (!record) return;
    if (record->screen) {
        gif_color_table_free(record->screen->global_table);
        std::free(record->screen);
    }
    for (int32_t i = 0; i < record->block_count; ++i) gif_block_free(record->blocks[i]);
    std::free(record->blocks);
    std::free(record);
}
