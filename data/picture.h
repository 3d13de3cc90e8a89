// Picture loading: pictures by name from the data pack or the "dat" folder, decoded by
// extension (TGA, JPEG, and PNG, GIF, PSD, PIC, HDR, BMP), optionally resized.
// Any thread: the loaders keep their state on the caller's stack; file_error_flag is the
// calling thread's own.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/picture.h"

// Loads `name` into `picture` (its earlier pixels are not released: free it first). With a
// width and height other than -1 the picture is resized to them when both sides differ from
// its own. Pixels are counted in mem_counter. 0 on success; 1 on failure, logged as
// "FILEREAD ERROR: %s" with the caller's name.
int load_picture(const char* name, Picture& picture, int32_t width, int32_t height);

// Kind, width, height and alpha_flag of `name` without keeping pixels (the record's pixel
// pointer is left as it was). 0 or 1 ("FILEREAD PIC HEADER ERROR: %s"). The picture sources
// pass -1, -1 as a size, which is ignored.
int load_picture_header(const char* name, Picture& picture, int32_t ignored_width = -1, int32_t ignored_height = -1);

// The same two for a name that a folder listing found below "dat/": the pack is not asked
// (so no "Datapack picture not found" line), the file is read at its own size.
int load_disk_picture(const char* name, Picture& picture);
int load_disk_picture_header(const char* name, Picture& picture);

// Releases the pixels (and the palettes of a colour-mapped picture) and takes the pixel bytes
// off mem_counter, then clears the pointers; a picture without pixels is left alone, so a
// second call is harmless. Kind, width and height stay.
void free_picture(Picture& picture);

// JPEG from the file at `path` (at `offset` bytes before its end when nonzero: a raw pack
// entry) or from memory. 1 on success, 0 on failure (everything released).
int jpeg_load(const char* path, int32_t offset, Picture& picture);
int jpeg_load_memory(const uint8_t* data, size_t size, Picture& picture);

// The general decoder (PNG, GIF, PSD, PIC, HDR, BMP): three and two channels become four.
// 0 or -1. `name` only names the picture in log lines.
int stb_picture_decode(const uint8_t* data, size_t size, Picture& picture, const char* name);
int file_read_picture(const char* path, int32_t offset, Picture& picture);
int file_picture_header(const char* path, int32_t offset, Picture& picture);

// Pictures stored as compressed pack entries: the entry at `offset` (counted back from the
// end of the pack file at `path`) of `stored_size` bytes. `name` names the entry in log
// lines (the path when null). 0 or -1.
int datapack_read_picture(const char* path, int32_t offset, int32_t stored_size, Picture& picture,
                          const char* name = nullptr);
int datapack_read_tga(const char* path, int32_t offset, int32_t stored_size, Picture& picture,
                      const char* name = nullptr);

