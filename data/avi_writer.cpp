// The AVI recording writer.
#include "data/avi_writer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/log.h"
#include "data/files.h"

namespace {

constexpr int32_t AVI_MAX_SIDE = 32767;               // the stream's frame rectangle is 16-bit signed
constexpr uint64_t AVI_MAX_RIFF = 0xFFFFFFFFull;      // sizes are 32-bit fields
constexpr uint32_t AVI_CHUNK_HEAD = 8;                // "00db" and the size
constexpr uint32_t AVI_INDEX_ENTRY = 16;
constexpr uint32_t AVI_FLAG_HAS_INDEX = 0x10;
constexpr uint32_t AVI_FLAG_TRUST_CK_TYPE = 0x800;
constexpr uint32_t AVI_INDEX_KEYFRAME = 0x10;

// Offsets of the fields the close patches.
constexpr size_t AT_RIFF_SIZE = 4;
constexpr size_t AT_USEC_PER_FRAME = 32;
constexpr size_t AT_TOTAL_FRAMES = 48;
constexpr size_t AT_STREAM_SCALE = 128;
constexpr size_t AT_STREAM_LENGTH = 140;
constexpr size_t AT_MOVI_SIZE = 2040;

// The one recording. Written and read only by the recording thread.
struct AviWriter {
    AtomicFile out;                 // the recording's temporary file; its name at the close
    int32_t frames = 0;             // frames written so far
    uint32_t frame_bytes = 0;       // bytes of one converted frame (padded rows x height)
    uint32_t row_bytes = 0;         // 3 x width rounded up to four
    int32_t width = 0;              // pixels
    int32_t height = 0;             // pixels
    int32_t fps = 1;                // frames a second, at least 1
    uint8_t* block = nullptr;       // chunk head + one converted frame, reused for every frame
    bool full_logged = false;       // the 4 GiB refusal is logged once
};
AviWriter avi;
AviFailureInfo avi_failure;  // the last failure, kept across the recording's release

// Notes a failure; with a system cause, errno is taken before a log line can change it.
int fail(AviFailure kind, bool system) {
    const int error = system ? errno : 0;
    const std::string reason = error == 0                ? std::string()
                               : error == avi.out.error ? atomic_reason(avi.out)
                                                        : atomic_error_reason(avi.out.target, error);
    avi_failure = {kind, error, reason};
    return -1;
}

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

void put_tag(uint8_t* p, const char* tag) { std::memcpy(p, tag, 4); }

uint32_t row_bytes_of(int32_t width) { return (3u * static_cast<uint32_t>(width) + 3u) & ~3u; }

uint32_t usec_per_frame(int32_t fps) { return 1000000u / static_cast<uint32_t>(fps < 1 ? 1 : fps); }

uint64_t riff_size(uint64_t frames, uint64_t frame_bytes) {
    return AVI_HEADER_SIZE + frames * (frame_bytes + AVI_CHUNK_HEAD + AVI_INDEX_ENTRY);
}

bool patch32(AtomicFile& out, size_t offset, uint32_t value) {
    uint8_t bytes[4];
    put32(bytes, value);
    return atomic_write_at(out, offset, bytes, 4);
}

// A failed write of the recording's file, with the system's reason.
int write_failed() {
    errno = avi.out.error;
    return fail(AviFailure::write, true);
}

void release() {
    atomic_abort(avi.out);
    std::free(avi.block);
    avi = AviWriter{};
}

}  // namespace

void avi_header_fill(uint8_t* h, int32_t width, int32_t height, int32_t fps, int32_t frames) {
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t ht = static_cast<uint32_t>(height);
    const uint32_t frame_bytes = row_bytes_of(width) * ht;
    const uint32_t n = static_cast<uint32_t>(frames);
    const uint32_t usec = usec_per_frame(fps);
    std::memset(h, 0, AVI_HEADER_SIZE);
    put_tag(h + 0, "RIFF");
    put32(h + 4, static_cast<uint32_t>(riff_size(n, frame_bytes)));
    put_tag(h + 8, "AVI ");
    put_tag(h + 12, "LIST");
    put32(h + 16, 192);
    put_tag(h + 20, "hdrl");
    // Main header.
    put_tag(h + 24, "avih");
    put32(h + 28, 56);
    put32(h + 32, usec);
    put32(h + 44, AVI_FLAG_HAS_INDEX | AVI_FLAG_TRUST_CK_TYPE);
    put32(h + 48, n);
    put32(h + 56, 1);
    put32(h + 60, frame_bytes);
    put32(h + 64, w);
    put32(h + 68, ht);
    // Stream header.
    put_tag(h + 88, "LIST");
    put32(h + 92, 116);
    put_tag(h + 96, "strl");
    put_tag(h + 100, "strh");
    put32(h + 104, 56);
    put_tag(h + 108, "vids");
    put_tag(h + 112, "DIB ");
    put32(h + 128, usec);
    put32(h + 132, 1000000);
    put32(h + 140, n);
    put32(h + 144, frame_bytes);
    put32(h + 148, 8500);
    put16(h + 160, w);
    put16(h + 162, ht);
    // Stream format: the bitmap header.
    put_tag(h + 164, "strf");
    put32(h + 168, 40);
    put32(h + 172, 40);
    put32(h + 176, w);
    put32(h + 180, ht);
    put16(h + 184, 1);
    put16(h + 186, 24);
    put32(h + 192, frame_bytes);
    // Filler up to the frame list.
    put_tag(h + 212, "JUNK");
    put32(h + 216, 1816);
    put_tag(h + 2036, "LIST");
    put32(h + 2040, 4 + n * (frame_bytes + AVI_CHUNK_HEAD));
    put_tag(h + 2044, "movi");
}

