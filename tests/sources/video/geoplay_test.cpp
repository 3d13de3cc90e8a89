// The line-video playlist source: frame indexing, the playlist, the ping-pong tick and the
// resume table, the grid and polyline displays, keys, parameter lines, and a video that the
// clip player's recorder wrote.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "data/datapack.h"
#include "gfx/raster/raster.h"
#include "sources/aviplay/aviplay.h"
#include "sources/video/geoplay.h"
#include "sources/page_builder.h"
#include "tests/sources/aviplay/aviplay_fixture.h"
#include "tests/sources/picture_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Joins byte runs in the order given. The tests build whole videos out of start, cont and
// frame_end pieces this way, so the layout of a file can be read off the call.
Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}
// A start item is ten bytes: two 0xff as the mark, the two end points of the first segment, the
// colour as red, green, blue, and the line byte. Coordinates run from 0 to 255 across the screen
// whatever its size, so x = 100 lands at pixel 320 * 100 / 255 = 125 on a 320 wide screen.
Bytes start(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t r = 200, uint8_t g = 100, uint8_t b = 50,
            uint8_t line = 255) {
    return {0xff, 0xff, x1, y1, x2, y2, r, g, b, line};
}
// A continuation is two bare bytes, the next point of the current polyline. It carries no mark and
// no colour, so it takes its colour from the last start item, even one in an earlier frame.
Bytes cont(uint8_t x, uint8_t y) { return {x, y}; }
// A frame end with an n x m block whose cell i is (blue, green, red) = (i, i / 2, 255 - i) low bytes.
Bytes frame_end(uint8_t n = 30, uint8_t m = 17) {
    // Seven 0xff set a frame end apart from the two of a start item. With n and m the head is nine
    // bytes, and n * m cells of three bytes follow, so the default block takes 9 + 510 * 3 = 1539
    // bytes.
    Bytes out(7, 0xff);
    out.insert(out.end(), {n, m});
    for (int i = 0; i < n * m; ++i)
        out.insert(out.end(), {uint8_t(i), uint8_t(i / 2), uint8_t(255 - i)});
    return out;
}
// Each frame is 22 bytes: a ten-byte start item, the nine-byte head and one cell of three bytes.
// The cell is cell 0, pure red.
Bytes simple_frames(int count) {
    Bytes out;
    for (int f = 0; f < count; ++f) out = cat({out, start(10, 10, 100, 100), frame_end(1, 1)});
    return out;
}

// Runs the indexer on bare bytes with no data pack or playlist. The size is a field of its own, so
// it has to be set along with the bytes.
GeoplayVideo indexed(const Bytes& bytes) {
    GeoplayVideo v;
    v.name = "t.vcv";
    v.bytes = bytes;
    v.size = int32_t(bytes.size());
    geoplay_index_frames(v);
    return v;
}

using Pack = std::vector<std::pair<std::string, Bytes>>;
Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

class Geoplay : public PictureSourceTest {
protected:
    // The loaded videos are global to the source, so they are dropped here or the next test would
    // start with this one's playlist.
    void TearDown() override {
        geoplay_unload();
        PictureSourceTest::TearDown();
    }
    // Opens the pack and loads the playlist; the load-failed flag.
    int load(const Pack& entries) {
        open_pack(entries);
        ModuleCall c;
        geoplay_source(MSG_LOAD, &c);
        return c.load_failed;
    }
    // A playlist of `count` videos v0.vcv.. of `frames` frames each.
    void load_videos(int count, int frames) {
        Pack entries;
        std::string list;
        for (int v = 0; v < count; ++v) {
            list += "v" + std::to_string(v) + ".vcv\n";
            entries.push_back({"geoplay\\v" + std::to_string(v) + ".vcv", simple_frames(frames)});
        }
        entries.push_back({"geoplay\\list.txt", text(list)});
        ASSERT_EQ(load(entries), 0);
    }
    // MSG_DEFAULTS hands back a pointer to the source's own block. The copy returned lets a test
    // change its slot without touching that block.
    GeoplayState fresh() {
        ModuleCall c;
        geoplay_source(MSG_DEFAULTS, &c);
        return *static_cast<GeoplayState*>(c.state_block);
    }
    std::vector<uint32_t> render(const GeoplayState& s, int slot = 0) {
        // The frame starts out in a colour that is not black, so a test that expects no lit pixels
        // also proves that the source overwrote every pixel and did not merely leave the frame
        // alone.
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0x123456u);
        // Rendering works on a copy, so whatever it changes in the state does not reach the caller
        // and one state can be rendered several times.
        GeoplayState copy = s;
        call(geoplay_source, MSG_RENDER, slot, &copy, frame.data());
        return frame;
    }
    uint32_t at(const std::vector<uint32_t>& f, int32_t x, int32_t y) const {
        // The top byte is masked off, so comparisons concern the colour alone.
        return f[size_t(y) * screen_width + x] & 0xffffffu;
    }
    static size_t lit(const std::vector<uint32_t>& f) {
        return size_t(std::count_if(f.begin(), f.end(), [](uint32_t p) { return (p & 0xffffffu) != 0; }));
    }
    // The grid's cell i as a pixel.
    static uint32_t cell(int i) { return uint32_t(uint8_t(255 - i)) << 16 | uint32_t(uint8_t(i / 2)) << 8 | uint8_t(i); }
};

}  // namespace

