// The GIF codec: the record, the reader and its LZW decoder, the frames, the writer and its
// LZW encoder, the quantizer and the animated writer; byte for byte where the format is
// fixed, by round trips where it is not, and over hostile files.
#include "data/gif.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/memory.h"
#include "tests/data/datapack_fixture.h"
#include "tests/data/gif_fixture.h"

namespace {
using Bytes = std::vector<uint8_t>;

// Lets the tests spell a file as a sum of its parts. `a` is taken by value, so neither operand
// changes.
Bytes operator+(Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}
// The characters alone, with no closing zero byte.
Bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// ---- the record ----

TEST(GifRecordTest, ConstructorsGiveEmptyRecordsThatReleaseWhole) {
    GifRecordPtr record(gif_record_new());
    ASSERT_NE(record, nullptr);
    // Eight bytes are compared, so the two zeros behind the six letters are checked as well.
    EXPECT_EQ(0, std::memcmp(record->signature, "GIF87a\0\0", 8));
    EXPECT_EQ(record->block_count, 0);
    EXPECT_EQ(record->blocks, nullptr);
    const GifLogicalScreen& s = *record->screen;
    // The fields are ORed together, so a single bit set in one of them fails the check.
    EXPECT_EQ(s.width | s.height | s.has_global_table | s.color_resolution | s.table_depth | s.background_index, 0);
    EXPECT_EQ(s.global_table->count, 0);
    EXPECT_EQ(s.global_table->entries, nullptr);
    GifSubBlock* sub = gif_subblock_new(5);
    EXPECT_EQ(sub->count, 5);
    EXPECT_EQ(Bytes(sub->data, sub->data + 5), Bytes(5, 0));
    // This sub-block was never appended to an extension, so no record releases it; its data goes
    // first, while the pointer to it can still be read.
    std::free(sub->data);
    std::free(sub);
    // A tree of every kind, an image of height 0 and an extension with no sub-blocks among them,
    // goes with one release (the sanitizer build checks that nothing stays).
    gif_add_image(*record, gif_image_of(4, 0, {}, {}));
    gif_add_image(*record, gif_image_of(3, 2, {1, 2, 3, 4, 5, 6}, {0xFF0000, 0x00FF00}));
    GifBlockEntry* bare = gif_block_new();
    bare->kind = GIF_KIND_EXTENSION;
    bare->extension = gif_extension_new();
    ASSERT_TRUE(gif_record_append(*record, bare));
    GifBlockEntry* comment = gif_block_new();
    comment->kind = GIF_KIND_EXTENSION;
    comment->extension = gif_extension_new();
    // The sizes run from 1 to 255, the lengths one length byte can give to a sub-block with data.
    // The thousand appends also make the list grow many times over.
    for (int i = 0; i < 1000; ++i) ASSERT_TRUE(gif_extension_append(*comment->extension, gif_subblock_new(i % 255 + 1)));
    ASSERT_TRUE(gif_record_append(*record, comment));
    EXPECT_EQ(record->block_count, 4);
    EXPECT_EQ(comment->extension->count, 1000);
}

// ---- the LZW decoder ----

TEST(GifDecoderTest, TheWorkedSectionGivesFourPixelsOfIndexOneInAnyRowShape) {
    // Read from the low bit, 0x8C 0x53 holds 4 (clear), 1, 6, 1 in 3 bits each, then 5 (end) in 4
    // bits. Code 6 is the string 1 1, so the pixels are 1, 1 1, 1.
    const Bytes section{0x02, 0x02, 0x8C, 0x53, 0x00};
    EXPECT_EQ(gif_decode_section(section, 4, 1), Bytes(4, 1));
    // Two rows of two: one pixel of code 6's string waits on the stack between the rows.
    EXPECT_EQ(gif_decode_section(section, 2, 2), Bytes(4, 1));
    // Clear, 1, 2, 3, then the end code and bytes that are skipped up to the terminator.
    const Bytes three{0x02, 0x04, 0x8C, 0x86, 0xFF, 0xFF, 0x01, 0xAB, 0x00};
    // The first two data bytes give 4 (clear), 1, 2, 3 in 3-bit steps, which fills the image. The
    // position check in gif_decode_section then shows that the rest of this block and the whole
    // next one were skipped.
    EXPECT_EQ(gif_decode_section(three, 3, 1), (Bytes{1, 2, 3}));
}

TEST(GifDecoderTest, InterlacedRowsTravelInTheirPassOrderAndLandTopToBottom) {
    // Each one-pixel row holds its own row number, so the decoded bytes show directly which row
    // landed where.
    Bytes rows;
    for (uint8_t r = 0; r < 10; ++r) rows.push_back(r);
    GifImage* image = gif_image_of(1, 10, rows, {}, true);
    // Without colours no depth was derived. The values run up to 9, which takes 4 bits.
    image->table_depth = 4;
    const Bytes section = gif_section_bytes(*image);
    gif_image_free(image);
    EXPECT_EQ(gif_decode_section(section, 1, 10, true), rows);
    // Read as a plain image, the same section shows the order of travel: 0 and 8 from the first
    // pass, 4 from the second, 2 and 6 from the third, then the odd rows.
    EXPECT_EQ(gif_decode_section(section, 1, 10, false), (Bytes{0, 8, 4, 2, 6, 1, 3, 5, 7, 9}));
}

TEST(GifDecoderTest, CodesWidenAfterEntry511AndStayAt12UntilAClear) {
    std::mt19937 random(5);
    // 20000 random bytes rarely repeat, so nearly every pixel makes a new entry and the 4096-entry
    // table fills several times.
    Bytes row(20000);
    for (uint8_t& v : row) v = uint8_t(random());
    GifImage* image = gif_image_of(int32_t(row.size()), 1, row, {});
    image->table_depth = 8;
    Bytes section = gif_section_bytes(*image);
    gif_image_free(image);
    section.push_back(0);
    // The spare byte pushed above lies outside the length given here, so the decoder can't see it.
    std::FILE* file = fmemopen(section.data(), section.size() - 1, "rb");
    GifStream in{file, "widths", 0, 0, 0, 0, 0};
    auto d = std::make_unique<GifLzwDecoder>();
    gif_decompress_begin(in, *d);
    Bytes out(row.size());
    int clears_after_full = 0;
    // Pixels are fetched one at a time, so that the width can be compared with the table's state
    // after each of them.
    for (size_t i = 0; i < row.size(); ++i) {
        const int32_t before = d->next_code;
        gif_lzw_decode_pixels(in, *d, &out[i], 1);
        // next_code goes down only when a clear code resets the table; `before` tells whether the
        // table was full at that moment.
        if (d->next_code < before) clears_after_full += before >= 4095 ? 1 : 0;
        // Entry next_code - 2 is defined: 9 bits up to entry 510, 10 bits from entry 511 on.
        const int32_t defined = d->next_code - 2;
        // With next_code at 512 entry 510 is the last one defined and codes have 9 bits; at 513 it
        // is entry 511, and the width must already be 10.
        const int32_t expected = defined < 511 ? 9 : defined < 1023 ? 10 : defined < 2047 ? 11 : 12;
        ASSERT_EQ(d->code_width, expected) << "pixel " << i << " entry " << defined;
    }
    std::fclose(file);
    EXPECT_EQ(out, row);
    EXPECT_GE(clears_after_full, 1) << "the encoder restarts a full table";
}

TEST(GifDecoderTest, AStreamWithoutClearCodesDecodesWholeWithTheTableFrozen) {
    std::mt19937 random(9);
    const int32_t width = 300, height = 200;
    Bytes pixels(size_t(width) * height);
    // Seven random values over a base that moves up every 997 pixels: repetitive enough for long
    // strings, varied enough to fill the table. The largest value is 6 + 39 = 45, well inside 8
    // bits.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(random() % 7 + (i / 997) % 40);
    GifImage* image = gif_image_of(width, height, pixels, {});
    image->table_depth = 8;
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* out = open_memstream(&buffer, &size);
    auto e = std::make_unique<GifLzwEncoder>();
    gif_compress_begin(out, *e, 8);
    // Set after gif_compress_begin, so that the begin can't overwrite it. With it at 0 the encoder
    // keeps its full table and sends no clear code.
    e->clear_when_full = 0;
    for (int32_t r = 0; r < height; ++r) gif_compress_row(out, *e, image->rows[r], width);
    // gif_compress_row holds back the string it is still matching. The order is fixed: that last
    // string, the end code, then the flush that writes the remaining bits and closes the blocks.
    gif_put_code(out, *e, e->current_code);
    gif_put_code(out, *e, e->end_code);
    gif_put_code(out, *e, GIF_FLUSH_CODE);
    std::fclose(out);
    // The copy waits for the fclose, which makes `buffer` and `size` final.
    const Bytes section(buffer, buffer + size);
    std::free(buffer);
    gif_image_free(image);
    EXPECT_EQ(e->next_code, 4095) << "the table filled";
    EXPECT_EQ(gif_decode_section(section, width, height), pixels);
}

// The whole-section decoder against its row-at-a-time twin: random images of every depth and
// odd sizes, plain and interlaced, with the table cleared when full or frozen, whole and cut
// short anywhere, give the same indices and leave the stream at the same place.
TEST(GifDecoderTest, TheWholeSectionDecoderMatchesItsRowTwin) {
    std::mt19937 random(71);
    // Runs one of the two decoders and appends the low bytes of the stream position and of
    // data_bytes to the indices. One comparison of two results then covers pixels, position and
    // count.
    const auto decode = [](Bytes section, int32_t w, int32_t h, bool interlaced, bool whole) {
        section.push_back(0);
        std::FILE* file = fmemopen(section.data(), section.size() - 1, "rb");
        GifStream in{file, "twin", 0, 0, 0, 0, 0};
        GifImage* image = gif_image_new();
        image->width = w, image->height = h, image->interlaced = interlaced ? 1 : 0;
        EXPECT_TRUE(gif_image_alloc_rows(*image));
        EXPECT_TRUE(whole ? gif_read_image_data(in, *image) : gif_read_image_data_rows(in, *image));
        Bytes out = gif_indices(*image);
        out.push_back(uint8_t(std::ftell(file)));
        out.push_back(uint8_t(image->data_bytes));
        std::fclose(file);
        gif_image_free(image);
        return out;
    };
    for (int n = 0; n < 120; ++n) {
        // The depth goes through 2 to 8. The odd sizes let strings cross row ends at changing
        // places.
        const int32_t depth = 2 + n % 7, w = 1 + int32_t(random() % 300), h = 1 + int32_t(random() % 90);
        const bool interlaced = n % 3 == 0, frozen = n % 4 == 1;
        // Between 1 and 1 << depth different values: a spread of 1 gives a single long run, a wide
        // one gives mostly short strings.
        const uint32_t spread = 1 + random() % (1u << depth);
        Bytes pixels(size_t(w) * h);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = uint8_t(n % 5 == 0 ? (i / 7 + i / size_t(w)) % spread : random() % spread);
        GifImage* image = gif_image_of(w, h, pixels, {});
        image->table_depth = depth;
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        // The section writer restarts a full table, so the frozen form is built by driving the
        // encoder by hand, with the rows in plain order.
        if (frozen) {
            auto e = std::make_unique<GifLzwEncoder>();
            gif_compress_begin(out, *e, depth);
            e->clear_when_full = 0;
            for (int32_t r = 0; r < h; ++r) gif_compress_row(out, *e, image->rows[r], w);
            gif_put_code(out, *e, e->current_code);
            gif_put_code(out, *e, e->end_code);
            gif_put_code(out, *e, GIF_FLUSH_CODE);
        } else {
            ASSERT_TRUE(gif_write_image_data(out, *image));
        }
        std::fclose(out);
        const Bytes section(buffer, buffer + size);
        std::free(buffer);
        gif_image_free(image);
        SCOPED_TRACE(testing::Message() << "image " << n << ": " << w << "x" << h << " depth " << depth);
        // The image was coded in plain row order. With the interlaced flag the decoder puts the
        // rows elsewhere, so only the plain case can be compared with the source pixels.
        if (!interlaced) {
            const Bytes whole = decode(section, w, h, false, true);
            // The last two bytes are the position and the count that `decode` appended.
            EXPECT_EQ(Bytes(whole.begin(), whole.end() - 2), pixels);
        }
        // The whole section, its first half, and a random cut from 2 bytes up. The random one can
        // be one past the end, which std::min brings back to the full size.
        for (const size_t cut : {section.size(), section.size() / 2, size_t(2 + random() % section.size())})
            EXPECT_EQ(decode(Bytes(section.begin(), section.begin() + std::min(cut, section.size())), w, h, interlaced, true),
                      decode(Bytes(section.begin(), section.begin() + std::min(cut, section.size())), w, h, interlaced, false))
                << "cut at " << cut;
    }
}

// Code sizes 1 and 9 to 11, which the format does not name but other decoders read: both
// decoders give the pixels, plain and interlaced, with the full table cleared or frozen.
TEST(GifDecoderTest, CodeSizesOneToElevenDecodeInBothForms) {
    std::mt19937 random(17);
    for (const int32_t code_size : {1, 2, 9, 11})
        for (const bool freeze : {false, true})
            for (const bool interlaced : {false, true}) {
                // A height of at least 5 reaches row 4, the first row of the second pass, so every
                // interlace pass has a row.
                const int32_t w = 1 + int32_t(random() % 200), h = 5 + int32_t(random() % 60);
                // Pixels are bytes, so from code size 8 on there are 256 values at most; below
                // that, each value must fit the code size.
                const uint32_t colours = code_size < 8 ? 1u << code_size : 256;
                Bytes pixels(size_t(w) * h);
                // Of every nine pixels four are random and five follow a value that changes every
                // 50, which mixes short and long strings.
                for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i % 9 < 4 ? random() % colours : i / 50 % colours);
                // Interlaced: the section holds the rows in their pass order.
                std::vector<int32_t> order;
                // Interlaced, each pass adds its own rows. Plain, the first pass starts at 0 and
                // walks with step 1 through every row, and the size check then keeps the later
                // passes from adding any.
                for (const GifInterlacePass& pass : GIF_INTERLACE_PASSES)
                    for (int32_t r = pass.start; r < h && (interlaced || order.size() < size_t(h));
                         r += interlaced ? pass.step : 1)
                        order.push_back(r);
                Bytes coded;
                for (const int32_t r : order)
                    coded.insert(coded.end(), pixels.begin() + long(r) * w, pixels.begin() + long(r + 1) * w);
                SCOPED_TRACE(testing::Message() << "code size " << code_size << (freeze ? " frozen" : "")
                                                << (interlaced ? " interlaced " : " ") << w << "x" << h);
                // The library's own encoder is left out here: the fixture codes the section at
                // sizes the format does not name.
                Bytes section = gif_section_at_code_size(coded, code_size, freeze);
                EXPECT_EQ(gif_decode_section(section, w, h, interlaced), pixels);
                section.push_back(0);
                std::FILE* file = fmemopen(section.data(), section.size() - 1, "rb");
                GifStream in{file, "rows", 0, 0, 0, 0, 0};
                GifImage* image = gif_image_new();
                image->width = w, image->height = h, image->interlaced = interlaced ? 1 : 0;
                ASSERT_TRUE(gif_image_alloc_rows(*image));
                // The same section goes through the row-at-a-time decoder as well, into a fresh
                // image.
                EXPECT_TRUE(gif_read_image_data_rows(in, *image));
                EXPECT_EQ(gif_indices(*image), pixels) << "row by row";
                gif_image_free(image);
                std::fclose(file);
            }
}

