// Data pack writer: head banner, entries, lead word, entry table and trailer.
#include "data/datapack_writer.h"

#include <zlib.h>

#include <cstring>
#include <set>

#include "data/datapack.h"
#include "data/datapack_format.h"
#include "platform/paths.h"

namespace {

// Least significant byte first, whatever the host's byte order: 0x4c4d5644 goes out as 44 56 4d
// 4c.
void put_u32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// Always returns false, so a caller can set the message and leave in one statement; a null `error`
// drops the text.
bool fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// A compressed block: masked unpacked size, then the scrambled zlib stream.
bool make_block(const std::vector<uint8_t>& bytes, std::vector<uint8_t>& block) {
    if (bytes.size() > static_cast<size_t>(INT32_MAX)) return false;
    // In: the room compress2 may use, enough for the worst case. Out: the bytes it really wrote,
    // which the resize below cuts the block to.
    uLongf packed_size = compressBound(bytes.size());
    block.assign(4 + packed_size, 0);
    if (compress2(block.data() + 4, &packed_size, bytes.data(), bytes.size(), Z_BEST_COMPRESSION) != Z_OK)
        return false;
    block.resize(4 + packed_size);
    // 1000 bytes (0x3e8) give the word 0x7193d30d, stored as 0d d3 93 71.
    const uint32_t word = static_cast<uint32_t>(bytes.size()) ^ DATAPACK_UNPACKED_MASK;
    for (int i = 0; i < 4; ++i) block[i] = static_cast<uint8_t>(word >> (8 * i));
    // Starts past the size word, which has its own mask, and must come after the compression since
    // it changes the stream in place.
    datapack_descramble(block.data() + 4, static_cast<int32_t>(packed_size));
    return true;
}

// The size is passed because a magic may hold zero bytes, as TrueType's 00 01 00 00 does; the
// length test keeps memcmp inside short files.
bool starts_with(const std::vector<uint8_t>& bytes, const char* magic, size_t size) {
    return bytes.size() >= size && std::memcmp(bytes.data(), magic, size) == 0;
}

}  // namespace

bool datapack_stored_raw(const std::string& name, const std::vector<uint8_t>& bytes) {
    if (starts_with(bytes, "\xff\xd8\xff", 3)) return true;                          // JPEG
    if (starts_with(bytes, "\x00\x01\x00\x00", 4) || starts_with(bytes, "true", 4) ||  // TrueType
        starts_with(bytes, "OTTO", 4) || starts_with(bytes, "ttcf", 4))
        return true;
    // The 3DS reader reads every entry it opens in place, so a model that other programs
    // wrote with bytes after its main chunk is stored raw as well.
    const std::string lower = path_lower(name);
    if (lower.size() >= 4 && lower.compare(lower.size() - 4, 4, ".3ds") == 0) return true;
    // "MM" alone proves little, so the chunk's little-endian length must also equal the file size:
    // 4d 4d 10 27 00 00 counts only in a file of 10000 bytes.
    if (bytes.size() >= 6 && bytes[0] == 0x4d && bytes[1] == 0x4d) {                 // 3DS main chunk
        const uint32_t length = uint32_t{bytes[2]} | uint32_t{bytes[3]} << 8 | uint32_t{bytes[4]} << 16 |
                                uint32_t{bytes[5]} << 24;
        return length == bytes.size();
    }
    return false;
}

