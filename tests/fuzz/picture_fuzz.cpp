// Fuzzes the picture decoders with arbitrary bytes: the TGA reader under both sets of rules,
// JPEG through libjpeg and the general decoder (PNG, GIF, BMP, PSD, PIC, HDR).
#include <csetjmp>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
// clang-format off
#include <cstdio>
#include <jpeglib.h>
// clang-format on

#include "data/picture.h"
#include "data/tga.h"

// Declarations only: the decoder itself is compiled into the data library.
#include <stb/stb_image.h>

namespace {

// The fuzzer stops at 2 GB of memory; a few header bytes may ask for a picture that big, and
// the decoders would honour it. Such inputs are kept to their headers here.
constexpr uint64_t FUZZ_MAX_PIXELS = uint64_t{1} << 22;

struct QuietError {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

[[noreturn]] void quiet_exit(j_common_ptr info) { std::longjmp(reinterpret_cast<QuietError*>(info->err)->jump, 1); }
void quiet_message(j_common_ptr) {}

// Whether a JPEG's header asks for a picture the fuzzer can hold (false when it has none).
bool jpeg_size_fits(const uint8_t* data, size_t size) {
    if (size == 0) return false;
    jpeg_decompress_struct info;
    QuietError error;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = quiet_exit;
    error.pub.output_message = quiet_message;  // libjpeg's warnings would fill the run's log
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    const bool fits = uint64_t{info.image_width} * info.image_height <= FUZZ_MAX_PIXELS;
    jpeg_destroy_decompress(&info);
    return fits;
}

void release(Picture& p) {
    std::free(p.pixels);
    std::free(p.palette_planes);
    std::free(p.palette_rgb);
    p = Picture{};
}

// Reads every byte of a decoded picture, so that a short block shows under the sanitizer.
void touch(const Picture& p) {
    if (!p.pixels) return;
    const size_t n = size_t(p.width) * size_t(p.height) * (p.kind == PICTURE_GREY ? 1 : 4);
    volatile uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = sum + p.pixels[i];
    if (p.palette_rgb) sum = sum + p.palette_rgb[767] + p.palette_planes[767];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    for (TgaSource source : {TGA_FROM_DISK, TGA_FROM_PACK}) {
        Picture p;
        if (tga_decode(data, size, p, source, "fuzz") == 0) touch(p);
        release(p);
    }
    if (jpeg_size_fits(data, size)) {
        Picture p;
        if (jpeg_load_memory(data, size, p) == 1) touch(p);
        release(p);
    }
    int width = 0, height = 0, channels = 0;
    if (size > 0 && size < INT32_MAX && stbi_info_from_memory(data, int(size), &width, &height, &channels) &&
        uint64_t(width) * uint64_t(height) <= FUZZ_MAX_PIXELS) {
        Picture p;
        if (stb_picture_decode(data, size, p, "fuzz") == 0) touch(p);
        release(p);
    }
    return 0;
}
