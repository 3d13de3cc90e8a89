// The script drawing natives without the source: an interpreter of our own with the natives
// registered on a draw context over a small frame, scripts run, pixels and the pen checked.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "core/engine.h"
#include "core/log.h"
#include "gfx/fonts/fonts.h"
#include "gfx/raster/raster.h"
#include "gfx/tables.h"
#include "script/script.h"
#include "sources/jscode/jscode_natives.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

constexpr uint8_t COL1[3] = {200, 100, 50};
constexpr uint8_t COL2[3] = {10, 20, 30};

// The live pictures of the four source slots: pixel (x, y) of slot k is a colour that names
// all three, with an opaque alpha byte.
std::vector<uint32_t> source_frames[JSCODE_SLOTS];
uint32_t source_pixel(int32_t k, int32_t x, int32_t y) {
    return 0xFF000000u | uint32_t(40 + k * 50) << 16 | uint32_t(x & 0xFF) << 8 | uint32_t(y & 0xFF);
}
void test_source_picture(int32_t k, Picture* out) {
    out->kind = PICTURE_COLOR;
    out->width = screen_width;
    out->height = screen_height;
    out->pixels = reinterpret_cast<uint8_t*>(source_frames[k].data());
}

// A screen of w x h with the tables the drawing routines read, a frame, four sources and an
// interpreter whose natives draw for source slot 1.
class Canvas {
public:
    Canvas(int32_t w, int32_t h) : old_w_(screen_width), old_h_(screen_height) {
        screen_width = w;
        screen_height = h;
        raster_row_table_init();
        frame.assign(size_t(w) * h, 0);
        for (int k = 0; k < JSCODE_SLOTS; ++k) {
            source_frames[k].assign(size_t(w) * h, 0);
            for (int32_t y = 0; y < h; ++y)
                for (int32_t x = 0; x < w; ++x) source_frames[k][size_t(y) * w + x] = source_pixel(k, x, y);
        }
        ctx.slot = 1;
        ctx.source_picture = test_source_picture;
        jscode_pen_defaults(&ctx);
        jscode_natives_frame(&ctx, frame.data(), w, h, COL1, COL2, true);
        interp = script_create();
        script_register_builtins(interp);
        registered = jscode_register_natives(interp, &ctx);
        script_register_math(interp);
    }
    ~Canvas() {
        script_destroy(interp);
        screen_width = old_w_;
        screen_height = old_h_;
        raster_row_table_init();
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    bool run(const std::string& text) {
        error.clear();
        return script_execute(interp, text, &error);
    }
    std::string eval(const std::string& text) {
        std::string out;
        error.clear();
        EXPECT_TRUE(script_evaluate(interp, text, &out, &error)) << text << ": " << error;
        return out;
    }
    uint32_t at(int32_t x, int32_t y) const { return frame[size_t(y) * screen_width + x]; }
    int changed() const {
        return int(std::count_if(frame.begin(), frame.end(), [](uint32_t p) { return p != 0; }));
    }
    void clear() { std::fill(frame.begin(), frame.end(), 0); }

    std::vector<uint32_t> frame;
    JscodeDrawContext ctx;
    ScriptInterpreter* interp = nullptr;
    bool registered = false;
    std::string error;

private:
    int32_t old_w_, old_h_;
};

uint32_t rgb_word(const uint8_t* c) { return uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2]; }

// Dot sprites told apart by their colour, swapped into the table for one test.
class TestSprites {
public:
    explicit TestSprites(std::vector<std::pair<int, int>> which) : which_(std::move(which)) {
        for (auto [c, s] : which_) {
            saved_.push_back(dot_sprites[c][s]);
            const int32_t side = 8 + 3 * s;
            pixels_.emplace_back(size_t(side) * side, 0xFF000000u | uint32_t(c * 8) << 16 | uint32_t(s * 6) << 8 | 0x40);
            Picture& p = dot_sprites[c][s];
            p = Picture{};
            p.kind = PICTURE_COLOR;
            p.width = p.height = side;
            p.pixels = reinterpret_cast<uint8_t*>(pixels_.back().data());
        }
    }
    ~TestSprites() {
        for (size_t i = 0; i < which_.size(); ++i) dot_sprites[which_[i].first][which_[i].second] = saved_[i];
    }

private:
    std::vector<std::pair<int, int>> which_;
    std::vector<Picture> saved_;
    std::vector<std::vector<uint32_t>> pixels_;
};

