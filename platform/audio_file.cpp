// Sound file writer over libsndfile.
#include "platform/audio_file.h"

#include <sndfile.h>

#include <string>

#include "platform/audio_internal.h"

// Owns the open libsndfile handle from audio_file_create until audio_file_close, which frees both.
struct AudioFileWriter {
    SNDFILE* file = nullptr;
    int channels = 0;
};

AudioFileWriter* audio_file_create(const char* path, AudioFileKind kind, int rate, int channels) {
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = kind == AudioFileKind::mp3 ? (SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III)
                                             : (SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    SNDFILE* file = sf_open(path, SFM_WRITE, &info);
    if (!file) {
        // A failed open leaves no handle to ask, so the null argument fetches the library's error
        // for the open itself.
        audio_set_error((std::string("audio: can't create ") + path + ": " + sf_strerror(nullptr)).c_str());
        return nullptr;
    }
    // Float input in -1..1 maps to the full integer range without wrapping.
    sf_command(file, SFC_SET_CLIPPING, nullptr, SF_TRUE);
    return new AudioFileWriter{file, channels};
}

bool audio_file_write(AudioFileWriter* writer, const float* samples, size_t frames) {
    if (!writer) return false;
    // Counts frames, not single floats: with 2 channels, 480 frames read 960 floats from samples.
    const sf_count_t wrote = sf_writef_float(writer->file, samples, static_cast<sf_count_t>(frames));
    // A short count is a failure too, though the frames already taken are not rolled back.
    if (wrote != static_cast<sf_count_t>(frames)) {
        audio_set_error((std::string("audio: write failed: ") + sf_strerror(writer->file)).c_str());
        return false;
    }
    return true;
}

bool audio_file_close(AudioFileWriter* writer) {
    if (!writer) return true;
    // The result is kept because the writer is deleted even when closing fails, so the pointer is
    // dead after either outcome.
    const int result = sf_close(writer->file);
    delete writer;
    return result == 0;
}
