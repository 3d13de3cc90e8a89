// The general image decoder (stb_image, compiled here once) and the engine's calls into it.
#include <sys/types.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include <zlib.h>

#include "core/log.h"
#include "data/picture.h"
#include "data/picture_local.h"
#include "platform/file_open.h"

// The decoder's blocks, noted while a load runs on this thread, so that a load left early
// (a read past the end of the data) frees what it had.
namespace {
thread_local std::vector<void*>* decoder_blocks = nullptr;

void* decoder_note(void* block) {
    if (block && decoder_blocks) decoder_blocks->push_back(block);
    return block;
}

void decoder_forget(void* block) {
    if (!block || !decoder_blocks) return;
    const auto found = std::find(decoder_blocks->begin(), decoder_blocks->end(), block);
    if (found != decoder_blocks->end()) decoder_blocks->erase(found);
}

void* decoder_malloc(size_t size) { return decoder_note(std::malloc(size)); }

void* decoder_realloc(void* block, size_t size) {
    decoder_forget(block);
    void* moved = std::realloc(block, size);
    decoder_note(moved ? moved : block);
    return moved;
}

void decoder_free(void* block) {
    decoder_forget(block);
    std::free(block);
}
}  // namespace

// Only the formats the engine routes here; JPEG goes through libjpeg.
#define STBI_MALLOC(size) decoder_malloc(size)
#define STBI_REALLOC(block, size) decoder_realloc(block, size)
#define STBI_FREE(block) decoder_free(block)
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_GIF
#define STBI_ONLY_PSD
#define STBI_ONLY_PIC
#define STBI_ONLY_HDR
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wimplicit-fallthrough"
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace {

// Sides from the header, checked before the decoder allocates anything.
bool size_acceptable(int width, int height, const char* name) {
    if (width <= 0 || height <= 0) {
        log_printf("Picture %s: %d x %d is not read", name, width, height);
        return false;
    }
    return picture_size_usable(width, height, name);
}

// What a walk over a PNG's chunks found. The decoder trusts a few things of a PNG that
// other programs do write, so the walk finds them first:
// - it grows its buffer to a chunk's declared length before reading the chunk, so a file of a
//   few hundred bytes could ask for gigabytes: every chunk must lie inside the data;
// - it keeps the palette in an array it never clears, so an index past the PLTE entries
//   reads stack bytes: the palette is widened with black entries, as libpng reads them;
// - it copies an IDAT of length 0 from a null buffer: such chunks are dropped;
// - it names an unknown critical chunk in one text shared by every thread: those are
//   refused here with a reason of our own;
// - its header scan stops before tRNS, so grey and RGB with a transparent colour would lose
//   their alpha: the walk notes the tRNS.
struct PngChunks {
    bool png = false;               // the data starts with the PNG signature
    bool fits = true;               // every chunk (data and CRC) lies inside the data ...
    bool cut_header = false;        // ... or the data ends before the first IDAT: the file was cut
    bool transparency = false;      // a tRNS chunk of a grey or RGB picture
    bool short_palette = false;     // a PLTE of 1 to 255 entries that a tRNS does not outrun
    bool empty_data = false;        // an IDAT chunk of length 0
    bool no_end = false;            // the chunks end with the data, no IEND among them
    bool unknown = false;           // a critical chunk the decoder does not know ...
    char unknown_type[4] = {};      // ... of this type (any four bytes)
    int colour_type = -1;           // from IHDR
};

constexpr uint8_t PNG_SIGNATURE[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr size_t PNG_PALETTE_ENTRIES = 256;

uint32_t be32(const uint8_t* p) { return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3]; }

bool chunk_is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }

// The critical chunks the decoder reads (CgBI is the iPhone variant's marker).
bool critical_known(const uint8_t* type) {
    for (const char* name : {"IHDR", "PLTE", "IDAT", "IEND", "CgBI"})
        if (chunk_is(type, name)) return true;
    return (type[0] & 0x20) != 0;  // ancillary: skipped
}

// Walks the chunks through `read(pos, out, count)`, which fills `out` with `count` bytes at
// `pos` of a PNG of `size` bytes. With `header_only` the walk stops at the first IDAT, as far
// as the decoder's information call reads.
template <typename Read>
PngChunks png_walk(Read read, uint64_t size, bool header_only) {
    PngChunks walk;
    uint8_t head[8];
    if (size < sizeof head || !read(0, head, sizeof head) || std::memcmp(head, PNG_SIGNATURE, sizeof head) != 0)
        return walk;
    walk.png = true;
    uint32_t palette_entries = 0, transparency_length = 0;
    uint64_t pos = sizeof head;
    bool ended = false, data_seen = false;
    while (size - pos >= 8 && read(pos, head, 8)) {
        const uint32_t length = be32(head);
        const uint8_t* type = head + 4;
        const uint64_t room = size - pos - 8;  // bytes after the length and type words
        if (length > room || room - length < 4) {
            walk.fits = false;
            walk.cut_header = !data_seen && !chunk_is(type, "IDAT");
            break;
        }
        if (!critical_known(type)) {
            walk.unknown = true;
            std::memcpy(walk.unknown_type, type, 4);
            break;
        }
        uint8_t body[13];
        if (chunk_is(type, "IHDR") && length == 13 && read(pos + 8, body, 13)) walk.colour_type = body[9];
        if (chunk_is(type, "PLTE") && length % 3 == 0) palette_entries = length / 3;
        if (chunk_is(type, "tRNS")) {
            transparency_length = length;
            walk.transparency = walk.colour_type == 0 || walk.colour_type == 2;
        }
        if (chunk_is(type, "IDAT")) {
            data_seen = true;
            if (header_only) break;
            if (length == 0) walk.empty_data = true;
        }
        if (chunk_is(type, "IEND")) {
            ended = true;
            break;
        }
        pos += 12 + uint64_t{length};
    }
    walk.no_end = !ended && !header_only && walk.fits && !walk.unknown && pos == size && data_seen;
    // Chunks that stop before any IDAT, without an IEND: the file was cut inside its header.
    if (!ended && !header_only && walk.fits && !walk.unknown && !data_seen) walk.cut_header = true;
    // A tRNS longer than the palette stays refused by the decoder, as before the widening.
    walk.short_palette = palette_entries > 0 && palette_entries < PNG_PALETTE_ENTRIES &&
                         transparency_length <= palette_entries;
    return walk;
}

