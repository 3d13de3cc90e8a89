// TGA reading and writing: the engine's own files byte for byte, files of other programs read
// right or refused.
#include "data/tga.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/memory.h"
#include "tests/data/datapack_fixture.h"

namespace {
// a with b after it.
std::vector<uint8_t> joined(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    // The old size is kept before the resize because it is the offset at which b's bytes begin.
    const size_t at = a.size();
    a.resize(at + b.size());
    // An empty vector's data() may be null, and memcpy must not be given a null pointer even for
    // zero bytes, so an empty b skips the copy.
    if (!b.empty()) std::memcpy(a.data() + at, b.data(), b.size());
    return a;
}

// Header values for tga_file. The defaults describe an uncompressed 24-bit colour file without a
// colour map, stored bottom row first, so a case names only what differs. Designated initialisers
// must follow the declaration order, so reordering the fields breaks the cases below.
struct TgaFields {
    uint8_t id_length = 0;
    uint8_t map_type = 0;
    uint8_t image_type = 2;
    uint16_t map_first = 0;
    uint16_t map_length = 0;
    uint8_t map_bits = 0;
    uint16_t width = 0;
    uint16_t height = 0;
    uint8_t depth = 24;
    uint8_t descriptor = 0;
};

// A TGA file: header, identification field, colour map, pixel bytes as given.
std::vector<uint8_t> tga_file(const TgaFields& f, const std::vector<uint8_t>& after_header) {
    // All 18 header bytes start at zero; bytes 8 to 11, the image origin, are not set below and
    // stay zero.
    std::vector<uint8_t> out(18, 0);
    out[0] = f.id_length;
    out[1] = f.map_type;
    out[2] = f.image_type;
    // 16-bit values go low byte first: a map_length of 256 becomes 0 in byte 5 and 1 in byte 6.
    out[3] = f.map_first & 0xff;
    out[4] = f.map_first >> 8;
    out[5] = f.map_length & 0xff;
    out[6] = f.map_length >> 8;
    out[7] = f.map_bits;
    out[12] = f.width & 0xff;
    out[13] = f.width >> 8;
    out[14] = f.height & 0xff;
    out[15] = f.height >> 8;
    out[16] = f.depth;
    out[17] = f.descriptor;
    return joined(out, after_header);
}

// Copies the pixel block out so that it can be compared as a vector. Grey pictures, which include
// colour-mapped ones holding indices, have one byte per pixel, others four: a 3 x 2 colour picture
// gives 24 bytes. The picture must be loaded, since the block is read without a null check.
std::vector<uint8_t> pixels_of(const Picture& p) {
    const size_t n = size_t(p.width) * p.height * (p.kind == PICTURE_GREY ? 1 : 4);
    return {p.pixels, p.pixels + n};
}

// Frees the three blocks a loaded picture owns. Blocks that were never allocated are null, which
// free accepts, and the reset to an empty Picture keeps a second release from freeing them twice.
void release(Picture& p) {
    std::free(p.pixels);
    std::free(p.palette_planes);
    std::free(p.palette_rgb);
    p = Picture{};
}

// A 3 x 2 colour picture and a 3 x 2 grey one, rows top-down.
const std::vector<uint8_t> colour_3x2 = {
    1, 2, 3, 9,  4, 5, 6, 9,  7, 8, 9, 9,        // top row
    10, 11, 12, 9, 13, 14, 15, 9, 16, 17, 18, 9,  // bottom row
};
const std::vector<uint8_t> grey_3x2 = {1, 2, 3, 4, 5, 6};

}  // namespace

