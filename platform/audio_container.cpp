// The chunk lists of WAV (RIFF, RIFX, RF64, BW64), W64, AIFF and AIFF-C files, walked by the
// engine so that libsndfile never parses one: its readers of such lists loop for ever on some
// damaged ones (a LIST part whose size wraps their 32-bit count, a re-sync after bytes that
// name no chunk onto such a part), and one version's parser is no contract. The walk finds
// the format chunk and where the sound's bytes lie, and writes a header of its own: the
// format chunk as found (an extensible one the library misreads in its plain form) in a plain
// WAV (RIFF, RIFX or, past 4 GiB, RF64), W64 (a coding in blocks of an odd number of bytes)
// or AIFF frame and a data or SSND header giving the sound's length. The library reads that
// header and then the sound's bytes, and nothing else of the file. A LIST chunk whose parts
// leave it is still refused as damage, walked as the library once read them.
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "platform/audio_internal.h"

namespace {
// The file's bytes, read a block at a time: a file of many small chunks is walked without a
// system call for each.
class Bytes {
public:
    Bytes(int fd, int64_t length) : fd_(fd), length_(length) {}
    int64_t length() const { return length_; }

    // Bytes [at, at + n), false when they pass the file's end.
    bool get(int64_t at, unsigned char* out, size_t n) {
        if (at < 0 || at + static_cast<int64_t>(n) > length_) return false;
        for (size_t i = 0; i < n; ++i) {
            const int64_t p = at + static_cast<int64_t>(i);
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
    std::vector<unsigned char> block_;
    int64_t block_at_ = -1;
};

uint32_t word(const unsigned char* p, bool big) {
    if (big) return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | uint32_t{p[3]};
    return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

uint64_t word64(const unsigned char* p) {
    return uint64_t{word(p, false)} | uint64_t{word(p + 4, false)} << 32;
}

unsigned half(const unsigned char* p, bool big) {
    return big ? unsigned{p[0]} << 8 | p[1] : unsigned{p[1]} << 8 | p[0];
}

bool is(const unsigned char* id, const char* name) {
    return std::memcmp(id, name, 4) == 0;
}

bool printable(const unsigned char* id) {
    return std::all_of(id, id + 4, [](unsigned char c) { return c >= 0x20 && c < 0x7f; });
}

// A chunk's name as the log shows it, with bytes that are no letters as '?'.
std::string name_of(const unsigned char* id) {
    std::string name = "\"";
    for (int i = 0; i < 4; ++i)
        name += id[i] >= 0x20 && id[i] < 0x7f && id[i] != '"' ? static_cast<char>(id[i]) : '?';
    return name + "\"";
}

// The largest format chunk taken: a WAVE_FORMAT_EXTENSIBLE one has 40 bytes, an AIFF-C COMM
// chunk at most 23 and a name of 255; a codec's extra bytes stay far below.
constexpr int64_t FORMAT_CHUNK_LIMIT = 1024;

// The W64 names: a four-letter name and the same twelve bytes after it (the form's own differ).
constexpr unsigned char W64_RIFF[16] = {'r',  'i',  'f',  'f',  0x2E, 0x91, 0xCF, 0x11,
                                        0xA5, 0xD6, 0x28, 0xDB, 0x04, 0xC1, 0x00, 0x00};
constexpr unsigned char W64_TAIL[12] = {0xF3, 0xAC, 0xD3, 0x11, 0x8C, 0xD1,
                                        0x00, 0xC0, 0x4F, 0x8E, 0xDB, 0x8A};

bool w64_is(const unsigned char* guid, const char* name) {
    return is(guid, name) && std::memcmp(guid + 4, W64_TAIL, sizeof W64_TAIL) == 0;
}

// The parts of the LIST (or INFO) chunk whose header is at `at`, walked as the library read
// them: "INFO" and "adtl" are bare tags, a zero tag or an "exif" one ends the walk (the library
// stepped to the chunk's end or read the rest as Exif, counting against it), every other part
// has a size. "" when every part keeps inside the chunk.
std::string check_list(Bytes& bytes, int64_t at, uint32_t size, bool big) {
    if (size <= 8) return "";  // the library stepped over so short a chunk whole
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
        if (is(head, "data"))
            return "a data chunk stands inside the LIST chunk at byte " + std::to_string(at);
        if (!bytes.get(part, head, 8)) return "";  // cut by the file's end
        const uint32_t part_size = word(head + 4, big);
        // Measured as the library counted, from the chunk's start and with the pad byte.
        const int64_t counted = part + 8 - body + part_size + (part_size & 1);
        if (part + 8 + part_size > end || counted >= (int64_t{1} << 32)) {
            return "the LIST chunk at byte " + std::to_string(at) + " holds a part " + name_of(head) +
                   " of " + std::to_string(part_size) + " bytes that runs past the chunk's end";
        }
        part = body + counted;
    }
    return "";
}

// The form a file's first bytes name, and what its walk found.
struct Form {
    enum Kind { NONE, WAVE, W64, AIFF } kind = NONE;
    const char* name = "";  // as the log names the file
    bool big = false;       // RIFX, AIFF
    bool rf64 = false;      // RF64, BW64: a data size of all ones is the ds64 chunk's
    bool aifc = false;
    int64_t format_at = -1;  // the format chunk's body
    int64_t format_size = 0;
    int64_t sound_at = -1;  // the sound's first byte
    int64_t sound_bytes = 0;
};

const char* format_name(const Form& form) {
    return form.kind == Form::AIFF ? "COMM" : "fmt ";
}
const char* sound_name(const Form& form) {
    return form.kind == Form::AIFF ? "SSND" : "data";
}

// The format chunk of `size` bytes at `at` taken, or why not.
std::string take_format(Form& form, const unsigned char* id, int64_t at, int64_t size, int64_t body) {
    const int64_t least = form.kind == Form::AIFF ? 18 : 16;
    if (size < least || size > FORMAT_CHUNK_LIMIT) {
        return "its " + name_of(id) + " chunk at byte " + std::to_string(at) + " has " +
               std::to_string(size) + " bytes, where a format chunk has " + std::to_string(least) + " to " +
               std::to_string(FORMAT_CHUNK_LIMIT);
    }
    form.format_at = body;
    form.format_size = size;
    return "";
}

// The sound of the SSND chunk whose body of `size` bytes is at `body` (`size` -1: to the file's
// end): its offset field honoured.
std::string take_ssnd(Bytes& bytes, Form& form, int64_t at, int64_t body, int64_t size, int64_t length) {
    unsigned char field[8];
    if ((size >= 0 && size < 8) || !bytes.get(body, field, 8)) {
        return "its SSND chunk at byte " + std::to_string(at) + " is too short to hold its header";
    }
    const int64_t offset = word(field, true);
    const int64_t end = size < 0 ? length : body + size;
    form.sound_at = std::min(body + 8 + offset, length);
    if (size >= 0 && body + 8 + offset > end) {
        return "the offset of its SSND chunk at byte " + std::to_string(at) + " (" + std::to_string(offset) +
               " bytes) runs past the chunk's end";
    }
    form.sound_bytes = end - form.sound_at;
    return "";
}

// Walks the chunks of a WAV or AIFF form from `at` up to `length`: the first format chunk and
// the first sound chunk are taken, LIST chunks checked. A streaming writer's sound size (0,
// or all ones without a ds64 chunk), or a sound chunk cut by the file's end, reaches to the
// end; so does a ds64 data size past it.
std::string walk_chunks(Bytes& bytes, Form& form, int64_t at, int64_t length) {
    const bool aiff = form.kind == Form::AIFF;
    int64_t rf64_data = -1;  // the data size a ds64 chunk gives
    bool odd = false;        // the chunk before was of odd size: its pad byte may be missing
    unsigned char head[8];
    while (at + 8 <= length && bytes.get(at, head, 8)) {
        // A writer that left out a pad byte (RF64's pads none) is read where it wrote; other
        // bytes that name no chunk are a chunk of the size they give, as FFmpeg reads them.
        unsigned char unpadded[8];
        if (!printable(head) && odd && bytes.get(at - 1, unpadded, 8) && printable(unpadded)) {
            --at;
            std::memcpy(head, unpadded, sizeof head);
        }
        int64_t size = word(head + 4, form.big);
        odd = size & 1;
        const int64_t body = at + 8;
        const bool sound = is(head, sound_name(form));
        if (form.rf64 && is(head, "ds64") && size >= 16) {
            unsigned char data_size[8];
            // Held below 2^62: the walk's sums stay in range, and a size past the file ends it.
            if (bytes.get(body + 8, data_size, 8)) {
                rf64_data = static_cast<int64_t>(std::min<uint64_t>(word64(data_size), uint64_t{1} << 62));
            }
        }
        if (sound && form.rf64 && size == 0xFFFFFFFF && rf64_data > 0) size = rf64_data;
        if (!aiff && (is(head, "LIST") || is(head, "INFO"))) {
            std::string damage = check_list(bytes, at, static_cast<uint32_t>(size), form.big);
            if (!damage.empty()) return damage;
        }
        const bool unsized = sound && (size == 0 || size == 0xFFFFFFFF);
        const bool cut = body + size > length;
        if (sound && form.sound_at < 0) {
            const int64_t taken = unsized || cut ? -1 : size;
            if (aiff) {
                std::string refused = take_ssnd(bytes, form, at, body, taken, length);
                if (!refused.empty()) return refused;
            } else {
                form.sound_at = body;
                form.sound_bytes = taken < 0 ? length - body : taken;
            }
            // What follows a sound that reaches the file's end is sound.
            if (taken < 0) break;
        } else if (cut) {
            // A file cut short: a chunk cut after the sound loses nothing that plays; before
            // it the file has no sound to play.
            if (form.sound_at >= 0) break;
            return "its " + name_of(head) + " chunk at byte " + std::to_string(at) + " (" +
                   std::to_string(size) + " bytes) runs past the end of the file";
        }
        if (is(head, format_name(form)) && form.format_at < 0) {
            if (std::string refused = take_format(form, head, at, size, body); !refused.empty())
                return refused;
        }
        at = body + size + (size & 1);
    }
    return "";
}

// The chunks of a W64 file from `at`: 16-byte names, 64-bit sizes that count the chunk's
// 24-byte header, every chunk at a multiple of 8 bytes.
std::string walk_w64(Bytes& bytes, Form& form, int64_t at, int64_t length) {
    unsigned char head[24];
    while (at + 24 <= length && bytes.get(at, head, 24)) {
        const uint64_t field = word64(head + 16);
        const bool sound = w64_is(head, "data");
        if (field < 24 || field > uint64_t{1} << 62 || at + static_cast<int64_t>(field) > length) {
            if (sound && form.sound_at < 0) {
                // Cut by the file's end, or its size never written: to the end.
                form.sound_at = at + 24;
                form.sound_bytes = length - form.sound_at;
                break;
            }
            if (form.sound_at >= 0) break;
            return "its chunk at byte " + std::to_string(at) + " (" + std::to_string(field) +
                   " bytes) runs past the end of the file";
        }
        const auto size = static_cast<int64_t>(field) - 24;
        if (sound && form.sound_at < 0) {
            form.sound_at = at + 24;
            form.sound_bytes = size;
        }
        if (w64_is(head, "fmt ") && form.format_at < 0) {
            if (std::string refused = take_format(form, head, at, size, at + 24); !refused.empty())
                return refused;
        }
        at += (static_cast<int64_t>(field) + 7) / 8 * 8;
    }
    return "";
}

// The offset after the ID3v2 tags that start the file (each with its footer, if any). A size
// byte with its top bit set (a tagger that wrote no synchsafe number) counts its low seven
// bits, as libsndfile and FFmpeg read it.
int64_t after_id3v2(Bytes& bytes) {
    int64_t at = 0;
    unsigned char tag[10];
    while (bytes.get(at, tag, 10) && std::memcmp(tag, "ID3", 3) == 0) {
        const int64_t size = int64_t{tag[6] & 0x7f} << 21 | int64_t{tag[7] & 0x7f} << 14 |
                             int64_t{tag[8] & 0x7f} << 7 | (tag[9] & 0x7f);
        const int64_t footer = tag[3] >= 4 && (tag[5] & 0x10) ? 10 : 0;
        if (at + 10 + size + footer >= bytes.length()) break;
        at += 10 + size + footer;
    }
    return at;
}

// The form that starts at `base`, or NONE; `length` becomes where its walk ends.
Form form_at(Bytes& bytes, int64_t base, int64_t& length) {
    Form form;
    unsigned char id[16] = {};
    if (!bytes.get(base, id, 16) && !bytes.get(base, id, 12)) return form;
    if ((is(id, "RIFF") || is(id, "RIFX") || is(id, "RF64") || is(id, "BW64")) && is(id + 8, "WAVE")) {
        form.kind = Form::WAVE;
        form.name = is(id, "RIFX") ? "RIFX" : is(id, "RIFF") ? "WAV" : is(id, "RF64") ? "RF64" : "BW64";
        form.big = is(id, "RIFX");
        form.rf64 = is(id, "RF64") || is(id, "BW64");
    } else if (is(id, "FORM") && (is(id + 8, "AIFF") || is(id + 8, "AIFC"))) {
        form.kind = Form::AIFF;
        form.name = is(id + 8, "AIFF") ? "AIFF" : "AIFF-C";
        form.big = true;
        form.aifc = is(id + 8, "AIFC");
    } else if (std::memcmp(id, W64_RIFF, 16) == 0) {
        form.kind = Form::W64;
        form.name = "W64";
    }
    // Behind a tag the form's own size ends it, where that is less than the file: what
    // follows is some other writer's.
    const uint32_t size = word(id + 4, form.big);
    const int64_t form_end = base + 8 + int64_t{size};
    if (form.kind != Form::W64 && base > 0 && size != 0 && size != 0xFFFFFFFF && form_end < length)
        length = form_end;
    return form;
}
}  // namespace

namespace {
void put_id(std::vector<unsigned char>& out, const char* id) {
    out.insert(out.end(), id, id + 4);
}

void put32(std::vector<unsigned char>& out, uint64_t value, bool big) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * (big ? 3 - i : i))));
}

