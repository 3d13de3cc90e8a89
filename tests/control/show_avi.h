// Frames of an AVI file as the engine's writer lays them out (data/avi_writer.cpp): a header of
// 2048 bytes ending in the "movi" list, then one "00db" chunk a frame of uncompressed 24-bit
// rows, bottom-up and padded to four bytes. Test helper: reads frame k without the rest.
#pragma once
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

class ShowAvi {
public:
    explicit ShowAvi(const std::string& path) : in_(path, std::ios::binary) {
        unsigned char h[2048] = {};
        if (!in_.read(reinterpret_cast<char*>(h), sizeof h)) return;
        auto u32 = [&](size_t at) { return uint32_t(h[at]) | uint32_t(h[at + 1]) << 8 | uint32_t(h[at + 2]) << 16 | uint32_t(h[at + 3]) << 24; };
        auto tag = [&](size_t at, const char* t) { return std::string(reinterpret_cast<char*>(h) + at, 4) == t; };
        if (!tag(0, "RIFF") || !tag(8, "AVI ") || !tag(2044, "movi") || u32(184) != 0x180001u) return;
        width_ = int32_t(u32(64)), height_ = int32_t(u32(68)), count_ = int32_t(u32(48));
        row_bytes_ = (3 * size_t(width_) + 3) & ~size_t(3);
        if (width_ < 1 || height_ < 1 || u32(60) != row_bytes_ * size_t(height_)) width_ = height_ = count_ = 0;
    }

    bool ok() const { return width_ > 0; }
    int32_t width() const { return width_; }
    int32_t height() const { return height_; }
    int32_t count() const { return count_; }  // frames the header lists

    // Frame k as 0xRRGGBB pixels, rows from the top; empty when k is out of range or its chunk
    // is not where and what the layout says.
    std::vector<uint32_t> frame(int32_t k) {
        std::vector<uint32_t> out;
        if (!ok() || k < 0 || k >= count_) return out;
        const size_t bytes = row_bytes_ * size_t(height_);
        std::vector<unsigned char> chunk(8 + bytes);
        in_.clear();
        in_.seekg(std::streamoff(2048 + size_t(k) * (8 + bytes)));
        if (!in_.read(reinterpret_cast<char*>(chunk.data()), std::streamsize(chunk.size()))) return out;
        const uint32_t size = uint32_t(chunk[4]) | uint32_t(chunk[5]) << 8 | uint32_t(chunk[6]) << 16 | uint32_t(chunk[7]) << 24;
        if (std::string(reinterpret_cast<char*>(chunk.data()), 4) != "00db" || size != bytes) return out;
        out.resize(size_t(width_) * size_t(height_));
        for (int32_t y = 0; y < height_; ++y) {
            const unsigned char* row = chunk.data() + 8 + size_t(height_ - 1 - y) * row_bytes_;
            for (int32_t x = 0; x < width_; ++x)
                out[size_t(y) * size_t(width_) + size_t(x)] =
                    uint32_t(row[3 * x + 2]) << 16 | uint32_t(row[3 * x + 1]) << 8 | row[3 * x];
        }
        return out;
    }

private:
    std::ifstream in_;
    int32_t width_ = 0, height_ = 0, count_ = 0;
    size_t row_bytes_ = 0;
};