int log_count_of(const std::string& text) {
    int n = 0;
    for (const std::string& line : log_recent_text(400)) n += line == text;
    return n;
}

}  // namespace

TEST(JscodeNatives, EveryNativeOfTheTableIsCallableWithItsParameters) {
    Canvas c(64, 48);
    TestBlendTable blend;
    ASSERT_TRUE(c.registered);
    for (const JscodeNativeRow& row : jscode_native_table) {
        const std::string sig = row.signature;
        const size_t open = sig.find('('), close = sig.find(')');
        const std::string name = sig.substr(9, open - 9);
        const std::string params = sig.substr(open + 1, close - open - 1);
        std::string call = name + "(";
        if (!params.empty()) {
            const int n = int(std::count(params.begin(), params.end(), ',')) + 1;
            for (int i = 0; i < n; ++i) call += i ? ",1" : "1";
        }
        call += ");";
        EXPECT_TRUE(c.run(call)) << call << ": " << c.error;
    }
}

TEST(JscodeNatives, PenMovesAbsoluteAndRelative) {
    struct Case {
        const char* script;
        int32_t x, y;
    } cases[] = {
        {"moveTo(10, 0); moveTo(10, 0);", 32 + 20, 24},
        {"move(10, 0); move(10, 0);", 10, 0},
        {"move(5, 7); moveTo(-3, 2);", 2, 9},
        {"move(2000000000, 0); moveTo(2000000000, -5);", INT32_MAX, -5},  // held, never wrapped
        {"moveTo(1.9, -1.9);", 33, 23},                                     // truncated toward zero
    };
    for (const Case& k : cases) {
        Canvas c(64, 48);
        ASSERT_TRUE(c.run(k.script)) << k.script << ": " << c.error;
        EXPECT_EQ(c.ctx.pen.x, k.x) << k.script;
        EXPECT_EQ(c.ctx.pen.y, k.y) << k.script;
        EXPECT_EQ(c.eval("posX()"), std::to_string(k.x)) << k.script;
        EXPECT_EQ(c.eval("posY()"), std::to_string(k.y)) << k.script;
    }
}

TEST(JscodeNatives, LineToDrawsRightOfTheCentreAndMovesThePen) {
    Canvas c(160, 120);
    TestBlendTable blend;
    ASSERT_TRUE(c.run("lineTo(50, 0);"));
    EXPECT_EQ(c.eval("posX()"), "130");
    EXPECT_EQ(c.eval("posY()"), "60");
    for (int32_t x = 81; x < 128; ++x) EXPECT_NE(c.at(x, 60), 0u) << x;
    EXPECT_EQ(c.at(70, 60), 0u) << "nothing left of the pen";
    EXPECT_EQ(c.at(140, 60), 0u) << "nothing past the end";
    // line() does not move the pen.
    ASSERT_TRUE(c.run("line(0, 0, 20, 20);"));
    EXPECT_EQ(c.eval("posX()"), "130");
    EXPECT_NE(c.at(10, 10), 0u);
}

TEST(JscodeNatives, CircleFlagsLowByteChoosesRingOrDisc) {
    struct Case {
        const char* script;
        bool centre, rim;
    } cases[] = {
        {"circle(80, 60, 20, 256);", false, true},  // low byte 0: ring
        {"circle(80, 60, 20, 1);", true, true},
        {"circle(80, 60, 20, -1);", true, true},
        {"circle(80, 60, 20, 0);", false, true},
        {"circle(80, 60, -3, 1);", false, false},
        {"move(80, 60); circleTo(20, 1);", true, true},
        {"move(80, 60); circleTo(20, 512);", false, true},
    };
    for (const Case& k : cases) {
        Canvas c(160, 120);
        TestBlendTable blend;
        ASSERT_TRUE(c.run(k.script)) << k.script << ": " << c.error;
        EXPECT_EQ(c.at(80, 60) != 0, k.centre) << k.script;
        EXPECT_EQ(c.at(80, 40) != 0 || c.at(80, 41) != 0, k.rim) << k.script;
        if (!k.rim) { EXPECT_EQ(c.changed(), 0) << k.script; }
    }
}

