// Picture loading by name: pack or disk, decoder by extension, optional resize.
#include "data/picture.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/hooks.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/gif.h"
#include "data/picture_local.h"
#include "data/tga.h"
#include "platform/file_open.h"
#include "platform/paths.h"

namespace {

enum class Decoder { none, tga, jpeg, gif, general };

// The decoder is chosen by the last three characters of the lower-case name, so "jpeg"
// counts as "peg"; shorter names have no extension.
Decoder decoder_for(std::string_view lower) {
    if (lower.size() < 3) return Decoder::none;
    const std::string_view ext = lower.substr(lower.size() - 3);
    if (ext == "tga") return Decoder::tga;
    if (ext == "jpg" || ext == "peg") return Decoder::jpeg;
    if (ext == "gif") return Decoder::gif;
    if (ext == "png" || ext == "psd" || ext == "pic" || ext == "hdr" || ext == "bmp")
        return Decoder::general;
    return Decoder::none;
}

// Where a picture's bytes are: a pack entry, or a disk file below "dat/".
struct PictureSource {
    bool in_pack = false;
    bool usable = true;       // false for a disk name that would leave the data folder
    std::string path;         // the pack file, or the disk path
    std::string lower;        // the lower-case name
    int32_t offset = 0;       // pack entries: distance from the end of the pack file
    int32_t stored_size = 0;  // pack entries: stored bytes
};

PictureSource locate(const char* name) {
    PictureSource source;
    source.lower = path_lower(name);
    source.offset = datapack_entry_offset(source.lower.c_str());
    if (source.offset != 0) {
        source.in_pack = true;
        source.path = datapack_tables.pack_name;
        source.stored_size = datapack_entry_size(source.lower.c_str());
        return source;
    }
    log_printf("Datapack picture not found: %s", source.lower.c_str());
    source.offset = 0;
    if (!path_is_confined(source.lower)) {
        log_printf("Picture name leaves the data folder: %s", source.lower.c_str());
        source.usable = false;
        return source;
    }
    source.path = picture_disk_path("dat\\" + source.lower);
    return source;
}

// A name that a folder listing found below "dat/": no pack lookup (and no line about one).
PictureSource locate_disk(const char* name) {
    PictureSource source;
    source.lower = path_lower(name);
    source.usable = path_is_confined(source.lower);
    if (!source.usable) log_printf("Picture name leaves the data folder: %s", source.lower.c_str());
    source.path = picture_disk_path("dat\\" + source.lower);
    return source;
}

// A GIF through the engine's own codec, from the pack or the disk: its first frame.
bool read_gif(const PictureSource& source, Picture& picture) {
    if (source.in_pack) {
        int32_t size = 0;
        uint8_t* block = datapack_read_block(source.path.c_str(), source.offset, source.stored_size, &size);
        if (!block) return false;
        const int result = gif_picture_decode(block, size_t(size), picture, source.lower.c_str());
        free_mem(block, size_t(size), false);
        return result == 0;
    }
    std::FILE* file = file_read_stream(source.path.c_str());
    if (!file) return false;
    std::vector<uint8_t> data;
    uint8_t chunk[65536];
    for (size_t got; (got = std::fread(chunk, 1, sizeof chunk, file)) > 0;) {
        if (data.size() + got > size_t{INT32_MAX}) break;
        data.insert(data.end(), chunk, chunk + got);
    }
    std::fclose(file);
    return gif_picture_decode(data.data(), data.size(), picture, source.path.c_str()) == 0;
}

// Decodes the whole picture; true on success.
bool decode(const PictureSource& source, Decoder decoder, Picture& picture) {
    if (!source.usable) return false;
    const char* path = source.path.c_str();
    switch (decoder) {
        case Decoder::tga:
            return source.in_pack ? datapack_read_tga(path, source.offset, source.stored_size, picture, source.lower.c_str()) == 0
                                  : tga_load(path, 0, picture) == 0;
        case Decoder::jpeg:
            return source.in_pack ? jpeg_load(path, source.offset, picture, source.lower.c_str()) == 1
                                  : jpeg_load(path, 0, picture) == 1;
        case Decoder::gif:
            return read_gif(source, picture);
        case Decoder::general:
            return source.in_pack ? datapack_read_picture(path, source.offset, source.stored_size, picture, source.lower.c_str()) == 0
                                  : file_read_picture(path, 0, picture) == 0;
        case Decoder::none: break;
    }
    return false;
}

// Releases what a decoder allocated (nothing of it was counted).
void release_uncounted(Picture& picture) {
    std::free(picture.pixels);
    std::free(picture.palette_planes);
    std::free(picture.palette_rgb);
    picture.pixels = picture.palette_planes = picture.palette_rgb = nullptr;
}

// Moves a decoded picture into the caller's record; palettes only come with a colour-mapped
// picture.
void adopt(Picture& picture, const Picture& decoded) {
    picture.kind = decoded.kind;
    picture.width = decoded.width;
    picture.height = decoded.height;
    picture.pixels = decoded.pixels;
    picture.alpha_flag = decoded.alpha_flag;
    if (decoded.palette_planes) picture.palette_planes = decoded.palette_planes;
    if (decoded.palette_rgb) picture.palette_rgb = decoded.palette_rgb;
}

std::atomic<bool> resize_unavailable_logged{false};

// Resizes a decoded picture to width x height. False only when the new block could not be
// had; the picture then keeps its decoded size.
bool resize(Picture& picture, int32_t width, int32_t height, const char* name) {
    const bool grey = picture.kind == PICTURE_GREY;
    const PictureScaleFn scale = grey ? engine_hooks.gfx.picture_scale8 : engine_hooks.gfx.picture_scale;
    if (!scale) {
        if (!resize_unavailable_logged.exchange(true))
            log_printf("Picture resizing not available yet: %s keeps its own size", name);
        return true;
    }
    const size_t bytes = size_t(width) * size_t(height) * (grey ? 1 : 4);
    if (bytes > size_t{INT32_MAX}) {
        log_printf("Picture %s: asked size too large", name);
        file_error_flag = 1;
        return false;
    }
    uint8_t* block = nullptr;
    if (!alloc_mem(&block, bytes, false)) return false;
    scale(block, width, height, picture.pixels, picture.width, picture.height, 0, 0);
    std::free(picture.pixels);
    picture.pixels = block;
    picture.width = width;
    picture.height = height;
    // The resampler leaves the fourth byte 0: there is no alpha any more.
    picture.alpha_flag = 0;
    return true;
}

}  // namespace