// Checks one picture in three ways: the saved file against hand-written bytes, tga_encode against
// the same bytes, and the loaded picture against its source.
TEST(Tga, SaveWritesBottomUpFilesThatLoadBack) {
    TempFolder folder;
    struct Case {
        int mode;
        const std::vector<uint8_t>* source;
        uint8_t type, depth;
        std::vector<uint8_t> body;    // file bytes after the header: bottom row first
        std::vector<uint8_t> loaded;  // picture pixels after loading
    };
    // Mode 2 takes four bytes per source pixel and mode 1 takes one. The fourth colour byte, 9 in
    // the source, is not written to the 24-bit file, so it comes back as 255 and not as 9. Grey
    // pixels return unchanged.
    const Case cases[] = {
        {2, &colour_3x2, 2, 24,
         {10, 11, 12, 13, 14, 15, 16, 17, 18, 1, 2, 3, 4, 5, 6, 7, 8, 9},
         {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255, 13, 14, 15, 255, 16, 17, 18, 255}},
        {1, &grey_3x2, 3, 8, {4, 5, 6, 1, 2, 3}, grey_3x2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        const std::string path = folder.file("pic.tga");
        ASSERT_EQ(tga_save(path.c_str(), c.source->data(), 3, 2, c.mode, 0), 0);
        const std::vector<uint8_t> file = read_bytes(path);
        // The descriptor keeps its default of 0, which marks the bottom row as the first one in
        // the file.
        std::vector<uint8_t> expected = tga_file({.image_type = c.type, .width = 3, .height = 2, .depth = c.depth}, c.body);
        EXPECT_EQ(file, expected);
        std::vector<uint8_t> encoded;
        ASSERT_TRUE(tga_encode(encoded, c.source->data(), 3, 2, c.mode));
        EXPECT_EQ(encoded, expected);

        Picture p;
        ASSERT_EQ(tga_load(path.c_str(), 0, p), 0);
        EXPECT_EQ(p.kind, c.mode == 2 ? PICTURE_COLOR : PICTURE_GREY);
        EXPECT_EQ(p.width, 3);
        EXPECT_EQ(p.height, 2);
        // The filled-in 255s do not count as alpha from the file, so the flag stays 0.
        EXPECT_EQ(p.alpha_flag, 0);
        EXPECT_EQ(pixels_of(p), c.loaded);
        release(p);
    }
}

TEST(Tga, TwoByTwoColourFileIsThirtyBytes) {
    TempFolder folder;
    const uint32_t pixels[4] = {0x00112233, 0x00445566, 0x00778899, 0x00aabbcc};
    const std::string path = folder.file("two.tga");
    ASSERT_EQ(tga_save(path.c_str(), pixels, 2, 2, 2, 0), 0);
    const std::vector<uint8_t> file = read_bytes(path);
    // 18 header bytes plus 2 x 2 pixels of 3 bytes each make 30.
    ASSERT_EQ(file.size(), 30u);
    EXPECT_EQ(file[2], 2);
    EXPECT_EQ(file[12], 2);
    EXPECT_EQ(file[14], 2);
    EXPECT_EQ(file[16], 24);
    EXPECT_EQ(file[17], 0);
    const std::vector<uint8_t> body(file.begin() + 18, file.end());
    // The words lie in memory low byte first, so 0x00778899 is written as 99 88 77 and its top
    // byte is dropped. That pixel is the third of four, the start of the bottom row, and therefore
    // comes first in the file.
    EXPECT_EQ(body, (std::vector<uint8_t>{0x99, 0x88, 0x77, 0xcc, 0xbb, 0xaa, 0x33, 0x22, 0x11, 0x66, 0x55, 0x44}));
}

// Runs the same kinds of file through tga_decode as disk and as pack data, because the source
// changes the outcome: 32-bit pixels set alpha_flag to 2 only from disk, and colour-mapped files
// are refused from a pack.
TEST(Tga, ReadsTheEngineTypesFromDiskAndPack) {
    TempFolder folder;
    std::vector<uint8_t> palette(768);
    for (int c = 0; c < 256; ++c) {
        palette[3 * c] = uint8_t(c);            // blue
        palette[3 * c + 1] = uint8_t(c ^ 0x55);  // green
        palette[3 * c + 2] = uint8_t(255 - c);   // red
    }
    // The map precedes the indices in the file. The stored indices 0 1 / 2 3 become 2 3 / 0 1 with
    // the top row first, and each is then turned into 255 minus itself, which gives the expected
    // 253 252 255 254.
    std::vector<uint8_t> mapped_body = palette;
    for (uint8_t i : {0, 1, 2, 3}) mapped_body.push_back(i);  // 2 x 2 indices, bottom row first

    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        TgaSource source;
        int result;
        uint8_t kind, alpha_flag;
        std::vector<uint8_t> pixels;
    };
    const Case cases[] = {
        {"grey", tga_file({.image_type = 3, .width = 2, .height = 2, .depth = 8}, {1, 2, 3, 4}), TGA_FROM_DISK, 0,
         PICTURE_GREY, 0, {3, 4, 1, 2}},
        {"24-bit", tga_file({.width = 1, .height = 2}, {1, 2, 3, 4, 5, 6}), TGA_FROM_PACK, 0, PICTURE_COLOR, 0,
         {4, 5, 6, 255, 1, 2, 3, 255}},
        {"32-bit disk", tga_file({.width = 1, .height = 2, .depth = 32}, {1, 2, 3, 4, 5, 6, 7, 8}), TGA_FROM_DISK, 0,
         PICTURE_COLOR, 2, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"32-bit pack", tga_file({.width = 1, .height = 2, .depth = 32}, {1, 2, 3, 4, 5, 6, 7, 8}), TGA_FROM_PACK, 0,
         PICTURE_COLOR, 0, {5, 6, 7, 8, 1, 2, 3, 4}},
        {"mapped disk",
         tga_file({.map_type = 1, .image_type = 1, .map_length = 256, .map_bits = 24, .width = 2, .height = 2, .depth = 8},
                  mapped_body),
         TGA_FROM_DISK, 0, PICTURE_GREY, 0, {253, 252, 255, 254}},
        {"mapped pack",
         tga_file({.map_type = 1, .image_type = 1, .map_length = 256, .map_bits = 24, .width = 2, .height = 2, .depth = 8},
                  mapped_body),
         TGA_FROM_PACK, -1, 0, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        ASSERT_EQ(tga_decode(c.file.data(), c.file.size(), p, c.source, c.what), c.result);
        // A refused file must leave no pixel block behind, so there is nothing to compare or
        // release.
        if (c.result != 0) {
            EXPECT_EQ(p.pixels, nullptr);
            continue;
        }
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.alpha_flag, c.alpha_flag);
        EXPECT_EQ(pixels_of(p), c.pixels);
        // Byte 2 of the file is the image type; type 1 is colour-mapped, the one kind here that
        // comes with palettes.
        if (c.file[2] == 1) {
            // Index i of the picture selects the colour the file's index 255 - i has.
            ASSERT_NE(p.palette_rgb, nullptr);
            ASSERT_NE(p.palette_planes, nullptr);
            // palette_rgb holds red first, while the file's map holds blue first. File entry 0 is
            // blue 0, green 0x55, red 255, and it moves to index 255.
            EXPECT_EQ(p.palette_rgb[3 * 255 + 0], 255);  // file entry 0: red 255
            EXPECT_EQ(p.palette_rgb[3 * 255 + 1], 0x55);
            EXPECT_EQ(p.palette_rgb[3 * 255 + 2], 0);
            // The planes are 256 bytes each, in the order blue, green, red. File entry 7 moves to
            // index 248, so its values lie at 248, 256 + 248 = 504 and 512 + 248 = 760.
            EXPECT_EQ(p.palette_planes[255 - 7], 7);          // blue plane
            EXPECT_EQ(p.palette_planes[511 - 7], 7 ^ 0x55);   // green plane
            EXPECT_EQ(p.palette_planes[767 - 7], 255 - 7);    // red plane
        }
        // The same file from disk, whole and as the last bytes of a larger file.
        if (c.source == TGA_FROM_DISK) {
            // The 37 filler bytes shift the picture away from the start, so a loader that ignored
            // the given size would take 0xee bytes for the header.
            const std::vector<uint8_t> larger = joined(std::vector<uint8_t>(37, 0xee), c.file);
            write_bytes(folder.file("whole.tga"), c.file);
            write_bytes(folder.file("tail.bin"), larger);
            Picture whole, tail;
            ASSERT_EQ(tga_load(folder.file("whole.tga").c_str(), 0, whole), 0);
            // A size other than 0 tells tga_load that the picture is that many bytes at the end of
            // the file; 0, as above, means the whole file.
            ASSERT_EQ(tga_load(folder.file("tail.bin").c_str(), int32_t(c.file.size()), tail), 0);
            EXPECT_EQ(pixels_of(whole), c.pixels);
            EXPECT_EQ(pixels_of(tail), c.pixels);
            EXPECT_EQ(whole.alpha_flag, c.alpha_flag);
            release(whole);
            release(tail);
        }
        release(p);
    }
}