TEST(JscodeNatives, SquaresAreInclusiveBoxesAndStayOpaque) {
    struct Case {
        const char* script;
        int32_t x1, y1, x2, y2;  // the box drawn; x2 < x1 for none
    } cases[] = {
        {"square(10, 10, 0, 0);", 10, 10, 10, 10},
        {"square(10, 10, 3, 2);", 10, 10, 13, 12},
        {"square(10, 10, -1, 5);", 0, 0, -1, -1},
        {"move(20, 20); squareTo(5, 5);", 18, 18, 22, 22},
        {"move(20, 20); squareTo(4, 4);", 18, 18, 22, 22},
        {"move(20, 20); squareTo(-3, -3);", 0, 0, -1, -1},
        {"alfa(0); square(1, 1, 1, 1);", 1, 1, 2, 2},  // the alpha does not apply
        {"square(-2000000000, -2000000000, 2000000000, 2000000000);", 0, 0, 0, 0},
        {"square(60, 40, 100, 100);", 60, 40, 63, 47},  // clipped to the frame
    };
    for (const Case& k : cases) {
        Canvas c(64, 48);
        ASSERT_TRUE(c.run(k.script)) << k.script << ": " << c.error;
        int expected = 0;
        for (int32_t y = 0; y < 48; ++y)
            for (int32_t x = 0; x < 64; ++x) {
                const bool in = x >= k.x1 && x <= k.x2 && y >= k.y1 && y <= k.y2;
                expected += in;
                if (in) { EXPECT_EQ(c.at(x, y), rgb_word(COL1)) << k.script << " at " << x << "," << y; }
            }
        EXPECT_EQ(c.changed(), expected) << k.script;
    }
}

TEST(JscodeNatives, AlphaClampsAndColourWraps) {
    Canvas c(64, 48);
    ASSERT_TRUE(c.run("alfa(300);"));
    EXPECT_EQ(c.ctx.alpha, 255);
    ASSERT_TRUE(c.run("alfa(-5);"));
    EXPECT_EQ(c.ctx.alpha, 0);
    ASSERT_TRUE(c.run("alfa(77.9);"));
    EXPECT_EQ(c.ctx.alpha, 77);

    ASSERT_TRUE(c.run("color(256, -1, 128);"));
    EXPECT_EQ(c.ctx.pen.color[0], 0);
    EXPECT_EQ(c.ctx.pen.color[1], 255);
    EXPECT_EQ(c.ctx.pen.color[2], 128);
    ASSERT_TRUE(c.run("col(0);"));
    EXPECT_EQ(rgb_word(c.ctx.pen.color), rgb_word(COL1));
    ASSERT_TRUE(c.run("col(1);"));
    EXPECT_EQ(rgb_word(c.ctx.pen.color), rgb_word(COL2));
    ASSERT_TRUE(c.run("col(0); col(7);"));
    EXPECT_EQ(rgb_word(c.ctx.pen.color), rgb_word(COL2));
    ASSERT_TRUE(c.run("color(\"x\", 1, 2);"));  // no number reads as 0
    EXPECT_EQ(c.ctx.pen.color[0], 0);
}

