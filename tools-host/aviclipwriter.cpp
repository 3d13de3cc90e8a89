// AVI clip writing for generators, tests and benchmarks.
#include "tools-host/aviclipwriter.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "data/avi_writer.h"
#include "platform/video_file.h"

namespace {

// Builds test clips in memory and writes them out as AVI files. Pictures start as 32-bit top-down
// rows with a frame number drawn as bars, become either padded bottom-up rows or MJPEG chunks, and
// then go into one file as header, chunk body and optional index. The general writer takes ready
// chunks and does not look inside them, so they must match the format passed with them. Drawing
// and reading the bars share this count, which limits a number to its low 16 bits.
constexpr int BARS = 16;

// Shifting byte by byte gives the little-endian order AVI needs on any host.
void put32(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
    p[2] = static_cast<uint8_t>(v >> 16);
    p[3] = static_cast<uint8_t>(v >> 24);
}

void put16(uint8_t* p, uint32_t v) {
    p[0] = static_cast<uint8_t>(v);
    p[1] = static_cast<uint8_t>(v >> 8);
}

// Exactly four bytes are written, with no terminator: a shorter tag is padded with spaces, a
// longer one cut.
void put_tag(uint8_t* p, const std::string& tag) {
    char four[4] = {' ', ' ', ' ', ' '};
    std::memcpy(four, tag.data(), std::min<size_t>(4, tag.size()));
    std::memcpy(p, four, 4);
}

void draw_row(uint8_t* row, int32_t width, int32_t y, int32_t height, uint32_t number) {
    for (int32_t x = 0; x < width; ++x) {
        uint8_t* p = row + 4 * x;
        if (y < height / 4) {
            const int bar = x * BARS / width;
            // The leftmost bar is bit 15. Number 5 lights bars 13 and 15, for bits 2 and 0.
            const bool on = (number >> (BARS - 1 - bar)) & 1;
            p[0] = p[1] = p[2] = on ? 255 : 0;
        } else {
            // The divisor is held at 1 or more so that a picture one pixel wide does not divide by
            // zero.
            p[0] = static_cast<uint8_t>(x * 255 / std::max(1, width - 1));
            p[1] = static_cast<uint8_t>(y * 255 / std::max(1, height - 1));
            // Wraps at 256: number 7 gives 259, stored as 3.
            p[2] = static_cast<uint8_t>(number * 37);
        }
        p[3] = 255;
    }
}

}  // namespace

std::vector<uint8_t> aviclip_numbered_picture(int32_t width, int32_t height, uint32_t number) {
    return aviclip_fields_picture(width, height, number, number);
}

std::vector<uint8_t> aviclip_fields_picture(int32_t width, int32_t height, uint32_t even, uint32_t odd) {
    std::vector<uint8_t> out(static_cast<size_t>(width) * height * 4);
    for (int32_t y = 0; y < height; ++y)
        draw_row(out.data() + static_cast<size_t>(y) * width * 4, width, y, height, (y & 1) ? odd : even);
    return out;
}

int32_t aviclip_read_number(const uint8_t* top_row, int32_t width, int32_t height, int32_t pitch) {
    // Half way down the bar area, far from its edges. At height 240 this is row 30, an even one,
    // so a two-field picture gives its even number.
    const int32_t y = height / 8;
    const uint8_t* row = top_row + static_cast<ptrdiff_t>(y) * pitch;
    int32_t number = 0;
    for (int bar = 0; bar < BARS; ++bar) {
        // The centre of each bar: at width 320, x runs from 10 to 310 in steps of 20.
        const int32_t x = (2 * bar + 1) * width / (2 * BARS);
        const int green = row[4 * x + 1];
        // Drawn bars are 0 or 255. The margins allow for lossy coding, and a middle value rejects
        // the whole picture.
        if (green > 80 && green < 176) return -1;
        number = number << 1 | (green >= 176 ? 1 : 0);
    }
    return number;
}

std::vector<uint8_t> aviclip_rows_chunk(const std::vector<uint8_t>& picture, int32_t width, int32_t height) {
    // Rows are padded to a multiple of four bytes: width 5 needs 15 and takes 16.
    const size_t row_bytes = (3u * static_cast<size_t>(width) + 3u) & ~size_t{3};
    std::vector<uint8_t> out(row_bytes * height, 0);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* s = picture.data() + static_cast<size_t>(y) * width * 4;
        uint8_t* d = out.data() + static_cast<size_t>(height - 1 - y) * row_bytes;
        for (int32_t x = 0; x < width; ++x) std::memcpy(d + 3 * x, s + 4 * x, 3);
    }
    return out;
}

std::vector<uint8_t> aviclip_mjpeg_chunk(const std::vector<uint8_t>& picture, int32_t width, int32_t height) {
    return video_encode_mjpeg(picture.data(), width, height, width * 4, 3);
}

