// BMPs put in the form the general decoder reads right, before it sees them.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "data/picture_local.h"

// The decoder reads the Windows info headers of 40, 56, 108 and 124 bytes and the OS/2 1.x one
// of 12, and trusts a few things of them that other programs write otherwise:
// - it keeps a BMP's palette in an array it never clears, and counts the entries of an OS/2 1.x
//   file (12-byte header, 3-byte entries) from the wrong header size: four entries short, or a
//   negative count for a two-colour file, which it then reads past. So an OS/2 1.x file becomes
//   the Windows form (40-byte header, 4-byte entries), and every palette shorter than its
//   depth's is widened with black entries, as the PNG palettes are: an index past the file's
//   palette reads black, never what the decoder's stack held;
// - it does not know the OS/2 2.x header (64 bytes, the Windows 40 and 24 of OS/2's own): its
//   first 40 bytes are the Windows header, so the rest is dropped;
// - it reads the bit fields of a 56-byte header from its inside, then once more after it: such a
//   file becomes the 108-byte form, whose masks stand at the same place;
// - it wants the pixels of a file without a palette right after the header and its masks: the
//   bytes a writer left between them are dropped;
// - it reads no compression but bit fields, and calls the run-length ones "BMP RLE" and every one
//   from 4 up "BMP JPEG/PNG" (6 is alpha bit fields): each is refused here by its number and name.
namespace {

constexpr size_t FILE_HEADER = 14;
constexpr size_t OS2_HEADER = 12;
constexpr size_t OS2_V2_HEADER = 64;
constexpr size_t WINDOWS_HEADER = 40;
constexpr size_t V3_HEADER = 56;
constexpr size_t V4_HEADER = 108;
constexpr uint32_t BITFIELDS = 3;

uint32_t le16(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8; }
uint32_t le32(const uint8_t* p) { return le16(p) | le16(p + 2) << 16; }

void put_le16(std::vector<uint8_t>& out, uint32_t value) {
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}
void put_le32(std::vector<uint8_t>& out, uint32_t value) {
    put_le16(out, value & 0xFFFF);
    put_le16(out, value >> 16);
}
void set_le32(std::vector<uint8_t>& out, size_t at, size_t value) {
    for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
}

bool colour_mapped(uint32_t depth) { return depth == 1 || depth == 4 || depth == 8; }

// The Windows form of an OS/2 1.x file whose header and palette are all there.
BmpMend os2_mended(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    const size_t header_end = FILE_HEADER + OS2_HEADER;
    if (size < header_end) return BmpMend::short_file;
    const uint32_t offset = le32(data + 10);
    const uint32_t width = le16(data + 18), height = le16(data + 20);
    const uint32_t planes = le16(data + 22), depth = le16(data + 24);
    if (!colour_mapped(depth) && depth != 24) return BmpMend::as_is;  // the decoder's refusal
    if (offset < header_end) return BmpMend::bad_offset;
    const size_t entries = colour_mapped(depth) ? std::min<size_t>((offset - header_end) / 3, size_t{1} << depth) : 0;
    if (header_end + 3 * entries > size || offset > size) return BmpMend::short_file;
    const size_t full = colour_mapped(depth) ? size_t{1} << depth : 0;
    const size_t new_offset = FILE_HEADER + WINDOWS_HEADER + 4 * full;
    const size_t pixels = size - offset;
    out.clear();
    out.reserve(new_offset + pixels);
    out.insert(out.end(), {'B', 'M'});
    put_le32(out, uint32_t(new_offset + pixels));
    put_le32(out, 0);
    put_le32(out, uint32_t(new_offset));
    put_le32(out, WINDOWS_HEADER);
    put_le32(out, width);
    put_le32(out, height);  // OS/2 1.x rows are always stored bottom-up
    put_le16(out, planes);
    put_le16(out, depth);
    put_le32(out, 0);  // no compression
    put_le32(out, 0);  // image size
    put_le32(out, 0);  // resolution
    put_le32(out, 0);
    put_le32(out, uint32_t(full));  // colours used
    put_le32(out, 0);
    for (size_t i = 0; i < full; ++i) {
        const uint8_t* entry = data + header_end + 3 * i;
        if (i < entries)
            out.insert(out.end(), {entry[0], entry[1], entry[2], 0});
        else
            out.insert(out.end(), {0, 0, 0, 0});
    }
    out.insert(out.end(), data + offset, data + size);
    return BmpMend::mended;
}

// The Windows form (40-byte header) of an OS/2 2.x file: its header's first 40 bytes, then the
// rest of the file as it stands. OS/2's compressions 3 and 4 are not the Windows ones.
BmpMend os2_v2_windows(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason) {
    const size_t header_end = FILE_HEADER + OS2_V2_HEADER;
    if (size < header_end) return BmpMend::short_file;
    const uint32_t compression = le32(data + 30);
    if (compression == 3 || compression == 4) {
        reason = compression == 3 ? "an OS/2 BMP with Huffman compression is not read"
                                  : "an OS/2 BMP with 24-bit run-length compression is not read";
        return BmpMend::refused;
    }
    const uint32_t offset = le32(data + 10);
    if (offset < header_end) return BmpMend::bad_offset;
    out.assign(data, data + FILE_HEADER + WINDOWS_HEADER);
    out.insert(out.end(), data + header_end, data + size);
    set_le32(out, 2, out.size());
    set_le32(out, 10, offset - (OS2_V2_HEADER - WINDOWS_HEADER));
    set_le32(out, FILE_HEADER, WINDOWS_HEADER);
    return BmpMend::mended;
}

// Refuses a Windows header's compression that the decoder does not read (it reads none and bit
// fields) by its name: the decoder's own words call every compression from 4 up "JPEG/PNG".
// `data` holds at least the file header and the info header's first 20 bytes.
bool compression_refused(const uint8_t* data, std::string& reason) {
    const uint32_t depth = le16(data + 28), compression = le32(data + 30);
    static constexpr struct {
        uint32_t compression;
        const char* name;
    } names[] = {
        {1, "RLE8"},  {2, "RLE4"},       {4, "JPEG"},       {5, "PNG"},
        {6, "alpha bit fields"},         {11, "CMYK"},      {12, "CMYK RLE8"}, {13, "CMYK RLE4"},
    };
    char text[96];
    if (compression == BITFIELDS && depth != 16 && depth != 32) {
        std::snprintf(text, sizeof text, "a BMP with bit fields at %u bits a pixel is not read", depth);
    } else if (compression != 0 && compression != BITFIELDS) {
        const char* name = nullptr;
        for (const auto& n : names)
            if (n.compression == compression) name = n.name;
        if (name)
            std::snprintf(text, sizeof text, "a BMP with compression %u (%s) is not read", compression, name);
        else
            std::snprintf(text, sizeof text, "a BMP with compression %u, which no BMP names, is not read",
                          compression);
    } else {
        return false;
    }
    reason = text;
    return true;
}

// A Windows file with its palette widened to its depth's, a 56-byte header with bit fields made
// the 108-byte one, and the bytes between the header and the pixels of a file without palette
// dropped. As it stands when none of these is needed.
BmpMend windows_mended(const uint8_t* data, size_t size, uint32_t header_size, std::vector<uint8_t>& out,
                       std::string& reason) {
    const size_t header_end = FILE_HEADER + header_size;
    if (size < FILE_HEADER + 20) return BmpMend::short_file;  // up to the depth and compression words
    if (compression_refused(data, reason)) return BmpMend::refused;
    const uint32_t depth = le16(data + 28), compression = le32(data + 30);
    const uint32_t offset = le32(data + 10);
    const bool masks_inside = header_size == V3_HEADER && compression == BITFIELDS;
    if (colour_mapped(depth) && compression == 0) {
        if (offset < header_end) return BmpMend::bad_offset;
        // The decoder counts the entries from the offset, as here.
        const size_t entries = (offset - header_end) / 4, full = size_t{1} << depth;
        if (entries == 0 || entries >= full) return BmpMend::as_is;
        if (offset > size) return BmpMend::short_file;
        const size_t palette_end = header_end + 4 * entries, added = 4 * (full - entries);
        out.assign(data, data + palette_end);
        out.resize(palette_end + added, 0);
        out.insert(out.end(), data + palette_end, data + size);
        set_le32(out, 2, out.size());
        set_le32(out, 10, offset + added);
        return BmpMend::mended;
    }
    if (colour_mapped(depth)) return BmpMend::as_is;  // run-length data: the decoder's refusal
    // Where the decoder takes the pixels to start: after the header, and after the three masks
    // that follow a 40-byte one with bit fields.
    const size_t start = header_end + (header_size == WINDOWS_HEADER && compression == BITFIELDS ? 12 : 0);
    if (offset < start) return BmpMend::bad_offset;
    if (offset == start && !masks_inside) return BmpMend::as_is;
    if (offset > size || size < start) return BmpMend::short_file;
    out.assign(data, data + start);
    if (masks_inside) {
        // The 108-byte header: the same masks, then a colour space the decoder skips.
        out.resize(FILE_HEADER + V4_HEADER, 0);
        set_le32(out, FILE_HEADER, V4_HEADER);
    }
    const size_t new_offset = out.size();
    out.insert(out.end(), data + offset, data + size);
    set_le32(out, 2, out.size());
    set_le32(out, 10, new_offset);
    return BmpMend::mended;
}

bool decoder_reads(uint32_t header_size) {
    return header_size == OS2_HEADER || header_size == WINDOWS_HEADER || header_size == V3_HEADER ||
           header_size == V4_HEADER || header_size == 124;
}

// Refuses a header of a size neither the decoder nor this file reads.
BmpMend unknown_header(uint32_t header_size, std::string& reason) {
    char text[80];
    std::snprintf(text, sizeof text, "a BMP with a %u-byte header is not read", header_size);
    reason = text;
    return BmpMend::refused;
}

}  // namespace