// 0x8C 0x06 holds 4 (clear), 1, 2, 3 in 3-bit steps. What the data does not reach stays at index
// 0, and the decode still reports success.
TEST(GifDecoderTest, DataThatStopsEarlyLeavesIndexZeroAndTheSectionIsStillConsumed) {
    // Clear, 1, 2, 3 and the terminator: the first row of a 3 x 3 image only.
    EXPECT_EQ(gif_decode_section({0x02, 0x02, 0x8C, 0x06, 0x00}, 3, 3), (Bytes{1, 2, 3, 0, 0, 0, 0, 0, 0}));
    // No pixels: the code size and the sub-blocks are read all the same.
    EXPECT_EQ(gif_decode_section({0x08, 0x03, 0x00, 0x03, 0x02, 0x00}, 0, 5), Bytes{});
    // With a zero side there are no indices to compare. The check that counts is the one on the
    // stream position inside gif_decode_section: all six bytes must be gone.
    EXPECT_EQ(gif_decode_section({0x08, 0x03, 0x00, 0x03, 0x02, 0x00}, 5, 0), Bytes{});
}

// ---- the LZW encoder ----

TEST(GifEncoderTest, SectionsForTheWorkedImages) {
    // Traced for the single pixel: code size 8 gives 9-bit codes 256 (clear), 5, 257 (end), which
    // is 27 bits or 4 bytes. For four zeros at code size 2 the codes are 4, 0, 6, 0 in 3 bits and
    // 5 in 4 bits.
    struct Case {
        int32_t width, height, depth;
        Bytes pixels, section;
    } cases[] = {
        {1, 1, 8, {5}, {0x08, 0x04, 0x00, 0x0B, 0x04, 0x04, 0x00}},
        {4, 1, 1, {0, 0, 0, 0}, {0x02, 0x02, 0x84, 0x51, 0x00}},
        {2, 2, 1, {1, 1, 1, 1}, {0x02, 0x02, 0x8C, 0x53, 0x00}},  // strings run across rows
        {4, 1, 0, {0, 0, 0, 0}, {0x02, 0x02, 0x84, 0x51, 0x00}},  // depth 0 (no local table) is code size 2
        {0, 3, 8, {}, {0x08, 0x03, 0x00, 0x03, 0x02, 0x00}},
        {3, 0, 8, {}, {0x08, 0x03, 0x00, 0x03, 0x02, 0x00}},
    };
    for (const Case& c : cases) {
        GifImage* image = gif_image_of(c.width, c.height, c.pixels, {});
        // The encoder takes its code size from the depth and raises it to at least 2, which is why
        // depths 0 and 1 give the same section for four zeros.
        image->table_depth = c.depth;
        EXPECT_EQ(gif_section_bytes(*image), c.section) << c.width << "x" << c.height;
        gif_image_free(image);
    }
}

TEST(GifEncoderTest, SubBlocksHold255BytesAndTheFlushClosesOnce) {
    // 255 bytes fill exactly one sub-block; 256 put a single byte into a second one.
    for (const int n : {255, 256}) {
        char* buffer = nullptr;
        size_t size = 0;
        std::FILE* out = open_memstream(&buffer, &size);
        auto e = std::make_unique<GifLzwEncoder>();
        // Every code becomes one byte, and the huge limit keeps the width from growing. The number
        // of codes is then the number of data bytes.
        e->code_width = 8, e->code_limit = 1 << 30;
        for (int k = 0; k < n; ++k) gif_put_code(out, *e, k & 255);
        gif_put_code(out, *e, GIF_FLUSH_CODE);
        // Once flushed, the stream is closed: this code and the second flush must write nothing,
        // or a second terminator would end up in the output.
        gif_put_code(out, *e, 7);
        gif_put_code(out, *e, GIF_FLUSH_CODE);
        std::fclose(out);
        Bytes expected{255};
        for (int k = 0; k < 255; ++k) expected.push_back(uint8_t(k));
        // The 256th code is 255, so the second sub-block is a length of 1 and that byte.
        if (n == 256) expected.insert(expected.end(), {1, 255});
        expected.push_back(0);
        EXPECT_EQ(Bytes(buffer, buffer + size), expected) << n;
        std::free(buffer);
    }
}

