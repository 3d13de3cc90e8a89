// Picture generator for the picture sources: their list files and pictures, written below the
// generated folder given as the first argument:
//
//   pack/noise/list.txt        three strips: 1280 x 2000 colour, 1280 x 900 grey, and a
//                              640 x 1500 colour one that the source scales to the width
//   pack/picliner/list.txt     three colour pictures, one of them exactly 1280 x 720
//   pack/picblock/round.tga    320 x 320 grey radial mask
//   pack/velmora/tools/paintblob.tga
//                              the painter's brush: 512 x 512 grey radial blob
//   pack/rotozoom/list.txt     two colour pictures to turn and tile
//   pack/shifter/twirl_x.tga, twirl_y.tga, shift.tga
//                              1280 x 720 grey maps: a swirl round the centre and bands
//   pack/twister/list.txt      one 1024 x 1024 colour texture; twister/d.tga the 1536 x 1536
//                              grey bump of the tube
//   pack/pictures/list.txt     picblur's banks: hotkeyed pictures (2560 x 1440, 2000 x 1500,
//                              the shared 1280 x 720 set, a 1280 x 400 band and an 8-bit one),
//                              a nested bank "more", a "noload" bank "lazy", a browse line
//                              (its JPEGs are written by the content generator into dat/) and
//                              two animated GIFs (written by the GIF generator into dat/)
//   pack/slider/list.txt       the slider's three banks: one whose list names the shared
//                              1280 x 720 set of pictures/, a random bank of pictures of its
//                              own, and tall pictures that scroll
//   pack/alfapic/list.txt      32-bit pictures with alpha: two at 1280 x 720 (which the sources
//                              that take screen-size pictures from the image cache use as well)
//                              and a 320 x 320 round sprite
//
// Deterministic: integer arithmetic only.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "data/tga.h"

namespace {
namespace fs = std::filesystem;
bool failed = false;

void fail(const std::string& what) {
    std::fprintf(stderr, "picturegen: %s\n", what.c_str());
    failed = true;
}

void write_text(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    if (!out) fail("cannot write " + path.string());
}

// A small integer hash for grain.
uint32_t grain(uint32_t x, uint32_t y) {
    uint32_t h = x * 374761393u + y * 668265263u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

// Colour pictures: blue, green, red, spare byte per pixel. `pattern` picks the drawing.
std::vector<uint8_t> colour_picture(int w, int h, int pattern) {
    std::vector<uint8_t> out(size_t(w) * h * 4, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &out[(size_t(y) * w + x) * 4];
            const int g = int(grain(uint32_t(x), uint32_t(y)) & 31);
            int r = 0, gr = 0, b = 0;
            switch (pattern) {
                case 0:  // diagonal bands
                    r = ((x + y) / 40 % 2) ? 230 : 40, gr = (y * 255 / h), b = ((x - y + 4096) / 24 % 3) * 100;
                    break;
                case 1: {  // rings around the centre
                    const int dx = x - w / 2, dy = y - h / 2, d = (dx * dx + dy * dy) / 900;
                    r = (d * 7) & 255, gr = (d * 13 + 80) & 255, b = 255 - ((d * 5) & 255);
                    break;
                }
                case 2:  // checker with a colour ramp
                    r = ((x / 64 + y / 64) % 2) ? 240 : 20, gr = x * 255 / w, b = 255 - y * 255 / h;
                    break;
                default:  // vertical stripes of changing width
                    r = (x / (8 + y / 90) % 2) ? 255 : 0, gr = ((y / 30) % 4) * 70, b = 128;
                    break;
            }
            p[0] = uint8_t(std::min(255, b + g)), p[1] = uint8_t(std::min(255, gr + g)), p[2] = uint8_t(std::min(255, r + g));
            p[3] = 255;
        }
    return out;
}

// An uncompressed top-down 32-bit TGA that keeps the fourth byte as alpha (tga_save writes
// 24-bit colour only).
void save_rgba(const fs::path& path, const std::vector<uint8_t>& pixels, int w, int h) {
    std::vector<uint8_t> out(18, 0);
    out[2] = 2;
    out[12] = uint8_t(w), out[13] = uint8_t(w >> 8), out[14] = uint8_t(h), out[15] = uint8_t(h >> 8);
    out[16] = 32;
    out[17] = 0x28;  // rows top-down, eight alpha bits
    out.insert(out.end(), pixels.begin(), pixels.end());
    fs::create_directories(path.parent_path());
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(out.data()), std::streamsize(out.size()));
    if (!file) fail("cannot write " + path.string());
}

// The fourth byte of each pixel from `alpha`(x, y).
template <typename Alpha>
std::vector<uint8_t> with_alpha(std::vector<uint8_t> pixels, int w, int h, Alpha alpha) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[(size_t(y) * w + x) * 4 + 3] = uint8_t(alpha(x, y));
    return pixels;
}

