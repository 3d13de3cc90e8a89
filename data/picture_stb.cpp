// The general image decoder (stb_image, compiled here once) and the engine's calls into it.
#include <sys/types.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "core/log.h"
#include "data/picture.h"
#include "data/picture_local.h"
#include "platform/file_open.h"

// Only the formats the engine routes here; JPEG goes through libjpeg.
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_PIC
#define STBI_ONLY_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Sides from the header, checked before the decoder allocates anything.
bool size_acceptable(int width, int height, const char* name) {
    if (width <= 0 || height <= 0) {
        log_printf("Picture %s: %d x %d is not read", name, width, height);
        return false;
    }
    return picture_size_usable(width, height, name);
}

// What a walk over a PNG's chunks found. The decoder trusts a few things of a PNG that
// other programs do write, so the walk finds them first:
// - it grows its buffer to a chunk's declared length before reading the chunk, so a file of a
//   few hundred bytes could ask for gigabytes: every chunk must lie inside the data;
// - it keeps the palette in an array it never clears, so an index past the PLTE entries
//   reads stack bytes: the palette is widened with black entries, as libpng reads them;
// - it copies an IDAT of length 0 from a null buffer: such chunks are dropped;
// - it names an unknown critical chunk in one text shared by every thread: those are
//   refused here with a reason of our own;
// - its header scan stops before tRNS, so grey and RGB with a transparent colour would lose
//   their alpha: the walk notes the tRNS.
struct PngChunks {
    bool png = false;               // the data starts with the PNG signature
    bool fits = true;               // every chunk (data and CRC) lies inside the data
    bool transparency = false;      // a tRNS chunk of a grey or RGB picture
    bool short_palette = false;     // a PLTE of 1 to 255 entries that a tRNS does not outrun
    bool empty_data = false;        // an IDAT chunk of length 0
    bool unknown = false;           // a critical chunk the decoder does not know ...
    char unknown_type[4] = {};      // ... of this type (any four bytes)
    int colour_type = -1;           // from IHDR
};

constexpr uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t PNG_PALETTE_ENTRIES = 256;

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

bool chunk_is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// The critical chunks the decoder reads (CgBI is the iPhone variant's marker).
bool critical_known(const uint8_t* type) {
    for (const char* name : {"IHDR", "PLTE", "IDAT", "IEND", "CgBI"})
        if (chunk_is(type, name)) return true;
    return (type[0] & 0x20) != 0;  // ancillary: skipped
}

// Walks the chunks through `read(pos, out, count)`, which fills `out` with `count` bytes at
// `pos` of a PNG of `size` bytes. With `header_only` the walk stops at the first IDAT, as far
// as the decoder's information call reads.
template <typename Read>
PngChunks png_walk(Read read, uint64_t size, bool header_only) {
    PngChunks walk;
    uint8_t head[8];
    if (size < sizeof head || !read(0, head, sizeof head) || std::memcmp(head, PNG_SIGNATURE, sizeof head) != 0)
        return walk;
    walk.png = true;
    uint32_t palette_entries = 0, transparency_length = 0;
    uint64_t pos = sizeof head;
    while (size - pos >= 8 && read(pos, head, 8)) {
        const uint32_t length = be32(head);
        const uint8_t* type = head + 4;
        const uint64_t room = size - pos - 8;  // bytes after the length and type words
        if (length > room || room - length < 4) {
            walk.fits = false;
            break;
        }
        if (!critical_known(type)) {
            walk.unknown = true;
            std::memcpy(walk.unknown_type, type, 4);
            break;
        }
        uint8_t body[13];
        if (chunk_is(type, "IHDR") && length == 13 && read(pos + 8, body, 13)) walk.colour_type = body[9];
        if (chunk_is(type, "PLTE") && length % 3 == 0) palette_entries = length / 3;
        if (chunk_is(type, "tRNS")) {
            transparency_length = length;
            walk.transparency = walk.colour_type == 0 || walk.colour_type == 2;
        }
        if (chunk_is(type, "IDAT")) {
            if (header_only) break;
            if (length == 0) walk.empty_data = true;
        }
        if (chunk_is(type, "IEND")) break;
        pos += 12 + uint64_t{length};
    }
    // A tRNS longer than the palette stays refused by the decoder, as before the widening.
    walk.short_palette = palette_entries > 0 && palette_entries < PNG_PALETTE_ENTRIES &&
                         transparency_length <= palette_entries;
    return walk;
}

