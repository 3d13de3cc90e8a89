// The crypto source's puzzles that no message reaches: the path grid with its plate, the
// challenge picture's raw files with its view, and the factor plate. Callers (tests, tools)
// run them directly.
//
// Threads: the builders and the export write module statics (the grid, `path_two_pending`,
// the two challenge pictures) and run on one thread at a time; the plates only read them,
// and write nothing but their frame (the factor plate also its pairs' span fields).
#pragma once
#include <cstdint>

#include "core/picture.h"
#include "sources/crypto/crypto.h"

constexpr int32_t PATH_CELLS = 31;  // cells across and down; the walk wraps after 31
constexpr int32_t PATH_LINES = 32;  // grid lines across and down
constexpr int32_t PATH_RUNS = 33;
constexpr int32_t PATH_STEPS = 128;
// Run-length seeds tried before the search gives up: about thirty thousand are needed on
// average, so this bound is only met by a broken generator.
constexpr uint32_t PATH_SEED_TRIES = 1u << 22;

struct PathCell {
    int32_t value;  // -1 empty, else 0..3
    int32_t mark;   // who set it: run 0..32, 33 x-line fill, 34 y-line fill, 35/37/38 fixed; -1 empty
};

struct PathRun {
    int32_t x, y;              // first grid line across and down, as the plate draws it
    int32_t length;            // grid lines, 2..9
    int32_t cross_x, cross_y;  // the heading turned a quarter turn; exactly one is nonzero
};

struct CryptoPath {
    int32_t path_turns[PATH_LINES];       // -1, 0, +1 after run k
    int32_t path_run_lengths[PATH_RUNS];  // 2..9, summing to 128
    PathRun path_runs[PATH_RUNS];
    float path_pos_x[PATH_LINES];  // grid units, k + 0.35 + jitter below 0.3
    float path_pos_y[PATH_LINES];
    PathCell path_cells[PATH_CELLS][PATH_CELLS];  // [x][y]
};

// What a build's walk hid: the key and how many steps set each of its 256 bits.
struct PathKeyTrace {
    uint8_t key[CRYPTO_KEY_BYTES];
    int32_t bit_sets[8 * CRYPTO_KEY_BYTES];
    int32_t steps;  // steps of the walk and the fills, as "pos check" reports after the walk
};

extern CryptoPath crypto_path;
extern int32_t path_two_pending;  // 0 at start; a build leaves it for the next
struct PathFixedCell {
    int32_t x, y, value, mark;
};
extern const PathFixedCell path_fixed_cells[19];
// Cell value 0..3 for step count m, drawn from the thread's generator.
int32_t path_cell_value(int32_t m);
// Rebuilds crypto_path from the settings' seeds and code table; the key only goes to `trace`.
void crypto_path_grid_build(PathKeyTrace* trace = nullptr);
// The grid as a plate at the frame's left, cells and runs shown below s.reveal_step.
void crypto_draw_path_plate(uint32_t* frame, const CryptoState& s, const CryptoPath& path = crypto_path);

// "crypto\challenge.png" and its second load, the view's working copy.
extern Picture challenge_picture, challenge_copy_picture;
// Loads "crypto\challenge.png" twice and writes its four raw files under "dat/crypto/".
void crypto_challenge_export();
// The export's writing: refuses (logged, false, no file) a picture that is not 32-bit or not
// 1514..3000 pixels wide and at least 1000 rows high.
bool crypto_challenge_write(const Picture& picture);
// The picture with dark pixels inverted and rows tripled, panned by the pointer.
void crypto_draw_challenge_view(uint32_t* frame, const CryptoState& s);

// The 64 factor pairs as rectangle figures; rewrites each pair's span_a and span_b.
void crypto_draw_factor_plate(uint32_t* frame, CryptoState& s);