int datapack_read_tga(const char* path, int32_t offset, int32_t stored_size, Picture& picture, const char* name) {
    int32_t size = 0;
    uint8_t* block = datapack_read_block(path, offset, stored_size, &size);
    if (!block) return -1;
    const int result = tga_decode(block, size_t(size), picture, TGA_FROM_PACK, name ? name : path);
    free_mem(block, size_t(size), false);
    return result;
}

int datapack_read_picture(const char* path, int32_t offset, int32_t stored_size, Picture& picture, const char* name) {
    int32_t size = 0;
    uint8_t* block = datapack_read_block(path, offset, stored_size, &size);
    if (!block) return -1;
    const int result = stb_picture_decode(block, size_t(size), picture, name ? name : path);
    free_mem(block, size_t(size), false);
    return result;
}

namespace {
int load_located(const PictureSource& source, const char* name, Picture& picture, int32_t width, int32_t height) {
    Picture decoded;
    bool ok = decode(source, decoder_for(source.lower), decoded);
    if (ok && file_error_flag) {
        release_uncounted(decoded);
        ok = false;
    }
    if (ok) {
        if (height != -1 && width > 0 && height > 0 && decoded.width != width && decoded.height != height)
            resize(decoded, width, height, name);
        adopt(picture, decoded);
        mem_counter.fetch_add(picture_bytes(picture));
        ok = file_error_flag == 0;
    }
    if (ok) return 0;
    log_printf("FILEREAD ERROR: %s", name);
    file_error_flag = 0;
    return 1;
}

int header_located(const PictureSource& source, const char* name, Picture& picture) {
    const Decoder decoder = decoder_for(source.lower);
    Picture probe;
    bool ok = false;
    if (source.usable && !source.in_pack && decoder == Decoder::tga)
        ok = tga_file_header(source.path.c_str(), 0, probe) == 0;
    else if (source.usable && !source.in_pack && decoder == Decoder::general)
        ok = file_picture_header(source.path.c_str(), 0, probe) == 0;
    else
        ok = decode(source, decoder, probe);
    release_uncounted(probe);
    if (ok && file_error_flag) ok = false;
    if (ok) {
        picture.kind = probe.kind;
        picture.width = probe.width;
        picture.height = probe.height;
        picture.alpha_flag = probe.alpha_flag;
        return 0;
    }
    log_printf("FILEREAD PIC HEADER ERROR: %s", name);
    file_error_flag = 0;
    return 1;
}

}  // namespace

bool picture_size_usable(int64_t width, int64_t height, const char* name) {
    if (width <= 0 || height <= 0 || width <= PICTURE_MAX_PIXELS / height) return true;
    // The name last: a long path is what the line's length limit cuts.
    log_printf("Picture of %lld x %lld too large to read (over %lld pixels): %s", static_cast<long long>(width),
               static_cast<long long>(height), static_cast<long long>(PICTURE_MAX_PIXELS), name ? name : "");
    return false;
}

int load_picture(const char* name, Picture& picture, int32_t width, int32_t height) {
    if (!name) name = "";
    file_error_flag = 0;
    return load_located(locate(name), name, picture, width, height);
}

int load_picture_header(const char* name, Picture& picture, int32_t, int32_t) {
    if (!name) name = "";
    file_error_flag = 0;
    return header_located(locate(name), name, picture);
}

int load_disk_picture(const char* name, Picture& picture) {
    if (!name) name = "";
    file_error_flag = 0;
    return load_located(locate_disk(name), name, picture, -1, -1);
}

int load_disk_picture_header(const char* name, Picture& picture) {
    if (!name) name = "";
    file_error_flag = 0;
    return header_located(locate_disk(name), name, picture);
}

void free_picture(Picture& picture) {
    if (picture.pixels) {
        std::free(picture.pixels);
        mem_counter.fetch_sub(picture_bytes(picture));
        picture.pixels = nullptr;
    }
    std::free(picture.palette_planes);
    std::free(picture.palette_rgb);
    picture.palette_planes = nullptr;
    picture.palette_rgb = nullptr;
}
