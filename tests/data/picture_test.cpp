// Picture loading by name: every decoder from the data pack and from "dat/", the header
// probe, the memory count, resizing through the graphics hook, and the failures.
#include "data/picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>
// clang-format off
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
// clang-format on
// clang-format off
#include <jpeglib.h>
// clang-format on

#include "core/hooks.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/files.h"
#include "data/tga.h"
#include "platform/paths.h"
#include "tests/data/datapack_fixture.h"
#include "tests/data/gif_fixture.h"
#include "tests/data/png_fixture.h"

#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#include <stb/stb_image_write.h>
#pragma GCC diagnostic pop

namespace {

constexpr int W = 8, H = 6;

// The test picture's pixel: blue, green, red, alpha.
uint8_t channel(int x, int y, int c) {
    const uint8_t v[4] = {uint8_t(x * 30), uint8_t(y * 40), uint8_t(200 - x * 10), uint8_t(x * y * 5)};
    return v[c];
}

std::vector<uint8_t> bgra(int w, int h) {
    std::vector<uint8_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) p.push_back(channel(x, y, c));
    return p;
}

std::vector<uint8_t> grey(int w, int h) {
    std::vector<uint8_t> p;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p.push_back(uint8_t(x * 20 + y * 3));
    return p;
}

std::vector<uint8_t> tga_of(const std::vector<uint8_t>& pixels, int w, int h, int mode) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(tga_encode(out, pixels.data(), w, h, mode));
    return out;
}

// A 32-bit TGA (the engine writes 24 bits; other programs write 32).
std::vector<uint8_t> tga32_of(const std::vector<uint8_t>& pixels, int w, int h) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(w);
    out[14] = uint8_t(h);
    out[16] = 32;
    for (int y = h - 1; y >= 0; --y) out.insert(out.end(), &pixels[size_t(y) * w * 4], &pixels[size_t(y + 1) * w * 4]);
    return out;
}

// JPEG of blocks of one colour each (8 x 8 blocks without chroma subsampling come back
// within a few levels). `rgb` holds red, green, blue per pixel, or one grey byte.
std::vector<uint8_t> jpeg_of(const std::vector<uint8_t>& rgb, int w, int h, bool colour) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = colour ? 3 : 1;
    info.in_color_space = colour ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    for (int c = 0; c < info.num_components; ++c) info.comp_info[c].h_samp_factor = info.comp_info[c].v_samp_factor = 1;
    jpeg_start_compress(&info, TRUE);
    const int stride = w * info.input_components;
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(&rgb[size_t(info.next_scanline) * stride]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::vector<uint8_t> bytes(out, out + size);
    std::free(out);
    return bytes;
}

void append(void* context, void* data, int size) {
    auto* out = static_cast<std::vector<uint8_t>*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

std::vector<uint8_t> png_of(const std::vector<uint8_t>& pixels, int w, int h, int channels) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(stbi_write_png_to_func(append, &out, w, h, channels, pixels.data(), w * channels));
    return out;
}

// The colour JPEG: left block (R, G, B) = (200, 40, 10), right block (20, 90, 250).
const uint8_t jpeg_left[3] = {200, 40, 10}, jpeg_right[3] = {20, 90, 250};
std::vector<uint8_t> jpeg_rgb() {
    std::vector<uint8_t> p;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) {
            const uint8_t* c = x < 8 ? jpeg_left : jpeg_right;
            p.insert(p.end(), c, c + 3);
        }
    return p;
}

// What a loaded picture must hold.
struct Expected {
    uint8_t kind;
    int width, height;
    uint8_t alpha_flag;
    int tolerance;                // per byte (JPEG is lossy)
    std::vector<uint8_t> pixels;  // picture pixels, blue first
};

std::vector<uint8_t> rgb_to_bgra(const std::vector<uint8_t>& rgb, uint8_t alpha) {
    std::vector<uint8_t> out;
    for (size_t i = 0; i < rgb.size(); i += 3) out.insert(out.end(), {rgb[i + 2], rgb[i + 1], rgb[i], alpha});
    return out;
}

std::vector<uint8_t> drop_alpha(std::vector<uint8_t> p, uint8_t alpha) {
    for (size_t i = 3; i < p.size(); i += 4) p[i] = alpha;
    return p;
}

void expect_picture(const Picture& p, const Expected& e) {
    EXPECT_EQ(p.kind, e.kind);
    EXPECT_EQ(p.width, e.width);
    EXPECT_EQ(p.height, e.height);
    EXPECT_EQ(p.alpha_flag, e.alpha_flag);
    ASSERT_NE(p.pixels, nullptr);
    ASSERT_EQ(size_t(picture_bytes(p)), e.pixels.size());
    int worst = 0;
    for (size_t i = 0; i < e.pixels.size(); ++i) worst = std::max(worst, std::abs(int(p.pixels[i]) - int(e.pixels[i])));
    EXPECT_LE(worst, e.tolerance);
}

// A working folder with a data pack and a "dat/" folder holding the same kinds of picture.
class PictureFiles : public ::testing::Test {
protected:
    void SetUp() override {
        const std::vector<uint8_t> colour = bgra(W, H);
        std::vector<uint8_t> rgb, rgba_grey;
        for (size_t i = 0; i < colour.size(); i += 4) rgb.insert(rgb.end(), {colour[i + 2], colour[i + 1], colour[i]});
        const std::vector<uint8_t> levels = grey(W, H);
        for (size_t i = 0; i < levels.size(); ++i) rgba_grey.insert(rgba_grey.end(), {levels[i], uint8_t(i * 5)});
        std::vector<uint8_t> grey_jpeg(64, 100);
        std::vector<uint8_t> palette(768, 0), indices = {0, 1, 2, 3};

        files = {
            {"grey.tga", tga_of(levels, W, H, 1), {PICTURE_GREY, W, H, 0, 0, levels}},
            {"colour.tga", tga_of(colour, W, H, 2), {PICTURE_COLOR, W, H, 0, 0, drop_alpha(colour, 255)}},
            {"alpha.tga", tga32_of(colour, W, H), {PICTURE_COLOR, W, H, 2, 0, colour}},  // disk: 2, pack: 0
            {"colour.jpg", jpeg_of(jpeg_rgb(), 16, 8, true), {PICTURE_COLOR, 16, 8, 0, 4, rgb_to_bgra(jpeg_rgb(), 255)}},
            {"grey.jpeg", jpeg_of(grey_jpeg, 8, 8, false), {PICTURE_GREY, 8, 8, 0, 2, grey_jpeg}},
            {"colour.png", png_of(rgb, W, H, 3), {PICTURE_COLOR, W, H, 2, 0, drop_alpha(colour, 255)}},
            {"grey.png", png_of(levels, W, H, 1), {PICTURE_GREY, W, H, 0, 0, levels}},
            {"greyalpha.png", png_of(rgba_grey, W, H, 2), {PICTURE_COLOR, W, H, 2, 0, {}}},
        };
        // Grey with alpha widens to four bytes: the level three times, then the alpha.
        for (size_t i = 0; i < levels.size(); ++i)
            files.back().expected.pixels.insert(files.back().expected.pixels.end(),
                                                {levels[i], levels[i], levels[i], uint8_t(i * 5)});
        // Grey with a transparent level (tRNS) widens the same way, the key level clear.
        std::vector<std::vector<uint8_t>> grey_rows(H);
        Expected keyed{PICTURE_COLOR, W, H, 2, 0, {}};
        for (size_t i = 0; i < levels.size(); ++i) {
            grey_rows[i / W].push_back(levels[i]);
            keyed.pixels.insert(keyed.pixels.end(), {levels[i], levels[i], levels[i], uint8_t(levels[i] == 23 ? 0 : 255)});
        }
        files.push_back({"greytrns.png", PngFile().header(W, H, 8, 0).chunk("tRNS", {0, 23}).rows(grey_rows).end(), keyed});

        std::vector<DatapackInput> entries;
        for (const TestFile& f : files) {
            entries.push_back({"velmora\\test\\" + f.name, f.bytes, f.name.find("jp") != std::string::npos});
            write_bytes(folder.file("dat/velmora/disk/" + f.name), f.bytes);
        }
        // The pack's colour-mapped picture is refused; on disk it reads.
        std::vector<uint8_t> mapped(18 + palette.size() + indices.size(), 0);
        mapped[1] = 1, mapped[2] = 1, mapped[6] = 1, mapped[7] = 24, mapped[12] = 2, mapped[14] = 2, mapped[16] = 8;
        std::copy(palette.begin(), palette.end(), mapped.begin() + 18);
        std::copy(indices.begin(), indices.end(), mapped.begin() + 18 + palette.size());
        entries.push_back({"velmora\\test\\mapped.tga", mapped, false});
        write_bytes(folder.file("dat/velmora/disk/mapped.tga"), mapped);
        std::vector<uint8_t> broken = files[5].bytes;  // a PNG cut in the middle of its data
        broken.resize(broken.size() / 2);
        write_bytes(folder.file("dat/velmora/disk/broken.png"), broken);
        std::vector<uint8_t> cut_jpeg = files[3].bytes;
        cut_jpeg.resize(cut_jpeg.size() - 40);
        write_bytes(folder.file("dat/velmora/disk/cut.jpg"), cut_jpeg);
        write_bytes(folder.file("dat/velmora/disk/picture.tif"), files[0].bytes);
        write_bytes(folder.file("pack.dat"), build_pack(entries));
        ASSERT_EQ(datapack_open_paths(folder.file("pack.dat").c_str(), nullptr), 0);
        ASSERT_EQ(datapack_tables.entry_count, int32_t(entries.size()));
    }

    void TearDown() override {
        datapack_close();
        engine_hooks_reset();
    }

    struct TestFile {
        std::string name;
        std::vector<uint8_t> bytes;
        Expected expected;
    };
    TempFolder folder;
    WorkingFolder here{folder.path()};
    std::vector<TestFile> files;
};

}  // namespace

TEST_F(PictureFiles, EveryKindLoadsFromThePackAndFromDisk) {
    for (const TestFile& f : files) {
        for (const char* place : {"velmora\\test\\", "VELMORA\\DISK\\"}) {
            const std::string name = place + f.name;
            SCOPED_TRACE(name);
            const bool pack = place[0] == 'v';
            Expected e = f.expected;
            if (pack && f.name == "alpha.tga") e.alpha_flag = 0;  // the pack reports no alpha

            const int64_t before = mem_counter.load();
            Picture p;
            ASSERT_EQ(load_picture(name.c_str(), p, -1, -1), 0);
            expect_picture(p, e);
            EXPECT_EQ(mem_counter.load() - before, picture_bytes(p));
            EXPECT_EQ(log_contains("Datapack picture not found: velmora\\disk\\" + f.name, 1), !pack);
            EXPECT_EQ(file_error_flag, 0);

            free_picture(p);
            EXPECT_EQ(mem_counter.load(), before);
            EXPECT_EQ(p.pixels, nullptr);
            free_picture(p);  // a second free frees and counts nothing
            EXPECT_EQ(mem_counter.load(), before);
        }
    }
}

TEST_F(PictureFiles, HeaderKeepsNoPixels) {
    for (const TestFile& f : files) {
        for (const char* place : {"velmora\\test\\", "velmora\\disk\\"}) {
            const std::string name = place + f.name;
            SCOPED_TRACE(name);
            const bool pack = place[8] == 't';
            uint8_t alpha_flag = f.expected.alpha_flag;
            if (pack && f.name == "alpha.tga") alpha_flag = 0;  // the pack reports no alpha, as its load
            const int64_t before = mem_counter.load();
            Picture p;
            ASSERT_EQ(load_picture_header(name.c_str(), p), 0);
            EXPECT_EQ(p.kind, f.expected.kind);
            EXPECT_EQ(p.width, f.expected.width);
            EXPECT_EQ(p.height, f.expected.height);
            EXPECT_EQ(p.alpha_flag, alpha_flag);
            EXPECT_EQ(p.pixels, nullptr);
            EXPECT_EQ(mem_counter.load(), before);
        }
    }
}

