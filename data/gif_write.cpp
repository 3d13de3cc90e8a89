// The GIF writer and its LZW encoder: a record into a file, byte for byte as the record holds
// it, through a temporary file that replaces the path only when it is complete.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/atomic_file.h"
#include "core/log.h"
#include "core/memory.h"
#include "data/files.h"
#include "data/gif.h"
#include "data/picture_local.h"

namespace {
// A power of two, so that a mask wraps the slot number. Codes stay below 4095, so the table is
// never more than half full and a probe always meets an empty slot.
constexpr int32_t HASH_SLOTS = 8192;
// The upper 20 bits of a slot filled with 0xFF bytes. No real key equals it: the highest code
// stored is 4094, so the highest key is 0xFFEFF.
constexpr uint32_t EMPTY_KEY = 0xFFFFF;

// Only the low 8 bits go out. The result is not checked here, as gif_bytes asks the stream for
// errors once at the end.
void put_byte(std::FILE* file, int32_t value) { std::fputc(static_cast<uint8_t>(value), file); }

// Low byte first: 300 is written as 2C 01.
void put_u16(std::FILE* file, int32_t value) {
    put_byte(file, value);
    put_byte(file, value >> 8);
}

void empty_table(GifLzwEncoder& e) { std::memset(e.hash_table, 0xFF, sizeof e.hash_table); }

void write_block(std::FILE* file, GifLzwEncoder& e) {
    put_byte(file, e.block_length);
    std::fwrite(e.block, 1, size_t(e.block_length), file);
    e.block_length = 0;
}

// A full block goes out only when the next byte comes, so no empty block precedes the end.
void emit(std::FILE* file, GifLzwEncoder& e, uint8_t byte) {
    if (e.block_length == 255) write_block(file, e);
    e.block[e.block_length++] = byte;
}

void restart(std::FILE* file, GifLzwEncoder& e) {
    // The clear code must leave before the reset, because the decoder still reads at the old
    // width. The table is emptied with it, since the codes it holds mean nothing to the decoder
    // afterwards.
    gif_put_code(file, e, e.clear_code);
    e.next_code = e.end_code + 1;
    e.code_width = e.min_code_size + 1;
    e.code_limit = 1 << e.code_width;
    empty_table(e);
}
}  // namespace

// Codes are packed from the lowest bit up. At width 3, the codes 4, 1 and 6 make 0x18C in 9 bits:
// byte 0x8C goes out and one bit, a 1, waits. At most 7 bits wait between calls, so a 12-bit code
// fits the buffer.
void gif_put_code(std::FILE* file, GifLzwEncoder& e, int32_t code) {
    if (code == GIF_FLUSH_CODE) {
        // Leftover bits go out as a last byte padded with zeros. Three waiting bits take the count
        // to -5, hence the reset after the loop.
        for (; e.bit_count > 0; e.bit_count -= 8, e.bit_buffer >>= 8)
            if (!e.closed) emit(file, e, static_cast<uint8_t>(e.bit_buffer));
        e.bit_count = 0;
        if (e.closed) return;
        if (e.block_length > 0) write_block(file, e);
        // The zero length ends the chain of sub-blocks. Once closed is set, later codes are
        // dropped and a second flush writes nothing.
        put_byte(file, 0);
        e.closed = 1;
        return;
    }
    e.bit_buffer |= static_cast<uint32_t>(code) << e.bit_count;
    e.bit_count += e.code_width;
    for (; e.bit_count >= 8; e.bit_count -= 8, e.bit_buffer >>= 8)
        if (!e.closed) emit(file, e, static_cast<uint8_t>(e.bit_buffer));
    // The width grows after the code just written, not before it. At depth 8, adding entry 511
    // makes next_code 512; the following code still takes 9 bits and the one after it 10. The
    // decoder learns each entry one code later than the encoder, so this delay keeps both at the
    // same width.
    if (e.next_code >= e.code_limit) {
        e.code_width += 1;
        e.code_limit = 1 << e.code_width;
    }
}

