// The GIF reader and its LZW decoder: a file into a record, leniently (the end of the file
// reads as zeros), with the sizes checked before anything is allocated.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/memory.h"
#include "data/gif.h"
#include "data/picture_local.h"
#include "platform/file_open.h"

namespace {
// Indexed by code width, 0 to 12 bits: width 9 gives 511, the low nine bits.
constexpr int32_t CODE_MASKS[13] = {0, 1, 3, 7, 15, 31, 63, 127, 255, 511, 1023, 2047, 4095};
constexpr int32_t TABLE_SIZE = 4096;
// Past the last entry: the table is full and stays as it is until a clear code.
constexpr int32_t NEXT_CODE_CAP = TABLE_SIZE + 2;

const char* name_of(const GifStream& in) { return in.name ? in.name : "(stream)"; }

// The flag is set before logging, so a stream gets one message however many reads fail after its
// end.
void note_end(GifStream& in) {
    if (in.ended) return;
    in.ended = 1;
    log_printf("GIF %s: the file ends early; the rest reads as zeros", log_printable(name_of(in)).c_str());
}

// The 0 given at the end is what stops a cut-off file: the sub-block loops take it as the zero
// length that closes their data.
int32_t read_byte(GifStream& in) {
    const int c = std::fgetc(in.file);
    if (c == EOF) {
        note_end(in);
        return 0;
    }
    return c;
}

// Low byte first: the bytes 64, 1 give 320. If just one byte is left, the result is 0 and that
// byte is dropped.
int32_t read_u16(GifStream& in) {
    uint8_t b[2];
    if (std::fread(b, 1, 2, in.file) != 2) {
        note_end(in);
        return 0;
    }
    return b[0] | b[1] << 8;
}

// `n` bytes into a buffer that is zero beyond what the file gives.
void read_run(GifStream& in, uint8_t* buffer, size_t n) {
    // A short read is not an error to the caller: the tail is cleared so that no old buffer
    // content passes for file data.
    const size_t got = std::fread(buffer, 1, n, in.file);
    if (got < n) {
        std::memset(buffer + got, 0, n - got);
        note_end(in);
    }
}

bool too_large(int64_t width, int64_t height) { return width > GIF_SIDE_MAX || height > GIF_SIDE_MAX; }

// ---- decoding ----

uint8_t next_data_byte(GifStream& in, GifLzwDecoder& d) {
    // Once the closing zero length has been read this must not touch the file again, since the
    // next byte belongs to the following block.
    if (d.end_of_data) return 0;
    // Position equal to length means the block is used up, which is also the state
    // gif_decompress_begin sets, so the first call reads a length. The new block's byte 0 is
    // returned at once, hence position 1. `data_bytes` counts the payload without the length
    // bytes.
    if (d.block_position == d.block_length) {
        const int32_t n = read_byte(in);
        d.block_length = n;
        if (n == 0) {
            d.end_of_data = 1;
            return 0;
        }
        read_run(in, d.block, size_t(n));
        d.data_bytes += n;
        d.block_position = 1;
        return d.block[0];
    }
    return d.block[d.block_position++];
}

// Resetting the prefixes is enough: a code counts as defined by its prefix, so a stale suffix is
// not looked at until its entry is written again.
void clear_table(GifLzwDecoder& d) { std::fill(d.prefix, d.prefix + TABLE_SIZE, GIF_UNDEFINED_CODE); }

// The first pixel of code s's string.
int32_t first_pixel(const GifLzwDecoder& d, int32_t s) {
    // The step limit ends the walk even if the prefixes formed a loop.
    for (int steps = 0; s > d.clear_code && s < TABLE_SIZE && steps < TABLE_SIZE; ++steps) s = d.prefix[s];
    return s;
}

// Pushes code s's string, last pixel first, and returns its first pixel. The chain of a
// defined entry runs down to a literal; the bounds hold whatever the table holds.
int32_t trace(GifLzwDecoder& d, int32_t s, int32_t& stack_count) {
    // The loop stops at 4095 so that the literal pushed after it still lands at index 4095 at
    // most. For the string A B C the pushes are C, B, A, and popping gives back A, B, C.
    while (s > d.clear_code && s < TABLE_SIZE && stack_count < TABLE_SIZE - 1) {
        d.stack[stack_count++] = d.suffix[s];
        s = d.prefix[s];
    }
    d.stack[stack_count++] = static_cast<uint8_t>(s);
    return s;
}
}  // namespace

