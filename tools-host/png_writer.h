// The PNG and file writers the content generators share: 8-bit samples, one (grey), three
// (RGB) or four (RGBA) a pixel, rows unfiltered, so the same pictures give the same bytes on
// every build. Failures are returned; each generator reports them under its own name.
#pragma once
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <vector>

namespace pngw {

inline void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

inline void png_chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

// The PNG of w x h pixels of `channels` samples each, deflated at `level`; false when zlib fails.
inline bool png_encode(const uint8_t* samples, int w, int h, int channels, int level,
                       std::vector<uint8_t>& out) {
    out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, uint32_t(w));
    put_be32(header, uint32_t(h));
    const uint8_t colour_type = channels == 4 ? 6 : (channels == 3 ? 2 : 0);
    header.insert(header.end(), {8, colour_type, 0, 0, 0});
    png_chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    const size_t stride = size_t(w) * channels;
    raw.reserve((stride + 1) * size_t(h));
    for (int y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), &samples[y * stride], &samples[y * stride] + stride);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), level) != Z_OK) return false;
    packed.resize(size);
    png_chunk(out, "IDAT", packed);
    png_chunk(out, "IEND", {});
    return true;
}

// Writes the bytes, making the folders on the way; false when the file cannot be written.
inline bool write_file(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace pngw
