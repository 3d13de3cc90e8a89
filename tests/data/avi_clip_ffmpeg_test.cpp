// AVI clips that FFmpeg's encoders write, read through the clip reader and compared frame by
// frame with FFmpeg's own decode of the same file: B-frames (H.264, MPEG-4 ASP), a
// variable-rate file, the plain codecs, odd sizes and lengths, in order, backwards and at
// random; damaged files played as far as they read with one line; refusals by their cause.
#include <gtest/gtest.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/log.h"
#include "data/avi_clip.h"
#include "platform/video_file.h"
#include "tests/data/datapack_fixture.h"

namespace {

// `ffmpeg` with the arguments; true when it exits 0.
bool ffmpeg(const std::string& args) {
    return std::system(("ffmpeg -nostdin -v error -y " + args + " >/dev/null 2>&1").c_str()) == 0;
}

std::string quoted(const std::string& path) { return "'" + path + "'"; }

// Where a file's idx1 chunk starts; npos when it has none.
size_t index_chunk(const std::vector<uint8_t>& bytes) {
    const char idx1[] = "idx1";
    const auto at = std::search(bytes.begin(), bytes.end(), idx1, idx1 + 4);
    return at == bytes.end() ? std::string::npos : static_cast<size_t>(at - bytes.begin());
}

// The file's bytes as a capture or a crash leaves them, without the index (its idx1 chunk
// renamed); empty when it has none.
std::vector<uint8_t> without_index(std::vector<uint8_t> bytes) {
    const size_t at = index_chunk(bytes);
    if (at == std::string::npos) return {};
    std::memcpy(&bytes[at], "JUNK", 4);
    return bytes;
}

// A video chunk as the file's idx1 lists it.
struct IndexedChunk {
    size_t entry;  // where its index entry starts in the file
    size_t at;     // where the chunk's header starts in the file
    uint32_t size;
    bool key;
};

// The video chunks the file's idx1 lists, in its order; empty when it has none.
std::vector<IndexedChunk> indexed_chunks(const std::vector<uint8_t>& bytes) {
    const size_t index = index_chunk(bytes);
    const char movi[] = "movi";
    const size_t list =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), movi, movi + 4) - bytes.begin());
    std::vector<IndexedChunk> chunks;
    if (index == std::string::npos || index + 8 > bytes.size() || list >= index) return chunks;
    uint32_t index_bytes = 0;
    std::memcpy(&index_bytes, &bytes[index + 4], 4);
    for (size_t e = index + 8; e + 16 <= std::min<size_t>(bytes.size(), index + 8 + index_bytes); e += 16) {
        if (bytes[e + 2] != 'd' || bytes[e + 3] != 'c') continue;
        uint32_t flags = 0, offset = 0, size = 0;
        std::memcpy(&flags, &bytes[e + 4], 4);
        std::memcpy(&offset, &bytes[e + 8], 4);
        std::memcpy(&size, &bytes[e + 12], 4);
        chunks.push_back({e, list + offset, size, (flags & 0x10) != 0});
    }
    return chunks;
}

// A test picture that changes every frame, `frames` long, `size` as WxH, at 25 a second.
std::string source(const char* size, int frames) {
    return "-f lavfi -i testsrc2=size=" + std::string(size) + ":rate=25 -frames:v " + std::to_string(frames);
}

// FFmpeg's decode of `path`: top-down 32-bit BGRA frames, one after the other (`extra`
// before the output, e.g. a constant rate).
std::vector<uint8_t> reference(const TempFolder& folder, const std::string& path, const std::string& extra = "") {
    const std::string raw = folder.file("reference.raw");
    std::remove(raw.c_str());
    if (!ffmpeg("-i " + quoted(path) + " " + extra + " -sws_flags bilinear -f rawvideo -pix_fmt bgra " + quoted(raw)))
        return {};
    return read_bytes(raw);
}

// How far frame `k` of the reader (bottom-up) lies from picture `r` of the reference (top-down):
// the mean difference of the colour bytes.
double distance(const uint8_t* bitmap, const std::vector<uint8_t>& ref, size_t r, int32_t w, int32_t h) {
    uint32_t header;
    std::memcpy(&header, bitmap, 4);
    const uint8_t* pixels = bitmap + header;
    const size_t frame_bytes = size_t(w) * h * 4;
    const uint8_t* want = ref.data() + r * frame_bytes;
    uint64_t sum = 0;
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* got = pixels + size_t(h - 1 - y) * w * 4;
        const uint8_t* row = want + size_t(y) * w * 4;
        for (int32_t x = 0; x < w * 4; ++x)
            if (x % 4 != 3) sum += static_cast<uint64_t>(std::abs(got[x] - row[x]));
    }
    return static_cast<double>(sum) / (double(w) * h * 3);
}

// Why the reader's bitmap for index `k` is not picture `k` of the reference (of `pictures`
// pictures) and no other (the picture nearest it); empty when it is.
std::string picture_fault(const uint8_t* bitmap, const std::vector<uint8_t>& ref, uint32_t k, int32_t w, int32_t h,
                          size_t pictures) {
    const size_t frame_bytes = size_t(w) * h * 4;
    const double own = distance(bitmap, ref, k, w, h);
    // Within the one picture's conversion; the neighbours, which differ, lie further.
    double nearest_other = 1e9;
    size_t nearest = k;
    for (size_t r = (k >= 3 ? k - 3 : 0); r < std::min<size_t>(pictures, k + 4); ++r) {
        if (r == k) continue;
        const double d = distance(bitmap, ref, r, w, h);
        if (d < nearest_other) nearest_other = d, nearest = r;
    }
    const bool same_as_neighbour = distance(bitmap, ref, nearest, w, h) == own &&
                                   std::memcmp(ref.data() + nearest * frame_bytes, ref.data() + k * frame_bytes,
                                               frame_bytes) == 0;
    if (own > 1.0 || (own >= nearest_other && !same_as_neighbour))
        return "frame " + std::to_string(k) + " is off by " + std::to_string(own) + "; picture " +
               std::to_string(nearest) + " lies at " + std::to_string(nearest_other);
    return {};
}

// The reader's frames `order` of the clip at `path` against the reference: each must be the
// reference's picture of the same number and no other (the picture nearest it).
void expect_frames(const std::string& path, const std::vector<uint8_t>& ref, const std::vector<uint32_t>& order) {
    AviClip clip;
    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
    const size_t frame_bytes = size_t(clip.width) * clip.height * 4;
    ASSERT_GT(frame_bytes, 0u);
    const size_t pictures = ref.size() / frame_bytes;
    EXPECT_EQ(pictures, clip.length) << "FFmpeg decodes another number of frames";
    if (pictures < clip.length) {
        avi_clip_close(&clip);
        return;
    }
    int wrong = 0;
    for (uint32_t k : order) {
        const uint8_t* bitmap = avi_clip_get_frame(&clip, clip.start + k);
        if (!bitmap) {
            ADD_FAILURE() << "no frame " << k;
            if (++wrong > 5) break;
            continue;
        }
        const std::string fault = picture_fault(bitmap, ref, k, clip.width, clip.height, pictures);
        if (!fault.empty()) {
            ADD_FAILURE() << fault;
            if (++wrong > 5) break;
        }
    }
    avi_clip_close(&clip);
    EXPECT_EQ(video_open_handles(), 0);
}

std::vector<uint32_t> in_order(uint32_t n) {
    std::vector<uint32_t> order(n);
    for (uint32_t k = 0; k < n; ++k) order[k] = k;
    return order;
}

// Backwards, then a seeded shuffle of every frame.
std::vector<uint32_t> out_of_order(uint32_t n) {
    std::vector<uint32_t> order = in_order(n);
    std::reverse(order.begin(), order.end());
    std::vector<uint32_t> shuffled = in_order(n);
    std::mt19937 random(71);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    order.insert(order.end(), shuffled.begin(), shuffled.end());
    return order;
}

// The reader's bitmaps of the clip at `path` read in order from a fresh open, header and
// pixels; empty where a frame did not come.
std::vector<std::vector<uint8_t>> bitmaps_in_order(const std::string& path) {
    std::vector<std::vector<uint8_t>> bitmaps;
    AviClip clip;
    if (avi_clip_open(path.c_str(), &clip) != 0) return bitmaps;
    const size_t bytes = 40 + size_t(clip.width) * clip.height * 4;
    for (uint32_t k = 0; k < clip.length; ++k) {
        const uint8_t* bitmap = avi_clip_get_frame(&clip, clip.start + k);
        bitmaps.emplace_back(bitmap ? std::vector<uint8_t>(bitmap, bitmap + bytes) : std::vector<uint8_t>{});
    }
    avi_clip_close(&clip);
    return bitmaps;
}

// The lines holding `word` logged since the line `mark`.
std::vector<std::string> lines_since(const std::string& mark, const char* word) {
    std::vector<std::string> lines = log_recent_text(64);
    const auto at = std::find(lines.begin(), lines.end(), mark);
    std::vector<std::string> found;
    if (at == lines.end()) {
        ADD_FAILURE() << "no line " << mark;
        return found;
    }
    for (auto line = at; line != lines.end(); ++line)
        if (line->find(word) != std::string::npos) found.push_back(*line);
    return found;
}

std::vector<std::string> damaged_lines_since(const std::string& mark) { return lines_since(mark, "DAMAGED"); }

// Orders of frame requests that a player makes, over a clip of `n` frames.
struct SeekOrder {
    const char* name;
    std::vector<uint32_t> frames;
};

std::vector<SeekOrder> seek_orders(uint32_t n) {
    std::vector<SeekOrder> orders;
    auto run = [](uint32_t from, uint32_t to) {  // from .. to - 1, or downwards when from > to
        std::vector<uint32_t> frames;
        if (from <= to)
            for (uint32_t k = from; k < to; ++k) frames.push_back(k);
        else
            for (uint32_t k = from; k > to; --k) frames.push_back(k - 1);
        return frames;
    };
    auto joined = [](std::initializer_list<std::vector<uint32_t>> parts) {
        std::vector<uint32_t> frames;
        for (const auto& part : parts) frames.insert(frames.end(), part.begin(), part.end());
        return frames;
    };
    orders.push_back({"in order", run(0, n)});
    orders.push_back({"the middle first, on to the end, then the start", joined({run(n / 2, n), run(0, n / 2)})});
    orders.push_back({"the frame before the middle first", joined({run(n / 2 - 1, n), run(0, n / 2 - 1)})});
    orders.push_back({"backwards from the end", run(n, 0)});
    orders.push_back({"backwards from the middle", joined({run(n / 2 + 1, 0), run(n / 2 + 1, n)})});
    std::vector<uint32_t> scratch;
    for (uint32_t centre : {n / 3, n / 2, 4 * n / 5})
        for (uint32_t step = 0; step < 8; ++step) {
            if (step <= centre) scratch.push_back(centre - step);
            if (centre + step < n) scratch.push_back(centre + step);
        }
    orders.push_back({"scratching", scratch});
    orders.push_back({"a loop of the last part", joined({run(3 * n / 5, n), run(3 * n / 5, n), run(0, 5)})});
    // The tail again after a seek elsewhere: its first reading learns the key frames' numbers
    // that the second one starts from.
    orders.push_back({"the last frame, the first, the last again", {n - 1, 0, n - 1}});
    orders.push_back({"the last frame, the middle, the last again", {n - 1, n / 2, n - 1}});
    orders.push_back({"the frame before the last, an early one, the last", {n - 2, std::min(6u, n - 1), n - 1}});
    std::vector<uint32_t> shuffled = run(0, n);
    std::mt19937 random(80);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    orders.push_back({"at random", shuffled});
    return orders;
}

// A clip FFmpeg writes from the test picture.
struct ClipCase {
    const char* name;
    const char* size;
    int frames;
    const char* codec;
    const char* cut = "";     // the stream-copy cut made from it, empty for none
    bool lead_lost = false;   // the cut's frames before its first picture do not decode: told once
};

// 100 frames in groups of about 25, with B-frames:
// H.264 open and closed, MPEG-4 part 2 plain and packed.
const ClipCase GROUPS_OF_25[] = {
    {"open_gop.avi", "96x64", 100, "-c:v libx264 -x264-params open-gop=1:keyint=25:min-keyint=25:scenecut=0:bframes=3"},
    {"closed_gop.avi", "96x64", 100, "-c:v libx264 -x264-params keyint=25:min-keyint=25:scenecut=0:bframes=3"},
    {"mpeg4_bframes.avi", "96x64", 100, "-c:v mpeg4 -vtag XVID -bf 2 -g 25"},
    {"xvid_packed.avi", "96x64", 100, "-c:v libxvid -bf 2 -g 25"},
};

}  // namespace

TEST(AviClipFfmpeg, EveryFrameIsFfmpegsPictureOfThatNumberInAnyOrder) {
    TempFolder folder;
    const ClipCase cases[] = {
        {"h264.avi", "64x48", 60, "-c:v libx264"},
        {"h264_odd.avi", "64x48", 37, "-c:v libx264 -g 12"},
        {"mpeg4_bframes.avi", "64x48", 60, "-c:v mpeg4 -vtag XVID -bf 2 -g 10"},
        {"mpeg4_bframes_default_gop.avi", "64x48", 40, "-c:v mpeg4 -vtag XVID -bf 2"},
        {"xvid.avi", "64x48", 40, "-c:v mpeg4 -vtag XVID -g 10"},
        {"mjpeg.avi", "64x48", 30, "-c:v mjpeg"},
        {"bgr24.avi", "64x48", 20, "-c:v rawvideo -pix_fmt bgr24"},
        {"yuv420p.avi", "64x48", 20, "-c:v rawvideo -pix_fmt yuv420p"},
        {"huffyuv.avi", "64x48", 20, "-c:v huffyuv"},
        {"odd.avi", "321x241", 12, "-c:v mjpeg"},
        {"one.avi", "64x48", 1, "-c:v mjpeg"},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source(c.size, c.frames) + " " + c.codec + " " + quoted(path)));
        const std::vector<uint8_t> ref = reference(folder, path);
        ASSERT_FALSE(ref.empty());
        const int64_t seeks = video_seek_count();
        expect_frames(path, ref, in_order(static_cast<uint32_t>(c.frames)));
        EXPECT_EQ(video_seek_count(), seeks) << "reading on from the start seeks";
        expect_frames(path, ref, out_of_order(static_cast<uint32_t>(c.frames)));
    }
}

TEST(AviClipFfmpeg, ALongClipReadsToItsLastFrame) {
    TempFolder folder;
    const std::string path = folder.file("long.avi");
    ASSERT_TRUE(ffmpeg(source("16x16", 10000) + " -c:v mjpeg " + quoted(path)));
    const std::vector<uint8_t> ref = reference(folder, path);
    std::vector<uint32_t> order = in_order(10000);
    order.insert(order.end(), {9999, 0, 5000, 9998, 1, 7777});
    const int64_t seeks = video_seek_count();
    expect_frames(path, ref, order);
    EXPECT_LE(video_seek_count() - seeks, 6) << "reading on seeks";
}

TEST(AviClipFfmpeg, AVariableRateClipShowsEachPictureForItsDuration) {
    // FFmpeg's "-fps_mode vfr" keeps only some of the source's frames and writes empty chunks
    // for the others: frame k of the clip is the last picture whose chunk time (as ffprobe
    // gives it) is k / 25 s or earlier.
    TempFolder folder;
    const std::string path = folder.file("vfr.avi");
    ASSERT_TRUE(ffmpeg(source("64x48", 60) + " -vf \"select='lt(n\\,5)+not(mod(n\\,7))',settb=1/25\" -fps_mode vfr" +
                       " -c:v mjpeg " + quoted(path)));
    const std::vector<uint8_t> pictures = reference(folder, path, "-fps_mode passthrough");
    const std::string times = folder.file("times.txt");
    ASSERT_EQ(std::system(("ffprobe -v error -select_streams v -show_entries packet=dts -of csv=p=0 " + quoted(path) +
                           " > " + quoted(times))
                              .c_str()),
              0);
    std::vector<int64_t> dts;
    std::ifstream in(times);
    for (int64_t t; in >> t;) dts.push_back(t);
    const size_t frame_bytes = 64 * 48 * 4;
    ASSERT_EQ(dts.size(), 60u);
    ASSERT_EQ(pictures.size(), 60 * frame_bytes);
    AviClip clip;
    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
    const uint32_t length = clip.length;
    avi_clip_close(&clip);
    ASSERT_EQ(length, dts.back() + 1);
    std::vector<uint8_t> held;
    size_t j = 0;
    for (uint32_t k = 0; k < length; ++k) {
        while (j + 1 < dts.size() && dts[j + 1] <= k) ++j;
        held.insert(held.end(), pictures.begin() + j * frame_bytes, pictures.begin() + (j + 1) * frame_bytes);
    }
    expect_frames(path, held, in_order(length));
    expect_frames(path, held, out_of_order(length));
}