// ---- the reader ----

Bytes screen_bytes(uint16_t w, uint16_t h, uint8_t packed) {
    // The seven bytes after the signature: width and height low byte first, the packed byte, then
    // background index and aspect ratio at 0. In `packed`, 0x80 announces a global table of 2 <<
    // (packed & 7) entries.
    return {uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), packed, 0, 0};
}
// The 0x2C marker, position and size low byte first, then the packed byte: 0x80 local table, 0x40
// interlaced, 0x20 sorted, 0x18 two reserved bits, and the low three bits the table depth less
// one.
Bytes image_descriptor(uint16_t l, uint16_t t, uint16_t w, uint16_t h, uint8_t packed) {
    return {0x2C, uint8_t(l), uint8_t(l >> 8), uint8_t(t), uint8_t(t >> 8), uint8_t(w), uint8_t(w >> 8), uint8_t(h),
            uint8_t(h >> 8), packed};
}

TEST(GifReaderTest, HeadersAndBlocksAsTheFileHoldsThem) {
    // "GIF" alone: the rest reads as zeros.
    GifRecordPtr bare = gif_read_bytes(text("GIF"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(0, std::memcmp(bare->signature, "GIF\0\0\0\0\0", 8));
    // Resolution and depth are stored less one, so bits that read as zero come out as 1.
    EXPECT_EQ(bare->screen->color_resolution, 1);
    EXPECT_EQ(bare->screen->table_depth, 1);
    EXPECT_EQ(bare->block_count, 0);
    EXPECT_TRUE(log_contains("the file ends early"));
    // Only the letters GIF are needed; the version behind them is kept as it stands.
    GifRecordPtr version = gif_read_bytes(text("GIFxyz") + screen_bytes(1, 1, 0) + Bytes{0x3B});
    ASSERT_NE(version, nullptr);
    EXPECT_STREQ(version->signature, "GIFxyz");
    // Wrong case, a leading space and an empty file all miss those three letters at the very
    // start.
    for (const Bytes& refused : {text("gif89a"), text(" GIF89a"), Bytes{}}) EXPECT_EQ(gif_read_bytes(refused), nullptr);
    EXPECT_TRUE(log_contains("not a GIF file"));
    EXPECT_EQ(GifRecordPtr(gif_load_file("/nonexistent/x.gif")), nullptr);
    EXPECT_TRUE(log_contains("GIF /nonexistent/x.gif: cannot open"));

    // Screen packed bytes.
    Bytes table(768);
    // Byte i holds i * 7 cut to 8 bits. Entry 1 takes bytes 3 to 5, that is 21, 28, 35, behind the
    // 255 the reader puts first.
    for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i * 7);
    GifRecordPtr full = gif_read_bytes(text("GIF89a") + screen_bytes(9, 8, 0xF7) + table + Bytes{0x3B});
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(full->screen->global_table->count, 256);
    EXPECT_EQ(full->screen->color_resolution, 8);
    EXPECT_EQ(full->screen->table_depth, 8);
    EXPECT_EQ(Bytes(full->screen->global_table->entries + 4, full->screen->global_table->entries + 8),
              (Bytes{255, 21, 28, 35}));
    // 0x80 has only the table flag: two entries, six bytes, and a resolution of 0 + 1.
    GifRecordPtr small = gif_read_bytes(text("GIF89a") + screen_bytes(9, 8, 0x80) + Bytes{10, 20, 30, 1, 2, 3, 0x3B});
    ASSERT_NE(small, nullptr);
    EXPECT_EQ(small->screen->global_table->count, 2);
    EXPECT_EQ(small->screen->color_resolution, 1);
    EXPECT_EQ(Bytes(small->screen->global_table->entries, small->screen->global_table->entries + 4),
              (Bytes{255, 10, 20, 30}));

    // Images and extensions: packed 0x81 (local table of four), 0x58 (interlaced, reserved 3,
    // no table), a graphic control block, an empty extension, then a 0 byte ends the blocks.
    const Bytes data{0x02, 0x02, 0x8C, 0x53, 0x00};
    const Bytes file = text("GIF89a") + screen_bytes(4, 4, 0) + image_descriptor(0, 0, 4, 1, 0x81) + Bytes(12, 9) +
                       data + Bytes{0x21, 0xF9, 0x04, 1, 2, 3, 4, 0x00} + image_descriptor(1, 2, 2, 2, 0x58) + data +
                       Bytes{0x21, 0xFE, 0x00} + Bytes{0x00} + image_descriptor(0, 0, 1, 1, 0) + data;
    GifRecordPtr blocks = gif_read_bytes(file);
    ASSERT_NE(blocks, nullptr);
    // The image behind the lone 0 byte is well formed, yet it must not be counted, since that byte
    // ends the blocks.
    ASSERT_EQ(blocks->block_count, 4);
    const GifImage& a = *blocks->blocks[0]->image;
    EXPECT_EQ(a.local_table->count, 4);
    // 0x81 keeps the depth less one in its low bits: 1 + 1 = 2, so four entries, the twelve bytes
    // of value 9.
    EXPECT_EQ(a.table_depth, 2);
    EXPECT_EQ(a.interlaced, 0);
    EXPECT_EQ(gif_indices(a), Bytes(4, 1));
    const GifExtensionBlock& control = *blocks->blocks[1]->extension;
    EXPECT_EQ(control.label, 249);
    ASSERT_EQ(control.count, 1);
    EXPECT_EQ(Bytes(control.subblocks[0]->data, control.subblocks[0]->data + 4), (Bytes{1, 2, 3, 4}));
    const GifImage& b = *blocks->blocks[2]->image;
    // Without a local table the depth is 0, not the 1 that the zero bits would otherwise give.
    EXPECT_EQ(b.has_local_table | b.sorted | b.table_depth, 0);
    EXPECT_EQ(b.interlaced, 1);
    EXPECT_EQ(b.reserved, 3);
    EXPECT_EQ(b.left, 1);
    EXPECT_EQ(b.top, 2);
    EXPECT_EQ(blocks->blocks[3]->extension->count, 0);
    EXPECT_EQ(blocks->blocks[3]->extension->subblocks, nullptr);

    // Cut inside an image descriptor: the image stays with the fields read so far.
    GifRecordPtr cut = gif_read_bytes(text("GIF89a") + screen_bytes(4, 4, 0) + Bytes{0x2C, 3, 0, 2});
    ASSERT_NE(cut, nullptr);
    ASSERT_EQ(cut->block_count, 1);
    EXPECT_EQ(cut->blocks[0]->image->left, 3);
    // Only one of the two bytes of `top` is in the file. The half-read field counts as 0 rather
    // than 2.
    EXPECT_EQ(cut->blocks[0]->image->top, 0);
    EXPECT_EQ(cut->blocks[0]->image->width, 0);
}

// ---- the writer ----

TEST(GifWriterTest, RecordsAreWrittenByteForByte) {
    // Six signature bytes, seven for the screen, two entries of three bytes and the trailer make
    // 20. Resolution 1 is written as 0, so the packed byte is just the table flag 0x80.
    GifRecordPtr two = gif_screen_record(2, 1, {0x000000, 0xFFFFFF});
    two->screen->color_resolution = 1;
    EXPECT_EQ(gif_stream_bytes(*two), text("GIF87a") + Bytes({2, 0, 1, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255, 0x3B}));
    EXPECT_EQ(gif_stream_bytes(*two).size(), 20u);

    // The depth bits are written even without a table: depth 8 gives 0x77 and no table bytes,
    // while depth 0 gives 0x70 and not a negative value. The last case pairs depth 8 with a table
    // of two entries.
    struct ScreenCase {
        int32_t has_table, resolution, depth, width;
        uint8_t packed;
        size_t table_bytes;
    } screens[] = {{0, 8, 8, 1, 0x77, 0}, {1, 8, 8, 1, 0xF7, 768}, {0, 8, 0, 1, 0x70, 0}, {1, 8, 8, 70000, 0xF7, 6}};
    for (const ScreenCase& c : screens) {
        GifRecordPtr r = gif_screen_record(c.width, 1);
        GifLogicalScreen& s = *r->screen;
        s.has_global_table = c.has_table, s.color_resolution = c.resolution, s.table_depth = c.depth;
        gif_color_table_free(s.global_table);
        s.global_table = gif_table_of({}, c.table_bytes == 6 ? 2 : 256);  // two entries under depth 8: six bytes
        const Bytes out = gif_stream_bytes(*r);
        // Byte 10 is the screen's packed byte, behind six signature bytes and four for the size.
        EXPECT_EQ(out[10], c.packed);
        EXPECT_EQ(out.size(), 6 + 7 + c.table_bytes + 1);
        if (c.width == 70000) {
            // 70000 is 0x11170; only the low 16 bits are written, as 0x70, 0x11.
            EXPECT_EQ(Bytes(out.begin() + 6, out.begin() + 8), (Bytes{0x70, 0x11}));
        }
    }

    // With everything set the byte is 0x80 + 0x40 + 0x20 + 0x18 + 7 = 0xFF. Without a local table
    // the flag and the depth bits go, leaving 0x78. Reserved has two bits, so 5 is cut to 1 and
    // gives 0x08.
    struct ImageCase {
        bool local;
        int32_t interlaced, sorted, reserved;
        uint8_t packed;
    } images[] = {{true, 1, 1, 3, 0xFF}, {false, 1, 1, 3, 0x78}, {false, 0, 0, 5, 0x08}};
    for (const ImageCase& c : images) {
        GifRecordPtr r = gif_screen_record(1, 1);
        GifImage* image = gif_image_of(1, 1, {0}, c.local ? std::vector<uint32_t>(256, 0) : std::vector<uint32_t>{});
        // Set for the images without a local table too, so that all three cases code at size 8 and
        // have a section of the same length.
        image->interlaced = c.interlaced, image->sorted = c.sorted, image->reserved = c.reserved, image->table_depth = 8;
        gif_add_image(*r, image);
        const Bytes out = gif_stream_bytes(*r);
        EXPECT_EQ(out[13 + 9], c.packed);
        // Header 13, descriptor 10, the table, then a section of 7 (code size, length, four data
        // bytes, terminator) and the trailer.
        EXPECT_EQ(out.size(), 13 + 10 + (c.local ? 768 : 0) + 7 + 1);
    }

    GifRecordPtr ext = gif_screen_record(1, 1);
    GifBlockEntry* entry = gif_block_new();
    entry->kind = GIF_KIND_EXTENSION;
    entry->extension = gif_extension_new();
    entry->extension->label = 0xFE;
    ASSERT_TRUE(gif_record_append(*ext, entry));
    const Bytes out = gif_stream_bytes(*ext);
    // An extension without sub-blocks is still introducer, label and terminator, so a reader finds
    // its end.
    EXPECT_EQ(Bytes(out.begin() + 13, out.end()), (Bytes{0x21, 0xFE, 0x00, 0x3B}));

    // The version written is the one the blocks need: an extension block is 89a's, a file
    // without one is 87a whichever the record was read as; other signatures stay as read.
    const struct {
        const char* read;
        bool extension;
        const char* written;
    } versions[] = {{"GIF87a", true, "GIF89a"},
                    {"GIF89a", true, "GIF89a"},
                    {"GIF89a", false, "GIF87a"},
                    {"GIF87a", false, "GIF87a"},
                    {"GIFxyz", true, "GIFxyz"}};
    for (const auto& v : versions) {
        SCOPED_TRACE(std::string(v.read) + (v.extension ? " with an extension" : " without"));
        GifRecordPtr r = gif_screen_record(1, 1);
        // Seven bytes: the six letters and their closing zero.
        std::memcpy(r->signature, v.read, 7);
        if (v.extension) {
            GifBlockEntry* e = gif_block_new();
            e->kind = GIF_KIND_EXTENSION;
            e->extension = gif_extension_new();
            e->extension->label = 0xF9;
            ASSERT_TRUE(gif_record_append(*r, e));
        }
        const Bytes written = gif_stream_bytes(*r);
        EXPECT_EQ(Bytes(written.begin(), written.begin() + 6), text(v.written));
    }
}

TEST(GifWriterTest, SavingReportsFailuresAndLeavesNoCutFile) {
    TempFolder folder;
    GifRecordPtr record = gif_screen_record(600, 400, {0x102030, 0x405060});
    // One random bit per pixel can't be packed below about 30000 bytes, so the file is sure to
    // pass the 4096-byte limit set further down.
    std::vector<uint8_t> noise(600 * 400);
    std::mt19937 random(3);
    for (uint8_t& v : noise) v = uint8_t(random() & 1);
    gif_add_image(*record, gif_image_of(600, 400, noise, {}));
    const std::string path = folder.file("out.gif");
    EXPECT_EQ(gif_save_file(path.c_str(), record.get()), 0);
    EXPECT_EQ(read_bytes(path), gif_stream_bytes(*record));
    // No folder: nothing created, and said so.
    EXPECT_EQ(gif_save_file(folder.file("none/out.gif").c_str(), record.get()), -1);
    EXPECT_TRUE(log_contains("cannot create the file"));
    EXPECT_FALSE(std::filesystem::exists(folder.file("none")));
    // A write that the system refuses half-way: the old file stays, no temporary is left.
    const Bytes before = read_bytes(path);
    struct rlimit old_limit {};
    getrlimit(RLIMIT_FSIZE, &old_limit);
    struct rlimit small = old_limit;
    // Only the soft limit is lowered; the hard one is copied, which allows an ordinary process to
    // raise the soft one again.
    small.rlim_cur = 4096;
    // Passing the size limit raises SIGXFSZ, which by default ends the process. Ignored, it lets
    // the write fail with an error that the save can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &small);
    const int result = gif_save_file(path.c_str(), record.get());
    // Limit and handler hold for the whole process, so both are put back before anything else
    // writes a file.
    setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);
    EXPECT_EQ(result, -1);
    EXPECT_TRUE(log_contains("cannot write the file"));
    EXPECT_EQ(read_bytes(path), before);
    // A single entry is left in the folder, out.gif itself, so the failed save removed what it had
    // begun.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.path()), {}), 1);
    // A null record leaves an empty file.
    EXPECT_EQ(gif_save_file(path.c_str(), nullptr), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
}

// The GIF maker's timed name: anything standing there (a link to a file outside, one to
// nothing, a FIFO, a folder) is a taken name, passed over to the next number, never written
// through; a file of that name keeps its bytes.
TEST(GifWriterTest, ANewGifPassesOverEveryTakenNameAndNeverWritesThroughALink) {
    namespace fs = std::filesystem;
    // The second folder holds what the links point at; a write that followed a link would show up
    // there.
    TempFolder folder, outside;
    write_bytes(outside.file("theirs"), bytes_of("their bytes"));
    GifRecordPtr record = gif_screen_record(4, 4, {0x102030, 0x405060});
    gif_add_image(*record, gif_image_of(4, 4, std::vector<uint8_t>(16, 1), {}));
    // `plant` puts one kind of obstacle at the wanted name before the save is tried.
    const struct {
        const char* name;
        std::function<void(const fs::path&)> plant;
    } cases[] = {
        {"a plain file", [](const fs::path& at) { write_bytes(at.string(), bytes_of("an earlier gif")); }},
        {"a link to a file outside", [&](const fs::path& at) { fs::create_symlink(outside.file("theirs"), at); }},
        {"a link to nothing", [&](const fs::path& at) { fs::create_symlink(outside.file("made"), at); }},
        {"a FIFO", [](const fs::path& at) { ASSERT_EQ(::mkfifo(at.c_str(), 0600), 0); }},
        {"a folder", [](const fs::path& at) { fs::create_directory(at); }},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string base = folder.file("velm-" + std::to_string(n++));
        c.plant(base + ".gif");
        // symlink_status looks at the link itself, not its target, so the type recorded for a link
        // stays that of a link, even one to nothing.
        const fs::file_type type = fs::symlink_status(base + ".gif").type();
        std::string chosen;
        ASSERT_EQ(gif_save_new_file((base + ".gif").c_str(), record.get(), &chosen), 0);
        // The next number goes in three digits before the extension: velm-0.gif is taken, so
        // velm-0001.gif is made.
        EXPECT_EQ(chosen, base + "001.gif");
        EXPECT_EQ(read_bytes(chosen), gif_stream_bytes(*record));
        EXPECT_EQ(fs::symlink_status(base + ".gif").type(), type);
    }
    EXPECT_EQ(read_bytes(folder.file("velm-0.gif")), bytes_of("an earlier gif"));
    EXPECT_EQ(read_bytes(outside.file("theirs")), bytes_of("their bytes"));
    // Opening the dangling link for writing would have created this file.
    EXPECT_FALSE(fs::exists(outside.file("made")));
    // A free name is taken as it is.
    std::string chosen;
    ASSERT_EQ(gif_save_new_file(folder.file("free.gif").c_str(), record.get(), &chosen), 0);
    EXPECT_EQ(chosen, folder.file("free.gif"));
}

// ---- round trips ----

TEST(GifRoundTripTest, RandomImagesReadBackWithTheirIndicesAndColours) {
    std::mt19937 random(11);
    // Single pixels, thin strips and sizes that are no power of two; 700 x 500 has enough pixels
    // to fill the code table.
    const int32_t sizes[][2] = {{1, 1}, {2, 1}, {1, 9}, {13, 7}, {64, 64}, {255, 3}, {700, 500}, {333, 222}};
    for (const auto& size : sizes) {
        for (const bool interlaced : {false, true}) {
            const int32_t w = size[0], h = size[1];
            const int depth = int(random() % 8) + 1;
            std::vector<uint32_t> colours(size_t{1} << depth);
            for (uint32_t& c : colours) c = random() & 0xFFFFFF;
            Bytes pixels(size_t(w) * h);
            // Runs and noise, so that both long strings and a full table occur.
            for (size_t i = 0; i < pixels.size(); ++i)
                pixels[i] = uint8_t((random() % 4 == 0 ? random() : i / 37) % colours.size());
            // The two global colours are a decoy: the image brings its own table, and the frames
            // must take their colours from that one.
            GifRecordPtr record = gif_screen_record(w, h, {0x123456, 0x654321});
            // No transparency, so every pixel comes back opaque. The block also makes the written
            // file a GIF89a.
            gif_add_control(*record, 0, -1, 7);
            gif_add_image(*record, gif_image_of(w, h, pixels, colours, interlaced));
            TempFolder folder;
            const std::string path = folder.file("trip.gif");
            ASSERT_EQ(gif_save_file(path.c_str(), record.get()), 0);
            GifRecordPtr back(gif_load_file(path.c_str()));
            ASSERT_NE(back, nullptr);
            const GifImage* image = gif_nth_image(*back, 0);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(image->interlaced, interlaced ? 1 : 0);
            EXPECT_EQ(gif_indices(*image), pixels) << w << "x" << h << (interlaced ? " interlaced" : "");
            GifFrames frames(back.get());
            ASSERT_EQ(frames.count, 1);
            // A sparse grid is enough here, because all indices were compared above; the steps are
            // 1 for small images and grow with the size.
            for (int32_t y = 0; y < h; y += 1 + h / 17)
                for (int32_t x = 0; x < w; x += 1 + w / 13)
                    EXPECT_EQ(frames.pixel(0, x, y), 0xFF000000u | colours[pixels[size_t(y) * w + x]]);
        }
    }
}

// ---- frames ----

TEST(GifFramesTest, ImagesComposeOverTheFrameBefore) {
    const std::vector<uint32_t> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // A control block's transparency serves the next image only.
    {
        GifRecordPtr r = gif_screen_record(2, 1, palette);
        // Index 0 is transparent for the image that follows and for no other.
        gif_add_control(*r, 0, 0);
        gif_add_image(*r, gif_image_of(2, 1, {1, 0}, {}));
        gif_add_image(*r, gif_image_of(2, 1, {0, 2}, {}));
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 2);
        EXPECT_EQ(f.pixel(0, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(f.pixel(0, 1, 0), 0u) << "the first frame starts black with alpha 0";
        EXPECT_EQ(f.pixel(1, 0, 0), 0xFF000000u) << "the second image has no control block";
        EXPECT_EQ(f.pixel(1, 1, 0), 0xFF00FF00u);
    }
    // A comment between the control block and its image: the image keeps its transparency.
    {
        GifRecordPtr r = gif_screen_record(1, 1, palette);
        gif_add_control(*r, 0, 0);
        GifBlockEntry* comment = gif_block_new();
        comment->kind = GIF_KIND_EXTENSION;
        comment->extension = gif_extension_new();
        comment->extension->label = 0xFE;
        ASSERT_TRUE(gif_record_append(*r, comment));
        gif_add_image(*r, gif_image_of(1, 1, {0}, {}));
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 1);
        EXPECT_EQ(f.pixel(0, 0, 0), 0u);
    }
    // A 5-byte block, or a clear flag: no transparency.
    for (int variant = 1; variant < 3; ++variant) {
        GifRecordPtr r = gif_screen_record(1, 1, palette);
        gif_add_control(*r, 0, variant == 2 ? -1 : 0);
        if (variant == 1) {
            // Five bytes with the transparency flag set: if the length were ignored, pixel 0 would
            // turn transparent. The old sub-block is released by hand, data first, because the
            // record frees only what it still points to.
            GifSubBlock* five = gif_subblock_new(5);
            five->data[0] = 1;
            GifExtensionBlock& control = *r->blocks[r->block_count - 1]->extension;
            std::free(control.subblocks[0]->data);
            std::free(control.subblocks[0]);
            control.subblocks[0] = five;
        }
        gif_add_image(*r, gif_image_of(1, 1, {0}, {}));
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 1);
        EXPECT_EQ(f.pixel(0, 0, 0), 0xFF000000u) << variant;
    }
    // A 10 x 10 image at (5, 5) over a 20 x 20 frame; its empty local table means the global one.
    {
        GifRecordPtr r = gif_screen_record(20, 20, palette);
        gif_add_image(*r, gif_image_of(20, 20, Bytes(400, 1), {}));
        GifImage* square = gif_image_of(10, 10, Bytes(100, 3), {}, false, 5, 5);
        gif_add_image(*r, square);
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 2);
        for (int32_t y = 0; y < 20; ++y)
            for (int32_t x = 0; x < 20; ++x) {
                // Left 5 and width 10 cover columns 5 to 14, and the rows likewise. Outside the
                // square the first frame's red must show through.
                const bool inside = x >= 5 && x < 15 && y >= 5 && y < 15;
                EXPECT_EQ(f.pixel(1, x, y), inside ? 0xFF0000FFu : 0xFFFF0000u) << x << "," << y;
            }
    }
    // No table at the third image: two frames, the entry after them null.
    {
        // The screen has no table either, so the third image has nothing to take colours from and
        // the conversion ends there.
        GifRecordPtr r = gif_screen_record(1, 1);
        gif_add_image(*r, gif_image_of(1, 1, {0}, {0x010203}));
        gif_add_image(*r, gif_image_of(1, 1, {0}, {0x040506}));
        gif_add_image(*r, gif_image_of(1, 1, {0}, {}));
        GifFrames f(r.get());
        EXPECT_EQ(f.count, 2);
        // The array has a closing null behind the last frame made, so code can also walk it
        // without the count.
        EXPECT_EQ(f.frames[2], nullptr);
        EXPECT_EQ(f.pixel(1, 0, 0), 0xFF040506u);
    }
    // No image at all: an empty array, not null.
    {
        GifRecordPtr r = gif_screen_record(4, 4, palette);
        GifFrames f(r.get());
        // A record without images is not a failure, and the array tells the two apart.
        EXPECT_NE(f.frames, nullptr);
        EXPECT_EQ(f.count, 0);
    }
}

