// The GIF codec: the in-memory record of a GIF file, the reader with its LZW decoder, the
// conversion of a record into full-screen 32-bit frames, the writer with its LZW encoder, Wu's
// colour quantizer and the animated writer that the GIF maker drives.
//
// Records are trees of plain structures: every pointer owns what it points at, counts equal
// the elements of their arrays, and one gif_record_free releases a whole tree. A record is
// used by one thread at a time. The reader, the frames, the writer and the quantizer keep no
// state between calls (any thread); the animated writer is one global record (one thread).
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "core/picture.h"

// Limits checked before anything is allocated: larger files are refused with a log line.
constexpr int32_t GIF_SIDE_MAX = 16384;                      // pixels, screen and image sides
constexpr int64_t GIF_SCREEN_PIXELS_MAX = int64_t{64} << 20;  // pixels of the logical screen
// Index bytes of one file's images, and pixel bytes of one file's frames: reading and the
// frame conversion stop (logged) before passing it.
constexpr int64_t GIF_BYTES_MAX = int64_t{512} << 20;

// ---- the record ----

struct GifColorTable {
    int32_t count;     // entries; 0 for an empty table
    uint8_t* entries;  // count x 4 bytes: unused, red, green, blue; null while empty
};

struct GifLogicalScreen {
    int32_t width, height;       // pixels, 0..65535 as read
    int32_t has_global_table;    // 0 or 1
    int32_t color_resolution;    // bits, 1..8
    int32_t sorted;              // 0 or 1
    int32_t table_depth;         // bits per index 1..8: the table has 1 << depth entries
    int32_t background_index;    // 0..255
    int32_t aspect;              // 0..255 as stored
    GifColorTable* global_table; // always present, empty without a global table
};

struct GifSubBlock {
    int32_t count;  // data bytes, 1..255 in a file
    uint8_t* data;  // zeroed when allocated
};

struct GifExtensionBlock {
    int32_t label;           // 249 graphic control, 255 application, others as read
    int32_t count;           // elements of subblocks
    GifSubBlock** subblocks; // in file order, no terminator; null while empty; none null
};

struct GifImage {
    int32_t left, top, width, height;  // pixels on the logical screen, 0..65535 as read
    int32_t has_local_table;           // 0 or 1
    int32_t interlaced;                // the file's row order; rows are top-down in memory
    int32_t sorted;                    // 0 or 1
    int32_t reserved;                  // the descriptor's two reserved bits, written back
    int32_t table_depth;               // local table bits 1..8; 0 when read without one
    GifColorTable* local_table;        // always present, empty without a local table
    int32_t code_size;                 // the data section's LZW code size as read; -1 until read
    int64_t data_bytes;                // LZW bytes of the data section as read
    uint8_t** rows;  // height pointers into one zeroed block of width x height indices (rows[0])
};

enum : int32_t { GIF_KIND_EXTENSION = 33, GIF_KIND_IMAGE = 44, GIF_KIND_TRAILER = 59 };

struct GifBlockEntry {
    int32_t kind;                   // 33 extension or 44 image
    GifImage* image;                // kind 44
    GifExtensionBlock* extension;   // kind 33
};

struct GifRecord {
    char signature[8];       // six characters, a NUL and a zero byte
    GifLogicalScreen* screen;
    int32_t block_count;
    GifBlockEntry** blocks;  // file order; null while empty
};

// Constructors: zeroed records, or null when the record cannot be allocated. The record's
// screen and the tables of a screen or image are made with it; when one of them cannot be
// made the whole record is released and null returned. A sub-block's data (count bytes,
// zeroed) and a colour table's entries likewise.
GifRecord* gif_record_new();
GifImage* gif_image_new();
GifBlockEntry* gif_block_new();
GifExtensionBlock* gif_extension_new();
GifSubBlock* gif_subblock_new(int32_t count);
GifColorTable* gif_color_table_new(int32_t count);

// Appends one element (the arrays grow by one element; their room doubles as needed). False
// when the array cannot grow: the caller still owns the element.
bool gif_record_append(GifRecord& record, GifBlockEntry* entry);
bool gif_extension_append(GifExtensionBlock& extension, GifSubBlock* subblock);

