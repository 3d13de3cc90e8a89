// The challenge picture: its raw files (a row, the QR block and two bit streams from the
// low bits of a run of pixels) and its view with dark pixels inverted and rows tripled.
#include <unistd.h>

#include <cstring>

#include "core/log.h"
#include "data/files.h"
#include "data/picture.h"
#include "gfx/blit.h"
#include "gfx/frame_ops.h"
#include "sources/crypto/crypto_plates.h"

Picture challenge_picture, challenge_copy_picture;

namespace {
constexpr const char* challenge_name = "crypto\\challenge.png";
constexpr int32_t SCAN_MAX = 3000;  // entries of the bit arrays: the widest picture taken
constexpr int32_t QR_X = 1428, QR_Y = 912, QR_W = 86, QR_H = 88;

// One file under "dat/", replaced only once it is written whole; the writes get the file. A
// file that cannot be made is skipped with a log line.
template <typename Writes>
void write_file(const char* name, Writes writes) {
    AtomicFile out;
    if (!data_save_open_making(out, name, true, true)) {
        log_printf("crypto: cannot create %s, skipped: %s", name, atomic_reason(out).c_str());
        note_save_failure();
        return;
    }
    if (writes(out) && atomic_commit(out)) return;
    atomic_abort(out);
    log_printf("crypto: %s was not written whole: %s", name, atomic_reason(out).c_str());
    note_save_failure();
}

// Entries 0/1 eight to a byte, the first the most significant; whole bytes only.
bool write_packed(AtomicFile& out, const uint8_t* bits, int32_t count) {
    uint8_t packed[SCAN_MAX] = {};
    for (int32_t k = 0; k < count; ++k) packed[k / 8] |= uint8_t(bits[k] << (7 - k % 8));
    return atomic_write(out, packed, size_t(count / 8));
}
}  // namespace

bool crypto_challenge_write(const Picture& p) {
    if (p.kind != PICTURE_COLOR || !p.pixels || p.width < QR_X + QR_W || p.width > SCAN_MAX ||
        p.height < QR_Y + QR_H) {
        log_printf("crypto: %s refused (%dx%d, kind %d): no file written", challenge_name, p.width, p.height,
                   int(p.kind));
        return false;
    }
    const int32_t w = p.width;
    const size_t stride = size_t(w) * 4;
    if (create_data_folders("crypto\\challenge_310.raw") != 0) return false;  // logged there

    write_file("crypto\\challenge_310.raw",
               [&](AtomicFile& out) { return atomic_write(out, p.pixels + 310 * stride, stride); });
    write_file("crypto\\challenge_qr.raw", [&](AtomicFile& out) {
        bool ok = true;
        for (int32_t row = 0; row < QR_H; ++row)
            ok = ok && atomic_write(out, p.pixels + (QR_Y + row) * stride + QR_X * 4, QR_W * 4);
        return ok;
    });

    const uint8_t* scan = p.pixels + QR_Y * stride + QR_X * 4;  // w pixels on from here
    uint8_t bits[SCAN_MAX] = {};
    int32_t n = 0;
    while (n < w && scan[n * 4 + 3] != 255) {
        bits[n] = scan[n * 4 + 3] & 1;
        ++n;
    }
    if (n % 8 != 0) log_printf("remainder div8: %d", n % 8);
    write_file("crypto\\310-alfa.raw", [&](AtomicFile& out) { return write_packed(out, bits, n); });

    std::memset(bits, 0, sizeof bits);
    for (int32_t k = 0; k < w; ++k) bits[k] = uint8_t(((scan[k * 4 + 2] ^ scan[k * 4 + 3]) & 1) ^ 1);
    write_file("crypto\\310-red.raw", [&](AtomicFile& out) { return write_packed(out, bits, w); });
    return true;
}

void crypto_challenge_export() {
    // The records are ours: a second run frees what the first one loaded.
    free_picture(challenge_picture);
    free_picture(challenge_copy_picture);
    challenge_picture = challenge_copy_picture = Picture{};
    load_picture(challenge_name, challenge_picture, -1, -1);  // a failed load leaves it empty: refused below
    if (!crypto_challenge_write(challenge_picture)) {
        free_picture(challenge_picture);
        challenge_picture = Picture{};
        return;
    }
    load_picture(challenge_name, challenge_copy_picture, -1, -1);
}

void crypto_draw_challenge_view(uint32_t* frame, const CryptoState& s) {
    const Picture& from = challenge_picture;
    Picture& copy = challenge_copy_picture;
    const int64_t bytes = picture_bytes(from);
    if (from.width != copy.width || from.height != copy.height) return;  // the copy would not hold it
    if (bytes > 0) {
        if (from.kind != PICTURE_COLOR || copy.kind != PICTURE_COLOR || !from.pixels || !copy.pixels) return;
        std::memcpy(copy.pixels, from.pixels, size_t(bytes));
        for (int64_t i = 0; i < bytes; i += 4)
            if (from.pixels[i] < 128)
                for (int c = 0; c < 3; ++c) copy.pixels[i + c] = uint8_t(~copy.pixels[i + c]);
        const size_t stride = size_t(copy.width) * 4;
        for (int32_t y = 0; y < copy.height - 2; y += 3) {
            std::memcpy(copy.pixels + (y + 1) * stride, copy.pixels + y * stride, stride);
            std::memcpy(copy.pixels + (y + 2) * stride, copy.pixels + y * stride, stride);
        }
    }
    gfx_frame_clear(frame);
    if (bytes > 0) gfx_blit(frame, -s.pointer_x, -s.pointer_y, -1, -1, copy, 0, 0);
}