TEST_F(PictureFiles, ColourMappedPicturesReadFromDiskOnly) {
    Picture p;
    EXPECT_EQ(load_picture("velmora\\test\\mapped.tga", p, -1, -1), 1);
    EXPECT_TRUE(log_contains("FILEREAD ERROR: velmora\\test\\mapped.tga", 1));
    ASSERT_EQ(load_picture("velmora\\disk\\mapped.tga", p, -1, -1), 0);
    EXPECT_EQ(p.kind, PICTURE_GREY);
    EXPECT_NE(p.palette_rgb, nullptr);
    EXPECT_NE(p.palette_planes, nullptr);
    EXPECT_EQ(p.pixels[0], 255 - 2);  // top row is the file's second row
    free_picture(p);
    EXPECT_EQ(p.palette_rgb, nullptr);
    EXPECT_EQ(p.palette_planes, nullptr);
}

TEST_F(PictureFiles, FailuresAreLoggedAndLeaveTheFlagClear) {
    // A header probe on disk reads only the header, so a PNG broken after it passes there.
    // Each FILEREAD line ends with the reason: the file, its ending, or the decoder's own words.
    std::filesystem::create_directories(folder.file("dat/velmora/disk/folder.png"));
    write_bytes(folder.file("dat/velmora/disk/empty.jpg"), {});
    const struct {
        const char* name;
        std::vector<std::string> log;
        bool header_ok;
        const char* reason;  // at the end of the FILEREAD lines
    } cases[] = {
        {"velmora\\nowhere.tga", {"Datapack picture not found: velmora\\nowhere.tga"}, false, "not found"},
        {"Velmora\\Disk\\Picture.TIF", {}, false, "no reader for its ending .tif"},
        {"velmora\\disk\\broken.png", {}, true, "a PNG chunk runs past the end of the data"},
        {"velmora\\disk\\cut.jpg", {"JPEG"}, false, "the file ends early"},
        {"velmora\\disk\\empty.jpg", {"JPEG"}, false, "Empty input file"},
        {"velmora\\disk\\folder.png", {}, false, "a folder, not a plain file"},
        {"..\\pack.dat.tga", {"leaves the data folder"}, false, "the name leaves the data folder"},
        {"ga", {}, false, "not found"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = mem_counter.load();
        Picture p;
        EXPECT_EQ(load_picture(c.name, p, -1, -1), 1);
        for (const std::string& line : c.log) EXPECT_TRUE(log_contains(line, 6)) << line;
        const std::string said = std::string(c.name) + ": " + c.reason;
        EXPECT_TRUE(log_contains("FILEREAD ERROR: " + said, 1)) << log_recent_text(1).at(0);
        EXPECT_EQ(p.pixels, nullptr);
        EXPECT_EQ(mem_counter.load(), before);
        EXPECT_EQ(file_error_flag, 0);
        Picture header;
        EXPECT_EQ(load_picture_header(c.name, header), c.header_ok ? 0 : 1);
        if (!c.header_ok) {
            EXPECT_TRUE(log_contains("FILEREAD PIC HEADER ERROR: " + said, 1)) << log_recent_text(1).at(0);
        }
        EXPECT_EQ(log_contains(std::string("FILEREAD PIC HEADER ERROR: ") + c.name, 1), !c.header_ok);
        EXPECT_EQ(file_error_flag, 0);
    }
    // An allocation failing underneath fails the load; the flag is clear after the report.
    Picture p;
    alloc_mem_fail_next(1);
    EXPECT_EQ(load_picture("velmora\\test\\grey.tga", p, -1, -1), 1);
    alloc_mem_fail_next(0);
    EXPECT_TRUE(log_contains("ALLOC_MEM ERROR", 3));
    EXPECT_TRUE(log_contains("FILEREAD ERROR: velmora\\test\\grey.tga: out of memory", 1));
    EXPECT_EQ(file_error_flag, 0);
}

// Names reach the disk in lower case unless a folder listing gave them; either way a file that
// stands there only in other letter case (a camera's DSC_0002.JPG) is found and read. Each file
// is a one-pixel grey TGA of its own level, so the level tells which file was read.
TEST_F(PictureFiles, DiskNamesAreFoundInWhateverLetterCaseTheyStand) {
    const auto plant = [&](const std::string& path, uint8_t level) {
        std::filesystem::create_directories(std::filesystem::path(folder.file(path)).parent_path());
        write_bytes(folder.file(path), tga_of({level}, 1, 1, 1));
    };
    plant("dat/velmora/case/exact.tga", 10);
    plant("dat/velmora/case/DSC_0002.TGA", 20);
    plant("dat/velmora/case/Twin.tga", 30);
    plant("dat/velmora/case/TWIN.tga", 31);
    plant("dat/velmora/case/same.tga", 40);
    plant("dat/velmora/case/SAME.tga", 41);
    plant("dat/velmora/Upper/Inner.tga", 50);
    plant("dat/velmora/test/GREY.TGA", 60);  // the pack's own name comes first
    const struct {
        const char* name;
        bool listed;   // a name a folder listing gave: load_disk_picture
        int level;     // of the file read; -1: refused with the reason
        const char* reason;
    } cases[] = {
        {"velmora\\case\\exact.tga", false, 10, ""},
        {"Velmora\\Case\\EXACT.TGA", false, 10, ""},          // typed: read in lower case
        {"velmora\\case\\dsc_0002.tga", false, 20, ""},       // the lower-case name is missing
        {"velmora\\case\\DSC_0002.TGA", false, 20, ""},
        {"velmora\\case\\DSC_0002.TGA", true, 20, ""},        // listed: as it stands
        {"velmora\\case\\twin.tga", false, -1, "2 names match it but for letter case"},
        {"velmora\\case\\Twin.tga", true, 30, ""},
        {"velmora\\case\\TWIN.tga", true, 31, ""},
        {"velmora\\case\\Same.TGA", false, 40, ""},           // the exact lower-case name wins
        {"velmora\\case\\SAME.tga", true, 41, ""},
        {"velmora\\upper\\inner.tga", false, 50, ""},         // folders in other case too
        {"velmora\\\\upper\\inner.tga", false, 50, ""},       // an empty folder name between
        {"velmora\\case\\exact.tga\\x.tga", false, -1, "not found"},  // a file taken as a folder
        {"velmora\\case\\none.tga", true, -1, "not found"},
        {"Velmora\\Test\\Grey.TGA", false, -2, ""},          // the pack's entry, not the disk's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.listed ? " listed" : " typed"));
        log_reset_for_test();
        Picture p;
        const int failed = c.listed ? load_disk_picture(c.name, p) : load_picture(c.name, p, -1, -1);
        if (c.level == -1) {
            EXPECT_EQ(failed, 1);
            EXPECT_TRUE(log_contains(std::string("FILEREAD ERROR: ") + c.name + ": " + c.reason, 1))
                << log_recent_text(1).at(0);
            continue;
        }
        ASSERT_EQ(failed, 0) << log_recent_text(1).at(0);
        if (c.level == -2) {
            EXPECT_EQ(p.width, W);
        } else {
            ASSERT_EQ(p.width, 1);
            EXPECT_EQ(p.pixels[0], c.level);
        }
        free_picture(p);
    }
}

namespace {
// Nearest-neighbour stand-ins for the graphics library's resamplers; they write every byte
// but the 32-bit one's fourth, as the real ones do.
int scale_calls = 0;
void scale32(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh, int32_t, int32_t) {
    ++scale_calls;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x)
            for (int c = 0; c < 3; ++c) dst[(y * dw + x) * 4 + c] = src[((y * sh / dh) * sw + x * sw / dw) * 4 + c];
}
void scale8(uint8_t* dst, int32_t dw, int32_t dh, const uint8_t* src, int32_t sw, int32_t sh, int32_t, int32_t) {
    ++scale_calls;
    for (int y = 0; y < dh; ++y)
        for (int x = 0; x < dw; ++x) dst[y * dw + x] = src[(y * sh / dh) * sw + x * sw / dw];
}
}  // namespace

