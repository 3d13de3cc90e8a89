// The isometric box: corner offsets, filled and outlined faces.
#include "sources/scenes3d/isobox.h"

#include <array>
#include <cmath>

#include "core/engine.h"
#include "gfx/raster/raster.h"
#include "sources/scenes3d/izocube.h"
#include "sources/scenes3d/vodrin/vodrin.h"

namespace {

// Turns an anchor, two ground extents and a height into the three visible faces of a box, then
// fills or outlines them. Every box but the template one goes through the same corner calculation,
// which takes its ground offsets from iso_axes. The public functions mainly choose the three face
// colours, from cube state or palettes, and pass them on in right, left, top order. The row
// version repeats the whole-frame drawing step by step, so a change to one must be made in the
// other.
constexpr double ISO_C = 0.8660253965;  // cos 30 degrees as the boxes have always used it
constexpr double ISO_S = 0.5000000126;

struct BoxFaces {
    PolyPoint face[3][4];  // right, left, top
};

// With positive extents ry and ly are negative, which is up on screen. For x = 200, y = 300, a = b
// = 100 and h = 40, the top front corner is (200, 260), the right face reaches (286, 210), the
// left one (114, 210), and the top's back corner is (200, 160).
BoxFaces box_faces(int32_t x, int32_t y, float a, float b, float h) {
    const IsoAxes ax = iso_axes(a, b);
    const float X = static_cast<float>(x), Y = static_cast<float>(y), T = static_cast<float>(y) - h;
    const float rx = static_cast<float>(ax.rx), ry = static_cast<float>(ax.ry);
    const float lx = static_cast<float>(ax.lx), ly = static_cast<float>(ax.ly);
    return {{{{X, T}, {X + rx, T + ry}, {X + rx, Y + ry}, {X, Y}},
             {{X, T}, {X + lx, T + ly}, {X + lx, Y + ly}, {X, Y}},
             {{X, T}, {X + rx, T + ry}, {X + rx + lx, T + ry + ly}, {X + lx, T + ly}}}};
}

// A corner as a whole pixel; corners of absurd heights stay far off screen as integers.
int32_t pixel(float v) {
    constexpr float LIMIT = 1.0e9f;
    // Only NaN differs from itself. It is caught first because it passes both limit tests, and
    // converting it to an integer is undefined.
    if (!(v == v)) return 0;
    return static_cast<int32_t>(v > LIMIT ? LIMIT : v < -LIMIT ? -LIMIT : v);
}

void outline(uint32_t* frame, const PolyPoint (&face)[4], const uint8_t* colour) {
    for (int i = 0; i < 4; ++i) {
        const PolyPoint& p = face[i];
        // The modulo joins the last corner back to the first, closing the outline.
        const PolyPoint& q = face[(i + 1) % 4];
        draw_line_alpha(frame, pixel(p.x), pixel(p.y), pixel(q.x), pixel(q.y), colour, 255, 0);
    }
}

void filled_box(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* const colours[3]) {
    const BoxFaces f = box_faces(x, y, a, b, h);
    // Each face is finished before the next begins, so an edge shared by two faces ends up with
    // the later one's colour on top.
    for (int k = 0; k < 3; ++k) {
        polygon_fill_alpha(frame, colours[k], f.face[k], 4, 255);
        outline(frame, f.face[k], colours[k]);
    }
}

// Red goes to the high byte: 255, 128, 0 becomes 0xFF8000.
uint32_t packed(const uint8_t* rgb) { return uint32_t{rgb[0]} << 16 | uint32_t{rgb[1]} << 8 | rgb[2]; }

void filled_box_rows(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* const colours[3],
                     int32_t row_first, int32_t row_end) {
    const BoxFaces f = box_faces(x, y, a, b, h);
    for (int k = 0; k < 3; ++k) {
        polygon_fill_alpha_rows(frame, screen_width, screen_height, colours[k], f.face[k], 4, 255, row_first, row_end);
        const uint32_t colour = packed(colours[k]);
        for (int i = 0; i < 4; ++i) {
            const PolyPoint& p = f.face[k][i];
            const PolyPoint& q = f.face[k][(i + 1) % 4];
            AaLineSetup line;
            // row_last is inclusive while row_end is not. For rows 10 to 20, a line covering rows
            // 5 to 10 is still drawn, and one starting at row 20 is left to the next band.
            if (draw_line_alpha_setup(pixel(p.x), pixel(p.y), pixel(q.x), pixel(q.y), 0, line) &&
                line.row_last >= row_first && line.row_first < row_end)
                draw_line_alpha_rows(frame, line, colour, 255, row_first, row_end);
        }
    }
}

void outline_box(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* colour) {
    const BoxFaces f = box_faces(x, y, a, b, h);
    for (const auto& face : f.face) outline(frame, face, colour);
}

// Extents far outside any frame would overflow the integer truncation: they are held at a
// size that still lies off every screen.
int32_t whole(float v) {
    constexpr float LIMIT = 1.0e8f;
    if (!(v == v)) return 0;
    if (v > LIMIT) v = LIMIT;
    if (v < -LIMIT) v = -LIMIT;
    return static_cast<int32_t>(v);
}

}  // namespace

