// Picture loading by name: pack or disk, decoder by extension, optional resize.
#include "data/picture.h"

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/hooks.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/datapack.h"
#include "data/files.h"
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

// The name's ending as the user sees it: from its last full stop after the last folder
// separator ("x.webp" gives ".webp"), empty when it has none.
std::string_view ending_of(std::string_view name) {
    const size_t folder = name.find_last_of("/\\");
    const size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || (folder != std::string_view::npos && dot < folder)) return {};
    return name.substr(dot);
}

// Where a picture's bytes are: a pack entry, or a disk file below "dat/".
struct PictureSource {
    bool in_pack = false;
    bool usable = true;       // false for a disk name that is refused or not there
    std::string path;         // the pack file, or the disk path
    std::string lower;        // the lower-case name
    int32_t offset = 0;       // pack entries: distance from the end of the pack file
    int32_t stored_size = 0;  // pack entries: stored bytes
    std::string reason;       // why it is not usable
};

// The disk file of `name` below "dat/": a typed name lower-cased, a listed one as it stands,
// either found in other letter case when it is not there as named.
void locate_on_disk(PictureSource& source, const char* name, bool keep_case) {
    if (!path_is_confined(source.lower)) {
        log_printf("Picture name leaves the data folder: %s", source.lower.c_str());
        source.usable = false;
        source.reason = "the name leaves the data folder";
        return;
    }
    source.path = data_disk_path(name, true, keep_case, &source.reason);
    source.usable = !source.path.empty();
}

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
    locate_on_disk(source, source.lower.c_str(), false);
    return source;
}

// A name that a folder listing found below "dat/": no pack lookup (and no line about one), and
// the name opened in its own letter case.
PictureSource locate_disk(const char* name) {
    PictureSource source;
    source.lower = path_lower(name);
    locate_on_disk(source, name, true);
    return source;
}

// Whether the disk file opens through the door: a file that is not there or is no plain file is
// named as such rather than left to a decoder that only fails.
bool disk_file_opens(PictureSource& source) {
    if (source.in_pack || !source.usable) return source.usable;
    FileOpenError why;
    const int fd = file_read_open(source.path.c_str(), &why);
    if (fd < 0) {
        file_report_read_refusal(source.path.c_str(), why);
        source.reason = file_open_error_words(why);
        return false;
    }
    ::close(fd);
    return true;
}