TEST_F(PictureFiles, AskedSizesResizeWhenBothSidesDiffer) {
    // Without the graphics library's resampler the asked size is ignored.
    Picture p;
    ASSERT_EQ(load_picture("velmora\\test\\colour.png", p, 4, 3), 0);
    EXPECT_EQ(p.width, W);
    EXPECT_TRUE(log_contains("resizing not available", 2));
    free_picture(p);

    engine_hooks.gfx.picture_scale = scale32;
    engine_hooks.gfx.picture_scale8 = scale8;
    const struct {
        const char* name;
        int width, height;
        int result_width, result_height;
        bool scaled;
    } cases[] = {
        {"velmora\\test\\alpha.tga", 4, 3, 4, 3, true},
        {"velmora\\disk\\alpha.tga", W, 3, W, H, false},  // the width already matches
        {"velmora\\test\\colour.png", 5, H, W, H, false},  // the height already matches
        {"velmora\\test\\grey.tga", 16, 12, 16, 12, true},
        {"velmora\\test\\grey.tga", -1, -1, W, H, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        scale_calls = 0;
        const int64_t before = mem_counter.load();
        Picture q;
        ASSERT_EQ(load_picture(c.name, q, c.width, c.height), 0);
        EXPECT_EQ(q.width, c.result_width);
        EXPECT_EQ(q.height, c.result_height);
        EXPECT_EQ(scale_calls, c.scaled ? 1 : 0);
        EXPECT_EQ(mem_counter.load() - before, picture_bytes(q));
        if (c.scaled && q.kind == PICTURE_COLOR) {
            EXPECT_EQ(q.alpha_flag, 0);       // the resampler leaves no alpha
            EXPECT_EQ(q.pixels[3], 0);
            EXPECT_EQ(q.pixels[(1 * 4 + 1) * 4], channel(2, 2, 0));  // the stand-in samples (2, 2) for (1, 1)
        }
        free_picture(q);
        EXPECT_EQ(mem_counter.load(), before);
    }

    // The resized block cannot be had: the picture stays at its decoded size, counted. (The
    // general decoder allocates on its own, so the resize block is the only counted request.)
    const int64_t before = mem_counter.load();
    Picture q;
    alloc_mem_fail_next(1);
    EXPECT_EQ(load_picture("velmora\\disk\\colour.png", q, 4, 3), 1);
    alloc_mem_fail_next(0);
    EXPECT_TRUE(log_contains("FILEREAD ERROR: velmora\\disk\\colour.png", 1));
    EXPECT_EQ(q.width, W);
    EXPECT_EQ(q.height, H);
    EXPECT_EQ(mem_counter.load() - before, picture_bytes(q));
    EXPECT_EQ(file_error_flag, 0);
    free_picture(q);
    EXPECT_EQ(mem_counter.load(), before);
}

namespace {
int worst_difference(const Picture& a, const Picture& b) {
    if (a.kind != b.kind || a.width != b.width || a.height != b.height) return 256;
    int worst = 0;
    const size_t n = size_t(picture_bytes(a));
    for (size_t i = 0; i < n; ++i) {
        if (a.kind == PICTURE_COLOR && i % 4 == 3) continue;  // alpha compared on its own
        worst = std::max(worst, std::abs(int(a.pixels[i]) - int(b.pixels[i])));
    }
    return worst;
}
}  // namespace

// The build's own content, read from the run folder's pack and "dat/" as the program reads it.
TEST(GeneratedContent, BlendTableAndPicturesReadAsTheEngineNeedsThem) {
    WorkingFolder here(std::string(VELMORA_BINARY_DIR) + "/run");
    ASSERT_EQ(datapack_open_paths("velmora.dat", nullptr), 0);

    uint8_t* table = nullptr;
    ASSERT_EQ(load_file("velmora\\coltab.dat", &table, false), 65536);
    auto row = [&](int k, int x) { return int(table[k * 256 + x]); };
    for (int k = 0; k < 256; ++k) {
        // Weight rows scale by k / 127, so a blend pair never passes 255; the rows above
        // brighten, more with each row.
        if (k < 128) {
            for (int x = 0; x < 256; ++x) ASSERT_EQ(row(k, x), x * k / 127) << k << "," << x;
            ASSERT_LE(row(127 - k, 255) + row(k, 255), 255) << k;
        } else {
            for (int x = 0; x < 256; ++x) ASSERT_GE(row(k, x), row(k - 1, x)) << k << "," << x;
        }
    }
    EXPECT_GT(row(255, 100), row(128, 100));
    free_file(table, 65536);

    const struct {
        const char* name;
        uint8_t kind;
        int width, height;
        uint8_t alpha_flag;
    } pictures[] = {
        {"velmora\\splash.tga", PICTURE_COLOR, 384, 256, 0},     {"velmora\\splash_mask.tga", PICTURE_GREY, 384, 256, 0},
        {"velmora\\dotcol.tga", PICTURE_COLOR, 32, 1, 0},        {"velmora\\test\\grey.tga", PICTURE_GREY, 64, 48, 0},
        {"velmora\\test\\colour.tga", PICTURE_COLOR, 64, 48, 0}, {"velmora\\test\\alpha.tga", PICTURE_COLOR, 64, 48, 0},
        {"velmora\\test\\colour.jpg", PICTURE_COLOR, 64, 48, 0}, {"velmora\\test\\grey.jpg", PICTURE_GREY, 64, 48, 0},
        {"velmora\\test\\colour.png", PICTURE_COLOR, 64, 48, 2}, {"velmora\\test\\grey.png", PICTURE_GREY, 64, 48, 0},
        {"velmora\\test\\indexed.tga", PICTURE_GREY, 64, 48, 0}, {"velmora\\test\\disk.jpg", PICTURE_COLOR, 64, 48, 0},
        {"velmora\\test\\disk.png", PICTURE_COLOR, 64, 48, 2},
    };
    std::vector<Picture> loaded;
    for (const auto& c : pictures) {
        SCOPED_TRACE(c.name);
        Picture p;
        ASSERT_EQ(load_picture(c.name, p, -1, -1), 0);
        EXPECT_EQ(p.kind, c.kind);
        EXPECT_EQ(p.width, c.width);
        EXPECT_EQ(p.height, c.height);
        EXPECT_EQ(p.alpha_flag, c.alpha_flag);
        loaded.push_back(p);
    }
    EXPECT_NE(loaded[10].palette_rgb, nullptr);  // the colour-mapped picture from disk
    // One source, written losslessly three ways and lossily twice.
    const Picture& colour = loaded[4];
    EXPECT_EQ(worst_difference(colour, loaded[5]), 0);   // 32-bit TGA
    EXPECT_EQ(worst_difference(colour, loaded[8]), 0);   // PNG
    EXPECT_EQ(worst_difference(colour, loaded[12]), 0);  // PNG on disk
    EXPECT_LE(worst_difference(colour, loaded[6]), 24);  // JPEG
    EXPECT_LE(worst_difference(colour, loaded[11]), 24);
    EXPECT_EQ(worst_difference(loaded[3], loaded[9]), 0);
    EXPECT_LE(worst_difference(loaded[3], loaded[7]), 8);
    for (Picture& p : loaded) free_picture(p);
    datapack_close();
}

TEST(PictureDecode, PngChunkLongerThanTheDataIsRefusedBeforeAllocating) {
    // A few hundred bytes whose image-data chunk claims a gigabyte: the decoder would grow its
    // buffer to the claim before reading.
    const std::vector<uint8_t> png =
        PngFile().header(64, 48, 8, 0).chunk("IDAT", std::vector<uint8_t>(600, 0x55), 0x40000000).end();
    Picture p;
    EXPECT_EQ(stb_picture_decode(png.data(), png.size(), p, "huge.png"), -1);
    EXPECT_EQ(log_recent_text(1).front(), "Picture huge.png: a PNG chunk runs past the end of the data");
    EXPECT_EQ(p.pixels, nullptr);
}

TEST(PictureDecode, PaletteIndicesPastThePaletteReadBlack) {
    // A full white palette decoded first leaves white where the decoder keeps its palette;
    // an index past a short palette must still read black, never what was there before.
    std::vector<uint8_t> white_palette(768, 255);
    std::vector<std::vector<uint8_t>> all_indices(16);
    for (int i = 0; i < 256; ++i) all_indices[size_t(i / 16)].push_back(uint8_t(i));
    const std::vector<uint8_t> white = PngFile().header(16, 16, 8, 3).chunk("PLTE", white_palette).rows(all_indices).end();

    const std::vector<uint8_t> red_green = {255, 0, 0, 0, 255, 0};
    const uint8_t red[4] = {0, 0, 255, 255}, green[4] = {0, 255, 0, 255}, black[4] = {0, 0, 0, 255};
    const struct {
        const char* name;
        std::vector<uint8_t> png;
        std::vector<uint8_t> expected;  // four pixels, blue first
    } cases[] = {
        {"8 bits", PngFile().header(4, 1, 8, 3).chunk("PLTE", red_green).rows({{0, 1, 7, 255}}).end(), {}},
        {"4 bits", PngFile().header(4, 1, 4, 3).chunk("PLTE", red_green).rows({{0x01, 0x9f}}).end(), {}},
        {"transparent first entry",
         PngFile().header(4, 1, 8, 3).chunk("PLTE", red_green).chunk("tRNS", {128}).rows({{0, 1, 2, 200}}).end(),
         {0, 0, 255, 128}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> expected = c.expected.empty() ? std::vector<uint8_t>(red, red + 4) : c.expected;
        expected.insert(expected.end(), green, green + 4);
        for (int i = 0; i < 2; ++i) expected.insert(expected.end(), black, black + 4);

        Picture primer;
        ASSERT_EQ(stb_picture_decode(white.data(), white.size(), primer, "white.png"), 0);
        std::free(primer.pixels);
        Picture p;
        ASSERT_EQ(stb_picture_decode(c.png.data(), c.png.size(), p, "short.png"), 0);
        EXPECT_EQ(p.kind, PICTURE_COLOR);
        EXPECT_EQ(std::vector<uint8_t>(p.pixels, p.pixels + 16), expected);
        std::free(p.pixels);
    }
}

TEST(PictureDecode, OddPngChunksDecodeOrAreRefusedWithAReason) {
    const std::vector<std::vector<uint8_t>> rows = {{10, 20}, {30, 40}};
    const uint8_t odd_type[5] = {0x01, 'b', 'c', 'd', 0};
    const char zero_type[4] = {};
    const std::vector<uint8_t> gif_without_frame = {'G', 'I', 'F', '8', '9', 'a', 2, 0, 2, 0, 0, 0, 0, 0x3b};
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* refusal;  // null: decodes to the rows
    } cases[] = {
        {"empty.png", PngFile().header(2, 2, 8, 0).chunk("IDAT", {}).rows(rows).chunk("IDAT", {}).end(), nullptr},
        {"nodata.png", PngFile().header(2, 2, 8, 0).chunk("IDAT", {}).end(), "Picture nodata.png: no IDAT"},
        {"odd.png", PngFile().header(2, 2, 8, 0).chunk(reinterpret_cast<const char*>(odd_type), {1, 2}).rows(rows).end(),
         "Picture odd.png: PNG chunk \\x01bcd not known"},
        {"zero.png",
         PngFile().header(2, 2, 8, 3).chunk("PLTE", {1, 2, 3}).chunk(zero_type, {}).rows(rows).end(),
         "Picture zero.png: PNG chunk \\x00\\x00\\x00\\x00 not known"},
        {"frameless.gif", gif_without_frame, "Picture frameless.gif: the decoder gives no reason"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Picture p;
        const int result = stb_picture_decode(c.bytes.data(), c.bytes.size(), p, c.name);
        if (c.refusal) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(log_recent_text(1).front(), c.refusal);
            EXPECT_EQ(p.pixels, nullptr);
            continue;
        }
        ASSERT_EQ(result, 0);
        EXPECT_EQ(p.kind, PICTURE_GREY);
        EXPECT_EQ(std::vector<uint8_t>(p.pixels, p.pixels + 4), (std::vector<uint8_t>{10, 20, 30, 40}));
        std::free(p.pixels);
    }
}

namespace {
// A TGA header alone (18 bytes) of the given image type, depth and sides.
std::vector<uint8_t> tga_header(uint8_t type, uint8_t depth, int width, int height) {
    std::vector<uint8_t> out(18, 0);
    out[2] = type;
    out[12] = uint8_t(width), out[13] = uint8_t(width >> 8);
    out[14] = uint8_t(height), out[15] = uint8_t(height >> 8);
    out[16] = depth;
    return out;
}

// A small JPEG whose frame header is changed to say `width` x `height`.
std::vector<uint8_t> jpeg_claiming(int width, int height) {
    std::vector<uint8_t> out = jpeg_of(std::vector<uint8_t>(64, 90), 8, 8, false);
    for (size_t i = 0; i + 8 < out.size(); ++i)
        if (out[i] == 0xFF && out[i + 1] == 0xC0) {
            out[i + 5] = uint8_t(height >> 8), out[i + 6] = uint8_t(height);
            out[i + 7] = uint8_t(width >> 8), out[i + 8] = uint8_t(width);
            return out;
        }
    ADD_FAILURE() << "no frame header";
    return out;
}

// A grey PNG of the given sides whose data is a few rows of zeros (cut short: only a decoder
// that went on past the header would notice).
std::vector<uint8_t> png_claiming(uint32_t width, uint32_t height) {
    return PngFile().header(width, height, 8, 0).rows({std::vector<uint8_t>(64, 0)}).end();
}
}  // namespace

// Files of a few bytes whose headers ask for hundreds of megapixels: refused from the header on
// every road, pack and disk, before a decoder allocates their size (the ASan build runs this
// with an allocation limit far below them, so a decoder that allocated first would fail
// differently).
TEST(PictureCap, OversizedPicturesAreRefusedFromTheirHeaders) {
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        int width, height;
    } cases[] = {
        {"screen.gif", gif_screen(6727, 65351, 1), 6727, 65351},
        {"wide.gif", gif_screen(8000, 60000, 0), 8000, 60000},
        {"grey.png", png_claiming(8000, 60000), 8000, 60000},
        {"colour.tga", tga_header(2, 32, 65535, 65535), 65535, 65535},
        {"grey.tga", tga_header(3, 8, 9000, 9000), 9000, 9000},
        {"tall.jpg", jpeg_claiming(8000, 60000), 8000, 60000},
    };
    EXPECT_EQ(cases[0].bytes.size(), 40u);
    EXPECT_EQ(cases[1].bytes.size(), 35u);

    TempFolder folder;
    WorkingFolder here(folder.path());
    std::vector<DatapackInput> entries;
    for (const auto& c : cases) {
        entries.push_back({std::string("velmora\\huge\\") + c.name, c.bytes, std::string(c.name).ends_with(".jpg")});
        write_bytes(folder.file(std::string("dat/velmora/disk/") + c.name), c.bytes);
    }
    write_bytes(folder.file("pack.dat"), build_pack(entries));

    for (const bool pack : {false, true}) {
        // The disk road first, in a folder with no pack open, as a fresh run folder is.
        if (pack) {
            ASSERT_EQ(datapack_open_paths(folder.file("pack.dat").c_str(), nullptr), 0);
        }
        for (const auto& c : cases) {
            const std::string name = std::string(pack ? "velmora\\huge\\" : "velmora\\disk\\") + c.name;
            const std::string logged = pack ? name : std::string("dat/velmora/disk/") + c.name;
            const std::string refusal = "Picture of " + std::to_string(c.width) + " x " + std::to_string(c.height) +
                                        " too large to read (over " + std::to_string(PICTURE_MAX_PIXELS) +
                                        " pixels): " + logged;
            SCOPED_TRACE(name);
            const int64_t before = mem_counter.load();
            Picture p;
            EXPECT_EQ(load_picture(name.c_str(), p, -1, -1), 1);
            EXPECT_TRUE(log_contains(refusal, 2)) << refusal;
            EXPECT_TRUE(log_contains("FILEREAD ERROR: " + name, 1));
            EXPECT_EQ(p.pixels, nullptr);
            EXPECT_EQ(mem_counter.load(), before);

            Picture header;
            EXPECT_EQ(load_picture_header(name.c_str(), header), 1);
            EXPECT_TRUE(log_contains(refusal, 2)) << refusal;
            EXPECT_TRUE(log_contains("FILEREAD PIC HEADER ERROR: " + name, 1));
            EXPECT_EQ(header.width, 0);
            EXPECT_EQ(file_error_flag, 0);
        }
    }
    datapack_close();
}