TEST(JscodeNatives, SourceMappingFillAndColourPick) {
    struct Step {
        const char* script;
        int32_t fill_src;
        int32_t mapped[4];
    } steps[] = {
        {"mapSrc(12);", 2, {0, 0, 1, 0}},
        {"fillSrc(0);", -1, {0, 0, 1, 0}},
        {"fillSrc(12);", 2, {0, 0, 1, 0}},
        {"fillSrc(11);", 2, {0, 0, 1, 0}},  // never mapped
        {"mapSrc(14); mapSrc(2); fillSrc(3);", 2, {0, 0, 1, 0}},
        {"mapSrc(10);", 0, {1, 0, 1, 0}},
        {"fillSrc(12);", 2, {1, 0, 1, 0}},
    };
    Canvas c(64, 48);
    for (const Step& s : steps) {
        ASSERT_TRUE(c.run(s.script)) << s.script << ": " << c.error;
        EXPECT_EQ(c.ctx.pen.fill_src, s.fill_src) << s.script;
        for (int k = 0; k < 4; ++k) EXPECT_EQ(c.ctx.pen.src_mapped[k], s.mapped[k]) << s.script << " source " << k;
    }
    // The point is held inside the picture: the left end of the bottom row of source 0.
    ASSERT_TRUE(c.run("colorSrc(-5, 99999, 10);"));
    const uint32_t want = source_pixel(0, 0, 47);
    EXPECT_EQ(c.ctx.pen.color[0], (want >> 16) & 0xFF);
    EXPECT_EQ(c.ctx.pen.color[1], (want >> 8) & 0xFF);
    EXPECT_EQ(c.ctx.pen.color[2], want & 0xFF);
    // An unmapped source leaves the colour.
    ASSERT_TRUE(c.run("color(1, 2, 3); colorSrc(5, 5, 11); colorSrc(5, 5, 2);"));
    EXPECT_EQ(rgb_word(c.ctx.pen.color), 0x010203u);

    // A new script starts with nothing mapped and full alpha, the pen where it was.
    ASSERT_TRUE(c.run("alfa(10); move(3, 4); rot(1.5);"));
    jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, true);
    EXPECT_EQ(c.ctx.alpha, 255);
    EXPECT_EQ(c.ctx.pen.fill_src, -1);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(c.ctx.pen.src_mapped[k], 0);
    EXPECT_EQ(c.ctx.pen.x, 3);
    EXPECT_EQ(c.ctx.pen.rot, 1.5);
}

TEST(JscodeNatives, FillSourceShowsThroughSquaresAndFills) {
    Canvas c(64, 48);
    TestBlendTable blend;
    ASSERT_TRUE(c.run("mapSrc(13); square(4, 5, 2, 2);"));
    for (int32_t y = 5; y <= 7; ++y)
        for (int32_t x = 4; x <= 6; ++x) EXPECT_EQ(c.at(x, y), source_pixel(3, x, y)) << x << "," << y;
    EXPECT_EQ(c.changed(), 9);
    c.clear();
    ASSERT_TRUE(c.run("circle(30, 24, 6, 1); triangle(40, 2, 60, 2, 50, 20, 1);"));
    EXPECT_NE(c.at(30, 24), 0u);
    EXPECT_NE(c.at(50, 8), 0u);
    c.clear();
    ASSERT_TRUE(c.run("fillSrc(0); alfa(128); triangle(40, 2, 60, 2, 50, 20, 1);"));
    EXPECT_NE(c.at(50, 8), 0u) << "pen colour at alpha";
    EXPECT_EQ(c.at(10, 40), 0u);
}

TEST(JscodeNatives, BlitSrcSizesAndSourceWindow) {
    struct Case {
        const char* script;
        int changed;  // pixels changed
    } cases[] = {
        {"blitSrc(0, 0, 10, 10, 0, 0);", 0},                 // no fill source
        {"mapSrc(11); blitSrc(0, 0, 0, 10, 0, 0);", 0},      // width 0
        {"mapSrc(11); blitSrc(0, 0, 10, 0, 0, 0);", 0},      // height 0
        {"mapSrc(11); blitSrc(0, 0, -5, 10, 0, 0);", 0},     // width -5
        {"mapSrc(11); blitSrc(0, 0, -1, 10, 0, 0);", 64 * 10},  // whole width
        {"mapSrc(11); blitSrc(0, 0, 4, -1, 0, 0);", 4 * 48},    // whole height
        {"mapSrc(11); blitSrc(2, 3, 5, 4, 0, 0);", 20},
    };
    for (const Case& k : cases) {
        Canvas c(64, 48);
        TestBlendTable blend;
        ASSERT_TRUE(c.run(k.script)) << k.script << ": " << c.error;
        EXPECT_EQ(c.changed(), k.changed) << k.script;
    }
    // The source window is pulled inside the picture, the target place is not moved: a window
    // asked at sx 62 of width 5 starts at 59.
    Canvas c(64, 48);
    TestBlendTable blend;
    ASSERT_TRUE(c.run("mapSrc(11); blitSrc(10, 10, 5, 1, 62, 0);"));
    EXPECT_EQ(c.at(9, 10), 0u);
    EXPECT_EQ(c.at(15, 10), 0u);
    // Opaque source pixels come through whole (the fourth byte is not written).
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(c.at(10 + i, 10), source_pixel(1, 59 + i, 0) & 0xFFFFFFu) << i;
}