PngChunks png_walk_memory(const uint8_t* data, size_t size) {
    const auto read = [&](uint64_t pos, uint8_t* out, size_t count) {
        std::memcpy(out, data + pos, count);
        return true;
    };
    return png_walk(read, size, false);
}

void put_be32(std::vector<uint8_t>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

// A copy of a PNG whose chunks all fit, with every palette widened to 256 entries (the new
// ones black), the IDAT chunks of length 0 left out and a missing IEND added (other readers
// take the picture without it).
std::vector<uint8_t> png_mended(const uint8_t* data, size_t size, bool add_end) {
    std::vector<uint8_t> out(data, data + sizeof PNG_SIGNATURE);
    out.reserve(size + 3 * PNG_PALETTE_ENTRIES);
    size_t pos = sizeof PNG_SIGNATURE;
    while (size - pos >= 12) {
        const uint32_t length = be32(data + pos);
        const uint8_t* type = data + pos + 4;
        const size_t chunk = 12 + size_t{length};
        if (chunk > size - pos) break;  // the walk refuses this; kept safe on its own
        if (chunk_is(type, "PLTE") && length % 3 == 0 && length > 0 && length < 3 * PNG_PALETTE_ENTRIES) {
            const size_t start = out.size();
            put_be32(out, 3 * PNG_PALETTE_ENTRIES);
            out.insert(out.end(), type, type + 4 + length);
            out.resize(out.size() + 3 * PNG_PALETTE_ENTRIES - length, 0);
            put_be32(out, uint32_t(crc32(0, out.data() + start + 4, uInt(out.size() - start - 4))));
        } else if (!(chunk_is(type, "IDAT") && length == 0)) {
            out.insert(out.end(), data + pos, data + pos + chunk);
        }
        pos += chunk;
        if (chunk_is(type, "IEND")) break;
    }
    out.insert(out.end(), data + pos, data + size);  // whatever follows, as it was
    if (add_end) {
        const uint8_t end[12] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
        out.insert(out.end(), end, end + sizeof end);
    }
    return out;
}

// The four bytes of a chunk type, non-printable ones escaped.
std::string chunk_name(const char* type) { return log_printable(std::string_view(type, 4)); }

// The decoder's reason for its last failure on this thread (its reason text is per thread);
// some of its paths fail without one.
const char* decoder_reason() {
    const char* reason = stbi_failure_reason();
    return reason && *reason ? reason : "the decoder gives no reason";
}

// Clears the calling thread's reason before a call, so that an old one is never reported.
void decoder_reason_clear() { stbi__g_failure_reason = nullptr; }

// The channel count of the decoded picture, which the information call reports short for
// grey and RGB pictures with a transparent colour: those gain an alpha channel.
int channels_after_transparency(int channels, const PngChunks& walk) {
    return walk.transparency && (channels == 1 || channels == 3) ? channels + 1 : channels;
}

// The channels asked of the decoder: grey stays one byte a pixel; two (grey and alpha) and
// three become four, since the engine's pictures hold one or four bytes a pixel.
int channels_for(int channels) { return channels == 1 ? 1 : 4; }

// Kind and alpha flag of a picture whose file holds `channels`: every colour picture comes with
// a fourth byte that holds its alpha (255 where the file has none), so the flag is 2 for each,
// the same from the header call as from the load.
void set_kind(Picture& picture, int channels) {
    picture.kind = channels_for(channels) == 1 ? PICTURE_GREY : PICTURE_COLOR;
    picture.alpha_flag = picture.kind == PICTURE_COLOR ? 2 : 0;
}

// Takes the decoder's pixels (of a file of `channels`) into the record; colour pictures turn
// from red-first to blue-first.
void adopt(uint8_t* pixels, int width, int height, int channels, Picture& picture) {
    set_kind(picture, channels);
    picture.width = width;
    picture.height = height;
    picture.pixels = pixels;
    if (picture.kind != PICTURE_COLOR) return;
    const size_t count = size_t(width) * size_t(height);
    for (size_t i = 0; i < count; ++i) {
        const uint8_t red = pixels[4 * i];
        pixels[4 * i] = pixels[4 * i + 2];
        pixels[4 * i + 2] = red;
    }
}

enum class Format { none, png, bmp, gif, psd, pic, hdr };

// The refusal of a file whose header (or data) the decoder would read past its end.
constexpr const char* ENDS_EARLY = "the file ends early";
constexpr const char* BMP_INSIDE_HEADER = "its pixels would start inside its BMP header";

// The data as the decoder reads it, through its read callbacks: bytes in memory, or an open
// file from `start` (a header probe). It would take bytes past the end as zeros, and some of
// its loops never end on them (an HDR run of length 0): a read or skip past the end leaves the
// call, unless the format reads them as zeros on purpose (GIF, as the engine's own codec does),
// where it is only noted.
struct CallbackData {
    const uint8_t* data;  // null: read `file`
    size_t size;
    bool zeros_past_end = false;
    std::FILE* file = nullptr;
    off_t start = 0;
    size_t pos = 0;
    bool past_end = false;
};

struct PastEnd {};

// The decoder fills its buffer with reads of this size, where a short read is only the end
// coming; any other read is for bytes it needs.
constexpr int DECODER_BUFFER = int(sizeof(stbi__context::buffer_start));

void note_past_end(CallbackData& d) {
    d.past_end = true;
    if (!d.zeros_past_end) throw PastEnd{};
}

int callback_read(void* user, char* out, int count) {
    auto* d = static_cast<CallbackData*>(user);
    const size_t left = d->size - d->pos;
    size_t n = std::min(left, size_t(std::max(count, 0)));
    if (count > 0 && (left == 0 || (n < size_t(count) && count != DECODER_BUFFER))) note_past_end(*d);
    if (d->data) {
        std::memcpy(out, d->data + d->pos, n);
    } else if (n > 0) {
        const bool placed = fseeko(d->file, d->start + off_t(d->pos), SEEK_SET) == 0;
        n = placed ? std::fread(out, 1, n, d->file) : 0;
        if (n == 0) note_past_end(*d);  // the file grew shorter while read
    }
    d->pos += n;
    return int(n);
}

void callback_skip(void* user, int count) {
    auto* d = static_cast<CallbackData*>(user);
    if (count <= 0) return;
    if (size_t(count) > d->size - d->pos) {
        d->pos = d->size;
        note_past_end(*d);
        return;
    }
    d->pos += size_t(count);
}

int callback_eof(void* user) {
    const auto* d = static_cast<const CallbackData*>(user);
    return d->pos >= d->size;
}

constexpr stbi_io_callbacks CALLBACKS{callback_read, callback_skip, callback_eof};

// A decoder context over `d` from its first byte.
void start_reading(stbi__context& s, CallbackData& d) {
    d.pos = 0;
    d.past_end = false;
    stbi__start_callbacks(&s, const_cast<stbi_io_callbacks*>(&CALLBACKS), &d);
}

// Notes the decoder's blocks while it exists; frees those still held at its end but the one
// kept.
class DecoderBlocks {
public:
    DecoderBlocks() { decoder_blocks = &blocks_; }
    ~DecoderBlocks() {
        decoder_blocks = nullptr;
        for (void* block : blocks_) std::free(block);
    }
    DecoderBlocks(const DecoderBlocks&) = delete;
    DecoderBlocks& operator=(const DecoderBlocks&) = delete;
    void keep(void* block) { decoder_forget(block); }

private:
    std::vector<void*> blocks_;
};

// `count` bytes of the data at `pos`; false where it holds fewer.
bool source_bytes(const CallbackData& d, size_t pos, uint8_t* out, size_t count) {
    if (pos > d.size || count > d.size - pos) return false;
    if (d.data) {
        std::memcpy(out, d.data + pos, count);
        return true;
    }
    return fseeko(d.file, d.start + off_t(pos), SEEK_SET) == 0 && std::fread(out, 1, count, d.file) == count;
}

// How an HDR's pixels are laid out, from its text header: its lines, an empty line, then the
// sides' line, "-Y height +X width" for rows from the top, each from the left. "+Y" stores the
// rows from the bottom, "-X" each row from the right; an X first stores columns.
struct HdrLayout {
    bool complete = false;  // the sides' line ends before the data does
    bool rgbe = false;      // a "FORMAT=32-bit_rle_rgbe" line: the decoder's one format
    bool read = false;      // the sides' line holds two axes and their sizes
    bool columns = false;   // X first: column by column
    bool bottom_up = false, right_to_left = false;
    size_t line = 0;        // where the sides' line starts
    int width = 0, height = 0;
    // Rows that the decoder reads only top-down and left to right, which a mended sides' line
    // and a turn of the decoded picture give.
    bool turned() const { return read && !columns && (bottom_up || right_to_left); }
};

// One axis of a sides' line at `text`: its sign, its letter and its size, then the blanks after.
bool hdr_axis(const char*& text, char& sign, char& axis, int& length) {
    if ((text[0] != '+' && text[0] != '-') || (text[1] != 'X' && text[1] != 'Y') || text[2] != ' ') return false;
    sign = text[0];
    axis = text[1];
    char* end = nullptr;
    const long value = std::strtol(text + 3, &end, 10);
    if (end == text + 3 || value <= 0 || value > INT_MAX) return false;
    length = int(value);
    text = end;
    while (*text == ' ') ++text;
    return true;
}

// The decoder's header read takes the end as a line's end, so a cut header would read as one of
// other sides, or fail with no reason: the layout is complete only where the sides' line ends.
HdrLayout hdr_layout(const CallbackData& d) {
    HdrLayout layout;
    bool empty_line = false;
    std::string current;
    size_t line_start = 0;
    uint8_t previous = 0, block[4096];
    for (size_t pos = 0; pos < d.size && !layout.complete; pos += sizeof block) {
        const size_t n = std::min(sizeof block, d.size - pos);
        if (!source_bytes(d, pos, block, n)) return layout;
        for (size_t i = 0; i < n; previous = block[i++]) {
            if (block[i] != '\n') {
                if (current.size() < 80) current += char(block[i]);
                continue;
            }
            if (empty_line) {  // the end of the sides' line
                layout.complete = true;
                layout.line = line_start;
                break;
            }
            empty_line = previous == '\n';
            layout.rgbe = layout.rgbe || current == "FORMAT=32-bit_rle_rgbe";
            current.clear();
            line_start = pos + i + 1;
        }
    }
    if (!layout.complete) return layout;
    const char* text = current.c_str();
    char sign[2], axis[2];
    int length[2];
    layout.read = hdr_axis(text, sign[0], axis[0], length[0]) && hdr_axis(text, sign[1], axis[1], length[1]) &&
                  axis[0] != axis[1] && *text == '\0';
    if (!layout.read) return layout;
    layout.columns = axis[0] == 'X';
    const int y = layout.columns ? 1 : 0, x = 1 - y;
    layout.bottom_up = sign[y] == '+';
    layout.right_to_left = sign[x] == '-';
    layout.height = length[y];
    layout.width = length[x];
    return layout;
}

// A copy of an HDR whose sides' line says "-Y" and "+X", as the decoder reads it; the rows are
// turned after the decode.
std::vector<uint8_t> hdr_mended(const uint8_t* data, size_t size, const HdrLayout& layout) {
    std::vector<uint8_t> out(data, data + size);
    out[layout.line] = '-';
    const uint8_t* x = static_cast<const uint8_t*>(std::memchr(data + layout.line, 'X', size - layout.line));
    if (x) out[size_t(x - data) - 1] = '+';
    return out;
}

// The rows of a decoded picture of 4 bytes a pixel put the way the file's layout says.
void hdr_turn(Picture& picture, const HdrLayout& layout) {
    const size_t row = 4 * size_t(picture.width), height = size_t(picture.height);
    uint8_t* pixels = picture.pixels;
    if (layout.bottom_up)
        for (size_t y = 0; y < height / 2; ++y)
            std::swap_ranges(pixels + y * row, pixels + (y + 1) * row, pixels + (height - 1 - y) * row);
    if (layout.right_to_left)
        for (size_t y = 0; y < height; ++y) {
            uint8_t* line = pixels + y * row;
            for (size_t l = 0, r = row - 4; l < r; l += 4, r -= 4) std::swap_ranges(line + l, line + l + 4, line + r);
        }
}

// The decoder's own tests of its formats, in the order its load tries them.
constexpr struct {
    Format format;
    int (*test)(stbi__context*);
} FORMAT_TESTS[] = {
    {Format::png, stbi__png_test}, {Format::bmp, stbi__bmp_test}, {Format::gif, stbi__gif_test},
    {Format::psd, stbi__psd_test}, {Format::pic, stbi__pic_test}, {Format::hdr, stbi__hdr_test},
};

// What the information call found: sides and channels, or the reason it failed.
struct Probe {
    Format format = Format::none;
    bool ok = false;
    int width = 0, height = 0, channels = 0;
    std::string reason;
};

// The information call of the one format the data is. The decoder's own information call
// tries every format and reports the last one's "unknown image type", which loses the reason
// of the format that failed; a failing PSD names none there, its load does (from the same
// header checks, before it allocates). A header that runs past the end of the data is refused
// as such, not with what the decoder made of the zeros it would read there.
Probe probe(const CallbackData& source) {
    Probe p;
    DecoderBlocks blocks;  // the GIF information call allocates, and a call left at the end frees nothing
    // Each test on a context of its own: the decoder's rewind between them only holds within its
    // first buffer. The tests stop at the first byte that is not their signature, so one that
    // read past the end found a signature cut short.
    bool cut = false;
    for (const auto& t : FORMAT_TESTS) {
        CallbackData d = source;
        d.zeros_past_end = true;
        stbi__context s;
        start_reading(s, d);
        const bool found = t.test(&s) != 0;
        cut = cut || d.past_end;
        if (found) {
            p.format = t.format;
            break;
        }
    }
    if (p.format == Format::none) {
        uint8_t head[PICTURE_KIND_BYTES];
        const size_t n = std::min(source.size, sizeof head);
        const char* kind = source_bytes(source, 0, head, n) ? picture_bytes_kind(head, n) : nullptr;
        p.reason = cut    ? ENDS_EARLY
                   : kind ? std::string("the bytes are ") + kind + ", not a PNG, BMP, GIF, PSD, PIC or HDR"
                          : "the bytes are no PNG, BMP, GIF, PSD, PIC or HDR picture";
        return p;
    }
    if (p.format == Format::hdr) {
        const HdrLayout layout = hdr_layout(source);
        if (!layout.complete || !layout.rgbe || !layout.read || layout.columns) {
            p.reason = !layout.complete ? ENDS_EARLY
                       : !layout.rgbe   ? "a Radiance picture of another format than 32-bit_rle_rgbe is not read"
                       : !layout.read   ? "a Radiance picture whose size line names no height and width is not read"
                                        : "a Radiance picture stored column by column is not read";
            return p;
        }
        if (layout.turned()) {  // the decoder's information call reads only "-Y" and "+X"
            p.ok = true;
            p.width = layout.width;
            p.height = layout.height;
            p.channels = 3;
            return p;
        }
    }
    CallbackData d = source;
    d.zeros_past_end = false;
    stbi__context s;
    int* w = &p.width;
    int* h = &p.height;
    int* c = &p.channels;
    decoder_reason_clear();
    try {
        start_reading(s, d);
        switch (p.format) {
            case Format::png: p.ok = stbi__png_info(&s, w, h, c); break;
            case Format::bmp: p.ok = stbi__bmp_info(&s, w, h, c); break;
            case Format::gif: p.ok = stbi__gif_info(&s, w, h, c); break;
            case Format::psd: p.ok = stbi__psd_info(&s, w, h, c); break;
            case Format::pic: p.ok = stbi__pic_info(&s, w, h, c); break;
            case Format::hdr: p.ok = stbi__hdr_info(&s, w, h, c); break;
            case Format::none: break;
        }
        if (!p.ok && p.format == Format::psd && !stbi_failure_reason()) {
            start_reading(s, d);
            stbi__result_info ri{};
            int x = 0, y = 0, n = 0;
            STBI_FREE(stbi__psd_load(&s, &x, &y, &n, 4, &ri, 8));
        }
    } catch (const PastEnd&) {
        p.ok = false;
        p.reason = ENDS_EARLY;
        return p;
    }
    // A BMP stored top-down says so with a negative height; the load reads it the right way up.
    if (p.ok && p.format == Format::bmp && p.height < 0 && p.height != INT_MIN) p.height = -p.height;
    if (!p.ok) p.reason = decoder_reason();
    return p;
}

// The decoder's load of one known format with `wanted` channels, eight bits each.
uint8_t* format_load(stbi__context* s, Format format, int* w, int* h, int* c, int wanted) {
    stbi__result_info ri{};
    ri.bits_per_channel = 8;
    ri.channel_order = STBI_ORDER_RGB;
    void* result = nullptr;
    switch (format) {
        case Format::png: result = stbi__png_load(s, w, h, c, wanted, &ri); break;
        case Format::bmp: result = stbi__bmp_load(s, w, h, c, wanted, &ri); break;
        case Format::gif: result = stbi__gif_load(s, w, h, c, wanted, &ri); break;
        case Format::psd: result = stbi__psd_load(s, w, h, c, wanted, &ri, 8); break;
        case Format::pic: result = stbi__pic_load(s, w, h, c, wanted, &ri); break;
        case Format::hdr: {
            float* linear = stbi__hdr_load(s, w, h, c, wanted, &ri);  // the sides are known after it
            result = stbi__hdr_to_ldr(linear, *w, *h, wanted);
            break;
        }
        case Format::none: break;
    }
    if (result && ri.bits_per_channel == 16) result = stbi__convert_16_to_8(static_cast<stbi__uint16*>(result), *w, *h, wanted);
    return static_cast<uint8_t*>(result);
}

// PSD pictures: the decoder reads the composite (the flattened picture stored after the
// layers) of an RGB file and undoes a white matte on every file with alpha, with out-of-range
// results cast to bytes. Photoshop does matte its composite; other writers (ImageMagick) do
// not. So RGB files of 8 or 16 bits are read here, the rest go to the decoder for its refusal.
class PsdReader {
public:
    PsdReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}

    bool past_end() const { return past_end_; }

    uint32_t u8() {
        if (pos_ >= size_) {
            past_end_ = true;
            return 0;
        }
        return data_[pos_++];
    }
    uint32_t u16() { return u8() << 8 | u8(); }
    uint32_t u32() { return u16() << 16 | u16(); }
    // A block of `count` bytes here, or null (noted) when the data holds fewer.
    const uint8_t* take(size_t count) {
        if (count > size_ - pos_) {
            past_end_ = true;
            pos_ = size_;
            return nullptr;
        }
        pos_ += count;
        return data_ + pos_ - count;
    }
    size_t pos() const { return pos_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t pos_ = 0;
    bool past_end_ = false;
};

struct PsdHeader {
    bool ours = false;  // an RGB picture of 8 or 16 bits this reader takes
    bool psd = false;   // a PSD's signature and version (not the large-document form)
    bool cut = false;   // the data ends inside the header
    uint32_t channels = 0, width = 0, height = 0, depth = 0, mode = 0;
};

PsdHeader psd_header(PsdReader& in) {
    PsdHeader h;
    const uint32_t signature = in.u32(), version = in.u16();
    in.take(6);
    h.channels = in.u16();
    h.height = in.u32();
    h.width = in.u32();
    h.depth = in.u16();
    h.mode = in.u16();
    h.cut = in.past_end();
    h.psd = !h.cut && signature == 0x38425053 && version == 1;
    h.ours = h.psd && h.mode == 3 && (h.depth == 8 || h.depth == 16) && h.channels >= 1 && h.channels <= 16;
    return h;
}

// What a PSD of a colour mode or depth not read is, in the words of the program that wrote it.
std::string psd_refusal(const PsdHeader& h) {
    static const char* const modes[] = {"a bitmap (one bit a pixel) PSD", "a greyscale PSD", "an indexed-colour PSD",
                                        nullptr, "a CMYK PSD", nullptr, nullptr, "a multichannel PSD",
                                        "a duotone PSD", "a Lab colour PSD"};
    char text[80];
    if (h.mode != 3 && h.mode < std::size(modes) && modes[h.mode])
        std::snprintf(text, sizeof text, "%s is not read", modes[h.mode]);
    else if (h.mode != 3)
        std::snprintf(text, sizeof text, "a PSD of colour mode %u is not read", h.mode);
    else
        std::snprintf(text, sizeof text, "a PSD of %u bits a channel is not read", h.depth);
    return text;
}

// How the composite's colours relate to its alpha.
enum class PsdMatte { none, white, unknown };

// Photoshop marks its files with a version-information resource (1057); the composite of
// such a file is matted against white. A file whose resources walk cleanly without it is taken
// as written; one whose resources do not walk is matted as the decoder assumes.
PsdMatte psd_matte(const uint8_t* block, size_t size) {
    PsdReader in(block, size);
    while (in.pos() < size) {
        in.take(4);  // "8BIM" (or another signature)
        const uint32_t id = in.u16();
        const uint32_t name = in.u8();
        in.take(name + (name % 2 == 0 ? 1 : 0));  // the name, padded to an even length with its count
        const uint32_t length = in.u32();
        in.take(size_t{length} + length % 2);  // padded to even; 0xFFFFFFFF must not wrap to 0
        if (in.past_end()) return PsdMatte::unknown;
        if (id == 1057) return PsdMatte::white;
    }
    return PsdMatte::none;
}

// Undoes a white matte, c = c' * a + 255 * (1 - a), saturating where the stored colour could
// not have come from one.
uint8_t unmatte(uint8_t colour, uint8_t alpha) {
    const float a = float(alpha) / 255.0f;
    const float value = float(colour) / a + 255.0f * (1.0f - 1.0f / a);
    return value <= 0.0f ? 0 : value >= 255.0f ? 255 : uint8_t(value);
}

// PackBits rows: `count` stored bytes into `width` bytes; false when they do not make exactly
// one row.
bool unpack_row(const uint8_t* in, size_t count, uint8_t* out, size_t width) {
    size_t i = 0, o = 0;
    while (i < count) {
        const int n = int8_t(in[i++]);
        if (n >= 0) {
            const size_t run = size_t(n) + 1;
            if (run > count - i || run > width - o) return false;
            std::memcpy(out + o, in + i, run);
            i += run;
            o += run;
        } else if (n != -128) {
            const size_t run = size_t(1 - n);
            if (i >= count || run > width - o) return false;
            std::memset(out + o, in[i++], run);
            o += run;
        }
    }
    return o == width;
}

// Reads an RGB PSD's composite into `picture` (blue first, alpha fourth). 1: read; 0: not an
// RGB PSD of 8 or 16 bits (the decoder's to read or refuse); -1: refused, logged.
int psd_read(const uint8_t* data, size_t size, Picture& picture, const char* name) {
    PsdReader in(data, size);
    const PsdHeader h = psd_header(in);
    if (h.cut) {
        log_printf("Picture %s: %s", name, ENDS_EARLY);
        return -1;
    }
    if (h.psd && (h.mode != 3 || (h.depth != 8 && h.depth != 16))) {
        log_printf("Picture %s: %s", name, psd_refusal(h).c_str());
        return -1;
    }
    if (!h.ours) return 0;
    if (!size_acceptable(int(std::min<uint32_t>(h.width, INT_MAX)), int(std::min<uint32_t>(h.height, INT_MAX)), name))
        return -1;
    in.take(in.u32());  // colour mode data
    const uint32_t resources_size = in.u32();
    const uint8_t* resources = in.take(resources_size);
    in.take(in.u32());  // layers and masks
    const uint32_t compression = in.u16();
    if (in.past_end()) {
        log_printf("Picture %s: the file ends early", name);
        return -1;
    }
    if (compression > 1) {
        log_printf("Picture %s: bad compression", name);
        return -1;
    }
    if (compression == 1 && h.depth == 16) {
        log_printf("Picture %s: 16-bit PSD with run-length data is not read", name);
        return -1;
    }
    const PsdMatte matte = resources ? psd_matte(resources, resources_size) : PsdMatte::unknown;
    const size_t width = h.width, height = h.height, pixels = width * height;
    const size_t sample = h.depth / 8;
    const uint32_t planes = std::min<uint32_t>(h.channels, 4);
    // The stored bytes the planes need must be there before the picture's block is taken, so
    // that a few bytes claiming a large picture take no memory.
    std::vector<uint16_t> counts;
    size_t needed = size_t(planes) * pixels * sample;
    if (compression == 1) {
        if (size - in.pos() < 2 * size_t(h.channels) * height) {
            log_printf("Picture %s: the file ends early", name);
            return -1;
        }
        counts.resize(size_t(h.channels) * height);
        for (uint16_t& count : counts) count = uint16_t(in.u16());
        needed = 0;
        for (size_t i = 0; i < size_t(planes) * height; ++i) needed += counts[i];
    }
    if (needed > size - in.pos()) {
        log_printf("Picture %s: the file ends early", name);
        return -1;
    }
    uint8_t* out = static_cast<uint8_t*>(std::malloc(pixels * 4));
    if (!out) {
        log_printf("Picture %s: out of memory", name);
        return -1;
    }
    std::vector<uint8_t> row(width * sample);
    bool ok = !in.past_end();
    // Planes in file order red, green, blue, alpha; stored blue first.
    const int slot[4] = {2, 1, 0, 3};
    for (uint32_t plane = 0; plane < planes && ok; ++plane) {
        for (size_t y = 0; y < height && ok; ++y) {
            const uint8_t* src = nullptr;
            if (compression == 1) {
                const size_t count = counts[plane * height + y];
                const uint8_t* packed = in.take(count);
                ok = packed && unpack_row(packed, count, row.data(), width);
                src = row.data();
            } else {
                src = in.take(width * sample);
                ok = src != nullptr;
            }
            if (!ok) break;
            uint8_t* d = out + y * width * 4 + slot[plane];
            for (size_t x = 0; x < width; ++x) d[4 * x] = src[x * sample];  // 16 bits: the high byte
        }
    }
    if (!ok) {
        std::free(out);
        log_printf(in.past_end() ? "Picture %s: the file ends early" : "Picture %s: bad RLE data", name);
        return -1;
    }
    // Channels the file lacks: colour 0, alpha opaque.
    for (uint32_t plane = planes; plane < 4; ++plane)
        for (size_t i = 0; i < pixels; ++i) out[4 * i + slot[plane]] = plane == 3 ? 255 : 0;
    if (h.channels >= 4 && matte != PsdMatte::none)
        for (size_t i = 0; i < pixels; ++i) {
            uint8_t* p = out + 4 * i;
            if (p[3] == 0 || p[3] == 255) continue;
            for (int c = 0; c < 3; ++c) p[c] = unmatte(p[c], p[3]);
        }
    set_kind(picture, h.channels >= 4 ? 4 : 3);
    picture.width = int32_t(width);
    picture.height = int32_t(height);
    picture.pixels = out;
    return 1;
}

// Opens `path`, positioned `offset` bytes before its end when offset is nonzero.
std::FILE* open_at(const char* path, int32_t offset) {
    std::FILE* file = file_read_stream(picture_disk_path(path ? path : "").c_str());
    if (file && offset != 0 && fseeko(file, -static_cast<off_t>(offset), SEEK_END) != 0) {
        std::fclose(file);
        return nullptr;
    }
    return file;
}

// The rest of an open file, at most INT_MAX bytes.
std::vector<uint8_t> read_rest(std::FILE* file) {
    std::vector<uint8_t> data;
    uint8_t block[65536];
    size_t got;
    while ((got = std::fread(block, 1, sizeof block, file)) > 0) {
        if (data.size() + got > static_cast<size_t>(INT_MAX)) break;
        data.insert(data.end(), block, block + got);
    }
    return data;
}

bool is_psd(const uint8_t* data, size_t size) { return size >= 4 && std::memcmp(data, "8BPS", 4) == 0; }

// The signatures the decoder's HDR test takes.
bool is_hdr(const uint8_t* data, size_t size) {
    const auto starts = [&](std::string_view s) { return size >= s.size() && std::memcmp(data, s.data(), s.size()) == 0; };
    return starts("#?RADIANCE\n") || starts("#?RGBE\n");
}

}  // namespace

