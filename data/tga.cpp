// TGA reading and writing.
#include "data/tga.h"

#include <sys/types.h>

#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "core/atomic_file.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "data/picture.h"
#include "data/picture_local.h"
#include "platform/file_open.h"
#include "platform/paths.h"

namespace {

// Turns uncompressed TGA bytes into a Picture and writes pixel arrays back out as TGA. Loading
// from disk runs through open_region, which finds the TGA inside the file, check_header, which
// refuses unsupported forms and computes the offsets, and tga_decode, which checks again and fills
// the Picture with its top row first. Saving goes the other way: the sizes are checked, the whole
// file is built in memory with its bottom row first, and an AtomicFile puts it in place. Colour
// pixels keep their stored channel order in both directions.
constexpr uint8_t TGA_TYPE_MAPPED = 1;
constexpr uint8_t TGA_TYPE_COLOR = 2;
constexpr uint8_t TGA_TYPE_GREY = 3;
constexpr uint8_t TGA_ORIGIN_TOP = 0x20;    // descriptor bit 5: first stored row is the top row
constexpr uint8_t TGA_ORIGIN_RIGHT = 0x10;  // descriptor bit 4: rows run right to left
constexpr int32_t TGA_MAX_SIDE = 65535;     // width and height are 16-bit fields

// Holds the decoded fields and is no overlay of the file's bytes: map_first sits at byte 3 of a
// TGA, but alignment moves it in this struct. Fill it through parse_header, not by copying memory.
struct TgaHeader {
    uint8_t id_length;
    uint8_t map_type;
    uint8_t image_type;
    uint16_t map_first;
    uint16_t map_length;
    uint8_t map_bits;
    uint16_t width;
    uint16_t height;
    uint8_t depth;
    uint8_t descriptor;
};

// Where an accepted TGA keeps its parts, counted from its first byte.
struct TgaLayout {
    size_t palette_offset;   // 0 when the file carries no colour map
    size_t pixel_offset;
    size_t bytes_per_pixel;
    size_t total;            // bytes the whole TGA needs
};

// Low byte first whatever the machine's own order, and with no alignment needed: bytes 0x2C 0x01
// give 300.
uint16_t read_le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// Keeps the low 16 bits only, so 65536 would be stored as 0; the savers call size_fits first for
// that reason.
void write_le16(uint8_t* p, uint32_t value) {
    p[0] = static_cast<uint8_t>(value);
    p[1] = static_cast<uint8_t>(value >> 8);
}

// Reads up to b[17], so the caller must have a full header in hand. Bytes 8 to 11, the image
// origin, are skipped because nothing here uses them.
TgaHeader parse_header(const uint8_t* b) {
    TgaHeader h{};
    h.id_length = b[0];
    h.map_type = b[1];
    h.image_type = b[2];
    h.map_first = read_le16(b + 3);
    h.map_length = read_le16(b + 5);
    h.map_bits = b[7];
    h.width = read_le16(b + 12);
    h.height = read_le16(b + 14);
    h.depth = b[16];
    h.descriptor = b[17];
    return h;
}

// The image types a TGA may have: none, colour-mapped, colour and grey, each plain or run-length,
// and the two Huffman-coded ones.
bool tga_image_type(uint8_t type) {
    // Wider than what is read, so that the log can tell a foreign file from an unsupported TGA:
    // type 4 is refused here, while 10 and 32 pass and get their own messages in check_header.
    return type <= 3 || (type >= 9 && type <= 11) || type == 32 || type == 33;
}

// Accepts the forms the engine reads and says where their parts lie; refuses the rest with a
// log line. `head` is the header's TGA_HEADER_SIZE bytes; `available` is how many bytes the TGA has.
bool check_header(const uint8_t* head, TgaSource source, size_t available, const char* name,
                  TgaLayout& layout) {
    if (!name) name = "";
    const TgaHeader h = parse_header(head);
    const uint8_t type = h.image_type;
    // A TGA has no signature, so a file of another format named ".tga" would read as one of an odd
    // type or colour map: what its bytes are is the reason. Every signature known there makes a
    // colour map type above 1 or an image type 0, which no TGA read has.
    if (const char* kind = picture_bytes_kind(head, TGA_HEADER_SIZE)) {
        log_printf("TGA %s: the bytes are %s, not a TGA", name, kind);
        return false;
    }
    if (!tga_image_type(type)) {
        log_printf("TGA %s: the bytes are no TGA picture (image type %d)", name, type);
        return false;
    }
    if (type == 9 || type == 10 || type == 11) {
        log_printf("TGA %s: run-length pictures are not read", name);
        return false;
    }
    if (type != TGA_TYPE_MAPPED && type != TGA_TYPE_COLOR && type != TGA_TYPE_GREY) {
        log_printf("TGA %s: image type %d is not read", name, type);
        return false;
    }
    if (type == TGA_TYPE_MAPPED && source == TGA_FROM_PACK) {
        log_printf("TGA %s: colour-mapped pictures are not read from the data pack", name);
        return false;
    }
    const bool has_map = h.map_type != 0;
    // A colour or grey picture may carry a colour map too. It must still have this one form,
    // because the pixel offset is computed with the fixed TGA_PALETTE_SIZE.
    if (h.map_type > 1 || (type == TGA_TYPE_MAPPED && !has_map) ||
        (has_map && (h.map_first != 0 || h.map_length != 256 || h.map_bits != 24))) {
        log_printf("TGA %s: colour maps other than 256 colours of 24 bits are not read", name);
        return false;
    }
    const bool depth_ok = type == TGA_TYPE_COLOR ? (h.depth == 24 || h.depth == 32) : h.depth == 8;
    if (!depth_ok) {
        log_printf("TGA %s: %d-bit pictures of type %d are not read", name, h.depth, type);
        return false;
    }
    if (!picture_size_usable(h.width, h.height, name)) return false;
    // The identification field lies between header and colour map. With 10 bytes of it and a map,
    // the palette starts at 18 + 10 = 28 and the pixels at 28 + 768 = 796.
    layout.palette_offset = has_map ? TGA_HEADER_SIZE + h.id_length : 0;
    layout.pixel_offset = TGA_HEADER_SIZE + h.id_length + (has_map ? TGA_PALETTE_SIZE : 0);
    layout.bytes_per_pixel = h.depth / 8;
    // At most 65535 x 65535 x 4 bytes: no overflow in 64-bit sizes.
    layout.total = layout.pixel_offset + size_t{h.width} * h.height * layout.bytes_per_pixel;
    // The total test below would catch this as well; testing the offset first only gives the log a
    // more exact reason.
    if (available < layout.pixel_offset) {
        log_printf("TGA %s: the file ends early", name);  // inside its identification field or colour map
        return false;
    }
    // Only a shortage is refused. Bytes after the last pixel row, such as a TGA footer, are
    // allowed and never looked at.
    if (available < layout.total) {
        log_printf("TGA %s: file shorter than its header promises", name);
        return false;
    }
    return true;
}

// Opens `path` and finds the TGA region: the whole file, or its last `region` bytes.
std::FILE* open_region(const char* path, int32_t region, size_t& start, size_t& length) {
    std::FILE* file = file_read_stream(picture_disk_path(path ? path : "").c_str());
    if (!file) return nullptr;
    if (fseeko(file, 0, SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    const off_t size = ftello(file);
    if (size < 0 || (region > 0 && region > size)) {
        if (size >= 0) log_printf("TGA %s: region longer than the file", path);
        std::fclose(file);
        return nullptr;
    }
    start = region > 0 ? static_cast<size_t>(size - region) : 0;
    length = static_cast<size_t>(size) - start;
    if (fseeko(file, static_cast<off_t>(start), SEEK_SET) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// Zero sides pass and lead to a file without pixel data. Negative ones must stop here, before the
// casts to size_t make them huge.
bool size_fits(int32_t width, int32_t height) {
    return width >= 0 && height >= 0 && width <= TGA_MAX_SIDE && height <= TGA_MAX_SIDE;
}

// Clearing first leaves the identification length, first map index and image origin at 0, so the
// colour map or pixels must follow the header directly.
void fill_header(uint8_t* h, uint8_t map_type, uint8_t image_type, uint16_t map_length, uint8_t map_bits,
                 int32_t width, int32_t height, uint8_t depth, uint8_t descriptor) {
    std::memset(h, 0, TGA_HEADER_SIZE);
    h[1] = map_type;
    h[2] = image_type;
    write_le16(h + 5, map_length);
    h[7] = map_bits;
    write_le16(h + 12, static_cast<uint32_t>(width));
    write_le16(h + 14, static_cast<uint32_t>(height));
    h[16] = depth;
    h[17] = descriptor;
}

// Header and bottom-up rows of tga_save into `out` (tga_encoded_size bytes).
void encode_into(uint8_t* out, const void* pixels, int32_t width, int32_t height, int32_t mode) {
    const bool colour = mode == 2;
    fill_header(out, 0, colour ? TGA_TYPE_COLOR : TGA_TYPE_GREY, 0, 0, width, height, colour ? 24 : 8, 0);
    const size_t w = static_cast<size_t>(width);
    const auto* src = static_cast<const uint8_t*>(pixels);
    uint8_t* body = out + TGA_HEADER_SIZE;
    for (int32_t r = 0; r < height; ++r) {
        // The descriptor written above is 0, which declares the bottom row as the first stored
        // one. With a height of 3, source row 0 therefore goes to file row 2.
        const size_t file_row = static_cast<size_t>(height - 1 - r);
        if (colour) {
            const uint8_t* s = src + static_cast<size_t>(r) * w * 4;
            uint8_t* d = body + file_row * w * 3;
            for (size_t x = 0; x < w; ++x) {
                d[3 * x + 0] = s[4 * x + 0];
                d[3 * x + 1] = s[4 * x + 1];
                d[3 * x + 2] = s[4 * x + 2];
            }
        } else {
            std::memcpy(body + file_row * w, src + static_cast<size_t>(r) * w, w);
        }
    }
}

// Must agree with what encode_into writes: 10 x 4 in mode 2 takes 18 + 120 = 138 bytes. The sides
// are widened before multiplying, since 65535 x 65535 does not fit in 32 signed bits.
size_t encoded_size(int32_t width, int32_t height, int32_t mode) {
    return TGA_HEADER_SIZE + static_cast<size_t>(width) * static_cast<size_t>(height) * (mode == 2 ? 3 : 1);
}

// Writes the whole block through a temporary file, so a failed save keeps the earlier file;
// false (the reason logged with the name) when it cannot.
bool write_file(const std::string& path, const uint8_t* data, size_t size, const char* name) {
    AtomicFile out;
    // The chain stops at the first step that fails, and every such case reaches the abort below.
    if (atomic_open(out, path, 0666) && atomic_write(out, data, size) && atomic_commit(out)) return true;
    atomic_abort(out);
    log_line(("error saving " + log_printable(name) + ": " + atomic_reason(out)).c_str());
    return false;
}

}  // namespace

// Returns 0, or -1 with `picture` untouched, since its fields are set only after the last step
// that can fail. The new buffers then belong to the picture. Pointers it held before are
// overwritten without being freed, and the palette fields are set only for colour-mapped files, so
// pass a Picture that owns nothing.
int tga_decode(const uint8_t* data, size_t size, Picture& picture, TgaSource source, const char* name) {
    if (!name) name = "";
    if (!data || size < TGA_HEADER_SIZE) {
        log_printf("TGA %s: the file ends early", name);
        return -1;
    }
    const TgaHeader h = parse_header(data);
    TgaLayout layout{};
    // Repeated even after tga_load's own check, because this function can be called directly. The
    // loops below index `data` with no further bounds tests and rely on it.
    if (!check_header(data, source, size, name, layout)) return -1;

    const size_t w = h.width;
    const size_t ht = h.height;
    const bool top_down = (h.descriptor & TGA_ORIGIN_TOP) != 0;
    const bool right_left = (h.descriptor & TGA_ORIGIN_RIGHT) != 0;
    // Colour always unpacks to four bytes per pixel, 24-bit files included; grey and colour-mapped
    // pictures take one.
    const size_t out_bpp = h.image_type == TGA_TYPE_COLOR ? 4 : 1;
    uint8_t* pixels = nullptr;
    if (!alloc_mem(&pixels, w * ht * out_bpp, false)) return -1;
    uint8_t* planes = nullptr;
    uint8_t* rgb = nullptr;
    if (h.image_type == TGA_TYPE_MAPPED) {
        // `rgb` needs no free on this path, as it is the last buffer asked for.
        if (!alloc_mem(&planes, TGA_PALETTE_SIZE, false) || !alloc_mem(&rgb, TGA_PALETTE_SIZE, false)) {
            std::free(pixels);
            std::free(planes);
            return -1;
        }
        // The picture's index is 255 minus the stored one; the palettes are turned round with
        // it, so every pixel keeps the colour the file gives it.
        const uint8_t* pal = data + layout.palette_offset;
        // `planes` holds 256 blues, then 256 greens, then 256 reds, while `rgb` holds triples.
        // File entry 10 lands at 245, 501 and 757 in the planes and at 735 to 737 in the triples.
        for (size_t c = 0; c < 256; ++c) {
            const uint8_t b = pal[3 * c], g = pal[3 * c + 1], r = pal[3 * c + 2];
            planes[255 - c] = b;
            planes[511 - c] = g;
            planes[767 - c] = r;
            rgb[3 * (255 - c)] = r;
            rgb[3 * (255 - c) + 1] = g;
            rgb[3 * (255 - c) + 2] = b;
        }
    }

    const uint8_t* body = data + layout.pixel_offset;
    const size_t in_bpp = layout.bytes_per_pixel;
    for (size_t k = 0; k < ht; ++k) {
        // `k` counts stored rows and `row` counts picture rows from the top. In a bottom-up file
        // of height 4, stored row 0 becomes picture row 3.
        const size_t row = top_down ? k : ht - 1 - k;
        const uint8_t* s = body + k * w * in_bpp;
        uint8_t* d = pixels + row * w * out_bpp;
        for (size_t xf = 0; xf < w; ++xf) {
            // Only the target column is mirrored; the source is still read forwards. At width 5,
            // the first stored pixel goes to column 4.
            const size_t x = right_left ? w - 1 - xf : xf;
            const uint8_t* sp = s + xf * in_bpp;
            switch (h.image_type) {
                case TGA_TYPE_GREY: d[x] = sp[0]; break;
                // Stored index 3 becomes 252, the place where the loop above put palette entry 3.
                // Change one side only and the colours come out wrong.
                case TGA_TYPE_MAPPED: d[x] = static_cast<uint8_t>(255 - sp[0]); break;
                default:
                    d[4 * x + 0] = sp[0];
                    d[4 * x + 1] = sp[1];
                    d[4 * x + 2] = sp[2];
                    // A 24-bit file has no fourth byte, so its pixels are given full alpha.
                    d[4 * x + 3] = in_bpp == 4 ? sp[3] : 255;
                    break;
            }
        }
    }

    // A colour-mapped picture is reported as grey too; what sets it apart is that its palette
    // pointers are filled.
    picture.kind = h.image_type == TGA_TYPE_COLOR ? PICTURE_COLOR : PICTURE_GREY;
    picture.width = static_cast<int32_t>(w);
    picture.height = static_cast<int32_t>(ht);
    picture.pixels = pixels;
    // The fourth channel is copied for either source, but only a 32-bit file from disk gets the
    // flag; the same bytes from the pack give 0.
    picture.alpha_flag = (h.depth == 32 && source == TGA_FROM_DISK) ? 2 : 0;
    if (h.image_type == TGA_TYPE_MAPPED) {
        picture.palette_planes = planes;
        picture.palette_rgb = rgb;
    }
    return 0;
}

// Reads and checks the header before allocating, so an unsupported or cut-off file is refused
// without memory being taken for its pixels.
int tga_load(const char* path, int32_t region_length, Picture& picture) {
    size_t start = 0, length = 0;
    std::FILE* file = open_region(path, region_length, start, length);
    if (!file) return -1;
    uint8_t head[TGA_HEADER_SIZE];
    TgaLayout layout{};
    if (length < TGA_HEADER_SIZE || std::fread(head, 1, TGA_HEADER_SIZE, file) != TGA_HEADER_SIZE) {
        log_printf("TGA %s: the file ends early", path);
        std::fclose(file);
        return -1;
    }
    if (!check_header(head, TGA_FROM_DISK, length, path, layout)) {
        std::fclose(file);
        return -1;
    }
    // The check above bounds the read by the file's own size.
    uint8_t* bytes = nullptr;
    // Sized by what the header needs and not by the region's length, so trailing bytes are not
    // loaded.
    if (!alloc_mem(&bytes, layout.total, false)) {
        std::fclose(file);
        return -1;
    }
    // The stream is already past the header. Putting it back in front gives tga_decode a complete
    // TGA, with the layout's offsets counted from its first byte.
    std::memcpy(bytes, head, TGA_HEADER_SIZE);
    const size_t rest = layout.total - TGA_HEADER_SIZE;
    const bool read_ok = std::fread(bytes + TGA_HEADER_SIZE, 1, rest, file) == rest;
    std::fclose(file);
    int result = -1;
    if (read_ok)
        result = tga_decode(bytes, layout.total, picture, TGA_FROM_DISK, path);
    else
        log_printf("TGA %s: read error", path);
    // The picture has its own copies of pixels and palettes, so this block can go whatever the
    // result.
    std::free(bytes);
    return result;
}

// `offset` is handed to open_region as the region length, so it counts bytes from the end of the
// file, not a start position. Only kind, size and alpha flag are set; the pixel and palette fields
// stay as they were.
int tga_file_header(const char* path, int32_t offset, Picture& picture) {
    size_t start = 0, length = 0;
    std::FILE* file = open_region(path, offset, start, length);
    if (!file) return -1;
    uint8_t head[TGA_HEADER_SIZE];
    const bool read_ok = length >= TGA_HEADER_SIZE && std::fread(head, 1, TGA_HEADER_SIZE, file) == TGA_HEADER_SIZE;
    std::fclose(file);
    if (!read_ok) {
        log_printf("TGA %s: the file ends early", path);
        return -1;
    }
    const TgaHeader h = parse_header(head);
    TgaLayout layout{};
    // Only the header was read, but `length` still lets this refuse a file too short for its
    // pixels, just as tga_load would.
    if (!check_header(head, TGA_FROM_DISK, length, path, layout)) return -1;
    picture.kind = h.image_type == TGA_TYPE_COLOR ? PICTURE_COLOR : PICTURE_GREY;
    picture.width = h.width;
    picture.height = h.height;
    picture.alpha_flag = h.depth == 32 ? 2 : 0;  // as tga_load gives it
    return 0;
}

// On false, `out` keeps its earlier content; on success that content is replaced, not appended to.
bool tga_encode(std::vector<uint8_t>& out, const void* pixels, int32_t width, int32_t height, int32_t mode) {
    if ((mode != 1 && mode != 2) || !size_fits(width, height)) return false;
    out.assign(encoded_size(width, height, mode), 0);
    encode_into(out.data(), pixels, width, height, mode);
    return true;
}

// Gives 0 when saved, 1 for a refused mode or size or a failed write, and -1 when there is no
// memory for the block.
int tga_save(const char* name, const void* pixels, int32_t width, int32_t height, int32_t mode, uint8_t data_folder) {
    // Stops builds with assertions on; where they are compiled out, the test below turns a bad
    // mode into a return of 1.
    assert(mode == 1 || mode == 2);
    if (!name) name = "";
    if ((mode != 1 && mode != 2) || !size_fits(width, height)) {
        // Sides above 16 bits would reach the header cut short and make a file of another picture.
        log_printf("error saving %s", name);
        return 1;
    }
    const size_t size = encoded_size(width, height, mode);
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block) return -1;
    encode_into(block, pixels, width, height, mode);
    // A non-zero `data_folder` puts the name under "dat\" before it is turned into a disk path;
    // otherwise the name is resolved as the loaders resolve theirs.
    const std::string path = data_folder ? path_to_disk(std::string("dat\\") + name) : picture_disk_path(name);
    const bool saved = write_file(path, block, size, name);
    std::free(block);
    return saved ? 0 : 1;
}

int tga_save_making(const char* name, const void* pixels, int32_t width, int32_t height, int32_t mode) {
    if (!name) name = "";
    std::vector<uint8_t> bytes;
    if (!tga_encode(bytes, pixels, width, height, mode)) {
        log_printf("error saving %s", name);
        return 1;
    }
    AtomicFile out;
    // Differs from tga_save in how the target is opened; a failure in any of the three steps falls
    // through to the abort and returns 1.
    if (data_save_open_making(out, name, true, true) && atomic_write(out, bytes.data(), bytes.size()) &&
        atomic_commit(out))
        return 0;
    atomic_abort(out);
    log_line(("error saving " + log_printable(name) + ": " + atomic_reason(out)).c_str());
    return 1;
}

// Expects 256 red, green, blue triples with values 0 to 63, and one index byte per pixel, top row
// first. Indices are stored unchanged, so tga_decode hands index 3 back as 252, with its palettes
// turned round to match.
int tga_save_indexed(const char* name, const uint8_t* indices, int32_t width, int32_t height, const uint8_t* palette) {
    if (!name) name = "";
    if (!size_fits(width, height)) {
        log_printf("error saving %s", name);
        return 1;
    }
    const size_t w = static_cast<size_t>(width);
    const size_t ht = static_cast<size_t>(height);
    const size_t size = TGA_HEADER_SIZE + TGA_PALETTE_SIZE + w * ht;
    auto* block = static_cast<uint8_t*>(std::malloc(size));
    if (!block) return -1;
    // The final 8 leaves both origin bits of the descriptor clear: rows run bottom-up and left to
    // right, as the copy loop below writes them.
    fill_header(block, 1, TGA_TYPE_MAPPED, 256, 24, width, height, 8, 8);
    uint8_t* pal = block + TGA_HEADER_SIZE;
    for (size_t k = 0; k < 256; ++k) {
        // Swaps each triple into the file's blue, green, red order and scales it by 4, so 63
        // becomes 252. A value of 64 would wrap to 0 in the cast.
        pal[3 * k + 0] = static_cast<uint8_t>(4 * palette[3 * k + 2]);
        pal[3 * k + 1] = static_cast<uint8_t>(4 * palette[3 * k + 1]);
        pal[3 * k + 2] = static_cast<uint8_t>(4 * palette[3 * k + 0]);
    }
    uint8_t* body = pal + TGA_PALETTE_SIZE;
    for (size_t r = 0; r < ht; ++r) std::memcpy(body + (ht - 1 - r) * w, indices + r * w, w);
    const bool saved = write_file(picture_disk_path(name), block, size, name);
    std::free(block);
    return saved ? 0 : 1;
}
