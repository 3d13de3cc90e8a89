// "crypto": the puzzle source. Every frame it rebuilds a 32-byte key from its settings and
// draws it as a grid of stroke figures and glyph pictures over a logo; its defaults also hide
// a second key as factor pairs, and its input drives a walk puzzle over a 28-node graph with a
// timed solver. The keys are puzzle content: they come from the settings file
// "crypto\settings.txt" in the pack, never from code, and must never hold value.
//
// Threads: MSG_LOAD on the core thread before any render; the pictures, the word list and the
// settings are read-only afterwards. MSG_RENDER works on the slot's block and frame on its
// render thread; defaults, the page widgets, the dump button and MIDI colour changes write the
// static `crypto_state`, which the engine copies around page messages.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "core/picture.h"
#include "core/registry.h"
#include "guikit/core/window.h"

constexpr size_t CRYPTO_SVG_SIZE = 262144;  // bytes of each SVG text, terminator included
constexpr int32_t CRYPTO_KEY_BYTES = 32;
constexpr int32_t CRYPTO_ADJUSTMENTS = 10;
constexpr int32_t CRYPTO_STRIDE_MAX = 65535;  // more would make every render crawl
constexpr int32_t CRYPTO_DICT_MAX = 370099;
constexpr int32_t CRYPTO_LINE_SIZE = 511;  // word lines: at most 510 characters
constexpr int32_t WALK_NODES = 28;
constexpr int32_t WALK_LINKS = 8;
constexpr int32_t WALK_POSITIONS = 256;
constexpr int32_t WALK_COMPARED = 85;  // positions the solver compares

// One key byte as a stroke figure.
struct KeyGlyph {
    int32_t x, y;        // start point, pixels
    uint8_t length;      // 1..16, grid units of the whole figure
    uint8_t mark;        // 0..15
    uint8_t mode;        // split mode 0..2
    uint8_t dir1, dir2;  // direction codes: 0 down, 1 left, 2 up, 3 right
    int32_t legs;        // 1 or 2
    int32_t leg1, leg2;  // grid units; leg2 only with two legs
};

// One part of a puzzle key byte as two factors in sixty-fourths.
struct FactorPair {
    uint8_t part;            // 0..255
    int32_t factor_a;        // 0..1380
    int32_t factor_b;        // 0..1572
    int32_t span_a, span_b;  // left for the factor plate
};

struct WalkNode {
    int32_t x, y;                 // pixels
    int32_t link[WALK_LINKS];     // target nodes 0..27
    int32_t link_on[WALK_LINKS];  // nonzero: enabled
    int32_t link_cur;             // 0..link_count - 1
    int32_t link_count;           // 0 (empty graph) .. 8
    int32_t spare[8];
    uint8_t label;  // 0 or 1
};

struct CryptoState {
    int32_t red_level, green_level, blue_level;  // 0..255
    int32_t ang;                                 // page fader, 0..320
    int32_t pos;                                 // page fader, 0..27
    int32_t dump_request;                        // nonzero: the next render dumps; cleared by the key build
    char puzzle_svg_text[CRYPTO_SVG_SIZE];       // header while a dump is asked, else empty
    char svg_text[CRYPTO_SVG_SIZE];              // walk drawing: header, then the steps
    int32_t dodeka_rot_x, dodeka_rot_y, dodeka_rot_z;  // page faders, 0..1023
    int32_t reveal_step;                               // 0..255, added to the key seed by the render
    uint8_t key_bytes[CRYPTO_KEY_BYTES];
    uint8_t key_split_mode[CRYPTO_KEY_BYTES];
    KeyGlyph key_glyphs[CRYPTO_KEY_BYTES];
    FactorPair factor_pairs[2 * CRYPTO_KEY_BYTES];
    WalkNode walk_nodes[WALK_NODES];
    int32_t walk_node_count;
    uint8_t walk_bits[WALK_POSITIONS];  // 0 or 1
    uint8_t walk_steps[WALK_POSITIONS];
    int32_t walk_final[WALK_POSITIONS];  // end node, -1 not walked
    int32_t walk_pos;                    // 0..256
    int32_t walk_steps_left;
    int32_t walk_node;  // 0..27
    uint8_t solve_labels[WALK_POSITIONS];
    int32_t pointer_x, pointer_y;  // last mouse position, pixels
    int32_t key_ring_frame;        // key ring call counter, 0..2 x key length - 1
    uint8_t wave_flags[44 * 28];   // wave plate steps, row-major; nonzero goes down; nothing writes them
};

// The source's settings, from "crypto\settings.txt". Zero everywhere is a valid set.
enum : uint8_t { CRYPTO_ADJUST_XOR = 0, CRYPTO_ADJUST_ADD = 1 };
struct CryptoAdjust {
    int32_t index;  // key byte 0..31
    uint8_t op;     // CRYPTO_ADJUST_*
    uint8_t operand;
};
struct CryptoSettings {
    int32_t key_seed;     // base seed of the run-time key
    int32_t draw_stride;  // 0..CRYPTO_STRIDE_MAX
    CryptoAdjust adjust[CRYPTO_ADJUSTMENTS];
    int32_t split_mode[CRYPTO_KEY_BYTES];  // 0..2
    int32_t offset[CRYPTO_KEY_BYTES];
    int32_t start[CRYPTO_KEY_BYTES][2];      // pixels
    int32_t direction[CRYPTO_KEY_BYTES][2];  // 0..3
    int32_t turn_length[CRYPTO_KEY_BYTES];
    uint8_t puzzle_key[CRYPTO_KEY_BYTES];
    uint32_t walk_seed;
    char svg_comment[96];  // the header's comment line
    uint32_t path_turn_seed;           // the path grid's turn table
    uint32_t path_length_seed_start;   // first seed of its run-length search
    int32_t path_code_table[4];        // 2-bit code of each cell value 0..3, one-to-one
    char token_info_text[192];         // path plate text; "\n" in the file is a line feed
    char plate_address_text[48];       // factor plate's coin address
    uint32_t dodeka_mark_seed;         // the dodecahedron's 60 edge marks
    int32_t dodeka_digit_start[2];     // first two digits of its key walk, 0..INT32_MAX
    char wif_key_text[64];             // key hexagons: Base58 characters
    char bar_word[8];                  // wave plate bit bars: up to 7 characters
    char wave_address_text[48];        // wave plate's coin address
};