// Depth 8 gives clear code 256, end code 257, first free code 258 and 9-bit codes up to the limit
// of 512. A depth of 1 is raised to 2, the smallest code size GIF allows.
void gif_compress_begin(std::FILE* file, GifLzwEncoder& e, int32_t depth) {
    e.min_code_size = depth > 2 ? depth : 2;
    e.clear_code = 1 << e.min_code_size;
    e.end_code = e.clear_code + 1;
    e.next_code = e.clear_code + 2;
    e.code_width = e.min_code_size + 1;
    e.code_limit = 1 << e.code_width;
    e.current_code = GIF_NO_CODE;
    e.bit_count = 0;
    e.bit_buffer = 0;
    e.closed = 0;
    e.block_length = 0;
    e.clear_when_full = 1;
    // This byte stands before the sub-blocks, so it bypasses the block buffer. The clear code
    // below needs the width and counters set above.
    put_byte(file, e.min_code_size);
    empty_table(e);
    gif_put_code(file, e, e.clear_code);
}

// Extends the longest known string pixel by pixel and writes its code when the next pixel no
// longer fits. The unfinished string stays in current_code, so strings run on across rows and the
// caller must write the last one. Pixels must be below clear_code, or they would be read as
// control codes.
int32_t gif_compress_row(std::FILE* file, GifLzwEncoder& e, const uint8_t* row, int32_t width) {
    int32_t current = e.current_code, x = 0;
    if (current == GIF_NO_CODE && width > 0) current = row[x++];
    for (; x < width; ++x) {
        const uint32_t p = row[x];
        // The key joins a 12-bit code and an 8-bit pixel: code 258 and pixel 5 give 0x10205, whose
        // search starts at slot 0x215. Shifted up by 12, it leaves the low bits of the slot for
        // the new code.
        const uint32_t key = static_cast<uint32_t>(current) << 8 | p;
        uint32_t slot = (key ^ (key >> 12)) & (HASH_SLOTS - 1);
        // Entries are never removed singly, so the first empty slot proves that the key is absent,
        // and it is also where the new entry goes.
        for (;;) {
            const uint32_t stored = e.hash_table[slot] >> 12;
            if (stored == key || stored == EMPTY_KEY) break;
            slot = (slot + 1) & (HASH_SLOTS - 1);
        }
        if (e.hash_table[slot] >> 12 == key) {
            current = static_cast<int32_t>(e.hash_table[slot] & 0xFFF);
            continue;
        }
        gif_put_code(file, e, current);
        current = static_cast<int32_t>(p);
        // Code 4095 is never assigned, which keeps the width at 12 bits. The pending pixel
        // survives a restart because a single pixel is its own code. With clear_when_full off,
        // encoding goes on with the table as it stands.
        if (e.next_code >= 4095) {
            if (e.clear_when_full) restart(file, e);
        } else {
            e.hash_table[slot] = key << 12 | static_cast<uint32_t>(e.next_code);
            e.next_code += 1;
        }
    }
    e.current_code = current;
    return current;
}

// False means only that the encoder could not be allocated; write errors stay with the stream. An
// image without rows or width still gets a complete code stream holding just the clear and end
// codes.
bool gif_write_image_data(std::FILE* file, const GifImage& image) {
    GifLzwEncoder* e = nullptr;
    if (!alloc_mem(&e, sizeof(GifLzwEncoder), false)) return false;
    gif_compress_begin(file, *e, image.table_depth);
    const auto row = [&](int32_t r) { gif_compress_row(file, *e, image.rows[r], image.width); };
    if (image.rows && image.width > 0) {
        if (!image.interlaced) {
            for (int32_t r = 0; r < image.height; ++r) row(r);
        } else {
            // Rows are stored in picture order and only their writing order changes: with the
            // standard GIF passes, ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
            for (const GifInterlacePass& pass : GIF_INTERLACE_PASSES)
                for (int32_t r = pass.start; r < image.height; r += pass.step) row(r);
        }
    }
    // The pending string must precede the end code, and the flush comes last because it closes the
    // block chain.
    if (e->current_code != GIF_NO_CODE) gif_put_code(file, *e, e->current_code);
    gif_put_code(file, *e, e->end_code);
    gif_put_code(file, *e, GIF_FLUSH_CODE);
    std::free(e);
    return true;
}

void gif_write_color_table(std::FILE* file, const GifColorTable& table) {
    // An entry takes four bytes, of which the first is not written. Readers expect 1 <<
    // table_depth entries, so count must match: 256 entries, or 768 bytes, at depth 8.
    for (int32_t i = 0; i < table.count; ++i) std::fwrite(table.entries + size_t(i) * 4 + 1, 1, 3, file);
}

