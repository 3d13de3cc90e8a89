// The general image decoder (stb_image, compiled here once) and the engine's calls into it.
#include <sys/types.h>

#include <climits>
#include <cstdio>
#include <cstdlib>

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
    std::FILE* file = open_at(path, offset);
    if (!file) return -1;
    int width = 0, height = 0, channels = 0;
    uint8_t* pixels = nullptr;
    int wanted = 0;
    if (!stbi_info_from_file(file, &width, &height, &channels)) {
        log_printf("Picture %s: %s", path, stbi_failure_reason());
    } else if (size_acceptable(width, height, path)) {
        wanted = channels_for(channels);
        pixels = stbi_load_from_file(file, &width, &height, &channels, wanted);
        if (!pixels) log_printf("Picture %s: %s", path, stbi_failure_reason());
    }
    std::fclose(file);
    if (!pixels) return -1;
    adopt(pixels, width, height, wanted, picture);
    return 0;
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