// The image's row array and zeroed pixel block for its width and height; false when either
// cannot be allocated (the image is left without rows). Sides must not be negative.
bool gif_image_alloc_rows(GifImage& image);

// Releases: a whole record, or one block entry, image, extension or table with what it owns.
// Null is ignored by all of them.
void gif_record_free(GifRecord* record);
void gif_block_free(GifBlockEntry* entry);
void gif_image_free(GifImage* image);
void gif_extension_free(GifExtensionBlock* extension);
void gif_color_table_free(GifColorTable* table);

// ---- the reader ----

// The reader over bytes in memory (a pack entry); `name` names them in log lines. As
// gif_load_file otherwise.
GifRecord* gif_load_memory(const uint8_t* data, size_t size, const char* name);

// An open file being read into a record. Reads past the end give zeros (logged once); a
// refused size or a failed allocation sets `failed` and the load fails.
struct GifStream {
    std::FILE* file;
    const char* name;           // names the file in log lines
    int64_t index_bytes;        // image bytes allocated so far, against GIF_BYTES_MAX
    uint8_t ended;              // the end of the file was met (logged)
    uint8_t code_size_logged;   // an unusable LZW code size was logged
    uint8_t failed;             // the load fails: the record is released
    uint8_t stopped;            // a limit ended the block loop; the blocks before it stay
};

// Reads the GIF file at `path` ('\' reads as '/'). Null when it cannot be opened, does not
// begin with "GIF", asks for a screen or image past the limits, or an allocation fails; each
// logged with the path. A file that ends early gives the blocks read so far (logged).
GifRecord* gif_load_file(const char* path);
// The reader's steps over an open stream.
void gif_read_contents(GifStream& in, GifRecord& record);
void gif_read_screen(GifStream& in, GifLogicalScreen& screen);
void gif_read_color_table(GifStream& in, GifColorTable& table);  // count set by the caller
void gif_read_block(GifStream& in, GifBlockEntry& entry);
void gif_read_image(GifStream& in, GifImage& image);
void gif_read_extension(GifStream& in, GifExtensionBlock& extension);
GifSubBlock* gif_read_subblock(GifStream& in);  // null at the terminator (or on failure)

// ---- the LZW decoder ----

// The four passes of the interlaced row order: first row and step.
struct GifInterlacePass {
    int32_t start, step;
};
inline constexpr GifInterlacePass GIF_INTERLACE_PASSES[4] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};

constexpr int32_t GIF_UNDEFINED_CODE = 4098;

// One image's decoding state, zeroed and then set by gif_decompress_begin.
struct GifLzwDecoder {
    int32_t min_code_size;  // as read, 0..255
    int32_t clear_code, end_code;
    int32_t next_code;      // the entry a step defines is next_code - 2, after its rise
    int32_t code_width;     // bits, up to 12
    int32_t code_limit;     // 1 << code_width
    int32_t previous_code;  // GIF_UNDEFINED_CODE when none
    int32_t stack_count;    // pixels waiting on `stack`
    int32_t bit_count;
    uint32_t bit_buffer;    // oldest bits lowest
    int32_t end_of_data;    // the terminator (or the file's end) was met: bytes read as 0
    int32_t block_position, block_length;
    int64_t data_bytes;     // sub-block bytes read so far
    int32_t unusable;       // a code size above 11: no code is decoded, rows stay index 0
    uint8_t block[256];
    uint8_t stack[4096];
    uint8_t suffix[4096];
    int32_t prefix[4096];
};