void gif_write_screen(std::FILE* file, const GifLogicalScreen& screen) {
    put_u16(file, screen.width);
    put_u16(file, screen.height);
    // Resolution and depth are stored less one, in three bits each, so they range from 1 to 8. The
    // screen set by gif_writer_add_frame packs to 0xF7.
    uint32_t packed = screen.has_global_table ? 0x80u : 0u;
    packed |= static_cast<uint32_t>(screen.color_resolution - 1) << 4;
    if (screen.sorted) packed |= 0x08;
    packed &= 0xFF;
    if (screen.table_depth > 0) packed = (packed | static_cast<uint32_t>(screen.table_depth - 1)) & 0xFF;
    put_byte(file, static_cast<int32_t>(packed));
    put_byte(file, screen.background_index);
    put_byte(file, screen.aspect);
    if (screen.has_global_table && screen.global_table) gif_write_color_table(file, *screen.global_table);
}

void gif_write_extension(std::FILE* file, const GifExtensionBlock& extension) {
    put_byte(file, extension.label);
    for (int32_t i = 0; i < extension.count; ++i) {
        const GifSubBlock* sub = extension.subblocks[i];
        if (!sub) {
            put_byte(file, 0);
            continue;
        }
        // One byte carries the length, so a sub-block may hold at most 255 bytes. A frame delay of
        // 10 gives F9 04 00 0A 00 00, then the closing zero.
        put_byte(file, sub->count);
        std::fwrite(sub->data, 1, size_t(sub->count > 0 ? sub->count : 0), file);
    }
    put_byte(file, 0);
}

bool gif_write_image(std::FILE* file, const GifImage& image) {
    put_u16(file, image.left);
    put_u16(file, image.top);
    put_u16(file, image.width);
    put_u16(file, image.height);
    uint32_t packed = (image.has_local_table ? 0x80u : 0u) | (image.interlaced ? 0x40u : 0u) | (image.sorted ? 0x20u : 0u) |
                      ((static_cast<uint32_t>(image.reserved) << 3) & 0x18u);
    // The depth goes into the header only with a local table, but gif_write_image_data always
    // takes its code size from it. An image that uses the global table therefore needs a fitting
    // table_depth too.
    if (image.has_local_table) packed = (packed | static_cast<uint32_t>(image.table_depth - 1)) & 0xFF;
    put_byte(file, static_cast<int32_t>(packed));
    if (image.has_local_table && image.local_table) gif_write_color_table(file, *image.local_table);
    return gif_write_image_data(file, image);
}

bool gif_write_block(std::FILE* file, const GifBlockEntry& entry) {
    put_byte(file, entry.kind);
    if (entry.image && !gif_write_image(file, *entry.image)) return false;
    if (entry.extension) gif_write_extension(file, *entry.extension);
    return true;
}

namespace {
// Extension blocks (graphic control, looping, comments, plain text) came with version 89a: a
// file that holds one says 89a, one without says 87a, so that readers keyed on the version
// take it. Signatures of neither version are written as they were read.
std::string written_signature(const GifRecord& record) {
    // The length is bounded because the signature may fill its array without a closing zero.
    const std::string read(record.signature, strnlen(record.signature, sizeof record.signature));
    if (read != "GIF87a" && read != "GIF89a") return read;
    for (int32_t i = 0; i < record.block_count; ++i)
        if (record.blocks[i] && record.blocks[i]->extension) return "GIF89a";
    return "GIF87a";
}
}  // namespace

bool gif_write_stream(std::FILE* file, const GifRecord& record) {
    const std::string signature = written_signature(record);
    std::fwrite(signature.data(), 1, signature.size(), file);
    if (record.screen) gif_write_screen(file, *record.screen);
    for (int32_t i = 0; i < record.block_count; ++i)
        if (record.blocks[i] && !gif_write_block(file, *record.blocks[i])) return false;
    put_byte(file, 0x3B);
    return true;
}

namespace {
// The record's bytes in memory; false (logged with the name) when they cannot be made.
bool gif_bytes(const char* name, const GifRecord* record, char** bytes, size_t* size) {
    std::FILE* file = open_memstream(bytes, size);
    if (!file) {
        log_printf("GIF %s: cannot create the file", log_printable(name).c_str());
        return false;
    }
    // A null record counts as success and yields zero bytes.
    bool ok = !record || gif_write_stream(file, *record);
    ok = !std::ferror(file) && ok;
    // The error flag is read before the stream is gone, and fclose stands first so that it runs
    // even after a failure. Only after it are the pointer and size final; the buffer is then the
    // caller's to free.
    ok = std::fclose(file) == 0 && ok;
    if (!ok) {
        std::free(*bytes);
        *bytes = nullptr;
        log_printf("GIF %s: cannot write the file", log_printable(name).c_str());
        note_save_failure();
    }
    return ok;
}
}  // namespace