void save(const fs::path& path, const std::vector<uint8_t>& pixels, int w, int h, int mode) {
    fs::create_directories(path.parent_path());
    if (tga_save(path.string().c_str(), pixels.data(), w, h, mode, 0) != 0) fail("cannot write " + path.string());
}

std::vector<uint8_t> grey_bars(int w, int h) {
    std::vector<uint8_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            out[size_t(y) * w + x] = uint8_t(((y / 12) * 37 + (x / 160) * 20 + (grain(uint32_t(x), uint32_t(y)) & 15)) & 255);
    return out;
}

// 255 in the middle, falling to 0 at the inscribed circle's edge.
std::vector<uint8_t> round_mask(int side) {
    std::vector<uint8_t> out(size_t(side) * side);
    const int c = side / 2, r2 = c * c;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const int d2 = (x - c) * (x - c) + (y - c) * (y - c);
            out[size_t(y) * side + x] = uint8_t(d2 >= r2 ? 0 : 255 - d2 * 255 / r2);
        }
    return out;
}
// The shifter's maps: offsets across the swirl (x from the row, y from the column, each
// centred on 128 so that the byte >> 5 spreads round the neutral 4) and bands for the stream.
std::vector<uint8_t> shifter_map(int w, int h, int which) {
    std::vector<uint8_t> out(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int dx = x - w / 2, dy = y - h / 2;
            int v = 0;
            if (which == 0) v = 128 - dy / 3;
            if (which == 1) v = 128 + dx / 5;
            if (which == 2) v = (y / 24) % 2 ? (x / 40) * 9 % 64 : 255 - (y / 24) * 11 % 128;
            out[size_t(y) * w + x] = uint8_t(std::clamp(v, 0, 255));
        }
    return out;
}