// Expects the stream to stand at the code size byte, just before the first sub-block. With a size
// above 11 it returns before the code fields and the table are set, so callers must test
// `unusable` before asking for codes. A size of 8 gives clear code 256, end code 257, next code
// 258, width 9 and limit 512.
void gif_decompress_begin(GifStream& in, GifLzwDecoder& d) {
    d.min_code_size = read_byte(in);
    d.previous_code = GIF_UNDEFINED_CODE;
    d.stack_count = d.bit_count = 0;
    d.bit_buffer = 0;
    d.end_of_data = d.block_position = d.block_length = 0;
    d.data_bytes = 0;
    d.unusable = d.min_code_size > 11 ? 1 : 0;  // codes would be wider than 12 bits
    if (d.unusable) return;
    d.clear_code = 1 << d.min_code_size;
    d.end_code = d.clear_code + 1;
    d.next_code = d.clear_code + 2;
    d.code_width = d.min_code_size + 1;
    d.code_limit = 1 << d.code_width;
    clear_table(d);
}

// Codes are packed low bits first and may straddle bytes and sub-blocks. Fewer than 12 bits are
// held when a byte is added, so the buffer never holds more than 19.
int32_t gif_get_code(GifStream& in, GifLzwDecoder& d) {
    while (d.bit_count < d.code_width) {
        d.bit_buffer |= uint32_t{next_data_byte(in, d)} << d.bit_count;
        d.bit_count += 8;
    }
    const int32_t code = static_cast<int32_t>(d.bit_buffer & uint32_t(CODE_MASKS[d.code_width]));
    d.bit_buffer >>= d.code_width;
    d.bit_count -= d.code_width;
    // Tested after the code is taken out and before the caller advances `next_code`, so the new
    // width applies from the following code. With code size 8, the code read while `next_code` is
    // 512 still has 9 bits; the caller then fills entry 511, and the next code has 10. At 12 bits
    // the width stays.
    if (d.next_code + 1 > d.code_limit && d.code_width < 12) {
        d.code_limit *= 2;
        d.code_width += 1;
    }
    return code;
}

