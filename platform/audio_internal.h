// Shared inside the audio files of the platform layer only.
#pragma once

// Sets the text that audio_last_error answers on this thread.
void audio_set_error(const char* text);
