// Shared inside the audio files of the platform layer only.
#pragma once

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