TEST(AviClipFfmpeg, ADamagedClipPlaysAsFarAsItReadsWithOneLine) {
    // Cut short, its index lost with its end: read through at the open, the clip is as long as
    // the frames found, and the open says so, its header's count of 40 not used. Damaged inside,
    // its index whole: the reading that meets the damage tells it, and the clip ends there.
    TempFolder folder;
    const std::string whole = folder.file("whole.avi");
    ASSERT_TRUE(ffmpeg(source("64x48", 40) + " -c:v mjpeg " + quoted(whole)));
    const std::vector<uint8_t> bytes = read_bytes(whole);
    const std::vector<uint8_t> ref = reference(folder, whole);
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + bytes.size() / 2);
    std::vector<uint8_t> corrupt = bytes;
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 3000; ++i) corrupt[i] = static_cast<uint8_t>(i * 37);
    struct Case {
        const char* name;
        const std::vector<uint8_t>& bytes;
        const char* what;  // in the damage line; null: the open tells the length
    };
    const Case cases[] = {{"cut.avi", cut, nullptr}, {"corrupt.avi", corrupt, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        write_bytes(path, c.bytes);
        log_line((std::string("test: opening ") + c.name).c_str());
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        const uint32_t told = clip.length;
        if (c.what) {
            EXPECT_EQ(told, 40u);
        }
        log_line((std::string("test: reading ") + c.name).c_str());
        uint32_t good = 0;
        for (uint32_t k = 0; k < 40; ++k) {
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            if (!bitmap) break;
            EXPECT_LE(distance(bitmap, ref, k, clip.width, clip.height), 1.0) << "frame " << k;
            good = k + 1;
        }
        EXPECT_GT(good, 10u);
        EXPECT_LT(good, 30u);
        EXPECT_EQ(clip.length, good) << "the clip ends where it stops reading";
        if (!c.what) {
            EXPECT_EQ(told, good) << "the open told another length than the clip plays";
        }
        // Asked again past the end, before it or from the start: no second line.
        EXPECT_EQ(avi_clip_get_frame(&clip, good + 2), nullptr);
        EXPECT_NE(avi_clip_get_frame(&clip, 0), nullptr);
        EXPECT_EQ(avi_clip_get_frame(&clip, good), nullptr);
        std::vector<std::string> lines = log_recent_text(20);
        const auto mark = std::find(lines.begin(), lines.end(), std::string("test: opening ") + c.name);
        ASSERT_NE(mark, lines.end());
        lines.erase(lines.begin(), mark);
        int damaged = 0;
        int counts = 0;
        for (const std::string& line : lines) {
            if (line.find("DAMAGED") != std::string::npos) {
                ++damaged;
                EXPECT_NE(line.find(c.name), std::string::npos) << line;
                if (c.what) {
                    EXPECT_NE(line.find(c.what), std::string::npos) << line;
                }
                EXPECT_NE(line.find("first " + std::to_string(good) + " frames"), std::string::npos) << line;
            }
            if (line.find("header counts") != std::string::npos) {
                ++counts;
                EXPECT_NE(line.find(c.name), std::string::npos) << line;
                EXPECT_NE(line.find("its header counts 40 frames; the " + std::to_string(good) +
                                    " frames found in the file are played"),
                          std::string::npos)
                    << line;
            }
        }
        EXPECT_EQ(damaged + counts, 1) << "one line tells where the clip ends";
        EXPECT_EQ(counts, c.what ? 0 : 1);
        avi_clip_close(&clip);
        EXPECT_EQ(video_open_handles(), 0);
    }
}

