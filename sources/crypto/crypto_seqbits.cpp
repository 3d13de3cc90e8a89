// The colour-sequence bit decoder, key bits, marker removal and the key text writers.
#include <cstdio>
#include <cstring>

#include "core/log.h"
#include "data/files.h"
#include "sources/crypto/crypto_seq.h"

const char base58_chars[65] = "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz??????";

void sequence_decode_bits(uint8_t* out, uint8_t* byte_index, uint8_t* slot_index, const ColourSequence& seq,
                          uint32_t options, int32_t skip, int32_t shift) {
    const int32_t count = seq.count;
    const int32_t slots = (options & DEC_SIX_BITS) ? 3 : 4;
    if (count <= 0 || count > SEQUENCE_ITEMS) return;
    if (shift < 0) shift += count;
    // Visits before the first item or past the last decode nothing: start at the first one
    // in range, so that a far skip costs nothing.
    const bool reverse = options & DEC_REVERSE;
    int64_t first = reverse ? int64_t(count) - 1 - skip : skip, n = int64_t(count) - skip;
    if (!reverse && first < 0) n += first, first = 0;
    if (reverse && first >= count) n -= first - (count - 1), first = count - 1;
    int32_t f = int32_t(first);
    // The byte cursor stays 8 bits within a call too, so out never needs more than 256 bytes.
    uint8_t b = *byte_index;
    int32_t s = *slot_index;
    if (s >= slots) s = 0, ++b;
    for (int64_t k = 0; k < n && f >= 0 && f < count; ++k, f += reverse ? -1 : 1) {
        const char* item = seq.items[f].text;
        const bool is_long = item[2] == 'l', is_false = item[4] == 'f' || item[4] == 'F';
        int32_t shifted = int32_t((int64_t(f) + shift) % count);  // shift may still be below -count
        if (shifted < 0) shifted += count;
        int32_t low = seq.items[shifted].text[0] == 'Y';
        if (options & DEC_INVERT_LOW) low ^= 1;
        if (is_long && (options & DEC_FLIP_LOW_LONG)) low ^= 1;
        if (is_false && (options & DEC_FLIP_LOW_FALSE)) low ^= 1;
        int32_t v = item[1] == 'G' ? low + 2 : low;
        if (options & DEC_INVERT_HIGH) v ^= 2;
        if (is_long && (options & DEC_FLIP_HIGH_LONG)) v ^= 2;
        if (is_false && (options & DEC_FLIP_HIGH_FALSE)) v ^= 2;
        auto swap = [](int32_t x) { return ((x & 1) << 1) | ((x >> 1) & 1); };
        if (options & DEC_SWAP) v = swap(v);
        if (is_long && (options & DEC_SWAP_LONG)) v = swap(v);
        if (is_false && (options & DEC_SWAP_FALSE)) v = swap(v);
        if ((options & DEC_TEMPLATE) && item[2] == 's' && (f % 6 == 1 || f % 6 == 2 || f % 6 == 4)) v ^= 3;
        const int32_t place = (options & DEC_SLOT_MSB_FIRST) ? 2 * (slots - 1 - s) : 2 * s;
        out[b] = uint8_t(out[b] | (v << place));
        if (++s == slots) s = 0, ++b;
    }
    *byte_index = b;
    *slot_index = uint8_t(s);
}

void bytes_to_bits(const uint8_t* bytes, int32_t n, uint8_t* bits) {
    for (int32_t i = 0; i < n; ++i)
        for (int32_t k = 0; k < 8; ++k) bits[8 * i + k] = (bytes[i] >> (7 - k)) & 1;
}

void bits_to_key32(const uint8_t* bits, int32_t start, uint8_t* out) {
    const uint32_t base = uint32_t(start);
    for (int32_t i = 0; i < 32; ++i) {
        uint8_t v = 0;
        for (int32_t k = 0; k < 8; ++k)
            if (bits[(base + uint32_t(8 * i + k)) & 255]) v = uint8_t(v | (0x80 >> k));
        out[i] = v;
    }
}

int32_t bits_remove_marker(const uint8_t* src, int32_t len, const char* marker, uint8_t* dst) {
    const int32_t c = int32_t(std::strlen(marker));
    int32_t removed = 0, copied = 0;
    for (int32_t k = 0; k < len;) {
        bool match = c > 0 && k < len - c;
        for (int32_t j = 0; match && j < c; ++j) match = src[k + j] == (marker[j] == '1' ? 1 : 0);
        if (match) {
            ++removed;
            k += c;
        } else {
            dst[copied++] = src[k++];
        }
    }
    if (removed == 8 && copied != 256) log_line("cotijebe?");
    return removed;
}

bool digits_are_base58(const uint8_t* digits) {
    int32_t below = 0;
    for (int32_t i = 0; i < 50; ++i) below += digits[i] < 58;
    return below == 50;
}

int32_t table_find_char(const char* table, char ch, int32_t* last) {
    int32_t found = 0;
    for (int32_t i = 0; i < 38; ++i)
        if (table[i] == ch) ++found, *last = i;
    return found;
}

void hex_write_lines(int file, const uint8_t* data, int32_t len) {
    if (len > 63) {
        log_printf("hex lines of %d bytes refused: at most 63", len);
        return;
    }
    char line[128];
    int32_t n = 0;
    for (int32_t i = len - 1; i >= 0; --i) n += std::snprintf(line + n, sizeof line - size_t(n), "%02x", data[i]);
    line[n++] = '\n';
    write_all(file, line, size_t(n));
    n = 0;
    for (int32_t i = 0; i < len; ++i) n += std::snprintf(line + n, sizeof line - size_t(n), "%02x", data[i]);
    line[n++] = '\n';
    write_all(file, line, size_t(n));
}

void base58_write_line(int file, const uint8_t* digits, int32_t len) {
    char line[128];
    if (len > 126) {
        log_printf("base58 line of %d digits cut at 126", len);
        len = 126;
    }
    int32_t n = 0;
    for (int32_t i = 0; i < len; ++i) line[n++] = digits[i] < 64 ? base58_chars[digits[i]] : '?';
    line[n++] = '\n';
    write_all(file, line, size_t(n));
}