TEST(GifFramesTest, DisposalClearsOrRestoresWhatTheImageCovered) {
    const std::vector<uint32_t> palette{0x000000, 0xFF0000, 0x00FF00, 0x0000FF};
    // Disposals 0 and 1 leave the green square standing, 2 clears it to 0 and 3 brings back the
    // red from before it was drawn.
    struct Case {
        int32_t disposal;
        uint32_t under_square;  // the third frame's pixel at (1, 1), which only image 2 covered
    } cases[] = {{0, 0xFF00FF00u}, {1, 0xFF00FF00u}, {2, 0u}, {3, 0xFFFF0000u}};
    for (const Case& c : cases) {
        GifRecordPtr r = gif_screen_record(4, 4, palette);
        gif_add_image(*r, gif_image_of(4, 4, Bytes(16, 1), {}));
        // The disposal belongs to the second image but acts only when the third frame is made, so
        // frame 1 still shows the square.
        gif_add_control(*r, c.disposal, -1);
        gif_add_image(*r, gif_image_of(2, 2, Bytes(4, 2), {}, false, 1, 1));
        gif_add_control(*r, 0, 0);
        // The third image touches only (3, 3), outside the square's columns and rows 1 and 2, so
        // the pixel at (1, 1) shows the disposal alone.
        gif_add_image(*r, gif_image_of(1, 1, {3}, {}, false, 3, 3));
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 3);
        EXPECT_EQ(f.pixel(1, 1, 1), 0xFF00FF00u);
        EXPECT_EQ(f.pixel(2, 1, 1), c.under_square) << "disposal " << c.disposal;
        EXPECT_EQ(f.pixel(2, 0, 0), 0xFFFF0000u);
        EXPECT_EQ(f.pixel(2, 3, 3), 0xFF0000FFu);
    }
}