void put64(std::vector<unsigned char>& out, uint64_t value) {
    put32(out, value & 0xFFFFFFFF, false);
    put32(out, value >> 32, false);
}

void put_chunk(std::vector<unsigned char>& out, const char* id, const std::vector<unsigned char>& body,
               bool big) {
    put_id(out, id);
    put32(out, body.size(), big);
    out.insert(out.end(), body.begin(), body.end());
    if (body.size() & 1) out.push_back(0);
}

// The bytes of the sound a 32-bit size field (less the header's `overhead`) can hold, in whole
// frames of `block` bytes.
int64_t clamp_to_32_bits(int64_t sound, int64_t overhead, int64_t block) {
    const int64_t room = int64_t{0xFFFFFFFF} - overhead;
    if (sound <= room) return sound;
    return block > 0 ? room / block * block : room;
}

// The tag a WAVE_FORMAT_EXTENSIBLE chunk's subformat stands for (its GUID's first two bytes, in
// the file's byte order, as sox writes them in RIFX, the other fourteen the usual ones), -1
// where the GUID names no tag.
int extensible_tag(const std::vector<unsigned char>& fmt, bool big) {
    static constexpr unsigned char GUID_TAIL[14] = {0, 0, 0,    0, 0x10, 0,    0x80,
                                                    0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
    if (fmt.size() < 40 || half(fmt.data(), big) != 0xFFFE) return -1;
    if (std::memcmp(fmt.data() + 26, GUID_TAIL, sizeof GUID_TAIL) != 0) return -1;
    return static_cast<int>(half(fmt.data() + 24, big));
}

// The format chunk as the library reads it. It reads an extensible chunk's subformat for plain
// integers, floats, A-law and mu-law alone, and a RIFX one's GUID in the wrong byte order: any
// other such chunk (FFmpeg's ADPCM above 48 kHz, sox's RIFX above 16 bits) is handed over as
// the plain chunk of its subformat's tag, the codec's own bytes (samples a block, MS ADPCM's
// coefficients) after it, as a writer of the plain form puts them.
std::vector<unsigned char> library_format(const std::vector<unsigned char>& fmt, bool big) {
    const int tag = extensible_tag(fmt, big);
    if (tag < 0 || (!big && (tag == 1 || tag == 3 || tag == 6 || tag == 7))) return fmt;
    const unsigned extension = half(fmt.data() + 16, big);
    const size_t codec_bytes = std::min<size_t>(fmt.size() - 40, extension > 22 ? extension - 22 : 0);
    std::vector<unsigned char> plain(fmt.begin(), fmt.begin() + 16);
    const auto put16 = [&plain, big](size_t at, size_t value) {
        plain[at + (big ? 1 : 0)] = static_cast<unsigned char>(value);
        plain[at + (big ? 0 : 1)] = static_cast<unsigned char>(value >> 8);
    };
    put16(0, static_cast<size_t>(tag));
    plain.resize(18);
    put16(16, codec_bytes);
    plain.insert(plain.end(), fmt.begin() + 40, fmt.begin() + 40 + static_cast<long>(codec_bytes));
    return plain;
}

// The SF_FORMAT_ subtype a WAV format chunk (as the library reads it) names, 0 where it names
// none checked here.
int wave_subtype(const std::vector<unsigned char>& fmt, bool big) {
    const int extensible = extensible_tag(fmt, big);
    const unsigned tag = extensible >= 0 ? static_cast<unsigned>(extensible) : half(fmt.data(), big);
    const unsigned bits = half(fmt.data() + 14, big);
    if (tag == 1 && bits == 8) return SF_FORMAT_PCM_U8;
    if (tag == 1 && bits == 16) return SF_FORMAT_PCM_16;
    if (tag == 1 && bits == 24) return SF_FORMAT_PCM_24;
    if (tag == 1 && bits == 32) return SF_FORMAT_PCM_32;
    if (tag == 3 && bits == 32) return SF_FORMAT_FLOAT;
    if (tag == 3 && bits == 64) return SF_FORMAT_DOUBLE;
    if (tag == 6) return SF_FORMAT_ALAW;
    if (tag == 7) return SF_FORMAT_ULAW;
    if (tag == 2) return SF_FORMAT_MS_ADPCM;
    if (tag == 0x11) return SF_FORMAT_IMA_ADPCM;
    return 0;
}

// The codings of WAV format tags as a line names them, whether the decoder reads them, and of
// those it reads at some sample sizes alone (named with their size) those sizes.
struct WaveCoding {
    unsigned tag;
    const char* name;
    bool read;
    unsigned sizes[4];
};
constexpr WaveCoding WAVE_CODINGS[] = {
    {0x0001, "integer", true, {8, 16, 24, 32}},
    {0x0003, "float", true, {32, 64}},
    {0x0006, "A-law", true, {}},
    {0x0007, "mu-law", true, {}},
    {0x0002, "MS ADPCM", true, {4}},
    {0x0011, "IMA ADPCM", true, {4}},
    {0x0031, "GSM 6.10", true, {}},
    {0x0014, "G.723 ADPCM", false, {}},
    {0x0020, "Yamaha ADPCM", false, {}},
    {0x0040, "G.721 ADPCM", false, {}},
    {0x0045, "G.726 ADPCM", false, {}},
    {0x0050, "MPEG layer 1 or 2", false, {}},
    {0x0055, "MPEG layer 3", true, {}},
    {0x028F, "G.722", false, {}},
    {0x2000, "AC-3", false, {}},
};

// "1 channel", "6 channels".
std::string channels_of(unsigned channels) {
    return std::to_string(channels) + (channels == 1 ? " channel" : " channels");
}

// The line that refuses a file whose sound the library does not take, in the engine's words:
// the form, the channels and the coding (`sound`), and whether the decoder lacks the coding or
// reads it but not this chunk.
std::string coding_refusal(const char* form, unsigned channels, const std::string& sound, bool read,
                           const char* unread = "format chunk") {
    const bool vowel = form[0] == 'A' || std::strncmp(form, "RF", 2) == 0;
    return std::string(vowel ? "an " : "a ") + form + " file of " + channels_of(channels) + " of " + sound +
           (read ? std::string(" whose ") + unread + " the decoder can't read"
                 : ", which the decoder does not read");
}

// Why the library would refuse the WAV format chunk `fmt` (as it reads it), in the engine's words.
std::string wave_refusal(const char* form, const std::vector<unsigned char>& fmt, bool big) {
    const unsigned channels = half(fmt.data() + 2, big);
    const uint32_t rate = word(fmt.data() + 4, big);
    if (rate == 0 || rate > 0x7FFFFFFF) return "the header gives no sample rate";
    if (channels == 0) return "the header gives no channels";
    const int extensible = extensible_tag(fmt, big);
    const unsigned tag = extensible >= 0 ? static_cast<unsigned>(extensible) : half(fmt.data(), big);
    const unsigned bits = half(fmt.data() + 14, big);
    const auto known = std::find_if(std::begin(WAVE_CODINGS), std::end(WAVE_CODINGS),
                                    [tag](const WaveCoding& c) { return c.tag == tag; });
    if (known == std::end(WAVE_CODINGS)) {
        char code[8];
        std::snprintf(code, sizeof code, "0x%04X", tag);
        return coding_refusal(form, channels, std::string("sound of format code ") + code, false);
    }
    const bool sized = known->sizes[0] != 0;
    const bool read =
        known->read && (!sized || std::count(std::begin(known->sizes), std::end(known->sizes), bits) > 0);
    const std::string name = sized ? std::to_string(bits) + "-bit " + known->name : known->name;
    return coding_refusal(form, channels, name + " sound", read);
}

// The AIFF-C compression types of other codings than integers, as a line names them; the
// decoder reads each of them.
constexpr std::pair<const char*, const char*> AIFC_CODINGS[] = {
    {"fl32", "32-bit float"}, {"FL32", "32-bit float"}, {"fl64", "64-bit float"}, {"FL64", "64-bit float"},
    {"ulaw", "mu-law"},       {"ULAW", "mu-law"},       {"alaw", "A-law"},        {"ALAW", "A-law"},
    {"ima4", "IMA ADPCM"},    {"GSM ", "GSM 6.10"},
};

// Why the library would refuse the AIFF COMM chunk `comm` (AIFF-C when `aifc`), in the
// engine's words.
std::string aiff_refusal(const char* form, const std::vector<unsigned char>& comm, bool aifc) {
    const unsigned channels = half(comm.data(), true);
    const unsigned bits = half(comm.data() + 6, true);
    if (channels == 0) return "the header gives no channels";
    const std::string integer = std::to_string(bits) + "-bit integer sound";
    const bool read = bits >= 1 && bits <= 32;
    if (!aifc || comm.size() < 22) return coding_refusal(form, channels, integer, read);
    const std::string type(comm.begin() + 18, comm.begin() + 22);
    for (const char* plain : {"NONE", "twos", "sowt", "raw ", "in24", "in32"}) {
        if (type == plain) return coding_refusal(form, channels, integer, read);
    }
    for (const auto& [id, name] : AIFC_CODINGS) {
        if (type == id) return coding_refusal(form, channels, std::string(name) + " sound", true);
    }
    return coding_refusal(form, channels, "sound compressed as \"" + type + "\"", false);
}

// The CAF format IDs of other codings than integers and floats, as a line names them, and
// whether the decoder reads them.
struct CafCoding {
    const char* id;
    const char* name;
    bool read;
};
constexpr CafCoding CAF_CODINGS[] = {
    {"ulaw", "mu-law", true},        {"alaw", "A-law", true},         {"alac", "ALAC", true},
    {"ima4", "IMA ADPCM", false},    {"aac ", "AAC", false},          {".mp1", "MPEG layer 1", false},
    {".mp2", "MPEG layer 2", false}, {".mp3", "MPEG layer 3", false}, {"opus", "Opus", false},
    {"flac", "FLAC", false},         {"agsm", "GSM 6.10", false},     {"MAC3", "MACE 3:1", false},
    {"MAC6", "MACE 6:1", false},     {"samr", "AMR", false},          {"ilbc", "iLBC", false},
};

// Why the library refused the CAF file whose "desc" chunk (its first) starts at `at`, in the
// engine's words.
std::string caf_refusal(Bytes& bytes, int64_t at) {
    unsigned char chunk[12 + 32];
    if (!bytes.get(at, chunk, sizeof chunk) || !is(chunk, "desc"))
        return "a CAF file whose header the decoder can't read";
    const unsigned char* desc = chunk + 12;
    const uint32_t flags = word(desc + 12, true);
    const uint32_t channels = word(desc + 24, true);
    const uint32_t bits = word(desc + 28, true);
    if (channels == 0) return "the header gives no channels";
    const std::string id(desc + 8, desc + 12);
    if (id == "lpcm") {
        const bool read =
            (flags & 1) ? bits == 32 || bits == 64 : bits == 8 || bits == 16 || bits == 24 || bits == 32;
        return coding_refusal("CAF", channels,
                              std::to_string(bits) + ((flags & 1) ? "-bit float" : "-bit integer") + " sound",
                              read, "header");
    }
    for (const CafCoding& c : CAF_CODINGS) {
        if (id == c.id)
            return coding_refusal("CAF", channels, std::string(c.name) + " sound", c.read, "header");
    }
    return coding_refusal("CAF", channels, "sound compressed as " + name_of(desc + 8), false);
}

// The AU encodings as a line names them, and whether the decoder reads them.
struct AuCoding {
    uint32_t code;
    const char* name;
    bool read;
};
constexpr AuCoding AU_CODINGS[] = {
    {1, "mu-law", true},
    {2, "8-bit integer", true},
    {3, "16-bit integer", true},
    {4, "24-bit integer", true},
    {5, "32-bit integer", true},
    {6, "32-bit float", true},
    {7, "64-bit float", true},
    {23, "G.721 ADPCM", true},
    {24, "G.722", false},
    {25, "3-bit G.723 ADPCM", true},
    {26, "5-bit G.723 ADPCM", true},
    {27, "A-law", true},
};

// Why the library refused the AU file whose 24-byte header is `head` (big-endian unless
// `little`), in the engine's words.
std::string au_refusal(const unsigned char* head, bool little) {
    const uint32_t code = word(head + 12, !little);
    const uint32_t channels = word(head + 20, !little);
    if (word(head + 16, !little) == 0) return "the header gives no sample rate";
    if (channels == 0) return "the header gives no channels";
    for (const AuCoding& c : AU_CODINGS) {
        if (code == c.code)
            return coding_refusal("AU", channels, std::string(c.name) + " sound", c.read, "header");
    }
    return coding_refusal("AU", channels, "sound of encoding " + std::to_string(code), false);
}

// The bytes of a block of the WAV format chunk `fmt`'s coding (as the library reads it) where
// it codes its sound in blocks (IMA and MS ADPCM, GSM 6.10), 0 where it does not.
int64_t wave_coding_block(const std::vector<unsigned char>& fmt, bool big) {
    const unsigned tag = half(fmt.data(), big);
    return tag == 0x02 || tag == 0x11 || tag == 0x31 ? half(fmt.data() + 12, big) : 0;
}

// The same of an AIFF-C COMM chunk: an IMA ADPCM packet of 34 bytes a channel, a GSM frame of 33.
int64_t aiff_coding_block(const std::vector<unsigned char>& comm, bool aifc) {
    if (!aifc || comm.size() < 22) return 0;
    if (std::memcmp(comm.data() + 18, "ima4", 4) == 0) return 34 * int64_t{half(comm.data(), true)};
    if (std::memcmp(comm.data() + 18, "GSM ", 4) == 0) return 33;
    return 0;
}

// The sound's bytes as whole blocks of `block` bytes (0: none): the library decodes a block
// that the file's end cuts short with the rest of the block before it, a made-up sound.
int64_t whole_blocks(int64_t sound, int64_t block) {
    return block > 0 ? sound - sound % block : sound;
}

// The header of a WAV frame around the format chunk `fmt` and `sound` bytes: RIFF (RIFX when
// `big`), RF64 with its ds64 chunk where the sizes pass 32 bits (RIFX has no such form: its
// sound is cut to what 32 bits hold).
std::vector<unsigned char> wave_header(const std::vector<unsigned char>& fmt, int64_t& sound, bool big) {
    const auto fmt_chunk = static_cast<int64_t>(8 + fmt.size() + (fmt.size() & 1));
    const int64_t block = half(fmt.data() + 12, big);
    std::vector<unsigned char> out;
    if (big) sound = clamp_to_32_bits(sound, 4 + fmt_chunk + 8, block);
    const int64_t riff = 4 + fmt_chunk + 8 + sound;
    if (riff <= int64_t{0xFFFFFFFF}) {
        put_id(out, big ? "RIFX" : "RIFF");
        put32(out, static_cast<uint64_t>(riff), big);
        put_id(out, "WAVE");
        put_chunk(out, "fmt ", fmt, big);
        put_id(out, "data");
        put32(out, static_cast<uint64_t>(sound), big);
        return out;
    }
    put_id(out, "RF64");
    put32(out, 0xFFFFFFFF, false);
    put_id(out, "WAVE");
    put_id(out, "ds64");
    put32(out, 28, false);
    put64(out, static_cast<uint64_t>(riff + 36));
    put64(out, static_cast<uint64_t>(sound));
    put64(out, static_cast<uint64_t>(block > 0 ? sound / block : 0));
    put32(out, 0, false);  // no table of other chunks' sizes
    put_chunk(out, "fmt ", fmt, false);
    put_id(out, "data");
    put32(out, 0xFFFFFFFF, false);
    return out;
}

// The WAV format chunk `fmt` (big-endian when `big`) in little-endian order: its fields of 16
// and 32 bits, and a coding's own bytes after them (samples a block, MS ADPCM's coefficients)
// as the 16-bit words they are.
std::vector<unsigned char> little_endian_format(std::vector<unsigned char> fmt, bool big) {
    if (!big) return fmt;
    for (size_t at = 0; at + 2 <= fmt.size();) {
        const size_t width = at == 4 || at == 8 ? 4 : 2;  // the rate and the bytes a second
        std::reverse(fmt.begin() + static_cast<long>(at), fmt.begin() + static_cast<long>(at + width));
        at += width;
    }
    return fmt;
}

void put_w64_id(std::vector<unsigned char>& out, const char* id) {
    put_id(out, id);
    out.insert(out.end(), W64_TAIL, W64_TAIL + sizeof W64_TAIL);
}

// The header of a W64 frame around the little-endian format chunk `fmt` and `sound` bytes.
std::vector<unsigned char> w64_header(const std::vector<unsigned char>& fmt, int64_t sound) {
    const auto fmt_chunk = static_cast<int64_t>((24 + fmt.size() + 7) / 8 * 8);
    std::vector<unsigned char> out(W64_RIFF, W64_RIFF + sizeof W64_RIFF);
    put64(out, static_cast<uint64_t>(40 + fmt_chunk + 24 + sound));
    put_w64_id(out, "wave");
    put_w64_id(out, "fmt ");
    put64(out, 24 + fmt.size());
    out.insert(out.end(), fmt.begin(), fmt.end());
    out.resize(static_cast<size_t>(40 + fmt_chunk), 0);
    put_w64_id(out, "data");
    put64(out, static_cast<uint64_t>(24 + sound));
    return out;
}

// The header of an AIFF (AIFF-C) frame around the COMM chunk `comm` and `sound` bytes from
// the SSND header's end: a sound past what 32 bits hold is cut to whole frames.
std::vector<unsigned char> aiff_header(const std::vector<unsigned char>& comm, int64_t& sound, bool aifc) {
    const auto comm_chunk = static_cast<int64_t>(8 + comm.size() + (comm.size() & 1));
    const int64_t block = int64_t{half(comm.data(), true)} * ((int64_t{half(comm.data() + 6, true)} + 7) / 8);
    const int64_t fver = aifc ? 12 : 0;
    sound = clamp_to_32_bits(sound, 4 + fver + comm_chunk + 16, block);
    std::vector<unsigned char> out;
    put_id(out, "FORM");
    put32(out, static_cast<uint64_t>(4 + fver + comm_chunk + 16 + sound), true);
    put_id(out, aifc ? "AIFC" : "AIFF");
    if (aifc) put_chunk(out, "FVER", {0xA2, 0x80, 0x51, 0x40}, true);
    put_chunk(out, "COMM", comm, true);
    put_id(out, "SSND");
    put32(out, static_cast<uint64_t>(8 + sound), true);
    put32(out, 0, true);  // the sound right after the header
    put32(out, 0, true);
    return out;
}

// Why the walk found no chunk of `name`.
std::string missing(const char* name) {
    return "its chunk list holds no \"" + std::string(name) + "\" chunk";
}
}  // namespace