TEST(JscodeNatives, TriangleToTurnsByThePenRotation) {
    Canvas c(64, 48);
    TestBlendTable blend;
    ASSERT_TRUE(c.run("move(30, 24); rot(3.14159265); triangleTo(10, 0, 0, 10, 0, 0, 0);"));
    // Points 10 left of the pen, 10 above it, and at it.
    EXPECT_NE(c.at(25, 24), 0u) << "edge between the pen and the point on its left";
    EXPECT_NE(c.at(29, 18) | c.at(30, 18), 0u) << "edge between the pen and the point above";
    EXPECT_EQ(c.at(35, 24), 0u);
    EXPECT_EQ(c.at(30, 29), 0u);
    EXPECT_EQ(c.ctx.pen.x, 30) << "the pen stays";
    // A rotation that is no number turns nothing; a NaN one draws without harm.
    c.clear();
    ASSERT_TRUE(c.run("rot(0); triangleTo(10, 0, 0, 10, 0, 0, 0);"));
    EXPECT_NE(c.at(35, 24), 0u);
    ASSERT_TRUE(c.run("rot(0/0); triangleTo(10, 0, 0, 10, 0, 0, 1);"));
}

TEST(JscodeNatives, TextIsPrintedLiterallyAndCutAt255) {
    font_colour = 0x00FF8040;
    {
        // 300 characters at font 1's fixed cell: ink up to cell 254, none from cell 255.
        int32_t cell = 0, height = 0;
        font_measure(&cell, &height, 1, "%s", "W");
        ASSERT_GT(cell, 0);
        Canvas c(cell * 260, 8);
        ASSERT_TRUE(c.run("var t = \"\"; for (var i = 0; i < 300; i++) t += \"W\"; move(0, 0); printTo(t);"));
        auto ink_in_cell = [&](int n) {
            for (int32_t y = 0; y < 8; ++y)
                for (int32_t x = n * cell; x < (n + 1) * cell; ++x)
                    if (c.at(x, y) != 0) return true;
            return false;
        };
        EXPECT_TRUE(ink_in_cell(0));
        EXPECT_TRUE(ink_in_cell(254));
        EXPECT_FALSE(ink_in_cell(255));
        EXPECT_FALSE(ink_in_cell(259));
    }
    struct Case {
        const char* script;
        int32_t x, y;
        const char* printed;
    } cases[] = {
        {"printAt(5, 5, \"%d%s%n%%\");", 5, 5, "%d%s%n%%"},
        {"printAt(5, 5, undefined);", 5, 5, "undefined"},
        {"printAt(5, 5, 42);", 5, 5, "42"},
        {"move(7, 9); printTo(\"pen\");", 7, 9, "pen"},
    };
    for (const Case& k : cases) {
        Canvas c(64, 48);
        ASSERT_TRUE(c.run(k.script)) << k.script << ": " << c.error;
        std::vector<uint32_t> want(c.frame.size(), 0);
        font_print(want.data(), k.x, k.y, 1, "%s", k.printed);
        EXPECT_EQ(c.frame, want) << k.script;
        EXPECT_GT(c.changed(), 0) << k.script;
    }
    // A text placed so far out that its 16-bit glyph places would wrap into view stays away.
    Canvas c(64, 48);
    ASSERT_TRUE(c.run("printAt(65541, 5, \"WWW\"); printAt(5, 65541, \"WWW\"); printAt(-65530, 5, \"WWW\");"));
    EXPECT_EQ(c.changed(), 0);
}