// ---- the quantizer ----

struct Quantized {
    Bytes indices;
    std::vector<uint32_t> entries;  // 0xRRGGBB
};

// With `fail_nth` the quantizer's own n-th allocation fails.
Quantized quantize(const std::vector<uint32_t>& rgb, int32_t colours, int fail_nth = 0) {
    // The pixels go in as blue, green, red and a fourth byte; `rgb` is 0xRRGGBB, so its low byte
    // comes first.
    Bytes pixels(rgb.size() * 4);
    for (size_t i = 0; i < rgb.size(); ++i) {
        const uint32_t c = rgb[i];
        pixels[i * 4] = uint8_t(c), pixels[i * 4 + 1] = uint8_t(c >> 8), pixels[i * 4 + 2] = uint8_t(c >> 16);
        pixels[i * 4 + 3] = 0x5A;  // never read
    }
    GifColorTable* table = gif_color_table_new(colours);
    for (int32_t k = 0; k < colours; ++k) table->entries[k * 4] = 0xEE;
    // 0xCC marks indices the quantizer did not write, and 0xEE above marks byte 0 of each entry in
    // the same way.
    Quantized q{Bytes(rgb.size(), 0xCC), {}};
    // Armed only after the table and the buffers exist, so the count starts at the quantizer's own
    // allocations. It is switched off right behind the call, as 0 means that none fails.
    alloc_mem_fail_nth(fail_nth);
    gif_quantize_wu(pixels.data(), int32_t(rgb.size()), q.indices.data(), *table);
    alloc_mem_fail_nth(0);
    for (int32_t k = 0; k < colours; ++k) {
        const uint8_t* e = table->entries + k * 4;
        EXPECT_EQ(e[0], 0xEE) << "byte 0 is left alone";
        q.entries.push_back(uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3]);
    }
    EXPECT_EQ(table->count, colours);
    gif_color_table_free(table);
    return q;
}