TEST(PictureCap, TheCapIsThePixelCountNotEitherSide) {
    // Header probes only: a picture at the cap is read, one more row is not, and a narrow
    // strip of the cap's pixel count is read too (the decoder's own side limit is 2^24).
    const struct {
        uint32_t width, height;
        bool read;
    } cases[] = {
        {8192, 8192, true},
        {8192, 8193, false},
        {4, 1u << 24, true},
        {5, 1u << 24, false},
    };
    TempFolder folder;
    WorkingFolder here(folder.path());
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        write_bytes(folder.file("dat/sized.png"), png_claiming(c.width, c.height));
        const size_t lines = log_count();
        Picture p;
        EXPECT_EQ(load_picture_header("sized.png", p), c.read ? 0 : 1);
        EXPECT_EQ(p.width, c.read ? int32_t(c.width) : 0);
        EXPECT_EQ(log_contains("too large to read", log_count() - lines), !c.read);
    }
}

// A ".gif" is read by the engine's GIF codec on every road (disk and pack, picture and header):
// its first frame, with the transparency of a control block that stands before the loop
// block, as ImageMagick writes it; a file the codec refuses fails with its reason.
TEST(PictureGif, GifsLoadThroughTheCodecOnEveryRoad) {
    GifRecordPtr record = gif_screen_record(4, 1, {0x102030, 0x405060, 0x708090, 0xA0B0C0});
    gif_add_control(*record, 2, 2);
    GifBlockEntry* loop = gif_block_new();
    loop->kind = GIF_KIND_EXTENSION;
    loop->extension = gif_extension_new();
    loop->extension->label = 255;
    GifSubBlock* id = gif_subblock_new(11);
    std::memcpy(id->data, "NETSCAPE2.0", 11);
    GifSubBlock* count = gif_subblock_new(3);
    count->data[0] = 1;
    ASSERT_TRUE(gif_extension_append(*loop->extension, id));
    ASSERT_TRUE(gif_extension_append(*loop->extension, count));
    ASSERT_TRUE(gif_record_append(*record, loop));
    gif_add_image(*record, gif_image_of(4, 1, {0, 1, 2, 3}, {}));
    gif_add_image(*record, gif_image_of(4, 1, {3, 3, 3, 3}, {}));
    const std::vector<uint8_t> anim = gif_stream_bytes(*record);
    // Code size 12: refused by the codec.
    std::vector<uint8_t> broken = anim;
    for (size_t i = 0; i + 10 < broken.size(); ++i)
        if (broken[i] == 0x2C) {
            broken[i + 10] = 12;
            break;
        }
    TempFolder folder;
    WorkingFolder here(folder.path());
    write_bytes(folder.file("dat/velmora/anim.gif"), anim);
    write_bytes(folder.file("dat/velmora/broken.gif"), broken);
    write_bytes(folder.file("pack.dat"), build_pack({{"velmora\\pack\\anim.gif", anim, false},
                                                     {"velmora\\pack\\broken.gif", broken, false}}));
    const std::vector<uint32_t> want{0xFF102030u, 0xFF405060u, 0u, 0xFFA0B0C0u};
    for (const bool pack : {false, true}) {
        if (pack) {
            ASSERT_EQ(datapack_open_paths(folder.file("pack.dat").c_str(), nullptr), 0);
        }
        const std::string dir = pack ? "velmora\\pack\\" : "velmora\\";
        SCOPED_TRACE(dir);
        const int64_t before = mem_counter.load();
        Picture p;
        ASSERT_EQ(load_picture((dir + "anim.gif").c_str(), p, -1, -1), 0);
        EXPECT_EQ(p.kind, PICTURE_COLOR);
        ASSERT_EQ(p.width, 4);
        ASSERT_EQ(p.height, 1);
        EXPECT_EQ(p.alpha_flag, 2);
        std::vector<uint32_t> got(4);
        std::memcpy(got.data(), p.pixels, 16);
        EXPECT_EQ(got, want);
        EXPECT_EQ(mem_counter.load(), before + 16);
        free_picture(p);
        EXPECT_EQ(mem_counter.load(), before);
        Picture header;
        ASSERT_EQ(load_picture_header((dir + "anim.gif").c_str(), header), 0);
        EXPECT_EQ(header.width, 4);
        EXPECT_EQ(header.pixels, nullptr);
        Picture refused;
        EXPECT_EQ(load_picture((dir + "broken.gif").c_str(), refused, -1, -1), 1);
        const std::string logged = pack ? dir + "broken.gif" : "dat/velmora/broken.gif";
        EXPECT_TRUE(log_contains("GIF " + path_lower(logged) + " refused: its first image has the LZW code size 12", 2));
        EXPECT_TRUE(log_contains("FILEREAD ERROR: " + dir + "broken.gif", 1));
        EXPECT_EQ(mem_counter.load(), before);
    }
    datapack_close();
}

namespace {
// Runs `body` in a child process and gives its exit code, or -1 when it has not ended within
// a generous bound (it is then killed): a read that never ends fails the test by itself, not as
// the test program's timeout. A crash gives 128 and its signal.
int in_child(const std::function<int()>& body) {
    constexpr int BOUND_SECONDS = 60;
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) _exit(body());
    if (child < 0) return -2;
    int status = 0;
    for (int waited = 0; waited < BOUND_SECONDS * 100; ++waited) {
        if (waitpid(child, &status, WNOHANG) == child) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        usleep(10000);
    }
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -1;
}

}  // namespace

namespace {
// Pictures that ImageMagick writes (and Pillow, for a top-down BMP), made in `folder`/dat
// with Pillow's RGBA decode of each beside it as NAME.rgba (width, height, then the pixels).
const char* const OTHER_WRITERS_SCRIPT = R"(
import os, struct, subprocess, sys
from PIL import Image
dat = sys.argv[1]
def run(*args):
    subprocess.run(args, check=True, cwd=dat)
def cut(name, out, size):
    open(os.path.join(dat, out), 'wb').write(open(os.path.join(dat, name), 'rb').read()[:size])
im = Image.new('RGBA', (61, 37))
px = im.load()
for y in range(37):
    for x in range(61):
        px[x, y] = ((x * 4) % 256, (y * 7) % 256, (x * y) % 256, (x * 5 + y) % 256)
px[0, 0] = (34, 0, 168, 40)
im.save(os.path.join(dat, 'alpha.png'))
im.convert('RGB').save(os.path.join(dat, 'src.png'))
run('convert', 'src.png', '-type', 'TrueColor', 'BMP3:x.bmp')
run('convert', 'src.png', 'x.psd')
run('convert', 'alpha.png', 'alpha.psd')
run('convert', 'src.png', '-colors', '200', '-type', 'Palette', 'BMP3:rle8.bmp')
run('convert', 'src.png', '-colorspace', 'Gray', 'grey.psd')
run('convert', 'src.png', '-colorspace', 'CMYK', 'cmyk.psd')
run('convert', 'src.png', '-type', 'Palette', 'palette.psd')
run('convert', 'src.png', '-depth', '16', 'deep.psd')
run('convert', 'src.png', 'x.hdr')
run('convert', 'src.png', 'x.gif')
run('convert', 'alpha.png', '-colorspace', 'Gray', '-define', 'png:color-type=4', 'greyalpha.png')
run('convert', 'src.png', '-colorspace', 'CMYK', 'cmyk.jpg')
run('convert', 'src.png', 'x.jpg')
for name, size in (('x.bmp', 3000), ('x.psd', 3000), ('x.hdr', 3000), ('x.gif', 1500), ('x.jpg', 1200)):
    cut(name, 'cut' + name[1:], size)
png = open(os.path.join(dat, 'src.png'), 'rb').read()
assert png.endswith(b'IEND\xaeB`\x82')
open(os.path.join(dat, 'noend.png'), 'wb').write(png[:-12])
cut('src.png', 'cut.png', len(png) - 8)  # four bytes of the IEND chunk left
# A top-down BMP: Pillow's bottom-up rows turned over, the height negated.
im.convert('RGB').save(os.path.join(dat, 'down.bmp'))
d = bytearray(open(os.path.join(dat, 'down.bmp'), 'rb').read())
w, h = struct.unpack('<ii', d[18:26])
start = struct.unpack('<I', d[10:14])[0]
stride = (w * 3 + 3) // 4 * 4
rows = [d[start + i * stride:start + (i + 1) * stride] for i in range(h)]
d[start:] = b''.join(reversed(rows))
d[22:26] = struct.pack('<i', -h)
open(os.path.join(dat, 'down.bmp'), 'wb').write(d)
for name in ('x.bmp', 'down.bmp', 'x.psd', 'alpha.psd', 'x.gif', 'greyalpha.png', 'noend.png', 'src.png'):
    p = Image.open(os.path.join(dat, name))
    p.load()
    with open(os.path.join(dat, name + '.rgba'), 'wb') as out:
        out.write(struct.pack('<ii', *p.size))
        out.write(p.convert('RGBA').tobytes())
)";

// Pillow's decode of a picture made by the script, blue first as the engine keeps it.
Expected pillow_decode(const std::string& path) {
    const std::vector<uint8_t> bytes = read_bytes(path);
    Expected e{PICTURE_COLOR, 0, 0, 2, 0, {}};
    if (bytes.size() < 8) return e;
    std::memcpy(&e.width, bytes.data(), 4);
    std::memcpy(&e.height, bytes.data() + 4, 4);
    for (size_t i = 8; i + 4 <= bytes.size(); i += 4) e.pixels.insert(e.pixels.end(), {bytes[i + 2], bytes[i + 1], bytes[i], bytes[i + 3]});
    return e;
}
}  // namespace