bool aviclip_write(const std::string& path, const AviClipFormat& format, const std::vector<std::vector<uint8_t>>& chunks) {
    const uint32_t n = static_cast<uint32_t>(chunks.size());
    std::vector<uint8_t> header(AVI_HEADER_SIZE);
    avi_header_fill(header.data(), format.width, format.height, 1, static_cast<int32_t>(n));
    uint8_t* h = header.data();
    size_t largest = 0;
    for (const auto& c : chunks) largest = std::max(largest, c.size());
    // Microseconds a frame: 25 / 1 gives 40000, and 30000 / 1001 gives 33366 once truncated. A
    // zero rate counts as 1 here.
    const double usec = 1e6 * format.scale / std::max<uint32_t>(1, format.rate);
    put32(h + 32, static_cast<uint32_t>(usec));
    put32(h + 60, static_cast<uint32_t>(largest));
    put32(h + 128, format.scale);
    put32(h + 132, format.rate);
    put32(h + 136, format.start);
    put32(h + 140, format.length ? format.length : n);
    put32(h + 144, static_cast<uint32_t>(largest));
    std::string chunk_tag = "00db";
    if (format.audio_only) {
        put_tag(h + 108, "auds");
        std::memset(h + 112, 0, 4);
        std::memset(h + 172, 0, 40);
        put16(h + 172, 1);        // plain samples
        put16(h + 174, 2);        // channels
        put32(h + 176, 44100);
        put32(h + 180, 176400);
        put16(h + 184, 4);
        put16(h + 186, 16);
        // Replaces the rate and scale set above, so this must come after them.
        put32(h + 128, 1);
        put32(h + 132, 44100);
        chunk_tag = "00wb";
    } else {
        put_tag(h + 112, format.handler);
        if (!format.compression.empty()) {
            put_tag(h + 188, format.compression);
            put32(h + 192, static_cast<uint32_t>(largest));
            chunk_tag = "00dc";
        }
    }
    std::vector<uint8_t> body;
    std::vector<uint8_t> index(8 + 16 * size_t{n});
    put_tag(index.data(), "idx1");
    put32(index.data() + 4, 16 * n);
    for (uint32_t i = 0; i < n; ++i) {
        const auto& c = chunks[i];
        uint8_t* e = index.data() + 8 + 16 * size_t{i};
        put_tag(e, chunk_tag);
        put32(e + 4, 0x10);
        // Offsets count from the "movi" tag to the chunk's own head, so this is taken before the
        // chunk is appended. The first is 4; after a 5-byte chunk the next is 4 + 8 + 5 + 1 = 18.
        put32(e + 8, static_cast<uint32_t>(4 + body.size()));
        put32(e + 12, static_cast<uint32_t>(c.size()));
        uint8_t head[8];
        put_tag(head, chunk_tag);
        put32(head + 4, static_cast<uint32_t>(c.size()));
        body.insert(body.end(), head, head + 8);
        body.insert(body.end(), c.begin(), c.end());
        // Chunks start on even offsets; the pad byte is left out of the stored size.
        if (c.size() & 1) body.push_back(0);
    }
    put32(h + 2040, static_cast<uint32_t>(4 + body.size()));
    const size_t total = header.size() + body.size() + (format.index ? index.size() : 0);
    // The RIFF size leaves out its own tag and size field.
    put32(h + 4, static_cast<uint32_t>(total - 8));
    // Clears the main header's flags, so none announces an index that is not there.
    if (!format.index) put32(h + 44, 0);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(header.data(), 1, header.size(), f) == header.size() &&
              std::fwrite(body.data(), 1, body.size(), f) == body.size();
    if (format.index) ok = ok && std::fwrite(index.data(), 1, index.size(), f) == index.size();
    // Closing comes first so the file is closed even after a failed write, and a failed final
    // flush also counts.
    return std::fclose(f) == 0 && ok;
}

bool aviclip_write_numbered(const std::string& path, int32_t width, int32_t height, uint32_t frames, bool mjpeg,
                            uint32_t rate, uint32_t scale, uint32_t start) {
    AviClipFormat format;
    format.width = width;
    format.height = height;
    format.rate = rate;
    format.scale = scale;
    format.start = start;
    if (mjpeg) format.handler = format.compression = "MJPG";
    std::vector<std::vector<uint8_t>> chunks;
    for (uint32_t i = 0; i < frames; ++i) {
        const auto picture = aviclip_numbered_picture(width, height, i);
        chunks.push_back(mjpeg ? aviclip_mjpeg_chunk(picture, width, height)
                               : aviclip_rows_chunk(picture, width, height));
        // An empty chunk ends the work before the file is opened, so an existing file at the path
        // stays untouched.
        if (chunks.back().empty()) return false;
    }
    return aviclip_write(path, format, chunks);
}
