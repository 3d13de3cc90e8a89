// The crypto source's puzzle figures: letter wheel chains, word trees, Morse groups, byte
// halving and bit reveal, the node graph's links and checks, and the seed word table with its
// word sets. No message of the source calls them; they are routines the puzzles are made with.
//
// Threads: each routine works on the state and figure block it is given and on the calling
// thread's generator; the word table is constant. The byte halving sets the shared font
// colour while it prints and leaves it white.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sources/crypto/crypto.h"

constexpr int32_t CHAIN_POINTS = 64;
constexpr int32_t CHAIN_TEXT_MAX = CHAIN_POINTS - 1;  // characters drawn; a longer text is cut
constexpr int32_t LETTER_ROWS = 3;
constexpr int32_t LETTER_CODES = 27;
constexpr int32_t WORD_TREE_WORDS = 33;
constexpr int32_t REVEAL_BYTES_MAX = 4096;  // beyond, the 15-bit generator leaves bits unreachable
constexpr int32_t SEED_HIDDEN = 25;
constexpr int32_t SEED_SLOTS = 512;
constexpr int32_t SEED_WORD_COUNT = 1626;
constexpr int32_t SEED_SEARCH_TRIES = 1 << 20;  // seeds tried before the search gives up

struct ChainPoint {
    int32_t x, y;  // truncated wheel centre, pixels
    int32_t tag;   // the number given with the wheel
};

struct SeedSet {
    int32_t word;      // the hidden word's number, SEED_WORD_COUNT when not in the table
    int32_t size;      // slots of the set, 3..9
    int32_t slot_pos;  // the hidden word's slot within the set, 0..size - 1
};

// Figure fields beside CryptoState: one block per caller.
struct CryptoFigures {
    ChainPoint chain_points[CHAIN_POINTS];
    int32_t chain_point_count;                       // wheels placed, 0..64
    int8_t letter_rows[LETTER_ROWS][LETTER_CODES];   // code c is the character 64 + c, 0..26
    int32_t letter_row_index;                        // 0..2
    const uint8_t* reveal_bytes;                     // bytes the reveal shows
    uint8_t* reveal_flags;                           // one per bit: nonzero once drawn
    int32_t reveal_byte_count;                       // 0..REVEAL_BYTES_MAX
    int32_t reveal_count;                            // bits drawn, 0..8 * reveal_byte_count
    int32_t seed_dict_size;                          // words in the seed table
    int32_t seed_slots[SEED_SLOTS];                  // word numbers, set 0's slots first
    int32_t seed_slot_real[SEED_SLOTS];              // 1 on each set's hidden word
    int32_t seed_slot_count;                         // slots laid out; 0 when a search gave up
    SeedSet seed_sets[SEED_HIDDEN];
};

// Settings of the figures, from "crypto\figures.txt". Zero everywhere is a valid set.
struct FigureSettings {
    char seed_words[SEED_HIDDEN][16];          // the words to hide, empty: none
    uint32_t seed_search_start;                // first seed the sized-to-150 search tries
    uint32_t seed_fixed;                       // the seed of the table-sized layout
    int32_t seed_sizes[SEED_HIDDEN];           // 0..9, 0: a drawn size
    int8_t letter_rows[LETTER_ROWS][LETTER_CODES];
};
extern FigureSettings figure_settings;
// One "key,values" line each; a line that does not read is logged with its number and leaves
// its setting zero.
void figure_settings_parse(std::string_view text, FigureSettings& out);
// Reads "crypto\figures.txt" from the pack into figure_settings (all zero without it).
void figure_settings_load();

// Letter wheel chain: wheel i of `text` at (x, y) and, recursively, the rest. SVG elements
// go to s.puzzle_svg_text when `svg` is nonzero. Text past 63 characters is not drawn.
void wheel_chain_draw(CryptoState& s, CryptoFigures& f, uint32_t* frame, float x, float y, float r, int32_t n,
                      const char* text, int8_t i, int32_t tag, float angle_offset, int32_t m, const char* marks,
                      int32_t svg);
int wheel_chain_collides(const CryptoFigures& f, int32_t x, int32_t y, float r);

// Word tree: word k of `words` (a table of at least 33 texts, nulls allowed) from (x, y).
// Letters outside a..z draw no mark, colour or turn.
void word_tree_draw(CryptoState& s, uint32_t* frame, float x, float y, float length, float angle, int32_t k,
                    const char* const* words, uint8_t branch, int32_t svg);

// Morse group `group` (0..29) of `text`: sign, Morse symbols and label from x on the line at
// y; returns the column after it. measure_only draws nothing and returns the same column. A
// text shorter than the group's four characters ends the group early.
int32_t morse_group_draw(uint32_t* frame, int32_t x, int32_t y, const char* text, int32_t group,
                         int32_t measure_only);

// Byte halving: eight nested halvings of the rectangle, one per bit of value.
void byte_halving_draw(uint32_t* frame, int32_t x, int32_t y, int32_t w, int32_t h, uint8_t value,
                       uint8_t first_orientation, uint8_t lsb_first);
// Thirty more random bits of f.reveal_bytes, or a white wipe once all are shown.
void bit_reveal_step(uint32_t* frame, CryptoFigures& f);

// Node graph: a node of the walk graph is a GraphNode; its spare words 2..7 hold the
// truncated distances of links 2..7 and its label is its type.
using GraphNode = WalkNode;
struct NodeDistance {
    int32_t index;
    float distance;
};
// Distances from node k to every node in use, nearest first, into `out` (WALK_NODES rows).
int32_t node_distances_from(const CryptoState& s, int32_t k, NodeDistance* out);
// Links 0, 1 by ring order, 2..7 the third to eighth nearest nodes, with their distances.
void graph_link_nodes(CryptoState& s);
// Turns one node's link slot to the next switched-on link; false (logged) when it has none.
bool node_advance(CryptoState& s, int32_t node, int32_t backwards);
bool node_advance_current(CryptoState& s);
void graph_advance_all(CryptoState& s);
// 1 when the first n answers (s.solve_labels) equal the targets (s.walk_bits), counting
// positions below both len and n; a match logs the win line.
int walk_answer_matches(const CryptoState& s, int32_t len, int32_t n);
// The first len targets as "PRIV: " rows of sixteen digits.
void log_target_bits(const CryptoState& s, int32_t len);

// The seed word table: SEED_WORD_COUNT words in order, closed by a null entry.
extern const char* const seed_word_table[SEED_WORD_COUNT + 1];
// The word's position, exact and case-sensitive; SEED_WORD_COUNT when it is not there.
int32_t seed_word_index(const char* word);
// Word sets hiding figure_settings.seed_words: sizes drawn until they add up to 150, or
// taken from the settings' size table. A search that finds no seed leaves no layout.
void seed_sets_build(CryptoFigures& f, int32_t tries = SEED_SEARCH_TRIES);
void seed_sets_build_sized(CryptoFigures& f);
