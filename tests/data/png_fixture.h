// PNG files put together chunk by chunk, for the kinds other programs write and our own
// writers never do (short palettes, transparent colours, empty or odd chunks).
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <vector>

class PngFile {
public:
    PngFile() : bytes_{137, 80, 78, 71, 13, 10, 26, 10} {}

    // A chunk whose length word says `length` (normally the body's size).
    PngFile& chunk(const char* type, const std::vector<uint8_t>& body, uint32_t length) {
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(length >> shift));
        const size_t start = bytes_.size();
        bytes_.insert(bytes_.end(), type, type + 4);
        bytes_.insert(bytes_.end(), body.begin(), body.end());
        const uLong crc = crc32(0, bytes_.data() + start, uInt(bytes_.size() - start));
        for (int shift = 24; shift >= 0; shift -= 8) bytes_.push_back(uint8_t(crc >> shift));
        return *this;
    }
    PngFile& chunk(const char* type, const std::vector<uint8_t>& body) { return chunk(type, body, uint32_t(body.size())); }

    PngFile& header(uint32_t width, uint32_t height, uint8_t depth, uint8_t colour_type) {
        std::vector<uint8_t> body;
        for (uint32_t side : {width, height})
            for (int shift = 24; shift >= 0; shift -= 8) body.push_back(uint8_t(side >> shift));
        body.insert(body.end(), {depth, colour_type, 0, 0, 0});
        return chunk("IHDR", body);
    }

    // One IDAT of the rows (packed pixel bytes each), unfiltered.
    PngFile& rows(const std::vector<std::vector<uint8_t>>& rows) {
        std::vector<uint8_t> raw;
        for (const auto& row : rows) {
            raw.push_back(0);
            raw.insert(raw.end(), row.begin(), row.end());
        }
        uLongf size = compressBound(uLong(raw.size()));
        std::vector<uint8_t> packed(size);
        compress(packed.data(), &size, raw.data(), uLong(raw.size()));
        packed.resize(size);
        return chunk("IDAT", packed);
    }

    std::vector<uint8_t> end() {
        chunk("IEND", {});
        return bytes_;
    }

private:
    std::vector<uint8_t> bytes_;
};
