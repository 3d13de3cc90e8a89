// TGA pictures: the engine's own uncompressed files, read and written, and plain files from
// other programs read or refused. Any thread; no state between calls.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/picture.h"

// Where a TGA comes from decides two rules: the data pack's pictures carry no colour-mapped
// form and report no alpha, disk files may be colour-mapped and a 32-bit one reports alpha.
enum TgaSource : uint8_t { TGA_FROM_DISK = 0, TGA_FROM_PACK = 1 };

// Decodes the `size` bytes at `data` into `picture` (kind, width, height, pixels, alpha_flag
// and, for a colour-mapped file, the two palettes). Reads image types 1 (256 colours of 24
// bits), 2 (24 or 32 bits) and 3 (8-bit grey), skips an identification field and honours the
// origin bits. Bytes of another format (named for it) or of no TGA image type, run-length
// types, other colour maps, other depths, sides past the picture cap
// (data/picture.h) and data shorter than the header promises give -1 and a log line naming
// `name`. Blocks come from alloc_mem, zero-filled
// and not counted; on failure the picture is untouched.
int tga_decode(const uint8_t* data, size_t size, Picture& picture, TgaSource source, const char* name);

// Reads a TGA file (disk rules). With `region_length` n > 0 the TGA is the last n bytes of
// the file. '\' in the path reads as '/'. 0 on success, -1 on any failure (picture untouched).
int tga_load(const char* path, int32_t region_length, Picture& picture);

// Reads only the header of a TGA file (or of the TGA that forms the last `offset` bytes of
// it): kind 2 for colour, 1 for grey and colour-mapped, width, height, alpha_flag as tga_load
// gives it (2 for 32 bits); pixels untouched. The file is refused by the same rules as tga_decode. 0 or -1.
int tga_file_header(const char* path, int32_t offset, Picture& picture);

// Writes `width` x `height` pixels (rows top-down) as an uncompressed bottom-up TGA: mode 2
// takes 4-byte pixels (blue, green, red, ignored) and writes 24-bit colour; mode 1 takes one
// grey byte a pixel. With `data_folder` the file is "dat\" + name. 0 written; 1 the file
// cannot be created or the size does not fit the format ("error saving %s" logged); -1 out of
// memory.
int tga_save(const char* name, const void* pixels, int32_t width, int32_t height, int32_t mode, uint8_t data_folder);
// tga_save of "dat\" + name for a save whose folder may not be there yet: every missing folder
// on the way is made first (logged when one cannot be), and the file is made in the folder the
// making ended with, never by the folder's name again. Returns as tga_save.
int tga_save_making(const char* name, const void* pixels, int32_t width, int32_t height, int32_t mode);

// Writes an 8-bit colour-mapped TGA: `indices` one byte a pixel, rows top-down; `palette`
// 256 entries of red, green, blue in 0..63 (stored times 4). 0 written, 1 not created, -1 out
// of memory.
int tga_save_indexed(const char* name, const uint8_t* indices, int32_t width, int32_t height, const uint8_t* palette);

// The bytes tga_save writes, in memory (for tools and tests). False for an unknown mode or a
// size the format cannot hold.
bool tga_encode(std::vector<uint8_t>& out, const void* pixels, int32_t width, int32_t height, int32_t mode);

// Header bytes of the format.
constexpr size_t TGA_HEADER_SIZE = 18;
constexpr size_t TGA_PALETTE_SIZE = 768;  // 256 entries of blue, green, red
