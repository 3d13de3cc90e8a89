// The GIF codec against outside programs: FFmpeg's tools and ImageMagick read our animations
// as we meant them, and GIFs that they and Pillow make (interlaced, transparent, with local
// tables, loop blocks, comments, every disposal, odd sizes) decode to the pixels FFmpeg's and
// Pillow's decoders give.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "data/gif.h"
#include "tests/data/datapack_fixture.h"
#include "tests/data/gif_fixture.h"

namespace {
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) out.push_back(line);
    return out;
}

// Frames of w x h in blue, green, red, unused order: a moving block over bands.
std::vector<uint32_t> test_frame(int w, int h, int n) {
    std::vector<uint32_t> px(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = x >= n * 9 && x < n * 9 + 14 && y >= 5 && y < 20;
            px[size_t(y) * w + x] = block ? 0xF0F020u : uint32_t((y / 6) * 40) << 16 | uint32_t(x * 5) << 8 | uint32_t(n * 60);
        }
    return px;
}

// Writes an animation of `frames` frames with these delays and loop count; its path.
std::string our_animation(const TempFolder& folder, const std::vector<int>& delays, int loops) {
    const int w = 64, h = 48;
    EXPECT_NE(gif_writer_begin(w, h, loops), nullptr);
    for (size_t n = 0; n < delays.size(); ++n) {
        const std::vector<uint32_t> px = test_frame(w, h, int(n));
        EXPECT_NE(gif_writer_add_frame(reinterpret_cast<const uint8_t*>(px.data()), delays[n]), nullptr);
    }
    const std::string path = folder.file("ours" + std::to_string(loops) + ".gif");
    EXPECT_EQ(gif_writer_save(path.c_str()), 0);
    gif_writer_end();
    return path;
}

TEST(GifToolsTest, FfmpegAndImageMagickReadOurAnimations) {
    TempFolder folder;
    const std::vector<int> delays{7, 13, 20, 300};
    const std::string path = our_animation(folder, delays, 3);
    bool ok = false;
    // FFmpeg: size, frame count and the delays as timestamps in hundredths.
    const std::string stream = gif_run("ffprobe -v error -count_frames -show_entries stream=width,height,nb_read_frames -of "
                                       "csv=p=0 '" + path + "'", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines_of(stream), (std::vector<std::string>{"64,48,4"}));
    const std::string frames = gif_run("ffprobe -v error -show_entries frame=pts -of csv=p=0 '" + path + "'", &ok);
    EXPECT_EQ(lines_of(frames), (std::vector<std::string>{"0", "7", "20", "40"}));
    // ImageMagick: a line per frame with its delay and the screen's size; the loop count.
    const std::string identify = gif_run("identify -format '%T %W %H\\n' '" + path + "'", &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(lines_of(identify), (std::vector<std::string>{"7 64 48", "13 64 48", "20 64 48", "300 64 48"}));
    // FFmpeg's player honours a loop count as it does ImageMagick's own file's.
    const std::string theirs = folder.file("theirs.gif");
    ASSERT_TRUE((gif_run("convert '" + path + "' -coalesce '" + theirs + "'", &ok), ok));
    const auto iterations = [](const std::string& file) {
        std::string line;
        for (const std::string& l : lines_of(gif_run("identify -verbose '" + file + "'")))
            if (l.find("Iterations:") != std::string::npos) line = l;
        return line;
    };
    EXPECT_NE(iterations(path), "");
    EXPECT_EQ(iterations(path), iterations(theirs));
    // ImageMagick wrote back the loop count it read from ours.
    GifRecordPtr copy(gif_load_file(theirs.c_str()));
    ASSERT_NE(copy, nullptr);
    int32_t loops = -1;
    for (int32_t i = 0; i < copy->block_count; ++i) {
        const GifExtensionBlock* e = copy->blocks[i]->extension;
        if (e && e->label == 255 && e->count == 2 && std::memcmp(e->subblocks[0]->data, "NETSCAPE2.0", 11) == 0)
            loops = e->subblocks[1]->data[1] | e->subblocks[1]->data[2] << 8;
    }
    EXPECT_EQ(loops, 3);
    const auto played = [](const std::string& file) {
        return lines_of(gif_run("ffmpeg -v error -ignore_loop 0 -i '" + file + "' -vsync 0 -f framecrc - | grep '^0,'")).size();
    };
    EXPECT_EQ(played(path), played(theirs));
    EXPECT_GT(played(path), delays.size()) << "the animation plays more than once";
    // Loop count 0 plays without end.
    const std::string endless = our_animation(folder, {5, 5}, 0);
    EXPECT_EQ(lines_of(gif_run("ffmpeg -v error -ignore_loop 0 -i '" + endless +
                               "' -vsync 0 -frames:v 9 -f framecrc - | grep '^0,'")).size(), 9u);
}

// Writes frame n as a PAM with alpha: opaque bands on frame 0, then a block on a clear field.
void write_pam(const std::string& path, int w, int h, int n) {
    std::string out = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = x >= 4 + n * 7 && x < 18 + n * 7 && y >= 3 + n * 4 && y < 15 + n * 4;
            uint8_t rgba[4] = {uint8_t((x / 5) * 40), uint8_t((y / 4) * 30), uint8_t(90 + n * 50), 255};
            if (n > 0 && !block) rgba[3] = 0;
            if (n > 0 && block) rgba[0] = 250, rgba[1] = uint8_t(60 * n), rgba[2] = 20;
            out.append(reinterpret_cast<const char*>(rgba), 4);
        }
    write_bytes(path, std::vector<uint8_t>(out.begin(), out.end()));
}

