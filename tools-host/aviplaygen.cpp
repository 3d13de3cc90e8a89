// Clip generator for the clip player, written below the generated folder given as the first
// argument, in dat/aviplay/ (clips are read from disk, never from the pack):
//
//   clip320.avi     320 x 240, 50 frames at 25 a second, uncompressed rows
//   clip640.avi     640 x 480, 50 frames at 25, MJPEG
//   clip1280.avi    1280 x 720, 40 frames at 30000/1001, MJPEG
//   clip1920.avi    1920 x 800, 30 frames at 24, MJPEG
//   fields.avi      320 x 240, 30 frames at 25, uncompressed; even rows show field 2n and
//                   odd rows field 2n + 1 (the deinterlace clip)
//   single.avi      320 x 240, one frame (refused by the player: the tests' clip, not in the list)
//   unknown.avi     320 x 240, 10 frames in a codec nothing decodes ("VLMX")
//   sound.wav       2 seconds of a 440 Hz tone, 44100 Hz stereo
//
// and the clip panel's pictures in pack/velmora/gui/aviplay/ (24-bit TGA):
//
//   buttons.tga     128 x 44: ten transport buttons of 11 x 11 at x 0, 14, 28, 39, 50, 64, 78,
//                   92, 106, 117, in four rows (normal, lit, hovered, hovered and lit)
//   banks.tga       110 x 44: the digits 0-9 as 11 x 11 buttons at 11i, the same four rows
//   icons.tga       29 x 19: window end marker (0, 0) 6 x 19, window start marker (10, 0)
//                   6 x 19, play marker (20, 0) 9 x 16; black is see-through
//   info.tga        24 x 9: sound (0, 0) 9 x 9, previous (9, 0) 5 x 9, next (13, 0) 5 x 9,
//                   group (18, 1) 6 x 7; white is see-through
//   corrupt.tga     36 x 27: the cell of a clip that cannot be played
//
// Every frame shows its number as bars (tools-host/aviclipwriter.h). Deterministic.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "data/tga.h"
#include "platform/audio_file.h"
#include "tools-host/aviclipwriter.h"

namespace {
namespace fs = std::filesystem;
bool failed = false;

void check(bool ok, const std::string& what) {
    if (ok) return;
    std::fprintf(stderr, "aviplaygen: cannot write %s\n", what.c_str());
    failed = true;
}

bool write_fields(const std::string& path) {
    AviClipFormat format;
    std::vector<std::vector<uint8_t>> chunks;
    for (uint32_t i = 0; i < 30; ++i)
        chunks.push_back(aviclip_rows_chunk(aviclip_fields_picture(320, 240, 2 * i, 2 * i + 1), 320, 240));
    return aviclip_write(path, format, chunks);
}

bool write_unknown(const std::string& path) {
    AviClipFormat format;
    format.handler = format.compression = "VLMX";
    std::vector<std::vector<uint8_t>> chunks(10, std::vector<uint8_t>(1000, 0x5a));
    return aviclip_write(path, format, chunks);
}

bool write_sound(const std::string& path) {
    AudioFileWriter* w = audio_file_create(path.c_str(), AudioFileKind::wav16, 44100, 2);
    if (!w) return false;
    std::vector<float> samples(2 * 44100 * 2);
    for (size_t i = 0; i < samples.size() / 2; ++i)
        samples[2 * i] = samples[2 * i + 1] =
            0.25f * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 * static_cast<double>(i) / 44100.0));
    const bool ok = audio_file_write(w, samples.data(), samples.size() / 2);
    return audio_file_close(w) && ok;
}


// ---- the clip panel's pictures ----

