// Clip generator for the clip player, written below the generated folder given as the first
// argument, in dat/aviplay/ (clips are read from disk, never from the pack):
//
//   clip320.avi     320 x 240, 50 frames at 25 a second, uncompressed rows
//   clip640.avi     640 x 480, 50 frames at 25, MJPEG
//   clip1280.avi    1280 x 720, 40 frames at 30000/1001, MJPEG
//   clip1920.avi    1920 x 800, 30 frames at 24, MJPEG
//   fields.avi      320 x 240, 30 frames at 25, uncompressed; even rows show field 2n and
//                   odd rows field 2n + 1 (the deinterlace clip)
//   single.avi      320 x 240, one frame (refused by the player)
//   unknown.avi     320 x 240, 10 frames in a codec nothing decodes ("VLMX")
//   sound.wav       2 seconds of a 440 Hz tone, 44100 Hz stereo
//
// Every frame shows its number as bars (tools-host/aviclipwriter.h). Deterministic.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numbers>
#include <string>
#include <vector>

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
    return failed ? 1 : 0;
}
