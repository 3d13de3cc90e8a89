// The data pack reader: trailer, head banner, entry table and compressed blocks.
#include "data/datapack.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/log.h"
#include "core/memory.h"
#include "data/datapack_format.h"
#include "platform/file_open.h"

DatapackTables datapack_tables;

namespace {

// Deflate cannot expand data by more than this factor; an unpacked size beyond it is a lie
// and is refused before anything is allocated.
constexpr uint64_t DATAPACK_MAX_INFLATE_RATIO = 1032;

// The fixed region sizes around the entries.
constexpr int64_t TABLE_TAIL = DATAPACK_TRAILER_SIZE + 4;                 // 81: trailer + lead word
constexpr int64_t LAYOUT_TAIL = DATAPACK_BANNER_SIZE + TABLE_TAIL;        // 145: plus head banner

uint32_t get_u32(const uint8_t* p) {
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

// Reads exactly `size` bytes at `position`; false on a short read or an error.
bool read_at(int fd, void* out, size_t size, int64_t position) {
    auto* bytes = static_cast<uint8_t*>(out);
    while (size > 0) {
        const ssize_t got = pread(fd, bytes, size, static_cast<off_t>(position));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        position += got;
    }
    return true;
}

int64_t file_length(int fd) {
    struct stat info {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return -1;
    return static_cast<int64_t>(info.st_size);
}

class FileHandle {
public:
    explicit FileHandle(const char* path) : fd_(file_read_open(path)) {}
    ~FileHandle() {
        if (fd_ >= 0) close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

enum class TryResult {
    opened,     // a sound pack; the tables are filled
    missing,    // the file can't be opened
    version,    // no trailer of ours: version or trailer banner
    header,     // the head banner is not where the trailer says
    broken,     // the trailer and banners match but the table does not
};

// One try: reads and checks the pack at `path` into `t`. Nothing is logged here.
TryResult try_pack(const std::string& path, DatapackTables& t) {
    FileHandle file(path.c_str());
    if (file.fd() < 0) return TryResult::missing;
    const int fd = file.fd();
    const int64_t size = file_length(fd);
    if (size < 0) return TryResult::missing;
    t.pack_name = path;
    t.pack_size = size;

    uint8_t trailer[DATAPACK_TRAILER_SIZE];
    if (size < DATAPACK_TRAILER_SIZE || !read_at(fd, trailer, sizeof trailer, size - DATAPACK_TRAILER_SIZE))
        return TryResult::version;
    if (trailer[12] < DATAPACK_MIN_VERSION || std::memcmp(trailer + 13, DATAPACK_BANNER, DATAPACK_BANNER_SIZE) != 0)
        return TryResult::version;

    const int64_t distance = get_u32(trailer + 8) ^ DATAPACK_DISTANCE_MASK;
    uint8_t head[DATAPACK_BANNER_SIZE];
    if (distance < LAYOUT_TAIL || distance > size || !read_at(fd, head, sizeof head, size - distance) ||
        std::memcmp(head, DATAPACK_BANNER, DATAPACK_BANNER_SIZE) != 0)
        return TryResult::header;

    const uint32_t count = get_u32(trailer + 4) ^ DATAPACK_COUNT_MASK;
    if (count > static_cast<uint32_t>(DATAPACK_MAX_ENTRIES)) {
        log_printf("datapack: %u entries, more than the %d the tables hold", count, DATAPACK_MAX_ENTRIES);
        return TryResult::broken;
    }
    const int n = static_cast<int>(count);
    const int64_t table_distance = int64_t{DATAPACK_ROW_SIZE} * n + TABLE_TAIL;
    const int64_t data_length = distance - int64_t{DATAPACK_ROW_SIZE} * n - LAYOUT_TAIL;
    if (data_length < 0) {
        log_line("datapack: the entry table does not fit between the banners");
        return TryResult::broken;
    }
    t.pack_checksum = get_u32(trailer);

    // Ask for the data region once, so that the first reads find it in the page cache. (A
    // byte-by-byte pass over it costs a system call per kilobyte for the same effect.)
    (void)posix_fadvise(fd, static_cast<off_t>(size - distance + DATAPACK_BANNER_SIZE),
                        static_cast<off_t>(data_length), POSIX_FADV_WILLNEED);

    std::unique_ptr<uint8_t[]> table(new uint8_t[static_cast<size_t>(DATAPACK_ROW_SIZE) * n + 1]);
    if (n > 0 && !read_at(fd, table.get(), static_cast<size_t>(DATAPACK_ROW_SIZE) * n, size - table_distance + 4)) {
        log_line("datapack: the entry table can't be read");
        return TryResult::broken;
    }
    uint32_t checksum = 0;
    for (int row = 0; row < n; ++row) {
        const uint8_t* r = table.get() + static_cast<size_t>(DATAPACK_ROW_SIZE) * row;
        char* name = t.entry_names[row];
        for (int j = 0; j < DATAPACK_NAME_SIZE; ++j) {
            char c = static_cast<char>(r[j] ^ datapack_name_mask(j));
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            name[j] = c;
        }
        name[DATAPACK_NAME_SIZE - 1] = 0;  // a name is at most 255 characters
        const uint32_t stored = get_u32(r + DATAPACK_NAME_SIZE) ^ datapack_size_mask(row);
        const uint8_t flag = static_cast<uint8_t>(r[DATAPACK_NAME_SIZE + 4] ^ DATAPACK_FLAG_MASK);
        t.entry_sizes[row] = static_cast<int32_t>(stored);
        t.entry_flags[row] = flag;
        checksum = datapack_checksum_step(checksum, row, stored, flag);
    }
    if (checksum != t.pack_checksum) return TryResult::broken;

    // The sizes must tile the data region exactly; then every offset lies inside it.
    int64_t offset = table_distance;
    for (int row = n - 1; row >= 0; --row) {
        const uint32_t stored = static_cast<uint32_t>(t.entry_sizes[row]);
        offset += stored;
        if (stored > INT32_MAX || offset > distance - DATAPACK_BANNER_SIZE) {
            log_line("datapack: entry sizes run past the head banner");
            return TryResult::broken;
        }
        t.entry_offsets[row] = static_cast<int32_t>(offset);
    }
    if (offset != distance - DATAPACK_BANNER_SIZE) {
        log_line("datapack: entry sizes do not fill the data region");
        return TryResult::broken;
    }
    t.entry_count = n;
    return TryResult::opened;
}

void reset_tables() {
    datapack_tables.pack_name.clear();
    datapack_tables.entry_count = 0;
    datapack_tables.pack_checksum = 0;
    datapack_tables.pack_size = 0;
}

}  // namespace

int datapack_open(const char* exe_path) { return datapack_open_paths(exe_path, "velmora.dat"); }

int datapack_open_paths(const char* exe_path, const char* fallback_path) {
    reset_tables();
    std::string first = exe_path ? exe_path : "";
    if (!first.empty() && first.front() == '"') first.erase(0, 1);
    if (const size_t quote = first.find('"'); quote != std::string::npos) first.resize(quote);
    if (first.size() > static_cast<size_t>(DATAPACK_PATH_MAX)) {
        log_printf("datapack: executable path longer than %d characters", DATAPACK_PATH_MAX);
        first.clear();
    }

    auto tables = std::make_unique<DatapackTables>();
    const std::string second = fallback_path ? fallback_path : "";
    for (int attempt = 0; attempt < 2; ++attempt) {
        const std::string& path = attempt == 0 ? first : second;
        const TryResult result = path.empty() ? TryResult::missing : try_pack(path, *tables);
        if (result == TryResult::opened) {
            datapack_tables = *tables;
            return 0;
        }
        if (result == TryResult::broken) {
            log_line("datapack crc");
            reset_tables();
            return -1;
        }
        if (attempt == 1 && result == TryResult::version) log_line("datapack version");
        if (attempt == 1 && result == TryResult::header) log_line("datapack header");
        if (attempt == 1 && result != TryResult::missing) {
            reset_tables();
            return -1;
        }
        tables = std::make_unique<DatapackTables>();  // nothing of an abandoned try survives
    }
    // Allowed, but never silent: a damaged appended pack ends here as well as a missing one.
    std::string line = "datapack: no readable pack in the program";
    if (!second.empty()) line += " and no " + second;
    log_line((line + ": the program runs without its pack").c_str());
    reset_tables();
    return 0;
}

void datapack_close() { reset_tables(); }

int32_t datapack_find(const char* name) {
    if (!name) return -1;
    for (int32_t row = 0; row < datapack_tables.entry_count; ++row)
        if (std::strcmp(datapack_tables.entry_names[row], name) == 0) return row;
    return -1;
}

int32_t datapack_entry_offset(const char* name) {
    const int32_t row = datapack_find(name);
    return row < 0 ? 0 : datapack_tables.entry_offsets[row];
}

int32_t datapack_entry_size(const char* name) {
    const int32_t row = datapack_find(name);
    return row < 0 ? -1 : datapack_tables.entry_sizes[row];
}

void datapack_descramble(uint8_t* buffer, int32_t length) {
    int key = 0;
    for (int32_t i = 0; i < length; ++i) {
        buffer[i] ^= static_cast<uint8_t>(DATAPACK_KEY_TEXT[key]);
        if (++key == DATAPACK_KEY_SIZE) key = 0;
    }
}

uint8_t* datapack_read_block(const char* path, int32_t offset, int32_t stored_size, int32_t* unpacked_size,
                             size_t extra, bool count) {
    *unpacked_size = 0;
    if (!path || offset <= 0 || stored_size < 4 || stored_size > offset) return nullptr;
    const size_t payload_size = static_cast<size_t>(stored_size) - 4;
    uint8_t* payload = nullptr;
    uint32_t unpacked = 0;
    {
        FileHandle file(path);
        if (file.fd() < 0) {
            file_error_flag = 1;
            return nullptr;
        }
        const int64_t size = file_length(file.fd());
        if (size < offset) return nullptr;
        uint8_t word[4];
        if (!read_at(file.fd(), word, 4, size - offset)) return nullptr;
        unpacked = get_u32(word) ^ DATAPACK_UNPACKED_MASK;
        if (unpacked > payload_size * DATAPACK_MAX_INFLATE_RATIO ||
            uint64_t{unpacked} + extra > static_cast<uint64_t>(INT32_MAX))
            return nullptr;
        if (!alloc_mem(&payload, payload_size, false)) return nullptr;
        if (!read_at(file.fd(), payload, payload_size, size - offset + 4)) {
            free_mem(payload, payload_size, false);
            return nullptr;
        }
    }
    datapack_descramble(payload, static_cast<int32_t>(payload_size));

    uint8_t* out = nullptr;
    if (!alloc_mem(&out, unpacked + extra, count)) {
        free_mem(payload, payload_size, false);
        return nullptr;
    }
    uLongf out_length = unpacked;
    uLong in_length = payload_size;
    const int z = uncompress2(out, &out_length, payload, &in_length);
    free_mem(payload, payload_size, false);
    // The stream must end exactly at the entry's end and give exactly the promised bytes.
    if (z != Z_OK || out_length != unpacked || in_length != payload_size) {
        free_mem(out, unpacked + extra, count);
        return nullptr;
    }
    *unpacked_size = static_cast<int32_t>(unpacked);
    return out;
}
