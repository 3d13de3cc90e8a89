// GIF generator: picblur's two animations, written with the engine's animated GIF writer into
// the run folder's data below the generated folder given as the first argument:
//
//   dat/pictures/orbit.gif   320 x 200, 12 frames: a ball circling over a drifting colour field
//   dat/pictures/tide.gif    640 x 360, 12 frames: banded water, then a float crossing it whose
//                            frames leave everything else to the frame below (a transparent
//                            index set by hand in each graphic control block)
//
// Deterministic: integer arithmetic only.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "data/gif.h"

namespace {
namespace fs = std::filesystem;
constexpr int FRAMES = 12;
// The index that tide's frames leave transparent: its frames hold few colours, so no box of
// the quantizer takes the last entry.
constexpr uint8_t SEE_THROUGH = 255;
bool failed = false;

void fail(const std::string& what) {
    std::fprintf(stderr, "gifgen: %s\n", what.c_str());
    failed = true;
}

uint32_t bgr(int r, int g, int b) { return uint32_t(b & 255) | uint32_t(g & 255) << 8 | uint32_t(r & 255) << 16; }

// Integer sine in -256..256 of a phase in 1/256 turns (a parabola per half turn).
int wave(int phase) {
    const int p = phase & 255, h = p & 127, v = h * (128 - h) / 16;
    return p < 128 ? v : -v;
}

void orbit_frame(std::vector<uint32_t>& px, int w, int h, int n) {
    const int cx = w / 2 + wave(n * 256 / FRAMES) * 90 / 256, cy = h / 2 + wave(n * 256 / FRAMES + 64) * 60 / 256;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - cx, dy = y - cy, d2 = dx * dx + dy * dy;
            uint32_t c = bgr(x * 255 / w, (y * 255 / h + n * 21) & 255, 128 + wave(x + n * 20) / 4);
            if (d2 < 26 * 26) c = bgr(255 - d2 / 4, 230 - d2 / 6, 40);
            px[size_t(y) * w + x] = c;
        }
}

// Tide's colours come from a few bands, so its frames quantize to few boxes.
uint32_t band(int y, int shade) { return bgr(20 + (y / 30) * 9, 60 + shade * 40, 120 + (y / 30) * 10); }

bool in_float(int x, int y, int cx, int cy) {
    const int dx = x - cx, dy = (y - cy) * 2;
    return dx * dx + dy * dy < 40 * 40;
}

void tide_frame(std::vector<uint32_t>& px, int w, int h, int n, int cx, int cy) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t c = band(y, ((x / 40 + y / 30 + n) % 4));
            if (n > 0 && in_float(x, y, cx, cy)) c = bgr(250, 200 - (x - cx), 60 + n * 12);
            px[size_t(y) * w + x] = c;
        }
}

const GifBlockEntry* last_block(int back) { return gif_writer.gif->blocks[gif_writer.gif->block_count - 1 - back]; }

void write_orbit(const fs::path& path) {
    const int w = 320, h = 200;
    std::vector<uint32_t> px(size_t(w) * h);
    if (!gif_writer_begin(w, h, 0)) return fail("cannot begin " + path.string());
    for (int n = 0; n < FRAMES; ++n) {
        orbit_frame(px, w, h, n);
        if (!gif_writer_add_frame(reinterpret_cast<const uint8_t*>(px.data()), 8)) fail("cannot add a frame");
    }
    if (gif_writer_save(path.string().c_str()) != 0) fail("cannot write " + path.string());
    gif_writer_end();
}

void write_tide(const fs::path& path) {
    const int w = 640, h = 360;
    std::vector<uint32_t> px(size_t(w) * h);
    if (!gif_writer_begin(w, h, 0)) return fail("cannot begin " + path.string());
    for (int n = 0; n < FRAMES; ++n) {
        const int cx = 40 + n * 50, cy = h / 2 + wave(n * 40) * 80 / 256;
        tide_frame(px, w, h, n, cx, cy);
        if (!gif_writer_add_frame(reinterpret_cast<const uint8_t*>(px.data()), 10)) return fail("cannot add a frame");
        if (n == 0) continue;
        // Only the float is drawn; the rest keeps the frame below.
        GifSubBlock& control = *last_block(1)->extension->subblocks[0];
        control.data[0] |= 1;
        control.data[3] = SEE_THROUGH;
        uint8_t* const* rows = last_block(0)->image->rows;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                uint8_t& index = rows[y][x];
                if (index == SEE_THROUGH) return fail("the see-through index is taken by a colour");
                if (!in_float(x, y, cx, cy)) index = SEE_THROUGH;
            }
    }
    if (gif_writer_save(path.string().c_str()) != 0) fail("cannot write " + path.string());
    gif_writer_end();
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path pictures = fs::path(argv[1]) / "dat" / "pictures";
    fs::create_directories(pictures);
    write_orbit(pictures / "orbit.gif");
    write_tide(pictures / "tide.gif");
    return failed ? 1 : 0;
}