// Decodes `count` pixels and can be called row after row: a string that runs past the row's end
// stays on the stack in `d` and opens the next row. Pixels it does not reach are left as they
// were, so rows must come in zeroed.
void gif_lzw_decode_pixels(GifStream& in, GifLzwDecoder& d, uint8_t* row, int32_t count) {
    if (count <= 0 || d.unusable) return;
    // Working copies: an error return keeps the values of the last normal return.
    int32_t previous = d.previous_code, stack_count = d.stack_count, i = 0;
    // Pixels left from the previous call come first; no new code may be read until they are out,
    // or the order would break.
    while (stack_count > 0) {
        if (i >= count) {
            d.previous_code = previous, d.stack_count = stack_count;
            return;
        }
        row[i++] = d.stack[--stack_count];
    }
    while (i < count) {
        const int32_t code = gif_get_code(in, d);
        // The stack is empty here, as the loop goes on only after it has been drained. The width
        // is set again because gif_get_code may just have raised it for this very code.
        if (code == d.clear_code) {
            clear_table(d);
            d.code_width = d.min_code_size + 1;
            d.next_code = d.end_code + 1;
            d.code_limit = 1 << d.code_width;
            // The stored copy is reset too, so an error return after a clear code cannot bring
            // back a code from the old table.
            previous = d.previous_code = GIF_UNDEFINED_CODE;
            continue;
        }
        // Advances for the first code after a clear as well, although that one defines nothing;
        // this is why the entry is `next_code - 2`. With code size 8, the first code gives entry
        // 257 and has no predecessor, and the second gives 258, the first real entry.
        d.next_code = std::min(d.next_code + 1, NEXT_CODE_CAP);
        if (code == d.end_code) {
            if (i != count - 1) return;
            i = count;  // the row's last pixel keeps its zero
            break;
        }
        const int32_t entry = d.next_code - 2;
        int32_t first = code;
        if (code < d.clear_code) {
            row[i++] = static_cast<uint8_t>(code);
        } else {
            if (d.prefix[code] != GIF_UNDEFINED_CODE) {
                first = trace(d, code, stack_count);
            } else if (code == entry && previous != GIF_UNDEFINED_CODE) {
                // The code names the entry that is only now being made: the previous string plus
                // its own first pixel. That pixel is pushed first so that it pops last: after A B,
                // the output is A B A.
                first = first_pixel(d, previous);
                d.stack[stack_count++] = static_cast<uint8_t>(first);
                d.suffix[entry] = static_cast<uint8_t>(first);
                trace(d, previous, stack_count);
            } else {
                // A code that is neither defined nor the one being made cannot be decoded; the
                // rest of the row is left untouched.
                return;
            }
            while (stack_count > 0 && i < count) row[i++] = d.stack[--stack_count];
        }
        // A full table is frozen: later codes decode with the entries it has.
        if (previous != GIF_UNDEFINED_CODE && entry < TABLE_SIZE) {
            // The new entry is the previous code's string followed by the first pixel of the
            // string just written, so it can be completed only now.
            d.prefix[entry] = previous;
            d.suffix[entry] = static_cast<uint8_t>(first);
        }
        previous = code;
    }
    d.previous_code = previous, d.stack_count = stack_count;
}

namespace {
// The code reader takes eight bytes at a time, lowest first.
static_assert(std::endian::native == std::endian::little);

// Where each table entry's string was written, and its length.
struct StringTable {
    // Entries point into the pixels already written, so strings are copied forward without a
    // stack. A length fits 16 bits: each entry is one longer than an earlier string, and there are
    // at most 4096 codes.
    uint32_t start[TABLE_SIZE];
    uint16_t length[TABLE_SIZE];
};

// Copies a string of `n` bytes from `from` (wholly before `to`) in words; `room` bytes past
// `to` may be written. Bytes past n are overwritten later.
inline void copy_string(uint8_t* to, const uint8_t* from, size_t n, size_t room) {
    // The last word may write up to seven bytes beyond n, so words are used only with eight to
    // spare. A string of 5 with 13 bytes of room writes 8; with 12 it goes byte by byte.
    if (n + 8 <= room) {
        for (size_t k = 0; k < n; k += 8) {
            uint64_t word;
            std::memcpy(&word, from + k, 8);
            std::memcpy(to + k, &word, 8);
        }
    } else {
        for (size_t k = 0; k < n; ++k) to[k] = from[k];
    }
}
}  // namespace