// Reads the image's whole data section into its allocated, zeroed rows (display order, the
// interlaced order undone) and leaves the stream after the section's terminator. False only
// when the decoder cannot be allocated. The section is gathered whole and decoded by
// gif_lzw_decode_image; gif_read_image_data_rows is the row-at-a-time form of the same
// result on every valid stream, kept as its plain twin.
bool gif_read_image_data(GifStream& in, GifImage& image);
bool gif_read_image_data_rows(GifStream& in, GifImage& image);
// Decodes the LZW codes of `data` (the sub-blocks' bytes joined; followed by at least
// GIF_DATA_PADDING readable bytes) into `count` indices of the zeroed `out`, as one stream of
// rows. Each code's string is copied whole from where the table entry's string was written
// before. Stops at the end code, an undefined code, or once the data is spent (what is left
// stays 0). `min_code_size` 0..11. False when the tables cannot be allocated.
constexpr size_t GIF_DATA_PADDING = 16;
bool gif_lzw_decode_image(const uint8_t* data, size_t size, int32_t min_code_size, uint8_t* out, int64_t count);
void gif_decompress_begin(GifStream& in, GifLzwDecoder& decoder);
int32_t gif_get_code(GifStream& in, GifLzwDecoder& decoder);
// Up to `count` indices into `row`. A full table goes on with the table frozen.
void gif_lzw_decode_pixels(GifStream& in, GifLzwDecoder& decoder, uint8_t* row, int32_t count);

// ---- frames ----

// gif_load_file under the name the picture sources call, with what the frames need checked:
// a file is refused (null, one line naming it and the reason) when its screen has no pixels,
// it has no image, or its first image has no pixels, no colour table, an LZW code size
// outside 1..11 or no image data; a later image with one of these ends the record before it
// (logged), so the images before it still play.
GifRecord* gif_open(const char* path);
GifRecord* gif_open_memory(const uint8_t* data, size_t size, const char* name);
// gif_open's checks of a record read from the file `name`: false (logged) when it is refused.
bool gif_check(GifRecord& record, const char* name);
// The first frame of the GIF in `data` as a picture, for the picture loaders: refused past
// PICTURE_MAX_PIXELS from its header, then as gif_open refuses. The pixels are not counted in
// mem_counter (the loaders count them). 0 or -1; `name` names the file in log lines.
int gif_picture_decode(const uint8_t* data, size_t size, Picture& picture, const char* name);
// One kind-2 picture of the logical screen per image, each composed over the one before:
// the first starts black with alpha 0; a graphic control block's transparent index leaves
// the pixel below; the disposal 2 (cleared to transparent) or 3 (restored) applies before the
// next image. A control block serves the next image only, whatever other extensions stand
// between them; an image without one is opaque and not disposed. Rectangles are clipped to the screen; an index past the table leaves the
// pixel below. Both logged once per call. A screen without pixels gives no frame. Ends early
// (entry `count` null) at an image with no table or no pixels, a failed allocation ("gif alloc error") or once the frames would pass
// GIF_BYTES_MAX (logged). Null with count 0 for a null record or when the array cannot be
// allocated. The frames' pixels are one block taken before the first is drawn, counted in
// mem_counter: release them together with gif_frames_free, never one by one.
Picture** gif_to_frames(int32_t* count, const GifRecord* record);
// The same steps for one image over `previous` (null: a black, transparent start), with the
// transparent index of `control`; null when there is no table or an allocation fails.
Picture* gif_image_to_frame(const GifImage& image, const GifExtensionBlock* control, const GifLogicalScreen& screen,
                            const Picture* previous);
// Releases gif_to_frames's frames, their block and the array; gif_frame_free one frame of
// gif_image_to_frame.
void gif_frames_free(Picture** frames, int32_t count);
void gif_frame_free(Picture* frame);

// ---- the writer ----

// Writes the record to `path` ('\' reads as '/') through a temporary file in the same folder
// that replaces the path only once it is complete; a null record leaves an empty file. 0 on
// success; -1 when the file cannot be created, written or closed, or the encoder cannot be
// allocated (logged with the path; the path is left as it was).
int gif_save_file(const char* path, const GifRecord* record);
// The same for a new file that never replaces one (a link there, one to nothing too, is a
// taken name, never followed): `path`, or when that is taken the first free of its base name
// with "001".."999" before the extension. The name taken goes to *chosen; nothing is left on
// disk when it fails, and *why (when given) says why in the failing call's words. With
// `make_folders` every missing folder of `path` is made first and the file made in the folder
// the making ended with, never by the folder's name again.
int gif_save_new_file(const char* path, const GifRecord* record, std::string* chosen, std::string* why = nullptr,
                      bool make_folders = false);
