// Fuzzes the sound layer's own reading of WAV headers whose data size was left at 0: the chunk
// walk that finds the size field, the mended head, and libsndfile reading through that view.
#include <sndfile.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_scratch.h"
#include "platform/audio_internal.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path = fuzz_write_input("unsized.wav", data, size);
    SF_INFO info{};
    AudioSoundSource* source = nullptr;
    SNDFILE* file = audio_open_unsized_wav(path.c_str(), info, source);
    if (!file) {
        if (source) __builtin_trap();  // a refused file keeps no view open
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