TEST(JscodeNatives, BlobTakesRemaindersIntoTheSpriteTable) {
    TestSprites sprites({{1, 1}, {31, 39}, {0, 0}});
    TestBlendTable blend;
    struct Case {
        const char* script;
        const char* same_as;
    } cases[] = {
        {"blob(30, 30, 33, 41);", "blob(30, 30, 1, 1);"},
        {"blob(30, 30, -1, -1);", "blob(30, 30, 31, 39);"},
        {"blob(30, 30, -32, -40);", "blob(30, 30, 0, 0);"},
    };
    for (const Case& k : cases) {
        Canvas a(160, 120), b(160, 120);
        ASSERT_TRUE(a.run(k.script)) << a.error;
        ASSERT_TRUE(b.run(k.same_as)) << b.error;
        EXPECT_GT(a.changed(), 0) << k.script;
        EXPECT_EQ(a.frame, b.frame) << k.script << " against " << k.same_as;
    }
    // Centred on the point: sprite (1, 1) is 11 wide, so it starts 5 left of x.
    Canvas c(160, 120);
    ASSERT_TRUE(c.run("blob(30, 30, 1, 1);"));
    EXPECT_EQ(c.at(24, 30), 0u);
    EXPECT_NE(c.at(25, 30), 0u);
    EXPECT_NE(c.at(35, 30), 0u);
    EXPECT_EQ(c.at(36, 30), 0u);
}

TEST(JscodeNatives, MissingArgumentsFailWithTheInterpretersError) {
    for (const char* script : {"line(1, 2);", "printAt(5, 5);", "circle(1, 2, 3);"}) {
        Canvas c(64, 48);
        EXPECT_FALSE(c.run(script)) << script;
        // A call passes exactly its parameters: the call's ')' comes where the next argument should.
        EXPECT_NE(c.error.find("Got ')' expected"), std::string::npos) << script << ": " << c.error;
        EXPECT_EQ(c.changed(), 0) << script;
        EXPECT_TRUE(c.run("square(1, 1, 0, 0);")) << "the interpreter stays usable: " << c.error;
    }
}

TEST(JscodeNatives, WithoutAFrameOfTheScreenSizeNothingIsDrawnOrMoved) {
    Canvas c(64, 48);
    TestBlendTable blend;
    jscode_natives_frame(&c.ctx, nullptr, 64, 48, COL1, COL2, false);
    ASSERT_TRUE(c.run("move(1, 1); moveTo(3, 3); lineTo(10, 10); square(0, 0, 5, 5); alfa(9); color(1, 2, 3);"));
    EXPECT_EQ(c.ctx.pen.x, 32);
    EXPECT_EQ(c.ctx.pen.y, 24);
    EXPECT_EQ(c.ctx.alpha, 9) << "state natives still work";
    EXPECT_EQ(c.ctx.pen.color[2], 3);
    // A frame of another size than the screen (the drawing routines' frame) is not drawn into.
    std::vector<uint32_t> small(32 * 24, 0);
    jscode_natives_frame(&c.ctx, small.data(), 32, 24, COL1, COL2, false);
    ASSERT_TRUE(c.run("square(0, 0, 5, 5); line(0, 0, 10, 10); printAt(0, 0, \"x\");"));
    EXPECT_TRUE(std::all_of(small.begin(), small.end(), [](uint32_t p) { return p == 0; }));
}