TEST_F(Geoplay, IndexerSplitsItemsAndFrameEnds) {
    {
        // One start item, two continuations and a 30 x 17 frame end: 1553 bytes.
        const Bytes frame = cat({start(1, 2, 3, 4), cont(5, 6), cont(7, 8), frame_end()});
        ASSERT_EQ(frame.size(), 1553u);
        const GeoplayVideo v = indexed(frame);
        ASSERT_EQ(v.frame_count, 1);
        EXPECT_EQ(v.index[0].items, 0);
        // Ten bytes of start item and two for each of the two continuations; the cells begin nine
        // bytes later, past the head of the frame end.
        EXPECT_EQ(v.index[0].item_bytes, 14);
        EXPECT_EQ(v.index[0].cells, 14 + 9);
        EXPECT_EQ(v.index[0].cell_count, 510);
    }
    // Each case names the item bytes of the frames that must be found. A lone 0xff is a plain x of
    // 255, hence 10 + 2 = 12. Two frame ends in a row make an empty frame that still counts. Items
    // with no complete frame end after them are dropped, while the frames before them stay.
    const struct {
        const char* what;
        Bytes bytes;
        std::vector<int32_t> item_bytes;
    } cases[] = {
        {"0xFF 0x10 continues", cat({start(1, 1, 2, 2), Bytes{0xff, 0x10}, frame_end(1, 1)}), {12}},
        {"a frame end after a frame end", cat({start(1, 1, 2, 2), frame_end(1, 1), frame_end(1, 1)}), {10, 0}},
        {"a trailing frame without its end", cat({cont(1, 1), frame_end(1, 1), cont(3, 3)}), {2}},
        {"a start item cut short", cat({frame_end(1, 1), Bytes{0xff, 0xff, 1, 2, 3}}), {0}},
        {"a frame end without n and m", cat({frame_end(1, 1), Bytes(8, 0xff)}), {0}},
        {"nothing but items", cat({start(1, 1, 2, 2), cont(3, 3)}), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The log is emptied for each case, because the last check goes both ways: the message
        // must appear when no frame is found and must be absent otherwise.
        log_reset_for_test();
        const GeoplayVideo v = indexed(c.bytes);
        ASSERT_EQ(v.frame_count, int32_t(c.item_bytes.size()));
        for (size_t k = 0; k < c.item_bytes.size(); ++k) EXPECT_EQ(v.index[k].item_bytes, c.item_bytes[k]) << k;
        EXPECT_EQ(log_has("vector video: 0 frames"), c.item_bytes.empty());
    }
}

TEST_F(Geoplay, IndexerKeepsTheCellsAShortBlockHasAndStopsAt512Frames) {
    // n x m = 510 promised, 4 cells and one byte there.
    Bytes cut = cat({start(1, 1, 2, 2), frame_end()});
    // Ten bytes of start item, nine of head, then 13 of cells: four whole cells make 12 and the
    // odd byte is not counted as a cell.
    cut.resize(10 + 9 + 13);
    const GeoplayVideo v = indexed(cut);
    ASSERT_EQ(v.frame_count, 1);
    EXPECT_EQ(v.index[0].cell_count, 4);

    // Three frames above the limit: the first 512 are kept and the rest reported, so the video
    // stays usable.
    const GeoplayVideo many = indexed(simple_frames(515));
    EXPECT_EQ(many.frame_count, 512);
    EXPECT_TRUE(log_has("more than 512 frames"));
}

TEST_F(Geoplay, PlaylistSkipsCommentsAndKeepsMissingVideosInPlace) {
    Pack entries = {{"geoplay\\a.vcv", simple_frames(3)}, {"geoplay\\c.vcv", simple_frames(2)}};
    // The list mixes both comment marks, an empty line, spaces around a name and a carriage
    // return; none of these may end up in a name or take a place in the list.
    entries.push_back({"geoplay\\list.txt", text("# comment\n; another\n\n  a.vcv  \r\nmissing.vcv\nc.vcv\n")});
    ASSERT_EQ(load(entries), 0);
    ASSERT_EQ(geoplay_videos.size(), 3u);
    EXPECT_EQ(geoplay_videos[0].name, "a.vcv");
    EXPECT_EQ(geoplay_videos[0].frame_count, 3);
    EXPECT_EQ(geoplay_videos[1].name, "missing.vcv");
    // The missing video holds its place with 0 frames, so c.vcv keeps index 2 and numbers given in
    // "vid" lines do not shift.
    EXPECT_EQ(geoplay_videos[1].frame_count, 0);
    EXPECT_EQ(geoplay_videos[2].frame_count, 2);
    EXPECT_TRUE(log_has("error loading vector video geoplay\\missing.vcv"));
}

TEST_F(Geoplay, PlaylistLimitsAndFailures) {
    {
        std::string list;
        Pack entries;
        // None of these videos is in the pack. The load still succeeds, since a listed name counts
        // as an entry even when its file cannot be read.
        for (int v = 0; v < 49; ++v) list += "v" + std::to_string(v) + ".vcv\n";
        entries.push_back({"geoplay\\list.txt", text(list)});
        EXPECT_EQ(load(entries), 0);
        EXPECT_EQ(geoplay_videos.size(), 48u);  // the 49th line is not read
        EXPECT_EQ(geoplay_videos.back().name, "v47.vcv");
        datapack_close();
    }
    // A list that exists but names nothing fails the load, whereas a missing list, below, does
    // not.
    EXPECT_EQ(load({{"geoplay\\list.txt", text("# only\n;comments\n")}}), 1);
    EXPECT_TRUE(log_has("geoplay no vids loaded"));
    datapack_close();
    EXPECT_EQ(load({{"geoplay\\other.txt", text("x\n")}}), 0);  // no playlist: loaded, no videos
    EXPECT_TRUE(log_has("geoplay error access geoplay\\list.txt"));
    EXPECT_TRUE(geoplay_videos.empty());
    // With an empty playlist each message has to return without indexing a video: the tick moves
    // nothing, the selections stay at 0 and the render gives a black frame.
    GeoplayState s = fresh();
    call(geoplay_source, MSG_TICK, 0, &s, nullptr, nullptr, 100);
    EXPECT_EQ(s.position, 0.0f);
    call(geoplay_source, MSG_PARSE, 0, &s, nullptr, "vid,3");  // no videos: nothing
    key(geoplay_source, 0, &s, 'Q');
    EXPECT_EQ(s.video, 0);
    EXPECT_EQ(lit(render(s)), 0u);
}

TEST_F(Geoplay, PingPongFramesAndTheResumeTable) {
    load_videos(5, 3);
    GeoplayState s = fresh();
    std::vector<int32_t> shown;
    // 25 time units move the position by 25 * 0.04 = 1. Three frames give 2 * 3 - 1 = 5 positions,
    // 0 to 4, which show frames 0, 1, 2, 2, 1 before the position wraps to 0. The frame is noted
    // before the tick, so the eighth tick leaves the position at 3.
    for (int k = 0; k < 8; ++k) {
        shown.push_back(s.frame);
        call(geoplay_source, MSG_TICK, 1, &s, nullptr, nullptr, 25);
    }
    EXPECT_EQ(shown, (std::vector<int32_t>{0, 1, 2, 2, 1, 0, 1, 2}));
    // The table is indexed by video first and slot second.
    EXPECT_EQ(geoplay_resume[0][1], 3);  // position 3 shows frame 2 on the way back
    EXPECT_EQ(geoplay_resume[0][0], 0);  // another slot's entry untouched

    // 'Q' from video 0 of 5 goes to the last; 'W' from the last to 0.
    key(geoplay_source, 1, &s, 'Q');
    EXPECT_EQ(s.video, 4);
    key(geoplay_source, 1, &s, 'W');
    EXPECT_EQ(s.video, 0);
    // With the last argument set the same key does nothing; otherwise it would have moved on to
    // video 1.
    key(geoplay_source, 1, &s, 'W', true);
    EXPECT_EQ(s.video, 0);
    key(geoplay_source, 1, &s, '2');
    EXPECT_EQ(s.disp_type, 1);
    key(geoplay_source, 1, &s, '1');
    EXPECT_EQ(s.disp_type, 0);
}

TEST_F(Geoplay, ASlotResumesWhereItLeftAVideo) {
    load_videos(5, 12);  // 2F - 1 = 23
    GeoplayState s = fresh();
    call(geoplay_source, MSG_PARSE, 0, &s, nullptr, "vid,2");
    // One time unit adds 0.04, so this tick ends on 17.6, a position with a fraction. The fraction
    // matters for the check on resuming below.
    s.position = 17.6f - 0.04f;
    call(geoplay_source, MSG_TICK, 0, &s, nullptr, nullptr, 1);
    EXPECT_NEAR(s.position, 17.6f, 1e-4);
    key(geoplay_source, 0, &s, 'W');
    EXPECT_EQ(s.video, 3);
    // This slot has not played video 3 yet, so it begins at 0.
    EXPECT_EQ(s.position, 0.0f);
    key(geoplay_source, 0, &s, 'Q');
    EXPECT_EQ(s.video, 2);
    // The resume table keeps whole positions: 17.6 comes back as 17.
    EXPECT_EQ(s.position, 17.0f);
    // Right after a selection the frame holds the raw position, beyond the last frame, 11. The
    // next tick folds it back into range, even a tick of no length.
    EXPECT_EQ(s.frame, 17);
    call(geoplay_source, MSG_TICK, 0, &s, nullptr, nullptr, 0);
    EXPECT_EQ(s.frame, 23 - 17);  // on the way back
    // With restart set, a selection starts from the beginning.
    call(geoplay_source, MSG_PARSE, 0, &s, nullptr, "restart");
    call(geoplay_source, MSG_PARSE, 0, &s, nullptr, "vid,2");
    EXPECT_EQ(s.position, 0.0f);
}

TEST_F(Geoplay, ParameterLinesAndSave) {
    load_videos(5, 3);
    GeoplayState s = fresh();
    // The lines act on one state in turn, and each starts from a different video than it must
    // reach. The number is clamped to 0 to 4, and an unknown file name selects video 0, seen as a
    // change from 3.
    const struct {
        const char* line;
        int32_t video;
    } vids[] = {{"vid,99", 4}, {"vid,-1", 0}, {"vid_file,v3.vcv", 3}, {"vid_file,none.vcv", 0}};
    for (const auto& c : vids) {
        call(geoplay_source, MSG_PARSE, 0, &s, nullptr, c.line);
        EXPECT_EQ(s.video, c.video) << c.line;
    }
    // The type keeps its low byte, 257 & 255 = 1. The two fill numbers are stored as given, out of
    // range or not, so the limits have to be applied where they are used.
    for (const char* line : {"disp_type,257", "fill,0", "fill_freq,-5", "fill_alfa,300", "unknown,1"})
        call(geoplay_source, MSG_PARSE, 0, &s, nullptr, line);
    EXPECT_EQ(s.disp_type, 1);  // low 8 bits
    EXPECT_EQ(s.fill, 0);
    EXPECT_EQ(s.fill_freq, -5);
    EXPECT_EQ(s.fill_alfa, 300);
    call(geoplay_source, MSG_PARSE, 0, &s, nullptr, "vid,1");
    // The video is saved by file name and not by number, so a saved slot finds it again when the
    // list is reordered. The restart line is left out while the flag is clear.
    EXPECT_EQ(save_lines(geoplay_source, &s),
              (std::vector<std::string>{"vid_file,v1.vcv", "disp_type,1", "fill,0", "fill_freq,-5", "fill_alfa,300"}));
    // The word alone sets the flag and the value after it is not looked at, which is why the saved
    // line is the bare word.
    call(geoplay_source, MSG_PARSE, 0, &s, nullptr, "restart,0");
    EXPECT_EQ(s.restart, 1);
    EXPECT_EQ(save_lines(geoplay_source, &s).back(), "restart");

    // Saved lines read back into a fresh slot give the same state.
    GeoplayState t = fresh();
    for (const std::string& line : save_lines(geoplay_source, &s))
        call(geoplay_source, MSG_PARSE, 0, &t, nullptr, line.c_str());
    // Comparing the saved lines leaves out what is not saved, such as the position.
    EXPECT_EQ(save_lines(geoplay_source, &t), save_lines(geoplay_source, &s));
}

TEST_F(Geoplay, GridSpansAt640x480) {
    reset(640, 480);
    ASSERT_EQ(load({{"geoplay\\g.vcv", cat({start(1, 1, 2, 2), frame_end()})}, {"geoplay\\list.txt", text("g.vcv\n")}}), 0);
    const std::vector<uint32_t> f = render(fresh());
    // Column c starts at c * 639 / 30 and row r at r * 479 / 17, both cut to whole pixels. Column
    // 1 thus starts at 21, column 2 at 42, row 1 at 28 and row 16 at 450. The last box reaches the
    // screen's last column and row: pixel (639, 479) is cell 16 * 30 + 29 = 509.
    const struct {
        int32_t x, y, cell;
    } cases[] = {
        {0, 0, 0}, {20, 27, 0}, {21, 0, 1}, {20, 28, 30},  // the shared border belongs to the later box
        {42, 0, 2}, {0, 29, 30}, {0, 449, 15 * 30}, {0, 450, 16 * 30}, {0, 479, 16 * 30}, {639, 479, 509},
    };
    for (const auto& c : cases) EXPECT_EQ(at(f, c.x, c.y), cell(c.cell)) << c.x << "," << c.y;
}

TEST_F(Geoplay, AShortGridDrawsTheCellsPresent) {
    reset(640, 480);
    ASSERT_EQ(load({{"geoplay\\g.vcv", cat({start(1, 1, 2, 2), frame_end(10, 1)})}, {"geoplay\\list.txt", text("g.vcv\n")}}),
              0);
    const std::vector<uint32_t> f = render(fresh());
    // A block of 10 x 1 cells is not stretched: boxes keep the size of the 30 x 17 grid. Pixel 196
    // lies in column 9, the last one present, and pixel 218 in column 10, which is black like the
    // rows below.
    EXPECT_EQ(at(f, 9 * 639 / 30 + 5, 5), cell(9));
    EXPECT_EQ(at(f, 10 * 639 / 30 + 5, 5), 0u);
    EXPECT_EQ(at(f, 5, 100), 0u);
}

TEST_F(Geoplay, PolylinesAndTheirFills) {
    reset(320, 240);
    // 33 polylines of three points each, in three rows of boxes: a filled one covers its box's middle.
    Bytes frame;
    // Boxes are 22 apart and 16 wide, so neighbours do not touch, and the largest coordinates, 244
    // and 200, still fit in a byte.
    const auto box = [](int j) { return std::pair<int, int>{(j % 11) * 22 + 8, (j / 11) * 70 + 20}; };
    for (int j = 0; j < 33; ++j) {
        const auto [x, y] = box(j);
        // The three points form a right triangle once the fill closes it, with the corner at the
        // top right.
        frame = cat({frame, start(uint8_t(x), uint8_t(y), uint8_t(x + 16), uint8_t(y)), cont(uint8_t(x + 16), uint8_t(y + 40))});
    }
    frame = cat({frame, frame_end(1, 1)});
    ASSERT_EQ(load({{"geoplay\\p.vcv", frame}, {"geoplay\\list.txt", text("p.vcv\n")}}), 0);
    const auto inside = [&](int j) {
        const auto [x, y] = box(j);
        // The probe sits at (12, 10) in its box. The slanted side is at height 30 there, so the
        // point is well inside the triangle and clear of the drawn lines; it lights up only when
        // the polyline is filled.
        return std::pair<int32_t, int32_t>{320 * (x + 12) / 255, 240 * (y + 10) / 255};
    };
    const auto filled = [&](const GeoplayState& s) {
        const std::vector<uint32_t> f = render(s);
        std::vector<int> out;
        for (int j = 0; j < 33; ++j) {
            const auto [x, y] = inside(j);
            if (at(f, x, y) != 0) out.push_back(j + 1);  // polylines counted from 1
        }
        return out;
    };
    GeoplayState s = fresh();
    s.disp_type = 1;
    // The picks fit one rule: a polyline is filled when its number plus 1 is a multiple of
    // fill_freq. A frequency of 32 takes number 31, and 2 takes 1, 3, up to 33, which makes 17.
    EXPECT_EQ(filled(s), (std::vector<int>{31}));
    s.fill_freq = 2;
    EXPECT_EQ(filled(s).size(), 17u);
    EXPECT_EQ(filled(s).front(), 1);
    for (int32_t freq : {1, 0, -7}) {  // below 1 acts as 1: every polyline
        s.fill_freq = freq;
        EXPECT_EQ(filled(s).size(), 33u) << freq;
    }
    s.fill = 0;
    EXPECT_TRUE(filled(s).empty());
    // fill_alfa below 255 blends (the rasterizer's level is alfa / 2, so 254 is still solid).
    s.fill = 1, s.fill_freq = 32;
    // Index 30 is polyline 31, the one that a frequency of 32 fills.
    const auto [x, y] = inside(30);
    const uint32_t solid = at(render(s), x, y);
    s.fill_alfa = 128;
    const uint32_t blended = at(render(s), x, y);
    EXPECT_NE(blended, solid);
    EXPECT_NE(blended, 0u);
}

TEST_F(Geoplay, AFrameBeginningWithAContinuationStartsAtItsPoint) {
    reset(320, 240);
    // Three frames: a red line, two bare continuations, and nothing at all.
    const Bytes video = cat({start(0, 0, 10, 10, 255, 0, 0), frame_end(1, 1), cont(100, 100), cont(200, 100), frame_end(1, 1),
                             frame_end(1, 1)});
    ASSERT_EQ(load({{"geoplay\\c.vcv", video}, {"geoplay\\list.txt", text("c.vcv\n")}}), 0);
    GeoplayState s = fresh();
    s.disp_type = 1;
    // Frame 1 is drawn without frame 0 having been drawn first, so its colour has to come from the
    // video's data and not from an earlier render.
    s.frame = 1;
    const std::vector<uint32_t> f = render(s);
    const int32_t y = 240 * 100 / 255;
    EXPECT_NE(at(f, 320 * 150 / 255, y), 0u);  // the segment between the two points
    EXPECT_EQ(at(f, 320 * 150 / 255, y) & 0x00ffffu, 0u);  // in the colour carried over: red
    // The point (50, 50) lies on the diagonal from the origin to (100, 100), where a line from the
    // origin or from frame 0's last point would pass.
    EXPECT_EQ(at(f, 320 * 50 / 255, 240 * 50 / 255), 0u);  // nothing from anywhere before the first point
    s.frame = 2;  // an empty frame: black polylines, the grid still shows
    EXPECT_EQ(lit(render(s)), 0u);
    s.disp_type = 0;
    EXPECT_NE(lit(render(s)), 0u);
}

TEST_F(Geoplay, NameShownCutTo32Characters) {
    const std::string long_name = std::string(40, 'n') + ".vcv";
    ASSERT_EQ(load({{"geoplay\\" + long_name, simple_frames(1)}, {"geoplay\\list.txt", text(long_name + "\nb.vcv\n")}}), 0);
    // Called for its effect alone: it resets the source's own block, which the name function
    // reads.
    fresh();
    geoplay_block.video = 0;
    // The full name has 44 characters, so the extension is cut away too.
    EXPECT_EQ(std::string(geoplay_video_name()), std::string(32, 'n'));
    // This video is not in the pack, yet its entry keeps the name.
    geoplay_block.video = 1;
    EXPECT_EQ(std::string(geoplay_video_name()), "b.vcv");
}

// The clip player's line recording, played back.
class GeoplayRecorded : public AviplayTest {
protected:
    void TearDown() override {
        aviplay_vector_reset_for_test();
        geoplay_unload();
        AviplayTest::TearDown();
    }
    // The recording the clip player wrote, as the only video of the line-video source's list;
    // the number of frames it holds (0 on a failure, which is reported).
    int32_t load_recording() {
        // The recorder has to have closed its file before this runs, or the last bytes may not be
        // on disk yet. A missing file and an empty one both read as no bytes.
        std::ifstream in(folder->path() / "dat" / "dorvan.vcv", std::ios::binary);
        const Bytes recorded{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
        if (recorded.empty()) {
            // A function that returns a value cannot use the ASSERT macros, so the failure is
            // recorded and 0 returned, which then fails the caller's check on the frame count.
            ADD_FAILURE() << "nothing was recorded";
            return 0;
        }
        open_pack({{"geoplay\\dorvan.vcv", recorded}, {"geoplay\\list.txt", text("dorvan.vcv\n")}});
        ModuleCall load;
        geoplay_source(MSG_LOAD, &load);
        EXPECT_EQ(load.load_failed, 0);
        return geoplay_videos.empty() ? 0 : geoplay_videos[0].frame_count;
    }
};

TEST_F(GeoplayRecorded, ALineVideoRecordedByTheClipPlayerPlays) {
    aviplay_vector_reset_for_test();
    // One flat colour, so however the recorder samples the picture for its cells, each cell must
    // have this value.
    const std::vector<uint32_t> picture(size_t(WIDTH) * HEIGHT, 0x3080c0u);
    const uint8_t colour[3] = {255, 255, 0};
    for (int f = 0; f < 3; ++f) {
        aviplay_vector_record(4, 4 + f, 4, 40, 20, 0, 0, colour, 255);
        // It begins at the point where the segment before ended, in the same colour.
        aviplay_vector_record(4, 40, 20, 60, 44, 0, 0, colour, 255);  // continues the line
        aviplay_vector_frame_end(picture.data(), WIDTH, HEIGHT);
    }
    aviplay_vector_close();
    ASSERT_EQ(load_recording(), 3);
    ModuleCall d;
    geoplay_source(MSG_DEFAULTS, &d);
    GeoplayState s = geoplay_block;
    std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT);
    call(geoplay_source, MSG_RENDER, 0, &s, frame.data());
    // The grid: the picture's colour everywhere.
    EXPECT_EQ(std::count(frame.begin(), frame.end(), 0x3080c0u), std::ptrdiff_t(frame.size()));
    s.disp_type = 1;
    for (int f = 0; f < 3; ++f) {
        s.frame = f;
        call(geoplay_source, MSG_RENDER, 0, &s, frame.data());
        // Blue must be zero and red or green present, so strokes that are blended with the black
        // background count as well.
        const auto yellow = std::count_if(frame.begin(), frame.end(), [](uint32_t p) { return (p & 0xff) == 0 && (p & 0xffff00) != 0; });
        EXPECT_GT(yellow, 30) << f;
    }
}

TEST_F(Geoplay, PanelEditsTheSourcesOwnBlock) {
    load_videos(2, 3);
    ModuleCall c;
    geoplay_source(MSG_GUI, &c);
    geoplay_source(MSG_GUI, &c);  // built again: still one set of widgets
    ASSERT_NE(c.gui_page, nullptr);
    EXPECT_STREQ(c.gui_page->title, "GEOPLAY");
    struct Seen {
        int32_t x, y, type;
    };
    std::vector<Seen> seen;
    const GuiToggleDesc* toggles[2] = {};
    const GuiIntDesc* ints[2] = {};
    const GuiTextFnDesc* name = nullptr;
    for (GuiWidget* w = c.gui_page->widgets; w; w = w->next) {
        seen.push_back({w->x, w->y, w->type});
        // The first toggle found goes to entry 0 and later ones to entry 1, so the checks below
        // depend on the order of the widget list. The same holds for the number fields.
        if (w->type == GUI_WIDGET_TOGGLE) toggles[toggles[0] ? 1 : 0] = static_cast<const GuiToggleDesc*>(w->descriptor);
        if (w->type == GUI_WIDGET_INT) ints[ints[0] ? 1 : 0] = static_cast<const GuiIntDesc*>(w->descriptor);
        if (w->type == GUI_WIDGET_TEXT_FN) name = static_cast<const GuiTextFnDesc*>(w->descriptor);
    }
    const std::vector<std::tuple<int32_t, int32_t, int32_t>> want = {
        {0, 0, GUI_WIDGET_CANVAS}, {1, 3, GUI_WIDGET_TOGGLE}, {10, 3, GUI_WIDGET_INT},
        {20, 3, GUI_WIDGET_INT},   {1, 1, GUI_WIDGET_TEXT_FN}, {1, 5, GUI_WIDGET_TOGGLE}};
    // The count is what catches a second set of widgets from the repeated build.
    ASSERT_EQ(seen.size(), want.size());
    for (size_t k = 0; k < want.size(); ++k)
        EXPECT_EQ(std::make_tuple(seen[k].x, seen[k].y, seen[k].type), want[k]) << k;
    // Stops the test before any of these pointers is used when a widget was not found.
    ASSERT_TRUE(toggles[0] && toggles[1] && ints[0] && ints[1] && name);
    // The widgets point into the source's own block, so an edit in the panel takes effect there
    // directly with no copying back.
    EXPECT_EQ(toggles[0]->flag, &geoplay_block.fill);
    EXPECT_STREQ(toggles[0]->off_text, "fill~166~#05#~160~~161~");
    EXPECT_EQ(toggles[1]->flag, &geoplay_block.restart);
    EXPECT_STREQ(toggles[1]->on_text, "restart~166~#01#~162~~163~");
    EXPECT_EQ(ints[0]->value, &geoplay_block.fill_freq);
    // The panel keeps the value in 1 to 99, while a parameter line can store one outside that
    // range.
    EXPECT_EQ(std::make_pair(ints[0]->min, ints[0]->max), std::make_pair(1, 99));
    EXPECT_EQ(ints[1]->value, &geoplay_block.fill_alfa);
    EXPECT_EQ(std::make_pair(ints[1]->min, ints[1]->max), std::make_pair(1, 255));
    // The text is fetched by a function at the time of the call, so a changed video shows without
    // building the page again.
    geoplay_block.video = 1;
    EXPECT_STREQ(name->text_fn(0, nullptr), "v1.vcv");
    page_reset(*c.gui_page);
}

TEST_F(GeoplayRecorded, ALineVideoThePainterRecordedWhilePlayingAClipPlays) {
    aviplay_vector_reset_for_test();
    write_clip("a.avi", 40, 30, 30);
    write_list("1 q a.avi\n");
    aviplay_load_lists();
    AviplayState clip = fresh_state();
    send(MSG_PARSE, 0, clip, "file,a");
    clip.vector_look = 1;
    clip.vector_record = 1;
    for (int f = 0; f < 4; ++f) {
        // The clip is moved by hand to frames 0, 5, 10 and 15, so each render paints a different
        // picture.
        clip.frame = f * 5;
        render(0, clip);
    }
    // Closing the slot also has to close the recording, which is checked before the file is read
    // back.
    send(MSG_CLOSE, 0, clip);
    ASSERT_FALSE(aviplay_vector_open());
    // A frame end follows each painted frame once the file is open.
    const int32_t frames = load_recording();
    // Four frames were painted, but one fewer is accepted, as a frame counts only once the file is
    // open.
    ASSERT_GE(frames, 3);
    ModuleCall d;
    geoplay_source(MSG_DEFAULTS, &d);
    GeoplayState s = geoplay_block;
    std::vector<uint32_t> frame(size_t(WIDTH) * HEIGHT);
    for (uint8_t disp : {0, 1}) {
        s.disp_type = disp;
        for (int f = 0; f < frames; ++f) {
            // The frame is set directly, with no tick, so every recorded frame is looked at once
            // in each display.
            s.frame = f;
            call(geoplay_source, MSG_RENDER, 0, &s, frame.data());
            const auto lit = std::count_if(frame.begin(), frame.end(), [](uint32_t p) { return (p & 0xffffffu) != 0; });
            // The grid shows the clip's picture over the frame; the polylines its painted strokes.
            EXPECT_GT(lit, disp == 0 ? std::ptrdiff_t(frame.size() / 4) : 40) << "display " << int(disp) << " frame " << f;
        }
    }
}