int stb_picture_decode(const uint8_t* data, size_t size, Picture& picture, const char* name) {
    if (!name) name = "";
    if (!data || size == 0 || size > static_cast<size_t>(INT_MAX)) {
        log_printf("Picture %s: no picture data", name);
        return -1;
    }
    if (is_psd(data, size)) {
        const int read = psd_read(data, size, picture, name);
        if (read != 0) return read > 0 ? 0 : -1;
    }
    const PngChunks walk = png_walk_memory(data, size);
    if (!walk.fits || walk.cut_header) {
        log_printf(walk.cut_header ? "Picture %s: the file ends early" : "Picture %s: a PNG chunk runs past the end of the data",
                   name);
        return -1;
    }
    if (walk.unknown) {
        log_printf("Picture %s: PNG chunk %s not known", name, chunk_name(walk.unknown_type).c_str());
        return -1;
    }
    std::vector<uint8_t> mended;
    if (walk.short_palette || walk.empty_data || walk.no_end) mended = png_mended(data, size, walk.no_end);
    std::string refusal;
    switch (bmp_mended(data, size, mended, refusal)) {
        case BmpMend::as_is: break;
        case BmpMend::mended: break;
        case BmpMend::short_file: log_printf("Picture %s: %s", name, ENDS_EARLY); return -1;
        case BmpMend::bad_offset: log_printf("Picture %s: %s", name, BMP_INSIDE_HEADER); return -1;
        case BmpMend::refused: log_printf("Picture %s: %s", name, refusal.c_str()); return -1;
    }
    const HdrLayout hdr = is_hdr(data, size) ? hdr_layout(CallbackData{data, size}) : HdrLayout{};
    if (hdr.complete && hdr.turned()) {
        mended = hdr_mended(data, size, hdr);
        data = mended.data();
        size = mended.size();
    }
    if (!mended.empty()) {
        if (mended.size() > static_cast<size_t>(INT_MAX)) {
            log_printf("Picture %s: no picture data", name);
            return -1;
        }
        data = mended.data();
        size = mended.size();
    }
    const Probe info = probe(CallbackData{data, size});
    if (!info.ok) {
        log_printf("Picture %s: %s", name, info.reason.c_str());
        return -1;
    }
    if (!size_acceptable(info.width, info.height, name)) return -1;
    const int file_channels = channels_after_transparency(info.channels, walk);
    const int wanted = channels_for(file_channels);
    CallbackData source{data, size, info.format == Format::gif};
    stbi__context s;
    int width = 0, height = 0, channels = 0;
    decoder_reason_clear();
    uint8_t* pixels = nullptr;
    {
        DecoderBlocks blocks;
        try {
            start_reading(s, source);
            pixels = format_load(&s, info.format, &width, &height, &channels, wanted);
        } catch (const PastEnd&) {
            log_printf("Picture %s: %s", name, ENDS_EARLY);
            return -1;
        }
        blocks.keep(pixels);
    }
    if (source.past_end && pixels) log_printf("GIF %s: the file ends early; the rest reads as zeros", log_printable(name).c_str());
    if (!pixels) {
        log_printf("Picture %s: %s", name, decoder_reason());
        return -1;
    }
    adopt(pixels, width, height, file_channels, picture);
    if (hdr.complete && hdr.turned() && info.format == Format::hdr) hdr_turn(picture, hdr);
    return 0;
}