struct Canvas {
    int32_t w, h;
    std::vector<uint8_t> px;  // blue, green, red, unused; rows top-down
    Canvas(int32_t width, int32_t height, uint8_t r, uint8_t g, uint8_t b) : w(width), h(height), px(size_t(w) * h * 4) {
        box(0, 0, w, h, r, g, b);
    }
    void set(int32_t x, int32_t y, uint8_t r, uint8_t g, uint8_t b) {
        if (x < 0 || y < 0 || x >= w || y >= h) return;
        uint8_t* p = &px[(size_t(y) * w + x) * 4];
        p[0] = b, p[1] = g, p[2] = r;
    }
    void box(int32_t x, int32_t y, int32_t bw, int32_t bh, uint8_t r, uint8_t g, uint8_t b) {
        for (int32_t j = 0; j < bh; ++j)
            for (int32_t i = 0; i < bw; ++i) set(x + i, y + j, r, g, b);
    }
    // Rows of '#' marks.
    void mark(int32_t x, int32_t y, const std::vector<const char*>& rows, uint8_t r, uint8_t g, uint8_t b) {
        for (size_t j = 0; j < rows.size(); ++j)
            for (size_t i = 0; rows[j][i]; ++i)
                if (rows[j][i] == '#') set(x + int32_t(i), y + int32_t(j), r, g, b);
    }
};

