// The picblock source: block shapes, placement, fading, the round mask and its lines.
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/timing.h"
#include "sources/picture/picblock.h"
#include "tests/sources/picture_fixture.h"

namespace {
// The top byte is set too, so the picture is opaque white in all four bytes.
uint32_t white(int32_t, int32_t) { return 0xFFFFFFFFu; }

// The set-up sends the load message without a pack, and `scan` later lets the source collect the
// cached pictures. `render` sets the clock itself, because time decides when a block is made and
// how far it has faded. The picture list and the source's other kept data are reset separately, so
// the end of a case needs both calls.
class PicblockTest : public PictureSourceTest {
protected:
    void SetUp() override {
        PictureSourceTest::SetUp();
        ModuleCall c;
        c.module_name = "picblock";
        picblock_source(MSG_LOAD, &c);  // no pack: the round mask is missing
    }
    void TearDown() override {
        picblock_pictures.reset_for_test();
        picblock_reset_for_test();
        PictureSourceTest::TearDown();
    }
    PicblockState fresh() {
        PicblockState s{};
        call(picblock_source, MSG_DEFAULTS, 0, &s);
        return picblock_block;
    }
    void parse(PicblockState& s, const std::string& line) { call(picblock_source, MSG_PARSE, 0, &s, nullptr, line.c_str()); }
    void scan() {
        ModuleCall c;
        c.module_name = "picblock";
        picblock_source(MSG_POSTLOAD, &c);
    }
    // The frame starts black, so that `sum` measures just what the source has drawn.
    std::vector<uint32_t> render(PicblockState& s, int32_t t) {
        time_now.store(t);
        std::vector<uint32_t> frame(size_t(screen_width) * screen_height, 0);
        call(picblock_source, MSG_RENDER, 0, &s, frame.data());
        return frame;
    }
    // Adds up the three colour bytes and leaves out the top byte, which would otherwise count as
    // brightness.
    static uint64_t sum(const std::vector<uint32_t>& frame) {
        uint64_t total = 0;
        for (uint32_t p : frame) total += (p & 255) + ((p >> 8) & 255) + ((p >> 16) & 255);
        return total;
    }
};

TEST_F(PicblockTest, TheShadowRampIsATentZeroAtTheEdges) {
    // Half the length, rounded down, gives the step: for 5 it is 255 / 2 = 127, rising 0, 127 and
    // mirrored as 127, 0, with the odd last entry 0. For 6 the step is 255 / 3 = 85.
    struct Case {
        int32_t length;
        std::vector<uint8_t> ramp;
    } cases[] = {{5, {0, 127, 127, 0, 0}}, {6, {0, 85, 170, 170, 85, 0}}, {1, {0}}, {2, {0, 0}}};
    for (const Case& c : cases) {
        // The ramp is prefilled with 99, so an entry that was never written shows up as a
        // mismatch.
        std::vector<uint8_t> ramp(c.ramp.size(), 99);
        picblock_ramp(ramp.data(), c.length);
        EXPECT_EQ(ramp, c.ramp) << c.length;
    }
}

TEST_F(PicblockTest, FadingBlocksRiseAndFallOverThePeriod) {
    cached("tool\\w", "tool", 640, 480, PICTURE_COLOR, white);
    scan();
    PicblockState s = fresh();
    for (const char* line : {"keep_bg,0", "fade_pic,1", "v9,1000", "v10,200", "v12,0"}) parse(s, line);
    EXPECT_EQ(sum(render(s, 0)), 0u);
    // All three times lie in the same period of 1000, so they show one and the same block. That is
    // why 250 and 750, equally far from the middle, can be compared for exact equality.
    const uint64_t rising = sum(render(s, 250)), full = sum(render(s, 500)), falling = sum(render(s, 750));
    EXPECT_GT(rising, 0u);
    EXPECT_GT(full, rising);
    EXPECT_EQ(falling, rising);
    EXPECT_EQ(s.last_period, 0);
    parse(s, "v9,1");  // h 1 and p always 0: nothing shows
    EXPECT_EQ(sum(render(s, 1234)), 0u);
}

TEST_F(PicblockTest, ANewBlockComesOncePerPeriod) {
    cached("tool\\w", "tool", 640, 480, PICTURE_COLOR, white);
    scan();
    PicblockState s = fresh();
    parse(s, "keep_bg,0");
    EXPECT_GT(sum(render(s, 7)), 0u);
    EXPECT_EQ(sum(render(s, 7)), 0u);  // same millisecond: nothing
    EXPECT_GT(sum(render(s, 8)), 0u);
    // Block sizes vary from one block to the next, so ranges are checked: the upper bounds are
    // exclusive, 20 to 39 wide and 60 to 119 high.
    EXPECT_GE(s.block.width, 20);
    EXPECT_LT(s.block.width, 40);
    EXPECT_GE(s.block.height, 60);
    EXPECT_LT(s.block.height, 120);
}

TEST_F(PicblockTest, ASmallPictureGivesTheTopLeftRegionAtTheCorner) {
    cached("tool\\small", "tool", 100, 100, PICTURE_COLOR, white);
    scan();
    PicblockState s = fresh();
    parse(s, "keep_bg,0");
    const std::vector<uint32_t> frame = render(s, 3);
    EXPECT_EQ(s.region_w, 99);
    EXPECT_EQ(s.region_h, 99);
    EXPECT_EQ(s.region_x, 0);
    EXPECT_EQ(s.region_y, 0);
    // Placed at minus a quarter of the block: the block's right part shows at the corner.
    const int32_t right = s.block.width - (s.block.width >> 2), bottom = s.block.height - (s.block.height >> 2);
    EXPECT_NE(frame[right - 1] & 0xFFFFFF, 0u);
    EXPECT_EQ(frame[right] & 0xFFFFFF, 0u);
    // A tall block can reach past the bottom of the screen, where there is no row to read; the
    // edge is then not checked.
    if (bottom < HEIGHT) {
        EXPECT_NE(frame[(bottom - 1) * WIDTH] & 0xFFFFFF, 0u);
        EXPECT_EQ(frame[bottom * WIDTH] & 0xFFFFFF, 0u);
    }
}

TEST_F(PicblockTest, RoundBlocksTakeTheMaskOrAreFlatWithoutIt) {
    cached("tool\\w", "tool", 1000, 900, PICTURE_COLOR, white);
    scan();
    EXPECT_TRUE(log_has("picblock: no 8-bit round mask of 320 x 320, round blocks are flat"));
    PicblockState s = fresh();
    parse(s, "round,1");
    render(s, 1);
    ASSERT_EQ(s.block.width, 320);
    EXPECT_EQ(s.block.height, 320);
    // Without a mask the first pixel is fully opaque. The mask loaded below has 0 + 0 = 0 at that
    // place, so the two cases cannot be confused.
    EXPECT_EQ(s.block.pixels[3], 255);

    picblock_reset_for_test();
    // The mask's value is its column plus its row, so pixel (7, 5) must carry 12 in its fourth
    // byte. The block is 320 pixels wide with four bytes each.
    open_pack({{"picblock\\round.tga", tga_bytes(320, 320, PICTURE_GREY, [](int32_t x, int32_t y) { return uint32_t(x + y) & 255; })}});
    ModuleCall c;
    picblock_source(MSG_LOAD, &c);
    render(s, 2);
    EXPECT_EQ(s.block.pixels[(5 * 320 + 7) * 4 + 3], 12);
    EXPECT_TRUE(log_has("alfa"));
}

TEST_F(PicblockTest, UnusableValuesAndAChangedPictureStillDraw) {
    cached("tool\\big", "tool", 640, 480, PICTURE_COLOR, white);
    cached("tool\\tiny", "tool", 10, 10, PICTURE_COLOR, white);
    cached("tool\\line", "tool", 1, 10, PICTURE_COLOR, white);
    scan();
    PicblockState s = fresh();
    // Zero sizes and periods must neither divide by zero nor give an empty block, hence the checks
    // for at least 1 x 1.
    for (const char* line : {"v1,0", "v2,0", "v3,0", "v4,0", "v9,0", "v11,0", "v5,100000", "v7,100000"}) parse(s, line);
    render(s, 5);
    EXPECT_GE(s.block.width, 1);
    EXPECT_GE(s.block.height, 1);
    // With a period of 1000, the times 100, 200 and 300 belong together, so the block would
    // normally be kept and just the change of picture can call for another.
    for (const char* line : {"v9,1000", "fade_pic,1", "v1,20", "v2,20", "v5,10", "v6,10"}) parse(s, line);
    render(s, 100);
    parse(s, "photo,1");  // the kept region no longer fits: a new block is made
    render(s, 200);
    EXPECT_LT(s.region_w, 10);
    // This picture is one pixel wide. A region one less than the picture, as 100 gave 99
    // elsewhere, would have no width at all here.
    parse(s, "photo,2");
    render(s, 300);
}

TEST_F(PicblockTest, KeysAndSavedLines) {
    cached("tool\\a", "tool", 4, 4, PICTURE_COLOR, white);
    cached("tool\\b", "tool", 4, 4, PICTURE_COLOR, white);
    scan();
    PicblockState s = fresh();
    // With two pictures the highest choice is 1: W steps past it to -4, and Q from there goes back
    // to 1.
    key(picblock_source, 0, &s, 'W');
    key(picblock_source, 0, &s, 'W');
    EXPECT_EQ(s.photo, -4);
    key(picblock_source, 0, &s, 'Q');
    EXPECT_EQ(s.photo, 1);
    for (const char* line : {"v11,1234", "v12,77", "shad,5", "col_g,300", "photo,tool\\a"}) parse(s, line);
    const std::vector<std::string> lines = save_lines(picblock_source, &s);
    ASSERT_EQ(lines.size(), 23u);
    EXPECT_EQ(lines[0], "photo,tool\\a");
    EXPECT_EQ(lines[11], "v11,1234");
    EXPECT_EQ(lines[12], "v12,77");
    PicblockState back = fresh();
    for (const std::string& line : lines) parse(back, line);
    EXPECT_EQ(save_lines(picblock_source, &back), lines);
}

TEST_F(PicblockTest, GoldenFrame) {
    cached("tool\\g", "tool", 300, 200, PICTURE_COLOR, [](int32_t x, int32_t y) { return uint32_t(x) | uint32_t(y) << 8 | uint32_t(x ^ y) << 16; });
    scan();
    PicblockState s = fresh();
    for (const char* line : {"shad,1", "v1,10", "v2,12", "v5,30", "v6,20", "v7,40", "v12,100"}) parse(s, line);
    // The scratch frame outlives a case, so it is cleared to keep earlier drawing out of the hash.
    std::fill(frame_scratch3[0], frame_scratch3[0] + WIDTH * HEIGHT, 0u);
    uint64_t hash = 1469598103934665603ull;
    for (int32_t t = 0; t < 40; t += 3) {
        // The shadow direction must be set before the render. The times 0, 3, 6 up to 39 alternate
        // between even and odd, so the 14 frames switch between both directions.
        s.shad_dir = static_cast<uint8_t>(t & 1);
        for (uint32_t p : render(s, t)) hash = (hash ^ p) * 1099511628211ull;
    }
    EXPECT_EQ(hash, 1037867935192707872ull);
}
}  // namespace
