// Software rasterizer: the row offset table, the line clipper, solid, dotted, blended and
// anti-aliased lines, face outlines, and the face fillers (solid, outlined, alpha, frame-blend,
// tinted, textured) with the polygon filler. Everything draws into frames of
// screen_width x screen_height 32-bit pixels (bytes blue, green, red, fourth byte), reading the
// screen size at every call, and clips to that frame itself.
//
// Colours are three bytes red, green, blue. Opaque writes store red << 16 | green << 8 | blue.
//
// Threads: no locks. Every call writes only its own frame and the tables of the render
// context it was given; calls in different contexts run at the same time on different
// threads, two calls in one context must not overlap. raster_row_table_init runs once at
// start-up on the core thread, before any render worker draws.
#pragma once
#include <cstdint>
#include <vector>

#include "core/picture.h"
#include "gfx/model3d/mesh3d.h"

// ---- render contexts and their tables ----

constexpr int EDGE_CONTEXTS = 10;                // render contexts 0..9; fillers refuse others
constexpr int EDGE_ROWS = 2048;                  // rows of every table until start-up sizes them
constexpr int32_t EDGE_EMPTY_LEFT = 777777;      // left entry of a row no edge reached
constexpr int32_t EDGE_EMPTY_RIGHT = -777777;    // right entry of a row no edge reached
constexpr int TEXTURE_ROW_ENTRIES = 4096;        // texture rows a textured face can address

// Per render context: the smallest (left) and largest (right) x the current face's edges reach
// on each frame row. The tables hold edge_table_rows() rows; rows beyond are never drawn.
struct EdgeTable {
    std::vector<int32_t> left = std::vector<int32_t>(EDGE_ROWS, EDGE_EMPTY_LEFT);
    std::vector<int32_t> right = std::vector<int32_t>(EDGE_ROWS, EDGE_EMPTY_RIGHT);
};
extern EdgeTable edge_tables[EDGE_CONTEXTS];
int32_t edge_table_rows();

// Pixel offset of the first pixel of each frame row: entry i = i * raster_row_width. At least
// EDGE_ROWS entries, more when the largest frame drawn into (a canvas twice the screen size)
// is taller. Read-only after raster_row_table_init.
extern std::vector<int32_t> raster_row_table;
extern int32_t raster_row_width;  // screen_width when the table was built

// Builds raster_row_table from the current screen_width and sizes the row and edge tables for
// frames up to twice the current screen height. Core thread, before the render workers draw.
void raster_row_table_init();

// ---- lines ----

// Clips the line to the screen in place. 0: draw it with the rewritten endpoints; -1: skip it
// (the endpoints are then unchanged). Endpoints beyond different borders are pulled onto the
// borders, so a line that misses the screen can still give a point or a piece along a border.
int line_clip(int32_t* x0, int32_t* y0, int32_t* x1, int32_t* y1);

// One opaque colour, both endpoints set; the fourth byte of each pixel becomes 0.
void draw_line(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour);
// Every n-th pixel of draw_line's line, starting with the first; n below 1 acts as 1.
void draw_line_dotted(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n,
                      const uint8_t* colour);
// draw_line_dotted's pixels on frame rows [row_first, row_end) only: bands of rows drawn apart
// give its bytes.
void draw_line_dotted_rows(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n,
                           const uint8_t* colour, int32_t row_first, int32_t row_end);
// The colour mixed in through the blend table at weight 0..127 (0 leaves the frame, 127 sets
// the colour; above 127 acts as 127); the fourth byte is kept.
void draw_line_blend(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                     int32_t weight);
// Fixed forms drawing into frame_current: every 2nd / 3rd pixel opaque, every 2nd blended.
void draw_line_dot2_work(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour);
void draw_line_dot3_work(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour);
void draw_line_blend_dot2_work(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                               int32_t weight);

// Per-step colour of draw_line_alpha_callback: (byte offset of the near pixel from
// frame_current, near x, near y, user, level 0..255) -> 0xAARRGGBB, colour and opacity.
using LinePixelFn = uint32_t (*)(int32_t offset, int32_t x, int32_t y, void* user, int32_t level);

// Anti-aliased line: two pixels a step, coverage split by the sub-pixel position, blended at
// opacity 0..255 (blue, green, red written; fourth byte kept). skip_first 1 leaves out the
// pixel at the lower end of the major axis (the caller's end point on a right-to-left or
// bottom-to-top line). No near pixel lies in the last column or row.
void draw_line_alpha(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                     uint8_t opacity, uint8_t skip_first);
// draw_line_alpha's plain twin: every line through the clipper, every step's pixel worked out anew.
void draw_line_alpha_plain(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour,
                           uint8_t opacity, uint8_t skip_first);
// draw_line_alpha in two halves, for callers that draw one line into several bands of rows:
// the set-up (clip, clamps, order) once, then any band's rows. The rows of every band give
// exactly the bytes draw_line_alpha gives there, whatever the bands.
struct AaLineSetup {
    int64_t acc0;       // minor coordinate of step 0, 16.16
    int64_t step;       // minor change a step, 16.16
    int32_t major0;     // major coordinate of step 0
    int32_t count;      // last step
    int32_t first;      // first step drawn (1 with skip_first)
    int32_t row_first;  // rows the line touches, far pixels included
    int32_t row_last;
    uint8_t x_major;
};
// False: draw_line_alpha would draw nothing.
bool draw_line_alpha_setup(int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t skip_first, AaLineSetup& line);
// The line's pixels on frame rows [row_first, row_end) only. colour: red << 16 | green << 8 | blue.
void draw_line_alpha_rows(uint32_t* frame, const AaLineSetup& line, uint32_t colour, uint8_t opacity,
                          int32_t row_first, int32_t row_end);