TEST(JscodeNatives, HugeShapesStayInsideTheFrameAndReturnAtOnce) {
    Canvas c(64, 48);
    TestBlendTable blend;
    c.frame.resize(64 * 48 + 64, 0xABCDEF01u);  // a guard row past the frame
    jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, false);
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(c.run("circle(32, 24, 2000000000, 1); circle(32, 24, 2000000000, 0);"
                      "circle(-2000000000, 0, 2000000000, 1); rect(-2000000000, -2000000000, 2147483647, 2147483647);"
                      "line(-2147483648, 0, 2147483647, 47); triangle(-2000000000, 0, 2000000000, 0, 0, 47, 1);"
                      "move(2147483647, 2147483647); lineTo(2147483647, 2147483647); blob(0, 0, 2147483647, -2147483648);"
                      "mapSrc(10); blitSrc(-2147483648, -2147483648, 2147483647, 2147483647, 2147483647, -2147483648);"
                      "blitSrc(60, 40, -1, -1, -2147483648, 2147483647); circle(60, 40, 30, 1); square(50, 40, 1000, 1000);"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    for (size_t i = 64 * 48; i < c.frame.size(); ++i) EXPECT_EQ(c.frame[i], 0xABCDEF01u) << i;
}

TEST(JscodeNatives, LogLinesRepeatedEveryFrameAreLoggedOnceThenCounted) {
    Canvas c(64, 48);
    const std::string marker = "jscode natives log " + std::to_string(reinterpret_cast<uintptr_t>(&c));
    const std::string script = "log(\"" + marker + "\"); log(\"" + marker + " b\"); log(\"" + marker + "\");";
    for (int frame = 0; frame < 4; ++frame) {
        jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, false);
        ASSERT_TRUE(c.run(script)) << c.error;
    }
    EXPECT_EQ(log_count_of("js log: " + marker), 1);
    EXPECT_EQ(log_count_of("js log: " + marker + " b"), 1);
    // A frame without them ends the count.
    jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, false);
    jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, false);
    EXPECT_EQ(log_count_of("(last line repeated 7 times) js log: " + marker), 1);
    EXPECT_EQ(log_count_of("(last line repeated 3 times) js log: " + marker + " b"), 1);
    // Once forgotten, the line is logged again.
    ASSERT_TRUE(c.run(script));
    EXPECT_EQ(log_count_of("js log: " + marker), 2);
    jscode_log_flush(&c.ctx);
    EXPECT_EQ(log_count_of("(last line repeated 1 times) js log: " + marker), 1);

    // Texts are logged as text: per-cent signs kept, control bytes escaped, long texts cut.
    ASSERT_TRUE(c.run("log(\"" + marker + " %s%n\\n\");"));
    EXPECT_EQ(log_count_of("js log: " + marker + " %s%n\\x0a"), 1);
    ASSERT_TRUE(c.run("var t = \"" + marker + "\"; for (var i = 0; i < 300; i++) t += \"z\"; log(t);"));
    std::string cut = "js log: " + marker + std::string(300, 'z');
    cut = cut.substr(0, 8 + JSCODE_LOG_TEXT_MAX) + "...";
    EXPECT_EQ(log_count_of(cut), 1);

    // More distinct lines than the counter holds: every one is logged, none lost.
    std::string many;
    for (int i = 0; i < JSCODE_LOG_LINES + 3; ++i) many += "log(\"" + marker + " n" + std::to_string(i) + "\");";
    ASSERT_TRUE(c.run(many));
    for (int i = 0; i < JSCODE_LOG_LINES + 3; ++i) EXPECT_EQ(log_count_of("js log: " + marker + " n" + std::to_string(i)), 1);

    // The interpreter's printed text goes the same way, one log line per printed line.
    jscode_script_output(&c.ctx, marker + " p1\n" + marker + " p2\n");
    EXPECT_EQ(log_count_of("js: " + marker + " p1"), 1);
    EXPECT_EQ(log_count_of("js: " + marker + " p2"), 1);
}

TEST(JscodeNatives, AFrameOfFillsPastTheDrawingBudgetFailsTheRunAndTheNextFrameDrawsAgain) {
    Canvas c(64, 48);
    TestBlendTable blend;
    const std::string fills = "for (var i = 0; i < 1000; i++) { square(0, 0, 63, 47); }";
    EXPECT_FALSE(c.run(fills));
    EXPECT_NE(c.error.find("drawing budget of the frame used up"), std::string::npos) << c.error;
    EXPECT_EQ(c.eval("i"), std::to_string(JSCODE_DRAW_FRAMES)) << "the call past the budget stops the run";
    // Drawing off the frame costs a pixel a call, so a long loop of it is left to the step budget.
    jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, false);
    EXPECT_TRUE(c.run("for (var i = 0; i < 5000; i++) { square(-100, -100, 10, 10); line(-9, -9, -1, -50); }")) << c.error;
    // The budget is per frame.
    jscode_natives_frame(&c.ctx, c.frame.data(), 64, 48, COL1, COL2, false);
    c.clear();
    // Ten frames of squares and ten discs over the frame (a disc's rows count twice): 30 of 64.
    EXPECT_TRUE(c.run("for (var i = 0; i < 10; i++) { square(0, 0, 63, 47); circle(32, 24, 100, 1); }")) << c.error;
    EXPECT_NE(c.at(0, 0), 0u);
}