TEST(GifToolsTest, GifsOfOtherProgramsDecodeToFfmpegsPixels) {
    TempFolder folder;
    const int w = 48, h = 36, count = 4;
    std::string inputs;
    for (int n = 0; n < count; ++n) {
        const std::string pam = folder.file("f" + std::to_string(n) + ".pam");
        write_pam(pam, w, h, n);
        inputs += " '" + pam + "'";
    }
    const std::string out = folder.file("made.gif");
    struct Case {
        const char* what;
        std::string command;
    } cases[] = {
        {"interlaced", "convert -delay 4" + inputs + " -interlace GIF '" + out + "'"},
        {"transparent, disposal 2", "convert -delay 4 -dispose Background" + inputs + " '" + out + "'"},
        {"transparent, disposal 3", "convert -delay 4 -dispose Previous" + inputs + " '" + out + "'"},
        {"transparent, disposal 1", "convert -delay 4 -dispose None" + inputs + " '" + out + "'"},
        {"local tables", "ffmpeg -v error -y -i '" + folder.file("f%d.pam") +
                             "' -lavfi 'split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1' '" + out + "'"},
    };
    for (const Case& c : cases) {
        bool ok = false;
        gif_run(c.command, &ok);
        ASSERT_TRUE(ok) << c.what;
        const std::string raw =
            gif_run("ffmpeg -v error -i '" + out + "' -vsync 0 -f rawvideo -pix_fmt bgra -", &ok);
        ASSERT_TRUE(ok) << c.what;
        const size_t frame_bytes = size_t(w) * h * 4;
        ASSERT_EQ(raw.size(), frame_bytes * count) << c.what;
        GifRecordPtr record(gif_load_file(out.c_str()));
        ASSERT_NE(record, nullptr) << c.what;
        GifFrames frames(record.get());
        ASSERT_EQ(frames.count, count) << c.what;
        // Where we leave a pixel transparent (never covered, or cleared by disposal 2 or 3)
        // FFmpeg shows it transparent or in the screen's background colour.
        uint32_t background = 0;
        const GifLogicalScreen& screen = *record->screen;
        if (screen.global_table->count > screen.background_index) {
            const uint8_t* e = screen.global_table->entries + screen.background_index * 4;
            background = 0xFF000000u | uint32_t(e[1]) << 16 | uint32_t(e[2]) << 8 | e[3];
        }
        int opaque = 0;
        for (int n = 0; n < count; ++n) {
            int differ = 0;
            for (int i = 0; i < w * h; ++i) {
                uint32_t theirs;
                std::memcpy(&theirs, raw.data() + size_t(n) * frame_bytes + size_t(i) * 4, 4);
                const uint32_t ours = frames.pixel(n, i % w, i / w);
                const bool clear = (ours >> 24) == 0 && ((theirs >> 24) == 0 || theirs == background);
                differ += clear || theirs == ours ? 0 : 1;
                opaque += ours >> 24 == 255 ? 1 : 0;
            }
            EXPECT_EQ(differ, 0) << c.what << ", frame " << n;
        }
        EXPECT_GT(opaque, w * h) << c.what;
    }
}

