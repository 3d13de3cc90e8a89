// The crypto source's SVG writers, its document head and its text and checksum helpers.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "sources/crypto/crypto.h"

// Builds an SVG document as text in a buffer of CRYPTO_SVG_SIZE bytes, with small helpers for hex,
// bit and checksum output. svg_header() overwrites the buffer and so must come first; the shape
// writers format one element each and hand it to svg_append(). That adds the element whole or
// drops it with a log line. The terminator needs a byte too, so used + size may be at most
// CRYPTO_SVG_SIZE - 1.
void svg_append(char* document, const char* element) {
    const size_t used = strnlen(document, CRYPTO_SVG_SIZE - 1);
    const size_t size = std::strlen(element);
    if (used + size >= CRYPTO_SVG_SIZE) {
        log_printf("crypto: SVG text full, %zu-byte element dropped", size);
        return;
    }
    std::memcpy(document + used, element, size + 1);
}

void svg_line(char* document, float x1, float y1, float x2, float y2, const char* stroke) {
    char element[1024];
    std::snprintf(element, sizeof element,
                  "<line x1=\"%.3f\" y1=\"%.3f\" x2=\"%.3f\" y2=\"%.3f\" "
                  "style=\"stroke:%s;stroke-width:1;stroke-linecap:round;opacity:1\"/>\n",
                  double(x1), double(y1), double(x2), double(y2), stroke);
    svg_append(document, element);
}

// A null stroke or fill becomes "transparent". svg_line() and svg_text() have no such fallback, so
// their colours must not be null.
void svg_circle(char* document, float cx, float cy, float r, const char* stroke, const char* fill) {
    char element[1024];
    std::snprintf(element, sizeof element,
                  "<circle cx=\"%.3f\" cy=\"%.3f\" r=\"%.3f\" "
                  "style=\"stroke:%s;stroke-width:1;stroke-linecap:butt;fill:%s;opacity:1\"/>\n",
                  double(cx), double(cy), double(r), stroke ? stroke : "transparent",
                  fill ? fill : "transparent");
    svg_append(document, element);
}

void svg_text(char* document, float x, float y, const char* text, const char* fill) {
    char element[1024];
    std::snprintf(element, sizeof element, "<text x=\"%.3f\" y=\"%.3f\" fill=\"%s\">%s</text>", double(x),
                  double(y), fill, text);
    svg_append(document, element);
}

void svg_polygon(char* document, float x1, float y1, float x2, float y2, float x3, float y3, float x4,
                 float y4, const char* stroke, const char* fill) {
    char element[1024];
    std::snprintf(element, sizeof element,
                  "<polygon points=\"%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\" "
                  "style=\"stroke:%s;stroke-width:1;stroke-linecap:round;fill:%s;opacity:1\" />\n",
                  double(x1), double(y1), double(x2), double(y2), double(x3), double(y3), double(x4),
                  double(y4), stroke ? stroke : "transparent", fill ? fill : "transparent");
    svg_append(document, element);
}

void svg_header(char* document, int32_t width, int32_t height) {
    const char* comment =
        crypto_settings.svg_comment[0] ? crypto_settings.svg_comment : "velmora crypto source";
    std::snprintf(document, CRYPTO_SVG_SIZE,
                  "<?xml version=\"1.0\" standalone=\"yes\"?>\n"
                  "<svg width=\"%d\" height=\"%d\" version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\">\n"
                  "<!--\n%s\n-->\n",
                  width, height, comment);
}

void log_hex32(const uint8_t value[32], const char* label) {
    char digits[65];
    // Goes from byte 31 down to 0, so a value stored low byte first prints as an ordinary number:
    // value[0] = 1 with the rest 0 ends in 01. The last terminator lands in digits[64].
    for (int i = 31; i >= 0; --i) std::snprintf(digits + 2 * (31 - i), 3, "%02x", value[i]);
    log_printf("%s %s\n", label, digits);
}

char* bits_to_text(char* destination, uint8_t value, int32_t n) {
    if (n <= 0) {
        destination[0] = 0;
        return destination;
    }
    if (n > 31) n = 31;  // callers pass at most 31
    // The highest place comes first, and places above bit 7 read '0': value 5 with n = 4 gives
    // "0101". The destination needs n + 1 bytes.
    for (int32_t k = n - 1, i = 0; k >= 0; --k, ++i) destination[i] = k < 8 && (value >> k & 1) ? '1' : '0';
    destination[n] = 0;
    return destination;
}

namespace {
struct Crc32Table {
    uint32_t t[256];
    constexpr Crc32Table() : t{} {
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            // One round per bit, low bit first, with the reflected CRC-32 polynomial. Entry 128
            // shifts down to 1 in seven rounds and becomes 0xEDB88320 in the eighth.
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            t[i] = c;
        }
    }
};
constexpr Crc32Table crc_table;
}  // namespace

uint32_t crc32_words(uint32_t start, const uint32_t* words, uint32_t count) {
    uint32_t c = ~start;
    // Only the low byte of each word counts: nine words holding '1' to '9' with start 0 give
    // 0xCBF43926, the usual CRC-32 check value. Inverting before and after lets a result be passed
    // as start to continue the sum.
    for (uint32_t i = 0; i < count; ++i) c = (c >> 8) ^ crc_table.t[(c ^ words[i]) & 0xFF];
    return ~c;
}