// Pictures other programs write, through the disk road a folder listing takes: each is read
// as Pillow reads it or refused with a line that names the file and the reason, and the
// header call gives what the load gives (its flag, or its refusal).
TEST(PictureOtherWriters, ReadAsPillowDoesOrRefusedWithTheReason) {
    TempFolder folder;
    WorkingFolder here(folder.path());
    std::filesystem::create_directories(folder.path() / "dat");
    const std::string script = folder.file("writers.py");
    write_bytes(script, bytes_of(OTHER_WRITERS_SCRIPT));
    bool ok = false;
    gif_run(std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3") + " '" + script +
                "' '" + folder.file("dat") + "'",
            &ok);
    ASSERT_TRUE(ok) << "ImageMagick (convert) and Pillow (python3-pil) write the pictures";

    const struct {
        const char* name;
        const char* refusal;  // null: read as Pillow reads it (or, without a decode, read)
        bool header_ok;       // the header call passes (it reads no further than the sides)
        uint8_t alpha_flag;   // of a picture read: 2 for colour (its fourth byte holds alpha)
    } cases[] = {
        {"x.bmp", nullptr, true, 2},
        {"down.bmp", nullptr, true, 2},
        {"x.psd", nullptr, true, 2},
        {"alpha.psd", nullptr, true, 2},  // partly clear colours as written, not un-matted
        {"src.png", nullptr, true, 2},
        {"greyalpha.png", nullptr, true, 2},
        {"noend.png", nullptr, true, 2},
        {"x.hdr", nullptr, true, 2},
        {"cut.bmp", "Picture dat/cut.bmp: the file ends early", true, 0},
        {"cut.psd", "Picture dat/cut.psd: the file ends early", false, 0},
        {"cut.hdr", "Picture dat/cut.hdr: the file ends early", true, 0},
        {"cut.png", "Picture dat/cut.png: the file ends early", true, 0},
        {"rle8.bmp", "Picture dat/rle8.bmp: a BMP with compression 1 (RLE8) is not read", false, 0},
        {"grey.psd", "Picture dat/grey.psd: a greyscale PSD is not read", false, 0},
        {"cmyk.psd", "Picture dat/cmyk.psd: a CMYK PSD is not read", false, 0},
        {"palette.psd", "Picture dat/palette.psd: an indexed-colour PSD is not read", false, 0},
        {"deep.psd", "Picture dat/deep.psd: 16-bit PSD with run-length data is not read", false, 0},
        {"cmyk.jpg", "JPEG dat/cmyk.jpg: a CMYK JPEG is not read", false, 0},
        {"cut.jpg", "JPEG dat/cut.jpg: Premature end of JPEG file", false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // First in a child: a cut picture whose read never ends (an HDR run of length 0 read
        // from zeros past the end spins) fails here, not as the test program's timeout.
        const int ended = in_child([&] {
            Picture p, header;
            load_disk_picture(c.name, p);
            load_disk_picture_header(c.name, header);
            return 0;
        });
        if (ended != 0) {
            ADD_FAILURE() << (ended == -1 ? "the read does not end" : "the read ends with code " + std::to_string(ended));
            continue;
        }
        const size_t lines = log_count();
        Picture p;
        const int result = load_disk_picture(c.name, p);
        const std::vector<std::string> logged = log_recent_text(log_count() - lines);
        Picture header;
        const int header_result = load_disk_picture_header(c.name, header);
        if (c.refusal) {
            EXPECT_EQ(result, 1);
            EXPECT_NE(std::find(logged.begin(), logged.end(), c.refusal), logged.end()) << testing::PrintToString(logged);
            EXPECT_EQ(p.pixels, nullptr);
            EXPECT_EQ(header_result, c.header_ok ? 0 : 1);
            continue;
        }
        ASSERT_EQ(result, 0) << testing::PrintToString(logged);
        const std::string reference = folder.file(std::string("dat/") + c.name + ".rgba");
        EXPECT_EQ(p.alpha_flag, c.alpha_flag);
        if (std::filesystem::exists(reference)) {
            Expected e = pillow_decode(reference);
            e.alpha_flag = c.alpha_flag;
            expect_picture(p, e);
        }
        ASSERT_EQ(header_result, 0);
        EXPECT_EQ(header.kind, p.kind);
        EXPECT_EQ(header.width, p.width);
        EXPECT_EQ(header.height, p.height);
        EXPECT_EQ(header.alpha_flag, p.alpha_flag);
        free_picture(p);
    }

    // The general decoder's own GIF road (the browser's) reads a cut GIF as the GIF codec does.
    Picture gif;
    ASSERT_EQ(file_read_picture("dat/cut.gif", 0, gif), 0);
    EXPECT_TRUE(log_contains("GIF dat/cut.gif: the file ends early; the rest reads as zeros", 1));
    std::free(gif.pixels);
    Picture whole;
    ASSERT_EQ(file_read_picture("dat/x.gif", 0, whole), 0);
    expect_picture(whole, pillow_decode(folder.file("dat/x.gif.rgba")));
    std::free(whole.pixels);
}

namespace {
// An RGB PSD of three pixels with alpha (stored raw, red, green, blue, alpha first to last)
// and the given image resources block.
std::vector<uint8_t> psd_of(const std::vector<uint8_t>& resources, const uint8_t (&rgba)[3][4]) {
    std::vector<uint8_t> out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 3, 0, 8, 0, 3};
    const auto size_word = [&](size_t n) {
        for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(n >> shift));
    };
    size_word(0);  // colour mode data
    size_word(resources.size());
    out.insert(out.end(), resources.begin(), resources.end());
    size_word(0);  // layers
    out.insert(out.end(), {0, 0});  // raw
    for (int c = 0; c < 4; ++c)
        for (int i = 0; i < 3; ++i) out.push_back(rgba[i][c]);
    return out;
}
}  // namespace