TEST(Tga, IndexedSaveKeepsEveryPixelsColour) {
    TempFolder folder;
    std::vector<uint8_t> palette(768);
    // Components stay within 0 to 63 because saving multiplies them by 4, and 4 x 63 = 252 still
    // fits a byte. Red and green together differ for every k, so a pixel that ends up with a wrong
    // entry shows a wrong colour: 63 gives 63 and 15, 64 gives 0 and 16.
    for (int k = 0; k < 256; ++k) {
        palette[3 * k] = uint8_t(k % 64);
        palette[3 * k + 1] = uint8_t((k / 4) % 64);
        palette[3 * k + 2] = 63;
    }
    const std::vector<uint8_t> indices = {0, 10, 200, 255, 63, 64};  // 3 x 2, top row first
    const std::string path = folder.file("mapped.tga");
    ASSERT_EQ(tga_save_indexed(path.c_str(), indices.data(), 3, 2, palette.data()), 0);
    const std::vector<uint8_t> file = read_bytes(path);
    ASSERT_EQ(file.size(), 18u + 768u + 6u);
    EXPECT_EQ(file[1], 1);
    EXPECT_EQ(file[2], 1);
    // The shift binds tighter than the or, so this reads 0 | (1 << 8) = 256 entries.
    EXPECT_EQ(file[5] | file[6] << 8, 256);
    EXPECT_EQ(file[7], 24);
    EXPECT_EQ(file[16], 8);
    // The indexed save writes 8 here, where tga_save leaves 0.
    EXPECT_EQ(file[17], 8);
    EXPECT_EQ(file[18 + 3 * 10 + 2], 4 * 10);  // entry 10: red = 4 x 10, stored third

    Picture p;
    ASSERT_EQ(tga_load(path.c_str(), 0, p), 0);
    // Loading reverses the indices and the palette together, so the numbers change but the colours
    // do not: stored index 200 comes back as 55, and entry 55 holds four times the colour of
    // palette entry 200. Rows are top-down on both sides, so positions match directly.
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const int stored = indices[y * 3 + x];
            const int index = p.pixels[y * 3 + x];
            EXPECT_EQ(index, 255 - stored);
            EXPECT_EQ(p.palette_rgb[3 * index + 0], uint8_t(4 * palette[3 * stored + 0]));
            EXPECT_EQ(p.palette_rgb[3 * index + 1], uint8_t(4 * palette[3 * stored + 1]));
            EXPECT_EQ(p.palette_rgb[3 * index + 2], uint8_t(4 * palette[3 * stored + 2]));
        }
    }
    release(p);
}