int64_t audio_id3v2_end(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    Bytes bytes(fd, st.st_size);
    return after_id3v2(bytes);
}

AudioContainer audio_container_find(int fd) {
    AudioContainer found;
    struct stat st {};
    if (fstat(fd, &st) != 0) return found;
    Bytes bytes(fd, st.st_size);
    // A WAV or AIFF behind ID3v2 tags is read too, as libsndfile would read it.
    const int64_t base = after_id3v2(bytes);
    int64_t length = bytes.length();
    Form form = form_at(bytes, base, length);
    if (form.kind == Form::NONE) return found;
    found.kind = AudioContainer::REFUSED;
    found.form = form.name;
    std::string refused;
    if (form.kind == Form::W64) {
        unsigned char wave[16];
        if (!bytes.get(base + 24, wave, 16) || !w64_is(wave, "wave")) {
            found.reason = "a W64 file whose form is not \"wave\"";
            return found;
        }
        refused = walk_w64(bytes, form, base + 40, length);
    } else {
        refused = walk_chunks(bytes, form, base + 12, length);
    }
    if (refused.empty() && form.format_at < 0) refused = missing(format_name(form));
    if (refused.empty() && form.sound_at < 0) refused = missing(sound_name(form));
    std::vector<unsigned char> format(static_cast<size_t>(std::max<int64_t>(form.format_size, 0)));
    if (refused.empty() && !bytes.get(form.format_at, format.data(), format.size())) {
        refused = "its format chunk can't be read";
    }
    if (!refused.empty()) {
        found.reason = refused;
        return found;
    }
    found.kind = AudioContainer::WRAPPED;
    found.sound_at = form.sound_at;
    found.sound_bytes = std::max<int64_t>(form.sound_bytes, 0);
    if (form.kind == Form::AIFF) {
        found.sound_bytes = whole_blocks(found.sound_bytes, aiff_coding_block(format, form.aifc));
        found.head = aiff_header(format, found.sound_bytes, form.aifc);
        found.unread = aiff_refusal(form.name, format, form.aifc);
    } else {
        const std::vector<unsigned char> library = library_format(format, form.big);
        const int64_t block = wave_coding_block(library, form.big);
        found.sound_bytes = whole_blocks(found.sound_bytes, block);
        // The library takes a WAV's odd data size up to its pad byte, and then counts a coding
        // in blocks (GSM 6.10's are 65 bytes) a block more than it holds, and decodes a made-up
        // one: a W64 frame's size it takes as it stands.
        found.head = block > 0 && (found.sound_bytes & 1)
                         ? w64_header(little_endian_format(library, form.big), found.sound_bytes)
                         : wave_header(library, found.sound_bytes, form.big);
        found.subtype = wave_subtype(library, form.big);
        found.unread = wave_refusal(form.name, library, form.big);
    }
    return found;
}

std::string audio_library_refusal(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return "";
    Bytes bytes(fd, st.st_size);
    const int64_t at = after_id3v2(bytes);
    unsigned char head[24];
    if (!bytes.get(at, head, sizeof head)) return "";
    if (is(head, "caff")) return caf_refusal(bytes, at + 8);
    if (is(head, ".snd") || is(head, "dns.")) return au_refusal(head, is(head, "dns."));
    return "";
}

int audio_flac_sample_bits(int fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return 0;
    Bytes bytes(fd, st.st_size);
    const int64_t at = after_id3v2(bytes);
    // "fLaC", then the STREAMINFO block (its 4-byte header first), whose 13th and 14th bytes
    // hold the bits a sample, less one, across their boundary.
    unsigned char head[8 + 14];
    if (!bytes.get(at, head, sizeof head) || !is(head, "fLaC") || (head[4] & 0x7f) != 0) return 0;
    const unsigned char* info = head + 8;
    return (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
}