BmpMend bmp_mended(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return BmpMend::as_is;
    if (size < FILE_HEADER + 4) return BmpMend::short_file;
    const uint32_t header_size = le32(data + FILE_HEADER);
    if (header_size == OS2_HEADER) return os2_mended(data, size, out);
    if (header_size == OS2_V2_HEADER) {
        std::vector<uint8_t> windows;
        const BmpMend made = os2_v2_windows(data, size, windows, reason);
        if (made != BmpMend::mended) return made;
        const BmpMend widened = windows_mended(windows.data(), windows.size(), WINDOWS_HEADER, out, reason);
        if (widened == BmpMend::as_is) out.swap(windows);
        return widened == BmpMend::as_is ? BmpMend::mended : widened;
    }
    if (!decoder_reads(header_size)) return unknown_header(header_size, reason);
    return windows_mended(data, size, header_size, out, reason);
}

BmpMend bmp_header_form(const uint8_t* head, size_t size, std::vector<uint8_t>& out, std::string& reason) {
    if (size < 2 || head[0] != 'B' || head[1] != 'M') return BmpMend::as_is;
    if (size < FILE_HEADER + 4) return BmpMend::short_file;
    const uint32_t header_size = le32(head + FILE_HEADER);
    if (header_size == OS2_V2_HEADER) {
        const BmpMend made = os2_v2_windows(head, size, out, reason);
        if (made == BmpMend::mended && out.size() >= FILE_HEADER + 20 &&
            compression_refused(out.data(), reason))
            return BmpMend::refused;
        return made;
    }
    if (!decoder_reads(header_size)) return unknown_header(header_size, reason);
    if (header_size != OS2_HEADER && size >= FILE_HEADER + 20 && compression_refused(head, reason))
        return BmpMend::refused;
    return BmpMend::as_is;
}