TEST(Tga, FilesOfOtherProgramsAreReadRightOrRefused) {
    TempFolder folder;
    const std::vector<uint8_t> rows = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};  // 2 x 2, 24-bit
    const std::vector<uint8_t> with_id = joined({'h', 'e', 'l', 'l', 'o'}, rows);
    const std::vector<uint8_t> with_map = joined(std::vector<uint8_t>(768, 0x77), rows);

    // The file's first row is pixels 1-3 and 4-6, its second 7-9 and 10-12. With a bottom origin
    // the second row moves to the top; with a right origin the two pixels within each row also
    // change places.
    const std::vector<uint8_t> bottom_up = {7, 8, 9, 255, 10, 11, 12, 255, 1, 2, 3, 255, 4, 5, 6, 255};
    const std::vector<uint8_t> top_down = {1, 2, 3, 255, 4, 5, 6, 255, 7, 8, 9, 255, 10, 11, 12, 255};
    const std::vector<uint8_t> top_down_mirrored = {4, 5, 6, 255, 1, 2, 3, 255, 10, 11, 12, 255, 7, 8, 9, 255};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        std::vector<uint8_t> pixels;  // empty: refused
        const char* log;
    };
    // The files refused for their format carry enough bytes for the sizes they state, so the
    // refusal comes from the format: 16-bit pixels need 8 bytes and get 12. The huge picture would
    // need about 17 GB from a 12-byte body, and must be reported as too large, not as short.
    const Case cases[] = {
        {"identification field", tga_file({.id_length = 5, .width = 2, .height = 2}, with_id), bottom_up, nullptr},
        {"top-left origin", tga_file({.width = 2, .height = 2, .descriptor = 0x20}, rows), top_down, nullptr},
        {"top-right origin", tga_file({.width = 2, .height = 2, .descriptor = 0x30}, rows), top_down_mirrored, nullptr},
        {"colour map before colour pixels",
         tga_file({.map_type = 1, .map_length = 256, .map_bits = 24, .width = 2, .height = 2}, with_map), bottom_up,
         nullptr},
        {"run-length colour", tga_file({.image_type = 10, .width = 2, .height = 2}, rows), {}, "run-length"},
        {"run-length grey", tga_file({.image_type = 11, .width = 2, .height = 2, .depth = 8}, rows), {}, "run-length"},
        {"16-bit colour", tga_file({.width = 2, .height = 2, .depth = 16}, rows), {}, "16-bit"},
        {"16-bit grey", tga_file({.image_type = 3, .width = 2, .height = 2, .depth = 16}, rows), {}, "16-bit"},
        {"16-entry colour map",
         tga_file({.map_type = 1, .image_type = 1, .map_length = 16, .map_bits = 24, .width = 2, .height = 2, .depth = 8},
                  std::vector<uint8_t>(48 + 4, 0)),
         {}, "colour maps"},
        {"15-bit colour map",
         tga_file({.map_type = 1, .image_type = 1, .map_length = 256, .map_bits = 15, .width = 2, .height = 2, .depth = 8},
                  std::vector<uint8_t>(512 + 4, 0)),
         {}, "colour maps"},
        {"map starting at entry 1",
         tga_file({.map_type = 1, .image_type = 1, .map_first = 1, .map_length = 256, .map_bits = 24, .width = 2,
                   .height = 2, .depth = 8},
                  std::vector<uint8_t>(768 + 4, 0)),
         {}, "colour maps"},
        {"colour-mapped without a map", tga_file({.image_type = 1, .width = 2, .height = 2, .depth = 8}, {0, 1, 2, 3}),
         {}, "colour maps"},
        {"unknown type", tga_file({.image_type = 33, .width = 2, .height = 2}, rows), {}, "image type 33"},
        {"short pixel data", tga_file({.width = 2, .height = 2}, std::vector<uint8_t>(rows.begin(), rows.end() - 1)), {},
         "shorter"},
        {"short identification field", tga_file({.id_length = 200, .width = 1, .height = 1}, {1, 2, 3}), {}, "ends early"},
        {"huge sides, few bytes", tga_file({.width = 65535, .height = 65535, .depth = 32}, rows), {}, "too large"},
        {"header cut", std::vector<uint8_t>(17, 0), {}, "ends early"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = folder.file("foreign.tga");
        write_bytes(path, c.file);
        // The picture starts with recognisable values so that a refusal which wrote to it would
        // show. The pointer leads to a local variable, so it must never reach release; the refused
        // branch leaves the loop before that call.
        uint8_t sentinel = 0;
        Picture p;
        p.pixels = &sentinel;
        p.width = 77;
        const int result = tga_load(path.c_str(), 0, p);
        Picture header;
        const int header_result = tga_file_header(path.c_str(), 0, header);
        if (c.pixels.empty()) {
            EXPECT_EQ(result, -1);
            // The probe refuses the same files as the full load, even the one whose header is fine
            // but whose pixel data is a byte short, so it has to check the length as well.
            EXPECT_EQ(header_result, -1);
            EXPECT_EQ(p.pixels, &sentinel);  // untouched
            EXPECT_EQ(p.width, 77);
            EXPECT_TRUE(log_contains(c.log, 4)) << c.log;
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(header_result, 0);
        EXPECT_EQ(header.kind, PICTURE_COLOR);
        EXPECT_EQ(header.width, 2);
        EXPECT_EQ(header.height, 2);
        EXPECT_EQ(pixels_of(p), c.pixels);
        release(p);
    }
}

TEST(Tga, HeaderProbeReportsKindAndSize) {
    TempFolder folder;
    struct Case {
        std::vector<uint8_t> file;
        uint8_t kind;
    };
    // A width of 300 needs both header bytes, 44 + 1 x 256; reading only the low one would report
    // 44. The colour-mapped file counts as grey, as it does when loaded.
    const Case cases[] = {
        {tga_file({.image_type = 2, .width = 300, .height = 2, .depth = 24}, std::vector<uint8_t>(300 * 2 * 3)),
         PICTURE_COLOR},
        {tga_file({.image_type = 3, .width = 300, .height = 2, .depth = 8}, std::vector<uint8_t>(600)), PICTURE_GREY},
        {tga_file({.map_type = 1, .image_type = 1, .map_length = 256, .map_bits = 24, .width = 300, .height = 2,
                   .depth = 8},
                  std::vector<uint8_t>(768 + 600)),
         PICTURE_GREY},
    };
    for (const Case& c : cases) {
        // Five leading bytes make the probe find the header from the end of the file by the given
        // size.
        const std::vector<uint8_t> larger = joined(std::vector<uint8_t>(5, 1), c.file);
        write_bytes(folder.file("probe.bin"), larger);
        Picture p;
        ASSERT_EQ(tga_file_header(folder.file("probe.bin").c_str(), int32_t(c.file.size()), p), 0);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.width, 300);
        EXPECT_EQ(p.height, 2);
        EXPECT_EQ(p.alpha_flag, 0);
        // The probe fills in kind and size but allocates no pixels, so these pictures need no
        // release.
        EXPECT_EQ(p.pixels, nullptr);
    }
    Picture p;
    EXPECT_EQ(tga_file_header(folder.file("missing.tga").c_str(), 0, p), -1);
}