// The PSD composite's colours with partial alpha: Photoshop (which marks its files with a
// version-information resource) mattes them against white, other writers do not; a file
// whose resources cannot be walked is taken as matted. Colours a matte could not have given
// saturate.
TEST(PictureDecode, PsdCompositeIsUnmattedOnlyWhereTheFileSaysItIsMatted) {
    const uint8_t stored[3][4] = {{34, 0, 168, 40}, {227, 177, 152, 128}, {10, 20, 30, 255}};
    const std::vector<uint8_t> resolution = {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 2, 0, 72};
    const std::vector<uint8_t> version = {'8', 'B', 'I', 'M', 0x04, 0x21, 0, 0, 0, 0, 0, 4, 0, 0, 0, 1};
    std::vector<uint8_t> both = resolution;
    both.insert(both.end(), version.begin(), version.end());
    const std::vector<uint8_t> as_stored = {168, 0, 34, 40, 152, 177, 227, 128, 30, 20, 10, 255};
    const std::vector<uint8_t> unmatted = {0, 0, 0, 40, 50, 100, 200, 128, 30, 20, 10, 255};
    const struct {
        const char* name;
        std::vector<uint8_t> resources;
        const std::vector<uint8_t>& expected;  // blue first
    } cases[] = {
        {"no resources", {}, as_stored},
        {"resolution only (as ImageMagick writes)", resolution, as_stored},
        {"version information (as Photoshop writes)", both, unmatted},
        {"resources that do not walk", {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0, 0, 0, 9}, unmatted},
        // Its padded length must not wrap to 0 and leave the block looking walked.
        {"a resource length of 0xFFFFFFFF", {'8', 'B', 'I', 'M', 0x03, 0xED, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, unmatted},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> psd = psd_of(c.resources, stored);
        Picture p;
        ASSERT_EQ(stb_picture_decode(psd.data(), psd.size(), p, "composite.psd"), 0);
        EXPECT_EQ(p.kind, PICTURE_COLOR);
        EXPECT_EQ(p.alpha_flag, 2);
        ASSERT_EQ(p.width, 3);
        ASSERT_EQ(p.height, 1);
        for (size_t i = 0; i < c.expected.size(); ++i)
            EXPECT_NEAR(p.pixels[i], c.expected[i], 1) << "byte " << i;
        std::free(p.pixels);
    }
}

namespace {
// Runs a script of the tests' own with the system's Python (Pillow is installed for it) on the
// folder `dat`; false when it fails.
bool run_script(TempFolder& folder, const char* script, const std::string& dat) {
    const std::string path = folder.file("script.py");
    write_bytes(path, bytes_of(script));
    bool ok = false;
    gif_run(std::string(std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3") + " '" + path +
                "' '" + dat + "'",
            &ok);
    return ok;
}

// BMPs that netpbm writes, OS/2 1.x (12-byte header, 3-byte palette entries) and Windows, of
// every depth, with Pillow's RGBA decode of each beside it as NAME.rgba. The pictures use every
// palette entry, so that the last ones (where the OS/2 count went short) are seen.
const char* const NETPBM_BMP_SCRIPT = R"(
import os, struct, subprocess, sys
from PIL import Image
dat = sys.argv[1]
def picture(name, w, h, colours):
    im = Image.new('RGB', (w, h))
    px = im.load()
    for y in range(h):
        for x in range(w):
            i = (x + y * w) % len(colours)
            px[x, y] = colours[i]
    im.save(os.path.join(dat, name))
picture('c2.ppm', 19, 5, [(0, 0, 0), (255, 255, 255)])
picture('c16.ppm', 13, 7, [((i * 16) % 256, (i * 37) % 256, (255 - i * 11) % 256) for i in range(16)])
picture('c256.ppm', 19, 15, [(i, (i * 7) % 256, (i * 13 + 5) % 256) for i in range(256)])
bw = Image.new('1', (21, 6))
for y in range(6):
    for x in range(21):
        bw.putpixel((x, y), (x * 3 + y) % 5 < 2)
bw.save(os.path.join(dat, 'bw.pbm'))
def bmp(source, out, *flags):
    with open(os.path.join(dat, out), 'wb') as f:
        subprocess.run(['ppmtobmp', *flags, source], check=True, cwd=dat, stdout=f, stderr=subprocess.DEVNULL)
for form in ('os2', 'windows'):
    flag = ['-os2'] if form == 'os2' else ['-windows']
    bmp('bw.pbm', form + '1.bmp', *flag)
    bmp('c2.ppm', form + '1colour.bmp', *flag, '-bpp', '1')
    bmp('c16.ppm', form + '4.bmp', *flag)
    bmp('c16.ppm', form + '8of16.bmp', *flag, '-bpp', '8')
    bmp('c256.ppm', form + '8.bmp', *flag)
    bmp('c256.ppm', form + '24.bmp', *flag, '-bpp', '24')
# The OS/2 2.x form of each Windows file: its 40-byte header followed by OS/2's 24 bytes (units,
# recording, rendering, halftoning, colour encoding, identifier: all 0, as OS/2 writes them).
for name in os.listdir(dat):
    if name.startswith('windows') and name.endswith('.bmp'):
        d = bytearray(open(os.path.join(dat, name), 'rb').read())
        assert struct.unpack('<I', d[14:18])[0] == 40
        offset = struct.unpack('<I', d[10:14])[0]
        d[54:54] = bytes(24)
        d[14:18] = struct.pack('<I', 64)
        d[10:14] = struct.pack('<I', offset + 24)
        d[2:6] = struct.pack('<I', len(d))
        open(os.path.join(dat, 'os2v2' + name[len('windows'):]), 'wb').write(d)
for name in os.listdir(dat):
    if name.endswith('.bmp'):
        p = Image.open(os.path.join(dat, name))
        p.load()
        with open(os.path.join(dat, name + '.rgba'), 'wb') as out:
            out.write(struct.pack('<ii', *p.size))
            out.write(p.convert('RGBA').tobytes())
)";
}  // namespace

namespace {
// Files that other programs write, of forms not read or named for another format: BMPs of each
// compression the decoder does not read (a BMP with alpha bit fields, one holding a JPEG, built
// from Pillow's; run-length ones from ImageMagick), pictures under another format's ending, and an
// ending no reader has.
const char* const REFUSALS_SCRIPT = R"(
import io, os, struct, subprocess, sys
from PIL import Image
dat = sys.argv[1]
def path(name):
    return os.path.join(dat, name)
def run(*args):
    subprocess.run(args, check=True, cwd=dat)
im = Image.new('RGB', (13, 7))
px = im.load()
for y in range(7):
    for x in range(13):
        px[x, y] = (x * 19, y * 30, 90)
im.save(path('src.png'))
run('convert', 'src.png', '-colors', '16', '-type', 'Palette', '-compress', 'RLE', 'BMP3:rle8.bmp')
run('convert', 'src.png', 'BMP3:bmp.tga')
run('convert', 'src.png', 'PNG:png.tga')
run('convert', 'src.png', 'x.webp')
run('convert', 'src.png', 'PNG:png.jpg')
run('convert', 'src.png', 'PNG:png.jpeg')
run('convert', 'src.png', 'JPEG:jpeg.png')
run('convert', 'src.png', 'WEBP:webp.png')
run('convert', 'src.png', 'TIFF:tiff.bmp')
run('convert', 'src.png', 'BMP3:bmp.jpg')
run('convert', 'src.png', 'PNG:png.gif')
# Alpha bit fields: Pillow's 32-bit BMP with the four masks after its 40-byte header.
im.convert('RGBA').save(path('rgba.bmp'))
d = bytearray(open(path('rgba.bmp'), 'rb').read())
masks = struct.pack('<IIII', 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
d = d[:54] + masks + d[54:]
d[2:6] = struct.pack('<I', len(d))
d[10:14] = struct.pack('<I', 54 + len(masks))
d[30:34] = struct.pack('<I', 6)
open(path('alphabits.bmp'), 'wb').write(d)
# A BMP holding a JPEG (compression 4): Pillow's JPEG after a 40-byte header of depth 0.
jpeg = io.BytesIO()
im.save(jpeg, 'JPEG')
header = struct.pack('<IiiHHIIiiII', 40, 13, 7, 1, 0, 4, len(jpeg.getvalue()), 0, 0, 0, 0)
open(path('jpeg.bmp'), 'wb').write(b'BM' + struct.pack('<IHHI', 54 + len(jpeg.getvalue()), 0, 0, 54) + header +
                                    jpeg.getvalue())
# Bit fields at 24 bits a pixel, which bit fields do not have.
d = bytearray(open(path('rgba.bmp'), 'rb').read())
d[28:30] = struct.pack('<H', 24)
d[30:34] = struct.pack('<I', 3)
open(path('fields24.bmp'), 'wb').write(d)
open(path('text.tga'), 'wb').write(b'hello, this is no picture at all\n')
open(path('noending'), 'wb').write(open(path('src.png'), 'rb').read())
# A Radiance picture whose first line ends as on Windows, which the decoder's test does not take.
run('convert', 'src.png', 'HDR:lf.hdr')
open(path('crlf.hdr'), 'wb').write(open(path('lf.hdr'), 'rb').read().replace(b'\n', b'\r\n', 1))
)";
}  // namespace

// Each refusal says what the file is: the compression of a BMP not read, the format of bytes
// under another format's ending, the whole of an ending no reader has. The header call says the
// same.
TEST(PictureOtherWriters, RefusalsSayWhatTheFileIs) {
    TempFolder folder;
    WorkingFolder here(folder.path());
    std::filesystem::create_directories(folder.path() / "dat");
    ASSERT_TRUE(run_script(folder, REFUSALS_SCRIPT, folder.file("dat")))
        << "ImageMagick (convert, with WebP) and Pillow (python3-pil) write the pictures";
    const struct {
        const char* name;
        const char* line;    // the decoder's own line, or null where the ending has no decoder
        const char* reason;  // at the end of the FILEREAD lines
    } cases[] = {
        {"alphabits.bmp", "Picture dat/alphabits.bmp",
         "a BMP with compression 6 (alpha bit fields) is not read"},
        {"jpeg.bmp", "Picture dat/jpeg.bmp", "a BMP with compression 4 (JPEG) is not read"},
        {"rle8.bmp", "Picture dat/rle8.bmp", "a BMP with compression 1 (RLE8) is not read"},
        {"fields24.bmp", "Picture dat/fields24.bmp", "a BMP with bit fields at 24 bits a pixel is not read"},
        {"bmp.tga", "TGA dat/bmp.tga", "the bytes are a BMP picture, not a TGA"},
        {"png.tga", "TGA dat/png.tga", "the bytes are a PNG picture, not a TGA"},
        {"text.tga", "TGA dat/text.tga", "the bytes are no TGA picture (image type 108)"},
        {"png.jpg", "JPEG dat/png.jpg", "the bytes are a PNG picture, not a JPEG"},
        {"png.jpeg", "JPEG dat/png.jpeg", "the bytes are a PNG picture, not a JPEG"},
        {"bmp.jpg", "JPEG dat/bmp.jpg", "the bytes are a BMP picture, not a JPEG"},
        {"jpeg.png", "Picture dat/jpeg.png",
         "the bytes are a JPEG picture, not a PNG, BMP, GIF, PSD, PIC or HDR"},
        {"webp.png", "Picture dat/webp.png",
         "the bytes are a WebP picture, not a PNG, BMP, GIF, PSD, PIC or HDR"},
        {"tiff.bmp", "Picture dat/tiff.bmp",
         "the bytes are a TIFF picture, not a PNG, BMP, GIF, PSD, PIC or HDR"},
        {"png.gif", "GIF dat/png.gif", "the bytes are a PNG picture, not a GIF"},
        {"crlf.hdr", "Picture dat/crlf.hdr", "the bytes are no PNG, BMP, GIF, PSD, PIC or HDR picture"},
        {"x.webp", nullptr, "no reader for its ending .webp"},
        {"noending", nullptr, "no reader for a name without an ending"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t lines = log_count();
        Picture p;
        EXPECT_EQ(load_disk_picture(c.name, p), 1);
        EXPECT_EQ(p.pixels, nullptr);
        Picture header;
        EXPECT_EQ(load_disk_picture_header(c.name, header), 1);
        const std::vector<std::string> logged = log_recent_text(log_count() - lines);
        std::vector<std::string> wanted = {
            std::string("FILEREAD ERROR: ") + c.name + ": " + c.reason,
            std::string("FILEREAD PIC HEADER ERROR: ") + c.name + ": " + c.reason};
        if (c.line) wanted.push_back(std::string(c.line) + ": " + c.reason);
        for (const std::string& line : wanted)
            EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end())
                << line << "\n"
                << testing::PrintToString(logged);
    }
}

// OS/2 (1.x and 2.x) and Windows BMPs of 1, 4, 8 and 24 bits, as netpbm writes them (the 2.x
// ones made from its Windows ones), read as Pillow reads them, the header call giving the same
// sides.
TEST(PictureOtherWriters, Os2AndWindowsBmpsOfEveryDepthReadAsPillowDoes) {
    TempFolder folder;
    WorkingFolder here(folder.path());
    std::filesystem::create_directories(folder.path() / "dat");
    ASSERT_TRUE(run_script(folder, NETPBM_BMP_SCRIPT, folder.file("dat")))
        << "netpbm (ppmtobmp) and Pillow (python3-pil) write the pictures";
    for (const char* form : {"os2", "windows", "os2v2"})
        for (const char* kind : {"1", "1colour", "4", "8of16", "8", "24"}) {
            const std::string name = std::string(form) + kind + ".bmp";
            SCOPED_TRACE(name);
            const size_t lines = log_count();
            Picture p;
            if (load_disk_picture(name.c_str(), p) != 0) {
                ADD_FAILURE() << "not read: " << testing::PrintToString(log_recent_text(log_count() - lines));
                continue;
            }
            Expected e = pillow_decode(folder.file("dat/" + name + ".rgba"));
            expect_picture(p, e);
            size_t wrong = 0;
            for (size_t i = 0; i < e.pixels.size() && i < size_t(picture_bytes(p)); ++i) wrong += p.pixels[i] != e.pixels[i];
            EXPECT_EQ(wrong, 0u) << "bytes unlike Pillow's";
            Picture header;
            EXPECT_EQ(load_disk_picture_header(name.c_str(), header), 0);
            EXPECT_EQ(header.width, p.width);
            EXPECT_EQ(header.height, p.height);
            EXPECT_EQ(header.alpha_flag, p.alpha_flag);
            free_picture(p);
        }
}

namespace {
// BMPs of the header forms and layouts other writers use that the general decoder misreads, each
// with the decode of a program that reads it beside it as NAME.rgba: FFmpeg's for the 56-byte
// header with bit fields (GIMP writes it; Pillow does not read it), Pillow's for the rest. The
// 56-byte files are made here, the others from ImageMagick's and Pillow's by moving their pixels
// away from the header (as writers that align their pixels or put a profile there do).
const char* const BMP_FORMS_SCRIPT = R"(
import os, struct, subprocess, sys
from PIL import Image
dat = sys.argv[1]
def path(name):
    return os.path.join(dat, name)
w, h = 13, 5
px = [[((x * 19) % 256, (y * 50) % 256, (x * y * 7) % 256, (x * 20 + y * 30) % 256) for x in range(w)] for y in range(h)]
def v3(name, bpp, masks, pack):
    rows = []
    for y in reversed(range(h)):
        row = b''.join(pack(*px[y][x]) for x in range(w))
        rows.append(row + bytes(-len(row) % 4))
    info = struct.pack('<IiiHHIIiiII', 56, w, h, 1, bpp, 3, 0, 2835, 2835, 0, 0) + struct.pack('<IIII', *masks)
    data = b''.join(rows)
    open(path(name), 'wb').write(b'BM' + struct.pack('<IHHI', 14 + 56 + len(data), 0, 0, 14 + 56) + info + data)
v3('v3_argb.bmp', 32, (0xFF0000, 0xFF00, 0xFF, 0xFF000000),
   lambda r, g, b, a: struct.pack('<I', a << 24 | r << 16 | g << 8 | b))
v3('v3_565.bmp', 16, (0xF800, 0x7E0, 0x1F, 0), lambda r, g, b, a: struct.pack('<H', (r >> 3) << 11 | (g >> 2) << 5 | b >> 3))
im = Image.new('RGBA', (w, h))
for y in range(h):
    for x in range(w):
        im.putpixel((x, y), px[y][x])
im.save(path('src.png'))
im.convert('RGB').save(path('pillow24.bmp'))
subprocess.run(['convert', 'src.png', 'magick32.bmp'], check=True, cwd=dat)  # a 124-byte header, alpha in bit fields
subprocess.run(['convert', 'src.png', '-alpha', 'off', '-type', 'TrueColor', 'BMP3:magick24.bmp'], check=True, cwd=dat)
def moved(name, out, gap):
    d = bytearray(open(path(name), 'rb').read())
    offset = struct.unpack('<I', d[10:14])[0]
    d[offset:offset] = bytes(range(1, gap + 1))
    d[10:14] = struct.pack('<I', offset + gap)
    d[2:6] = struct.pack('<I', len(d))
    open(path(out), 'wb').write(d)
moved('pillow24.bmp', 'gap24.bmp', 6)
moved('magick32.bmp', 'gap_v5.bmp', 16)
moved('magick24.bmp', 'gap_magick24.bmp', 2)
moved('v3_argb.bmp', 'gap_v3.bmp', 4)
# Refused: a 52-byte header, and OS/2 2.x files of OS/2's own compressions.
d = bytearray(open(path('pillow24.bmp'), 'rb').read())
d[14:18] = struct.pack('<I', 52)
open(path('v2.bmp'), 'wb').write(d[:54] + bytes(12) + d[54:])
for compression, out in ((3, 'huffman.bmp'), (4, 'rle24.bmp')):
    d = bytearray(open(path('pillow24.bmp'), 'rb').read())
    d[54:54] = bytes(24)
    d[14:18] = struct.pack('<I', 64)
    d[30:34] = struct.pack('<I', compression)
    d[10:14] = struct.pack('<I', struct.unpack('<I', d[10:14])[0] + 24)
    open(path(out), 'wb').write(d)
def keep(name, size, rgba):
    with open(path(name + '.rgba'), 'wb') as out:
        out.write(struct.pack('<ii', *size))
        out.write(rgba)
for name in ('v3_argb.bmp', 'v3_565.bmp', 'gap_v3.bmp'):
    rgba = subprocess.run(['ffmpeg', '-v', 'error', '-i', path(name), '-f', 'rawvideo', '-pix_fmt', 'rgba', '-'],
                          check=True, capture_output=True).stdout
    keep(name, (w, h), rgba)
for name in ('gap24.bmp', 'gap_v5.bmp', 'gap_magick24.bmp', 'magick32.bmp'):
    p = Image.open(path(name))
    p.load()
    keep(name, p.size, p.convert('RGBA').tobytes())
)";
}  // namespace

// BMPs of a 56-byte header with bit fields, and BMPs whose pixels stand apart from the header,
// read as FFmpeg or Pillow reads them, on the disk road with the header call giving the same;
// header forms nobody here reads are refused in words, by both calls.
TEST(PictureOtherWriters, BmpHeaderFormsReadAsFfmpegOrPillowDoes) {
    TempFolder folder;
    WorkingFolder here(folder.path());
    std::filesystem::create_directories(folder.path() / "dat");
    ASSERT_TRUE(run_script(folder, BMP_FORMS_SCRIPT, folder.file("dat")))
        << "ImageMagick (convert), FFmpeg and Pillow (python3-pil) write and read the pictures";
    const struct {
        const char* name;
        const char* refusal;  // null: read as the reference reads it
    } cases[] = {
        {"v3_argb.bmp", nullptr},
        {"v3_565.bmp", nullptr},
        {"gap_v3.bmp", nullptr},
        {"gap24.bmp", nullptr},
        {"gap_magick24.bmp", nullptr},
        {"magick32.bmp", nullptr},
        {"gap_v5.bmp", nullptr},
        {"v2.bmp", "a BMP with a 52-byte header is not read"},
        {"huffman.bmp", "an OS/2 BMP with Huffman compression is not read"},
        {"rle24.bmp", "an OS/2 BMP with 24-bit run-length compression is not read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool header_only : {false, true}) {
            SCOPED_TRACE(header_only ? "header" : "load");
            const size_t lines = log_count();
            Picture p;
            const int result = header_only ? load_disk_picture_header(c.name, p) : load_disk_picture(c.name, p);
            const std::vector<std::string> logged = log_recent_text(log_count() - lines);
            if (c.refusal) {
                EXPECT_EQ(result, 1);
                const std::string line = std::string("Picture dat/") + c.name + ": " + c.refusal;
                EXPECT_NE(std::find(logged.begin(), logged.end(), line), logged.end()) << testing::PrintToString(logged);
                continue;
            }
            if (result != 0) {
                ADD_FAILURE() << "not read: " << testing::PrintToString(logged);
                continue;
            }
            Expected e = pillow_decode(folder.file(std::string("dat/") + c.name + ".rgba"));
            if (header_only) {
                EXPECT_EQ(p.width, e.width);
                EXPECT_EQ(p.height, e.height);
                EXPECT_EQ(p.kind, PICTURE_COLOR);
                continue;
            }
            expect_picture(p, e);
            free_picture(p);
        }
    }
}

