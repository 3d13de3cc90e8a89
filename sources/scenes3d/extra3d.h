// "extra3d": eight fixed scenes of seven 3DS models (two heads, four poses of a figure and
// a titles model) whose faces are drawn by the source's own callbacks as gradient fills,
// midpoint curves, bursting outlines, needles and strands along random walks over the mesh.
//
// Threads: MSG_LOAD, MSG_DEFAULTS, MSG_TICK and MSG_PARSE on the core thread; MSG_RENDER on
// the slot's render thread. Slots stay apart: every render context draws its own copy of
// each model, has its own shading values and its own face-time arrays, so two slots showing
// the source at once share only the read-only path tables and the camera.
#pragma once
#include <cstdint>
#include <vector>

#include "core/registry.h"
#include "gfx/model3d/matrix.h"
#include "gfx/model3d/model3d.h"
#include "gfx/raster/raster.h"

struct Extra3dState {
    int32_t type;
    int32_t phase;
    int32_t start_time;
    float figure_depth[4];
    float sweep_pos[7];
    float swing;
    int32_t swing_falling;
    int32_t render_count;
};
static_assert(sizeof(Extra3dState) == 17 * 4);

constexpr int EXTRA3D_MODELS = 7;
constexpr int EXTRA3D_CONTEXTS = 4;
constexpr int EXTRA3D_INSTANCES = 7;
constexpr int EXTRA3D_WALK = 32;           // entries of one walk
constexpr int EXTRA3D_FACE_PATHS = 96;     // entries per face: three walks
constexpr int EXTRA3D_CANDIDATES = 8;      // faces a walk may leave a vertex through

extern Extra3dState extra3d_defaults;
// Model m's copy for render context c; only the first object is drawn.
extern Model3D extra3d_models[EXTRA3D_CONTEXTS][EXTRA3D_MODELS];
extern int32_t* extra3d_paths[EXTRA3D_MODELS];  // face_count * 96 entries, or null
extern int32_t extra3d_max_faces;
// Per slot: seven arrays of extra3d_max_faces start times (ms; 0 not started), or null.
extern int32_t* extra3d_face_times[EXTRA3D_CONTEXTS][EXTRA3D_INSTANCES];
extern Matrix4 extra3d_camera;

// The first object of model m in context c, or null when the model did not load.
Object3D* extra3d_object(int c, int m);
// Face count of model m's first object (0 when missing).
int32_t extra3d_face_count(int m);

// Loads the seven models (one copy per render context), builds the path tables, allocates
// the face-time arrays and sets the camera. A model without an object leaves its scenes empty.
void extra3d_load_models();
// Releases everything extra3d_load_models built (tests load other model sets).
void extra3d_unload_models();
// Fills table (face_count * 96 entries) with three 32-entry walks per face.
// use_index: look up a vertex's faces through a vertex-to-face index instead of scanning.
void extra3d_build_paths(int32_t* table, const Object3D& object, bool use_index = true);

// ---- the banded draw: the scene's pieces kept in painted order, then drawn a band of rows at
// a time, each band on whichever render thread is idle ----
// Many small chunks and bands, so that the render threads finish each pass close together.
constexpr int32_t EXTRA3D_BANDS = 16;   // bands of rows of the swinging head (type 5)
constexpr int32_t EXTRA3D_CHUNKS = 64;  // runs of its faces kept side by side