int avi_write_open(const char* path, int32_t width, int32_t height, int32_t fps) {
    if (!path) path = "";
    if (avi.out.fd >= 0) {
        fail(AviFailure::refused, false);
        log_printf("AVI %s: a recording is already open", path);
        return -1;
    }
    const uint64_t frame_bytes = uint64_t{row_bytes_of(width)} * static_cast<uint64_t>(height > 0 ? height : 0);
    if (width < 1 || height < 1 || width > AVI_MAX_SIDE || height > AVI_MAX_SIDE ||
        riff_size(1, frame_bytes) > AVI_MAX_RIFF) {
        fail(AviFailure::refused, false);
        log_printf("AVI %s: frame size not recordable", path);
        return -1;
    }
    std::string disk(path);
    for (char& c : disk)
        if (c == '\\') c = '/';
    auto* block = static_cast<uint8_t*>(std::calloc(AVI_CHUNK_HEAD + frame_bytes, 1));
    if (!block) {
        fail(AviFailure::refused, false);
        log_printf("AVI %s: out of memory", path);
        return -1;
    }
    // Until the close the recording has a temporary name: an earlier file of this name stays
    // whole when the run is killed or the disk fills. The name is the user's own, so a link
    // there leads to the file they chose.
    if (!atomic_open_followed(avi.out, disk, 0644)) {
        errno = avi.out.error;
        fail(AviFailure::create, true);
        log_line(("AVI " + log_printable(path) + ": cannot create the file: " + avi_failure.reason).c_str());
        std::free(block);
        return -1;
    }
    if (fps < 1) fps = 1;
    uint8_t header[AVI_HEADER_SIZE];
    avi_header_fill(header, width, height, fps, 0);
    if (!atomic_write(avi.out, header, AVI_HEADER_SIZE)) {
        write_failed();
        log_printf("AVI %s: write error", path);
        atomic_abort(avi.out);
        std::free(block);
        return -1;
    }
    avi.frames = 0;
    avi.frame_bytes = static_cast<uint32_t>(frame_bytes);
    avi.row_bytes = row_bytes_of(width);
    avi.width = width;
    avi.height = height;
    avi.fps = fps;
    avi.block = block;
    avi.full_logged = false;
    put_tag(block, "00db");
    put32(block + 4, avi.frame_bytes);
    return 0;
}

int64_t avi_write_frame(const uint8_t* pixels, int32_t pitch) {
    if (avi.out.fd < 0 || !pixels) return fail(AviFailure::refused, false);
    if (riff_size(static_cast<uint64_t>(avi.frames) + 1, avi.frame_bytes) > AVI_MAX_RIFF) {
        fail(AviFailure::full, false);
        if (!avi.full_logged) log_line("AVI recording full at 4 GiB: further frames are dropped");
        avi.full_logged = true;
        return -1;
    }
    const size_t w = static_cast<size_t>(avi.width);
    const size_t ht = static_cast<size_t>(avi.height);
    uint8_t* frame = avi.block + AVI_CHUNK_HEAD;
    for (size_t r = 0; r < ht; ++r) {
        const uint8_t* s = pixels + static_cast<ptrdiff_t>(r) * pitch;
        uint8_t* d = frame + (ht - 1 - r) * avi.row_bytes;
        for (size_t x = 0; x < w; ++x) {
            d[3 * x + 0] = s[4 * x + 0];
            d[3 * x + 1] = s[4 * x + 1];
            d[3 * x + 2] = s[4 * x + 2];
        }
    }
    if (!atomic_write(avi.out, avi.block, AVI_CHUNK_HEAD + avi.frame_bytes)) return write_failed();
    ++avi.frames;
    return avi.frame_bytes;
}

int avi_write_close() {
    if (avi.out.fd < 0) return -1;
    const uint32_t n = static_cast<uint32_t>(avi.frames);
    const size_t index_size = 8 + size_t{AVI_INDEX_ENTRY} * n;
    auto* index = static_cast<uint8_t*>(std::malloc(index_size));
    bool ok = index != nullptr;
    if (ok) {
        put_tag(index, "idx1");
        put32(index + 4, AVI_INDEX_ENTRY * n);
        for (uint32_t i = 0; i < n; ++i) {
            uint8_t* e = index + 8 + size_t{AVI_INDEX_ENTRY} * i;
            put_tag(e, "00db");
            put32(e + 4, AVI_INDEX_KEYFRAME);
            put32(e + 8, 4 + i * (avi.frame_bytes + AVI_CHUNK_HEAD));
            put32(e + 12, avi.frame_bytes);
        }
        ok = atomic_write(avi.out, index, index_size);
        std::free(index);
    }
    const uint32_t usec = usec_per_frame(avi.fps);
    ok = ok && patch32(avi.out, AT_RIFF_SIZE, static_cast<uint32_t>(riff_size(n, avi.frame_bytes))) &&
         patch32(avi.out, AT_USEC_PER_FRAME, usec) && patch32(avi.out, AT_STREAM_SCALE, usec) &&
         patch32(avi.out, AT_MOVI_SIZE, 4 + n * (avi.frame_bytes + AVI_CHUNK_HEAD)) &&
         patch32(avi.out, AT_TOTAL_FRAMES, n) && patch32(avi.out, AT_STREAM_LENGTH, n);
    // Synced once, at the end: the file takes its name only with every byte on the disk.
    const bool committed = ok && atomic_commit(avi.out);
    if (!committed) {
        if (avi.out.error == 0) avi.out.error = ENOMEM;
        write_failed();
        log_printf("AVI recording: write error at close: %s", atomic_reason(avi.out).c_str());
    }
    release();
    return committed ? 0 : -1;
}

bool avi_write_is_open() { return avi.out.fd >= 0; }

AviFailureInfo avi_write_failure() { return avi_failure; }
