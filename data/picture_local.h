// Helpers shared by the picture files of this folder.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Disk form of a path the engine built with backslashes: '\' becomes '/', letter case stays.
inline std::string picture_disk_path(std::string_view path) {
    std::string out(path);
    for (char& c : out)
        if (c == '\\') c = '/';
    return out;
}

// What bmp_mended made of a BMP.
enum class BmpMend {
    as_is,       // not a BMP, or one the decoder reads (or refuses) as it stands
    mended,      // `out` holds the form to decode
    short_file,  // its header or palette runs past the end of the data
    bad_offset,  // its pixels would start inside its header
};

// A colour-mapped BMP (an OS/2 1.x one of any depth) rewritten into `out` in the Windows form
// with a palette of its depth's full length, the new entries black.
BmpMend bmp_mended(const uint8_t* data, size_t size, std::vector<uint8_t>& out);