// Pillow, Debian's (the one its python3-pil package serves): writes the animations of its own
// writer ("make FOLDER") and decodes a file's frames as RGBA into a file ("frames GIF OUT",
// printing "width height count" and a digit a frame: 1 when Pillow's frame can be clear; after
// an opaque first frame it makes the rest RGB, painting their clear pixels in some colour).
constexpr const char* PILLOW_SCRIPT = R"(import sys
from PIL import Image

def pattern(w, h, n, colours):
    im = Image.new('P', (w, h), 0)
    im.putdata([((x // 3 + y // 2 + n) % (colours - 1)) + 1 if (x + y + n) % 5 else 0
                for y in range(h) for x in range(w)])
    return im

if sys.argv[1] == 'make':
    folder = sys.argv[2]
    for disposal in (0, 1, 2, 3):
        frames = []
        for n in range(4):
            im = pattern(37, 23, n, 16)
            im.putpalette([(i * 53 + n * 40) % 256 for i in range(48)] + [0] * 720)
            frames.append(im)
        frames[0].save('%s/pillow-dispose%d.gif' % (folder, disposal), save_all=True, append_images=frames[1:],
                       loop=0, duration=40, disposal=disposal, transparency=0, comment=b'written by Pillow')
    odd = [pattern(1, 1, n, 4) for n in range(3)]
    odd[0].putpalette([0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255])
    odd[0].save(folder + '/pillow-1x1.gif', save_all=True, append_images=odd[1:], loop=3, duration=10)
    pattern(130, 3, 0, 200).save(folder + '/pillow-130x3.gif', interlace=True, transparency=7)
else:
    im = Image.open(sys.argv[2])
    n, alpha = 0, ''
    with open(sys.argv[3], 'wb') as out:
        try:
            while True:
                im.seek(n)
                alpha += '1' if im.mode in ('P', 'RGBA', 'LA', 'PA') else '0'
                out.write(im.convert('RGBA').tobytes())
                n += 1
        except EOFError:
            pass
    print(im.size[0], im.size[1], n, alpha)
)";

std::string pillow_python() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

// Frame n of w x h as a PAM: bands and a moving block, with clear pixels on every frame (more
// after the first).
void write_pam_sized(const std::string& path, int w, int h, int n) {
    std::string out = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) +
                      "\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n";
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const bool block = x >= n * 5 && x < n * 5 + 9 && y >= n * 2 && y < n * 2 + 8;
            uint8_t rgba[4] = {uint8_t(x * 23), uint8_t(y * 37), uint8_t(70 + n * 60), 255};
            if (!block && ((x + 2 * y) % 7 == 0 || (n > 0 && (x + y) % 3))) rgba[3] = 0;
            if (block) rgba[0] = 240, rgba[1] = uint8_t(50 * n), rgba[2] = 30;
            out.append(reinterpret_cast<const char*>(rgba), 4);
        }
    write_bytes(path, std::vector<uint8_t>(out.begin(), out.end()));
}

