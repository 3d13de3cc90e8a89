// Fuzzes opening a sound file of any bytes the way a channel opens it: the choice of reader
// (Ogg by its first page, libsndfile, the MP3 decoder's search for a first frame), the Ogg
// reader's links and its resampling, then playing, a seek and playing again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/audio.h"

// As tests/lsan_third_party.supp: libvorbisfile keeps a link's list of serial numbers when it
// gives up on a damaged chained file, libopusfile a later link's tags when that link has no sound.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libvorbisfile.so\nleak:libopusfile.so\n";
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("sound", data, size);
    if (!audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false)) __builtin_trap();
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    if (ch != 0) {
        const double length = audio_channel_length_seconds(ch);
        if (!(length >= 0) || audio_channel_length_bytes(ch) < 0) __builtin_trap();
        std::vector<float> out(2 * 2048);
        audio_channel_play(ch, false);
        audio_render(out.data(), 2048);
        audio_channel_set_seconds(ch, length / 2);
        audio_render(out.data(), 2048);
        for (const float v : out) {
            if (!(v >= -1.0f && v <= 1.0f)) __builtin_trap();
        }
        if (audio_channel_get_position(ch) < 0) __builtin_trap();
    }
    audio_free();  // waits for an MP3's frame count
    return 0;
}
