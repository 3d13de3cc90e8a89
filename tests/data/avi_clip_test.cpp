// AVI clip reading: the description an open fills, every failure step with its log line and
// nothing left open, and frames decoded to the number they show in any order.
#include "data/avi_clip.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "core/log.h"
#include "platform/video_file.h"
#include "tests/data/datapack_fixture.h"
#include "tools-host/aviclipwriter.h"

namespace {

std::string generated(const char* name) { return std::string(VELMORA_BINARY_DIR) + "/generated/dat/aviplay/" + name; }

// The number the bars of frame `frame` show, read from the bitmap's top picture row (its
// last stored row); -2 when no frame came, -3 when the header is not the promised one.
int32_t number_of(AviClip& clip, uint32_t frame, int field = 0) {
    const uint8_t* bitmap = avi_clip_get_frame(&clip, frame);
    if (!bitmap) return -2;
    uint32_t size, bits = 0;
    int32_t w, h;
    // The fields are copied out with memcpy because a byte pointer promises no alignment for wider
    // reads. Offsets 0, 4, 8 and 14 are the size, width, height and bit count of a
    // BITMAPINFOHEADER; `bits` starts at zero since just two of its four bytes are filled.
    std::memcpy(&size, bitmap, 4);
    std::memcpy(&w, bitmap + 4, 4);
    std::memcpy(&h, bitmap + 8, 4);
    std::memcpy(&bits, bitmap + 14, 2);
    if (size != 40 || w != clip.width || h != clip.height || bits != 32) return -3;
    const int32_t pitch = 4 * w;
    // Rows are stored bottom-up, so the top picture row is the last one: for 320x240 the pitch is
    // 1280 and the row begins at byte 40 + 239 * 1280 = 305960.
    const uint8_t* top = bitmap + size + static_cast<size_t>(h - 1) * pitch;
    // The negative pitch walks down the picture through memory that runs upwards, and field 1
    // begins one picture row below field 0.
    return aviclip_read_number(top - static_cast<ptrdiff_t>(field) * pitch, w, h, -pitch);
}

std::vector<std::vector<uint8_t>> numbered_rows(int32_t w, int32_t h, uint32_t frames) {
    std::vector<std::vector<uint8_t>> chunks;
    // Each picture shows its own index counted from 0, whatever start number the format gives the
    // stream.
    for (uint32_t i = 0; i < frames; ++i) chunks.push_back(aviclip_rows_chunk(aviclip_numbered_picture(w, h, i), w, h));
    return chunks;
}

}  // namespace

