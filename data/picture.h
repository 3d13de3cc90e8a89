// Picture loading: pictures by name from the data pack or the "dat" folder, decoded by
// extension (TGA, JPEG, and PNG, GIF, PSD, PIC, HDR, BMP), optionally resized.
// Any thread: the loaders keep their state on the caller's stack; file_error_flag is the
// calling thread's own.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "core/picture.h"

// The most pixels a picture may have, whatever reads it. The engine's frames are at most
// 4096 x 2160 and its pictures, strips and textures a few megapixels, so a larger picture
// would only be scaled down; without a cap a header of a few bytes could make a decoder take
// gigabytes and seconds. 8192 x 8192 (256 MiB at four bytes a pixel) leaves a wide margin.
// Every decoder asks picture_size_usable before it allocates.
constexpr int64_t PICTURE_MAX_PIXELS = int64_t{8192} * 8192;

// Whether a `width` x `height` picture is within PICTURE_MAX_PIXELS; when it is not, logs
// "Picture of W x H too large to read (over N pixels): NAME". Sides are as the file
// gives them; negative ones count as 0 here (each decoder refuses them by its own rule).
bool picture_size_usable(int64_t width, int64_t height, const char* name);

// Loads `name` into `picture` (its earlier pixels are not released: free it first). With a
// width and height other than -1 the picture is resized to them when both sides differ from
// its own. Pixels are counted in mem_counter. 0 on success; 1 on failure, logged as
// "FILEREAD ERROR: %s: %s" with the caller's name and the reason (a picture past
// PICTURE_MAX_PIXELS is one, refused from its header). A name not in the pack is read from
// "dat/" in lower case, or in the letter case it stands in there (data_disk_path).
int load_picture(const char* name, Picture& picture, int32_t width, int32_t height);

// Kind, width, height and alpha_flag of `name` without keeping pixels (the record's pixel
// pointer is left as it was). 0 or 1 ("FILEREAD PIC HEADER ERROR: %s: %s"). The picture sources
// pass -1, -1 as a size, which is ignored.
int load_picture_header(const char* name, Picture& picture, int32_t ignored_width = -1, int32_t ignored_height = -1);

// The same two for a name that a folder listing found below "dat/": the pack is not asked
// (so no "Datapack picture not found" line), the name is opened in its own letter case, the
// file is read at its own size.
int load_disk_picture(const char* name, Picture& picture);
int load_disk_picture_header(const char* name, Picture& picture);

// Releases the pixels (and the palettes of a colour-mapped picture) and takes the pixel bytes
// off mem_counter, then clears the pointers; a picture without pixels is left alone, so a
// second call is harmless. Kind, width and height stay.
void free_picture(Picture& picture);

// JPEG from the file at `path` (at `offset` bytes before its end when nonzero: a raw pack
// entry) or from memory. `name` names the picture in log lines (the path when null). 1 on
// success, 0 on failure (everything released).
int jpeg_load(const char* path, int32_t offset, Picture& picture, const char* name = nullptr);
int jpeg_load_memory(const uint8_t* data, size_t size, Picture& picture);

// The general decoder (PNG, PSD, PIC, HDR, BMP; a ".gif" name goes to the GIF codec): three
// and two channels become four.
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

