// JPEG pictures through libjpeg: from a file (or a raw pack entry inside one) and from memory.
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
// clang-format off
#include <csetjmp>
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

#include "core/log.h"
#include "core/memory.h"
#include "data/picture.h"
#include "data/picture_local.h"
#include "platform/file_open.h"

namespace {

// libjpeg's error manager with a way back out of a fatal error, and the picture's name for
// its lines (loaders run on any thread, so a line without it could be any picture's).
struct JpegErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    const char* name;
    bool in_header;  // the header is being read
    bool cut;        // the data ended inside the header
};

// Library messages (the fatal one and the first warning) go to the engine log. Data that ends
// inside the header is said so once: the library goes on over an end marker of its own, and
// what it then makes of that is no reason.
void jpeg_log_message(j_common_ptr info) {
    auto* error = reinterpret_cast<JpegErrorManager*>(info->err);
    if (error->cut) return;
    if (error->in_header && info->err->msg_code == JWRN_JPEG_EOF) {
        error->cut = true;
        log_printf("JPEG %s: the file ends early", error->name);
        return;
    }
    char text[JMSG_LENGTH_MAX];
    info->err->format_message(info, text);
    log_printf("JPEG %s: %s", error->name, text);
}

// libjpeg's fatal-error exit: report, then return to the decoder's jump point.
[[noreturn]] void jpeg_error_exit(j_common_ptr info) {
    info->err->output_message(info);
    std::longjmp(reinterpret_cast<JpegErrorManager*>(info->err)->jump, 1);
}

// Decodes from `stream` when it is set, else from the `size` bytes at `data`; `name` names
// the picture in log lines. 1 on success, 0 on failure with everything it allocated released.
// Holds no C++ objects with destructors: a fatal error leaves it through longjmp.
int jpeg_decode(std::FILE* stream, const uint8_t* data, size_t size, Picture& picture, const char* name) {
    // Bytes of another format (a PNG named ".jpg") are named for what they are; libjpeg would only
    // give their first two bytes.
    uint8_t head[PICTURE_KIND_BYTES] = {};
    size_t head_size = 0;
    if (stream) {
        const off_t at = ftello(stream);
        head_size = at < 0 ? 0 : std::fread(head, 1, sizeof head, stream);
        if (at < 0 || fseeko(stream, at, SEEK_SET) != 0) head_size = 0;
    } else if (data) {
        head_size = std::min(size, sizeof head);
        std::memcpy(head, data, head_size);
    }
    const char* kind = picture_bytes_kind(head, head_size);
    if (kind && !(head_size >= 2 && head[0] == 0xFF && head[1] == 0xD8)) {
        log_printf("JPEG %s: the bytes are %s, not a JPEG", name, kind);
        return 0;
    }
    jpeg_decompress_struct info;
    JpegErrorManager error;
    uint8_t* volatile pixels = nullptr;
    uint8_t* volatile row = nullptr;
    std::memset(&info, 0, sizeof info);
    info.err = jpeg_std_error(&error.pub);
    error.name = name;
    error.in_header = true;
    error.cut = false;
    error.pub.error_exit = jpeg_error_exit;
    error.pub.output_message = jpeg_log_message;
    if (setjmp(error.jump)) {
        jpeg_destroy_decompress(&info);
        std::free(pixels);
        std::free(row);
        return 0;
    }
    jpeg_create_decompress(&info);
    if (stream)
        jpeg_stdio_src(&info, stream);
    else
        jpeg_mem_src(&info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&info, TRUE);
    // The library's own buffers grow with the sides too: refused before it starts.
    if (!picture_size_usable(info.image_width, info.image_height, name)) {
        jpeg_destroy_decompress(&info);
        return 0;
    }
    info.do_fancy_upsampling = FALSE;
    info.quantize_colors = FALSE;
    jpeg_start_decompress(&info);
    error.in_header = false;

    const size_t width = info.output_width;
    const size_t height = info.output_height;
    const bool colour = info.out_color_space == JCS_RGB && info.output_components == 3;
    const bool grey = info.out_color_space == JCS_GRAYSCALE && info.output_components == 1;
    int ok = 1;
    if (!colour && !grey) {
        // libjpeg turns no CMYK into RGB: such a file (Adobe's, with or without its YCCK step) is
        // refused by what it is.
        if (info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK)
            log_printf("JPEG %s: a CMYK JPEG is not read", name);
        else
            log_printf("JPEG %s: a JPEG of %d colour channels in no colour space it names is not read", name,
                       info.num_components);
        ok = 0;
    }
    uint8_t* block = nullptr;
    uint8_t* line = nullptr;
    if (ok) ok = alloc_mem(&block, width * height * (colour ? 4 : 1), false);
    pixels = block;
    if (ok) ok = alloc_mem(&line, width * info.output_components, false);
    row = line;
    if (!ok) {
        jpeg_destroy_decompress(&info);
        std::free(block);
        std::free(line);
        return 0;
    }
    while (info.output_scanline < info.output_height) {
        const size_t y = info.output_scanline;
        JSAMPROW rows[1] = {line};
        if (jpeg_read_scanlines(&info, rows, 1) != 1) break;
        if (colour) {
            uint8_t* d = block + y * width * 4;
            for (size_t x = 0; x < width; ++x) {
                d[4 * x + 0] = line[3 * x + 2];
                d[4 * x + 1] = line[3 * x + 1];
                d[4 * x + 2] = line[3 * x + 0];
                d[4 * x + 3] = 255;
            }
        } else {
            std::memcpy(block + y * width, line, width);
        }
    }
    const bool complete = info.output_scanline == info.output_height;
    if (complete) jpeg_finish_decompress(&info);
    // A warning means corrupt or missing data that libjpeg papered over: the picture would be
    // wrong, so it is refused.
    const bool clean = complete && error.pub.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    std::free(line);
    if (!clean) {
        log_printf("JPEG %s: corrupt data, picture refused", name);
        std::free(block);
        return 0;
    }
    picture.kind = colour ? PICTURE_COLOR : PICTURE_GREY;
    picture.width = static_cast<int32_t>(width);
    picture.height = static_cast<int32_t>(height);
    picture.pixels = block;
    picture.alpha_flag = 0;
    return 1;
}

}  // namespace

int jpeg_load(const char* path, int32_t offset, Picture& picture, const char* name) {
    std::FILE* stream = file_read_stream(picture_disk_path(path ? path : "").c_str());
    if (!stream) return 0;
    if (offset != 0 && fseeko(stream, -static_cast<off_t>(offset), SEEK_END) != 0) {
        std::fclose(stream);
        return 0;
    }
    const int result = jpeg_decode(stream, nullptr, 0, picture, name ? name : path);
    std::fclose(stream);
    return result;
}

int jpeg_load_memory(const uint8_t* data, size_t size, Picture& picture) {
    return jpeg_decode(nullptr, data, size, picture, "(JPEG in memory)");
}