// Decodes a whole image from joined sub-blocks into one run of `count` pixels. `out` must be
// zeroed, and `data` needs at least seven zero bytes after `size`, because words are loaded across
// its end. False means only that the table could not be allocated; broken or short data ends
// decoding early and still returns true.
bool gif_lzw_decode_image(const uint8_t* data, size_t size, int32_t min_code_size, uint8_t* out, int64_t count) {
    if (count <= 0 || min_code_size < 0 || min_code_size > 11) return true;
    StringTable* table = nullptr;
    if (!alloc_mem(&table, sizeof(StringTable), false)) return false;
    const int32_t clear = 1 << min_code_size, end = clear + 1;
    int32_t width = min_code_size + 1, limit = 1 << width, next = clear + 2;
    int32_t previous = GIF_UNDEFINED_CODE;
    size_t previous_at = 0, previous_length = 0;
    const size_t total = size_t(count), data_bits = size * 8;
    size_t at = 0, byte = 0;
    uint64_t bits = 0;
    int32_t held = 0;
    while (at < total) {
        if (held < width) {
            // Spent: every later code is the literal 0 that `out` already holds.
            if (byte * 8 - size_t(held) >= data_bits) break;
            uint64_t word = 0;
            if (byte < size) std::memcpy(&word, data + byte, 8);
            // Bits above `held` may already contain part of the next byte; the following load ORs
            // the same values over them, which works past the end only because the padding is
            // zero.
            bits |= word << held;
            // Counts just the whole bytes that fit. With 5 bits held, 7 bytes are taken and `held`
            // becomes 61; with 10 held, 6 bytes and 58.
            byte += size_t(63 - held) >> 3;
            held |= 56;
        }
        const int32_t code = int32_t(bits & uint64_t(limit - 1));
        bits >>= width;
        held -= width;
        // As in gif_get_code, this comes before `next` advances, so the wider code starts with the
        // following one.
        if (next + 1 > limit && width < 12) limit <<= 1, ++width;
        if (code == clear) {
            // The table needs no clearing: only codes below `entry` are looked up, and those have
            // all been written since the last clear.
            width = min_code_size + 1;
            limit = 1 << width;
            next = clear + 2;
            previous = GIF_UNDEFINED_CODE;
            continue;
        }
        next = std::min(next + 1, NEXT_CODE_CAP);
        if (code == end) break;
        const int32_t entry = next - 2;
        const size_t room = total - at;
        size_t length = 1;
        if (code < clear) {
            out[at] = static_cast<uint8_t>(code);
        } else if (code < entry && code > end) {
            // The string is cut to the pixels left, while `length` keeps its full value; a cut
            // string fills the image and ends the loop.
            length = table->length[code];
            copy_string(out + at, out + table->start[code], std::min(length, room), room);
        } else if (code == entry && previous != GIF_UNDEFINED_CODE) {
            // The previous string and its own first pixel.
            length = previous_length + 1;
            const uint8_t first = out[previous_at];
            copy_string(out + at, out + previous_at, std::min(previous_length, room), room);
            // Must follow the copy, whose last word may have written over this position.
            if (previous_length < room) out[at + previous_length] = first;
        } else {
            break;
        }
        if (previous != GIF_UNDEFINED_CODE && entry < TABLE_SIZE) {
            // The current string begins right where the previous one ended, so the previous string
            // plus the next pixel already lies in `out` as one run. If A B is at 10 and C follows
            // at 12, the entry is start 10, length 3.
            table->start[entry] = uint32_t(previous_at);
            table->length[entry] = uint16_t(previous_length + 1);
        }
        previous = code;
        previous_at = at;
        previous_length = length;
        at += std::min(length, room);
    }
    // The word copies may have run up to seven bytes past the last string: what the data does
    // not reach stays 0.
    if (at < total) std::memset(out + at, 0, std::min<size_t>(8, total - at));
    std::free(table);
    return true;
}

// Expects zeroed rows, laid out without gaps since the plain case decodes through `rows[0]`. The
// sub-blocks are consumed up to their terminator even when the image cannot be decoded, so the
// next block is read from the right place. False means memory ran out.
bool gif_read_image_data(GifStream& in, GifImage& image) {
    image.code_size = read_byte(in);
    image.data_bytes = 0;
    // The sub-blocks joined, with the padding the decoder reads past them.
    uint8_t* data = nullptr;
    size_t size = 0, capacity = 0;
    for (int32_t n = read_byte(in); n != 0; n = read_byte(in)) {
        // The padding is part of the test so that the zeros written after the last block always
        // have room. Doubling keeps the total copying in proportion to the data.
        if (size + size_t(n) + GIF_DATA_PADDING > capacity) {
            const size_t grown = std::max<size_t>(capacity * 2, 4096);
            // Kept apart from `data`, because a failed realloc leaves the old buffer alive and it
            // must still be freed.
            auto* bigger = static_cast<uint8_t*>(std::realloc(data, grown));
            if (!bigger) {
                std::free(data);
                log_printf("GIF %s: no memory for the image data", log_printable(name_of(in)).c_str());
                return false;
            }
            data = bigger, capacity = grown;
        }
        read_run(in, data + size, size_t(n));
        size += size_t(n);
    }
    image.data_bytes = int64_t(size);
    bool ok = true;
    // Not a failure: the image keeps its zeroed rows and reading goes on. The flag limits the
    // message to one per stream.
    if (image.code_size > 11) {
        if (!in.code_size_logged)
            log_printf("GIF %s: LZW code size %d above 11, image left at index 0", log_printable(name_of(in)).c_str(),
                       image.code_size);
        in.code_size_logged = 1;
    } else if (image.width > 0 && image.height > 0 && image.rows && data) {
        std::memset(data + size, 0, GIF_DATA_PADDING);
        const int64_t count = int64_t{image.width} * image.height;
        if (!image.interlaced) {
            ok = gif_lzw_decode_image(data, size, image.code_size, image.rows[0], count);
        } else {
            // Decoded in the file's row order, then each row to its display place.
            uint8_t* stream = nullptr;
            ok = alloc_mem(&stream, size_t(count), false) &&
                 gif_lzw_decode_image(data, size, image.code_size, stream, count);
            // `k` counts rows in file order and runs on across the passes. With GIF's standard
            // passes, a height of 10 sends them to rows 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            int32_t k = 0;
            for (const GifInterlacePass& pass : GIF_INTERLACE_PASSES)
                for (int32_t r = pass.start; ok && r < image.height; r += pass.step, ++k)
                    std::memcpy(image.rows[r], stream + int64_t{k} * image.width, size_t(image.width));
            std::free(stream);
        }
    }
    std::free(data);
    return ok;
}