namespace {
// An HDR of flat (not run-length) RGBE pixels whose sides' line is `sides` ("-Y 3 +X 5" and its
// turns), holding `frame` (red, green, blue per pixel, each 0 or 255: exactly 1.0 or 0 in the
// file, so that the decoder's tone curve gives them back) in the order that line says.
std::vector<uint8_t> hdr_of(const std::string& sides, int width, int height, const std::vector<uint8_t>& frame,
                            bool bottom_up, bool right_to_left, bool columns) {
    const std::string head = "#?RADIANCE\nFORMAT=32-bit_rle_rgbe\n\n" + sides + "\n";
    std::vector<uint8_t> out(head.begin(), head.end());
    const auto put = [&](int x, int y) {
        if (bottom_up) y = height - 1 - y;
        if (right_to_left) x = width - 1 - x;
        const uint8_t* rgb = &frame[3 * size_t(y * width + x)];
        out.insert(out.end(), {uint8_t(rgb[0] ? 128 : 0), uint8_t(rgb[1] ? 128 : 0), uint8_t(rgb[2] ? 128 : 0), 129});
    };
    for (int major = 0; major < (columns ? width : height); ++major)
        for (int minor = 0; minor < (columns ? height : width); ++minor) columns ? put(major, minor) : put(minor, major);
    return out;
}
}  // namespace

// An HDR stored bottom-up ("+Y") or with its rows right to left ("-X") is read the right way up
// and round, from memory and on the disk road, with the header call giving its sides; one
// stored column by column is refused in words. The truth is the frame written.
TEST(PictureDecode, HdrRowsStoredAnyWayUpReadTheRightWayUp) {
    constexpr int w = 5, h = 3;
    std::vector<uint8_t> frame;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int colour = (x * 3 + y * 5 + 1) % 8;  // every row and column unlike its mirror
            frame.insert(frame.end(), {uint8_t(colour & 1 ? 255 : 0), uint8_t(colour & 2 ? 255 : 0),
                                       uint8_t(colour & 4 ? 255 : 0)});
        }
    std::vector<uint8_t> expected;  // blue first
    for (size_t i = 0; i < frame.size(); i += 3) expected.insert(expected.end(), {frame[i + 2], frame[i + 1], frame[i], 255});
    const struct {
        const char* sides;
        bool bottom_up, right_to_left, columns;
        const char* refusal;
    } cases[] = {
        {"-Y 3 +X 5", false, false, false, nullptr},
        {"+Y 3 +X 5", true, false, false, nullptr},
        {"-Y 3 -X 5", false, true, false, nullptr},
        {"+Y 3 -X 5", true, true, false, nullptr},
        {"+X 5 -Y 3", false, false, true, "a Radiance picture stored column by column is not read"},
        {"-Y 3 +Y 5", false, false, false, "a Radiance picture whose size line names no height and width is not read"},
    };
    TempFolder folder;
    WorkingFolder here(folder.path());
    std::filesystem::create_directories(folder.path() / "dat");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sides);
        const std::vector<uint8_t> hdr = hdr_of(c.sides, w, h, frame, c.bottom_up, c.right_to_left, c.columns);
        write_bytes(folder.file("dat/turned.hdr"), hdr);
        Picture memory, disk, header;
        const size_t lines = log_count();
        const int from_memory = stb_picture_decode(hdr.data(), hdr.size(), memory, "turned.hdr");
        const std::vector<std::string> logged = log_recent_text(log_count() - lines);
        const std::string memory_line = logged.empty() ? "" : logged.back();
        const int from_disk = load_disk_picture("turned.hdr", disk);
        const int from_header = load_disk_picture_header("turned.hdr", header);
        if (c.refusal) {
            EXPECT_EQ(from_memory, -1);
            EXPECT_EQ(memory_line, std::string("Picture turned.hdr: ") + c.refusal);
            EXPECT_EQ(from_disk, 1);
            EXPECT_EQ(from_header, 1);
            EXPECT_TRUE(log_contains(std::string("Picture dat/turned.hdr: ") + c.refusal, 2));
            continue;
        }
        ASSERT_EQ(from_memory, 0) << memory_line;
        ASSERT_EQ(from_disk, 0);
        ASSERT_EQ(from_header, 0);
        for (const Picture* p : {&memory, &disk}) {
            ASSERT_EQ(p->width, w);
            ASSERT_EQ(p->height, h);
            EXPECT_EQ(std::vector<uint8_t>(p->pixels, p->pixels + expected.size()), expected);
        }
        EXPECT_EQ(header.width, w);
        EXPECT_EQ(header.height, h);
        EXPECT_EQ(header.kind, PICTURE_COLOR);
        std::free(memory.pixels);
        free_picture(disk);
    }
}

namespace {
// A BMP of 4 x 1 pixels, 4 bits each, with `entries` palette entries (red, green, then blue ones,
// again and again) and the header of `header_size` bytes (12: OS/2 1.x, 3-byte entries).
std::vector<uint8_t> bmp_of(uint32_t header_size, size_t entries, const std::vector<uint8_t>& row) {
    const size_t entry_size = header_size == 12 ? 3 : 4;
    std::vector<uint8_t> out = {'B', 'M'};
    const auto le = [&](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(value >> (8 * i)));
    };
    const uint32_t offset = uint32_t(14 + header_size + entry_size * entries);
    le(offset + uint32_t(row.size()), 4);
    le(0, 4);
    le(offset, 4);
    le(header_size, 4);
    if (header_size == 12) {
        le(4, 2), le(1, 2), le(1, 2), le(4, 2);
    } else {
        le(4, 4), le(1, 4), le(1, 2), le(4, 2);
        le(0, 4), le(0, 4), le(0, 4), le(0, 4), le(uint32_t(entries), 4), le(0, 4);
        out.resize(14 + header_size, 0);
    }
    const uint8_t colours[3][3] = {{0, 0, 255}, {0, 255, 0}, {255, 0, 0}};  // red, green, blue (stored blue first)
    for (size_t i = 0; i < entries; ++i) {
        out.insert(out.end(), colours[i % 3], colours[i % 3] + 3);
        if (entry_size == 4) out.push_back(0);
    }
    out.insert(out.end(), row.begin(), row.end());
    return out;
}
}  // namespace

// An index past a BMP's palette reads black, as in a PNG, never what the decoder's palette
// array held before (a white picture decoded first leaves white there): the first index past a
// short palette, and the last one past a palette one entry short, of every header form.
TEST(PictureDecode, BmpIndicesPastThePaletteReadBlack) {
    std::vector<uint8_t> white = {'B', 'M'};
    {
        // 256 white entries and a row of 256 8-bit indices.
        const auto le = [&](uint32_t value, int bytes) {
            for (int i = 0; i < bytes; ++i) white.push_back(uint8_t(value >> (8 * i)));
        };
        le(54 + 1024 + 256, 4), le(0, 4), le(54 + 1024, 4), le(40, 4), le(256, 4), le(1, 4), le(1, 2), le(8, 2);
        white.resize(54, 0);
        white.resize(54 + 1024, 255);
        for (int i = 0; i < 256; ++i) white.push_back(uint8_t(i));
    }
    const uint8_t colours[3][4] = {{0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}};  // red, green, blue
    const uint8_t black[4] = {0, 0, 0, 255};
    const struct {
        const char* name;
        uint32_t header_size;
        size_t entries;
    } cases[] = {
        {"Windows, 3 entries", 40, 3},      {"Windows, 15 entries", 40, 15},    {"OS/2 1.x, 3 entries", 12, 3},
        {"OS/2 1.x, 15 entries", 12, 15},   {"OS/2 1.x, 16 entries", 12, 16},   {"OS/2 2.x, 3 entries", 64, 3},
        {"OS/2 2.x, 15 entries", 64, 15},   {"Windows V3, 15 entries", 56, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Indices 0, 2, 3 and 15: 3 is the first past a palette of 3, 15 the one past 15.
        const uint8_t indices[4] = {0, 2, 3, 15};
        const std::vector<uint8_t> bmp = bmp_of(c.header_size, c.entries, {0x02, 0x3F, 0, 0});
        std::vector<uint8_t> expected;
        for (const uint8_t i : indices) {
            const uint8_t* colour = i < c.entries ? colours[i % 3] : black;
            expected.insert(expected.end(), colour, colour + 4);
        }
        Picture primer;
        ASSERT_EQ(stb_picture_decode(white.data(), white.size(), primer, "white.bmp"), 0);
        std::free(primer.pixels);
        Picture p;
        ASSERT_EQ(stb_picture_decode(bmp.data(), bmp.size(), p, "short.bmp"), 0) << log_recent_text(1).front();
        ASSERT_EQ(p.width, 4);
        EXPECT_EQ(std::vector<uint8_t>(p.pixels, p.pixels + 16), expected);
        std::free(p.pixels);
    }
}

// Pixels that would start inside a BMP's header are refused as such, in every header form.
TEST(PictureDecode, BmpPixelsStartingInsideTheHeaderAreRefused) {
    const struct {
        const char* name;
        uint32_t header_size;
        uint8_t offset;  // inside the header
    } cases[] = {{"Windows", 40, 50}, {"OS/2 1.x", 12, 20}, {"OS/2 2.x", 64, 60}, {"OS/2 2.x, at the Windows end", 64, 54}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> inside = bmp_of(c.header_size, 2, {0x01, 0x10, 0, 0});
        inside[10] = c.offset;
        Picture p;
        EXPECT_EQ(stb_picture_decode(inside.data(), inside.size(), p, "inside.bmp"), -1);
        EXPECT_EQ(log_recent_text(1).front(), "Picture inside.bmp: its pixels would start inside its BMP header");
    }
}

namespace {
// Whole pictures of every format the loaders read, for cutting: ImageMagick's, netpbm's OS/2
// BMP, and a Softimage PIC put together here (no writer at hand makes one).
const char* const CUT_SOURCES_SCRIPT = R"(
import os, struct, subprocess, sys
from PIL import Image
dat = sys.argv[1]
def run(*args):
    subprocess.run(args, check=True, cwd=dat, stderr=subprocess.DEVNULL)
im = Image.new('RGB', (29, 17))
px = im.load()
for y in range(17):
    for x in range(29):
        px[x, y] = ((x * 9) % 256, (y * 15) % 256, (x * y) % 256)
im.save(os.path.join(dat, 'src.png'))
im.quantize(64).convert('RGB').save(os.path.join(dat, 'src.ppm'))
run('convert', 'src.png', '-type', 'TrueColor', 'BMP3:windows.bmp')
run('convert', 'src.png', '-colors', '16', '-type', 'Palette', 'BMP3:mapped.bmp')
with open(os.path.join(dat, 'os2.bmp'), 'wb') as f:
    subprocess.run(['ppmtobmp', '-os2', '-bpp', '8', 'src.ppm'], check=True, cwd=dat, stdout=f, stderr=subprocess.DEVNULL)
run('convert', 'src.png', '-strip', '-colorspace', 'Gray', 'grey.png')
run('convert', 'src.png', '-strip', '-colors', '16', 'PNG8:palette.png')
run('convert', 'src.png', 'x.psd')
run('convert', 'src.png', 'x.hdr')
run('convert', 'src.png', 'x.gif')
run('convert', 'src.png', 'x.jpg')
run('convert', 'src.png', '-compress', 'None', 'x.tga')
im.quantize(256).save(os.path.join(dat, 'mapped.tga'))
head = struct.pack('>I', 0x5380F634) + struct.pack('>f', 3.71) + bytes(80) + b'PICT'
head += struct.pack('>HHfHH', 29, 17, 1.0, 3, 0) + bytes([0, 8, 0, 0xE0])
rows = b''.join(bytes(px[x, y]) for y in range(17) for x in range(29))
open(os.path.join(dat, 'x.pic'), 'wb').write(head + rows)
)";

// Where the header of a PNG ends: the first IDAT chunk's length word.
size_t png_header_end(const std::vector<uint8_t>& png) {
    for (size_t i = 12; i + 4 <= png.size(); ++i)
        if (std::memcmp(&png[i], "IDAT", 4) == 0) return i - 4;
    return 0;
}

// Where a JPEG's header ends: the start-of-scan marker's segment.
size_t jpeg_header_end(const std::vector<uint8_t>& jpeg) {
    for (size_t i = 2; i + 1 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xDA) return i + 10;
    return 0;
}
}  // namespace