TEST(AviClip, OpenFillsTheDescriptionOrFailsAtItsStepLeavingNothingOpen) {
    TempFolder folder;
    struct Case {
        const char* name;
        AviClipFormat format;
        uint32_t frames;       // numbered uncompressed frames (garbage chunks for other codecs)
        int result;            // 0, -1, or 1 for "some nonzero library code"
        const char* log;       // the failure's line, null when none
        double fps;
    };
    AviClipFormat ntsc;
    ntsc.rate = 30000;
    ntsc.scale = 1001;
    AviClipFormat audio;
    audio.audio_only = true;
    AviClipFormat unknown;
    unknown.handler = unknown.compression = "VLMX";
    unknown.width = 64;
    unknown.height = 48;
    AviClipFormat wide;
    wide.width = 5000;
    wide.height = 8;
    AviClipFormat endless;
    // One frame above the limit, which is the 2000001 in the log line expected below.
    endless.length = VIDEO_MAX_FRAMES + 1;
    AviClipFormat still;
    still.rate = 0;
    const Case cases[] = {
        {"ntsc.avi", ntsc, 3, 0, nullptr, 30000.0 / 1001.0},
        {"audio.avi", audio, 3, 1, "error AVIFileGetStream", 0},
        {"unknown.avi", unknown, 3, -1, "error AVIStreamGetFrameOpen", 25.0},
        {"wide.avi", wide, 0, 1, "error AVIStreamInfo", 0},
        // A count past the limit is no count: the frames found are the clip.
        {"endless.avi", endless, 2, 0,
         "its header counts 2000001 frames; the 2 frames found in the file are played", 25.0},
        {"still.avi", still, 2, 1, "error AVIStreamInfo", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::vector<uint8_t>> chunks;
        // Garbage chunks stand in wherever no numbered picture can be decoded. A case with 0
        // frames still gets one chunk, since max(1u, 0) is 1.
        if (c.format.audio_only || !c.format.compression.empty() || c.frames == 0)
            chunks.assign(std::max(1u, c.frames), std::vector<uint8_t>(400, 0x5a));
        else
            chunks = numbered_rows(c.format.width, c.format.height, c.frames);
        const std::string path = folder.file(c.name);
        ASSERT_TRUE(aviclip_write(path, c.format, chunks));
        AviClip clip;
        // A nonzero fill makes the later checks for 0 and null prove that the open wrote those
        // fields itself. Filling it bytewise requires AviClip to stay a plain record.
        std::memset(&clip, 0x77, sizeof clip);
        const int result = avi_clip_open(path.c_str(), &clip);
        if (c.result == 1) {
            EXPECT_GT(result, 0);
        } else {
            EXPECT_EQ(result, c.result);
        }
        if (c.log) {
            EXPECT_TRUE(log_contains(c.log, 4));
        }
        EXPECT_EQ(clip.opened, c.result == 0 ? 1 : 0);
        EXPECT_EQ(clip.text[0], 0);
        EXPECT_EQ(clip.position, 0);
        // This covers 0 and -1: a clip whose decoder could not be opened still reports its rate,
        // size and length. After a positive code these fields are not checked.
        if (c.result <= 0) {  // the description was read
            EXPECT_EQ(clip.fps, c.fps);
            EXPECT_EQ(clip.width, c.format.width);
            EXPECT_EQ(clip.height, c.format.height);
            // For endless.avi this is 2, the frames really written, and not the header's count.
            EXPECT_EQ(clip.length, c.frames);
        }
        // Checked before the close below, so a failing open has to release by itself what it had
        // already acquired.
        if (c.result != 0) {
            EXPECT_EQ(video_open_handles(), 0);
            EXPECT_EQ(clip.file, nullptr);
            EXPECT_EQ(clip.stream, nullptr);
            EXPECT_EQ(clip.decoder, nullptr);
        }
        // Closing also runs on records whose open failed and must be harmless there.
        avi_clip_close(&clip);
        EXPECT_EQ(video_open_handles(), 0);
    }
    char printed[32];
    std::snprintf(printed, sizeof printed, "%.16g", 30000.0 / 1001.0);
    EXPECT_STREQ(printed, "29.97002997002997");
}

TEST(AviClip, FilesThatAreNotAviOrMissingFailAtTheFile) {
    TempFolder folder;
    // The text begins with the RIFF tag, so matching the first four bytes alone is not enough to
    // accept a file.
    write_bytes(folder.file("text.avi"), bytes_of("RIFF this is not a clip at all"));
    write_bytes(folder.file("empty.avi"), {});
    const std::string names[] = {folder.file("text.avi"), folder.file("empty.avi"), folder.file("missing.avi"),
                                 folder.path().string(), generated("sound.wav"), ""};
    for (const std::string& path : names) {
        SCOPED_TRACE(path);
        // Left uninitialised, so even a failure at the very first step has to set `opened`.
        AviClip clip;
        EXPECT_GT(avi_clip_open(path.c_str(), &clip), 0);
        EXPECT_TRUE(log_contains("error AVIFileOpen", 2));
        EXPECT_EQ(clip.opened, 0);
        EXPECT_EQ(video_open_handles(), 0);
    }
}

TEST(AviClip, StartTenDeliversTheFirstFrameForIndexZeroAndNothingOutsideTheStream) {
    TempFolder folder;
    AviClipFormat format;
    format.width = 64;
    format.height = 48;
    format.start = 10;
    const std::string path = folder.file("start10.avi");
    ASSERT_TRUE(aviclip_write(path, format, numbered_rows(64, 48, 5)));
    AviClip clip;
    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
    EXPECT_EQ(clip.start, 10u);
    EXPECT_EQ(clip.length, 5u);
    // With start 10 and length 5 the valid numbers are 10 to 14, and 12 shows 12 - 10 = 2. 9 and
    // 15 lie just outside. The final 11 checks that refused requests leave the clip able to
    // decode.
    const struct {
        uint32_t frame;
        int32_t shows;
    } cases[] = {{10, 0}, {14, 4}, {12, 2}, {9, -2}, {15, -2}, {0, -2}, {11, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.frame);
        EXPECT_EQ(number_of(clip, c.frame), c.shows);
    }
    avi_clip_close(&clip);
}

TEST(AviClip, ClosingTwiceReleasesOnceAndAClosedRecordDecodesNothing) {
    AviClip clip;
    ASSERT_EQ(avi_clip_open(generated("clip320.avi").c_str(), &clip), 0);
    // Three handles match the record's file, stream and decoder pointers.
    EXPECT_EQ(video_open_handles(), 3);
    avi_clip_close(&clip);
    EXPECT_EQ(clip.opened, 0);
    EXPECT_EQ(video_open_handles(), 0);
    avi_clip_close(&clip);
    EXPECT_EQ(video_open_handles(), 0);
    EXPECT_EQ(avi_clip_get_frame(&clip, 0), nullptr);
}

TEST(AviClip, EveryGeneratedFrameDecodesToItsNumberForwardBackwardAndAtRandom) {
    TempFolder folder;
    const std::string unindexed = folder.file("unindexed.avi");
    AviClipFormat format;
    format.width = 160;
    format.height = 120;
    format.index = false;
    ASSERT_TRUE(aviclip_write(unindexed, format, numbered_rows(160, 120, 20)));
    struct Case {
        std::string path;
        int32_t width, height;
        uint32_t length;
    };
    const Case cases[] = {
        {generated("clip320.avi"), 320, 240, 50},   {generated("clip640.avi"), 640, 480, 50},
        {generated("clip1280.avi"), 1280, 720, 40}, {generated("clip1920.avi"), 1920, 800, 30},
        {unindexed, 160, 120, 20},
    };
    // A fixed seed makes a failing order repeatable. The raw generator output with a modulo is the
    // same with every standard library, which a distribution object would not guarantee.
    std::mt19937 random(1234);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        AviClip clip;
        ASSERT_EQ(avi_clip_open(c.path.c_str(), &clip), 0);
        EXPECT_EQ(clip.width, c.width);
        EXPECT_EQ(clip.height, c.height);
        // Stops here on a mismatch, because the requests below are built from the expected length.
        ASSERT_EQ(clip.length, c.length);
        std::vector<uint32_t> order;
        for (uint32_t i = 0; i < c.length; ++i) order.push_back(i);
        // Testing before decrementing lets the unsigned index reach 0 without wrapping. For 50
        // frames this gives 49 down to 0, so frame 49 is asked for twice in a row at the turn.
        for (uint32_t i = c.length; i-- > 0;) order.push_back(i);
        for (uint32_t i = 0; i < 2 * c.length; ++i) order.push_back(random() % c.length);
        for (uint32_t i : order) {
            // The position counts from 0 while the frame request uses the stream's own numbering,
            // hence the added start.
            clip.position = static_cast<int32_t>(i);
            ASSERT_EQ(number_of(clip, clip.start + i), static_cast<int32_t>(i)) << "frame " << i;
        }
        avi_clip_close(&clip);
    }
}

