// The crypto source's colour-sequence toolkit: colour items and sequences with their analysis,
// the bit decoder and the key bit and key text writers, the Morse reading of the puzzle with
// its word-chain search, the sequence drawings and the puzzle board, and the key scan page.
// No message of the crypto source calls these routines; they are plain functions on caller
// buffers that report through the engine log.
//
// Threads: the caller's. `puzzle_sequence`, the search's word copy and `key_scan_settings`
// are shared globals without locks: one search at a time, settings written before drawing.
#pragma once
#include <cstdint>
#include <string_view>

// One item: first colour 'Y'/'R', second colour 'G'/'B', length 'l'/'s', the item character,
// the truth mark 't'/'T'/'f'/'F', then NUL.
struct ColourItem {
    char text[6];
};

constexpr int32_t SEQUENCE_ITEMS = 308;

struct ColourSequence {
    int32_t count;  // items in use, 0..SEQUENCE_ITEMS; items past it are zero
    ColourItem items[SEQUENCE_ITEMS];
};

extern const ColourSequence builtin_sequences[8];  // numbered 1..8 in this order
extern ColourSequence puzzle_sequence;             // joined by morse_phrase_search

// Appends every item of src (from the last when reverse's low bit is set). An append that
// would pass SEQUENCE_ITEMS is refused whole, with a log line.
void sequence_append(ColourSequence& dst, const ColourSequence& src, int32_t reverse);
// Sets the colour letters of the visited items from pairs of bits[*pos], bits[*pos + 1]
// (256 entries) while the entry position is below 255; writes the position back and
// returns the index that would be visited next.
int32_t sequence_set_colours(ColourSequence& seq, uint8_t reverse, const uint8_t* bits, int32_t* pos, int32_t skip);
void sequence_count_pairs(const ColourSequence& seq);
// Every second length from start as Morse marks (at most 127, more are dropped with a log
// line), logged as "morse: %s" and copied to out (128 characters) when it is not null.
void sequence_read_morse(const ColourSequence& seq, int32_t start, char* out);
void sequence_find_template(const ColourSequence& seq);
void sequence_stats(const ColourSequence& seq);
// puzzle_sequence from the eight built-in ones: 1, 7, 5, 3 forward, 4, 6, 8, 2 reversed.
void puzzle_sequence_join();

// ---- bit decoding ----
enum : uint32_t {
    DEC_REVERSE = 0x001,
    DEC_SWAP = 0x002,
    DEC_INVERT_LOW = 0x004,
    DEC_INVERT_HIGH = 0x008,
    DEC_SLOT_MSB_FIRST = 0x010,
    DEC_SWAP_LONG = 0x020,
    DEC_FLIP_LOW_LONG = 0x040,
    DEC_FLIP_HIGH_LONG = 0x080,
    DEC_SWAP_FALSE = 0x100,
    DEC_FLIP_LOW_FALSE = 0x200,
    DEC_FLIP_HIGH_FALSE = 0x400,
    DEC_TEMPLATE = 0x800,
    DEC_SIX_BITS = 0x1000,
};
constexpr int32_t DECODE_BYTES = 256;  // out must hold this many: the byte cursor is 8 bits

// Decodes count - skip items into 2-bit values OR-ed into out at the cursor, which it advances.
void sequence_decode_bits(uint8_t* out, uint8_t* byte_index, uint8_t* slot_index, const ColourSequence& seq,
                          uint32_t options, int32_t skip, int32_t shift);
void bytes_to_bits(const uint8_t* bytes, int32_t n, uint8_t* bits);
// 256 ring entries from start (start >= 0) into 32 bytes, most significant bit first.
void bits_to_key32(const uint8_t* bits, int32_t start, uint8_t* out);
// Copies src to dst (room for len entries) without the marker's occurrences; returns them.
int32_t bits_remove_marker(const uint8_t* src, int32_t len, const char* marker, uint8_t* dst);
bool digits_are_base58(const uint8_t* digits);  // the first 50
int32_t table_find_char(const char* table, char ch, int32_t* last);  // 38 table characters
extern const char base58_chars[65];
// Two lines to the descriptor: the bytes last to first, then first to last, "%02x" each.
// More than 63 bytes are refused with a log line.
void hex_write_lines(int file, const uint8_t* data, int32_t len);
// One line of digit characters; digits of 58 or more print "?"; more than 126 are cut.
void base58_write_line(int file, const uint8_t* digits, int32_t len);

// ---- Morse reading and the word-chain search ----
extern const char* const morse_codes[36];  // a..z, then 1..9 and 0
constexpr int32_t MORSE_WORD_MAX = 127;    // longer words are skipped by the search
constexpr int32_t MORSE_TEXT_MAX = 255;    // marks of a word; longer words are skipped
constexpr int32_t MORSE_PHRASE_MAX = 255;  // characters of a logged phrase
constexpr int32_t MORSE_DEPTH = 64;
extern int64_t morse_search_step_limit;  // word tests of one search; then it stops with a log line

// Folds text to lower case in place and writes the codes of its letters a..z into out (256
// characters); a text whose code passes 255 marks is cut there.
void text_to_morse(char* text, char* out);
// Creates "puzzle.keys", joins the puzzle sequence, logs its Morse target and logs every
// chain of words of dict_words that spells it.
void morse_phrase_search();
// Takes lower-cased copies of dict_words and their codes for morse_split; the shared list
// stays as it is.
void morse_search_prepare();
// One step: every prepared word that fits the target at position, into slot depth.
void morse_split(const char* target, int32_t position, int32_t depth);

// ---- drawings ----
void sequence_draw(uint32_t* frame, int32_t x, int32_t y, const ColourSequence& seq, int32_t start, int32_t count);
void sequence_draw(uint32_t* frame, int32_t x, int32_t y, const ColourSequence& seq);
void random_sequence_draw(uint32_t* frame, int32_t x, int32_t y, const int32_t* count);
void puzzle_board_draw(uint32_t* frame, int32_t position);

// ---- key scan page ----
struct KeyScanSettings {
    char scan_key_base58[64];
    char scan_key_hex[72];
    char scan_message[96];
    char scan_address[64];
    char scan_contract[64];
};
extern KeyScanSettings key_scan_settings;
// The scan_* lines of a settings text (other lines are left to the source's own reader).
void key_scan_settings_parse(std::string_view text, KeyScanSettings& out);
// From "crypto\settings.txt" in the pack; all empty when it is missing.
void key_scan_settings_load();
void key_scan_draw(uint32_t* frame, int32_t scan);
