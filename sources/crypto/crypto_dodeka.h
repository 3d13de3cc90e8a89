// The crypto source's dodecahedron puzzle (a mesh of pentagon rims whose 60 edge slots each
// carry a mark, a key walk over its faces that reads one mark per step, a message and a
// ceiling polyline, and a view of the mesh with the walk), its key hexagon glyphs and its
// wave plate with bit bars. No message of the source calls these routines.
//
// Threads: dodeka_export runs on one thread and rewrites the module-wide `dodeka_data` and
// `dodeka_object`; the view also rewrites the object's matrix and projected points, so the
// writer and views must not run at once and only one slot may show the view at a time.
// The hexagons and the wave plate touch only the frame and the state block they are given.
#pragma once
#include <cstdint>
#include <string>

#include "gfx/model3d/model3d.h"
#include "sources/crypto/crypto.h"

constexpr int32_t DODEKA_FACES = 12;
constexpr int32_t DODEKA_SLOTS = 5;
constexpr int32_t DODEKA_POINTS = 152;
constexpr int32_t DODEKA_MAX_FACES = 180;
constexpr int32_t DODEKA_WALK = 256;
constexpr int32_t DODEKA_CENTRE = 140;  // point number of face 0's centre
constexpr int32_t WAVE_ROWS = 44;
constexpr int32_t WAVE_COLUMNS = 28;

struct DodekaPoint {
    float x, y, z;
};
extern const DodekaPoint dodeka_corners[20];
extern const int32_t dodeka_faces[DODEKA_FACES][DODEKA_SLOTS];
extern const int32_t dodeka_faces_reversed[DODEKA_FACES][DODEKA_SLOTS];
extern const char latin_alphabet[];
extern const char engraved_message[];
extern const char base58_alphabet[];
extern const int32_t wave_steps[WAVE_COLUMNS];

// What the last dodeka_export left: the three OBJ texts (the mesh text ends holding the
// ceiling), the marks by reversed-table slot, the walk digits and the walk's face centres.
struct DodekaData {
    std::string mesh_text, line_text, outline_text;
    uint8_t marks[DODEKA_FACES][DODEKA_SLOTS];  // 0 or 1
    int32_t digits[DODEKA_WALK];                // 0..9 from entry 2 on
    int32_t walk[DODEKA_WALK];                  // point numbers 140..151
};
extern DodekaData dodeka_data;
// Built by dodeka_export, freed by its next run or dodeka_release; null before.
extern Object3D* dodeka_object;

// Builds and writes everything under "dat/crypto/": marks from the setting dodeka_mark_seed,
// walk digits from dodeka_digit_start.
void dodeka_export();
// The same with the marks given (tests pin all-0 and all-1 meshes with it).
void dodeka_export_marks(const uint8_t marks[DODEKA_FACES][DODEKA_SLOTS]);
// Replaces the file "dat/" + name (its folders made when missing) with `text`; a file that
// cannot be made or written is logged and left out.
bool dodeka_write_file(const char* name, const std::string& text);
// Frees the object (the engine never does: the routine has no caller there).
void dodeka_release();

// Steps of the export, for tests: the key walk over `dodeka_data` (fills digits and walk,
// appends the path records) and the message and ceiling mesh texts.
void dodeka_key_walk(int32_t digit0, int32_t digit1);
std::string engraved_message_text(const char* message);
std::string dodeka_ceiling_text();

// The view: frame cleared, mesh at depth 5000 turned by the state's angles, faces grey by
// number, corner labels, the first reveal_step walk segments in white. Draws nothing before
// the object exists. context: the slot's render context, 0..3.
void crypto_draw_dodeka_view(uint32_t* frame, int32_t context, const CryptoState& s);
void crypto_dodeka_face_fill(uint32_t* frame, int context, Face3D* face);

// Key hexagon glyphs of the setting wif_key_text: one glyph per two calls, growing (the
// state's key_ring_frame counts), or all glyphs at once with their values in binary.
void crypto_draw_key_ring(uint32_t* frame, CryptoState& s);
void crypto_draw_key_sheet(uint32_t* frame);
// The value 0..57 of a Base58 character, -1 for any other.
int32_t base58_value(char c);

// 44 zigzag rows by the state's wave_flags, bit bars of the setting bar_word on both sides,
// the setting wave_address_text below; drawn over the frame.
void crypto_draw_wave_plate(uint32_t* frame, const CryptoState& s);