// A picture cut inside its header, on every road of every format: refused in a line that names
// the file and says that it ends early, never with what a decoder made of the missing bytes.
TEST(PictureOtherWriters, PicturesCutInsideTheirHeadersEndEarly) {
    TempFolder folder;
    WorkingFolder here(folder.path());
    std::filesystem::create_directories(folder.path() / "dat");
    ASSERT_TRUE(run_script(folder, CUT_SOURCES_SCRIPT, folder.file("dat")))
        << "ImageMagick (convert), netpbm (ppmtobmp) and Pillow (python3-pil) write the pictures";
    const auto bytes = [&](const char* name) { return read_bytes(folder.file(std::string("dat/") + name)); };
    const size_t grey_end = png_header_end(bytes("grey.png")), palette_end = png_header_end(bytes("palette.png"));
    const size_t jpeg_end = jpeg_header_end(bytes("x.jpg"));
    // The HDR's sides' line ("-Y 17 +X 29"), after the empty line that ends its text header.
    const std::vector<uint8_t> hdr = bytes("x.hdr");
    const std::string hdr_text(hdr.begin(), hdr.end());
    const size_t sides = hdr_text.find("\n\n") + 2, sides_end = hdr_text.find('\n', sides);
    ASSERT_EQ(hdr_text.compare(sides, sides_end - sides, "-Y 17 +X 29"), 0);
    ASSERT_GT(palette_end, 33u + 12 + 3);
    ASSERT_GT(jpeg_end, 100u);
    const size_t all = SIZE_MAX;
    const struct {
        const char* source;
        std::vector<size_t> cuts;  // lengths, each inside the header (palette or colour map included)
        size_t probed;             // how far the header call reads: it may pass a cut at or past this
    } cases[] = {
        {"windows.bmp", {1, 10, 16, 20, 30, 40, 53}, 54},
        {"mapped.bmp", {54, 60, 54 + 63}, 54},  // inside the palette
        {"os2.bmp", {16, 20, 25, 26, 100, 26 + 767}, 26},
        {"grey.png", {3, 8, 12, 20, 28, 32, 33, grey_end - 2, grey_end}, 8 + 8 + 13},  // IHDR without its CRC
        {"palette.png", {33, 40, palette_end - 5, palette_end}, palette_end + 8},
        {"x.psd", {3, 5, 10, 20, 25, 27, 30, 33}, all},
        {"x.hdr", {2, 5, 12, 20, 30, sides, sides + 4, sides + 9, sides_end - 1, sides_end}, all},  // inside the sides' line too
        {"x.gif", {3, 6, 9, 12, 13, 20}, all},
        {"x.jpg", {1, 2, 5, 20, jpeg_end / 2, jpeg_end - 8}, all},
        {"x.tga", {1, 5, 12, 17}, 18},
        {"mapped.tga", {18, 30, 18 + 767}, 18},  // inside the colour map
        {"x.pic", {2, 4, 50, 92, 94, 100, 105}, 108},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> whole = bytes(c.source);
        for (const size_t cut : c.cuts) {
            const std::string name = "cut" + std::to_string(cut) + "_" + std::string(c.source);
            SCOPED_TRACE(name);
            ASSERT_LT(cut, whole.size());
            write_bytes(folder.file("dat/" + name), std::vector<uint8_t>(whole.begin(), whole.begin() + long(cut)));
            for (const bool header_only : {false, true}) {
                SCOPED_TRACE(header_only ? "header" : "load");
                const size_t lines = log_count();
                Picture p;
                const int result = header_only ? load_disk_picture_header(name.c_str(), p) : load_disk_picture(name.c_str(), p);
                const std::vector<std::string> logged = log_recent_text(log_count() - lines);
                EXPECT_EQ(p.pixels, nullptr);
                if (result == 0 && header_only && cut >= c.probed) continue;
                EXPECT_EQ(result, 1);
                const bool said = std::any_of(logged.begin(), logged.end(), [&](const std::string& line) {
                    return line.find("dat/" + name + ": the file ends early") != std::string::npos;
                });
                EXPECT_TRUE(said) << testing::PrintToString(logged);
                if (result == 0) free_picture(p);
            }
        }
    }
}

namespace {
// An RGB PSD of `width` x `height` and `channels` planes with no resources or layers: the
// compression word, then `body` (a raw composite, or the run-length counts and rows).
std::vector<uint8_t> psd_file(uint32_t width, uint32_t height, uint16_t channels, uint16_t compression,
                              const std::vector<uint8_t>& body) {
    std::vector<uint8_t> out = {'8', 'B', 'P', 'S', 0, 1, 0, 0, 0, 0, 0, 0};
    const auto be = [&](uint32_t value, int bytes) {
        for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
    };
    be(channels, 2), be(height, 4), be(width, 4), be(8, 2), be(3, 2);
    be(0, 4), be(0, 4), be(0, 4);  // colour mode data, resources, layers
    be(compression, 2);
    out.insert(out.end(), body.begin(), body.end());
    return out;
}

// Run-length data of a 3 x 1 RGB PSD: the red and blue rows good ([2, 10, 20, 30] and a run of
// three 90s), the green row as given.
std::vector<uint8_t> psd_rle(const std::vector<uint8_t>& green) {
    const std::vector<uint8_t> red = {2, 10, 20, 30}, blue = {0xFE, 90};
    std::vector<uint8_t> body;
    for (const auto* row : {&red, &green, &blue}) body.insert(body.end(), {uint8_t(row->size() >> 8), uint8_t(row->size())});
    for (const auto* row : {&red, &green, &blue}) body.insert(body.end(), row->begin(), row->end());
    return body;
}

// The largest block asked of the allocator in this process since it was set to 0.
size_t largest_block = 0;
}  // namespace

// Run-length rows read only when each makes exactly its row: one that runs short, runs long, or
// reads past its stored bytes is refused, never taken as the row it half makes.
TEST(PictureDecode, PsdRunLengthRowsReadOnlyWhenEachMakesItsRow) {
    const struct {
        const char* name;
        std::vector<uint8_t> green;
        std::vector<uint8_t> expected;  // the green bytes; empty: refused
    } cases[] = {
        {"a literal run", {2, 40, 50, 60}, {40, 50, 60}},
        {"a repeat run", {0xFE, 70}, {70, 70, 70}},
        {"a no-op byte, then a literal and a repeat", {0x80, 0, 5, 0xFF, 6}, {5, 6, 6}},
        {"a row one short", {1, 40, 50}, {}},
        {"a literal past the row", {3, 40, 50, 60, 70}, {}},
        {"a repeat past the row", {0xFD, 70}, {}},
        {"a literal past its stored bytes", {2, 40, 50}, {}},
        {"a repeat without its byte", {1, 40, 50, 0xFF}, {}},
        {"a row of no bytes", {}, {}},
        {"runs past the row after a full one", {2, 40, 50, 60, 0, 1}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> psd = psd_file(3, 1, 3, 1, psd_rle(c.green));
        const size_t lines = log_count();
        Picture p;
        const int result = stb_picture_decode(psd.data(), psd.size(), p, "rle.psd");
        if (c.expected.empty()) {
            EXPECT_EQ(result, -1);
            EXPECT_EQ(p.pixels, nullptr);
            const std::vector<std::string> logged = log_recent_text(log_count() - lines);
            EXPECT_EQ(logged, std::vector<std::string>{"Picture rle.psd: bad RLE data"});
            continue;
        }
        ASSERT_EQ(result, 0);
        const std::vector<uint8_t> reds = {10, 20, 30};
        for (size_t x = 0; x < 3; ++x) {
            EXPECT_EQ(p.pixels[4 * x], 90) << x;
            EXPECT_EQ(p.pixels[4 * x + 1], c.expected[x]) << x;
            EXPECT_EQ(p.pixels[4 * x + 2], reds[x]) << x;
            EXPECT_EQ(p.pixels[4 * x + 3], 255) << x;
        }
        std::free(p.pixels);
    }
}

namespace {
void note_block(const volatile void*, size_t size) { largest_block = std::max(largest_block, size); }
[[maybe_unused]] void note_free(const volatile void*) {}

#if defined(__SANITIZE_ADDRESS__)
#define PICTURE_TEST_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PICTURE_TEST_SANITIZER 1
#endif
#endif
#ifdef PICTURE_TEST_SANITIZER
}  // namespace
// The sanitizer runtime's allocator hooks (its header is not installed with every compiler).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
#endif

// In a child process: `body` run where no block over `limit` bytes can be had (the address
// space is bounded; the sanitizer's allocator reports every block instead), 0 when it ran and
// asked for none.
int without_blocks_over(size_t limit, const std::function<bool()>& body) {
    return in_child([&] {
#ifdef PICTURE_TEST_SANITIZER
        largest_block = 0;
        if (!__sanitizer_install_malloc_and_free_hooks(note_block, note_free)) return 3;
#else
        long pages = 0;
        if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
            if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
            std::fclose(statm);
        }
        const rlim_t room = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + limit;
        const rlimit bound{room, room};
        if (pages == 0 || setrlimit(RLIMIT_AS, &bound) != 0) return 3;
        note_block(nullptr, 0);
#endif
        const bool ran = body();
        return !ran ? 1 : largest_block > limit ? 2 : 0;
    });
}
}  // namespace

// A file of a few bytes claiming the largest picture the cap lets through is refused from its
// stored bytes before its picture's block is taken: no block near its 256 MiB is ever asked.
TEST(PictureCap, APsdOfAFewBytesClaimingTheCapTakesNoBlockOfItsSize) {
    const struct {
        const char* name;
        std::vector<uint8_t> psd;
    } cases[] = {
        {"raw", psd_file(8192, 8192, 3, 0, std::vector<uint8_t>(64, 7))},
        {"run-length", psd_file(8192, 8192, 3, 1, std::vector<uint8_t>(64, 0))},
        // Counts all there, each claiming a full row of a plane that is not.
        {"run-length with its counts", psd_file(8192, 8192, 3, 1, std::vector<uint8_t>(2 * 3 * 8192, 0x7F))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int code = without_blocks_over(size_t{32} << 20, [&] {
            Picture p;
            const bool refused = stb_picture_decode(c.psd.data(), c.psd.size(), p, "huge.psd") == -1;
            return refused && log_recent_text(1).front() == "Picture huge.psd: the file ends early";
        });
        EXPECT_EQ(code, 0) << "1: not refused as ending early; 2: a block over 32 MiB was asked; 3: no bound set";
        Picture p;
        EXPECT_EQ(stb_picture_decode(c.psd.data(), c.psd.size(), p, "huge.psd"), -1);
        EXPECT_EQ(log_recent_text(1).front(), "Picture huge.psd: the file ends early");
    }
}