TEST(GifQuantizerTest, SmallFramesGiveTheColoursWuSplitsFind) {
    // Red is (10 + 31 + 0) / 3 = 13, green 4 / 3 = 1, blue 8 / 3 = 2, all rounded down: 0x0D0102.
    const Quantized one = quantize({0x0A0000, 0x1F0408, 0x000000}, 1);
    EXPECT_EQ(one.indices, Bytes(3, 0));
    EXPECT_EQ(one.entries[0], 0x0D0102u) << "the mean, rounded down";
    // 256 entries are on offer, yet both reds share one: the histogram works in steps of 8, and 10
    // / 8 and 11 / 8 are both 1. The mean of 10 and 11 rounds down to 10.
    const Quantized reds = quantize({0x0A0000, 0x0B0000}, 256);
    EXPECT_EQ(reds.indices, Bytes(2, 0));
    EXPECT_EQ(reds.entries[0], 0x0A0000u);
    // 0 and 7 lie in the same step of 8 in all three channels, so no split can part them.
    const Quantized cell = quantize({0x000000, 0x070707}, 256);
    EXPECT_EQ(cell.indices[0], cell.indices[1]);
    const Quantized bw = quantize({0x000000, 0xFFFFFF, 0xFFFFFF, 0x000000}, 256);
    EXPECT_EQ(bw.indices, (Bytes{0, 1, 1, 0}));
    EXPECT_EQ(bw.entries[0], 0u);
    EXPECT_EQ(bw.entries[1], 0xFFFFFFu);
    EXPECT_EQ(bw.entries[2], 0u) << "entries beyond the boxes are black";
    // Two boxes of equal score after the first split: the lower slot splits first.
    const Quantized ties = quantize({0x000000, 0x280000, 0xC80000, 0xF00000}, 3);
    EXPECT_EQ(ties.entries, (std::vector<uint32_t>{0x000000, 0xDC0000, 0x280000}));
    EXPECT_EQ(ties.indices, (Bytes{0, 2, 1, 1}));
    // No pixels at all: the table is still filled with black and nothing is divided by zero.
    const Quantized none = quantize({}, 4);
    EXPECT_EQ(none.entries[0], 0u);
}

TEST(GifQuantizerTest, EveryBoxMadeNamesAPixelOfARandomFrame) {
    std::mt19937 random(21);
    for (int round = 0; round < 6; ++round) {
        std::vector<uint32_t> rgb(size_t(1000 + round * 3000));
        // The odd rounds keep only the top four bits of each channel, which leaves 4096 possible
        // colours and many repeats.
        const uint32_t mask = round % 2 ? 0xF0F0F0 : 0xFFFFFF;
        for (uint32_t& c : rgb) c = random() & mask;
        const Quantized q = quantize(rgb, 256);
        std::vector<bool> used(256);
        for (uint8_t i : q.indices) used[i] = true;
        // Boxes are the leading entries; every one of them names at least one pixel.
        size_t boxes = 0;
        while (boxes < 256 && used[boxes]) ++boxes;
        // After the first unused entry none may be used: a gap would mean a box that no pixel
        // belongs to.
        for (size_t k = boxes; k < 256; ++k) EXPECT_FALSE(used[k]) << round << " entry " << k;
        EXPECT_GT(boxes, 100u);
        // A pixel's entry is near its colour.
        for (size_t i = 0; i < rgb.size(); i += 97) {
            const uint32_t a = rgb[i], b = q.entries[q.indices[i]];
            // Checked channel by channel, for every 97th pixel. The bound is wide, as it only has
            // to catch indices that point at the wrong box.
            for (int shift : {0, 8, 16}) EXPECT_LT(std::abs(int(a >> shift & 255) - int(b >> shift & 255)), 96);
        }
    }
}

TEST(GifQuantizerTest, ALargeFrameKeepsExactSumsAndAFailedBufferGivesBlack) {
    const int32_t w = 4096, h = 2160;
    std::vector<uint32_t> rgb(size_t(w) * h, 0xFFFFFF);
    // Even pixels are 240 in each channel, odd ones 255. 240 / 8 = 30 and 255 / 8 = 31, so the two
    // get separate boxes and each mean must come out exact.
    for (size_t i = 0; i < rgb.size(); i += 2) rgb[i] = 0xF0F0F0;
    const Quantized q = quantize(rgb, 256);
    // 255 x 8,847,360 pixels pass 32 bits: the mean of the white box is still exact.
    EXPECT_EQ(q.entries[q.indices[1]], 0xFFFFFFu);
    EXPECT_EQ(q.entries[q.indices[0]], 0xF0F0F0u);
    // The first and then the second allocation fails. Both times the preset marks must be
    // overwritten with index 0 and black, so the caller is left with valid data.
    for (int nth = 1; nth <= 2; ++nth) {
        const Quantized failed = quantize({0x102030, 0xFFFFFF}, 4, nth);
        EXPECT_EQ(failed.indices, Bytes(2, 0));
        EXPECT_EQ(failed.entries, std::vector<uint32_t>(4, 0));
        EXPECT_TRUE(log_contains("Gif quantizer: out of memory"));
    }
}

// ---- the animated writer ----

TEST(GifAnimatedWriterTest, TheLayoutOfAnAnimation) {
    gif_writer_palette_init();
    const uint8_t* p = gif_writer.palette->entries;
    // Byte 0 of each entry is skipped. The palette counts red in the low three bits and green in
    // the next three, in steps of 32, and blue in the top two, in steps of 64: entry 255 is 224,
    // 224, 192.
    const auto entry = [&](int n) { return Bytes(p + n * 4 + 1, p + n * 4 + 4); };
    EXPECT_EQ(entry(0), (Bytes{0, 0, 0}));
    EXPECT_EQ(entry(7), (Bytes{224, 0, 0}));
    EXPECT_EQ(entry(56), (Bytes{0, 224, 0}));
    EXPECT_EQ(entry(192), (Bytes{0, 0, 192}));
    EXPECT_EQ(entry(255), (Bytes{224, 224, 192}));
    // Counts are written in 16 bits, low byte first: a delay of 300 becomes 44, 1, and a loop
    // count of -1 comes out as 255, 255, the same as 65535.
    struct Case {
        int32_t loops, delay;
        Bytes loop_bytes, delay_bytes;
    } cases[] = {{0, 4, {1, 0, 0}, {4, 0}}, {65535, 300, {1, 255, 255}, {44, 1}}, {-1, 1, {1, 255, 255}, {1, 0}},
                 {3, 0, {1, 3, 0}, {0, 0}}};
    Bytes palette_bytes;
    for (int n = 0; n < 256; ++n) palette_bytes = palette_bytes + entry(n);
    TempFolder folder;
    const std::string path = folder.file("anim.gif");
    std::vector<uint32_t> pixels(320 * 200);
    // The product is cut to 32 bits, which scatters the values over the whole colour range.
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint32_t(i * 2654435761u);
    for (const Case& c : cases) {
        // From the second case on the GIF before is still open, so this call also has to end that
        // one.
        ASSERT_NE(gif_writer_begin(320, 200, c.loops), nullptr);
        for (int frame = 0; frame < 2; ++frame)
            ASSERT_NE(gif_writer_add_frame(reinterpret_cast<const uint8_t*>(pixels.data()), c.delay), nullptr);
        ASSERT_EQ(gif_writer_save(path.c_str()), 0);
        const Bytes file = read_bytes(path);
        // Its looping and graphic control blocks are 89a's.
        const Bytes head = text("GIF89a") + Bytes{0x40, 0x01, 0xC8, 0x00, 0xF7, 0x00, 0x00};
        // Header, palette and loop block must be there before the slices below take iterators into
        // them.
        ASSERT_GT(file.size(), 13u + 768 + 19);
        EXPECT_EQ(Bytes(file.begin(), file.begin() + 13), head);
        EXPECT_EQ(Bytes(file.begin() + 13, file.begin() + 13 + 768), palette_bytes);
        // Three bytes of introducer, label and length, eleven letters, a length of 3, the 1 and
        // the two-byte count, and the terminator: 19 in all.
        const Bytes application = Bytes{0x21, 0xFF, 0x0B} + text("NETSCAPE2.0") + Bytes{0x03} + c.loop_bytes + Bytes{0x00};
        size_t at = 13 + 768;
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 19), application);
        at += 19;
        const Bytes control = Bytes{0x21, 0xF9, 0x04, 0} + c.delay_bytes + Bytes{0, 0};
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 8), control);
        at += 8;
        // 320 x 200 at (0, 0). 0x87 is a local table of 256 entries, not interlaced.
        EXPECT_EQ(Bytes(file.begin() + at, file.begin() + at + 10), (Bytes{0x2C, 0, 0, 0, 0, 0x40, 0x01, 0xC8, 0x00, 0x87}));
        EXPECT_EQ(file.back(), 0x3B);
        // Read back: two frames whose indices and tables are the writer's.
        GifRecordPtr back(gif_load_file(path.c_str()));
        ASSERT_NE(back, nullptr);
        for (int n = 0; n < 2; ++n) {
            // Saving leaves the writer's record in place, so the file can be compared with the
            // images it was made from.
            const GifImage* ours = gif_nth_image(*gif_writer.gif, n);
            const GifImage* read = gif_nth_image(*back, n);
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(gif_indices(*read), gif_indices(*ours));
            for (int k = 0; k < 256; ++k)
                EXPECT_EQ(0, std::memcmp(read->local_table->entries + k * 4 + 1, ours->local_table->entries + k * 4 + 1, 3));
        }
    }
    gif_writer_end();
    // After the end: no frame is added, a save leaves an empty file, the next begin is fresh.
    EXPECT_EQ(gif_writer_add_frame(reinterpret_cast<const uint8_t*>(pixels.data()), 1), nullptr);
    EXPECT_EQ(gif_writer_save(path.c_str()), 0);
    EXPECT_EQ(std::filesystem::file_size(path), 0u);
    ASSERT_NE(gif_writer_begin(2, 2, 0), nullptr);
    // The one block is the loop extension, written at the begin; nothing of the earlier animation
    // is left.
    EXPECT_EQ(gif_writer.gif->block_count, 1);
    EXPECT_EQ(gif_writer_begin(0, 2, 0), nullptr);
    EXPECT_TRUE(log_contains("GIF writer: a size of 0x2 refused"));
    // The refused begin also ended the GIF that was open, so no later frame can reach it.
    EXPECT_EQ(gif_writer.open, 0);
    gif_writer_end();
}

