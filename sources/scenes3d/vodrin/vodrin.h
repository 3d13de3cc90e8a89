// "vodrin": an isometric scene editor. One scene grid of 256 x 256 x 256 cells per program,
// drawn as boxes, edited through the source's page and kept in scene text files.
//
// Threads: the grid is shared by every slot. Renders read it under a shared lock on their
// render threads; the page's callbacks, loads, saves and MSG_DEFAULTS change it on the core
// thread under the exclusive lock.
#pragma once
#include <cstdint>
#include <shared_mutex>

#include "core/registry.h"

struct VodrinCell {
    uint32_t spare;
    float size_x, size_y, size_z;  // extents in scene units
    int32_t colour;                // palette entry
    int32_t object;                // 0 empty, else the object number
    int32_t shade;                 // shading mode of the drawing
    int32_t id;                    // tag
};
static_assert(sizeof(VodrinCell) == 32);

constexpr int32_t VODRIN_CELLS = 1 << 24;
constexpr int32_t VODRIN_PALETTE_ENTRIES = 33;  // 0..31 scene colours, 32 the drawing's scratch entry
constexpr int32_t VODRIN_OBJECTS = 33;
constexpr int32_t vodrin_index(int32_t x, int32_t y, int32_t z) { return x | y << 8 | z << 16; }

struct VodrinPoint {
    float x, y;
};

struct VodrinState {
    float scale;
    int32_t red_level, green_level, blue_level;
    int32_t view_x, view_y;
    VodrinPoint face_template[3][4];
    VodrinCell under_cursor;
    int32_t cursor_x, cursor_y, cursor_z;
    int32_t brush_size_x, brush_size_y, brush_size_z;
    int32_t cursor_index;
    int32_t current_object;
    int32_t current_item;
    int32_t brush_colour, brush_id, brush_shade;
    uint8_t copy_direction;
    int32_t copy_distance;
    int32_t palette_index;
    int32_t edit_colour[3][3];  // right, left, top: blue, green, red
    uint8_t palettes[3][VODRIN_PALETTE_ENTRIES][3];  // right, left, top tables: red, green, blue
    int32_t object_source, object_target;
    uint8_t step8;
};

// The scene grid. Cells live in blocks of 16 x 16 x 16 made on the first write: an unwritten
// block reads as empty cells, so a scene of a few objects costs a few blocks, not 512 MiB.
class VodrinGrid {
public:
    static constexpr int32_t BLOCK_SIDE = 16;
    static constexpr int32_t BLOCKS = (256 / BLOCK_SIDE) * (256 / BLOCK_SIDE) * (256 / BLOCK_SIDE);
    static constexpr int32_t BLOCK_CELLS = BLOCK_SIDE * BLOCK_SIDE * BLOCK_SIDE;

    VodrinGrid();
    ~VodrinGrid();
    VodrinGrid(const VodrinGrid&) = delete;
    VodrinGrid& operator=(const VodrinGrid&) = delete;

    // The cell at a linear index (taken modulo 2^24); an empty cell where no block is.
    const VodrinCell& at(int32_t index) const;
    // The cell for writing, its block made when needed (zero-filled, counted in the memory
    // counter); null when the block cannot be allocated, logged once for a run of failures.
    VodrinCell* write(int32_t index);
    void store(int32_t index, const VodrinCell& cell);
    // Drops every block: an empty scene.
    void clear();
    // Whether any block of grid row (y, z) exists.
    bool row_present(int32_t y, int32_t z) const;
    bool block_present(int32_t index) const;
    int32_t blocks_in_use() const;

    // Every cell of the existing blocks in linear-index order; blocks made during the walk
    // ahead of it are visited too. f(index, cell&).
    template <typename F>
    void each(F f) {
        for (int32_t z = 0; z < 256; ++z)
            for (int32_t y = 0; y < 256; ++y)
                for (int32_t xb = 0; xb < 256; xb += BLOCK_SIDE) {
                    const int32_t first = vodrin_index(xb, y, z);
                    if (!block_present(first)) continue;
                    for (int32_t x = 0; x < BLOCK_SIDE; ++x) {
                        VodrinCell* cell = write(first + x);
                        if (cell) f(first + x, *cell);
                    }
                }
    }

private:
    static int32_t block_of(int32_t index);
    static int32_t cell_of(int32_t index);
    VodrinCell* blocks_[BLOCKS] = {};
    bool failure_logged_ = false;
};

extern VodrinState vodrin_state;
extern VodrinGrid vodrin_grid;
extern std::shared_mutex vodrin_grid_lock;

// ---- grid and scene file (callers hold the exclusive lock unless said otherwise) ----
// The first scene: up to 200 floor tiles of object 1 on layer 0 from srand(4919).
void vodrin_scene_create();
// Linear index of item n (from 0) of the object in linear-index order, or -1.
int32_t vodrin_find_item(int32_t object, int32_t n);
// From (x, y, z) one step at a time along dir_a, else dir_b, else dir_z until a cell of the
// object (its index; the steps taken through `steps`), the grid's edge or the step limit
// (`steps` on entry; 0 or below: no limit) ends the walk with -1.
int32_t vodrin_walk(int32_t object, int32_t x, int32_t y, int32_t z, int32_t dir_a, int32_t dir_b, int32_t dir_z,
                    int32_t* steps);
// Writes "izosave.dat" (or the first free numbered name) under "dat/"; logs the result.
// Returns 1 when the file was written.
int vodrin_save_scene(const VodrinState& s);
// Replaces the scene by "izoload.dat" (pack entry, else "dat/"); the palettes of `s` take its
// colour lines. A file that cannot be opened keeps the scene. Returns 1 when read.
int vodrin_load_scene(VodrinState& s);
// Parses scene text into the grid and the palettes (the grid is cleared first).
void vodrin_read_scene_text(VodrinState& s, const char* text, int32_t size);

// ---- drawing (takes the shared lock) ----
void vodrin_draw_scene(VodrinState& s, uint32_t* frame);

// ---- procedure ----
void vodrin_defaults();
int vodrin_source(int message, ModuleCall* call);

// ---- editor (page callbacks on vodrin_state; each takes the exclusive lock) ----
int32_t vodrin_cursor_x_get();
int32_t vodrin_cursor_y_get();
int32_t vodrin_cursor_z_get();
void vodrin_cursor_x_set(int32_t v);
void vodrin_cursor_y_set(int32_t v);
void vodrin_cursor_z_set(int32_t v);
int32_t vodrin_brush_size_x_get();
int32_t vodrin_brush_size_y_get();
int32_t vodrin_brush_size_z_get();
void vodrin_brush_size_x_set(int32_t v);
void vodrin_brush_size_y_set(int32_t v);
void vodrin_brush_size_z_set(int32_t v);
int32_t vodrin_brush_colour_get();
int32_t vodrin_brush_shade_get();
int32_t vodrin_brush_id_get();
void vodrin_brush_colour_set(int32_t v);
void vodrin_brush_shade_set(int32_t v);
void vodrin_brush_id_set(int32_t v);
int32_t vodrin_object_get();
void vodrin_object_set(int32_t o);
int32_t vodrin_item_get();
void vodrin_item_set(int32_t n);
int32_t vodrin_palette_get();
void vodrin_palette_set(int32_t n);
void vodrin_editor_button(int32_t index);
void vodrin_object_button(int32_t index);
void vodrin_move_button(int32_t index);