// A low, grainy bump for the tube's walls.
std::vector<uint8_t> bump(int side) {
    std::vector<uint8_t> out(size_t(side) * side);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) out[size_t(y) * side + x] = uint8_t((grain(uint32_t(x / 4), uint32_t(y / 4)) & 15) + ((x / 96 + y / 96) % 2) * 8);
    return out;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s GENERATED_DIR\n", argv[0]);
        return 2;
    }
    const fs::path pack = fs::path(argv[1]) / "pack";

    write_text(pack / "noise" / "list.txt", "# strips that the noise source scrolls\nbands.tga\nbars.tga\nnarrow.tga\n");
    save(pack / "noise" / "bands.tga", colour_picture(1280, 2000, 0), 1280, 2000, 2);
    save(pack / "noise" / "bars.tga", grey_bars(1280, 900), 1280, 900, 1);
    save(pack / "noise" / "narrow.tga", colour_picture(640, 1500, 3), 640, 1500, 2);

    write_text(pack / "picliner" / "list.txt", "rings.tga\nscreen.tga\nchecker.tga\n");
    save(pack / "picliner" / "rings.tga", colour_picture(1600, 900, 1), 1600, 900, 2);
    save(pack / "picliner" / "screen.tga", colour_picture(1280, 720, 2), 1280, 720, 2);
    save(pack / "picliner" / "checker.tga", colour_picture(960, 1080, 0), 960, 1080, 2);

    save(pack / "picblock" / "round.tga", round_mask(320), 320, 320, 1);
    save(pack / "velmora" / "tools" / "paintblob.tga", round_mask(512), 512, 512, 1);

    write_text(pack / "rotozoom" / "list.txt", "rings.tga\nchecker.tga\n");
    save(pack / "rotozoom" / "rings.tga", colour_picture(256, 256, 1), 256, 256, 2);
    save(pack / "rotozoom" / "checker.tga", colour_picture(320, 200, 2), 320, 200, 2);
    const char* maps[] = {"twirl_x.tga", "twirl_y.tga", "shift.tga"};
    for (int k = 0; k < 3; ++k) save(pack / "shifter" / maps[k], shifter_map(1280, 720, k), 1280, 720, 1);
    write_text(pack / "twister" / "list.txt", "tunnel.tga\n");
    save(pack / "twister" / "tunnel.tga", colour_picture(1024, 1024, 2), 1024, 1024, 2);
    save(pack / "twister" / "d.tga", bump(1536), 1536, 1536, 1);
    write_text(pack / "pictures" / "list.txt",
               "# picblur: <hotkey> <file>, bank lines, a browsed folder\n"
               "1 large.tga\n2 tall.tga\n3 screen1.tga\n4 screen2.tga\n5 screen3.tga\n6 band.tga\n7 grey.tga\n"
               "bank,1,more\nbank,2,lazy,noload\nb <browse> browse\ng orbit.gif\nh tide.gif\n");
    save(pack / "pictures" / "large.tga", colour_picture(2560, 1440, 1), 2560, 1440, 2);
    save(pack / "pictures" / "tall.tga", colour_picture(2000, 1500, 0), 2000, 1500, 2);
    // The shared set of exactly screen-size pictures (sources that take only those scan them).
    for (int k = 1; k <= 3; ++k) {
        const std::string name = "screen" + std::to_string(k) + ".tga";
        save(pack / "pictures" / name, colour_picture(1280, 720, k + 1), 1280, 720, 2);
    }
    save(pack / "pictures" / "band.tga", colour_picture(1280, 400, 3), 1280, 400, 2);
    save(pack / "pictures" / "grey.tga", grey_bars(1600, 1000), 1600, 1000, 1);
    write_text(pack / "pictures" / "more" / "list.txt", "a rings.tga\nb stripes.tga\n");
    save(pack / "pictures" / "more" / "rings.tga", colour_picture(1440, 900, 1), 1440, 900, 2);
    save(pack / "pictures" / "more" / "stripes.tga", colour_picture(960, 720, 3), 960, 720, 2);
    write_text(pack / "pictures" / "lazy" / "list.txt", "x checker.tga\ny bands.tga\n");
    save(pack / "pictures" / "lazy" / "checker.tga", colour_picture(1600, 900, 2), 1600, 900, 2);
    save(pack / "pictures" / "lazy" / "bands.tga", colour_picture(1280, 960, 0), 1280, 960, 2);
    write_text(pack / "alfapic" / "list.txt", "glow.tga\nveil.tga\nsprite.tga\n");
    // Opaque in the middle, clear toward the corners.
    save_rgba(pack / "alfapic" / "glow.tga", with_alpha(colour_picture(1280, 720, 1), 1280, 720, [](int x, int y) {
                  const int dx = (x - 640) / 4, dy = (y - 360) / 4, d2 = dx * dx + dy * dy;
                  return std::max(0, 255 - d2 * 255 / (160 * 160));
              }), 1280, 720);
    // Horizontal bands of falling alpha.
    save_rgba(pack / "alfapic" / "veil.tga", with_alpha(colour_picture(1280, 720, 3), 1280, 720,
                                                        [](int, int y) { return 255 - (y % 90) * 255 / 90; }),
              1280, 720);
    const std::vector<uint8_t> round = round_mask(320);
    save_rgba(pack / "alfapic" / "sprite.tga",
              with_alpha(colour_picture(320, 320, 2), 320, 320, [&round](int x, int y) { return round[size_t(y) * 320 + x]; }),
              320, 320);
    write_text(pack / "slider" / "list.txt",
               "# slider banks: <key> <folder> <still ms> <fade ms> [rand]\n"
               "1 screens 3000 1000\n2 mixed 2000 1500 rand\n3 tall 4000 1000\n");
    // The first bank shows the shared screen-size set where picblur's list has it.
    write_text(pack / "slider" / "screens" / "list.txt",
               "pictures\\screen1.tga\npictures\\screen2.tga\npictures\\screen3.tga\n");
    write_text(pack / "slider" / "mixed" / "list.txt", "rings.tga\nstripes.tga\ngrey.tga\n");
    save(pack / "slider" / "mixed" / "rings.tga", colour_picture(800, 450, 1), 800, 450, 2);
    save(pack / "slider" / "mixed" / "stripes.tga", colour_picture(640, 480, 3), 640, 480, 2);
    save(pack / "slider" / "mixed" / "grey.tga", grey_bars(800, 450), 800, 450, 1);
    write_text(pack / "slider" / "tall" / "list.txt", "bands.tga\nchecker.tga\n");
    save(pack / "slider" / "tall" / "bands.tga", colour_picture(1280, 1440, 0), 1280, 1440, 2);
    save(pack / "slider" / "tall" / "checker.tga", colour_picture(640, 960, 2), 640, 960, 2);
    return failed ? 1 : 0;
}