// Does the work of gif_read_image_data through the streaming decoder, one row at a time, so the
// sub-blocks are not joined and the rows need not be adjacent.
bool gif_read_image_data_rows(GifStream& in, GifImage& image) {
    GifLzwDecoder* d = nullptr;
    if (!alloc_mem(&d, sizeof(GifLzwDecoder), false)) return false;
    gif_decompress_begin(in, *d);
    if (d->unusable) {
        if (!in.code_size_logged)
            log_printf("GIF %s: LZW code size %d above 11, image left at index 0", log_printable(name_of(in)).c_str(),
                       d->min_code_size);
        in.code_size_logged = 1;
    } else if (image.width > 0 && image.rows) {
        // Once the data has ended and no bit or pixel waits, every further code is the literal
        // 0 that the zeroed rows already hold: the claimed size costs no time.
        const auto spent = [d] { return d->end_of_data && d->bit_buffer == 0 && d->stack_count == 0; };
        if (!image.interlaced) {
            for (int32_t r = 0; r < image.height && !spent(); ++r)
                gif_lzw_decode_pixels(in, *d, image.rows[r], image.width);
        } else {
            for (const GifInterlacePass& pass : GIF_INTERLACE_PASSES)
                for (int32_t r = pass.start; r < image.height && !spent(); r += pass.step)
                    gif_lzw_decode_pixels(in, *d, image.rows[r], image.width);
        }
    }
    // Skips what the pixels did not need, including all the data when the code size is unusable.
    // If the decoder has already met the terminator, another read would take bytes from the next
    // block.
    if (!d->end_of_data)
        for (int32_t n = read_byte(in); n != 0; n = read_byte(in)) {
            read_run(in, d->block, size_t(n));
            d->data_bytes += n;
        }
    image.code_size = d->min_code_size;
    image.data_bytes = d->data_bytes;
    std::free(d);
    return true;
}

// ---- the file ----

void gif_read_color_table(GifStream& in, GifColorTable& table) {
    // Takes the entry count from the caller and fills four bytes per entry: 255, red, green, blue.
    // If memory runs out the count drops to 0, so it never promises entries that are not there.
    if (table.count <= 0) return;
    if (!alloc_mem(&table.entries, size_t(table.count) * 4, false)) {
        table.count = 0;
        in.failed = 1;
        return;
    }
    uint8_t rgb[768];
    const size_t n = size_t(std::min(table.count, 256));
    read_run(in, rgb, n * 3);
    for (size_t i = 0; i < n; ++i) {
        uint8_t* e = table.entries + i * 4;
        e[0] = 255, e[1] = rgb[i * 3], e[2] = rgb[i * 3 + 1], e[3] = rgb[i * 3 + 2];
    }
}

