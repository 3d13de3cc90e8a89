// The data pack's byte layout settings, shared by the reader (data/datapack.cpp) and the
// pack writer (data/datapack_writer.cpp, tools-host/packwriter.cpp).
//
// The masks and the key only shape the format; they hide nothing from anyone who reads this
// file, and the checksum covers the table, not the payloads (zlib's Adler-32 covers those).
// Changing any value here changes the file format: reader and writer must agree.
#pragma once
#include <cstdint>

#include "data/datapack.h"

// Flag byte of an entry (the reader only feeds it into the checksum).
constexpr uint8_t DATAPACK_FLAG_RAW = 0;    // the file's own bytes
constexpr uint8_t DATAPACK_FLAG_BLOCK = 1;  // masked unpacked size + scrambled zlib stream

constexpr uint8_t DATAPACK_VERSION = 3;  // what the writer stores

constexpr uint32_t DATAPACK_COUNT_MASK = 0x5ec7a11du;     // trailer: entry count
constexpr uint32_t DATAPACK_DISTANCE_MASK = 0x2f6b93c4u;  // trailer: distance to the head banner
constexpr uint32_t DATAPACK_UNPACKED_MASK = 0x7193d0e5u;  // block: unpacked size word
constexpr uint8_t DATAPACK_FLAG_MASK = 0xa5u;             // row: flag byte
constexpr uint32_t DATAPACK_LEAD_WORD = 0x4c4d5644u;      // before the table; read and ignored

// Checksum: row i adds stored size mod (step * (i + 1)), then h ^= h << shift, then
// h ^= flag. A step above 255 makes every change of a size's low byte show.
constexpr uint32_t DATAPACK_CHECKSUM_STEP = 4099u;
constexpr uint32_t DATAPACK_CHECKSUM_SHIFT = 5u;

// Exactly 64 characters, no terminator in the file.
constexpr char DATAPACK_BANNER[DATAPACK_BANNER_SIZE + 1] =
    "VELMORA DATA PACK 3 -- pictures, models, fonts, scripts, tables.";
static_assert(sizeof DATAPACK_BANNER == DATAPACK_BANNER_SIZE + 1);

// Payload key: 161 characters, used cyclically.
constexpr int DATAPACK_KEY_SIZE = 161;
constexpr char DATAPACK_KEY_TEXT[DATAPACK_KEY_SIZE + 1] =
    "Velmora mixes four slots through three faders; posteffects bend the channels, the "
    "timeline turns the states, and every picture comes out of this one pack. 123bpm";
static_assert(sizeof DATAPACK_KEY_TEXT == DATAPACK_KEY_SIZE + 1);

// Byte j (0..255) of a stored name field.
constexpr uint8_t datapack_name_mask(int j) { return static_cast<uint8_t>((j * 167 + 0x5b) ^ (j >> 3)); }
// Mask of row `row`'s stored size, below 1024.
constexpr uint32_t datapack_size_mask(int row) { return (static_cast<uint32_t>(row) * 613u + 0x1a7u) & 0x3ffu; }

// The running checksum over unmasked sizes and flags, one row at a time.
constexpr uint32_t datapack_checksum_step(uint32_t h, int row, uint32_t stored_size, uint8_t flag) {
    h += stored_size % (DATAPACK_CHECKSUM_STEP * static_cast<uint32_t>(row + 1));
    h ^= h << DATAPACK_CHECKSUM_SHIFT;
    h ^= flag;
    return h;
}