TEST(GifAnimatedWriterTest, AFailedAllocationAddsNoFrameAndBeginEndsTheOpenGif) {
    const uint32_t pixels[4] = {0x102030, 0xFFFFFF, 0, 0x808080};
    const auto* bytes = reinterpret_cast<const uint8_t*>(pixels);
    // A GIF never ended and one whose palette no frame took: the next begin releases both.
    ASSERT_NE(gif_writer_begin(2, 2, 0), nullptr);
    ASSERT_NE(gif_writer_add_frame(bytes, 1), nullptr);
    ASSERT_NE(gif_writer_begin(2, 2, 0), nullptr);
    ASSERT_NE(gif_writer_begin(2, 2, 0), nullptr);
    gif_writer_palette_init();
    ASSERT_NE(gif_writer_add_frame(bytes, 1), nullptr);
    // Every allocation of a frame fails in turn; each time the GIF stays as it was.
    for (int nth = 1;; ++nth) {
        // The count is taken afresh for each round. The loop fails the first allocation, then the
        // second, and so on until a round has fewer allocations than `nth` and the frame goes
        // through.
        const int32_t blocks = gif_writer.gif->block_count;
        alloc_mem_fail_nth(nth);
        GifRecord* added = gif_writer_add_frame(bytes, 2);
        alloc_mem_fail_nth(0);
        if (added) {
            // A frame adds two blocks, its control block and its image; after a failure neither
            // may remain.
            EXPECT_EQ(gif_writer.gif->block_count, blocks + 2);
            break;
        }
        EXPECT_EQ(gif_writer.gif->block_count, blocks) << nth;
        // Keeps the loop from running forever if the frame failed for some other reason.
        ASSERT_LT(nth, 40);
    }
    TempFolder folder;
    ASSERT_EQ(gif_writer_save(folder.file("a.gif").c_str()), 0);
    GifRecordPtr back(gif_load_file(folder.file("a.gif").c_str()));
    ASSERT_NE(back, nullptr);
    GifFrames frames(back.get());
    // One frame was added before the loop and one by its last round; the failed tries left no
    // trace in the file.
    EXPECT_EQ(frames.count, 2);
    gif_writer_end();
    // The begin's own allocations.
    for (int nth = 1; nth < 12; ++nth) {
        // Late values of `nth` may pass the begin's last allocation, so the result is only
        // compared with the open flag: a null result must leave nothing open.
        alloc_mem_fail_nth(nth);
        GifRecord* begun = gif_writer_begin(2, 2, 0);
        alloc_mem_fail_nth(0);
        EXPECT_EQ(begun != nullptr, gif_writer.open == 1);
        gif_writer_end();
    }
}

// ---- hostile files ----

// A small animation of three 6 x 5 frames with a control block each.
Bytes small_animation() {
    GifRecordPtr r = gif_screen_record(6, 5, {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00});
    for (int n = 0; n < 3; ++n) {
        // Disposals 0, 1 and 2 in turn, and index 2 transparent in the second image, which is also
        // the interlaced one.
        gif_add_control(*r, n, n == 1 ? 2 : -1, 5);
        Bytes pixels(30);
        // The third image has a table of two but uses indices 0 to 3. They can still be coded,
        // because the code size is at least 2, and the frames have to cope with colours that are
        // not there.
        for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t((i + n) % 4);
        gif_add_image(*r, gif_image_of(6, 5, pixels, n == 2 ? std::vector<uint32_t>{0x111111, 0x222222} : std::vector<uint32_t>{},
                                       n == 1));
    }
    return gif_stream_bytes(*r);
}

TEST(GifHostileTest, EveryTruncationReadsWhatIsThereAndSaysSo) {
    const Bytes whole = small_animation();
    for (size_t n = 0; n < whole.size(); ++n) {
        GifRecordPtr r = gif_read_bytes(Bytes(whole.begin(), whole.begin() + n));
        // With fewer than three bytes the letters GIF are incomplete, so there is no record; from
        // three on there must be one.
        if (n < 3) {
            EXPECT_EQ(r, nullptr) << n;
            continue;
        }
        ASSERT_NE(r, nullptr) << n;
        EXPECT_TRUE(log_contains("ends early", 4)) << n;
        // A cut record must also convert to frames, not just load.
        GifFrames frames(r.get());
        EXPECT_LE(frames.count, 3);
    }
    GifRecordPtr r = gif_read_bytes(whole);
    ASSERT_NE(r, nullptr);
    GifFrames frames(r.get());
    EXPECT_EQ(frames.count, 3);
}

TEST(GifHostileTest, UnusableCodeSizesRectanglesIndicesAndSizesAreLogged) {
    const Bytes screen = text("GIF89a") + screen_bytes(4, 4, 0x80) + Bytes{0, 0, 0, 255, 255, 255};
    const Bytes good = image_descriptor(0, 0, 4, 1, 0) + Bytes{0x02, 0x02, 0x8C, 0x53, 0x00};
    for (const uint8_t size : {12, 255}) {
        // The sound image directly behind the bad one shows that the sub-blocks of the unusable
        // section were skipped exactly.
        const Bytes file = screen + image_descriptor(0, 0, 2, 2, 0) + Bytes{size, 0x02, 0xFF, 0xFF, 0x00} + good + Bytes{0x3B};
        GifRecordPtr r = gif_read_bytes(file);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->block_count, 2) << "the next image is still read";
        EXPECT_EQ(gif_indices(*r->blocks[0]->image), Bytes(4, 0));
        EXPECT_EQ(gif_indices(*r->blocks[1]->image), Bytes(4, 1));
        EXPECT_TRUE(log_contains("LZW code size " + std::to_string(size) + " above 11"));
    }
    // Past the screen, and indices past a table of two: clipped and kept below, each logged.
    GifRecordPtr past = gif_screen_record(4, 4, {0x000000, 0xFFFFFF});
    gif_add_image(*past, gif_image_of(4, 4, Bytes(16, 1), {}));
    // At (2, 2) a 3 x 3 image reaches past the 4 x 4 screen, and only its first two columns and
    // rows show. Its second pixel has index 3 in a table of two, so (3, 2) keeps the white below.
    gif_add_image(*past, gif_image_of(3, 3, {0, 3, 0, 0, 0, 0, 0, 0, 0}, {}, false, 2, 2));
    // Wholly off the screen, this image changes nothing but still counts as a frame.
    gif_add_image(*past, gif_image_of(2, 2, Bytes(4, 0), {}, false, 60000, 3));
    GifRecordPtr read = gif_read_bytes(gif_stream_bytes(*past));
    ASSERT_NE(read, nullptr);
    GifFrames frames(read.get());
    ASSERT_EQ(frames.count, 3);
    EXPECT_EQ(frames.pixel(1, 2, 2), 0xFF000000u);
    EXPECT_EQ(frames.pixel(1, 3, 2), 0xFFFFFFFFu) << "index 3 leaves the frame below";
    EXPECT_EQ(frames.pixel(2, 3, 3), 0xFF000000u);
    EXPECT_TRUE(log_contains("clipped to the 4x4 screen"));
    EXPECT_TRUE(log_contains("colour index past the table's 2 entries"));
    // Sizes refused before anything is allocated.
    struct Case {
        Bytes file;
        const char* logged;
    } cases[] = {
        {text("GIF89a") + screen_bytes(65535, 65535, 0) + good, "screen of 65535x65535 refused"},
        {text("GIF89a") + screen_bytes(16384, 8192, 0) + good, "screen of 16384x8192 refused"},
        {screen + image_descriptor(0, 0, 16385, 1, 0) + Bytes{2, 0}, "image of 16385x1 refused"},
        {screen + image_descriptor(0, 0, 65535, 65535, 0) + Bytes{2, 0}, "image of 65535x65535 refused"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(gif_read_bytes(c.file), nullptr) << c.logged;
        EXPECT_TRUE(log_contains(c.logged)) << c.logged;
    }
    // Images of one file stop before their indices pass the budget; what came before stays.
    Bytes many = screen;
    // Each image takes 163,840,000 index bytes. Three make 491,520,000; a fourth would pass the
    // 536,870,912 of 512 MiB. The code size 12 with no data saves decoding work.
    for (int n = 0; n < 4; ++n) many = many + image_descriptor(0, 0, 16384, 10000, 0) + Bytes{12, 0x00};
    GifRecordPtr budget = gif_read_bytes(many);
    ASSERT_NE(budget, nullptr);
    EXPECT_EQ(budget->block_count, 3);
    EXPECT_TRUE(log_contains("images pass 512 MiB; reading stops"));
}