PngChunks png_walk_memory(const uint8_t* data, size_t size) {
    const auto read = [&](uint64_t pos, uint8_t* out, size_t count) {
        std::memcpy(out, data + pos, count);
        return true;
    };
    return png_walk(read, size, false);
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// A copy of a PNG whose chunks all fit, with every palette widened to 256 entries (the new
// ones black) and the IDAT chunks of length 0 left out.
std::vector<uint8_t> png_mended(const uint8_t* data, size_t size) {
    std::vector<uint8_t> out(data, data + sizeof PNG_SIGNATURE);
    out.reserve(size + 3 * PNG_PALETTE_ENTRIES);
    size_t pos = sizeof PNG_SIGNATURE;
    while (size - pos >= 12) {
        const uint32_t length = be32(data + pos);
        const uint8_t* type = data + pos + 4;
        const size_t chunk = 12 + size_t{length};
        if (chunk > size - pos) break;  // the walk refuses this; kept safe on its own
        if (chunk_is(type, "PLTE") && length % 3 == 0 && length > 0 && length < 3 * PNG_PALETTE_ENTRIES) {
            const size_t start = out.size();
            put_be32(out, 3 * PNG_PALETTE_ENTRIES);
            out.insert(out.end(), type, type + 4 + length);
            out.resize(out.size() + 3 * PNG_PALETTE_ENTRIES - length, 0);
            put_be32(out, uint32_t(crc32(0, out.data() + start + 4, uInt(out.size() - start - 4))));
        } else if (!(chunk_is(type, "IDAT") && length == 0)) {
            out.insert(out.end(), data + pos, data + pos + chunk);
        }
        pos += chunk;
        if (chunk_is(type, "IEND")) break;
    }
    out.insert(out.end(), data + pos, data + size);  // whatever follows, as it was
    return out;
}

// The four bytes of a chunk type, non-printable ones escaped.
std::string chunk_name(const char* type) { return log_printable(std::string_view(type, 4)); }

// The decoder's reason for its last failure on this thread (its reason text is per thread);
// some of its paths fail without one.
const char* decoder_reason() {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? reason : "the decoder gives no reason";
}

// Clears the calling thread's reason before a call, so that an old one is never reported.
void decoder_reason_clear() { stbi__g_failure_reason = nullptr; }

// The channel count of the decoded picture, which the information call reports short for
// grey and RGB pictures with a transparent colour: those gain an alpha channel.
int channels_after_transparency(int channels, const PngChunks& walk) {
    return walk.transparency && (channels == 1 || channels == 3) ? channels + 1 : channels;
}

// The channels asked of the decoder: grey stays one byte a pixel; two (grey and alpha) and
// three become four, since the engine's pictures hold one or four bytes a pixel.
int channels_for(int channels) { return channels == 1 ? 1 : 4; }

// Takes the decoder's pixels into the record; colour pictures turn from red-first to
// blue-first.
void adopt(uint8_t* pixels, int width, int height, int channels, Picture& picture) {
    picture.kind = channels == 1 ? PICTURE_GREY : PICTURE_COLOR;
    picture.width = width;
    picture.height = height;
    picture.alpha_flag = channels == 4 ? 2 : 0;
    picture.pixels = pixels;
    if (picture.kind != PICTURE_COLOR) return;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t red = pixels[4 * i];
        pixels[4 * i] = pixels[4 * i + 2];
        pixels[4 * i + 2] = red;
    }
}