bool write_picture(const fs::path& path, const Canvas& c) {
    std::vector<uint8_t> bytes;
    if (!tga_encode(bytes, c.px.data(), c.w, c.h, 2)) return false;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// An 11 x 11 button face in state 0-3 (lit + 2 x hovered) with its 7 x 7 symbol.
void button_face(Canvas& c, int32_t x, int32_t state, const std::vector<const char*>& symbol) {
    static constexpr uint8_t face[4][3] = {{56, 56, 64}, {200, 120, 30}, {96, 96, 110}, {250, 170, 60}};
    const int32_t y = 11 * state;
    c.box(x, y, 11, 11, 20, 20, 24);
    c.box(x + 1, y + 1, 9, 9, face[state][0], face[state][1], face[state][2]);
    const uint8_t ink = state & 1 ? 20 : 230;
    c.mark(x + 2, y + 2, symbol, ink, ink, ink);
}

Canvas transport_buttons() {
    static const std::vector<const char*> symbols[10] = {
        {"   #  #", "  ## ##", " ### ###", "#######", " ### ###", "  ## ##", "   #  #"},  // fast backward
        {"#  #   ", "## ##  ", "### ### ", "#######", "### ### ", "## ##  ", "#  #   "},  // fast forward
        {"    #  ", "   ##  ", "  ###  ", " ####  ", "  ###  ", "   ##  ", "    #  "},     // play backward
        {"  #    ", "  ##   ", "  ###  ", "  #### ", "  ###  ", "  ##   ", "  #    "},     // play forward
        {" ## ## ", " ## ## ", " ## ## ", " ## ## ", " ## ## ", " ## ## ", " ## ## "},     // scratch
        {"#   #  ", "#  ##  ", "# ###  ", "#####  ", "# ###  ", "#  ##  ", "#   #  "},     // step back
        {"  #   #", "  ##  #", "  ### #", "  #####", "  ### #", "  ##  #", "  #   #"},     // step forward
        {"       ", " ##### ", " ##### ", " ##### ", " ##### ", " ##### ", "       "},     // stop
        {" ####  ", " #     ", " #     ", " #     ", " #     ", " #     ", " ####  "},     // window start
        {"  #### ", "     # ", "     # ", "     # ", "     # ", "     # ", "  #### "},     // window end
    };
    static constexpr int32_t xs[10] = {0, 14, 28, 39, 50, 64, 78, 92, 106, 117};
    Canvas c(128, 44, 0, 0, 0);
    for (int i = 0; i < 10; ++i)
        for (int state = 0; state < 4; ++state) button_face(c, xs[i], state, symbols[i]);
    return c;
}

Canvas bank_digits() {
    static const std::vector<const char*> digits[10] = {
        {" ### ", "#   #", "#  ##", "# # #", "##  #", "#   #", " ### "}, {"  #  ", " ##  ", "  #  ", "  #  ", "  #  ", "  #  ", " ### "},
        {" ### ", "#   #", "    #", "  ## ", " #   ", "#    ", "#####"}, {"#####", "    #", "   # ", "  ## ", "    #", "#   #", " ### "},
        {"   # ", "  ## ", " # # ", "#  # ", "#####", "   # ", "   # "}, {"#####", "#    ", "#### ", "    #", "    #", "#   #", " ### "},
        {"  ## ", " #   ", "#    ", "#### ", "#   #", "#   #", " ### "}, {"#####", "    #", "   # ", "  #  ", " #   ", " #   ", " #   "},
        {" ### ", "#   #", "#   #", " ### ", "#   #", "#   #", " ### "}, {" ### ", "#   #", "#   #", " ####", "    #", "   # ", " ##  "},
    };
    Canvas c(110, 44, 0, 0, 0);
    for (int i = 0; i < 10; ++i)
        for (int state = 0; state < 4; ++state) {
            std::vector<const char*> symbol = digits[i];
            button_face(c, 11 * i, state, symbol);
        }
    return c;
}

Canvas marker_icons() {
    Canvas c(29, 19, 0, 0, 0);
    // Window end: a bracket opening left, its handle at the bottom; window start mirrored.
    c.mark(0, 0, {"#####", "#####", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##", "##",
                  "######", "######", "######", "######", "######"},
           230, 230, 120);
    c.mark(10, 0, {" #####", " #####", "    ##", "    ##", "    ##", "    ##", "    ##", "    ##", "    ##", "    ##",
                   "    ##", "    ##", "    ##", "    ##", "######", "######", "######", "######", "######"},
           230, 230, 120);
    // Play position: a head over a thin line.
    c.mark(20, 0, {"#########", " ####### ", "  #####  ", "   ###   ", "    #    ", "    #    ", "    #    ",
                   "    #    ", "    #    ", "    #    ", "    #    ", "    #    ", "    #    ", "    #    ",
                   "    #    ", "    #    "},
           255, 255, 255);
    return c;
}

Canvas option_icons() {
    Canvas c(24, 9, 255, 255, 255);
    c.mark(0, 0, {"     ##  ", "     # # ", "     #  #", "     #   ", "     #   ", "  ####   ", " #####   ",
                  " ####    ", "  ##     "},
           40, 40, 200);
    c.mark(9, 0, {"   ", "  #", " ##", "###", "###", "###", " ##", "  #", "   "}, 200, 120, 20);
    c.mark(14, 0, {"   ", "#  ", "## ", "###", "###", "###", "## ", "#  ", "   "}, 200, 120, 20);
    c.mark(18, 1, {"##  ##", "##  ##", "      ", "  ##  ", "  ##  ", "      ", "##  ##"}, 30, 150, 30);
    return c;
}

Canvas corrupt_cell() {
    Canvas c(36, 27, 40, 0, 0);
    for (int32_t i = 0; i < 27; ++i) {
        const int32_t x = i * 35 / 26;
        for (int32_t d = 0; d < 2; ++d) {
            c.set(x + d, i, 230, 40, 40);
            c.set(35 - x - d, i, 230, 40, 40);
        }
    }
    return c;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: aviplaygen GENERATED_DIR\n");
        return 2;
    }
    const fs::path dir = fs::path(argv[1]) / "dat" / "aviplay";
    fs::create_directories(dir);
    auto at = [&](const char* name) { return (dir / name).string(); };
    check(aviclip_write_numbered(at("clip320.avi"), 320, 240, 50, false), "clip320.avi");
    check(aviclip_write_numbered(at("clip640.avi"), 640, 480, 50, true), "clip640.avi");
    check(aviclip_write_numbered(at("clip1280.avi"), 1280, 720, 40, true, 30000, 1001), "clip1280.avi");
    check(aviclip_write_numbered(at("clip1920.avi"), 1920, 800, 30, true, 24), "clip1920.avi");
    check(write_fields(at("fields.avi")), "fields.avi");
    check(aviclip_write_numbered(at("single.avi"), 320, 240, 1, false), "single.avi");
    check(write_unknown(at("unknown.avi")), "unknown.avi");
    check(write_sound(at("sound.wav")), "sound.wav");
    const fs::path gui = fs::path(argv[1]) / "pack" / "velmora" / "gui" / "aviplay";
    fs::create_directories(gui);
    check(write_picture(gui / "buttons.tga", transport_buttons()), "buttons.tga");
    check(write_picture(gui / "banks.tga", bank_digits()), "banks.tga");
    check(write_picture(gui / "icons.tga", marker_icons()), "icons.tga");
    check(write_picture(gui / "info.tga", option_icons()), "info.tga");
    check(write_picture(gui / "corrupt.tga", corrupt_cell()), "corrupt.tga");
    return failed ? 1 : 0;
}
