// "poemviz": poems from a list of UTF-16LE texts, split into words, each word rendered once
// as a grey picture with a TrueType font; the words fly through a turning 3D cloud, joined by
// lines and marked by circles.
//
// Threads: MSG_LOAD, MSG_TICK, MSG_INPUT, MSG_SAVE, MSG_PARSE and the page run on the core
// and GUI threads; MSG_RENDER on the slot's render thread. Poems below poem_count are complete
// (the count is raised with release order after a poem is filled) and are never freed; the
// model positions are written only by the ticks and layouts, which do not run while the slots
// render; each render writes only its own slot's view records and scratch picture.
#pragma once
#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr int POEM_TABLE_SIZE = 128;
constexpr int POEM_SLOTS = 4;           // source slots with a scratch picture each
constexpr int POEM_WORD_UNITS = 1024;   // characters a word keeps

// Where a word stands for one slot's current frame.
struct PoemWordView {
    float view_x = 0, view_y = 0, view_z = 0;  // after rotation and offset
    float screen_x = 0, screen_y = 0;          // projected, whole pixels
};

struct PoemWord {
    std::vector<uint16_t> text;  // the word's units and a zero unit
    Picture picture;             // 8-bit; empty when the font made none
    int32_t byte_length = 0;     // 2 x characters
    float model_x = 0, model_y = 0, model_z = 0;  // in the poem's space, -512..512 after a drift
    PoemWordView view[POEM_SLOTS];                // per slot, written by that slot's render
    uint8_t sentence_end = 0;    // ended by '.', '!' or '?'
};

struct PoemItem {
    uint8_t loaded = 0;
    std::vector<uint8_t> text;   // the file's bytes
    int32_t text_size = -1;      // bytes of text (less 2 with "unicode"); -1 not loaded
    std::vector<PoemWord> words; // in text order
    std::string path;            // "poemviz\\" + file name
    std::string name;            // what "banner" lines compare and save
    char hotkey = 0;
    std::string font;            // "fonts\\" + file name, or empty
    int32_t size = 0;            // pixels
    float spacing = 1.1f;        // letter advance factor
    float shift = 1.6f;          // line spacing factor
    uint8_t unicode = 0;
};

struct PoemvizState {
    int32_t poem;        // shown poem, -1 none
    int32_t layout;      // last layout applied, 0..3
    int32_t show_time;   // time_now at "show", ms
    int32_t time_show;   // 0..9999999, stored only
    int32_t x, y;        // stored only
    uint8_t show_flag;
    float angle_x, angle_y, angle_z;     // radians, written by the render
    float offset_x, offset_y, offset_z;  // written by the render
    float focal;                         // written by the render
    int32_t alfa_max, alfa_freq, alfa_fmul, alfa_amp;
    int32_t scale, scale_time, scale_fmul, scale_amp;
    int32_t hor_s, hor_e;
    int32_t pos_x, pos_xs, pos_xa, pos_y, pos_ys, pos_ya, pos_z, pos_zs, pos_za;
    int32_t rot_x, rot_xs, rot_xa, rot_xadd, rot_y, rot_ys, rot_ya, rot_yadd, rot_z, rot_zs, rot_za, rot_zadd;
    int32_t shift_x, shift_y, shift_z;   // 1/1024 unit per step
    float depth_min, depth_max, box_x_min, box_x_max, box_y_min, box_y_max;  // written by the render
    uint8_t global_z, line, circ, circ_full, alfa_inv, alfa_mid, line_alfa_glob, circ_alfa_glob;
    int32_t line_alfa, circ_alfa, line_n, line_scale, circ_scale;
    int32_t mid_x, mid_y;                // pixels
    int32_t mid_x_freq, mid_x_fmul, mid_x_amp, mid_y_freq, mid_y_fmul, mid_y_amp;
    int32_t font_scale, font_scale_freq, font_scale_fmul, font_scale_amp;
    uint8_t col1[3], col2[3], col3[3], col4[3];  // red, green, blue
    uint8_t col_grad, grad_type, grad_swap;
    int32_t param1, param2;
};

extern PoemItem poem_table[POEM_TABLE_SIZE];
extern std::atomic<int32_t> poem_count;
extern Picture poem_scratch[POEM_SLOTS];
extern PoemvizState poemviz_state;
extern GuiWindow poemviz_pages[2];
// Colour k (1..5) of the colours tool's shared pickers; the tools install it, white until then.
extern void (*poemviz_shared_colour)(int k, uint8_t rgb[3]);

int poemviz_source(int message, ModuleCall* call);

// -- poems (poemviz_poems.cpp) --
// Empties the table and reads "poemviz\\list.txt"; false when the list can't be loaded.
bool poemviz_load_list();
// One list line into the poem at poem_count (nothing when the table is full).
void poemviz_add_poem(std::string_view line);
// The words of UTF-16LE units (the mark already skipped), without pictures or positions.
std::vector<PoemWord> poemviz_split_words(const uint16_t* units, size_t count);
// Frees the pictures and empties the table and the scratch pictures (tests, unload).
void poemviz_reset();
// The four scratch pictures at the current screen size.
void poemviz_alloc_scratch();

// -- motion and drawing (poemviz_render.cpp) --
// Layout 0..3 on the state's shown poem; sets `layout`.
void poemviz_apply_layout(PoemvizState& s, int32_t k);
// Moves the shown poem's words by `steps` ticks of the shift speeds.
void poemviz_drift(const PoemvizState& s, int32_t steps);
// The frame's pose from the clock and settings.
void poemviz_pose(PoemvizState& s, int32_t t);
// The first pass over the poem for one slot: views, screen points and bounds.
void poemviz_project(PoemvizState& s, PoemItem& poem, int slot, int32_t t);
// The whole frame for one slot.
void poemviz_render(PoemvizState& s, int slot, uint32_t* frame);
// What the second pass draws of one word: size factor and opacity at depth dz.
float poemviz_size_factor(const PoemvizState& s, float dz, float half, int32_t index, int32_t t);
int32_t poemviz_alpha(const PoemvizState& s, float dz, float span, int32_t index, int32_t t);
// The line drawn from the previous point P to C for a line_scale k.
void poemviz_line_ends(int32_t px, int32_t py, int32_t cx, int32_t cy, int32_t k, int32_t out[4]);

// -- parameters (poemviz.cpp) --
void poemviz_defaults(PoemvizState& s);
void poemviz_parse(PoemvizState& s, const char* line);
std::vector<std::string> poemviz_save(const PoemvizState& s);
const char* poemviz_title_text();
void poemviz_page_build(int index);
