// The data pack reader: the read-only archive appended to the executable (or "velmora.dat"
// in the working folder) that holds the engine's pictures, models, fonts, scripts and tables.
//
// datapack_open fills datapack_tables once, on the main thread, before any other thread
// starts; afterwards the tables are only read, so look-ups need no lock. The pack file is
// never held open: each read opens its own handle by pack_name.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

constexpr int DATAPACK_MAX_ENTRIES = 1024;   // rows the tables hold
constexpr int DATAPACK_NAME_SIZE = 256;      // bytes of a stored name, terminator included
constexpr int DATAPACK_ROW_SIZE = 261;       // name, stored size, flag
constexpr int DATAPACK_TRAILER_SIZE = 77;    // checksum, count, distance, version, banner
constexpr int DATAPACK_BANNER_SIZE = 64;
constexpr int DATAPACK_MIN_VERSION = 3;
constexpr int DATAPACK_PATH_MAX = 259;       // characters of pack_name

struct DatapackTables {
    std::string pack_name;                 // path of the open pack; empty when none is open
    int32_t entry_count = 0;               // 0..DATAPACK_MAX_ENTRIES; 0 when no pack is open
    uint32_t pack_checksum = 0;            // as read from the trailer
    int64_t pack_size = 0;                 // bytes of the pack file at open
    char entry_names[DATAPACK_MAX_ENTRIES][DATAPACK_NAME_SIZE] = {};  // lower-case, backslashes
    int32_t entry_sizes[DATAPACK_MAX_ENTRIES] = {};    // stored bytes of each entry
    int32_t entry_offsets[DATAPACK_MAX_ENTRIES] = {};  // distance from the file's end to the entry's first byte
    uint8_t entry_flags[DATAPACK_MAX_ENTRIES] = {};    // DATAPACK_FLAG_* (see data/datapack_format.h)
};
extern DatapackTables datapack_tables;

// Opens the pack appended to the executable at `exe_path` (a leading double quote is skipped
// and the path ends at the next one), else "velmora.dat" in the working folder. Returns 0
// when a sound pack was opened and also when there is no pack at all (then every file comes
// from disk, and a line says that the program runs without its pack); -1 when a pack was found and failed its checks ("datapack version",
// "datapack header" or "datapack crc" is logged). Main thread, before other threads start.
int datapack_open(const char* exe_path);

// The same with the fallback path given (tests and tools; datapack_open passes
// "velmora.dat"). A null or empty fallback means none.
int datapack_open_paths(const char* exe_path, const char* fallback_path);

// Forgets the open pack: no name, no entries (tests).
void datapack_close();

// Offset of the entry called `name` (compared byte for byte with the lower-case stored
// names), or 0 when there is none.
int32_t datapack_entry_offset(const char* name);
// Stored size of the entry called `name`, or -1 when there is none.
int32_t datapack_entry_size(const char* name);
// Row of the entry called `name`, or -1 (the first of equal names wins).
int32_t datapack_find(const char* name);

// Undoes (or applies: it is its own inverse) the payload scrambling of a block in place,
// key position 0 at buffer[0]. A length of 0 or less does nothing.
void datapack_descramble(uint8_t* buffer, int32_t length);

// Reads the compressed entry that starts `offset` bytes before the end of the file at `path`
// and occupies `stored_size` bytes. Returns a new zero-filled buffer of the unpacked size
// plus `extra` bytes, allocated through alloc_mem (counted in mem_counter when `count`), and
// stores the unpacked size in *unpacked_size; release with
// free_mem(buffer, *unpacked_size + extra, count). On failure returns null and stores 0:
// the file can't be opened (file_error_flag is set), the numbers don't fit the file, a
// buffer can't be allocated, or the stream is not exactly the promised bytes. Logs nothing;
// callers report in their own words. Any thread.
uint8_t* datapack_read_block(const char* path, int32_t offset, int32_t stored_size,
                             int32_t* unpacked_size, size_t extra = 0, bool count = false);