// The caller decides `raw` for each entry; datapack_stored_raw is not consulted here. `pack` is
// usable only after true, as a late failure leaves it partly filled. No entries still give a valid
// layout with checksum 0.
bool datapack_build(const std::vector<DatapackInput>& entries, std::vector<uint8_t>& pack, std::string* error) {
    pack.clear();
    if (entries.size() > static_cast<size_t>(DATAPACK_MAX_ENTRIES))
        return fail(error, "more than " + std::to_string(DATAPACK_MAX_ENTRIES) + " entries (" +
                               std::to_string(entries.size()) + ")");
    std::set<std::string> seen;
    for (const DatapackInput& entry : entries) {
        // Staying below the field size leaves at least one zero after the name in its row.
        if (entry.name.empty() || entry.name.size() >= static_cast<size_t>(DATAPACK_NAME_SIZE))
            return fail(error, "bad entry name length: \"" + entry.name + "\"");
        if (!seen.insert(path_lower(entry.name)).second)
            return fail(error, "two entries named \"" + path_lower(entry.name) + "\"");
    }

    const int n = static_cast<int>(entries.size());
    // Everything except the payloads: head banner, lead word, rows and trailer.
    const int64_t fixed = DATAPACK_BANNER_SIZE + 4 + int64_t{DATAPACK_ROW_SIZE} * n + DATAPACK_TRAILER_SIZE;
    pack.insert(pack.end(), DATAPACK_BANNER, DATAPACK_BANNER + DATAPACK_BANNER_SIZE);
    std::vector<uint32_t> sizes;
    std::vector<uint8_t> flags;
    std::vector<uint8_t> block;
    for (const DatapackInput& entry : entries) {
        const std::vector<uint8_t>* stored = &entry.bytes;
        if (!entry.raw) {
            if (!make_block(entry.bytes, block)) return fail(error, "can't compress \"" + entry.name + "\"");
            stored = &block;
        }
        // pack.size() already counts the head banner, so it is taken out of `fixed` once. Testing
        // before the insert keeps the later 32-bit sizes and distance in range.
        if (static_cast<int64_t>(pack.size() + stored->size()) + fixed - DATAPACK_BANNER_SIZE > DATAPACK_MAX_PACK_BYTES)
            return fail(error, "the pack would exceed " + std::to_string(DATAPACK_MAX_PACK_BYTES) + " bytes");
        pack.insert(pack.end(), stored->begin(), stored->end());
        // The size as stored, a block's four-byte size word included. Rows carry no offset, so
        // payloads and rows must keep the same order.
        sizes.push_back(static_cast<uint32_t>(stored->size()));
        flags.push_back(entry.raw ? DATAPACK_FLAG_RAW : DATAPACK_FLAG_BLOCK);
    }

    put_u32(pack, DATAPACK_LEAD_WORD);
    uint32_t checksum = 0;
    for (int row = 0; row < n; ++row) {
        const std::string name = path_lower(entries[static_cast<size_t>(row)].name);
        // The zero padding is masked too, so all bytes of the field are written.
        for (int j = 0; j < DATAPACK_NAME_SIZE; ++j) {
            const uint8_t c = j < static_cast<int>(name.size()) ? static_cast<uint8_t>(name[static_cast<size_t>(j)]) : 0;
            pack.push_back(static_cast<uint8_t>(c ^ datapack_name_mask(j)));
        }
        // Only the low ten bits change: in row 1 the mask is 12, so 5000 is stored as 4996.
        put_u32(pack, sizes[static_cast<size_t>(row)] ^ datapack_size_mask(row));
        pack.push_back(static_cast<uint8_t>(flags[static_cast<size_t>(row)] ^ DATAPACK_FLAG_MASK));
        // Takes the unmasked size and flag, in row order. Row 0 with size 5000 and flag 1: 5000
        // mod 4099 = 901, the shift step gives 0x7325, the flag 0x7324.
        checksum = datapack_checksum_step(checksum, row, sizes[static_cast<size_t>(row)], flags[static_cast<size_t>(row)]);
    }

    // Taken before the trailer is appended, hence the added size: the result is the whole pack's
    // length, provided DATAPACK_TRAILER_SIZE matches exactly what is pushed below.
    const uint32_t distance = static_cast<uint32_t>(pack.size() + DATAPACK_TRAILER_SIZE);
    put_u32(pack, checksum);
    put_u32(pack, static_cast<uint32_t>(n) ^ DATAPACK_COUNT_MASK);
    put_u32(pack, distance ^ DATAPACK_DISTANCE_MASK);
    pack.push_back(DATAPACK_VERSION);
    pack.insert(pack.end(), DATAPACK_BANNER, DATAPACK_BANNER + DATAPACK_BANNER_SIZE);
    return true;
}