// Steps skip_first, skip_first + n, ... of draw_line_alpha; n below 1 acts as 1.
void draw_line_alpha_dotted(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t n,
                            const uint8_t* colour, uint8_t opacity, uint8_t skip_first);
// Colour and opacity from the callback at every step; also raises the fourth byte by the
// painted coverage.
void draw_line_alpha_callback(uint32_t* frame, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                              LinePixelFn callback, void* user, uint8_t level, uint8_t skip_first);

// A face's three edges (P0-P1, P0-P2, P2-P1) as anti-aliased lines between the screen points.
void face_draw_wire(uint32_t* frame, const Face3D* face, const uint8_t* colour);
void face_draw_wire_alpha(uint32_t* frame, const Face3D* face, const uint8_t* colour, uint8_t opacity);
void face_draw_wire_dotted(uint32_t* frame, const Face3D* face, int32_t n, const uint8_t* colour,
                           uint8_t opacity);

// ---- face fillers on the edge tables ----

// Walks the edge from (x0, y0) to (x1, y1) in 16.16 fixed point and widens left/right of every
// row 0..rows-1 it touches (rows: the frame height, at most the tables' rows).
void edge_walk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t* left, int32_t* right, int32_t rows);

// The fillers read the screen points (sx, sy) of the face's three corners. A context outside
// 0..9 draws nothing and logs one line. A face with a corner outside the filler's window
// (F screen sizes around the screen: 4 solid, 2 alpha and frame blend, 8 tint) draws nothing.

// Flat colour, fourth byte 0.
void triangle_fill(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour);
// triangle_fill on frame rows [row_first, row_end) only, for callers that fill one face into
// several bands of rows: the rows of every band give exactly triangle_fill's bytes there. The
// caller's table (of edge_table_rows() rows) stands in for a context's, so callers on several
// threads need no context each. colour: red << 16 | green << 8 | blue.
void triangle_fill_rows(uint32_t* frame, EdgeTable& table, const Face3D* face, uint32_t colour, int32_t row_first,
                        int32_t row_end);
// triangle_fill's plain twin: resets and scans every row of the tables, not the face's rows only.
void triangle_fill_plain(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour);
// triangle_fill over an opaque anti-aliased outline of the face in the same colour.
void triangle_fill_aa(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour);
// The colour blended at alpha (low byte; level = byte / 2) over the frame; fourth byte 255.
void triangle_fill_alpha(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour,
                         int32_t alpha);
// The source frame's pixels at the same positions blended at alpha over the frame; fourth byte 255.
void triangle_blend_frame(uint32_t* frame, int32_t context, const Face3D* face, const uint32_t* source,
                          int32_t alpha);
// Each channel scaled by the colour's channel through the blend table; fourth byte 0.
void triangle_fill_tint(uint32_t* frame, int32_t context, const Face3D* face, const uint8_t* colour);

// ---- polygon filler ----

struct PolyPoint {
    float x, y;  // screen pixels, origin at the top-left pixel
};
// Even-odd scanline fill of the closed polygon (count points): opaque at alpha 255 (fourth
// byte 0), else blended at level (alpha & 255) / 2 (fourth byte 255). Thread-safe: its
// crossing store belongs to the calling thread.
void polygon_fill_alpha(uint32_t* dst, const uint8_t* colour, const PolyPoint* points, int32_t count, int32_t alpha);
// The same into a picture of w x h pixels rather than the screen.
void polygon_fill_alpha_in(uint32_t* dst, int32_t w, int32_t h, const uint8_t* colour, const PolyPoint* points,
                           int32_t count, int32_t alpha);
// Only its rows [row_first, row_end): each row is filled as the whole fill fills it, so bands
// of rows filled on several threads give the same picture.
void polygon_fill_alpha_rows(uint32_t* dst, int32_t w, int32_t h, const uint8_t* colour, const PolyPoint* points,
                             int32_t count, int32_t alpha, int32_t row_first, int32_t row_end);

// ---- textured filler ----

// Per render context: the address of each texture row (rows from the texture's height on
// read its last row), rebuilt from the face's texture at every call.
extern const uint32_t* texture_row_tables[EDGE_CONTEXTS][TEXTURE_ROW_ENTRIES];

// Fills the face with its texture, perspective-correct in u, v over the corners' depths
// (tz), point-sampled, texels written unchanged with their fourth byte. A texture that is
// missing, empty or 8-bit, or a depth of 0 or less, draws nothing; texel positions outside
// the texture are clamped into it. no_draw (low byte non-zero) rebuilds the row table only.
void triangle_fill_textured(uint32_t* frame, int32_t context, const Face3D* face, int32_t no_draw);

// ---- picture rotation (2D library) ----

// Draws the 32-bit picture scaled by zoom and turned by angle (radians, clockwise on screen)
// about (centre_x, centre_y), as two textured faces in the given render context.
void gfx_blit_rotozoom(uint32_t* dst, int32_t context, int32_t centre_x, int32_t centre_y, float zoom,
                       float angle, const Picture* picture);
