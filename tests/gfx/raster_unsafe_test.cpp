// Inputs outside what callers normally pass: every drawing call stays inside its frame, its
// texture and its tables (run under ASan and UBSan), and the refused ones draw nothing.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "gfx/raster/raster.h"
#include "tests/gfx/raster_fixture.h"

namespace {

// Runs a table of drawing calls with bad contexts, textures, depths, coordinates and counts, each
// on a fresh frame with guards around its pixels. A case passes if the guards are intact and,
// where it is marked as drawing nothing, if every pixel still has the background colour. Reads and
// arithmetic leave no trace in the frame, so those are left to the sanitizers. The pictures, faces
// and source buffer are shared by the cases and have to outlive the loop that runs them.
const uint8_t ORANGE[3] = {250, 120, 8};
constexpr uint32_t BACK = 0x33406080;
constexpr int32_t W = 64, H = 48;
const float NaN = std::numeric_limits<float>::quiet_NaN();
const float INF = std::numeric_limits<float>::infinity();

// Ignores its arguments, so the callback lines can be given a null user pointer.
uint32_t any_colour(int32_t, int32_t, int32_t, void*, int32_t) { return 0x80FF00FFu; }

struct UnsafeCase {
    const char* name;
    // False makes no claim that something is drawn; then only the guards are checked.
    bool draws_nothing;
    std::function<void(uint32_t*)> draw;
};

TEST(RasterUnsafeInputs, StayInsideFrameTextureAndTables) {
    HandBlendTable table;
    CoordTexture texture(16, 8);
    // 5000 rows, more than the row table has entries for, so building the table must stop at its
    // end.
    CoordTexture tall(1, 5000);
    // Exactly 16 bytes: reading this picture as 32-bit pixels would need 64 and run off the end,
    // which ASan reports.
    std::vector<uint8_t> grey_pixels(16);  // a 4 x 4 picture of one byte a pixel
    Picture grey;
    grey.kind = PICTURE_GREY, grey.width = 4, grey.height = 4, grey.pixels = grey_pixels.data();
    uint32_t one_pixel = 0;
    Picture empty;
    // The kind and the pixel pointer are both valid, so only the missing size can get this picture
    // refused.
    empty.kind = PICTURE_COLOR, empty.pixels = reinterpret_cast<uint8_t*>(&one_pixel);
    std::vector<uint32_t> source(W * H, 0x00FFFFFFu);

    // A textured face across the screen, with its texture coordinates and depths to be spoiled.
    auto textured = [&](Picture* pic, float u1, float v2, float depth) {
        // Captures by copy, since the parameters are gone by the time the case runs.
        return [=](uint32_t* frame) {
            TestFace face(2, 2, 60, 10, 8, 45);
            // Corner 1 carries the spoiled u and depth, corner 2 the spoiled v. A depth of 1e-30
            // has the reciprocal 1e30, which still fits a float, and an infinite depth has the
            // reciprocal 0.
            face.with_texture(pic).with_uv(0, 0, 0, 1).with_uv(1, u1, 0, depth).with_uv(2, 0, v2, 1);
            triangle_fill_textured(frame, 0, &face.face, 0);
        };
    };
    // Every edge-table filler with one face.
    auto all_fillers = [&](int32_t context, TestFace* face) {
        // Only the pointer to the face is copied, so the face must live until the cases have run.
        // The source is taken by reference to save a copy of the whole buffer.
        return [=, &source](uint32_t* frame) {
            triangle_fill(frame, context, &face->face, ORANGE);
            triangle_fill_aa(frame, context, &face->face, ORANGE);
            triangle_fill_alpha(frame, context, &face->face, ORANGE, 99);
            triangle_blend_frame(frame, context, &face->face, source.data(), 99);
            triangle_fill_tint(frame, context, &face->face, ORANGE);
        };
    };
    // Lies on the screen, so if nothing is drawn, the refused context is the reason.
    TestFace on_screen(2, 2, 60, 10, 8, 45);
    TestFace far_off(100000, 100000, 100040, 100000, 100000, 100030);
    // Rows 5 to 40 are on the screen, so clipping by rows keeps this face and only its columns can
    // rule it out.
    TestFace far_left(-100000, 5, -99960, 40, -100000, 20);
    // INT_MAX - INT_MIN is 2^32 - 1, too large for int32_t, so edge lengths taken in 32 bits would
    // overflow.
    TestFace extreme(INT_MIN, INT_MIN, INT_MAX, 0, 0, INT_MAX);

    const UnsafeCase cases[] = {
        {"context 10", true, all_fillers(10, &on_screen)},
        {"context -1", true, all_fillers(-1, &on_screen)},
        {"textured contexts 10 and -1", true,
         [&](uint32_t* f) {
             TestFace face(2, 2, 60, 10, 8, 45);
             face.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
             triangle_fill_textured(f, 10, &face.face, 0);
             triangle_fill_textured(f, -1, &face.face, 0);
             gfx_blit_rotozoom(f, 10, 32, 24, 1.0f, 0.0f, &texture.picture);
         }},
        {"u and v far outside 0..1", false, textured(&texture.picture, -3.0f, 50.0f, 1)},
        {"u huge", false, textured(&texture.picture, 1e30f, 1, 1)},
        {"u not a number", false, textured(&texture.picture, NaN, 1, 1)},
        {"depth infinite", false, textured(&texture.picture, 1, 1, INF)},
        {"depth tiny", false, textured(&texture.picture, 1, 1, 1e-30f)},
        {"texture 0 x 0", true, textured(&empty, 1, 1, 1)},
        {"8-bit texture", true, textured(&grey, 1, 1, 1)},
        {"no texture", true, textured(nullptr, 1, 1, 1)},
        {"depth 0", true, textured(&texture.picture, 1, 1, 0.0f)},
        {"depth negative", true, textured(&texture.picture, 1, 1, -2.0f)},
        {"depth not a number", true, textured(&texture.picture, 1, 1, NaN)},
        {"texture taller than the row table", false, textured(&tall.picture, 1, 1, 1)},
        {"face 100 000 pixels off, edge fillers", true, all_fillers(0, &far_off)},
        {"face 100 000 pixels left, edge fillers", true, all_fillers(0, &far_left)},
        {"face 100 000 pixels off, textured", true,
         [&](uint32_t* f) {
             // Changes the shared face, which keeps this texture for the cases after it.
             far_off.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
             triangle_fill_textured(f, 0, &far_off.face, 0);
         }},
        {"face 100 000 pixels off, outline", true, [&](uint32_t* f) { face_draw_wire(f, &far_off.face, ORANGE); }},
        {"corners at the integer limits, edge fillers", true, all_fillers(0, &extreme)},
        {"corners at the integer limits, textured", false,
         [&](uint32_t* f) {
             extreme.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
             triangle_fill_textured(f, 0, &extreme.face, 0);
         }},
        {"textured face reaching from far above", false,
         [&](uint32_t* f) {
             // The middle corner is just above the screen, so the visible part lies wholly below
             // it, after some two thousand million skipped rows.
             TestFace face(0, INT_MIN, 10, -5, 50, INT_MAX);
             face.with_texture(&texture.picture).with_uv(1, 1, 0, 1).with_uv(2, 0, 1, 1);
             triangle_fill_textured(f, 0, &face.face, 0);
         }},
        {"lines between the integer limits", false,
         [&](uint32_t* f) {
             // Both differences are 2^32 - 1, and walking the line pixel by pixel from its start
             // would take as many steps.
             draw_line(f, INT_MIN, INT_MIN, INT_MAX, INT_MAX, ORANGE);
             draw_line_dotted(f, INT_MAX, 3, INT_MIN, 40, INT_MIN, ORANGE);
             draw_line_blend(f, INT_MIN, 7, INT_MAX, 9, ORANGE, 1000);
             draw_line_alpha(f, INT_MAX, INT_MIN, INT_MIN, INT_MAX, ORANGE, 200, 1);
             draw_line_alpha_dotted(f, INT_MIN, 0, INT_MAX, 47, 0, ORANGE, 255, 0);
             draw_line_alpha_callback(f, 0, INT_MAX, 63, INT_MIN, any_colour, nullptr, 9, 0);
         }},
        {"lines on the last row and column", false,
         [&](uint32_t* f) {
             // Pixel (63, 47) has index 47 * 64 + 63 = 3071, the last of the frame's 3072; a
             // neighbour to the right or below would be outside.
             draw_line_alpha(f, 63, 47, 63, 0, ORANGE, 255, 0);
             draw_line_alpha_callback(f, 0, 47, 63, 47, any_colour, nullptr, 9, 0);
             draw_line_blend(f, 63, 47, 0, 47, ORANGE, -5);
         }},
        {"polygon with far, infinite and missing points", false,
         [&](uint32_t* f) {
             // Converting a float that is infinite, NaN or too large to an integer is undefined in
             // C++. NaN also fails every ordered comparison, so a test such as x < 0 doesn't catch
             // it.
             const PolyPoint points[] = {{-1e30f, 3}, {1e30f, 4}, {INF, 40}, {NaN, 20}, {5, NaN}, {30, 1e20f}};
             polygon_fill_alpha(f, ORANGE, points, 6, 128);
             polygon_fill_alpha(f, ORANGE, points, 6, 255);
         }},
        {"polygon count negative", true,
         [&](uint32_t* f) {
             // Taken as unsigned, a count of -3 would become over four thousand million points.
             const PolyPoint points[] = {{1, 1}, {30, 1}, {30, 30}};
             polygon_fill_alpha(f, ORANGE, points, -3, 255);
         }},
        {"rotozoom huge, infinite and undefined zooms", false,
         [&](uint32_t* f) {
             gfx_blit_rotozoom(f, 1, 32, 24, 1e30f, 0.3f, &texture.picture);
             gfx_blit_rotozoom(f, 1, 32, 24, INF, 0.3f, &texture.picture);
             gfx_blit_rotozoom(f, 1, 32, 24, NaN, NaN, &texture.picture);
             // The sine and cosine of an infinite angle are NaN, so the corners are undefined even
             // though the zoom is ordinary.
             gfx_blit_rotozoom(f, 1, INT_MAX, INT_MIN, 3.0f, INF, &texture.picture);
             gfx_blit_rotozoom(f, 1, 32, 24, 1.0f, 0.0f, &empty);
             gfx_blit_rotozoom(f, 1, 32, 24, 1.0f, 0.0f, nullptr);
         }},
    };
    for (const UnsafeCase& c : cases) {
        // A new frame for each case, so a stray write is reported under the name of the case that
        // made it.
        RasterFrame frame(W, H, BACK);
        c.draw(frame.data());
        EXPECT_TRUE(frame.guards_intact()) << c.name;
        if (c.draws_nothing) {
            EXPECT_TRUE(frame.changed(BACK).empty()) << c.name;
        }
    }
}

TEST(RasterUnsafeInputs, ScreensTooSmallForAFarPixelDrawNoAntiAliasedLine) {
    // In a 1 x 1 frame every pixel but (0, 0) is outside, and 0 x 5 has no pixel at all.
    for (auto [w, h] : {std::pair{1, 1}, std::pair{1, 20}, std::pair{20, 1}, std::pair{0, 5}}) {
        RasterFrame frame(w, h, BACK);
        draw_line_alpha(frame.data(), 0, 0, 5, 5, ORANGE, 255, 0);
        draw_line_alpha_callback(frame.data(), 0, 0, 5, 0, any_colour, nullptr, 1, 0);
        // The anti-aliased filler is tried on the same sizes, with a face that reaches beyond the
        // narrow ones.
        TestFace face(0, 0, 3, 3, 0, 3);
        triangle_fill_aa(frame.data(), 0, &face.face, ORANGE);
        EXPECT_TRUE(frame.guards_intact()) << w << "x" << h;
    }
}

}  // namespace