// The colour table follows the aspect byte, so all the fixed fields are read first. A packed byte
// of 0xF7 means a global table, colour resolution 8, not sorted and depth 8, which is 256 entries.
void gif_read_screen(GifStream& in, GifLogicalScreen& screen) {
    screen.width = read_u16(in);
    screen.height = read_u16(in);
    const int32_t packed = read_byte(in);
    screen.has_global_table = packed >> 7 & 1;
    screen.color_resolution = (packed >> 4 & 7) + 1;
    screen.sorted = packed >> 3 & 1;
    screen.table_depth = (packed & 7) + 1;
    screen.background_index = read_byte(in);
    screen.aspect = read_byte(in);
    // The product is taken in 64 bits, and the refusal comes before the colour table is allocated.
    if (too_large(screen.width, screen.height) || int64_t{screen.width} * screen.height > GIF_SCREEN_PIXELS_MAX) {
        log_printf("GIF %s: screen of %dx%d refused (sides up to %d, %d Mpixels)", log_printable(name_of(in)).c_str(),
                   screen.width, screen.height, GIF_SIDE_MAX, int(GIF_SCREEN_PIXELS_MAX >> 20));
        in.failed = 1;
        return;
    }
    if (screen.has_global_table) {
        screen.global_table->count = 1 << screen.table_depth;
        gif_read_color_table(in, *screen.global_table);
    }
}

// Null means either the terminator or a failed allocation; `in.failed` tells them apart. The
// caller owns the block returned.
GifSubBlock* gif_read_subblock(GifStream& in) {
    const int32_t n = read_byte(in);
    if (n == 0) return nullptr;
    GifSubBlock* sub = gif_subblock_new(n);
    if (!sub) {
        in.failed = 1;
        return nullptr;
    }
    read_run(in, sub->data, size_t(n));
    return sub;
}

void gif_read_extension(GifStream& in, GifExtensionBlock& extension) {
    extension.label = read_byte(in);
    while (GifSubBlock* sub = gif_read_subblock(in)) {
        // After a successful append the extension owns the sub-block; after a failed one it is
        // still ours, data and struct both.
        if (!gif_extension_append(extension, sub)) {
            std::free(sub->data);
            std::free(sub);
            in.failed = 1;
            return;
        }
    }
}

// The order follows the file: descriptor, local colour table, then pixel data. A packed byte of
// 0xC7 means a local table, interlaced rows and 256 entries.
void gif_read_image(GifStream& in, GifImage& image) {
    image.left = read_u16(in);
    image.top = read_u16(in);
    image.width = read_u16(in);
    image.height = read_u16(in);
    const int32_t packed = read_byte(in);
    image.has_local_table = packed >> 7 & 1;
    image.interlaced = packed >> 6 & 1;
    image.sorted = packed >> 5 & 1;
    image.reserved = packed >> 3 & 3;
    if (image.has_local_table) {
        image.table_depth = (packed & 7) + 1;
        image.local_table->count = 1 << image.table_depth;
        gif_read_color_table(in, *image.local_table);
        if (in.failed) return;
    }
    if (too_large(image.width, image.height)) {
        log_printf("GIF %s: image of %dx%d refused (sides up to %d)", log_printable(name_of(in)).c_str(), image.width,
                   image.height, GIF_SIDE_MAX);
        in.failed = 1;
        return;
    }
    const int64_t bytes = int64_t{image.width} * image.height;
    // Checked before the rows are allocated, against the total of the images read so far. This
    // sets `stopped` rather than `failed`, so the images already in the record are kept and only
    // this one is dropped.
    if (in.index_bytes + bytes > GIF_BYTES_MAX) {
        log_printf("GIF %s: images pass %d MiB; reading stops", log_printable(name_of(in)).c_str(),
                   int(GIF_BYTES_MAX >> 20));
        in.stopped = 1;
        return;
    }
    if (!gif_image_alloc_rows(image) || !gif_read_image_data(in, image)) {
        in.failed = 1;
        return;
    }
    in.index_bytes += bytes;
}

