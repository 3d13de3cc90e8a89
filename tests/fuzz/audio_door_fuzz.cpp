// Fuzzes the door through which libsndfile reads WAV, W64 and AIFF files: the engine's chunk
// walk, the header it writes, and the library reading that header and the sound behind it.
#include <sndfile.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/audio_internal.h"
#include "platform/file_open.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("door.wav", data, size);
    FileOpenError refused;
    const int fd = file_read_open(path.c_str(), &refused);
    if (fd < 0) __builtin_trap();
    const AudioContainer found = audio_container_find(fd);
    if (found.kind != AudioContainer::WRAPPED) {
        if (found.kind == AudioContainer::REFUSED && found.reason.empty())
            __builtin_trap();  // a refusal says why
        close(fd);
        return 0;
    }
    // The header says no more sound than the file holds behind it.
    if (found.sound_at < 0 || found.sound_bytes < 0 ||
        found.sound_at + found.sound_bytes > static_cast<int64_t>(size)) {
        __builtin_trap();
    }
    SF_INFO info{};
    AudioSoundSource* source = nullptr;
    std::string reason;
    SNDFILE* file = audio_open_wrapped(fd, found, info, source, reason);
    if (!file) {
        if (source || reason.empty()) __builtin_trap();  // a refused file keeps no view open, says why
        return 0;
    }
    if (!source || info.channels <= 0) __builtin_trap();
    // Reading, a seek back and reading again walk the view's head and the file behind it.
    std::vector<float> frames(static_cast<size_t>(256) * static_cast<size_t>(info.channels));
    for (int pass = 0; pass < 2; ++pass) {
        for (int block = 0; block < 8; ++block) {
            if (sf_readf_float(file, frames.data(), 256) <= 0) break;
        }
        sf_seek(file, info.frames / 2, SEEK_SET);
    }
    sf_close(file);
    audio_sound_source_free(source);
    return 0;
}