// An AaLineSetup narrowed to half its bytes, as the bands read some 300,000 a frame: its
// coordinates fit 16 bits and its 16.16 ones 32 while the frame's sides stay within
// EXTRA3D_BANDS_SIDE.
constexpr int32_t EXTRA3D_BANDS_SIDE = 32767;
struct Extra3dLinePiece {
    int32_t acc0, step;
    int16_t major0, count, row_first, row_last;
    uint32_t colour;  // red << 16 | green << 8 | blue
    uint8_t opacity;
    uint8_t first, x_major;
};
static_assert(sizeof(Extra3dLinePiece) == 24);
struct Extra3dFillPiece {
    int32_t x[3], y[3];  // screen corners of the face
    uint32_t colour;     // red << 16 | green << 8 | blue
};
// One band's pieces: its lines and its fills each in painted order, and the order between them
// as runs of one kind.
struct Extra3dBand {
    struct Run {
        uint32_t count;
        uint8_t fills;  // 1: `count` fills, 0: `count` lines
    };
    std::vector<Extra3dLinePiece> lines;
    std::vector<Extra3dFillPiece> fills;
    std::vector<Run> runs;
};
// Per render context; written by that context's render only, the chunks and bands by idle
// render threads while it waits (chunk j writes only its own cells, band k only its own edge
// table and rows). The faces in painted order are cut into chunks kept apart, one cell a band
// each; a band draws its cell of every chunk in chunk order. A piece reaching several bands is
// kept in each, and each draws only its own rows of it. The vectors keep their room from frame
// to frame.
struct Extra3dBands {
    int32_t width = 0, height = 0;        // frame size of the pieces
    int32_t band_count = 0, chunk_count = 0;
    std::vector<int32_t> row_band;        // band of each row
    std::vector<Extra3dBand> cells;       // chunk * band_count + band
    std::vector<EdgeTable> edges;         // one a band
    std::vector<size_t> work;             // per band: its line pieces and three times its fills
    std::vector<int32_t> band_order;      // the bands by work, most first: the order drawn
    std::vector<Face3D*> faces;           // the faces drawn, in painted order
};
extern Extra3dBands extra3d_bands[EXTRA3D_CONTEXTS];

// Where a callback's pieces go: straight into frame (bands null) or into chunk `chunk` of bands.
struct Extra3dSink {
    uint32_t* frame;
    int context;  // render context: shading values, and the edge table of a straight fill
    Extra3dBands* bands;
    int32_t chunk;
};

// Empties b for a frame of the current screen size cut into `bands` bands and `chunks` chunks
// (each at least 1).
void extra3d_bands_begin(Extra3dBands& b, int32_t bands, int32_t chunks);
// The piece of an anti-aliased line as draw_line_alpha_setup sets it up, narrowed; false when
// it draws nothing or a side of the frame is over EXTRA3D_BANDS_SIDE.
bool extra3d_line_piece(int32_t x0, int32_t y0, int32_t x1, int32_t y1, const uint8_t* colour, uint8_t opacity,
                        uint8_t skip_first, Extra3dLinePiece& piece);
// A line piece's pixels on rows [row_first, row_end) only, as draw_line_alpha_rows gives them.
void extra3d_bands_draw_line(uint32_t* frame, const Extra3dLinePiece& line, int32_t row_first, int32_t row_end);
// A fill piece on rows [row_first, row_end) only, as triangle_fill_rows fills its corners
// through `edges` (a table of at least edge_table_rows() rows).
void extra3d_bands_draw_fill(uint32_t* frame, EdgeTable& edges, const Extra3dFillPiece& fill, int32_t row_first,
                             int32_t row_end);
// Keeps an anti-aliased line (as draw_line_alpha draws it) or a fill (as triangle_fill does)
// in the chunk's cell of every band it reaches.
void extra3d_bands_line(Extra3dBands& b, int32_t chunk, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                        const uint8_t* colour, uint8_t opacity, uint8_t skip_first);
void extra3d_bands_fill(Extra3dBands& b, int32_t chunk, const Face3D* face, const uint8_t* colour);
// Runs passes callbacks over b.faces (every face through the first, then every face through
// the next...) as if in one row, cut into b's chunks that go through mixer_slices. The
// callbacks must change nothing but their pieces.
using Extra3dPass = void (*)(const Extra3dSink& sink, Face3D* face);
void extra3d_bands_record(Extra3dBands& b, int context, const Extra3dPass* passes, int32_t pass_count);
// Clears each band's rows of frame and draws its pieces there, the bands through mixer_slices
// (the busiest first, so that the last ones taken are short): the same bytes as clearing the
// frame and drawing every piece straight in painted order.
void extra3d_bands_draw(uint32_t* frame, Extra3dBands& b);