// Opens `path`, positioned `offset` bytes before its end when offset is nonzero.
std::FILE* open_at(const char* path, int32_t offset) {
    std::FILE* file = file_read_stream(picture_disk_path(path ? path : "").c_str());
    if (file && offset != 0 && fseeko(file, -static_cast<off_t>(offset), SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

}  // namespace

int stb_picture_decode(const uint8_t* data, size_t size, Picture& picture, const char* name) {
    if (!name) name = "";
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        log_printf("Picture %s: no picture data", name);
        return -1;
    }
    const PngChunks walk = png_walk_memory(data, size);
    if (!walk.fits) {
        log_printf("Picture %s: a PNG chunk runs past the end of the data", name);
        return -1;
    }
    if (walk.unknown) {
        log_printf("Picture %s: PNG chunk %s not known", name, chunk_name(walk.unknown_type).c_str());
        return -1;
    }
    std::vector<uint8_t> mended;
    if (walk.short_palette || walk.empty_data) {
        mended = png_mended(data, size);
        if (mended.size() > static_cast<size_t>(INT_MAX)) {
            log_printf("Picture %s: no picture data", name);
            return -1;
        }
        data = mended.data();
        size = mended.size();
    }
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    decoder_reason_clear();
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        log_printf("Picture %s: %s", name, decoder_reason());
        return -1;
    }
    if (!size_acceptable(width, height, name)) return -1;
    const int wanted = channels_for(channels_after_transparency(channels, walk));
    decoder_reason_clear();
    uint8_t* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, wanted);
    if (!pixels) {
        log_printf("Picture %s: %s", name, decoder_reason());
        return -1;
    }
    adopt(pixels, width, height, wanted, picture);
    return 0;
}

int file_read_picture(const char* path, int32_t offset, Picture& picture) {
    // Read whole, so that the decoder sees the same checks as data from memory.
    std::FILE* file = open_at(path, offset);
    if (!file) return -1;
    std::vector<uint8_t> data;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        if (data.size() + got > static_cast<size_t>(INT_MAX)) break;
        data.insert(data.end(), block, block + got);
    }
    std::fclose(file);
    return stb_picture_decode(data.data(), data.size(), picture, path);
}

int file_picture_header(const char* path, int32_t offset, Picture& picture) {
    std::FILE* file = open_at(path, offset);
    if (!file) return -1;
    // The PNG walk reads chunk headers only, as far as the information call goes.
    const off_t start = ftello(file);
    off_t end = -1;
    if (start >= 0 && fseeko(file, 0, SEEK_END) == 0) end = ftello(file);
    const auto read = [&](uint64_t pos, uint8_t* out, size_t count) {
        return fseeko(file, start + static_cast<off_t>(pos), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
    };
    const PngChunks walk = end >= start ? png_walk(read, uint64_t(end - start), true) : PngChunks{};
    int width = 0, height = 0, channels = 0;
    bool known = false;
    if (!walk.unknown && start >= 0 && fseeko(file, start, SEEK_SET) == 0) {
        decoder_reason_clear();
        known = stbi_info_from_file(file, &width, &height, &channels) != 0;
    }
    std::fclose(file);
    if (walk.unknown) {
        log_printf("Picture %s: PNG chunk %s not known", path, chunk_name(walk.unknown_type).c_str());
        return -1;
    }
    if (!known) {
        log_printf("Picture %s: %s", path, decoder_reason());
        return -1;
    }
    if (!size_acceptable(width, height, path)) return -1;
    channels = channels_after_transparency(channels, walk);
    picture.kind = channels == 1 ? PICTURE_GREY : PICTURE_COLOR;
    picture.width = width;
    picture.height = height;
    picture.alpha_flag = channels == 4 ? 2 : 0;
    return 0;
}
