// Content generator of the crypto source's challenge picture, written below the generated
// folder given as the first argument (pack/crypto/challenge.png):
//
//   1600 x 1000 RGBA: a dark field of diagonal bands and a pale card, a block of 86 x 88
//   black and white modules at (1428, 912), and two hidden bit streams along the 1600 pixels
//   from that corner: the alpha low bits of a short text up to the first alpha 255, and the
//   text's bits again where red's low bit equals alpha's.
//
// Integer arithmetic and a fixed generator only: the same bytes on every build.
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

namespace {
constexpr int W = 1600, H = 1000, QR_X = 1428, QR_Y = 912, QR_W = 86, QR_H = 88;
const char alpha_text[] = "velmora demo";                // 96 bits, then alpha 255 ends the stream
const char red_text[] = "challenge: not a real secret";  // along the red-alpha stream

void fail(const char* what) {
    std::fprintf(stderr, "cryptochallengegen: %s\n", what);
    std::exit(1);
}

void put_be32(std::vector<uint8_t>& out, uint32_t v) {
    out.insert(out.end(), {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)});
}

void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
    put_be32(out, uint32_t(data.size()));
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put_be32(out, uint32_t(crc32(0, &out[start], uInt(out.size() - start))));
}

std::vector<uint8_t> png(const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    std::vector<uint8_t> header;
    put_be32(header, W);
    put_be32(header, H);
    header.insert(header.end(), {8, 6, 0, 0, 0});
    chunk(out, "IHDR", header);
    std::vector<uint8_t> raw;
    for (int y = 0; y < H; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), &rgba[size_t(y) * W * 4], &rgba[size_t(y + 1) * W * 4]);
    }
    uLongf size = compressBound(uLong(raw.size()));
    std::vector<uint8_t> packed(size);
    if (compress2(packed.data(), &size, raw.data(), uLong(raw.size()), 9) != Z_OK) fail("zlib failed");
    packed.resize(size);
    chunk(out, "IDAT", packed);
    chunk(out, "IEND", {});
    return out;
}

int text_bit(const char* text, size_t bits, size_t k) {
    k %= bits;
    return (uint8_t(text[k / 8]) >> (7 - k % 8)) & 1;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    std::vector<uint8_t> px(size_t(W) * H * 4);
    uint32_t state = 0xC4A11E6Eu;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* p = &px[(size_t(y) * W + x) * 4];  // R, G, B, A as the file stores them
            const bool card = x > 200 && x < 1300 && y > 150 && y < 850;
            const int band = ((x + y) / 40) % 4;
            if (card) {
                p[0] = uint8_t(200 + (x * 40) / W), p[1] = uint8_t(190 + band * 12), p[2] = uint8_t(140 + (y * 60) / H);
            } else {
                p[0] = uint8_t(20 + band * 18), p[1] = uint8_t(30 + (y * 50) / H), p[2] = uint8_t(60 + (x * 40) / W);
            }
            p[3] = 255;
        }
    // The module block: a fixed pattern of 2 x 2 pixel modules with a frame of dark modules.
    for (int y = 0; y < QR_H; ++y)
        for (int x = 0; x < QR_W; ++x) {
            state = state * 214013u + 2531011u;
            const int mx = x / 2, my = y / 2;
            const bool edge = mx == 0 || my == 0 || mx == QR_W / 2 - 1 || my == QR_H / 2 - 1;
            const bool dark = edge || ((mx * 7 + my * 13 + int(state >> 16 & 3)) % 3 == 0 && (x % 2 == 0) == (y % 2 == 0));
            uint8_t* p = &px[(size_t(QR_Y + y) * W + QR_X + x) * 4];
            p[0] = p[1] = p[2] = dark ? 8 : 248;
        }
    // The streams along the scan of W pixels from the block's corner (into the next row).
    const size_t alpha_bits = std::strlen(alpha_text) * 8, red_bits = std::strlen(red_text) * 8;
    uint8_t* scan = &px[(size_t(QR_Y) * W + QR_X) * 4];
    for (size_t k = 0; k < size_t(W); ++k) {
        uint8_t* p = scan + k * 4;
        if (k < alpha_bits) p[3] = uint8_t(252 | text_bit(alpha_text, alpha_bits, k));
        if (k == alpha_bits) p[3] = 255;
        // red's low bit equals alpha's exactly where the red-alpha bit is 1
        const int want = text_bit(red_text, red_bits, k);
        p[0] = uint8_t((p[0] & 0xFE) | ((p[3] & 1) ^ (want ^ 1)));
    }
    const std::filesystem::path path = std::filesystem::path(argv[1]) / "pack" / "crypto" / "challenge.png";
    std::filesystem::create_directories(path.parent_path());
    const std::vector<uint8_t> bytes = png(px);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    if (!out) fail("cannot write the picture");
    return 0;
}