int gif_save_file(const char* path, const GifRecord* record) {
    const char* name = path ? path : "";
    const std::string disk = picture_disk_path(name);
    char* bytes = nullptr;
    size_t size = 0;
    if (disk.empty()) {
        log_printf("GIF %s: cannot create the file", log_printable(name).c_str());
        return -1;
    }
    // The whole GIF is encoded before the target is opened, so a failure to encode leaves the disk
    // untouched.
    if (!gif_bytes(name, record, &bytes, &size)) return -1;
    AtomicFile out;
    if (!atomic_open(out, disk, 0644)) {
        std::free(bytes);
        log_printf("GIF %s: cannot create the file: %s", log_printable(name).c_str(), atomic_reason(out).c_str());
        note_save_failure();
        return -1;
    }
    // The commit is reached only when all bytes were written; otherwise the abort below drops the
    // attempt.
    const bool ok = atomic_write(out, bytes, size) && atomic_commit(out);
    std::free(bytes);
    if (!ok) {
        atomic_abort(out);
        const std::string why = out.error ? ": " + atomic_reason(out) : "";
        log_printf("GIF %s: cannot write the file%s", log_printable(name).c_str(), why.c_str());
        note_save_failure();
        return -1;
    }
    return 0;
}

// Saves under a name not yet taken and puts it in chosen, which is set only on success. why is
// cleared first and stays empty if the path is unusable or encoding fails.
int gif_save_new_file(const char* path, const GifRecord* record, std::string* chosen, std::string* why,
                      bool make_folders) {
    const char* name = path ? path : "";
    const std::string disk = picture_disk_path(name);
    if (why) why->clear();
    if (disk.empty()) {
        log_printf("GIF %s: cannot create the file", log_printable(name).c_str());
        return -1;
    }
    char* bytes = nullptr;
    size_t size = 0;
    if (!gif_bytes(name, record, &bytes, &size)) return -1;
    AtomicFile out;
    // A folder made here hands its descriptor to the open: the file is made in it, never in
    // what its name leads to meanwhile.
    const size_t slash = disk.rfind('/');
    int folder = -1, made = 0;
    // A bare name or a file directly under the root has no folder to make; folder then stays -1
    // and the plain open is used.
    if (make_folders && slash != std::string::npos && slash > 0)
        made = atomic_make_folders(disk.substr(0, slash), 0777, nullptr, &folder);
    if (made != 0 || !(folder >= 0 ? atomic_open_in(out, folder, disk, false, 0644) : atomic_open_new(out, disk, 0644))) {
        std::free(bytes);
        const std::string reason = made != 0 ? atomic_error_reason(disk, made) : atomic_reason(out);
        if (why) *why = reason;
        log_printf("GIF %s: cannot create the file: %s", log_printable(name).c_str(), reason.c_str());
        note_save_failure();
        return -1;
    }
    bool saved = atomic_write(out, bytes, size);
    std::free(bytes);
    const size_t dot = disk.rfind('.');
    // A dot before the last slash belongs to a folder: /a.b/pic becomes /a.b/pic001, while
    // /a/pic.gif becomes /a/pic001.gif.
    const bool has_extension = dot != std::string::npos && disk.find('/', dot) == std::string::npos;
    const std::string base = has_extension ? disk.substr(0, dot) : disk;
    const std::string extension = has_extension ? disk.substr(dot) : "";
    std::string at = disk;
    // The bytes are written once and only the commit is repeated. A taken name moves on to 001,
    // 002 and so forth up to 999, which is tried at n = 1000; any other error stops at once.
    for (int n = 1; saved; ++n) {
        if (atomic_commit_new(out, at)) break;
        if (out.error != EEXIST || n == 1000) {
            saved = false;
            break;
        }
        char number[16];
        std::snprintf(number, sizeof number, "%03d", n);
        at = base + number + extension;
    }
    if (!saved) {
        atomic_abort(out);
        const std::string reason = out.error ? atomic_reason(out) : "";
        if (why) *why = reason;
        log_printf("GIF %s: cannot write the file%s", log_printable(at).c_str(),
                   reason.empty() ? "" : (": " + reason).c_str());
        note_save_failure();
        return -1;
    }
    if (chosen) *chosen = at;
    return 0;
}