IsoAxes iso_axes(float a, float b) {
    const int32_t A = whole(a), B = whole(b);
    return {static_cast<int32_t>(A * ISO_C), -static_cast<int32_t>(A * ISO_S), -static_cast<int32_t>(B * ISO_C),
            -static_cast<int32_t>(B * ISO_S)};
}

void izocube_draw_cube(const IzocubeState& s, uint32_t* frame, int32_t x, int32_t y, float a, float b, float h) {
    // Keeps the low byte of each channel, so 300 would come out as 44. The arrays are returned by
    // value and held in locals, which keeps the colour pointers valid through the drawing call.
    const auto bytes = [](const int32_t (&c)[3]) {
        return std::array<uint8_t, 3>{static_cast<uint8_t>(c[0] & 255), static_cast<uint8_t>(c[1] & 255),
                                      static_cast<uint8_t>(c[2] & 255)};
    };
    const std::array<uint8_t, 3> right = bytes(s.col1), left = bytes(s.col2), top = bytes(s.col3);
    const uint8_t* colours[3] = {right.data(), left.data(), top.data()};
    filled_box(frame, x, y, a, b, h, colours);
}

void izocube_draw_cube_rows(const IzocubeState& s, uint32_t* frame, int32_t x, int32_t y, float a, float b, float h,
                            int32_t row_first, int32_t row_end) {
    const uint8_t right[3] = {uint8_t(s.col1[0] & 255), uint8_t(s.col1[1] & 255), uint8_t(s.col1[2] & 255)};
    const uint8_t left[3] = {uint8_t(s.col2[0] & 255), uint8_t(s.col2[1] & 255), uint8_t(s.col2[2] & 255)};
    const uint8_t top[3] = {uint8_t(s.col3[0] & 255), uint8_t(s.col3[1] & 255), uint8_t(s.col3[2] & 255)};
    const uint8_t* colours[3] = {right, left, top};
    filled_box_rows(frame, x, y, a, b, h, colours, row_first, row_end);
}

void izocube_draw_cube_outline(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* colour) {
    outline_box(frame, x, y, a, b, h, colour);
}

void vodrin_draw_box(const VodrinState& s, uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, int32_t n) {
    // An index past either end of the table uses entry 0, not the nearest entry.
    if (n < 0 || n >= VODRIN_PALETTE_ENTRIES) n = 0;
    const uint8_t* colours[3] = {s.palettes[0][n], s.palettes[1][n], s.palettes[2][n]};
    filled_box(frame, x, y, a, b, h, colours);
}

void vodrin_draw_box_outline(uint32_t* frame, int32_t x, int32_t y, float a, float b, float h, const uint8_t* colour) {
    outline_box(frame, x, y, a, b, h, colour);
}

void vodrin_draw_box_template(const VodrinState& s, uint32_t* frame, float x, float y, float size, uint8_t* colour) {
    const float k = size / 100.0f;
    for (int f = 0; f < 3; ++f) {
        PolyPoint quad[4];
        for (int i = 0; i < 4; ++i) quad[i] = {s.face_template[f][i].x * k + x, s.face_template[f][i].y * k + y};
        // The changes build up: 200, 150, 100 fills the right face, 0, 150, 100 the left and 0,
        // 150, 0 the top. A caller drawing several boxes must set the colour again before each.
        if (f == 1) colour[0] = 0;
        if (f == 2) colour[2] = 0;
        polygon_fill_alpha(frame, colour, quad, 4, 255);
    }
}