TEST(AviClipFfmpeg, RefusalsNameTheirCause) {
    TempFolder folder;
    const std::string mjpeg = folder.file("small.avi");
    ASSERT_TRUE(ffmpeg(source("64x48", 4) + " -c:v mjpeg " + quoted(mjpeg)));
    ASSERT_TRUE(ffmpeg(source("64x48", 4) + " " + quoted(folder.file("picture.gif"))));
    ASSERT_TRUE(ffmpeg(source("64x48", 4) + " -c:v mjpeg " + quoted(folder.file("movie.mov"))));
    // The same clip with a header claiming 100000 x 100000: the main header's and the stream
    // format's sizes, and the stream header's frame rectangle.
    std::vector<uint8_t> huge = read_bytes(mjpeg);
    auto put32 = [&](size_t at, uint32_t v) { std::memcpy(huge.data() + at, &v, 4); };
    auto find = [&](const char* tag) {
        return static_cast<size_t>(std::search(huge.begin(), huge.end(), tag, tag + 4) - huge.begin());
    };
    put32(find("avih") + 8 + 32, 100000);
    put32(find("avih") + 8 + 36, 100000);
    put32(find("strf") + 8 + 4, 100000);
    put32(find("strf") + 8 + 8, 100000);
    const size_t strh = find("strh") + 8;
    const uint16_t side = 0;
    std::memcpy(huge.data() + strh + 52, &side, 2);  // an empty rectangle: the picture's size stands
    std::memcpy(huge.data() + strh + 54, &side, 2);
    write_bytes(folder.file("huge.avi"), huge);
    write_bytes(folder.file("empty.avi"), {});
    std::rename(folder.file("picture.gif").c_str(), folder.file("gif.avi").c_str());
    std::rename(folder.file("movie.mov").c_str(), folder.file("mov.avi").c_str());
    // A codec FFmpeg does not know: the small clip's stream re-tagged.
    std::vector<uint8_t> unknown = read_bytes(mjpeg);
    for (const char* tag : {"MJPG", "mjpg"})
        for (size_t at = 0; at + 4 <= unknown.size(); ++at)
            if (std::memcmp(unknown.data() + at, tag, 4) == 0) std::memcpy(unknown.data() + at, "QQZX", 4);
    write_bytes(folder.file("qqzx.avi"), unknown);
    // FFmpeg's AVI written to a pipe counts 1073741824 frames and has no index: read through, its
    // length is what is found, and the limit holds for that. Past the limit with two and a half
    // million empty-looking chunks after its frames: the reading stops once more than the limit
    // are found.
    const std::string piped = folder.file("piped.avi");
    ASSERT_EQ(std::system(("ffmpeg -nostdin -v error " + source("64x48", 4) +
                           " -c:v mjpeg -f avi - 2>/dev/null > " + quoted(piped))
                              .c_str()),
              0);
    std::vector<uint8_t> many = read_bytes(piped);
    ASSERT_EQ(index_chunk(many), std::string::npos);
    const uint8_t tiny[] = {'0', '0', 'd', 'c', 2, 0, 0, 0, 0xff, 0xd8};
    for (uint32_t n = 0; n < VIDEO_MAX_FRAMES / 4 * 5; ++n) many.insert(many.end(), tiny, tiny + sizeof tiny);
    write_bytes(folder.file("many.avi"), many);
    const struct {
        const char* name;
        int code;
        const char* why;
        int64_t reads_at_most = 0;  // chunks the open reads through
    } cases[] = {
        {"empty.avi", VIDEO_ERROR_NOT_AVI, "error AVIFileOpen: an empty file"},
        {"gif.avi", VIDEO_ERROR_NOT_AVI, "error AVIFileOpen: a GIF picture, not an AVI file"},
        {"mov.avi", VIDEO_ERROR_NOT_AVI, "error AVIFileOpen: a QuickTime or MP4 file, not an AVI file"},
        {"huge.avi", VIDEO_ERROR_SIZE, "error AVIStreamInfo: a frame size of 100000x100000 over the limit"},
        {"qqzx.avi", -1, "error AVIStreamGetFrameOpen: no decoder for the codec 'QQZX'"},
        {"many.avi", VIDEO_ERROR_SIZE,
         "error AVIStreamInfo: more than 2000000 frames found in the file, over the limit of 2000000",
         int64_t{VIDEO_MAX_FRAMES} + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AviClip clip;
        const int64_t surveyed = video_survey_chunks();
        EXPECT_EQ(avi_clip_open(folder.file(c.name).c_str(), &clip), c.code);
        EXPECT_LE(video_survey_chunks() - surveyed, c.reads_at_most);
        EXPECT_TRUE(log_contains(c.why, 2)) << log_recent_text(1).back();
        EXPECT_EQ(clip.opened, 0);
        EXPECT_EQ(video_open_handles(), 0);
    }
    AviClip clip;
    ASSERT_EQ(avi_clip_open(piped.c_str(), &clip), 0);
    EXPECT_EQ(clip.length, 4u);
    EXPECT_TRUE(
        log_contains("its header counts 1073741824 frames; the 4 frames found in the file are played", 2));
    avi_clip_close(&clip);
}

TEST(AviClipFfmpeg, GroupsOfBFramesOpenOrClosedGiveTheInOrderPicturesAfterAnySeeks) {
    // An open group's key frame shows after frames the file stores after it (its leading
    // B-frames), which refer to the group before: a seek to the key frame alone cannot make
    // them, and it is no damage of the file.
    TempFolder folder;
    const uint32_t frames = 100;
    struct Case {
        const char* name;
        const char* codec;
    };
    const Case cases[] = {
        {"open_gop.avi", "-c:v libx264 -bf 3 -x264-params open-gop=1:keyint=25:min-keyint=25:scenecut=0"},
        {"open_gop_30.avi", "-c:v libx264 -bf 3 -x264-params open-gop=1:keyint=30:min-keyint=30:scenecut=0"},
        {"pyramid.avi", "-c:v libx264 -bf 16 -x264-params b-pyramid=normal:keyint=25:min-keyint=25:scenecut=0"},
        {"mpeg4_bframes.avi", "-c:v mpeg4 -vtag XVID -bf 2 -g 10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source("64x48", frames) + " " + c.codec + " " + quoted(path)));
        const std::vector<uint8_t> ref = reference(folder, path);
        expect_frames(path, ref, in_order(frames));
        const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
        ASSERT_EQ(want.size(), frames);
        for (const SeekOrder& order : seek_orders(frames)) {
            SCOPED_TRACE(order.name);
            const std::string mark = std::string("test: ") + c.name + ", " + order.name;
            log_line(mark.c_str());
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            int wrong = 0;
            for (uint32_t k : order.frames) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                const bool same = bitmap && !want[k].empty() && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0;
                if (!same && ++wrong <= 3) ADD_FAILURE() << "frame " << k << (bitmap ? " differs" : " did not come");
            }
            EXPECT_EQ(clip.length, frames);
            EXPECT_TRUE(damaged_lines_since(mark).empty()) << damaged_lines_since(mark).front();
            avi_clip_close(&clip);
        }
        // Every frame as the first request after the open.
        int wrong = 0;
        for (uint32_t k = 0; k < frames; ++k) {
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            const bool same = bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0;
            if (!same && ++wrong <= 3) ADD_FAILURE() << "frame " << k << " asked first" << (bitmap ? " differs" : " did not come");
            avi_clip_close(&clip);
        }
        EXPECT_EQ(video_open_handles(), 0);
    }
}

TEST(AviClipFfmpeg, ADamagedBFrameClipShowsNoFrameUnderAnothersNumber) {
    // A frame that the file stores before B-frames shown ahead of it is placed by the frames
    // before it; when a cut or a damage takes those B-frames, it cannot be placed and the clip
    // ends there.
    TempFolder folder;
    const std::string whole = folder.file("whole.avi");
    ASSERT_TRUE(ffmpeg(source("320x240", 60) + " -c:v libx264 " + quoted(whole)));
    const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(whole);
    ASSERT_EQ(want.size(), 60u);
    const std::vector<uint8_t> bytes = read_bytes(whole);
    // Inside a chunk at a third of the file, and at the start of the first chunk after it.
    const char tag[] = "00dc";
    const size_t chunk_start = static_cast<size_t>(
        std::search(bytes.begin() + bytes.size() / 3, bytes.end(), tag, tag + 4) - bytes.begin());
    ASSERT_LT(chunk_start, bytes.size());
    // And garbage inside the chunks from there on, the chunk list kept.
    std::vector<uint8_t> garbled = bytes;
    for (size_t at = chunk_start + 8, n = 0; at < bytes.size() && n < 3; ++n) {
        for (size_t i = at + 16; i < at + 64 && i < bytes.size(); ++i) garbled[i] = static_cast<uint8_t>(i * 37);
        at = static_cast<size_t>(std::search(bytes.begin() + at, bytes.end(), tag, tag + 4) - bytes.begin()) + 8;
    }
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
    } cuts[] = {{"cut_inside.avi", {bytes.begin(), bytes.begin() + bytes.size() / 3}},
                {"cut_between.avi", {bytes.begin(), bytes.begin() + chunk_start}},
                {"garbled.avi", garbled}};
    for (const auto& cut : cuts) {
        SCOPED_TRACE(cut.name);
        const std::string path = folder.file(cut.name);
        write_bytes(path, cut.bytes);
        const SeekOrder orders[] = {{"in order", in_order(60)}, {"backwards", seek_orders(60)[3].frames},
                                    {"at random", seek_orders(60).back().frames}};
        for (const SeekOrder& order : orders) {
            SCOPED_TRACE(order.name);
            const std::string mark = std::string("test: ") + cut.name + ", " + order.name;
            log_line(mark.c_str());
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            for (uint32_t k : order.frames) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                if (bitmap) {
                    EXPECT_LT(k, clip.length);
                    EXPECT_EQ(std::memcmp(bitmap, want[k].data(), want[k].size()), 0) << "frame " << k;
                }
            }
            EXPECT_GT(clip.length, 8u);
            EXPECT_LT(clip.length, 30u);
            for (uint32_t k = 0; k < clip.length; ++k) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                EXPECT_TRUE(bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0)
                    << "frame " << k << " of " << clip.length << (bitmap ? " differs" : " did not come");
            }
            avi_clip_close(&clip);
            // One line tells where the clip ends: its damage line, or, where the file lost its
            // index with its end and is read through, the open's.
            const std::vector<std::string> damaged = damaged_lines_since(mark);
            const std::vector<std::string> found = lines_since(mark, "header counts");
            ASSERT_EQ(damaged.size() + found.size(), 1u);
            if (!damaged.empty()) {
                EXPECT_NE(damaged[0].find("first " + std::to_string(clip.length) + " frames"),
                          std::string::npos)
                    << damaged[0];
            } else {
                EXPECT_NE(found[0].find("its header counts 60 frames; the " + std::to_string(clip.length) +
                                        " frames found in the file are played"),
                          std::string::npos)
                    << found[0];
            }
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, Mjpeg422IsFfmpegsPictureAtEveryWidth) {
    // The converter writes rows in whole groups of pixels; a width off its groups ran on into
    // the pixels of the row before and past the bitmap's end.
    TempFolder folder;
    for (const char* size : {"1918x1078", "1919x1079", "1280x720", "320x240", "66x50", "18x8"}) {
        SCOPED_TRACE(size);
        const std::string path = folder.file(std::string(size) + ".avi");
        ASSERT_TRUE(ffmpeg(source(size, 2) + " -c:v mjpeg -pix_fmt yuvj422p " + quoted(path)));
        const std::vector<uint8_t> ref = reference(folder, path);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        const size_t pixels = size_t(clip.width) * clip.height;
        ASSERT_EQ(ref.size(), 2 * pixels * 4);
        for (uint32_t k : {1u, 0u}) {
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            if (!bitmap) {
                ADD_FAILURE() << "no frame " << k;
                continue;
            }
            int worst = 0;
            int32_t worst_x = -1;
            int rows = 0;
            for (int32_t y = 0; y < clip.height; ++y) {
                const uint8_t* got = bitmap + 40 + size_t(clip.height - 1 - y) * clip.width * 4;
                const uint8_t* row = ref.data() + (k * pixels + size_t(y) * clip.width) * 4;
                bool off = false;
                for (int32_t x = 0; x < clip.width * 4; ++x) {
                    const int diff = x % 4 == 3 ? 0 : std::abs(got[x] - row[x]);
                    if (diff > 1) off = true;
                    if (diff > worst) worst = diff, worst_x = x / 4;
                }
                rows += off;
            }
            EXPECT_LE(worst, 1) << "frame " << k << ": " << rows << " rows off, the worst at column " << worst_x;
        }
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

namespace {

// FFmpeg's picture for each index of the clip at `path`: the player's index k is the clip's
// chunk k, on screen from k / rate. FFmpeg's decode gives each picture a time in chunks (its
// command-line program's, which numbers on the pictures the decoder gives at the end), late
// by its decoder's reordering delay (ffprobe's has_b_frames): the picture for k is the last
// one whose time less that delay is k or earlier, and before the first one's time the first
// picture (what the clip's start holds). Top-down BGRA, one picture for each index up to the
// end of FFmpeg's last picture (its time less that delay, plus its duration): the number of
// frames FFmpeg finds in the clip. Empty when FFmpeg cannot decode the file.
std::vector<uint8_t> ffmpeg_timeline(const TempFolder& folder, const std::string& path) {
    const std::vector<uint8_t> pictures = reference(folder, path, "-fps_mode passthrough");
    const std::string times = folder.file("times.txt");
    if (std::system(("ffprobe -v error -select_streams v -show_entries stream=width,height,has_b_frames -of csv=p=0 " +
                     quoted(path) + " > " + quoted(times) + " && ffmpeg -nostdin -v error -i " + quoted(path) +
                     " -fps_mode passthrough -f framecrc - | grep -v '^#' | cut -d, -f3,4 | tr , ' ' >> " + quoted(times))
                        .c_str()) != 0)
        return {};
    std::ifstream in(times);
    int64_t width = 0, height = 0, delay = 0;
    char comma;
    // The stream's line may end in fields of its own (mpeg2video's has one more).
    std::string stream_line;
    std::getline(in, stream_line);
    std::istringstream(stream_line) >> width >> comma >> height >> comma >> delay;
    std::vector<int64_t> at;
    int64_t end = 0;
    for (int64_t t, duration; in >> t >> duration;) {
        at.push_back(t - delay);
        end = t - delay + duration;
    }
    const size_t frame_bytes = size_t(width) * height * 4;
    if (at.empty() || pictures.size() != at.size() * frame_bytes) return {};
    std::vector<uint8_t> held;
    size_t j = 0;
    for (int64_t k = 0; k < end; ++k) {
        while (j + 1 < at.size() && at[j + 1] <= k) ++j;
        held.insert(held.end(), pictures.begin() + j * frame_bytes, pictures.begin() + (j + 1) * frame_bytes);
    }
    return held;
}

}  // namespace

TEST(AviClipFfmpeg, ClipsWithoutDisplayTimesShowFfmpegsPictureForEachIndexInAnyOrder) {
    // AVI keeps one time per chunk and none for display: B-frames stored ahead of their time,
    // the leading frames of an open group, and a clip cut by stream copy (its key frame, empty
    // chunks up to the first frame kept after it, and leading frames whose references were cut
    // off). (libxvid's packed B-frames are held against their source frames below.)
    TempFolder folder;
    const char* open_gop = "-c:v libx264 -x264-params open-gop=1:keyint=24:bframes=3:b-pyramid=normal";
    const ClipCase cases[] = {
        {"h264_open_gop.avi", "320x240", 75, open_gop},
        {"h264_open_gop_20.avi", "320x240", 65, "-c:v libx264 -x264-params open-gop=1:keyint=20:bframes=3:b-pyramid=normal"},
        {"h264_open_gop_30.avi", "96x64", 100,
         "-c:v libx264 -x264-params open-gop=1:keyint=30:min-keyint=30:bframes=2:b-pyramid=none"},
        {"cut_open_gop.avi", "320x240", 75, open_gop, "-ss 0.5 -t 2", true},
        {"cut_open_gop_late.avi", "96x64", 100, open_gop, "-ss 1.1 -t 1.5"},  // its B-frames all kept
        {"cut_open_gop_12.avi", "128x96", 90, "-c:v libx264 -x264-params open-gop=1:keyint=12:bframes=2",
         "-ss 0.5 -t 2", true},
        // Cut at a key frame: no empty chunks, every chunk a frame.
        {"cut_at_a_key.avi", "128x96", 90, "-c:v libx264 -x264-params open-gop=1:keyint=12:bframes=2", "-ss 0.9",
         true},
        {"cut_mpeg4_bframes.avi", "320x240", 75, "-c:v mpeg4 -bf 2 -g 12", "-ss 0.5 -t 2", true},
        {"cut_closed_h264.avi", "320x240", 75, "-c:v libx264 -bf 3 -g 24", "-ss 0.5 -t 2", false},
        {"cut_closed_mpeg4.avi", "320x240", 75, "-c:v mpeg4 -bf 2 -flags +cgop -sc_threshold 1000000000 -g 12",
         "-ss 0.5 -t 2", false},
        {"cut_closed_mpeg4_bf1.avi", "64x48", 80, "-c:v mpeg4 -bf 1 -flags +cgop -sc_threshold 1000000000 -g 10",
         "-ss 0.7 -t 1.8", false},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder.file(std::string("whole_") + c.name);
        const std::string path = *c.cut ? folder.file(c.name) : whole;
        ASSERT_TRUE(ffmpeg(source(c.size, c.frames) + " " + c.codec + " " + quoted(whole)));
        if (*c.cut) {
            ASSERT_TRUE(ffmpeg("-i " + quoted(whole) + " " + c.cut + " -c copy " + quoted(path)));
        }
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        const uint32_t length = clip.length;
        avi_clip_close(&clip);
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, path);
        ASSERT_FALSE(ref.empty());
        std::vector<SeekOrder> orders = seek_orders(length);
        for (uint32_t k = 0; k < length; ++k) orders.push_back({"one frame after the open", {k}});
        for (const SeekOrder& order : orders) {
            SCOPED_TRACE(std::string(order.name) + (order.frames.size() == 1 ? " " + std::to_string(order.frames[0]) : ""));
            const std::string mark = std::string("test: ") + c.name + ", " + order.name + " " +
                                     std::to_string(order.frames[0]);
            log_line(mark.c_str());
            const int64_t seeks = video_seek_count();
            expect_frames(path, ref, order.frames);
            // A clip whose count from its first frame fails there is read again by time, once.
            if (std::string(order.name) == "in order") {
                EXPECT_LE(video_seek_count() - seeks, 1) << "reading in order seeks";
            }
            const std::vector<std::string> damaged = damaged_lines_since(mark);
            EXPECT_TRUE(damaged.empty()) << damaged.front();
            // Told once a clip, when a reading from the start meets them.
            const std::vector<std::string> told = lines_since(mark, "do not decode");
            EXPECT_LE(told.size(), c.lead_lost ? 1u : 0u) << told.back();
            if (c.lead_lost && order.frames[0] == 0) {
                EXPECT_EQ(told.size(), 1u);
            }
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

namespace {

// The pictures the encoder was given, as top-down BGRA through the same 4:2:0 conversion the
// encoder's input takes: the truth a decoded picture is held against.
std::vector<uint8_t> source_frames(const TempFolder& folder, const char* size, int frames) {
    const std::string raw = folder.file("source.raw");
    std::remove(raw.c_str());
    if (!ffmpeg(source(size, frames) + " -vf format=yuv420p -sws_flags bilinear -f rawvideo -pix_fmt bgra " +
                quoted(raw)))
        return {};
    return read_bytes(raw);
}

// The source frame nearest the top-down picture `picture` among those from `from` to `to`
// (inclusive): -1 when there is none.
int64_t nearest_source(const uint8_t* picture, const std::vector<uint8_t>& frames, int64_t from, int64_t to,
                       int32_t w, int32_t h) {
    const size_t bytes = size_t(w) * h * 4;
    const int64_t count = static_cast<int64_t>(frames.size() / bytes);
    int64_t best = -1;
    uint64_t best_sum = UINT64_MAX;
    for (int64_t s = std::max<int64_t>(from, 0); s <= std::min(to, count - 1); ++s) {
        const uint8_t* want = frames.data() + size_t(s) * bytes;
        uint64_t sum = 0;
        for (size_t i = 0; i < bytes; ++i)
            if (i % 4 != 3) sum += static_cast<uint64_t>(std::abs(picture[i] - want[i]));
        if (sum < best_sum) best_sum = sum, best = s;
    }
    return best;
}

// The reader's bitmap as a top-down picture.
std::vector<uint8_t> top_down(const uint8_t* bitmap, int32_t w, int32_t h) {
    uint32_t header;
    std::memcpy(&header, bitmap, 4);
    std::vector<uint8_t> rows(size_t(w) * h * 4);
    for (int32_t y = 0; y < h; ++y)
        std::memcpy(rows.data() + size_t(y) * w * 4, bitmap + header + size_t(h - 1 - y) * w * 4, size_t(w) * 4);
    return rows;
}

// The orders of `seek_orders` that `names` names, in that list's order.
std::vector<SeekOrder> seek_orders_named(uint32_t n, std::initializer_list<std::string_view> names) {
    std::vector<SeekOrder> orders;
    for (SeekOrder& order : seek_orders(n))
        if (std::find(names.begin(), names.end(), order.name) != names.end())
            orders.push_back(std::move(order));
    return orders;
}

// How many of FFmpeg's pictures `ffmpegs`, from the first, show their own source frame: the
// frames a clip of those chunks can play.
uint32_t leading_own_frames(const std::vector<uint8_t>& ffmpegs, const std::vector<uint8_t>& frames,
                            int32_t w, int32_t h) {
    const size_t bytes = size_t(w) * h * 4;
    uint32_t n = 0;
    while (n < ffmpegs.size() / bytes && nearest_source(ffmpegs.data() + n * bytes, frames, int64_t(n) - 4,
                                                        int64_t(n) + 4, w, h) == int64_t(n))
        ++n;
    return n;
}

// Asks `clip` for the indices of `order`: each must give its own source frame (looked for
// within `margin` of it) and, with `ffmpegs`, FFmpeg's picture of it. The first `report` wrong
// indices fail with what they gave; the number wrong.
int wrong_indices(AviClip& clip, const std::vector<uint32_t>& order, const std::vector<uint8_t>& frames,
                  const std::vector<uint8_t>* ffmpegs, int32_t w, int32_t h, int64_t margin, int report) {
    int wrong = 0;
    for (const uint32_t k : order) {
        const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
        std::string fault;
        if (!bitmap) {
            fault = "no picture";
        } else {
            const std::vector<uint8_t> got = top_down(bitmap, w, h);
            const int64_t is =
                nearest_source(got.data(), frames, int64_t(k) - margin, int64_t(k) + margin, w, h);
            const double off = ffmpegs ? distance(bitmap, *ffmpegs, k, w, h) : 0.0;
            if (is != int64_t(k) || off > 1.0) {
                fault = "source frame " + std::to_string(is);
                if (ffmpegs) fault += ", " + std::to_string(off) + " off FFmpeg's picture";
            }
        }
        if (!fault.empty() && ++wrong <= report) ADD_FAILURE() << "index " << k << ": " << fault;
    }
    return wrong;
}

}  // namespace

TEST(AviClipFfmpeg, BFrameClipsShowTheSourceFrameOfEachIndexInAnyOrder) {
    // Each index shows the frame the encoder was given for it. libxvid writes its B-frames packed
    // (a P-frame and the B-frame shown before it in one chunk, a placeholder chunk where the
    // P-frame shows) and, FFmpeg's muxer, an empty chunk for each B-frame of its delay after the
    // first key frame: those chunks are no time of the clip. FFmpeg's in-order decode gives the
    // source frames in order; where its encoder lost a frame at the end, the index shows the
    // picture before or after it. So too without the file's index, where the placeholders,
    // which keep the type of the frame they stand for, are no key frames.
    TempFolder folder;
    const ClipCase cases[] = {
        {"xvid_bf2.avi", "160x120", 150, "-c:v libxvid -bf 2 -g 60"},
        {"xvid_bf2_default_gop.avi", "176x144", 75, "-c:v libxvid -bf 2"},
        {"xvid_bf1.avi", "160x120", 90, "-c:v libxvid -bf 1 -g 20"},
        {"xvid_bf3.avi", "96x64", 90, "-c:v libxvid -bf 3 -g 40"},
        {"xvid_no_bframes.avi", "160x120", 90, "-c:v libxvid -bf 0 -g 30"},
        {"mpeg4_bf2.avi", "160x120", 90, "-c:v mpeg4 -vtag XVID -bf 2 -g 30"},
        {"mpeg4_bf2_gop_250.avi", "160x120", 150, "-c:v mpeg4 -vtag XVID -bf 2 -g 250"},
    };
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source(c.size, c.frames) + " -pix_fmt yuv420p " + c.codec + " " + quoted(path)));
        const std::vector<uint8_t> frames = source_frames(folder, c.size, c.frames);
        const std::vector<uint8_t> ffmpegs = reference(folder, path, "-fps_mode passthrough");
        // The same clip without its index.
        const std::vector<uint8_t> no_index = without_index(read_bytes(path));
        ASSERT_FALSE(no_index.empty());
        const std::string no_index_path = folder.file(std::string("no_index_") + c.name);
        write_bytes(no_index_path, no_index);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        const int32_t w = clip.width, h = clip.height;
        const uint32_t length = clip.length;
        avi_clip_close(&clip);
        const size_t bytes = size_t(w) * h * 4;
        ASSERT_EQ(frames.size(), size_t(c.frames) * bytes);
        ASSERT_EQ(length, uint32_t(c.frames));
        // FFmpeg's pictures, each the source frame it is nearest: in order, and all but the
        // encoder's last few at their own number.
        std::vector<int64_t> shows;
        for (size_t j = 0; j < ffmpegs.size() / bytes; ++j) {
            const int64_t s = nearest_source(ffmpegs.data() + j * bytes, frames, int64_t(j) - 4, int64_t(j) + 4, w, h);
            ASSERT_TRUE(shows.empty() || s > shows.back()) << "FFmpeg's picture " << j << " is source frame " << s;
            shows.push_back(s);
        }
        ASSERT_GE(shows.size() + 3, length);
        for (size_t j = 0; j + 3 < length; ++j) ASSERT_EQ(shows[j], int64_t(j)) << "FFmpeg's picture " << j;
        // Index k: the last of FFmpeg's pictures whose source frame is k or earlier.
        std::vector<size_t> picture(length);
        for (uint32_t k = 0, j = 0; k < length; ++k) {
            while (j + 1 < shows.size() && shows[j + 1] <= k) ++j;
            picture[k] = j;
        }
        std::vector<SeekOrder> orders =
            seek_orders_named(length, {"in order", "the middle first, on to the end, then the start",
                                       "backwards from the end", "scratching", "at random"});
        for (uint32_t k = 0; k < length; ++k) orders.push_back({"one frame after the open", {k}});
        for (const SeekOrder& order : orders)
            for (const std::string& file : {path, no_index_path}) {
                SCOPED_TRACE(file + ", " + order.name + " " + std::to_string(order.frames[0]));
                AviClip reading;
                ASSERT_EQ(avi_clip_open(file.c_str(), &reading), 0);
                int wrong = 0;
                for (uint32_t k : order.frames) {
                    const uint8_t* bitmap = avi_clip_get_frame(&reading, k);
                    // A source frame the encoder lost shows the picture before it or the one after.
                    size_t j = picture[k];
                    const int64_t want = shows[j];
                    std::string fault;
                    if (!bitmap) {
                        fault = "no picture";
                    } else {
                        const std::vector<uint8_t> got = top_down(bitmap, w, h);
                        const int64_t is = nearest_source(got.data(), frames, want - 6, want + 6, w, h);
                        if (want != k && j + 1 < shows.size() && is == shows[j + 1]) ++j;
                        const double off = distance(bitmap, ffmpegs, j, w, h);
                        if (is != shows[j] || off > 1.0)
                            fault = "source frame " + std::to_string(is) + ", " + std::to_string(off) +
                                    " off FFmpeg's picture of source frame " + std::to_string(want);
                    }
                    if (!fault.empty() && ++wrong <= 4) ADD_FAILURE() << "index " << k << ": " << fault;
                }
                EXPECT_EQ(wrong, 0) << "indices wrong";
                avi_clip_close(&reading);
            }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, APackedBFrameClipCutShortShowsNoPictureUnderAnothersNumber) {
    // libxvid's packed clip cut inside one chunk after another near its middle: the decoder
    // holds a packed frame whose time the lost placeholder after it would bring. Each index
    // gives its source frame or no picture, never that held frame under an earlier number.
    TempFolder folder;
    const std::string whole = folder.file("whole.avi");
    ASSERT_TRUE(
        ffmpeg(source("160x96", 150) + " -pix_fmt yuv420p -c:v libxvid -bf 2 -g 60 " + quoted(whole)));
    const std::vector<uint8_t> frames = source_frames(folder, "160x96", 150);
    const std::vector<uint8_t> bytes = read_bytes(whole);
    const std::vector<IndexedChunk> chunks = indexed_chunks(bytes);
    ASSERT_EQ(chunks.size(), 150u);
    for (size_t cut = 90; cut < 100; ++cut) {
        SCOPED_TRACE("cut inside chunk " + std::to_string(cut));
        const IndexedChunk& at = chunks[cut];
        const std::string path = folder.file("cut_" + std::to_string(cut) + ".avi");
        write_bytes(path,
                    {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(at.at + 8 + at.size / 2)});
        std::vector<uint32_t> in_order, back;
        for (uint32_t k = 80; k < 100; ++k) in_order.push_back(k);
        for (uint32_t k = 100; k > 80; --k) back.push_back(k - 1);
        const SeekOrder orders[] = {
            {"in order", in_order}, {"backwards", back}, {"a jump", {0, 93}}, {"a jump", {0, 95}}};
        for (const SeekOrder& order : orders) {
            SCOPED_TRACE(order.name);
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            for (const uint32_t k : order.frames) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                // The frames a few before the cut are whole.
                if (!bitmap) {
                    EXPECT_GE(k + 4, cut) << "index " << k << " gives no picture";
                    continue;
                }
                const std::vector<uint8_t> got = top_down(bitmap, clip.width, clip.height);
                EXPECT_EQ(nearest_source(got.data(), frames, int64_t(k) - 4, int64_t(k) + 4, clip.width,
                                         clip.height),
                          int64_t(k))
                    << "index " << k;
            }
            avi_clip_close(&clip);
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AClipWithoutItsIndexOrCutShortReadsAsWithTheIndexInAnyOrder) {
    // A file a capture or a crash left without its index (its idx1 chunk renamed), or a download
    // that stopped (the index at the end gone): the demuxer finds the chunks as it reads, and
    // takes each for a key frame. Every picture of the readable part is FFmpeg's in any order,
    // with no damage told for a frame that decodes, and a fetch decodes what its picture needs
    // whatever the clip's length.
    TempFolder folder;
    const struct {
        const char* name;
        const char* codec;
    } clips[] = {
        {"groups_100.avi", "-c:v libx264 -x264-params keyint=100:min-keyint=100:scenecut=0"},
        {"open_gop_17.avi", "-c:v libx264 -x264-params open-gop=1:keyint=17:min-keyint=17:scenecut=0"},
        {"mpeg4.avi", "-c:v mpeg4 -vtag XVID -bf 2 -g 25"},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        std::vector<int64_t> early_packets;
        for (const uint32_t frames : {300u, 1200u}) {
            SCOPED_TRACE(frames);
            const std::string whole = folder.file("whole_" + std::to_string(frames) + "_" + c.name);
            ASSERT_TRUE(ffmpeg(source("96x64", static_cast<int>(frames)) + " -pix_fmt yuv420p " + c.codec + " " +
                               quoted(whole)));
            const std::vector<uint8_t> bytes = read_bytes(whole);
            const std::vector<uint8_t> no_index = without_index(bytes);
            ASSERT_FALSE(no_index.empty());
            const struct {
                const char* name;
                std::vector<uint8_t> bytes;
                bool cut;
            } variants[] = {{"no_index", no_index, false},
                            {"cut", {bytes.begin(), bytes.begin() + bytes.size() * 65 / 100}, true}};
            for (const auto& v : variants) {
                SCOPED_TRACE(v.name);
                const std::string path = folder.file(std::string(v.name) + "_" + std::to_string(frames) + "_" + c.name);
                write_bytes(path, v.bytes);
                // FFmpeg's pictures of the whole file, as far as FFmpeg decodes this one.
                const std::vector<uint8_t> all = ffmpeg_timeline(folder, whole);
                const size_t frame_bytes = 96 * 64 * 4;
                const size_t readable = reference(folder, path, "-fps_mode passthrough").size() / frame_bytes;
                ASSERT_GT(readable, frames / 2);
                // The cut's last frames FFmpeg gives at its end may lack those shown after them.
                const uint32_t checked = static_cast<uint32_t>(v.cut ? readable - 4 : readable);
                std::vector<SeekOrder> orders;
                for (const SeekOrder& order : frames == 300 ? seek_orders(checked) : std::vector<SeekOrder>{}) {
                    const std::string name = order.name;
                    if (name == "in order" || name == "backwards from the end" || name == "at random" ||
                        name == "scratching")
                        orders.push_back(order);
                }
                for (const SeekOrder& order : orders) {
                    SCOPED_TRACE(order.name);
                    const std::string mark = std::string("test: ") + path + ", " + order.name;
                    log_line(mark.c_str());
                    AviClip clip;
                    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
                    int wrong = 0;
                    for (uint32_t k : order.frames) {
                        const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                        const std::string fault =
                            bitmap ? picture_fault(bitmap, all, k, clip.width, clip.height, all.size() / frame_bytes)
                                   : "no frame " + std::to_string(k);
                        if (!fault.empty() && ++wrong <= 3) ADD_FAILURE() << fault;
                    }
                    EXPECT_EQ(wrong, 0) << "frames wrong";
                    avi_clip_close(&clip);
                    if (!v.cut) {
                        const std::vector<std::string> damaged = damaged_lines_since(mark);
                        EXPECT_TRUE(damaged.empty()) << damaged.front();
                    }
                }
                // An early frame after a jump to the end: the same packets in a clip four times as long.
                if (!v.cut) {
                    AviClip clip;
                    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
                    ASSERT_NE(avi_clip_get_frame(&clip, frames - 1), nullptr);
                    const int64_t before = video_packets_decoded();
                    const uint8_t* bitmap = avi_clip_get_frame(&clip, 40);
                    ASSERT_NE(bitmap, nullptr);
                    early_packets.push_back(video_packets_decoded() - before);
                    avi_clip_close(&clip);
                }
            }
        }
        EXPECT_EQ(early_packets.front(), early_packets.back()) << "a fetch's packets grow with the clip's length";
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AClipCutInsideAKeyFramesLeadingFramesShowsNoEarlierPictureForTheLostOnes) {
    // A download that stopped inside the third leading frame of an open group's key frame: the
    // key frame and the two leading frames before the cut are in the file, but the key frame's
    // picture never comes (the decoder gives it after the lost frame), so nothing from the
    // frame after the last picture numbered can be had. A fetch there, after a jump or in
    // backward play, gives no picture or FFmpeg's own, never a picture held on from before.
    // Cut so in each of the clip's last groups.
    TempFolder folder;
    const std::string whole = folder.file("whole.avi");
    ASSERT_TRUE(ffmpeg(source("96x64", 148) +
                       " -pix_fmt yuv420p -c:v libx264 -x264-params "
                       "open-gop=1:keyint=12:bframes=3:b-pyramid=normal:scenecut=0 " +
                       quoted(whole)));
    const std::vector<uint8_t> bytes = read_bytes(whole);
    const std::vector<IndexedChunk> chunks = indexed_chunks(bytes);
    ASSERT_EQ(chunks.size(), 148u);
    int cuts = 0;
    for (size_t key = 96; key + 4 < chunks.size(); ++key) {
        if (!chunks[key].key) continue;
        ++cuts;
        SCOPED_TRACE("cut after key frame " + std::to_string(key));
        const IndexedChunk& third = chunks[key + 3];
        const std::string path = folder.file("cut_" + std::to_string(key) + ".avi");
        write_bytes(path, {bytes.begin(),
                           bytes.begin() + static_cast<std::ptrdiff_t>(third.at + 8 + third.size / 2)});
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, path);
        const size_t pictures = ref.size() / (96 * 64 * 4);
        ASSERT_GT(pictures, key);
        const uint32_t last = static_cast<uint32_t>(key + 4);
        std::vector<uint32_t> backward;
        for (uint32_t k = last; k + 10 > last; --k) backward.push_back(k);
        std::vector<SeekOrder> orders = {{"backward play into the cut group", backward}};
        for (uint32_t k = last - 4; k <= last; ++k)
            orders.push_back({"a jump to a frame near the cut", {0, k}});
        for (const SeekOrder& order : orders) {
            SCOPED_TRACE(std::string(order.name) + " " + std::to_string(order.frames.back()));
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            for (const uint32_t k : order.frames) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                if (!bitmap) continue;
                const std::string fault = picture_fault(bitmap, ref, k, clip.width, clip.height, pictures);
                EXPECT_TRUE(fault.empty()) << fault;
            }
            avi_clip_close(&clip);
        }
    }
    EXPECT_GE(cuts, 3);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AClipOfPeriodicIntraRefreshShowsFfmpegsPictureAfterAnyJump) {
    // x264's periodic intra refresh has no key frame after its first: a frame with a recovery
    // point starts a band of intra blocks that sweeps the picture over a period, and the pictures
    // are whole again at its end. A jump reads from a key frame early enough for the refresh to
    // end before the recovery point its picture follows, whatever the clip's length.
    TempFolder folder;
    const struct {
        const char* name;
        const char* params;
    } clips[] = {
        {"refresh_10.avi", "intra-refresh=1:keyint=10:scenecut=0:bframes=2"},
        {"refresh_3.avi", "intra-refresh=1:keyint=3:scenecut=0:bframes=2"},
        {"refresh_3_no_bframes.avi", "intra-refresh=1:keyint=3:scenecut=0:bframes=0"},
        {"refresh_60.avi", "intra-refresh=1:keyint=60:scenecut=0:bframes=2"},
    };
    constexpr uint32_t FRAMES = 150;
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source("96x64", FRAMES) + " -pix_fmt yuv420p -c:v libx264 -x264-params " + c.params + " " +
                           quoted(path)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, path);
        ASSERT_EQ(ref.size(), size_t(FRAMES) * 96 * 64 * 4);
        for (const SeekOrder& order : seek_orders(FRAMES)) {
            SCOPED_TRACE(order.name);
            const std::string mark = std::string("test: ") + c.name + ", " + order.name;
            log_line(mark.c_str());
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            int wrong = 0;
            for (uint32_t k : order.frames) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                const std::string fault = bitmap ? picture_fault(bitmap, ref, k, clip.width, clip.height, FRAMES)
                                                 : "no frame " + std::to_string(k);
                if (!fault.empty() && ++wrong <= 3) ADD_FAILURE() << fault;
            }
            EXPECT_EQ(wrong, 0) << "frames wrong";
            EXPECT_EQ(clip.length, FRAMES);
            avi_clip_close(&clip);
            const std::vector<std::string> damaged = damaged_lines_since(mark);
            EXPECT_TRUE(damaged.empty()) << damaged.front();
        }
    }
    // A jump to the end and one back to the start decode what their pictures need (some three
    // periods and the decoder's delay), the same in a clip four times as long.
    std::vector<std::vector<int64_t>> packets;
    for (const uint32_t frames : {300u, 1200u}) {
        SCOPED_TRACE(frames);
        const std::string path = folder.file("refresh_10_" + std::to_string(frames) + ".avi");
        ASSERT_TRUE(ffmpeg(source("96x64", static_cast<int>(frames)) +
                           " -pix_fmt yuv420p -c:v libx264 -x264-params intra-refresh=1:keyint=10:scenecut=0:bframes=2 " +
                           quoted(path)));
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        packets.emplace_back();
        for (const uint32_t k : {frames - 1, 40u}) {
            const int64_t before = video_packets_decoded();
            ASSERT_NE(avi_clip_get_frame(&clip, k), nullptr) << "frame " << k;
            packets.back().push_back(video_packets_decoded() - before);
        }
        avi_clip_close(&clip);
    }
    EXPECT_EQ(packets[0][1], packets[1][1]) << "a fetch's packets grow with the clip's length";
    for (const auto& clip : packets)
        for (const int64_t n : clip) EXPECT_LE(n, 60) << "a fetch decodes more than the refresh it needs";
    // Deep in a long refresh period, a jump keeps the pictures just before its own, as in a long
    // group of pictures: the steps back after it find them while the reading behind spreads its
    // packets over them (at most 64 a step), and none reads the period again in one fetch.
    const std::string long_period = folder.file("refresh_250.avi");
    ASSERT_TRUE(ffmpeg(source("96x64", 600) +
                       " -pix_fmt yuv420p -c:v libx264 -x264-params intra-refresh=1:keyint=250:scenecut=0:bframes=2 " +
                       quoted(long_period)));
    constexpr int PER_FETCH = 3;
    video_set_behind_pixels(PER_FETCH * 96 * 64);
    AviClip clip;
    ASSERT_EQ(avi_clip_open(long_period.c_str(), &clip), 0);
    for (const uint32_t k : {590u, 400u}) ASSERT_NE(avi_clip_get_frame(&clip, k), nullptr) << "frame " << k;
    for (uint32_t k = 399; k >= 390; --k) {
        const int64_t before = video_packets_decoded();
        ASSERT_NE(avi_clip_get_frame(&clip, k), nullptr) << "frame " << k;
        EXPECT_LE(video_packets_decoded() - before, 64) << "the step back to frame " << k;
    }
    avi_clip_close(&clip);
    video_set_behind_pixels(VIDEO_BEHIND_PIXELS);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, StepsBackInsideTheGroupALastSeekDecodedShowItsPicturesWithoutDecodingAgain) {
    // Backward play and scratching: the pictures a seek decoded on its way to the target are
    // kept, so the steps back to its key frame neither seek nor decode. A jump from elsewhere
    // in the clip, once its group's numbers are known, decodes only what its picture needs: the
    // first step back after it reads the group again, and the steps after that decode nothing.
    TempFolder folder;
    for (const ClipCase& c : GROUPS_OF_25) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source(c.size, c.frames) + " " + c.codec + " " + quoted(path)));
        const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
        ASSERT_EQ(want.size(), 100u);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        auto show = [&](uint32_t k) {
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            return bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0;
        };
        // A seek to frame 95 (its group's key frame between 73 and 80) and steps back.
        ASSERT_TRUE(show(95));
        int64_t seeks = video_seek_count();
        for (uint32_t k = 94; k >= 88; --k) EXPECT_TRUE(show(k)) << "frame " << k;
        EXPECT_EQ(video_seek_count(), seeks) << "a step back seeks";
        // A jump there from the start, once the group's numbers are known, and steps back.
        for (uint32_t k : {10u, 11u, 95u}) ASSERT_TRUE(show(k)) << "frame " << k;
        ASSERT_TRUE(show(94));
        seeks = video_seek_count();
        for (uint32_t k = 93; k >= 80; --k) EXPECT_TRUE(show(k)) << "frame " << k;
        EXPECT_EQ(video_seek_count(), seeks) << "a step back after the first seeks";
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, BackwardPlayReadsTheGroupBeforeAFewPicturesAFetch) {
    // Backward play across groups: steps back nearing the first picture kept read the group
    // before a few pictures a fetch, so that the step into it decodes nothing; turning forward or
    // jumping into that reading halfway, and scratching across a key frame, give the same
    // pictures as a reading in order.
    TempFolder folder;
    std::vector<ClipCase> cases(std::begin(GROUPS_OF_25), std::end(GROUPS_OF_25));
    cases.push_back({"mjpeg.avi", "96x64", 100, "-c:v mjpeg"});
    constexpr int PER_FETCH = 3;
    video_set_behind_pixels(PER_FETCH * 96 * 64);
    std::vector<uint32_t> backward, turn, scratch;
    for (uint32_t k = 100; k-- > 0;) backward.push_back(k);
    for (uint32_t k = 99; k >= 84; --k) turn.push_back(k);
    turn.push_back(66);
    for (uint32_t k = 67; k < 100; ++k) turn.push_back(k);
    for (uint32_t key : {25u, 50u, 75u})
        for (uint32_t step = 0; step < 9; ++step) scratch.insert(scratch.end(), {key + step, key - 1 - step});
    const std::pair<const char*, const std::vector<uint32_t>*> orders[] = {
        {"backward", &backward}, {"backward, then into the reading behind and on", &turn}, {"scratching", &scratch}};
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source(c.size, c.frames) + " " + c.codec + " " + quoted(path)));
        const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
        ASSERT_EQ(want.size(), 100u);
        for (const auto& [name, frames] : orders) {
            SCOPED_TRACE(name);
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            int64_t most = 0;
            for (size_t i = 0; i < frames->size(); ++i) {
                const uint32_t k = (*frames)[i];
                const int64_t packets = video_packets_decoded();
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                ASSERT_TRUE(bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0) << "frame " << k;
                if (i >= 25) most = std::max(most, video_packets_decoded() - packets);
            }
            // Past the first group (the jump to the end, and steps into frames its reading did not
            // decode), backward play decodes the budget a fetch and no more: the steps into each
            // group before find it read.
            if (frames == &backward) {
                EXPECT_LE(most, PER_FETCH);
            }
            avi_clip_close(&clip);
        }
    }
    video_set_behind_pixels(VIDEO_BEHIND_PIXELS);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AFetchBackNearAKeyFrameDecodesTheGroupsItsPictureNeedsWhateverTheClipsLength) {
    // Open groups of 12 with one B-frame: after a seek straight to some key frames a frame of
    // their group refers to one the seek left behind, and the decoder refuses it. The fetch then
    // goes a group back at once, so that what it decodes is bounded by the groups its picture
    // needs, the same in a short clip and in one four times as long.
    TempFolder folder;
    const char* codec =
        "-c:v libx264 -x264-params open-gop=1:keyint=12:min-keyint=12:scenecut=0:bframes=1 -pix_fmt yuv420p";
    constexpr uint32_t LENGTHS[] = {300, 1200};
    constexpr int32_t GROUP = 12;
    std::vector<std::vector<int64_t>> packets(std::size(LENGTHS));
    for (size_t c = 0; c < std::size(LENGTHS); ++c) {
        const uint32_t length = LENGTHS[c];
        SCOPED_TRACE(length);
        const std::string path = folder.file("open_gop_12_" + std::to_string(length) + ".avi");
        ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=96x64:rate=25,noise=alls=6:allf=t -frames:v " +
                           std::to_string(length) + " " + codec + " " + quoted(path)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, path);
        const size_t pictures = ref.size() / (96 * 64 * 4);
        ASSERT_EQ(pictures, length);
        // The key frames are the chunks before each twelfth frame: a fetch into the group (its
        // key frame's number learnt), a jump to the clip's end, a fetch back two after the key.
        for (uint32_t key = GROUP - 1; key + 4 * GROUP < 300; key += GROUP) {
            SCOPED_TRACE(key);
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            for (const uint32_t k : {key + 10, length - 1, key + 2}) {
                const int64_t before = video_packets_decoded();
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                ASSERT_NE(bitmap, nullptr) << "frame " << k;
                const std::string fault = picture_fault(bitmap, ref, k, clip.width, clip.height, pictures);
                EXPECT_TRUE(fault.empty()) << fault;
                if (k == key + 2) packets[c].push_back(video_packets_decoded() - before);
            }
            avi_clip_close(&clip);
            // The group before (its reference frames), the key frame's own and the decoder's delay.
            EXPECT_LE(packets[c].back(), 3 * GROUP) << "frame " << key + 2;
        }
    }
    EXPECT_EQ(packets[0], packets[1]) << "a fetch's packets grow with the clip's length";
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AFetchCountedFromItsOwnKeyFrameGoesAGroupBackWhenAFrameFailsOrItsPictureDoesNotCome) {
    // A fetch counted from its picture's own key frame goes a group back as soon as a frame
    // stored after that key frame fails (it refers to the group before), and at the latest when
    // the reading passes the group after the picture's without it. In open groups of 12 the
    // leading frames that fail read no more than the groups the picture needs; in a clip
    // without its index, behind a jump to the end, no frame fails and the picture never comes.
    // Below, a frame the decoder refuses would give the frames after it without their
    // references, and a key frame whose recovery point counts frames gives no picture at all.
    TempFolder folder;
    const std::string noisy = "-f lavfi -i testsrc2=size=96x64:rate=25,noise=alls=6:allf=t -frames:v 300 ";
    const struct {
        const char* name;
        std::string make;
        bool no_index;
        std::vector<uint32_t> fetches;
        int64_t most_packets;  // of the last fetch: the group before, its own and the decoder's delay
    } cases[] = {
        {"open_gop_12.avi",
         noisy + "-c:v libx264 -x264-params open-gop=1:keyint=12:min-keyint=12:scenecut=0:bframes=1 -pix_fmt yuv420p",
         false,
         {60},
         3 * 12},
        {"mpeg2_no_index.avi", noisy + "-c:v mpeg2video -g 12 -bf 2 -q:v 4", true, {299, 2}, 3 * 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder.file(std::string("whole_") + c.name);
        ASSERT_TRUE(ffmpeg(c.make + " " + quoted(whole)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, whole);
        const size_t pictures = ref.size() / (96 * 64 * 4);
        ASSERT_EQ(pictures, 300u);
        std::string path = whole;
        if (c.no_index) {
            const std::vector<uint8_t> bytes = without_index(read_bytes(whole));
            ASSERT_FALSE(bytes.empty());
            path = folder.file(c.name);
            write_bytes(path, bytes);
        }
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        int64_t packets = 0;
        for (const uint32_t k : c.fetches) {
            const int64_t before = video_packets_decoded();
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            packets = video_packets_decoded() - before;
            ASSERT_NE(bitmap, nullptr) << "frame " << k;
            const std::string fault = picture_fault(bitmap, ref, k, clip.width, clip.height, pictures);
            EXPECT_TRUE(fault.empty()) << fault;
        }
        EXPECT_LE(packets, c.most_packets) << "frame " << c.fetches.back();
        avi_clip_close(&clip);
    }
    // A frame stored after the key frame that the decoder refuses when the reading starts there
    // (as one whose references lie in the group before): the fetch goes a group back at once
    // and shows the picture of a reading in order, with no damage told.
    {
        SCOPED_TRACE("a refused frame");
        const std::string path = folder.file("refused.avi");
        ASSERT_TRUE(ffmpeg(
            noisy + "-c:v libx264 -x264-params open-gop=1:keyint=12:min-keyint=12:scenecut=0:bframes=1 " +
            "-pix_fmt yuv420p " + quoted(path)));
        const std::vector<IndexedChunk> chunks = indexed_chunks(read_bytes(path));
        ASSERT_EQ(chunks.size(), 300u);
        size_t key = 150;
        while (key > 0 && !chunks[key].key) --key;
        ASSERT_GT(key, 100u);
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, path);
        ASSERT_EQ(ref.size() / (96 * 64 * 4), 300u);
        // The first frame after the key frame's own is refused; every later one refers to it.
        video_refuse_chunk_from_key(static_cast<int64_t>(key + 2), static_cast<int64_t>(key));
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        for (const uint32_t k : {key + 3, key + 6, key + 9}) {
            SCOPED_TRACE("frame " + std::to_string(k));
            ASSERT_NE(avi_clip_get_frame(&clip, 0), nullptr);
            const std::string mark = "test: a refused frame, " + std::to_string(k);
            log_line(mark.c_str());
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            ASSERT_NE(bitmap, nullptr);
            const std::string fault = picture_fault(bitmap, ref, k, clip.width, clip.height, 300);
            EXPECT_TRUE(fault.empty()) << fault;
            EXPECT_EQ(damaged_lines_since(mark), std::vector<std::string>{});
        }
        avi_clip_close(&clip);
        video_refuse_chunk_from_key(-1, -1);
    }
    // A key frame whose recovery point counts frames to wait: I slices, but FFmpeg gives no
    // picture until that many have passed, so a reading counted from it finds none, and no frame
    // fails. It goes a group back once it has passed the group after the target's.
    {
        SCOPED_TRACE("a recovery point that counts frames");
        const std::string raw = folder.file("cuts.h264");
        ASSERT_TRUE(ffmpeg(
            "-filter_complex \"testsrc2=size=96x64:rate=25:d=1[a];mandelbrot=size=96x64:rate=25,"
            "trim=end_frame=25[b];rgbtestsrc=size=96x64:rate=25:d=1[c];smptebars=size=96x64:rate=25:"
            "d=1[d];testsrc=size=96x64:rate=25:d=1[e];cellauto=size=96x64:rate=25,trim=end_frame=25[f];"
            "[a][b][c][d][e][f]concat=n=6,format=yuv420p[v]\" -map [v] -c:v libx264 -x264-params "
            "keyint=250:min-keyint=126:scenecut=40:bframes=0 -f h264 " +
            quoted(raw)));
        // The pictures' first slices; an I slice's type follows the first macroblock's number.
        std::vector<uint8_t> stream = read_bytes(raw);
        std::vector<std::pair<uint32_t, size_t>> i_frames;  // the picture's number, its slice's place
        int pictures = 0;
        for (size_t i = 0; i + 4 < stream.size(); ++i) {
            if (stream[i] != 0 || stream[i + 1] != 0 || stream[i + 2] != 1) continue;
            const int type = stream[i + 3] & 31;
            if ((type != 1 && type != 5) || !(stream[i + 4] & 0x80)) continue;
            if (pictures > 0 && (stream[i + 4] == 0x88 || (stream[i + 4] & 0xf0) == 0xb0))
                i_frames.emplace_back(pictures, i);
            ++pictures;
        }
        ASSERT_EQ(pictures, 150);
        ASSERT_GE(i_frames.size(), 3u) << "the scene cuts made few I-frames";
        // Recovery points before the first three I-frames after the start: fifteen frames to
        // wait at the first (the one fetched into), none at the next two.
        const std::vector<uint8_t> counted = {0, 0, 1, 0x06, 0x06, 0x02, 0x08, 0x44, 0x80};
        const std::vector<uint8_t> at_once = {0, 0, 1, 0x06, 0x06, 0x01, 0xc4, 0x80};
        for (int n = 2; n >= 0; --n) {
            const std::vector<uint8_t>& sei = n == 0 ? counted : at_once;
            stream.insert(stream.begin() + static_cast<std::ptrdiff_t>(i_frames[n].second), sei.begin(),
                          sei.end());
        }
        write_bytes(raw, stream);
        const std::string path = folder.file("counted_recovery.avi");
        ASSERT_TRUE(ffmpeg("-r 25 -i " + quoted(raw) + " -c copy " + quoted(path)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, path);
        ASSERT_EQ(ref.size() / (96 * 64 * 4), 150u);
        const uint32_t key = i_frames[0].first, target = key + 5;
        const int64_t after = i_frames[2].first;
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        ASSERT_NE(avi_clip_get_frame(&clip, 0), nullptr);
        const int64_t before = video_packets_decoded();
        const uint8_t* bitmap = avi_clip_get_frame(&clip, target);
        const int64_t packets = video_packets_decoded() - before;
        ASSERT_NE(bitmap, nullptr);
        const std::string fault = picture_fault(bitmap, ref, target, clip.width, clip.height, 150);
        EXPECT_TRUE(fault.empty()) << fault;
        // From the key frame past the group after the target's, with the decoder's delay, then
        // the group before (from the start) up to the target.
        EXPECT_LE(packets, after - key + 16 + target + 8) << "the reading went on past the group after";
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, BackwardPlayReadsBehindNoMoreThanItsShareOfAFrameTime) {
    // The reading behind takes, a fetch, as many packets as some 10 ms of decoding: at 320x240
    // the bound in pixels alone would allow 36, which a costly clip (noise, B-frames) decodes
    // in several times that. The clip's cost a packet is measured here as the reader measures it
    // (processor time of a reading in order); where 36 packets fit anyway, the bound tells
    // nothing and the test is skipped.
    TempFolder folder;
    const std::string path = folder.file("noisy_320x240.avi");
    ASSERT_TRUE(ffmpeg("-f lavfi -i testsrc2=size=320x240:rate=25,noise=alls=40:allf=t -frames:v 150 -pix_fmt yuv420p "
                       "-c:v libx264 -x264-params keyint=25:min-keyint=25:scenecut=0:bframes=3 " +
                       quoted(path)));
    auto thread_ms = [] {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
    };
    AviClip clip;
    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
    const int64_t packets = video_packets_decoded();
    const double t0 = thread_ms();
    for (uint32_t k = 0; k < 150; ++k) ASSERT_NE(avi_clip_get_frame(&clip, k), nullptr);
    const double ms = (thread_ms() - t0) / double(video_packets_decoded() - packets);
    avi_clip_close(&clip);
    const int64_t share = static_cast<int64_t>(10.0 / ms);
    if (2 * share + 2 >= 36) GTEST_SKIP() << ms << " ms a packet: 36 packets fit a fetch";
    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
    int64_t most = 0;
    for (uint32_t k = 150; k-- > 0;) {
        const int64_t before = video_packets_decoded();
        ASSERT_NE(avi_clip_get_frame(&clip, k), nullptr) << "frame " << k;
        if (k < 125) most = std::max(most, video_packets_decoded() - before);
    }
    avi_clip_close(&clip);
    EXPECT_LE(most, 2 * share + 2) << ms << " ms a packet";
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, TheStoreKeepsTheLastPicturesOfAReadingUpToItsCountAndItsBytes) {
    // A reading keeps its last pictures for the steps back, at most 120 of them and at most
    // 96 MiB (some 54 pictures of 1280x720 in 4:2:2): after a reading in order, a jump back to
    // a picture inside that bound decodes nothing, a jump to one before it decodes again.
    TempFolder folder;
    const struct {
        const char* name;
        const char* size;
        uint32_t frames;
        const char* codec;
        uint32_t kept;     // a frame inside the bound
        uint32_t dropped;  // one before it
    } cases[] = {
        {"one_group.avi", "64x48", 300, "-c:v libx264 -x264-params keyint=300:min-keyint=300:scenecut=0:bframes=0",
         185, 175},
        // 96 MiB hold 54 pictures of 1280x720 in 4:2:2 (1.8 MB each): after 80 frames, those from
        // 26 on. Frame 29 lies inside by a twentieth of the bound, frame 20 outside by a tenth.
        {"large.avi", "1280x720", 80, "-c:v mjpeg -pix_fmt yuvj422p", 29, 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source(c.size, static_cast<int>(c.frames)) + " " + c.codec + " " + quoted(path)));
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        ASSERT_EQ(clip.length, c.frames);
        const size_t bytes = 40 + size_t(clip.width) * clip.height * 4;
        std::vector<uint8_t> kept, dropped;
        for (uint32_t k = 0; k < c.frames; ++k) {
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            ASSERT_NE(bitmap, nullptr) << "frame " << k;
            if (k == c.kept) kept.assign(bitmap, bitmap + bytes);
            if (k == c.dropped) dropped.assign(bitmap, bitmap + bytes);
        }
        const struct {
            uint32_t k;
            const std::vector<uint8_t>& want;
            bool decodes;
        } jumps[] = {{c.kept, kept, false}, {c.dropped, dropped, true}};
        for (const auto& jump : jumps) {
            const int64_t packets = video_packets_decoded();
            const uint8_t* bitmap = avi_clip_get_frame(&clip, jump.k);
            ASSERT_TRUE(bitmap && std::memcmp(bitmap, jump.want.data(), bytes) == 0) << "frame " << jump.k;
            if (jump.decodes) {
                EXPECT_GT(video_packets_decoded(), packets) << "frame " << jump.k << " was kept";
            } else {
                EXPECT_EQ(video_packets_decoded(), packets) << "frame " << jump.k << " was not kept";
            }
        }
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, BackwardPlayThroughGroupsLongerThanTheStoreDecodesAFewPacketsAFetch) {
    // Groups of 150: two of them do not fit in the store's 120 pictures. The reading behind keeps
    // the last pictures of the group before that fit beside those still to be shown, and reads
    // the rest of it later the same way, so that no step back reads a whole group in one fetch.
    TempFolder folder;
    const ClipCase cases[] = {
        {"h264_150.avi", "64x48", 300, "-c:v libx264 -x264-params keyint=150:min-keyint=150:scenecut=0:bframes=3"},
        {"h264_open_150.avi", "64x48", 300,
         "-c:v libx264 -x264-params open-gop=1:keyint=150:min-keyint=150:scenecut=0:bframes=2"},
        {"mpeg4_150.avi", "64x48", 300, "-c:v mpeg4 -vtag XVID -bf 2 -g 150 -sc_threshold 1000000000"},
    };
    constexpr int PER_FETCH = 3;
    video_set_behind_pixels(PER_FETCH * 64 * 48);
    for (const ClipCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(source(c.size, c.frames) + " " + c.codec + " " + quoted(path)));
        const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
        ASSERT_EQ(want.size(), 300u);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        int64_t most = 0;
        uint32_t most_at = 0;
        for (uint32_t k = 300; k-- > 0;) {
            const int64_t packets = video_packets_decoded();
            const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
            ASSERT_TRUE(bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0) << "frame " << k;
            if (k < 275 && video_packets_decoded() - packets > most) most = video_packets_decoded() - packets, most_at = k;
        }
        // Past the first fetches (the open reads the last group, and the steps right after it
        // find nothing read behind), at most a few budgets a fetch: a part whose reading starts
        // late (the first time a group's key frame is found to need the group before) spreads
        // what it has over the steps left.
        EXPECT_LE(most, 4 * PER_FETCH) << "frame " << most_at;
        avi_clip_close(&clip);
    }
    video_set_behind_pixels(VIDEO_BEHIND_PIXELS);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AFirstFetchIntoAnOpenGroupWhoseBFramesNothingRefersToDecodesFromItsOwnKeyFrame) {
    // H.264 open groups of 30 with two B-frames and no B-pyramid: the slice types of a group's
    // packets give its frames' numbers, as MPEG-4 part 2's VOP types do, so the first fetch into
    // a group after the open seeks to its own key frame instead of decoding the group before it.
    TempFolder folder;
    const std::string path = folder.file("open_gop_30.avi");
    ASSERT_TRUE(ffmpeg(source("96x64", 300) +
                       " -c:v libx264 -x264-params open-gop=1:keyint=30:min-keyint=30:scenecut=0:bframes=2:b-pyramid=none " +
                       quoted(path)));
    const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
    ASSERT_EQ(want.size(), 300u);
    for (uint32_t k = 36; k < 300; k += 30) {
        SCOPED_TRACE(k);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        const int64_t packets = video_packets_decoded();
        const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
        ASSERT_TRUE(bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0);
        EXPECT_LT(video_packets_decoded() - packets, 30) << "the fetch decoded the group before";
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

namespace {

// The pictures' types in display order ('I', 'P', 'B'), as FFmpeg's decode gives them.
std::string shown_types(const TempFolder& folder, const std::string& path) {
    const std::string types = folder.file("types.txt");
    if (std::system(("ffprobe -v error -select_streams v -show_entries frame=pict_type -of csv=p=0 " + quoted(path) +
                     " > " + quoted(types))
                        .c_str()) != 0)
        return {};
    std::string shown;
    std::ifstream in(types);
    for (std::string line; std::getline(in, line);)
        if (!line.empty() && std::strchr("IPB", line[0])) shown += line[0];  // not side data
    return shown;
}

}  // namespace

TEST(AviClipFfmpeg, AClipOfAnyCodecWithoutItsIndexShowsFfmpegsPictureInAnyOrder) {
    // Without its index the demuxer takes every chunk it finds for a key frame. Of codecs whose
    // packets the reader does not read for their type (DivX 3, WMV 8, Sorenson, Cinepak and the
    // like) a jump went to the chunk itself and gave a picture made without its references; of
    // MPEG-1/2 no picture. Every picture is FFmpeg's in the orders a player makes, and where the
    // codec's decoder tells its key frames, a jump reads from a key frame before its target.
    TempFolder folder;
    const struct {
        const char* name;
        const char* codec;
        int64_t jump_packets;  // at most, for a jump from frame 20 to 100 (0: any)
    } clips[] = {
        // Groups of 30: the jump reads from the key frame before its target (H.263+, which may
        // reorder and whose packets give no numbers, from the one before that the first time).
        {"divx3.avi", "-c:v msmpeg4 -g 30", 30 + 3},
        {"msmpeg4v2.avi", "-c:v msmpeg4v2 -g 30", 30 + 3},
        {"wmv8.avi", "-c:v wmv2 -g 30", 30 + 3},
        {"h263p.avi", "-c:v h263p -g 30", 2 * 30 + 3},
        {"sorenson.avi", "-c:v flv1 -g 30", 30 + 3},
        {"mpeg1.avi", "-c:v mpeg1video -bf 2 -g 30", 30 + 3},
        {"mpeg2.avi", "-c:v mpeg2video -bf 2 -g 30", 30 + 3},
        {"cinepak.avi", "-c:v cinepak -pix_fmt rgb24 -g 30", 30 + 3},
        {"ffv1.avi", "-c:v ffv1 -g 30", 30 + 3},
        // Its decoder tells no key frames apart: on from the start.
        {"msvideo1.avi", "-c:v msvideo1 -pix_fmt rgb555le", 0},
        // Every chunk a key frame.
        {"mjpeg.avi", "-c:v mjpeg -q:v 3", 3},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder.file(std::string("whole_") + c.name);
        ASSERT_TRUE(ffmpeg(source("160x96", 150) + " " + c.codec + " " + quoted(whole)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, whole);
        ASSERT_EQ(ref.size(), 150u * 160 * 96 * 4);
        const std::vector<uint8_t> bytes = without_index(read_bytes(whole));
        ASSERT_FALSE(bytes.empty());
        const std::string path = folder.file(c.name);
        write_bytes(path, bytes);
        for (const SeekOrder& order : seek_orders(150)) {
            const std::string name = order.name;
            if (name != "at random" && name != "backwards from the end" && name != "scratching") continue;
            SCOPED_TRACE(order.name);
            const std::string mark = "test: " + path + ", " + name;
            log_line(mark.c_str());
            expect_frames(path, ref, order.frames);
            EXPECT_EQ(damaged_lines_since(mark), std::vector<std::string>{});
        }
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        // A jump on from frame 20: from a key frame before the target, not on from 20.
        ASSERT_NE(avi_clip_get_frame(&clip, 20), nullptr);
        const int64_t before = video_packets_decoded();
        ASSERT_NE(avi_clip_get_frame(&clip, 100), nullptr);
        if (c.jump_packets > 0) {
            EXPECT_LE(video_packets_decoded() - before, c.jump_packets);
        }
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AnIFrameThatNothingMarksAsAStartIsNoKeyFrameWhateverTheIndexSays) {
    // x264 makes an I-frame at a scene cut that comes too soon after its last key frame: no IDR
    // picture and no recovery point, without the parameter sets, and the frames after it may refer
    // to frames before it. Decoding cannot start there, whether the file's index flags it (as
    // muxers that flag every I-frame write) or the reading of a file without its index finds it.
    // Every picture is FFmpeg's in the orders a player makes, with no damage told, in a clip with
    // later IDR pictures and in one whose only IDR picture is its first.
    TempFolder folder;
    const std::string cuts =
        "-f lavfi -i testsrc2=size=96x64:rate=25 -f lavfi -i mandelbrot=size=96x64:rate=25 -filter_complex "
        "\"[0][1]blend=all_expr='if(mod(floor(N/23),2),B,A)',format=yuv420p\" -frames:v 300 -c:v libx264 "
        "-x264-params ref=4:bframes=0:scenecut=40:";
    const struct {
        const char* name;
        const char* groups;
    } clips[] = {
        {"idr_now_and_then.avi", "keyint=250:min-keyint=200"},
        {"one_idr.avi", "keyint=600:min-keyint=301"},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder.file(c.name);
        ASSERT_TRUE(ffmpeg(cuts + c.groups + " " + quoted(whole)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, whole);
        ASSERT_EQ(ref.size(), 300u * 96 * 64 * 4);
        const std::string types = shown_types(folder, whole);
        ASSERT_EQ(types.size(), 300u);
        ASSERT_GE(std::count(types.begin(), types.end(), 'I'), 6) << "the scene cuts made few I-frames";
        const std::vector<uint8_t> bytes = read_bytes(whole);
        const std::vector<IndexedChunk> chunks = indexed_chunks(bytes);
        ASSERT_EQ(chunks.size(), types.size());
        // Without B-frames the chunks hold the pictures in the order they are shown.
        std::vector<uint8_t> every_i = bytes;
        for (size_t frame = 0; frame < chunks.size(); ++frame)
            if (types[frame] == 'I') every_i[chunks[frame].entry + 4] |= 0x10;
        const std::vector<uint8_t> no_index = without_index(bytes);
        const struct {
            const char* name;
            const std::vector<uint8_t>& bytes;
        } variants[] = {{"every_i_flagged_", every_i}, {"no_index_", no_index}};
        for (const auto& v : variants) {
            SCOPED_TRACE(v.name);
            const std::string path = folder.file(v.name + std::string(c.name));
            write_bytes(path, v.bytes);
            for (const SeekOrder& order : seek_orders(300)) {
                const std::string name = order.name;
                if (name != "at random" && name != "backwards from the end" && name != "scratching" &&
                    name != "the last frame, the middle, the last again")
                    continue;
                SCOPED_TRACE(order.name);
                const std::string mark = "test: " + path + ", " + name;
                log_line(mark.c_str());
                expect_frames(path, ref, order.frames);
                EXPECT_EQ(damaged_lines_since(mark), std::vector<std::string>{});
            }
        }
    }
}

TEST(AviClipFfmpeg, AFirstFetchIntoAShortOpenGroupDecodesFromItsKeyFrameAndItsLeadingFramesOneGroupMore) {
    // Short open groups whose leading B-frames refer to the group before: H.264 with a B-pyramid
    // (its frames' reference marking names pictures of the group before, which a seek to the key
    // frame leaves behind) and MPEG-2. The first fetch into a group, for a frame shown after its
    // key frame, decodes from that key frame alone, as a seek to it and a decode on to the frame
    // do; a leading frame decodes the group before as well, and no more. Each group is fetched
    // once, every fetch a jump, at one of the three positions; every picture is the one of a
    // reading in order.
    TempFolder folder;
    const struct {
        const char* name;
        const char* codec;
    } clips[] = {
        {"h264_open_gop_9",
         "-c:v libx264 -x264-params open-gop=1:keyint=9:min-keyint=9:bframes=2:scenecut=0"},
        {"h264_open_gop_17",
         "-c:v libx264 -x264-params open-gop=1:keyint=17:min-keyint=17:bframes=3:scenecut=0"},
        {"mpeg2_gop_15", "-c:v mpeg2video -bf 2 -g 15"},
    };
    // The file ends a few frames after its last key frame (a group of 9 starts at 144), before
    // the decoder would give that key frame's picture on the packets after it.
    constexpr uint32_t FRAMES = 148;
    enum Position { AFTER_KEY, MIDDLE, LEADING };
    const char* const position_names[] = {"the frame after the key frame", "the group's middle",
                                          "a leading frame"};
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".avi");
        ASSERT_TRUE(ffmpeg(source("96x64", FRAMES) + " " + c.codec + " -pix_fmt yuv420p " + quoted(path)));
        // The key frames' places in display order, as FFmpeg's decode gives its pictures' types.
        const std::string shown = shown_types(folder, path);
        ASSERT_EQ(shown.size(), FRAMES);
        std::vector<uint32_t> keys;
        for (uint32_t k = 0; k < shown.size(); ++k)
            if (shown[k] == 'I') keys.push_back(k);
        ASSERT_GT(keys.size(), 6u);
        const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
        ASSERT_EQ(want.size(), FRAMES);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
        int leading_fetches = 0;
        // A pass a position, three groups apart (each fetch a jump), every group once.
        for (int pass = AFTER_KEY; pass <= LEADING; ++pass)
            for (size_t g = 1 + pass; g + 1 < keys.size(); g += 3) {
                const uint32_t key = keys[g], group = keys[g + 1] - key;
                const Position p = static_cast<Position>(pass);
                // A B-frame shown just before the key frame is one of its leading frames.
                if (p == LEADING && shown[key - 1] != 'B') continue;
                leading_fetches += p == LEADING;
                const uint32_t target = p == AFTER_KEY ? key + 1 : p == MIDDLE ? key + group / 2 : key - 1;
                SCOPED_TRACE(std::string(position_names[p]) + ", frame " + std::to_string(target));
                const int64_t packets = video_packets_decoded();
                const uint8_t* bitmap = avi_clip_get_frame(&clip, target);
                const int64_t decoded = video_packets_decoded() - packets;
                ASSERT_TRUE(bitmap && std::memcmp(bitmap, want[target].data(), want[target].size()) == 0);
                // The group's packets up to the frame (its leading frames among them), with the
                // decoder's delay; for a leading frame the group before as well.
                const int64_t most = p == LEADING ? key - keys[g - 1] + 8 : target - key + 8;
                EXPECT_LE(decoded, most) << (p == LEADING ? "the fetch decoded two groups before"
                                                          : "the fetch decoded the group before");
            }
        EXPECT_GT(leading_fetches, 0);
        // The last frame, in the group the file ends in, after a jump: from that group's key
        // frame alone as well.
        {
            const uint32_t key = keys.back(), target = FRAMES - 1;
            SCOPED_TRACE("the last frame");
            ASSERT_NE(avi_clip_get_frame(&clip, 0), nullptr);
            const int64_t packets = video_packets_decoded();
            const uint8_t* bitmap = avi_clip_get_frame(&clip, target);
            const int64_t decoded = video_packets_decoded() - packets;
            ASSERT_TRUE(bitmap && std::memcmp(bitmap, want[target].data(), want[target].size()) == 0);
            EXPECT_LE(decoded, target - key + 8) << "the fetch decoded the group before";
        }
        avi_clip_close(&clip);
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AStepBackNearAGroupsKeyFrameReadsNoGroupBehindThatOneFetchWouldRead) {
    // A fetch a few frames back from the last one looks like a step of backward play. Where the
    // reading of the group before would fit in one fetch's budget (short groups at the default
    // budget), or the next step of the same stride already leaves the pictures kept, that
    // reading begun now would decode all of it in this fetch, as the step that leaves the store
    // does without it: a fetch of random access that only looks like a step decodes its own
    // group alone. Short open groups, steps back after a jump into a group, near its key frame;
    // every picture is the one of a reading in order, and so are the steps back on into the
    // group before.
    TempFolder folder;
    const struct {
        const char* name;
        const char* codec;
    } clips[] = {
        {"h264_open_gop_9", "-c:v libx264 -x264-params open-gop=1:keyint=9:min-keyint=9:bframes=2:scenecut=0"},
        {"mpeg2_gop_15", "-c:v mpeg2video -bf 2 -g 15"},
    };
    // From and to, frames after the key frame's picture, and the budget of the reading behind in
    // packets a fetch (0: the default, which holds a short group).
    const struct {
        uint32_t from, to;
        int per_fetch;
    } steps[] = {{4, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 0, 3}};
    // The packets a fetch decodes are counted: a machine under load must not shrink its share.
    video_set_behind_timed(false);
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(std::string(c.name) + ".avi");
        ASSERT_TRUE(ffmpeg(source("96x64", 150) + " " + c.codec + " -pix_fmt yuv420p " + quoted(path)));
        const std::string shown = shown_types(folder, path);
        ASSERT_EQ(shown.size(), 150u);
        std::vector<uint32_t> keys;
        for (uint32_t k = 0; k < shown.size(); ++k)
            if (shown[k] == 'I') keys.push_back(k);
        ASSERT_GT(keys.size(), 8u);
        const std::vector<std::vector<uint8_t>> want = bitmaps_in_order(path);
        ASSERT_EQ(want.size(), 150u);
        for (const auto& step : steps) {
            SCOPED_TRACE("from " + std::to_string(step.from) + " to " + std::to_string(step.to) + ", budget " +
                         std::to_string(step.per_fetch));
            video_set_behind_pixels(step.per_fetch > 0 ? int64_t{step.per_fetch} * 96 * 64 : VIDEO_BEHIND_PIXELS);
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            auto show = [&](uint32_t k) {
                const uint8_t* bitmap = avi_clip_get_frame(&clip, k);
                return bitmap && std::memcmp(bitmap, want[k].data(), want[k].size()) == 0;
            };
            for (size_t g = 2; g + 1 < keys.size(); g += 2) {
                const uint32_t key = keys[g];
                ASSERT_GT(keys[g + 1] - key, step.from);
                SCOPED_TRACE("key frame " + std::to_string(key));
                ASSERT_TRUE(show(key + step.from)) << "frame " << key + step.from;
                const int64_t packets = video_packets_decoded();
                ASSERT_TRUE(show(key + step.to)) << "frame " << key + step.to;
                // The group's packets up to the picture, its leading frames among them, with the
                // decoder's delay.
                EXPECT_LE(video_packets_decoded() - packets, step.to + 8) << "the step read the group before";
                for (uint32_t k = key + step.to; k-- > key - 4;) EXPECT_TRUE(show(k)) << "frame " << k;
            }
            avi_clip_close(&clip);
        }
    }
    video_set_behind_pixels(VIDEO_BEHIND_PIXELS);
    video_set_behind_timed(true);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AClipCutInsideItsIndexReadsTheRestAsAClipWithoutOne) {
    // A recording stopped while it wrote its index, or a copy that stopped in its last
    // kilobytes: every frame is whole, the index lists only the first ones. The demuxer takes
    // each chunk it finds past them for a key frame, so a jump there gave another frame's
    // picture, none, or a damage. Every picture is FFmpeg's in any order, with no damage told.
    TempFolder folder;
    // Four scenes, 310 frames: x264 starts a group at some cuts and puts a mere I-frame at others.
    const std::string scenes =
        "-filter_complex \"testsrc2=s=160x96:r=25:d=3[a];mandelbrot=s=160x96:r=25,trim=duration=3[b];"
        "testsrc=s=160x96:r=25:d=3[c];smptebars=s=160x96:r=25:d=3.4[d];[a][b][c][d]concat=n=4[v]\" -map [v]";
    const struct {
        const char* name;
        std::string source;
        uint32_t frames;
        const char* codec;
    } clips[] = {
        {"x264.avi", source("160x96", 300), 300, "-c:v libx264"},
        {"x264_scenes.avi", scenes, 310, "-c:v libx264"},
        {"x265.avi", source("160x96", 300), 300, "-c:v libx265 -tag:v HEVC -x265-params log-level=error"},
        {"mpeg4.avi", source("160x96", 300), 300, "-c:v mpeg4 -vtag XVID -bf 2 -g 12"},
    };
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder.file(std::string("whole_") + c.name);
        ASSERT_TRUE(ffmpeg(c.source + " -pix_fmt yuv420p " + c.codec + " " + quoted(whole)));
        const std::vector<uint8_t> ref = ffmpeg_timeline(folder, whole);
        ASSERT_EQ(ref.size(), size_t{c.frames} * 160 * 96 * 4);
        const std::vector<uint8_t> bytes = read_bytes(whole);
        const size_t index = index_chunk(bytes);
        ASSERT_NE(index, std::string::npos);
        uint32_t index_bytes = 0;
        std::memcpy(&index_bytes, &bytes[index + 4], 4);
        ASSERT_EQ(index + 8 + index_bytes, bytes.size()) << "the index is not the file's last chunk";
        const size_t entries = index_bytes / 16;
        for (const size_t lost : {entries / 2, size_t{1}, size_t{10}, size_t{100}}) {
            SCOPED_TRACE(std::to_string(lost) + " of " + std::to_string(entries) + " entries lost");
            const std::string path = folder.file("cut_" + std::to_string(lost) + "_" + c.name);
            write_bytes(path, {bytes.begin(), bytes.end() - static_cast<std::ptrdiff_t>(16 * lost)});
            for (const SeekOrder& order : seek_orders(c.frames)) {
                const std::string name = order.name;
                if (name != "in order" && name != "backwards from the end" && name != "at random" &&
                    name != "scratching" && name != "the last frame, the first, the last again" &&
                    name != "a loop of the last part")
                    continue;
                SCOPED_TRACE(name);
                const std::string mark = "test: " + path + ", " + name;
                log_line(mark.c_str());
                expect_frames(path, ref, order.frames);
                EXPECT_EQ(damaged_lines_since(mark), std::vector<std::string>{});
            }
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, ACutClipGivesAPictureForEveryIndexBelowTheLengthItsDamageTells) {
    // A clip cut short plays the length its damage line gives: a player that loops over it asks
    // for every index below it, in whatever order, and each gives its source frame. Packed
    // B-frames cut away left the frames before them promised and never given. So did a jump
    // to a key frame just before the cut whose picture the cut kept from coming.
    TempFolder folder;
    const struct {
        const char* name;
        const char* codec;
        // The cut: in the chunk after the first key frame from this chunk on (-1: at 38%).
        int key_before_cut = -1;
    } clips[] = {
        {"xvid_packed.avi", "-c:v libxvid -bf 2"},
        {"mpeg4_bf2.avi", "-c:v mpeg4 -vtag XVID -bf 2 -g 12"},
        {"mpeg4_bf2_cut_after_key.avi", "-c:v mpeg4 -vtag XVID -bf 2 -g 20", 140},
    };
    constexpr int FRAMES = 300;
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string whole = folder.file(std::string("whole_") + c.name);
        ASSERT_TRUE(ffmpeg(source("160x96", FRAMES) + " -pix_fmt yuv420p " + c.codec + " " + quoted(whole)));
        const std::vector<uint8_t> frames = source_frames(folder, "160x96", FRAMES);
        const std::vector<uint8_t> bytes = read_bytes(whole);
        size_t cut = bytes.size() * 38 / 100;
        if (c.key_before_cut >= 0) {
            const std::vector<IndexedChunk> chunks = indexed_chunks(bytes);
            size_t key = static_cast<size_t>(c.key_before_cut);
            while (key + 1 < chunks.size() && !chunks[key].key) ++key;
            ASSERT_LT(key + 1, chunks.size());
            cut = chunks[key + 1].at + 8 + chunks[key + 1].size / 2;
        }
        const std::string path = folder.file(std::string("cut_") + c.name);
        write_bytes(path, {bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(cut)});
        const std::vector<SeekOrder> orders = seek_orders_named(
            FRAMES,
            {"in order", "backwards from the end", "at random", "the last frame, the first, the last again"});
        uint32_t first_length = 0;
        for (const SeekOrder& order : orders) {
            SCOPED_TRACE(order.name);
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            // As a player asks: never past the length it is told.
            for (const uint32_t k : order.frames)
                if (k < clip.length) avi_clip_get_frame(&clip, k);
            const uint32_t length = clip.length;
            if (first_length == 0) first_length = length;
            EXPECT_EQ(length, first_length) << "another length than in order";
            EXPECT_GT(length, uint32_t{FRAMES / 5});
            EXPECT_LT(length, uint32_t{FRAMES / 2});
            std::vector<uint32_t> loop = in_order(length);
            for (uint32_t k = length; k > 0; --k) loop.push_back(k - 1);
            SCOPED_TRACE("a length of " + std::to_string(length));
            wrong_indices(clip, loop, frames, nullptr, clip.width, clip.height, 4, 4);
            EXPECT_EQ(clip.length, length) << "the length told changed as the clip played";
            avi_clip_close(&clip);
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClipFfmpeg, AFetchAfterAJumpToADamagedMjpegFrameGivesItsPicture) {
    // A camera's clip, MJPEG with PCM sound, cut inside a frame or with a frame that does not
    // decode: a fetch of the damaged frame or past it gives no picture and tells the damage;
    // the next fetch of any frame inside the length gives its picture at once. The jump went to
    // the chunk the cut left short, as to a key frame, and the reading that met the cut there
    // before any picture went on for the next fetch, which it had passed, and gave none.
    TempFolder folder;
    const std::string whole = folder.file("camera.avi");
    ASSERT_TRUE(ffmpeg("-f lavfi -i sine=frequency=440:sample_rate=22050:duration=9.6 " +
                       source("160x96", 240) + " -map 1:v -map 0:a -c:v mjpeg -q:v 3 -c:a pcm_s16le -ac 1 " +
                       quoted(whole)));
    const std::vector<uint8_t> ref = reference(folder, whole, "-an -fps_mode passthrough");
    ASSERT_EQ(ref.size(), 240u * 160 * 96 * 4);
    const std::vector<uint8_t> bytes = read_bytes(whole);
    const std::vector<IndexedChunk> chunks = indexed_chunks(bytes);
    ASSERT_EQ(chunks.size(), 240u);
    // Frame 162's chunk without its picture.
    std::vector<uint8_t> garbled = bytes;
    std::memset(&garbled[chunks[162].at + 8], 0, chunks[162].size);
    const std::ptrdiff_t cut = static_cast<std::ptrdiff_t>(bytes.size() * 67 / 100);
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        uint32_t jump;
    } clips[] = {{"cut.avi", {bytes.begin(), bytes.begin() + cut}, 239}, {"garbled.avi", garbled, 162}};
    for (const auto& c : clips) {
        SCOPED_TRACE(c.name);
        const std::string path = folder.file(c.name);
        write_bytes(path, c.bytes);
        uint32_t length = 0;
        for (const uint32_t k : {0u, 1u, 80u, 150u, 159u}) {
            SCOPED_TRACE("frame " + std::to_string(c.jump) + ", then frame " + std::to_string(k));
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            EXPECT_EQ(avi_clip_get_frame(&clip, c.jump), nullptr);
            if (length == 0) length = clip.length;
            EXPECT_EQ(clip.length, length);
            ASSERT_GT(clip.length, 150u);
            ASSERT_LE(clip.length, 162u);
            const uint32_t frame = std::min(k, clip.length - 1);
            const uint8_t* bitmap = avi_clip_get_frame(&clip, frame);
            if (!bitmap)
                ADD_FAILURE() << "no picture for frame " << frame;
            else
                EXPECT_EQ(picture_fault(bitmap, ref, frame, clip.width, clip.height, 240), "");
            avi_clip_close(&clip);
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

namespace {

// `ffmpeg` with the arguments, its AVI written to a pipe and from there to `path`: the muxer
// cannot go back to write its counts, so the stream header counts 1073741824 frames (FFmpeg's
// mark for unknown), the main header 0, and there is no index.
bool ffmpeg_to_pipe(const std::string& args, const std::string& path) {
    return std::system(
               ("ffmpeg -nostdin -v error " + args + " -f avi - 2>/dev/null > " + quoted(path)).c_str()) == 0;
}

// `ffmpeg` with the arguments writing `path` at four times the input's rate, killed once the file
// holds `bytes`: a recording ended by SIGKILL. False when FFmpeg ended before that or the file did
// not grow to it within 20 s.
bool killed_recording(const std::string& args, const std::string& path, size_t bytes) {
    const std::string script = "ffmpeg -nostdin -v error -y -readrate 4 " + args + " " + quoted(path) +
                               " >/dev/null 2>&1 & pid=$!; for i in $(seq 400); do "
                               "[ $(stat -c %s " +
                               quoted(path) + " 2>/dev/null || echo 0) -ge " + std::to_string(bytes) +
                               " ] && kill -9 $pid && wait $pid; "
                               "kill -0 $pid 2>/dev/null || exit 0; sleep 0.05; done; kill -9 $pid; exit 1";
    return std::system(("sh -c " + quoted(script) + " >/dev/null 2>&1").c_str()) == 0 &&
           read_bytes(path).size() >= bytes && index_chunk(read_bytes(path)) == std::string::npos;
}

// The movi list's video chunks that the file holds whole, in its order, and where the chunk
// that the file's end cuts short starts (npos: none is).
std::vector<IndexedChunk> whole_video_chunks(const std::vector<uint8_t>& bytes, size_t* cut) {
    const char movi[] = "movi";
    size_t at =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), movi, movi + 4) - bytes.begin()) + 4;
    std::vector<IndexedChunk> chunks;
    *cut = std::string::npos;
    while (at + 8 <= bytes.size()) {
        uint32_t size = 0;
        std::memcpy(&size, &bytes[at + 4], 4);
        if (at + 8 + size > bytes.size()) {
            *cut = at;
            break;
        }
        if (bytes[at + 2] == 'd' && (bytes[at + 3] == 'c' || bytes[at + 3] == 'b'))
            chunks.push_back({0, at, size, false});
        at += 8 + size + (size & 1);
    }
    if (*cut == std::string::npos && at < bytes.size()) *cut = at;
    return chunks;
}

// The file's bytes with the stream header's length and the main header's frame count set to
// `frames`.
std::vector<uint8_t> with_counts(std::vector<uint8_t> bytes, uint32_t frames) {
    for (const char* tag : {"strh", "avih"}) {
        const size_t at =
            static_cast<size_t>(std::search(bytes.begin(), bytes.end(), tag, tag + 4) - bytes.begin());
        if (at + 8 + 36 <= bytes.size()) std::memcpy(&bytes[at + 8 + (tag[0] == 's' ? 32 : 16)], &frames, 4);
    }
    return bytes;
}

// An indexed file's bytes as a writer killed while it wrote its index leaves them: the RIFF's
// and the index's sizes all ones, counts of 0, the index cut `into` its bytes.
std::vector<uint8_t> killed_in_index(std::vector<uint8_t> bytes, size_t into) {
    const size_t index = index_chunk(bytes);
    if (index == std::string::npos || index + 8 + into > bytes.size()) return {};
    const uint32_t unknown = 0xffffffff;
    std::memcpy(&bytes[4], &unknown, 4);
    std::memcpy(&bytes[index + 4], &unknown, 4);
    bytes.resize(index + 8 + into);
    return with_counts(std::move(bytes), 0);
}

uint32_t header_length(const std::vector<uint8_t>& bytes) {
    const char strh[] = "strh";
    const size_t at =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), strh, strh + 4) - bytes.begin());
    uint32_t length = 0;
    if (at + 8 + 36 <= bytes.size()) std::memcpy(&length, &bytes[at + 8 + 32], 4);
    return length;
}

}  // namespace

TEST(AviClipFfmpeg, ARecordingWithoutItsCountsPlaysTheFramesFoundInIt) {
    // FFmpeg's AVI written to a pipe (no index, a stream length of 1073741824), that file with
    // its counts zeroed and cut inside a chunk as a kill leaves it, and a recording killed
    // while FFmpeg wrote it (no index, counts of 0, its last chunk cut short), and those files
    // with counts past the frames they hold (a file cut short), and a file killed while FFmpeg
    // wrote its index (the RIFF's and the index's sizes all ones, counts of 0, the index cut,
    // whose entries the demuxer reads on as chunks): each plays the frames found in it, each
    // counted once, with one line that its header's count was not used. Every picture is
    // its source frame and FFmpeg's, in order, backwards and at random, up to the frames FFmpeg
    // decodes from the file's whole chunks.
    TempFolder folder;
    const char* size = "160x96";
    constexpr int FRAMES = 600;
    const std::vector<uint8_t> frames = source_frames(folder, size, FRAMES);
    ASSERT_EQ(frames.size(), size_t{FRAMES} * 160 * 96 * 4);
    const struct {
        const char* name;
        const char* codec;
        const char* sound;  // the codec of a sound track beside it (null: none)
        size_t killed_at;   // the killed recording's bytes
    } codecs[] = {
        {"x264_mp3", "-c:v libx264 -g 30", "libmp3lame", 100000},
        {"x264_zerolatency", "-c:v libx264 -tune zerolatency -g 30", nullptr, 80000},
        {"mpeg4_bf2", "-c:v mpeg4 -bf 2 -g 25", nullptr, 150000},
        {"mjpeg_pcm", "-c:v mjpeg -q:v 4", "pcm_s16le", 400000},
    };
    // The test picture, `frames` long, and a tone beside it.
    auto input = [&](const char* sound, int frames) {
        if (!sound) return source(size, frames);
        return "-f lavfi -i sine=frequency=440:sample_rate=22050:duration=" + std::to_string(frames / 25) +
               " " + source(size, frames) + " -map 1:v -map 0:a -c:a " + sound + " -ac 1";
    };
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        const std::string piped = folder.file(std::string("piped_") + c.name + ".avi");
        ASSERT_TRUE(ffmpeg_to_pipe(input(c.sound, 200) + " -pix_fmt yuv420p " + c.codec, piped));
        const std::vector<uint8_t> piped_bytes = read_bytes(piped);
        ASSERT_EQ(index_chunk(piped_bytes), std::string::npos);
        ASSERT_EQ(header_length(piped_bytes), 1u << 30);
        size_t piped_cut = 0;
        const std::vector<IndexedChunk> piped_chunks = whole_video_chunks(piped_bytes, &piped_cut);
        ASSERT_EQ(piped_chunks.size(), 200u);
        // Killed after some 130 frames: FFmpeg wrote its header before it had any.
        const std::string killed = folder.file(std::string("killed_") + c.name + ".avi");
        ASSERT_TRUE(
            killed_recording(input(c.sound, FRAMES) + " -pix_fmt yuv420p " + c.codec, killed, c.killed_at))
            << "FFmpeg ended before it was killed";
        const IndexedChunk& middle = piped_chunks[120];
        const std::vector<uint8_t> cut_bytes(
            piped_bytes.begin(),
            piped_bytes.begin() + static_cast<std::ptrdiff_t>(middle.at + 8 + middle.size / 2));
        const std::vector<uint8_t> killed_bytes = read_bytes(killed);
        const std::string indexed = folder.file(std::string("indexed_") + c.name + ".avi");
        ASSERT_TRUE(ffmpeg(input(c.sound, 200) + " -pix_fmt yuv420p " + c.codec + " " + quoted(indexed)));
        const std::vector<uint8_t> indexed_bytes = read_bytes(indexed);
        const size_t index_bytes = indexed_bytes.size() - index_chunk(indexed_bytes) - 8;
        // The same bytes with counts of 0 and with counts past what the file holds (the source's
        // length, as a file cut short keeps them) play the same frames.
        const struct {
            std::string name;
            std::vector<uint8_t> bytes;
            const char* same_as = nullptr;
        } clips[] = {
            {"piped", piped_bytes},
            {"zeroed_cut", with_counts(cut_bytes, 0)},
            {"counted_cut", with_counts(cut_bytes, 200), "zeroed_cut"},
            // Cut between two chunks: only the count tells that frames are missing.
            {"counted_between",
             with_counts({piped_bytes.begin(), piped_bytes.begin() + static_cast<std::ptrdiff_t>(middle.at)},
                         200)},
            {"killed", killed_bytes},
            {"killed_counted", with_counts(killed_bytes, FRAMES), "killed"},
            {"killed_in_index", killed_in_index(indexed_bytes, index_bytes / 32 * 16)},
            {"killed_in_index_entry", killed_in_index(indexed_bytes, index_bytes / 48 * 16 + 7),
             "killed_in_index"},
        };
        std::map<std::string, uint32_t> lengths;
        for (const auto& clip_case : clips) {
            SCOPED_TRACE(clip_case.name);
            const std::string path = folder.file(clip_case.name + "_" + c.name + ".avi");
            write_bytes(path, clip_case.bytes);
            // FFmpeg's pictures of the file's whole chunks, each the source frame it is nearest:
            // the clip's frames are those of the leading ones that are their own source frame.
            size_t cut = 0;
            const std::vector<IndexedChunk> chunks = whole_video_chunks(clip_case.bytes, &cut);
            ASSERT_GT(chunks.size(), 60u);
            const std::string whole = folder.file("whole_" + clip_case.name + "_" + c.name + ".avi");
            write_bytes(whole, {clip_case.bytes.begin(),
                                clip_case.bytes.begin() +
                                    static_cast<std::ptrdiff_t>(std::min(cut, clip_case.bytes.size()))});
            const std::vector<uint8_t> ffmpegs = reference(folder, whole, "-an -fps_mode passthrough");
            const uint32_t decoded = leading_own_frames(ffmpegs, frames, 160, 96);
            ASSERT_GT(decoded + 4, chunks.size()) << "FFmpeg decodes " << decoded << " of " << chunks.size();
            const std::string mark = "test: " + path;
            log_line(mark.c_str());
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            const std::vector<std::string> told = lines_since(mark, "header counts");
            ASSERT_EQ(told.size(), 1u);
            EXPECT_NE(told[0].find("its header counts " + std::to_string(header_length(clip_case.bytes)) +
                                   " frames; the " + std::to_string(clip.length) + " frames found"),
                      std::string::npos)
                << told[0];
            EXPECT_LE(clip.length, chunks.size());
            lengths[clip_case.name] = clip.length;
            if (clip_case.same_as) {
                EXPECT_EQ(clip.length, lengths[clip_case.same_as])
                    << "another length than " << clip_case.same_as;
            }
            avi_clip_close(&clip);
            // Played in order as a player asks, never past the length it is told, the clip
            // plays the frames FFmpeg decodes; each order then gives every index below that
            // its source frame, FFmpeg's picture.
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            std::vector<uint32_t> played;
            for (uint32_t k = 0; k < clip.length; ++k)
                if (avi_clip_get_frame(&clip, k)) played.push_back(k);
            EXPECT_EQ(clip.length, decoded) << "the clip plays other frames than FFmpeg decodes";
            EXPECT_EQ(played, in_order(clip.length));
            avi_clip_close(&clip);
            for (const SeekOrder& order :
                 seek_orders_named(decoded, {"in order", "backwards from the end", "at random", "scratching",
                                             "the last frame, the first, the last again"})) {
                SCOPED_TRACE(order.name);
                ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
                EXPECT_EQ(wrong_indices(clip, order.frames, frames, &ffmpegs, 160, 96, 6, 4), 0)
                    << "indices wrong";
                avi_clip_close(&clip);
            }
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

namespace {

// The movi list's chunk that follows the one at `at` (of `size` bytes), npos when the file ends first.
size_t next_chunk(const std::vector<uint8_t>& bytes, size_t at, uint32_t size) {
    const size_t next = at + 8 + size + (size & 1);
    return next + 8 <= bytes.size() ? next : std::string::npos;
}

}  // namespace

TEST(AviClipFfmpeg, AClipCutAfterAnyChunkOfItsLastGroupsShowsTheSourceFrameOfEachIndexItTells) {
    // FFmpeg's AVI written to a pipe (a count of 1073741824, no index), with a sound beside it,
    // cut after each video chunk of its last two groups: the file ends there, inside the next
    // video chunk, or inside the sound chunk after it; with the pipe's count, a count of 0 (a
    // killed recording) or the whole clip's (a download stopped). Where B-frames are lost with
    // the end, the pictures the file stores before them that show after them have lost what
    // shows before them: the length told at the open is the number of leading pictures of
    // FFmpeg's decode of the whole chunks that are their own source frame, whatever the header
    // says and however the file ends, and it holds in order, backwards and at random, every
    // index giving its source frame.
    TempFolder folder;
    const char* size = "96x64";
    constexpr int FRAMES = 40;
    constexpr uint32_t W = 96, H = 64;
    const std::vector<uint8_t> frames = source_frames(folder, size, FRAMES);
    ASSERT_EQ(frames.size(), size_t{FRAMES} * W * H * 4);
    const struct {
        const char* name;
        const char* codec;
    } codecs[] = {
        {"x264", "-c:v libx264 -g 12"},
        {"x264_open_gop", "-c:v libx264 -x264-params open-gop=1:keyint=12:min-keyint=12:scenecut=0"},
        {"mpeg4_bf2", "-c:v mpeg4 -bf 2 -g 12"},
        {"mpeg4", "-c:v mpeg4 -g 12"},
        {"xvid_bf2", "-c:v libxvid -bf 2 -g 12"},
        {"mpeg2_bf2", "-c:v mpeg2video -bf 2 -g 12"},
    };
    const struct {
        const char* name;
        uint32_t count;  // 1: the pipe's own
    } headers[] = {{"piped", 1}, {"zero", 0}, {"whole", FRAMES}};
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        const std::string piped = folder.file(std::string("piped_") + c.name + ".avi");
        ASSERT_TRUE(ffmpeg_to_pipe("-f lavfi -i sine=frequency=440:sample_rate=44100:duration=2 " +
                                       source(size, FRAMES) + " -map 1:v -map 0:a -c:a pcm_s16le -ac 1 " +
                                       "-pix_fmt yuv420p " + c.codec,
                                   piped));
        const std::vector<uint8_t> bytes = read_bytes(piped);
        size_t cut = 0;
        const std::vector<IndexedChunk> chunks = whole_video_chunks(bytes, &cut);
        ASSERT_EQ(chunks.size(), size_t{FRAMES});
        for (size_t k = FRAMES - 24; k < chunks.size(); ++k) {
            SCOPED_TRACE("cut after video chunk " + std::to_string(k));
            const size_t end = chunks[k].at + 8 + chunks[k].size + (chunks[k].size & 1);
            const std::vector<uint8_t> prefix(bytes.begin(),
                                              bytes.begin() + static_cast<std::ptrdiff_t>(end));
            const std::string whole = folder.file("whole.avi");
            write_bytes(whole, prefix);
            const std::vector<uint8_t> ffmpegs = reference(folder, whole, "-an -fps_mode passthrough");
            const uint32_t decoded = leading_own_frames(ffmpegs, frames, W, H);
            ASSERT_GT(decoded, k / 2);
            // The ends: between two chunks, inside the next video chunk, inside the sound chunk after.
            std::vector<std::pair<std::string, size_t>> ends = {{"between two chunks", end}};
            if (k + 1 < chunks.size())
                ends.push_back(
                    {"inside the next video chunk", chunks[k + 1].at + 8 + chunks[k + 1].size / 2});
            const size_t after = next_chunk(bytes, chunks[k].at, chunks[k].size);
            if (after != std::string::npos && bytes[after + 2] == 'w' && bytes[after + 3] == 'b') {
                uint32_t sound = 0;
                std::memcpy(&sound, &bytes[after + 4], 4);
                ends.push_back({"inside the sound chunk after it", after + 8 + sound / 2});
            }
            for (size_t e = 0; e < ends.size(); ++e) {
                SCOPED_TRACE(ends[e].first);
                const std::vector<uint8_t> ended(bytes.begin(),
                                                 bytes.begin() + static_cast<std::ptrdiff_t>(ends[e].second));
                // Every header tells the same length; one of them, in turn, is played in each order.
                for (size_t hs = 0; hs < std::size(headers); ++hs) {
                    SCOPED_TRACE(headers[hs].name);
                    // Every video chunk there and counted: the file is whole.
                    if (headers[hs].count == FRAMES && k + 1 == chunks.size()) continue;
                    const std::string path = folder.file("clip.avi");
                    write_bytes(path, headers[hs].count == 1 ? ended : with_counts(ended, headers[hs].count));
                    AviClip clip;
                    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
                    EXPECT_EQ(clip.length, decoded) << "the length told at the open";
                    avi_clip_close(&clip);
                    if (hs != (k + e) % std::size(headers)) continue;
                    for (const SeekOrder& order :
                         seek_orders_named(decoded, {"in order", "backwards from the end", "at random"})) {
                        SCOPED_TRACE(order.name);
                        ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
                        wrong_indices(clip, order.frames, frames, nullptr, W, H, 6, 3);
                        EXPECT_EQ(clip.length, decoded) << "the length after the play";
                        avi_clip_close(&clip);
                    }
                }
            }
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}

namespace {

void put_le(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int size) {
    for (int i = 0; i < size; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

void add_le(std::vector<uint8_t>& bytes, uint64_t value, int size) {
    bytes.resize(bytes.size() + size);
    put_le(bytes, bytes.size() - size, value, size);
}

void add_tag(std::vector<uint8_t>& bytes, const char* tag) {
    bytes.insert(bytes.end(), tag, tag + 4);
}

// FFmpeg's indexed clip of one video stream in RIFF parts, as an OpenDML writer makes them past
// 1 GiB: its video chunks in turn in the movi list of the first part and of AVIX parts after it
// (`parts`: the chunks of each), the first part's listed in its idx1; the first `listed` parts
// each listed in a standard index at its movi list's end, which the super index in the stream's
// header list (in FFmpeg's room for it) names; a last part without one as a writer killed in
// it leaves it, its sizes all ones. The header counts `count` frames.
std::vector<uint8_t> in_riff_parts(const std::vector<uint8_t>& bytes, const std::vector<size_t>& parts,
                                   size_t listed, uint32_t count) {
    const std::vector<IndexedChunk> chunks = indexed_chunks(bytes);
    const char movi[] = "movi";
    const size_t list_at =
        static_cast<size_t>(std::search(bytes.begin(), bytes.end(), movi, movi + 4) - bytes.begin()) - 8;
    const char strf[] = "strf", junk[] = "JUNK";
    const size_t room = static_cast<size_t>(
        std::search(std::search(bytes.begin(), bytes.end(), strf, strf + 4), bytes.end(), junk, junk + 4) -
        bytes.begin());
    std::vector<uint8_t> out(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(list_at));
    std::vector<std::pair<size_t, size_t>> standard;  // each standard index: where, its bytes
    size_t next = 0;
    for (size_t p = 0; p < parts.size(); ++p) {
        const size_t riff = p == 0 ? 0 : out.size();
        if (p > 0) {
            add_tag(out, "RIFF");
            add_le(out, 0, 4);
            add_tag(out, "AVIX");
        }
        const size_t list = out.size();
        add_tag(out, "LIST");
        add_le(out, 0, 4);
        add_tag(out, "movi");
        std::vector<size_t> at;
        for (size_t i = 0; i < parts[p]; ++i, ++next) {
            const IndexedChunk& c = chunks[next];
            at.push_back(out.size());
            out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(c.at),
                       bytes.begin() + static_cast<std::ptrdiff_t>(c.at + 8 + c.size + (c.size & 1)));
        }
        if (p < listed) {
            const size_t ix = out.size();
            add_tag(out, "ix00");
            add_le(out, 24 + 8 * parts[p], 4);
            add_le(out, 2, 2);
            add_le(out, 0, 1);
            add_le(out, 1, 1);  // an index of chunks
            add_le(out, parts[p], 4);
            add_tag(out, "00dc");
            add_le(out, 0, 8);  // offsets from the file's start
            add_le(out, 0, 4);
            for (size_t i = 0; i < parts[p]; ++i) {
                const IndexedChunk& c = chunks[next - parts[p] + i];
                add_le(out, at[i] + 8, 4);
                add_le(out, c.size | (c.key ? 0u : 0x80000000u), 4);
            }
            standard.emplace_back(ix, out.size() - ix);
        }
        const bool killed = p + 1 == parts.size() && p >= listed;
        put_le(out, list + 4, killed ? 0xffffffff : out.size() - list - 8, 4);
        if (p == 0) {
            add_tag(out, "idx1");
            add_le(out, 16 * parts[0], 4);
            for (size_t i = 0; i < parts[0]; ++i) {
                add_tag(out, "00dc");
                add_le(out, chunks[i].key ? 0x10 : 0, 4);
                add_le(out, at[i] - (list + 8), 4);
                add_le(out, chunks[i].size, 4);
            }
        }
        put_le(out, riff + 4, killed ? 0xffffffff : out.size() - riff - 8, 4);
    }
    if (listed > 0) {
        std::memcpy(&out[room], "indx", 4);
        put_le(out, room + 8, 4, 2);
        put_le(out, room + 10, 0, 2);  // an index of indexes
        put_le(out, room + 12, standard.size(), 4);
        std::memcpy(&out[room + 16], "00dc", 4);
        for (size_t i = 0; i < standard.size(); ++i) {
            put_le(out, room + 32 + 16 * i, standard[i].first, 8);
            put_le(out, room + 40 + 16 * i, standard[i].second, 4);
            put_le(out, room + 44 + 16 * i, parts[i], 4);
        }
    }
    return with_counts(std::move(out), count);
}

}  // namespace

TEST(AviClipFfmpeg, ARecordingInRiffPartsPlaysTheFramesOfEveryPart) {
    // Past 1 GiB FFmpeg's recording goes on in AVIX parts, each listed in an index of its own
    // once it ends; killed in one, the header counts the first part's frames. The parts after
    // the first are found through their index where they have one, else read through, and
    // their frames play, with one line that the header's count was not used; a whole file of
    // indexed parts plays through its index, read through nowhere. Every picture is its source
    // frame and FFmpeg's, in order, backwards and at random; the length told at the open holds.
    TempFolder folder;
    const char* size = "96x64";
    constexpr int FRAMES = 39;
    constexpr uint32_t W = 96, H = 64;
    const std::vector<uint8_t> frames = source_frames(folder, size, FRAMES);
    const struct {
        const char* name;
        const char* codec;
    } codecs[] = {{"mjpeg", "-c:v mjpeg -q:v 4"}, {"mpeg4_bf2", "-c:v mpeg4 -bf 2 -g 12"}};
    const struct {
        const char* name;
        std::vector<size_t> parts;
        size_t listed;        // parts with an index of their own
        uint32_t count;       // the header's
        size_t cut_last = 0;  // bytes the file's end cuts off its last chunk
    } cases[] = {
        {"an indexed first part, an unindexed AVIX part", {24, 15}, 0, 24},
        {"that part cut inside its last chunk", {24, 15}, 0, 24, 100},
        {"two indexed parts, an unindexed one", {16, 12, 11}, 2, 16},
        {"the same, counting all", {16, 12, 11}, 2, FRAMES},
        {"three indexed parts", {16, 12, 11}, 3, FRAMES},
    };
    for (const auto& c : codecs) {
        SCOPED_TRACE(c.name);
        const std::string made = folder.file(std::string(c.name) + ".avi");
        ASSERT_TRUE(ffmpeg(source(size, FRAMES) + " -pix_fmt yuv420p " + c.codec + " " + quoted(made)));
        const std::vector<uint8_t> bytes = read_bytes(made);
        ASSERT_EQ(indexed_chunks(bytes).size(), size_t{FRAMES});
        for (const auto& p : cases) {
            SCOPED_TRACE(p.name);
            std::vector<uint8_t> parted = in_riff_parts(bytes, p.parts, p.listed, p.count);
            parted.resize(parted.size() - p.cut_last);
            const std::string path = folder.file("parts.avi");
            write_bytes(path, parted);
            const std::vector<uint8_t> ffmpegs = reference(folder, path, "-fps_mode passthrough");
            const uint32_t decoded = leading_own_frames(ffmpegs, frames, W, H);
            ASSERT_GE(decoded + 4, uint32_t(FRAMES) - (p.cut_last ? 1 : 0)) << "FFmpeg decodes " << decoded;
            const std::string mark = "test: " + path + " " + c.name + " " + p.name;
            log_line(mark.c_str());
            const int64_t surveyed = video_survey_chunks();
            AviClip clip;
            ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
            EXPECT_EQ(clip.length, decoded);
            const std::vector<std::string> told = lines_since(mark, "header counts");
            if (clip.length == p.count) {
                EXPECT_TRUE(told.empty()) << told[0];
            } else {
                ASSERT_EQ(told.size(), 1u);
                EXPECT_NE(told[0].find("its header counts " + std::to_string(p.count) + " frames; the " +
                                       std::to_string(decoded) + " frames found"),
                          std::string::npos)
                    << told[0];
            }
            if (p.listed == p.parts.size()) {
                EXPECT_EQ(video_survey_chunks(), surveyed) << "read through";
            }
            avi_clip_close(&clip);
            for (const SeekOrder& order :
                 seek_orders_named(decoded, {"in order", "backwards from the end", "at random"})) {
                SCOPED_TRACE(order.name);
                ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
                wrong_indices(clip, order.frames, frames, &ffmpegs, W, H, 6, 3);
                EXPECT_EQ(clip.length, decoded) << "the length after the play";
                avi_clip_close(&clip);
            }
        }
    }
    EXPECT_EQ(video_open_handles(), 0);
}
