// Helpers for the GIF codec tests.
#include "tests/data/gif_fixture.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/data/datapack_fixture.h"

// Reads four bytes at (y * width + x) * 4 and compares as 0xAARRGGBB on a little-endian machine.
// memcpy keeps the read legal whatever the alignment of the byte buffer. Nothing is range-checked:
// the frame must be below count and the point inside the picture.
uint32_t GifFrames::pixel(int32_t frame, int32_t x, int32_t y) const {
    const Picture* p = frames[frame];
    uint32_t v;
    std::memcpy(&v, p->pixels + (size_t(y) * p->width + x) * 4, 4);
    return v;
}

// Entries are four bytes: 255, red, green, blue, so 0x102030 is stored as 255, 16, 32, 48. Colours
// beyond `count` are dropped, and entries beyond `colours` stay as gif_color_table_new leaves
// them. The caller owns the table.
GifColorTable* gif_table_of(const std::vector<uint32_t>& colours, int32_t count) {
    GifColorTable* table = gif_color_table_new(count);
    for (size_t i = 0; i < colours.size() && int32_t(i) < count; ++i) {
        uint8_t* e = table->entries + i * 4;
        e[0] = 255, e[1] = uint8_t(colours[i] >> 16), e[2] = uint8_t(colours[i] >> 8), e[3] = uint8_t(colours[i]);
    }
    return table;
}

namespace {
// The smallest depth, from 1 up, whose 1 << depth entries hold `count` colours: 1 or 2 give 1, 3
// or 4 give 2, 256 gives 8.
int32_t depth_for(size_t count) {
    int32_t depth = 1;
    while ((size_t{1} << depth) < count) ++depth;
    return depth;
}
}  // namespace

// The caller owns the result until gif_add_image hands it to a record. Without `colours` the table
// depth stays at its default, so a test that encodes such an image by itself sets table_depth
// first.
GifImage* gif_image_of(int32_t width, int32_t height, const std::vector<uint8_t>& indices,
                       const std::vector<uint32_t>& colours, bool interlaced, int32_t left, int32_t top) {
    GifImage* image = gif_image_new();
    image->width = width, image->height = height, image->left = left, image->top = top;
    image->interlaced = interlaced ? 1 : 0;
    if (!colours.empty()) {
        image->table_depth = depth_for(colours.size());
        image->has_local_table = 1;
        // The new image already carries a table, which has to be released before its pointer is
        // replaced.
        gif_color_table_free(image->local_table);
        image->local_table = gif_table_of(colours, 1 << image->table_depth);
    }
    EXPECT_TRUE(gif_image_alloc_rows(*image));
    // All rows lie in one block that starts at rows[0], so one running index fills them. An image
    // with a zero side skips the loop, and rows[0] is not touched.
    for (size_t i = 0; i < indices.size() && i < size_t(width) * height; ++i) image->rows[0][i] = indices[i];
    return image;
}

// The record takes the image over and releases it with its other blocks. ASSERT_TRUE leaves only
// this helper when it fails; the calling test runs on.
void gif_add_image(GifRecord& record, GifImage* image) {
    GifBlockEntry* entry = gif_block_new();
    entry->kind = GIF_KIND_IMAGE;
    entry->image = image;
    ASSERT_TRUE(gif_record_append(record, entry));
}

void gif_add_control(GifRecord& record, int32_t disposal, int32_t transparent, int32_t delay) {
    GifBlockEntry* entry = gif_block_new();
    entry->kind = GIF_KIND_EXTENSION;
    entry->extension = gif_extension_new();
    entry->extension->label = 249;
    GifSubBlock* sub = gif_subblock_new(4);
    // Disposal sits from bit 2 up and bit 0 says that the transparent index counts: disposal 2
    // with a transparent index gives 2 << 2 | 1 = 9. The delay follows low byte first, so 300
    // becomes 44, 1. With -1 the flag is clear and the index byte is 0.
    sub->data[0] = uint8_t(disposal << 2 | (transparent >= 0 ? 1 : 0));
    sub->data[1] = uint8_t(delay), sub->data[2] = uint8_t(delay >> 8);
    sub->data[3] = uint8_t(transparent >= 0 ? transparent : 0);
    ASSERT_TRUE(gif_extension_append(*entry->extension, sub));
    ASSERT_TRUE(gif_record_append(record, entry));
}