int file_read_picture(const char* path, int32_t offset, Picture& picture) {
    // Read whole, so that the decoder sees the same checks as data from memory.
    std::FILE* file = open_at(path, offset);
    if (!file) return -1;
    const std::vector<uint8_t> data = read_rest(file);
    std::fclose(file);
    return stb_picture_decode(data.data(), data.size(), picture, path);
}

int file_picture_header(const char* path, int32_t offset, Picture& picture) {
    std::FILE* file = open_at(path, offset);
    if (!file) return -1;
    const off_t start = ftello(file);
    uint8_t signature[4] = {};
    const bool psd = start >= 0 && std::fread(signature, 1, 4, file) == 4 && is_psd(signature, 4);
    if (psd && fseeko(file, start, SEEK_SET) == 0) {
        // The PSD refusals come from past the header (its compression word is after the layers):
        // the probe reads it whole, as the load does.
        const std::vector<uint8_t> data = read_rest(file);
        std::fclose(file);
        Picture read;
        if (stb_picture_decode(data.data(), data.size(), read, path) != 0) return -1;
        std::free(read.pixels);
        read.pixels = nullptr;
        picture = read;
        return 0;
    }
    // The PNG walk reads chunk headers only, as far as the information call goes.
    off_t end = -1;
    if (start >= 0 && fseeko(file, 0, SEEK_END) == 0) end = ftello(file);
    const auto read = [&](uint64_t pos, uint8_t* out, size_t count) {
        return fseeko(file, start + static_cast<off_t>(pos), SEEK_SET) == 0 && std::fread(out, 1, count, file) == count;
    };
    const PngChunks walk = end >= start ? png_walk(read, uint64_t(end - start), true) : PngChunks{};
    // A BMP header the decoder does not read as it stands is probed in the form the load reads.
    uint8_t head[14 + 64];
    const size_t head_size = end > start ? std::min(sizeof head, size_t(end - start)) : 0;
    std::vector<uint8_t> form;
    std::string refusal;
    const BmpMend bmp = head_size > 0 && read(0, head, head_size) ? bmp_header_form(head, head_size, form, refusal)
                                                                   : BmpMend::as_is;
    Probe info;
    info.reason = "read error";
    if (end == start) info.reason = "no picture data";
    if (bmp == BmpMend::short_file) info.reason = ENDS_EARLY;
    if (bmp == BmpMend::bad_offset) info.reason = BMP_INSIDE_HEADER;
    if (bmp == BmpMend::refused) info.reason = refusal;
    if (bmp == BmpMend::mended) info = probe(CallbackData{form.data(), form.size()});
    if (!walk.unknown && end > start && bmp == BmpMend::as_is) {
        CallbackData source{nullptr, size_t(end - start)};
        source.file = file;
        source.start = start;
        info = probe(source);
    }
    std::fclose(file);
    if (walk.unknown) {
        log_printf("Picture %s: PNG chunk %s not known", path, chunk_name(walk.unknown_type).c_str());
        return -1;
    }
    if (!info.ok) {
        log_printf("Picture %s: %s", path, info.reason.c_str());
        return -1;
    }
    if (!size_acceptable(info.width, info.height, path)) return -1;
    set_kind(picture, channels_after_transparency(info.channels, walk));
    picture.width = info.width;
    picture.height = info.height;
    return 0;
}