// The reason in a decoder's failure line ("JPEG NAME: REASON"); names hold no colon.
std::string decoder_reason_of(const std::string& line, const char* fallback) {
    static constexpr std::string_view too_large = "Picture of ";
    if (line.compare(0, too_large.size(), too_large) == 0) {
        const size_t end = line.find("): ");
        if (end != std::string::npos) return line.substr(too_large.size(), end + 1 - too_large.size());
    }
    const size_t colon = line.find(": ");
    return colon == std::string::npos || colon + 2 >= line.size() ? fallback : line.substr(colon + 2);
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
const char* decoder_refusal(Decoder decoder) {
    switch (decoder) {
        case Decoder::tga: return "its TGA data is refused";
        case Decoder::jpeg: return "its JPEG data is refused";
        case Decoder::gif: return "its GIF data is refused";
        case Decoder::general: return "its picture data is refused";
        case Decoder::none: break;
    }
    return "no reader for its ending";
}

// Decodes through `read`, or names why not in `reason`: the file, its ending, the decoder's own
// line, or memory.
template <typename Read>
bool read_located(PictureSource& source, Decoder decoder, Read&& read, std::string& reason) {
    if (!disk_file_opens(source)) {
        reason = source.reason;
        return false;
    }
    if (decoder == Decoder::none) {
        const std::string_view ending = ending_of(source.lower);
        reason = ending.empty() ? std::string("no reader for a name without an ending")
                                : "no reader for its ending " + std::string(ending);
        return false;
    }
    LogLastLine said;
    if (!read()) {
        reason = file_error_flag ? std::string("out of memory") : decoder_reason_of(said.last, decoder_refusal(decoder));
        return false;
    }
    if (file_error_flag) {
        reason = "out of memory";
        return false;
    }
    return true;
}

int load_located(PictureSource source, const char* name, Picture& picture, int32_t width, int32_t height) {
    Picture decoded;
    const Decoder decoder = decoder_for(source.lower);
    std::string reason;
    const auto read = [&] {
        const bool read_ok = decode(source, decoder, decoded);
        if (read_ok && file_error_flag) release_uncounted(decoded);  // the pixels came, a block under them did not
        return read_ok;
    };
    bool ok = read_located(source, decoder, read, reason);
    if (ok) {
        if (height != -1 && width > 0 && height > 0 && decoded.width != width && decoded.height != height)
            resize(decoded, width, height, name);
        adopt(picture, decoded);
        mem_counter.fetch_add(picture_bytes(picture));
        ok = file_error_flag == 0;
        if (!ok) reason = "out of memory for its new size";
    }
    if (ok) return 0;
    log_printf("FILEREAD ERROR: %s: %s", name, reason.c_str());
    file_error_flag = 0;
    return 1;
}

int header_located(PictureSource source, const char* name, Picture& picture) {
    const Decoder decoder = decoder_for(source.lower);
    Picture probe;
    std::string reason;
    const bool ok = read_located(
        source, decoder,
        [&] {
            if (source.usable && !source.in_pack && decoder == Decoder::tga)
                return tga_file_header(source.path.c_str(), 0, probe) == 0;
            if (source.usable && !source.in_pack && decoder == Decoder::general)
                return file_picture_header(source.path.c_str(), 0, probe) == 0;
            return decode(source, decoder, probe);
        },
        reason);
    release_uncounted(probe);
    if (ok) {
        picture.kind = probe.kind;
        picture.width = probe.width;
        picture.height = probe.height;
        picture.alpha_flag = probe.alpha_flag;
        return 0;
    }
    log_printf("FILEREAD PIC HEADER ERROR: %s: %s", name, reason.c_str());
    file_error_flag = 0;
    return 1;
}

}  // namespace

const char* picture_bytes_kind(const uint8_t* head, size_t size) {
    using namespace std::string_view_literals;  // signatures that hold zero bytes
    // A signature at `at`, behind `lead` at the start where it has one. The general reader's
    // formats take the decoder's own tests' signatures in whole (an HDR's line end, a PIC's
    // "PICT"): a file those tests refuse is not named for the format they test.
    static constexpr struct {
        std::string_view signature;
        size_t at;
        const char* kind;
        std::string_view lead = {};
    } signatures[] = {
        {"BM"sv, 0, "a BMP picture"},
        {"\x89PNG\r\n\x1a\n"sv, 0, "a PNG picture"},
        {"\xff\xd8\xff"sv, 0, "a JPEG picture"},
        {"GIF87a"sv, 0, "a GIF picture"},
        {"GIF89a"sv, 0, "a GIF picture"},
        {"8BPS"sv, 0, "a PSD picture"},
        {"WEBP"sv, 8, "a WebP picture", "RIFF"sv},  // after "RIFF" and a size
        {"II*\0"sv, 0, "a TIFF picture"},
        {"MM\0*"sv, 0, "a TIFF picture"},
        {"#?RADIANCE\n"sv, 0, "a Radiance HDR picture"},
        {"#?RGBE\n"sv, 0, "a Radiance HDR picture"},
        {"PICT"sv, 88, "a Softimage PIC picture", "\x53\x80\xf6\x34"sv},
        {"qoif"sv, 0, "a QOI picture"},
        {"\0\0\0\x0cjP  "sv, 0, "a JPEG 2000 picture"},
        {"ftypavif"sv, 4, "an AVIF picture"},
        {"ftypheic"sv, 4, "a HEIC picture"},
    };
    const auto holds = [&](std::string_view signature, size_t at) {
        return signature.empty() || (at + signature.size() <= size &&
                                     std::memcmp(head + at, signature.data(), signature.size()) == 0);
    };
    for (const auto& s : signatures)
        if (holds(s.lead, 0) && holds(s.signature, s.at)) return s.kind;
    return nullptr;
}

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