// ---- shading values handed from the render to the face callbacks, one set per context ----
struct Extra3dShading {
    float reveal = 0;
    float band = 0;
    Object3D* object = nullptr;
    const int32_t* paths = nullptr;
    int32_t* face_times = nullptr;
    float spread = 0;
    int32_t window_first = 0;
    int32_t window_span = 0;
    int32_t burst_ms = 60;
    int32_t burst_shrink = 0;
};
extern Extra3dShading extra3d_shading[EXTRA3D_CONTEXTS];

// The shade 0..254 of one normal component: 255 - |trunc(c * 255)| scaled by 255/256.
int32_t extra3d_normal_shade(float component);
struct Extra3dCorner {
    float x, y;
    int32_t level;
};
void extra3d_shade_subdivide(uint32_t* frame, int context, Extra3dCorner a, Extra3dCorner b, Extra3dCorner c,
                             const uint8_t* colour, int32_t depth, int32_t limit);
// Burst progress of a face started at t0 at time now.
float extra3d_burst_progress(int32_t now, int32_t t0, int32_t burst_ms);
int32_t extra3d_needle_k(int32_t index);
// Opacity byte of a midpoint curve for a face whose normal has camera-space z `tz`; -1: not drawn.
int32_t extra3d_midcurve_opacity(float tz);
// Draws one walk as a curve; returns the number of points collected (tests).
int32_t extra3d_path_curve(uint32_t* frame, const Object3D& object, const int32_t* path, int32_t count,
                           int32_t opacity, float spread, float* step_out = nullptr);
// extra3d_path_curve's plain twin: each sample projected and drawn before the next is taken.
int32_t extra3d_path_curve_plain(uint32_t* frame, const Object3D& object, const int32_t* path, int32_t count,
                                 int32_t opacity, float spread, float* step_out = nullptr);

void extra3d_shade_spikes(uint32_t* frame, int context, Face3D* face);
void extra3d_shade_reveal(uint32_t* frame, int context, Face3D* face);
void extra3d_shade_band(uint32_t* frame, int context, Face3D* face);
void extra3d_fill_normal(uint32_t* frame, int context, Face3D* face);
void extra3d_fill_black(uint32_t* frame, int context, Face3D* face);
void extra3d_midcurve(uint32_t* frame, int context, Face3D* face);
void extra3d_midcurve_burst(uint32_t* frame, int context, Face3D* face);
void extra3d_midcurve_burst_one_sided(uint32_t* frame, int context, Face3D* face);
void extra3d_needles(uint32_t* frame, int context, Face3D* face);
void extra3d_paths_start(uint32_t* frame, int context, Face3D* face);
void extra3d_paths_window(uint32_t* frame, int context, Face3D* face);
void extra3d_paths_band(uint32_t* frame, int context, Face3D* face);
void extra3d_path_blink(uint32_t* frame, int context, Face3D* face);
void extra3d_paths_spin(uint32_t* frame, int context, Face3D* face);
// The two callbacks of the swinging head with their pieces sent to a sink; they change nothing
// else, so runs of faces may go through them at once.
void extra3d_shade_band_to(const Extra3dSink& sink, Face3D* face);
void extra3d_paths_spin_to(const Extra3dSink& sink, Face3D* face);

void extra3d_render(ModuleCall* call);
// extra3d_render with the swinging head drawn in `bands` bands of rows; 0 draws it straight
// (the plain twin), as does a frame with a side over EXTRA3D_BANDS_SIDE.
void extra3d_render_bands(ModuleCall* call, int32_t bands);
void extra3d_parse_line(Extra3dState& state, int slot, const char* line);
void extra3d_tick(Extra3dState& state, int32_t step);
int extra3d_source(int message, ModuleCall* call);
