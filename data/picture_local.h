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

// The picture format whose signature the first `size` bytes of a file begin with ("a BMP picture",
// "a PNG picture", ...), or null for none known: a refusal of a file named for another format then
// says what its bytes are. TGA has no signature, so it is never named here.
const char* picture_bytes_kind(const uint8_t* head, size_t size);
// The first bytes picture_bytes_kind looks at.
constexpr size_t PICTURE_KIND_BYTES = 92;

// What bmp_mended made of a BMP.
enum class BmpMend {
    as_is,       // not a BMP, or one the decoder reads (or refuses) as it stands
    mended,      // `out` holds the form to decode
    short_file,  // its header or palette runs past the end of the data
    bad_offset,  // its pixels would start inside its header
    refused,     // a form not read, `reason` says which
};

// A BMP rewritten into `out` in a form the decoder reads right: the Windows form of an OS/2 file
// (1.x or 2.x), a palette of its depth's full length (the new entries black), the bit fields of
// a 56-byte header where the decoder reads them, the pixels right after the header.
BmpMend bmp_mended(const uint8_t* data, size_t size, std::vector<uint8_t>& out, std::string& reason);

// The same for the first bytes of a BMP, as far as the decoder's information call reads: the
// Windows header of an OS/2 2.x file, or the refusal of a header not read.
BmpMend bmp_header_form(const uint8_t* head, size_t size, std::vector<uint8_t>& out, std::string& reason);