// The signature stays the GIF87a of a new record. An empty `global` leaves the table flag clear,
// which tests use to make images without any palette.
GifRecordPtr gif_screen_record(int32_t width, int32_t height, const std::vector<uint32_t>& global) {
    GifRecordPtr record(gif_record_new());
    GifLogicalScreen& s = *record->screen;
    s.width = width, s.height = height, s.color_resolution = 8;
    if (!global.empty()) {
        s.has_global_table = 1;
        s.table_depth = depth_for(global.size());
        gif_color_table_free(s.global_table);
        s.global_table = gif_table_of(global, 1 << s.table_depth);
    }
    return record;
}

namespace {
template <typename Write>
std::vector<uint8_t> captured(Write write) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* file = open_memstream(&buffer, &size);
    write(file);
    // Buffer and size are only final once the stream is closed, so the copy has to come after
    // this. The buffer itself belongs to the caller and goes with free.
    std::fclose(file);
    std::vector<uint8_t> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}
}  // namespace

std::vector<uint8_t> gif_stream_bytes(const GifRecord& record) {
    return captured([&](std::FILE* f) { EXPECT_TRUE(gif_write_stream(f, record)); });
}

std::vector<uint8_t> gif_section_bytes(const GifImage& image) {
    return captured([&](std::FILE* f) { EXPECT_TRUE(gif_write_image_data(f, image)); });
}

GifRecordPtr gif_read_bytes(const std::vector<uint8_t>& bytes, const std::string& name) {
    // The folder lives until the function returns, so the file is still there while gif_load_file
    // reads it.
    TempFolder folder;
    const std::string path = folder.file(name);
    write_bytes(path, bytes);
    return GifRecordPtr(gif_load_file(path.c_str()));
}

std::vector<uint8_t> gif_decode_section(const std::vector<uint8_t>& section, int32_t width, int32_t height,
                                        bool interlaced) {
    std::vector<uint8_t> copy = section;
    copy.push_back(0);  // fmemopen wants a non-empty buffer
    // The length passed is that of the section without the spare byte, so a decoder that reads too
    // far meets the end of the file.
    std::FILE* file = fmemopen(copy.data(), section.size(), "rb");
    GifStream in{file, "section", 0, 0, 0, 0, 0};
    GifImage* image = gif_image_new();
    image->width = width, image->height = height, image->interlaced = interlaced ? 1 : 0;
    EXPECT_TRUE(gif_image_alloc_rows(*image));
    EXPECT_TRUE(gif_read_image_data(in, *image));
    EXPECT_EQ(std::ftell(file), long(section.size())) << "the section is read to its terminator";
    std::fclose(file);
    std::vector<uint8_t> out = gif_indices(*image);
    gif_image_free(image);
    return out;
}