// The suites: files that ImageMagick and Pillow write, each frame compared with Pillow's decode.
// Where we leave a pixel clear (never covered, or disposed), Pillow shows it clear, in the
// screen's background colour, or in any colour in a frame of its own that cannot be clear.
TEST(GifSuiteTest, ImageMagickAndPillowFilesDecodeAsPillowDoes) {
    TempFolder folder;
    const std::string script = folder.file("pillow_gif.py");
    write_bytes(script, std::vector<uint8_t>(PILLOW_SCRIPT, PILLOW_SCRIPT + std::strlen(PILLOW_SCRIPT)));
    bool ok = false;
    gif_run(pillow_python() + " '" + script + "' make '" + folder.path().string() + "'", &ok);
    ASSERT_TRUE(ok) << "Pillow (python3-pil) writes its animations";
    const auto frames_of = [&](int w, int h, int count, const std::string& stem) {
        std::string list;
        for (int n = 0; n < count; ++n) {
            const std::string pam = folder.file(stem + std::to_string(n) + ".pam");
            write_pam_sized(pam, w, h, n);
            list += " '" + pam + "'";
        }
        return list;
    };
    const std::string big = frames_of(40, 30, 4, "b"), one = frames_of(1, 1, 3, "o"), tall = frames_of(3, 67, 3, "t");
    const auto im = [&](const std::string& name, const std::string& options, const std::string& inputs) {
        const std::string out = folder.file(name);
        gif_run("convert " + options + inputs + " '" + out + "'", &ok);
        EXPECT_TRUE(ok) << name;
        return name;
    };
    const std::vector<std::string> files = {
        im("im-dispose0.gif", "-delay 4 -loop 0 -dispose Undefined", big),
        im("im-dispose1.gif", "-delay 4 -loop 0 -dispose None -comment 'made by ImageMagick'", big),
        im("im-dispose2.gif", "-delay 4 -loop 0 -dispose Background", big),
        im("im-dispose3.gif", "-delay 4 -loop 0 -dispose Previous", big),
        im("im-interlaced.gif", "-delay 4 -loop 2 -interlace GIF", big),
        im("im-optimized.gif", "-delay 4 -loop 0 -layers Optimize", big),
        im("im-1x1.gif", "-delay 4 -loop 0 -dispose Background", one),
        im("im-3x67.gif", "-delay 4 -loop 0 -dispose Previous -interlace GIF", tall),
        "pillow-dispose0.gif", "pillow-dispose1.gif", "pillow-dispose2.gif", "pillow-dispose3.gif",
        "pillow-1x1.gif", "pillow-130x3.gif",
    };
    for (const std::string& name : files) {
        SCOPED_TRACE(name);
        const std::string path = folder.file(name), raw = folder.file(name + ".rgba");
        std::istringstream sizes(gif_run(pillow_python() + " '" + script + "' frames '" + path + "' '" + raw + "'", &ok));
        ASSERT_TRUE(ok);
        int w = 0, h = 0, count = 0;
        std::string can_be_clear;
        sizes >> w >> h >> count >> can_be_clear;
        ASSERT_EQ(can_be_clear.size(), size_t(count));
        const std::vector<uint8_t> theirs = read_bytes(raw);
        ASSERT_GT(count, 0);
        ASSERT_EQ(theirs.size(), size_t(w) * h * 4 * count);
        GifRecordPtr record(gif_open(path.c_str()));
        ASSERT_NE(record, nullptr);
        GifFrames frames(record.get());
        ASSERT_EQ(frames.count, count);
        ASSERT_EQ(frames.frames[0]->width, w);
        ASSERT_EQ(frames.frames[0]->height, h);
        const GifLogicalScreen& screen = *record->screen;
        const uint8_t* bg = screen.global_table->count > screen.background_index
                                ? screen.global_table->entries + screen.background_index * 4
                                : nullptr;
        int clear = 0;
        for (int n = 0; n < count; ++n) {
            int differ = 0;
            for (int i = 0; i < w * h; ++i) {
                const uint8_t* p = theirs.data() + (size_t(n) * w * h + size_t(i)) * 4;  // red, green, blue, alpha
                const uint32_t ours = frames.pixel(n, i % w, i / w);
                const uint32_t pillow = uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2];
                const bool background = bg && p[3] == 255 && p[0] == bg[1] && p[1] == bg[2] && p[2] == bg[3];
                const bool both_clear = (ours >> 24) == 0 && (p[3] == 0 || background || can_be_clear[n] == '0');
                clear += (ours >> 24) == 0 ? 1 : 0;
                differ += both_clear || ours == pillow ? 0 : 1;
                if (!both_clear && ours != pillow && differ == 1)
                    ADD_FAILURE() << "frame " << n << " pixel " << i % w << "," << i / w << ": ours " << std::hex << ours
                                  << ", Pillow's " << pillow;
            }
            EXPECT_EQ(differ, 0) << "frame " << n;
        }
        if (name != "pillow-1x1.gif") {
            EXPECT_GT(clear, 0) << "the file's transparency is kept";
        }
    }
}
// LZW code sizes outside the 2 to 8 the format names, which other suites' files use and the
// common decoders read: 1 (after a clear one 2-bit code, then 3 bits: the table of four is full
// at once) and 11 (12-bit codes from the start; the full table cleared, or frozen and read on
// at 12 bits). Each file decodes to its pixels, as FFmpeg's decoder gives them, and for size
// 11 as Pillow's does (Pillow's decoder keeps size 1's codes at 2 bits and cannot read them).
TEST(GifSuiteTest, CodeSizesOneAndElevenDecodeAsFfmpegAndPillowDo) {
    TempFolder folder;
    const std::string script = folder.file("pillow_gif.py");
    write_bytes(script, std::vector<uint8_t>(PILLOW_SCRIPT, PILLOW_SCRIPT + std::strlen(PILLOW_SCRIPT)));
    struct Case {
        const char* name;
        int32_t code_size, depth, w, h;
        bool freeze, pillow;
    } cases[] = {
        {"size1.gif", 1, 1, 37, 23, false, false},
        {"size1-wide.gif", 1, 1, 301, 40, false, false},
        {"size11.gif", 11, 8, 97, 61, false, true},
        {"size11-frozen.gif", 11, 8, 97, 61, true, true},
        {"size9-frozen.gif", 9, 8, 131, 70, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> pixels(size_t(c.w) * c.h);
        uint32_t seed = uint32_t(c.w * 7 + c.code_size);
        for (size_t i = 0; i < pixels.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            const uint32_t colours = 1u << c.depth;
            // Runs (long strings) between noise (the table filling fast).
            pixels[i] = uint8_t((i / 5) % 3 ? (seed >> 16) % colours : (i / 97) % colours);
        }
        int fills = 0;
        const std::vector<uint8_t> section = gif_section_at_code_size(pixels, c.code_size, c.freeze, &fills);
        if (c.code_size > 8) {
            EXPECT_GE(fills, 1) << "the table fills";
        }
        const std::string path = folder.file(c.name);
        write_bytes(path, gif_file_of_section(c.w, c.h, c.depth, section));
        GifRecordPtr record(gif_open(path.c_str()));
        ASSERT_NE(record, nullptr);
        GifFrames frames(record.get());
        ASSERT_EQ(frames.count, 1);
        bool ok = false;
        const std::string raw = gif_run("ffmpeg -v error -threads 1 -i '" + path +
                                        "' -frames:v 1 -f rawvideo -pix_fmt bgra -", &ok);
        ASSERT_TRUE(ok);
        ASSERT_EQ(raw.size(), pixels.size() * 4);
        std::vector<uint8_t> pillow;
        if (c.pillow) {
            const std::string rgba = folder.file(std::string(c.name) + ".rgba");
            gif_run(pillow_python() + " '" + script + "' frames '" + path + "' '" + rgba + "'", &ok);
            ASSERT_TRUE(ok);
            pillow = read_bytes(rgba);
            ASSERT_EQ(pillow.size(), pixels.size() * 4);
        }
        int differ = 0;
        for (size_t i = 0; i < pixels.size() && differ < 3; ++i) {
            const uint32_t want = 0xFF000000u | gif_suite_colour(pixels[i]);
            const uint32_t ours = frames.pixel(0, int32_t(i % size_t(c.w)), int32_t(i / size_t(c.w)));
            uint32_t ffmpeg;
            std::memcpy(&ffmpeg, raw.data() + i * 4, 4);
            const uint8_t* p = pillow.empty() ? nullptr : pillow.data() + i * 4;
            const uint32_t theirs = p ? uint32_t(p[3]) << 24 | uint32_t(p[0]) << 16 | uint32_t(p[1]) << 8 | p[2] : want;
            if (ours == want && ffmpeg == want && theirs == want) continue;
            ++differ;
            ADD_FAILURE() << "pixel " << i % size_t(c.w) << "," << i / size_t(c.w) << std::hex << ": want " << want
                          << ", ours " << ours << ", FFmpeg's " << ffmpeg << ", Pillow's " << theirs;
        }
    }
}
}  // namespace