// For any other kind nothing more is read; the caller sees the kind and ends the file there.
void gif_read_block(GifStream& in, GifBlockEntry& entry) {
    entry.kind = read_byte(in);
    if (entry.kind == GIF_KIND_IMAGE) {
        entry.image = gif_image_new();
        if (entry.image) return gif_read_image(in, *entry.image);
        in.failed = 1;
    } else if (entry.kind == GIF_KIND_EXTENSION) {
        entry.extension = gif_extension_new();
        if (entry.extension) return gif_read_extension(in, *entry.extension);
        in.failed = 1;
    }
}

// Only the first three signature bytes are compared, so any version is accepted. A wrong signature
// returns without setting `failed`; load_stream compares again and sets it.
void gif_read_contents(GifStream& in, GifRecord& record) {
    for (int k = 0; k < 6; ++k) record.signature[k] = static_cast<char>(read_byte(in));
    if (std::memcmp(record.signature, "GIF", 3) != 0) return;
    gif_read_screen(in, *record.screen);
    while (!in.failed) {
        GifBlockEntry* entry = gif_block_new();
        if (!entry) {
            in.failed = 1;
            return;
        }
        gif_read_block(in, *entry);
        const bool kept = entry->kind == GIF_KIND_IMAGE || entry->kind == GIF_KIND_EXTENSION;
        // The entry belongs to this loop until the record takes it, so each way out before that
        // frees it, along with an image that was only partly read.
        if (in.failed || in.stopped || !kept) {
            gif_block_free(entry);
            return;
        }
        if (!gif_record_append(record, entry)) {
            gif_block_free(entry);
            in.failed = 1;
        }
    }
}

namespace {
// Reads an open file into a new record and closes it; null (logged) when it is no GIF or the
// load fails.
GifRecord* load_stream(std::FILE* file, const char* name) {
    GifRecord* record = gif_record_new();
    if (!record) {
        std::fclose(file);
        return nullptr;
    }
    // The first bytes, so that another format's (a PNG named ".gif") is named for what it is.
    uint8_t head[PICTURE_KIND_BYTES] = {};
    const size_t head_size = std::fread(head, 1, sizeof head, file);
    // Puts the reader back at the signature and clears the end-of-file state that a file shorter
    // than `head` has just caused.
    std::rewind(file);
    GifStream in{file, name, 0, 0, 0, 0, 0};
    gif_read_contents(in, *record);
    std::fclose(file);
    if (std::memcmp(record->signature, "GIF", 3) != 0) {
        if (const char* kind = picture_bytes_kind(head, head_size))
            log_printf("GIF %s: the bytes are %s, not a GIF", log_printable(name).c_str(), kind);
        else
            log_printf("GIF %s: not a GIF file", log_printable(name).c_str());
        in.failed = 1;
    }
    // A failure discards the whole record, while a stream that was merely stopped or ended early
    // still returns what was read.
    if (in.failed) {
        gif_record_free(record);
        return nullptr;
    }
    return record;
}
}  // namespace

// The caller owns the record and releases it with gif_record_free. A null path is treated as an
// empty name.
GifRecord* gif_load_file(const char* path) {
    const char* name = path ? path : "";
    std::FILE* file = file_read_stream(picture_disk_path(name).c_str());
    if (!file) {
        log_printf("GIF %s: cannot open", log_printable(name).c_str());
        return nullptr;
    }
    return load_stream(file, name);
}

// `data` is needed only during the call: load_stream closes the file over it before returning. The
// const_cast is there because fmemopen takes a plain pointer; mode "rb" does not write through it.
GifRecord* gif_load_memory(const uint8_t* data, size_t size, const char* name) {
    if (!name) name = "";
    // fmemopen refuses an empty buffer; nothing of it would be a GIF anyway.
    std::FILE* file = data && size > 0 ? fmemopen(const_cast<uint8_t*>(data), size, "rb") : nullptr;
    if (!file) {
        log_printf("GIF %s: not a GIF file", log_printable(name).c_str());
        return nullptr;
    }
    return load_stream(file, name);
}