// Codes pixels while mirroring the decoder, which is one entry behind: it can complete an entry
// only when the next code arrives. Pixels must be below 1 << code_size, or they would collide with
// the clear and end codes.
std::vector<uint8_t> gif_section_at_code_size(const std::vector<uint8_t>& pixels, int32_t code_size, bool freeze,
                                              int* fills) {
    if (fills) *fills = 0;
    const int32_t clear = 1 << code_size, end = clear + 1;
    std::vector<uint8_t> data;
    uint64_t bits = 0;
    int32_t held = 0;
    // What the decoder knows: its width, its next entry, whether a code came since the clear.
    int32_t width = code_size + 1, defined = clear + 2;
    bool after_clear = true;
    const auto put = [&](int32_t code) {
        EXPECT_LT(code, 1 << width);
        bits |= uint64_t(code) << held;
        held += width;
        // Codes are packed from the low bit up. At most 7 bits stay behind, so the next code of up
        // to 12 bits fits easily.
        for (; held >= 8; held -= 8, bits >>= 8) data.push_back(uint8_t(bits));
        if (code == clear) {
            width = code_size + 1, defined = clear + 2, after_clear = true;
            return;
        }
        // The first code after a clear has no predecessor and defines nothing. At code size 2,
        // `defined` starts at 6: three codes go out in 3 bits, then it reaches 8 and the fourth
        // takes 4.
        if (!after_clear && defined < 4096) ++defined;
        after_clear = false;
        if (defined >= 1 << width && width < 12) ++width;
    };
    std::map<uint32_t, int32_t> table;  // prefix << 8 | pixel: its code
    int32_t next = clear + 2, current = -1;
    put(clear);
    for (const uint8_t p : pixels) {
        if (current < 0) {
            current = p;
            continue;
        }
        const uint32_t key = uint32_t(current) << 8 | p;
        if (const auto found = table.find(key); found != table.end()) {
            current = found->second;
            continue;
        }
        put(current);
        if (next < 4096) {
            table[key] = next++;
            if (fills && next == 4096) ++*fills;
        } else if (!freeze) {
            // The clear goes out in the current width before the table is emptied. `current` then
            // restarts from p, so no pixel is lost.
            put(clear);
            table.clear();
            next = clear + 2;
        }
        current = p;
    }
    if (current >= 0) put(current);
    put(end);
    // The last partial byte is padded with zero bits above the codes.
    if (held > 0) data.push_back(uint8_t(bits));
    std::vector<uint8_t> section{uint8_t(code_size)};
    // Each sub-block carries its length in one byte, hence 255 at most: 300 bytes become blocks of
    // 255 and 45.
    for (size_t at = 0; at < data.size(); at += 255) {
        const size_t n = std::min<size_t>(255, data.size() - at);
        section.push_back(uint8_t(n));
        section.insert(section.end(), data.begin() + long(at), data.begin() + long(at + n));
    }
    section.push_back(0);
    return section;
}

// `depth` must be 1 to 8, since depth - 1 goes into the low three bits beside the table flag 0x80.
// The descriptor's last byte is 0: no local table and not interlaced.
std::vector<uint8_t> gif_file_of_section(int32_t w, int32_t h, int32_t depth, const std::vector<uint8_t>& section) {
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a', uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8),
                                uint8_t(0x80 | (depth - 1)), 0, 0};
    for (uint32_t i = 0; i < 1u << depth; ++i) {
        const uint32_t c = gif_suite_colour(i);
        out.insert(out.end(), {uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c)});
    }
    out.insert(out.end(), {0x2C, 0, 0, 0, 0, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), 0});
    out.insert(out.end(), section.begin(), section.end());
    out.push_back(0x3B);
    return out;
}

std::vector<uint8_t> gif_indices(const GifImage& image) {
    if (!image.rows || image.height <= 0) return {};
    return {image.rows[0], image.rows[0] + size_t(image.width) * image.height};
}

// `n` counts down only at entries that hold an image, because the && skips the decrement for
// extensions.
const GifImage* gif_nth_image(const GifRecord& record, int n) {
    for (int32_t i = 0; i < record.block_count; ++i)
        if (record.blocks[i]->image && n-- == 0) return record.blocks[i]->image;
    return nullptr;
}

// The pipe is read to its end before pclose, so the command can't block on a full pipe. Only
// standard output is caught, and `ok` may be null.
std::string gif_run(const std::string& command, bool* ok) {
    std::string out;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        if (ok) *ok = false;
        return out;
    }
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    const int status = pclose(pipe);
    if (ok) *ok = status == 0;
    return out;
}