TEST(Tga, SaveFailuresAreReported) {
    TempFolder folder;
    // Relative names below resolve inside the temporary folder. Locals are destroyed in reverse
    // order, so this object goes before the folder it was given.
    WorkingFolder here(folder.path());
    const uint8_t grey[4] = {1, 2, 3, 4};
    // "dat" does not exist: the data-folder save cannot create its file.
    EXPECT_EQ(tga_save("shots\\snap.tga", grey, 2, 2, 1, 1), 1);
    EXPECT_TRUE(log_contains("error saving shots\\snap.tga", 2));
    // With the folder there, the name lands below "dat/" in lower case.
    std::filesystem::create_directories(folder.path() / "dat" / "shots");
    EXPECT_EQ(tga_save("Shots\\Snap.tga", grey, 2, 2, 1, 1), 0);
    // 18 header bytes plus four grey pixels.
    EXPECT_EQ(read_bytes("dat/shots/snap.tga").size(), 22u);
    // Sides beyond 16 bits would be written cut short: refused.
    std::vector<uint8_t> wide(65536, 0);
    // 65536 does not fit the 16-bit width field, whose two bytes would both be 0. The buffer holds
    // 65536 grey pixels, enough for this shape and for the 1 x 65536 one below.
    EXPECT_EQ(tga_save("wide.tga", wide.data(), 65536, 1, 1, 0), 1);
    // The refusal has to come before the file is created, or an empty one would remain.
    EXPECT_FALSE(std::filesystem::exists("wide.tga"));
    std::vector<uint8_t> out;
    EXPECT_FALSE(tga_encode(out, wide.data(), 1, 65536, 1));
    // The temporary palette lives until the end of the full expression, so its data() stays valid
    // during the call. The save fails because the folder dat/missing was never made.
    EXPECT_EQ(tga_save_indexed("dat/missing/x.tga", grey, 2, 2, std::vector<uint8_t>(768).data()), 1);
}