TEST(AviClip, TheDeinterlaceClipCarriesTwoFieldsInEveryFrame) {
    AviClip clip;
    ASSERT_EQ(avi_clip_open(generated("fields.avi").c_str(), &clip), 0);
    for (uint32_t i : {0u, 7u, 29u, 3u}) {
        SCOPED_TRACE(i);
        // Frame 7 carries 14 in the field beginning at the top row and 15 in the one beginning a
        // row below.
        EXPECT_EQ(number_of(clip, i, 0), static_cast<int32_t>(2 * i));
        EXPECT_EQ(number_of(clip, i, 1), static_cast<int32_t>(2 * i + 1));
    }
    avi_clip_close(&clip);
}

TEST(AviClip, TheGeneratedOneFrameAndUnknownCodecClipsBehaveAsThePlayerExpects) {
    AviClip clip;
    ASSERT_EQ(avi_clip_open(generated("single.avi").c_str(), &clip), 0);
    EXPECT_EQ(clip.length, 1u);
    avi_clip_close(&clip);
    // The same record is opened again after its close. This failure needs no close of its own: the
    // handle count is already 0 while length and width stay readable.
    EXPECT_EQ(avi_clip_open(generated("unknown.avi").c_str(), &clip), -1);
    EXPECT_EQ(clip.length, 10u);
    EXPECT_EQ(clip.width, 320);
    EXPECT_EQ(video_open_handles(), 0);
}

TEST(AviClip, ACodecWithKeyFramesEveryTenGivesTheSameBytesInAnyOrderAsInSequence) {
    // MPEG-4 with a key frame every 10 frames (made with FFmpeg's own tool): frames between
    // key frames need the key frame before them decoded first.
    const std::string path = std::string(VELMORA_SOURCE_DIR) + "/tests/data/clips/gop10.avi";
    AviClip clip;
    ASSERT_EQ(avi_clip_open(path.c_str(), &clip), 0);
    ASSERT_EQ(clip.length, 30u);
    // Header plus four bytes a pixel; starting with a size_t keeps the whole product in that
    // width.
    const size_t bytes = 40 + size_t{4} * clip.width * clip.height;
    std::vector<std::vector<uint8_t>> in_sequence;
    for (uint32_t i = 0; i < clip.length; ++i) {
        const uint8_t* b = avi_clip_get_frame(&clip, i);
        ASSERT_NE(b, nullptr) << i;
        // Copied, so the later comparison does not depend on how long a returned bitmap stays
        // valid.
        in_sequence.emplace_back(b, b + bytes);
    }
    // Neighbouring frames must differ, or a decoder that is one frame off could pass the
    // comparison below.
    for (uint32_t i = 1; i < clip.length; ++i) EXPECT_NE(in_sequence[i], in_sequence[i - 1]) << i;
    // The order repeats the last decoded frame, steps backward inside a group (15, 14, 13), and
    // crosses key frames forward (9, 10) and backward (20, 19). Frame 14 after 15, for instance,
    // needs decoding again from key frame 10.
    std::vector<uint32_t> order = {29, 15, 14, 13, 9, 10, 11, 0, 25, 5, 4, 20, 19, 21, 29, 1};
    for (uint32_t i : order) {
        const uint8_t* b = avi_clip_get_frame(&clip, i);
        ASSERT_NE(b, nullptr) << i;
        EXPECT_TRUE(std::equal(b, b + bytes, in_sequence[i].begin())) << "frame " << i;
    }
    avi_clip_close(&clip);
}