// The writer's steps over an open stream; false when an image's encoder cannot be allocated.
bool gif_write_stream(std::FILE* file, const GifRecord& record);
void gif_write_screen(std::FILE* file, const GifLogicalScreen& screen);
void gif_write_color_table(std::FILE* file, const GifColorTable& table);
bool gif_write_block(std::FILE* file, const GifBlockEntry& entry);
bool gif_write_image(std::FILE* file, const GifImage& image);
void gif_write_extension(std::FILE* file, const GifExtensionBlock& extension);

// ---- the LZW encoder ----

constexpr int32_t GIF_FLUSH_CODE = 4096;
constexpr int32_t GIF_NO_CODE = 4097;

struct GifLzwEncoder {
    int32_t min_code_size;  // the table depth, at least 2
    int32_t clear_code, end_code;
    int32_t next_code;      // up to 4095
    int32_t code_width, code_limit;
    int32_t current_code;   // the pending string's code, GIF_NO_CODE before the first pixel
    int32_t bit_count;
    uint32_t bit_buffer;
    int32_t closed;         // the terminator is written
    int32_t block_length;
    int32_t clear_when_full;  // 1 (set by gif_compress_begin): a full table sends a clear code;
                              // 0 goes on with the table frozen, as some encoders do
    uint8_t block[256];
    uint32_t hash_table[8192];  // key << 12 | code; upper 20 bits all ones: empty
};

// The image's data section: code size byte, LZW codes in sub-blocks, terminator. False when
// the encoder cannot be allocated (nothing written).
bool gif_write_image_data(std::FILE* file, const GifImage& image);
void gif_compress_begin(std::FILE* file, GifLzwEncoder& encoder, int32_t depth);
int32_t gif_compress_row(std::FILE* file, GifLzwEncoder& encoder, const uint8_t* row, int32_t width);
void gif_put_code(std::FILE* file, GifLzwEncoder& encoder, int32_t code);

// ---- the colour quantizer ----

struct GifQuantBox {
    int32_t red_low, red_high;      // cells with low < coordinate <= high, 0..32
    int32_t green_low, green_high;
    int32_t blue_low, blue_high;
    int32_t cells;
};

// Wu's quantizer: `pixel_count` 32-bit pixels (blue, green, red, unused) reduced to the
// table's count (1..256) of colours, written into bytes 1-3 of its entries, and one index a
// pixel. Entries that no box takes are black. Each call has tables of its own (calls may run
// at once). When its buffers cannot be allocated every index is 0 and every entry black.
void gif_quantize_wu(const uint8_t* pixels, int32_t pixel_count, uint8_t* indices, GifColorTable& table);

// ---- the animated writer ----

struct GifWriter {
    uint8_t open;            // a GIF is being built
    GifRecord* gif;          // null when none is open
    GifColorTable* palette;  // the fixed 256 colours; the record owns it once a frame took it
    uint8_t palette_taken;   // the open record's screen holds `palette`
    int32_t width, height;   // pixels of every frame
};
extern GifWriter gif_writer;

// Entry n: red (n & 7) x 32, green ((n >> 3) & 7) x 32, blue ((n >> 6) & 3) x 64.
void gif_writer_palette_init();
// Starts a GIF (ending an open one first): a looping application block with the low 16 bits
// of `loop_count`. Null (logged) when a size is outside 1..GIF_SIDE_MAX or an allocation fails.
GifRecord* gif_writer_begin(int32_t width, int32_t height, int32_t loop_count);
// Adds a frame of width x height pixels (blue, green, red, unused; rows top-down) with its
// delay in hundredths of a second, quantized to its own table. Null when no GIF is open or
// an allocation fails (nothing is added then).
GifRecord* gif_writer_add_frame(const uint8_t* pixels, int32_t delay);
// gif_save_file of the open GIF (a null record with none open): its result.
int gif_writer_save(const char* path);
// gif_save_new_file of the open GIF: its result.
int gif_writer_save_new(const char* path, std::string* chosen, std::string* why = nullptr, bool make_folders = false);
void gif_writer_end();