TEST(Tga, OutOfMemoryLeavesThePictureUntouched) {
    TempFolder folder;
    const std::string path = folder.file("grey.tga");
    const std::vector<uint8_t> bytes = tga_file({.image_type = 3, .width = 2, .height = 2, .depth = 8}, {1, 2, 3, 4});
    write_bytes(path, bytes);
    // From a file the first allocation is the read buffer; in memory it is the pixel block.
    const struct {
        const char* what;
        // Both lambdas capture nothing, so they convert to this plain function pointer; each
        // ignores the argument meant for the other.
        int (*load)(const std::string&, const std::vector<uint8_t>&, Picture&);
    } cases[] = {
        {"file", [](const std::string& file, const std::vector<uint8_t>&, Picture& p) { return tga_load(file.c_str(), 0, p); }},
        {"memory", [](const std::string&, const std::vector<uint8_t>& data, Picture& p) {
             return tga_decode(data.data(), data.size(), p, TGA_FROM_DISK, "grey");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Picture p;
        alloc_mem_fail_next(1);
        EXPECT_EQ(c.load(path, bytes, p), -1);
        // Clears the forced failure before the checks, so that one left unused cannot hit a later
        // allocation.
        alloc_mem_fail_next(0);
        EXPECT_EQ(p.pixels, nullptr);
        // The header says 2 x 2, yet the width stays 0: sizes may be stored in the picture only
        // once its memory has been obtained.
        EXPECT_EQ(p.width, 0);
        EXPECT_TRUE(log_contains("ALLOC_MEM ERROR", 2));
        EXPECT_EQ(file_error_flag, 1);
        // The flag is global and stays set, so it is cleared for the next case to prove that its
        // own failure sets it.
        file_error_flag = 0;
    }
}
