// Colour-mapped BMPs put in the form the general decoder reads right, before it sees them.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "data/picture_local.h"

// The decoder keeps a BMP's palette in an array it never clears, and counts the entries of an
// OS/2 1.x file (12-byte header, 3-byte entries) from the wrong header size: four entries
// short, or a negative count for a two-colour file, which it then reads past. So an OS/2 file
// becomes the Windows form (40-byte header, 4-byte entries), and every palette shorter than
// its depth's is widened with black entries, as the PNG palettes are: an index past the file's
// palette reads black, never what the decoder's stack held.
namespace {

constexpr size_t FILE_HEADER = 14;
constexpr size_t OS2_HEADER = 12;
constexpr size_t WINDOWS_HEADER = 40;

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

// A Windows file's palette widened to its depth's, the pixel offset moved past the new entries.
BmpMend windows_mended(const uint8_t* data, size_t size, uint32_t header_size, std::vector<uint8_t>& out) {
    const size_t header_end = FILE_HEADER + header_size;
    if (size < FILE_HEADER + 20) return BmpMend::short_file;  // up to the depth word
    const uint32_t depth = le16(data + 28), compression = le32(data + 30);
    if (!colour_mapped(depth) || compression != 0) return BmpMend::as_is;  // read as they are, or refused
    const uint32_t offset = le32(data + 10);
    if (offset < header_end) return BmpMend::bad_offset;
    // The decoder counts the entries from the offset, as here.
    const size_t entries = (offset - header_end) / 4, full = size_t{1} << depth;
    if (entries == 0 || entries >= full) return BmpMend::as_is;
    if (offset > size) return BmpMend::short_file;
    const size_t palette_end = header_end + 4 * entries, added = 4 * (full - entries);
    out.assign(data, data + palette_end);
    out.resize(palette_end + added, 0);
    out.insert(out.end(), data + palette_end, data + size);
    const auto set_le32 = [&](size_t at, size_t value) {
        for (int i = 0; i < 4; ++i) out[at + size_t(i)] = uint8_t(value >> (8 * i));
    };
    set_le32(2, out.size());
    set_le32(10, offset + added);
    return BmpMend::mended;
}

}  // namespace

BmpMend bmp_mended(const uint8_t* data, size_t size, std::vector<uint8_t>& out) {
    if (size < 2 || data[0] != 'B' || data[1] != 'M') return BmpMend::as_is;
    if (size < FILE_HEADER + 4) return BmpMend::short_file;
    const uint32_t header_size = le32(data + FILE_HEADER);
    if (header_size == OS2_HEADER) return os2_mended(data, size, out);
    if (header_size == 40 || header_size == 56 || header_size == 108 || header_size == 124)
        return windows_mended(data, size, header_size, out);
    return BmpMend::as_is;
}
