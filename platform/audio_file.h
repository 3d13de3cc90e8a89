// Sound file writer for the content generators and the tests: float frames in, a WAV or
// MP3 file out, written through libsndfile.
#pragma once
#include <cstddef>

enum class AudioFileKind { wav16, mp3 };

struct AudioFileWriter;

// Creates (replacing) `path`; null on failure (audio_last_error tells why).
AudioFileWriter* audio_file_create(const char* path, AudioFileKind kind, int rate, int channels);
// Appends `frames` interleaved frames (samples in -1..1); false on a failed write.
bool audio_file_write(AudioFileWriter* writer, const float* samples, size_t frames);
// Finishes and closes the file (null is fine); false when finishing failed.
bool audio_file_close(AudioFileWriter* writer);