extern CryptoState crypto_state;
extern CryptoSettings crypto_settings;
extern GuiWindow crypto_page, crypto_page2;

// Pictures and words of MSG_LOAD; empty until then and after MSG_UNLOAD.
extern Picture dot_picture, minus_picture, signs_picture, ltcpriv_picture, pinkcoin_picture, black_picture,
    pinklogo_picture, pinklogo_shine_picture, metallogo_picture, terminal_font_picture, logo_picture,
    glyph_x_picture, glyph_i_picture, glyph_o_picture;
extern char* dict_words[CRYPTO_DICT_MAX];
extern int32_t dict_word_count;
extern const char* const short_words[8];
// Allocates one word's bytes (null on failure); tests point it at a failing one.
extern char* (*crypto_word_alloc)(size_t bytes);

int crypto_source(int message, ModuleCall* call);
void crypto_snap_button(int32_t index);

// Settings text: one "key,values" line each ('#' lines and blank lines skipped). A line that
// does not read or is out of range is logged with its number and leaves its setting zero.
void crypto_settings_parse(std::string_view text, CryptoSettings& out);
// The readers the crypto settings files share. crypto_text_lines hands each line of a pack
// text to `each` with its number from 1, a trailing '\r' cut. crypto_fields splits a line at
// commas, blanks and tabs cut at both ends of each field, case kept. crypto_number reads a
// whole field as a decimal or "0x" hexadecimal integer within low..high.
void crypto_text_lines(std::string_view text,
                       const std::function<void(std::string_view line, int32_t number)>& each);
// A settings file's text: blank and '#' lines skipped, each other line (leading blanks cut)
// given to `line`; a line it refuses is logged with `file` and its number.
void crypto_settings_lines(std::string_view text, const char* file,
                           const std::function<bool(std::string_view line)>& line);
// Parses the pack file `file` with `parse`; a missing file is logged with `missing` and parsed
// as an empty text, which leaves every setting 0.
void crypto_pack_text(const char* file, const char* missing,
                      const std::function<void(std::string_view text)>& parse);
std::vector<std::string_view> crypto_fields(std::string_view line);
bool crypto_number(std::string_view f, int64_t low, int64_t high, int64_t& out);
// MSG_LOAD's work: the pictures, the words and the settings from the pack.
void crypto_load_resources();
void crypto_words_load(std::string_view text);  // the word filter over a list's text
void crypto_free_resources();

// The SVG writers: each appends one element to a CRYPTO_SVG_SIZE text; an element that would
// not fit is dropped with a log line, the text staying as it was. Null colours of circle and
// polygon stand for "transparent".
void svg_append(char* document, const char* element);
void svg_line(char* document, float x1, float y1, float x2, float y2, const char* stroke);
void svg_circle(char* document, float cx, float cy, float r, const char* stroke, const char* fill);
void svg_text(char* document, float x, float y, const char* text, const char* fill);
void svg_polygon(char* document, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                 float y4, const char* stroke, const char* fill);
// The document head for a width x height drawing, written into `document` (replacing it).
void svg_header(char* document, int32_t width, int32_t height);

// 32 bytes as 64 hex digits, last byte first, logged as "label digits".
void log_hex32(const uint8_t value[32], const char* label);
// The n low bits of value as "0"/"1", highest first (n <= 0: empty; n up to 31).
char* bits_to_text(char* destination, uint8_t value, int32_t n);
// Reflected CRC-32 (0xEDB88320) over the low bytes of `count` words, continuing `start`.
uint32_t crc32_words(uint32_t start, const uint32_t* words, uint32_t count);

// Defaults, on the static instance: clear, faders, walk header, key build, puzzle key split.
void crypto_set_defaults();
// The render: key build from the key seed plus reveal_step, then the grid.
void crypto_render(CryptoState& s, uint32_t* frame);
// Fills key_bytes, key_split_mode and key_glyphs; logs 32 lines while dump_request is set and
// clears it; leaves the thread's generator seeded with 31.
void crypto_key_build(CryptoState& s, int32_t seed);
// The puzzle key's 64 factor pairs from the thread's generator, with both checks.
void crypto_key_split(CryptoState& s);
// One pair: part p with the draw m (0..511).
FactorPair crypto_factor_pair(uint8_t p, int32_t m);
// The grid of key figures into a screen-size frame.
void crypto_draw_key_grid(uint32_t* frame, CryptoState& s);
void crypto_draw_key_grid(uint32_t* frame, int32_t ignored, CryptoState& s);

// The walk puzzle.
void crypto_input(ModuleCall& call);
void walk_begin_position(CryptoState& s, int32_t p);
void walk_link_next(WalkNode& node);
void walk_link_prev(WalkNode& node);
void walk_step(CryptoState& s);
void walk_advance_all(CryptoState& s);
int walk_solve(CryptoState& s, int32_t p, int32_t depth, int32_t t);
void walk_graph_build(CryptoState& s);

struct WalkNodeRow {
    int32_t x, y;
    int32_t links[WALK_LINKS + 1];  // closed by -1
};
extern const WalkNodeRow walk_node_table[WALK_NODES + 1];  // closed by a row with x -1
