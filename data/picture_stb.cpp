// The general image decoder (stb_image, compiled here once) and the engine's calls into it.
#include <sys/types.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/log.h"
#include "data/picture.h"
#include "data/picture_local.h"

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

// Sides whose 32-bit picture would pass 2 GiB are refused before anything is allocated.
bool size_acceptable(int width, int height, const char* name) {
    if (width > 0 && height > 0 && int64_t{width} * height * 4 <= INT32_MAX) return true;
    log_printf("Picture %s: %d x %d is not read", name, width, height);
    return false;
}

// The decoder grows its buffer to a PNG chunk's declared length before it reads the chunk, so
// a file of a few hundred bytes could ask for gigabytes: every chunk must lie inside the data.
// Other formats pass unchanged.
bool png_chunks_fit(const uint8_t* data, size_t size) {
    static constexpr uint8_t signature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
    if (size < sizeof signature || std::memcmp(data, signature, sizeof signature) != 0) return true;
    size_t pos = sizeof signature;
    while (size - pos >= 8) {
        const uint32_t length = uint32_t{data[pos]} << 24 | uint32_t{data[pos + 1]} << 16 |
                                uint32_t{data[pos + 2]} << 8 | data[pos + 3];
        const size_t room = size - pos - 8;  // bytes after the length and type words
        if (length > room || room - length < 4) return false;  // the chunk's data and CRC
        if (std::memcmp(data + pos + 4, "IEND", 4) == 0) return true;
        pos += 12 + size_t{length};
    }
    return true;  // a file cut between chunks: the decoder reports it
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
    std::FILE* file = std::fopen(picture_disk_path(path ? path : "").c_str(), "rb");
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
    if (!png_chunks_fit(data, size)) {
        log_printf("Picture %s: a PNG chunk runs past the end of the data", name);
        return -1;
    }
    const int length = static_cast<int>(size);
    int width = 0, height = 0, channels = 0;
    if (!stbi_info_from_memory(data, length, &width, &height, &channels)) {
        log_printf("Picture %s: %s", name, stbi_failure_reason());
        return -1;
    }
    if (!size_acceptable(width, height, name)) return -1;
    const int wanted = channels_for(channels);
    uint8_t* pixels = stbi_load_from_memory(data, length, &width, &height, &channels, wanted);
    if (!pixels) {
        log_printf("Picture %s: %s", name, stbi_failure_reason());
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
    int width = 0, height = 0, channels = 0;
    const bool known = stbi_info_from_file(file, &width, &height, &channels) != 0;
    std::fclose(file);
    if (!known) {
        log_printf("Picture %s: %s", path, stbi_failure_reason());
        return -1;
    }
    if (!size_acceptable(width, height, path)) return -1;
    picture.kind = channels == 1 ? PICTURE_GREY : PICTURE_COLOR;
    picture.width = width;
    picture.height = height;
    picture.alpha_flag = channels == 4 ? 2 : 0;
    return 0;
}
