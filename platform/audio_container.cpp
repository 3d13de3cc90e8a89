// The chunk lists of RIFF (RIFX, RF64) WAV and AIFF files, walked before libsndfile parses
// them: its reader of a LIST chunk's parts adds their sizes in 32 bits, and a part whose size
// runs past its chunk (an unknown tag of size 0xFFFFFFF3) wraps the count and spins its open
// for ever on the frame's thread. The walk follows the library's: the top-level chunks to the
// file's end (streaming writers leave the RIFF size at 0 or all ones), a chunk cut by the
// file's end ending it, a LIST's parts from its first four bytes on.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "platform/audio_internal.h"

namespace {
// The file's bytes as the library reads them: `head` in place of its first bytes.
class Bytes {
public:
    Bytes(int fd, int64_t length, const std::vector<unsigned char>& head) : fd_(fd), length_(length), head_(head) {}
    int64_t length() const { return length_; }

    // Bytes [at, at + n), false when they pass the file's end.
    bool get(int64_t at, unsigned char* out, size_t n) {
        if (at < 0 || at + static_cast<int64_t>(n) > length_) return false;
        for (size_t i = 0; i < n; ++i) {
            const int64_t p = at + static_cast<int64_t>(i);
            if (p < static_cast<int64_t>(head_.size())) {
                out[i] = head_[static_cast<size_t>(p)];
                continue;
            }
            // One block read at a time: a file of many small chunks is walked without a
            // system call for each.
            if (p < block_at_ || p >= block_at_ + static_cast<int64_t>(block_.size())) {
                block_.resize(BLOCK);
                ssize_t got = -1;
                do {
                    got = pread(fd_, block_.data(), BLOCK, static_cast<off_t>(p));
                } while (got < 0 && errno == EINTR);
                block_.resize(got > 0 ? static_cast<size_t>(got) : 0);
                block_at_ = p;
                if (block_.empty()) return false;
            }
            out[i] = block_[static_cast<size_t>(p - block_at_)];
        }
        return true;
    }

private:
    static constexpr size_t BLOCK = 1 << 16;
    int fd_;
    int64_t length_;
    const std::vector<unsigned char>& head_;
    std::vector<unsigned char> block_;
    int64_t block_at_ = -1;
};

uint32_t word(const unsigned char* p, bool big) {
    if (big) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

bool is(const unsigned char* id, const char* name) { return std::memcmp(id, name, 4) == 0; }

bool printable(const unsigned char* id) {
    return std::all_of(id, id + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// A chunk's name as the log shows it, with bytes that are no letters as '?'.
std::string name_of(const unsigned char* id) {
    std::string name = "\"";
    for (int i = 0; i < 4; ++i) name += id[i] >= 0x20 && id[i] < 0x7f && id[i] != '"' ? static_cast<char>(id[i]) : '?';
    return name + "\"";
}

// The parts of the LIST (or INFO) chunk whose header is at `at`, walked as the library reads
// them: "INFO" and "adtl" are bare tags, a zero tag or an "exif" one ends the walk (the library
// steps to the chunk's end or reads the rest as Exif, counting against it), every other part
// has a size. "" when every part keeps inside the chunk.
std::string check_list(Bytes& bytes, int64_t at, uint32_t size, bool big) {
    if (size <= 8) return "";  // the library steps over so short a chunk whole
    const int64_t body = at + 8;
    const int64_t end = body + size;
    int64_t part = body;
    unsigned char head[8];
    while (part < end && bytes.get(part, head, 4)) {
        if (is(head, "INFO") || is(head, "adtl")) {
            part += 4;
            continue;
        }
        if (is(head, "\0\0\0\0") || is(head, "exif")) return "";
        if (is(head, "data")) return "a data chunk stands inside the LIST chunk at byte " + std::to_string(at);
        if (!bytes.get(part, head, 8)) return "";  // cut by the file's end
        const uint32_t part_size = word(head + 4, big);
        // Measured as the library counts, from the chunk's start and with the pad byte.
        const int64_t counted = part + 8 - body + part_size + (part_size & 1);
        if (part + 8 + part_size > end || counted >= (int64_t{1} << 32)) {
            return "the LIST chunk at byte " + std::to_string(at) + " holds a part " + name_of(head) + " of " +
                   std::to_string(part_size) + " bytes that runs past the chunk's end";
        }
        part = body + counted;
    }
    return "";
}

// The chunks of the form whose first chunk is at `at`, up to `length`.
std::string check_chunks(Bytes& bytes, int64_t base, int64_t at, int64_t length, bool big, bool aiff) {
    bool sound_seen = false;
    int64_t rf64_data = -1;  // the data size a ds64 chunk gives, for a data chunk of size all ones
    unsigned char head[8];
    while (at + 8 <= length && bytes.get(at, head, 8)) {
        if (!printable(head)) {
            // The library steps a byte at a time to a four-byte boundary, then gives up.
            if ((at - base) % 4 == 0) break;
            ++at;
            continue;
        }
        int64_t size = word(head + 4, big);
        const bool sound = aiff ? is(head, "SSND") : is(head, "data");
        if (!aiff && is(head, "ds64") && size >= 16) {
            unsigned char data_size[8];
            if (bytes.get(at + 16, data_size, 8)) {
                // Held below 2^62: the walk's sums stay in range, and a size past the file ends it.
                const uint64_t value = uint64_t{word(data_size, false)} | uint64_t{word(data_size + 4, false)} << 32;
                rf64_data = static_cast<int64_t>(std::min<uint64_t>(value, uint64_t{1} << 62));
            }
        }
        if (sound && size == 0xFFFFFFFF && rf64_data >= 0) size = rf64_data;
        if (!aiff && (is(head, "LIST") || is(head, "INFO"))) {
            if (std::string damage = check_list(bytes, at, static_cast<uint32_t>(size), big); !damage.empty()) {
                return damage;
            }
        }
        const int64_t end = at + 8 + size;
        if (end > length) {
            // A file cut short: its sound chunk may be the one cut, and a chunk cut after the
            // sound loses nothing that plays. Before it the file has no sound to play.
            if (sound || sound_seen) break;
            return "its " + name_of(head) + " chunk at byte " + std::to_string(at) + " (" + std::to_string(size) +
                   " bytes) runs past the end of the file";
        }
        sound_seen = sound_seen || sound;
        at = end + (size & 1);
    }
    return "";
}

// The offset after the ID3v2 tags that start the file (each with its footer, if any).
int64_t after_id3v2(Bytes& bytes) {
    int64_t at = 0;
    unsigned char tag[10];
    while (bytes.get(at, tag, 10) && std::memcmp(tag, "ID3", 3) == 0) {
        if ((tag[6] | tag[7] | tag[8] | tag[9]) & 0x80) break;
        const int64_t size = int64_t{tag[6]} << 21 | int64_t{tag[7]} << 14 | int64_t{tag[8]} << 7 | tag[9];
        const int64_t footer = tag[3] >= 4 && (tag[5] & 0x10) ? 10 : 0;
        if (at + 10 + size + footer >= bytes.length()) break;
        at += 10 + size + footer;
    }
    return at;
}
}  // namespace

int64_t audio_id3v2_end(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    const std::vector<unsigned char> none;
    Bytes bytes(fd, st.st_size, none);
    return after_id3v2(bytes);
}

std::string audio_container_damage(int fd, const std::vector<unsigned char>& head) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return "";
    Bytes bytes(fd, std::max<int64_t>(st.st_size, static_cast<int64_t>(head.size())), head);
    // libsndfile reads a WAV or AIFF behind ID3v2 tags too.
    const int64_t base = after_id3v2(bytes);
    unsigned char form[12];
    if (!bytes.get(base, form, 12)) return "";
    const bool wave = (is(form, "RIFF") || is(form, "RIFX") || is(form, "RF64") || is(form, "BW64")) &&
                      is(form + 8, "WAVE");
    const bool aiff = is(form, "FORM") && (is(form + 8, "AIFF") || is(form + 8, "AIFC"));
    if (!wave && !aiff) return "";
    const bool big = aiff || is(form, "RIFX");
    int64_t length = bytes.length();
    // Behind a tag the library takes the form's own size as the file's end, where it is less.
    const int64_t form_end = base + 8 + int64_t{word(form + 4, big)};
    if (base > 0 && form_end < length) length = form_end;
    return check_chunks(bytes, base, base + 12, length, big, aiff);
}

int audio_flac_sample_bits(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    const std::vector<unsigned char> none;
    Bytes bytes(fd, st.st_size, none);
    const int64_t at = after_id3v2(bytes);
    // "fLaC", then the STREAMINFO block (its 4-byte header first), whose 13th and 14th bytes
    // hold the bits a sample, less one, across their boundary.
    unsigned char head[8 + 14];
    if (!bytes.get(at, head, sizeof head) || !is(head, "fLaC") || (head[4] & 0x7f) != 0) return 0;
    const unsigned char* info = head + 8;
    return (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
}