// Files that cannot be shown are refused by gif_open with one line naming the file and the
// reason; a later broken image ends the animation before it. A zero loop count plays forever
// and a control block reaches its image across the loop block and a comment.
TEST(GifHostileTest, RefusalsNameTheFileAndTheReason) {
    const Bytes table{0, 0, 0, 255, 255, 255};
    const Bytes screen = text("GIF89a") + screen_bytes(4, 4, 0x80) + table;
    const Bytes worked{0x02, 0x02, 0x8C, 0x53, 0x00};  // four pixels of index 1
    const Bytes good = image_descriptor(0, 0, 4, 1, 0) + worked;
    // About 113 million pixels with code size 0 and four blocks of filler: the refusal has to come
    // from the code size, not from the length of the data.
    Bytes huge = text("GIF89a") + screen_bytes(48, 36, 0x80) + table + image_descriptor(0, 0, 12288, 9216, 0) + Bytes{0};
    for (int n = 0; n < 4; ++n) huge = huge + Bytes{255} + Bytes(255, uint8_t(0x5A + n));
    huge = huge + Bytes{0, 0x3B};
    struct Case {
        const char* what;
        Bytes file;
        const char* logged;
    } cases[] = {
        {"no image", screen + Bytes{0x3B}, "refused: it holds no image"},
        {"no image data", screen + image_descriptor(0, 0, 4, 1, 0) + Bytes{2, 0, 0x3B}, "refused: its first image has no image data"},
        {"zero width", screen + image_descriptor(0, 0, 0, 4, 0) + worked + Bytes{0x3B}, "refused: its first image of 0x4 has no pixels"},
        {"zero height", screen + image_descriptor(0, 0, 4, 0, 0) + worked + Bytes{0x3B}, "refused: its first image of 4x0 has no pixels"},
        {"no palette", text("GIF89a") + screen_bytes(4, 4, 0) + good + Bytes{0x3B},
         "refused: its first image has no colour table, neither its own nor the screen's"},
        {"code size 12", screen + image_descriptor(0, 0, 4, 1, 0) + Bytes{12, 2, 0x8C, 0x53, 0, 0x3B},
         "refused: its first image has the LZW code size 12 (1 to 11 decode)"},
        {"a large image of code size 0", huge, "refused: its first image has the LZW code size 0 (1 to 11 decode)"},
        {"zero-width screen", text("GIF89a") + screen_bytes(0, 32, 0x80) + table + good + Bytes{0x3B},
         "refused: its screen of 0x32 has no pixels"},
        {"not a GIF", text("PNG89a"), "not a GIF file"},
    };
    TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("broken.gif");
        write_bytes(path, c.file);
        // Taken before the open, so that the difference counts only the lines this file caused.
        const size_t lines = log_count();
        EXPECT_EQ(gif_open(path.c_str()), nullptr);
        EXPECT_TRUE(log_contains("GIF " + path, 1));
        EXPECT_TRUE(log_contains(c.logged, 1)) << c.logged;
        // One line for the refusal (and the reader's own for a code size above 11).
        EXPECT_LE(log_count() - lines, std::string(c.what) == "code size 12" ? 2u : 1u);
    }
    // A later broken image: the frames before it play.
    {
        const std::string path = folder.file("second.gif");
        // The third image is sound, but it stands behind the broken one and is dropped with it.
        write_bytes(path, screen + good + image_descriptor(0, 0, 0, 4, 0) + worked + good + Bytes{0x3B});
        GifRecordPtr r(gif_open(path.c_str()));
        ASSERT_NE(r, nullptr);
        EXPECT_TRUE(log_contains("GIF " + path + ": image 2 of 0x4 has no pixels; the 1 before it are kept", 1));
        GifFrames f(r.get());
        EXPECT_EQ(f.count, 1);
    }
    // A control block (transparent index 1, disposal 2), the loop block with a zero count (play
    // forever) and a comment, then the image: transparent, and disposed before the next.
    {
        const Bytes control{0x21, 0xF9, 4, 2 << 2 | 1, 4, 0, 1, 0};
        const Bytes loop = Bytes{0x21, 0xFF, 11} + text("NETSCAPE2.0") + Bytes{3, 1, 0, 0, 0};
        const Bytes comment = Bytes{0x21, 0xFE, 5} + text("hello") + Bytes{0};
        const std::string path = folder.file("ordered.gif");
        write_bytes(path, screen + control + loop + comment + good + good + Bytes{0x3B});
        GifRecordPtr r(gif_open(path.c_str()));
        ASSERT_NE(r, nullptr);
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 2);
        EXPECT_EQ(f.pixel(0, 0, 0), 0u) << "index 1 is transparent";
        EXPECT_EQ(f.pixel(1, 0, 0), 0xFFFFFFFFu) << "the next image has no control block";
    }
    // The large image with a valid code size: clipped to the screen, the rest at index 0.
    {
        const std::string path = folder.file("large.gif");
        write_bytes(path, text("GIF89a") + screen_bytes(48, 36, 0x80) + table + image_descriptor(0, 0, 12288, 9216, 0) +
                              worked + Bytes{0x3B});
        GifRecordPtr r(gif_open(path.c_str()));
        ASSERT_NE(r, nullptr);
        GifFrames f(r.get());
        ASSERT_EQ(f.count, 1);
        EXPECT_EQ(f.frames[0]->width, 48);
        EXPECT_EQ(f.pixel(0, 3, 0), 0xFFFFFFFFu);
        // The worked section gives four pixels; the screen's last corner is far beyond them and
        // shows index 0 as opaque black.
        EXPECT_EQ(f.pixel(0, 47, 35), 0xFF000000u);
        EXPECT_TRUE(log_contains("clipped to the 48x36 screen"));
    }
}

TEST(GifHostileTest, FramesStopBeforeTheirBytesPassTheBudget) {
    // A frame of 8192 x 8192 at four bytes a pixel is 256 MiB. Two fill the 512 MiB exactly and
    // are allowed; the third would pass it.
    GifRecordPtr r = gif_screen_record(8192, 8192, {0x000000, 0xFFFFFF});
    for (int n = 0; n < 3; ++n) gif_add_image(*r, gif_image_of(1, 1, {1}, {}));
    GifFrames frames(r.get());
    EXPECT_EQ(frames.count, 2);
    EXPECT_EQ(frames.frames[2], nullptr);
    EXPECT_TRUE(log_contains("frames would pass 512 MiB; 2 of 3 made"));
}

TEST(GifHostileTest, AFailedAllocationReleasesTheRecord) {
    const Bytes whole = small_animation();
    // Fails each allocation of the load in turn until a round is left untouched. The record must
    // come back null every time before that.
    for (int nth = 1;; ++nth) {
        alloc_mem_fail_nth(nth);
        GifRecordPtr r = gif_read_bytes(whole);
        alloc_mem_fail_nth(0);
        if (r) break;
        EXPECT_TRUE(log_contains("ALLOC_MEM ERROR")) << nth;
        ASSERT_LT(nth, 200);
    }
    GifRecordPtr r = gif_read_bytes(whole);
    // The load succeeded, so these failures hit the conversion. What was finished before one of
    // them may stay, but not all three frames.
    for (int nth = 1; nth < 4; ++nth) {
        alloc_mem_fail_nth(nth);
        GifFrames frames(r.get());
        alloc_mem_fail_nth(0);
        EXPECT_LT(frames.count, 3) << nth;
    }
    EXPECT_TRUE(log_contains("gif alloc error"));
}
}  // namespace

namespace {
// The frames of one conversion share one block of pixels: whatever allocation fails, every
// frame made is whole, the entry after the last made is null, and releasing them (or the one
// picture taken from the first) gives every counted byte back. The second image's disposal 3
// makes the conversion allocate its saved rectangle too.
TEST(GifHostileTest, FramesReleaseEveryCountedByteWhicheverAllocationFails) {
    GifRecordPtr r = gif_screen_record(6, 5, {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00});
    for (int n = 0; n < 3; ++n) {
        gif_add_control(*r, n == 1 ? 3 : 1, -1, 5);
        // Image n is a 2 x 2 square at (n, n) with index n + 1 on its diagonal, so the pixel at
        // (i, i) tells which image was drawn last in frame i.
        gif_add_image(*r, gif_image_of(2, 2, {uint8_t(n + 1), 0, 0, uint8_t(n + 1)}, {}, false, n, n));
    }
    const int64_t start = mem_counter.load();
    for (int nth = 0; nth < 6; ++nth) {
        alloc_mem_fail_nth(nth);
        {
            GifFrames frames(r.get());
            // Switched off as soon as the conversion is over, so that the checks below allocate
            // normally.
            alloc_mem_fail_nth(0);
            ASSERT_LE(frames.count, 3) << nth;
            if (frames.frames && frames.count < 3) {
                EXPECT_EQ(frames.frames[frames.count], nullptr) << nth;
            }
            for (int32_t i = 0; i < frames.count; ++i) {
                EXPECT_EQ(frames.pixel(i, i, i), 0xFF000000u | (i == 0 ? 0xFFFFFFu : i == 1 ? 0xFF0000u : 0x00FF00u))
                    << nth << " frame " << i;
                // No image reaches (5, 4), so this pixel keeps the zero a fresh frame starts with,
                // in every frame and after any failure.
                EXPECT_EQ(frames.pixel(i, 5, 4), 0u) << nth << " frame " << i;
            }
            if (nth == 0) {
                EXPECT_EQ(frames.count, 3);
            }
        }
        // The inner block has released its frames by now, so the counter must be back at its
        // start, for a failed conversion as for a whole one.
        EXPECT_EQ(mem_counter.load(), start) << nth;
    }
    const Bytes bytes = gif_stream_bytes(*r);
    Picture picture;
    ASSERT_EQ(gif_picture_decode(bytes.data(), bytes.size(), picture, "three.gif"), 0);
    // The counter is back although the picture still holds its pixels: that buffer is outside the
    // count, and the caller gives it back with std::free.
    EXPECT_EQ(mem_counter.load(), start);
    ASSERT_EQ(picture.width, 6);
    EXPECT_EQ(reinterpret_cast<const uint32_t*>(picture.pixels)[0], 0xFFFFFFFFu);
    std::free(picture.pixels);
}
}  // namespace
