// Shared inside the audio files of the platform layer only.
#pragma once
#include <cstdint>
#include <string>

// Sets the text that audio_last_error answers on this thread.
void audio_set_error(const char* text);

// A WAV whose data chunk size field holds 0 while bytes follow it (a streaming writer that
// never went back to its header) opened again so that it reads to the file's end. Null when
// `path` is not such a file; otherwise `info` is the new file's and `source` the view it reads
// through, freed with audio_sound_source_free after the file is closed.
struct AudioSoundSource;
struct SF_INFO;
struct sf_private_tag;
sf_private_tag* audio_open_unsized_wav(const char* path, SF_INFO& info, AudioSoundSource*& source);
void audio_sound_source_free(AudioSoundSource* source);

// An MP3 stream (a bare MPEG file) read by the MPEG decoder directly from `fd` (the reader's
// from then on, closed with it), so that it plays to the decoder's end and its length is the
// played one, Xing/Info frame or not. Null on failure (`fd` closed), with `reason` in plain words.
struct AudioMpegReader;
struct AudioMpegFormat {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
};
AudioMpegReader* audio_mpeg_open(int fd, AudioMpegFormat& format, std::string& reason);
// Decodes up to `frames` interleaved float frames into `out`; fewer only at the decoder's end.
int64_t audio_mpeg_read(AudioMpegReader* reader, float* out, int64_t frames);
bool audio_mpeg_seek(AudioMpegReader* reader, int64_t frame);
void audio_mpeg_close(AudioMpegReader* reader);  // null is fine
