// Audio engine: sound output with a software mixer of file channels (the music stream and the
// sample slots), sound recording with a per-frame spectrum. Runs over SDL audio; files are
// decoded as they play: WAV, AIFF, CAF, W64, AU and FLAC with libsndfile, MP3 with
// libmpg123, Ogg Vorbis and Opus with libvorbisfile and libopusfile. A coding libsndfile can't
// seek in (GSM 6.10, AU's G.721 and G.723) is decoded whole on a thread of its own from the
// open, and plays from that decode, waiting where it stands while the decode has not got there.
//
// Threads: every call may come from any thread (the engine makes them on the core thread);
// the channel table is guarded by one lock that the mixing thread (the device callback or the
// null device) takes too. Handles are checked before use: a stale, freed or zero handle makes
// a call fail harmlessly, so a second stop or free is a no-op.
#pragma once
#include <cstddef>
#include <cstdint>

using AudioHandle = uint32_t;  // 0 = none

constexpr int AUDIO_FREQUENCY = 44100;
// Byte positions of channels count as 44100 Hz, 2-channel, 16-bit sound.
constexpr uint64_t AUDIO_BYTES_PER_SECOND = 176400;
// Device numbers: -1 the system's default device, 0 the null device (no sound; a thread of
// ours mixes in real time so positions advance), n >= 1 the n-th device of the system.
constexpr int AUDIO_DEVICE_DEFAULT = -1;
constexpr int AUDIO_DEVICE_NULL = 0;
// No device and no mixing thread: positions advance only through audio_render (tests).
constexpr int AUDIO_DEVICE_MANUAL = -2;
constexpr int AUDIO_SPECTRUM_BINS = 256;  // values written by audio_channel_get_fft512

// Text of the last failure of a call made on this thread ("" when none); callers put it in
// their log line.
const char* audio_last_error();

// ---- Output ----
// Starts sound output at `frequency` Hz on `device`. When the device cannot be opened and
// `allow_null` is set, the null device is used instead (true); otherwise false. Under
// SDL_AUDIODRIVER=dummy (or disk) the default device opens. A second init without a free
// fails. Returns true on success.
bool audio_init(int device, int frequency, bool allow_null);
// Stops output, frees every channel and stops recording. Safe to call when not started.
void audio_free();
bool audio_is_started();
// True when the output runs on the null or manual device (no sound reaches a speaker).
bool audio_is_null_device();
// For the sample player, which stands in for a player of its own that always sounds: when
// no output runs, or audio_init chose the silent device on purpose, the default device is
// started (the null device only when that cannot open). Output that runs stays as it is.
void audio_ensure_audible();

// Mixes `frames` stereo frames of every playing channel into `out` (interleaved float, left
// and right) and advances their positions. The device callback and the null device call it;
// tests call it under AUDIO_DEVICE_MANUAL.
void audio_render(float* out, int frames);

// The output volume of everything mixed, 0..100 percent (values outside are held to it);
// 100 at start.
void audio_set_volume(uint32_t percent);
uint32_t audio_volume();

// ---- File channels (the music stream and the sample slots) ----
// Opens a sound file from disk as a stopped channel at position 0. 0 on failure (file
// missing, unreadable or not a sound file; table full), with audio_last_error naming the
// file and the reason in plain words. A WAV whose data size field was left at 0 by a
// streaming writer plays to the file's end. Channels may be opened before the output
// starts; audio_free frees them all.
AudioHandle audio_stream_create_file(const char* path);
// Stops and frees the channel; false for a handle that is not open.
bool audio_stream_free(AudioHandle channel);
// Starts (restart: from position 0) or resumes the channel. When no output runs yet, the
// default device is started for it (the null device when that cannot open).
bool audio_channel_play(AudioHandle channel, bool restart);
// Stops the channel where it is; a later play without restart resumes there.
bool audio_channel_stop(AudioHandle channel);
bool audio_channel_is_playing(AudioHandle channel);
// With the loop flag a channel restarts at its end; without it, it stops there.
bool audio_channel_set_loop(AudioHandle channel, bool loop);
// Position in bytes of AUDIO_BYTES_PER_SECOND (a position past the end puts it at the end).
bool audio_channel_set_position(AudioHandle channel, uint64_t byte_position);
int64_t audio_channel_get_position(AudioHandle channel);  // -1 for a handle not open
// The same position in seconds.
bool audio_channel_set_seconds(AudioHandle channel, double seconds);
double audio_channel_get_seconds(AudioHandle channel);  // -1 for a handle not open
// The length so far: for an MP3 the Xing frame's or a guess from its bitrate until its frames
// are counted, on a thread of their own, shortly after the open (audio_channel_length_final);
// for a sound decoded whole after the open, the header's until the decode ends.
double audio_channel_length_seconds(AudioHandle channel);  // -1 for a handle not open
// True once the length is the one the channel plays to (false for a handle not open).
bool audio_channel_length_final(AudioHandle channel);
// The length in bytes of AUDIO_BYTES_PER_SECOND (whole 4-byte frames); -1 for a handle not open.
int64_t audio_channel_length_bytes(AudioHandle channel);
// Channel volume 0 (silent) .. 100 (as the file sounds); values outside are clamped. A new
// channel plays at 100.
bool audio_channel_set_volume(AudioHandle channel, int volume);
int audio_channel_get_volume(AudioHandle channel);  // -1 for a handle not open

// ---- Recording ----
// The recording procedure: called on the recording thread with each block of samples
// (16-bit signed, interleaved); return true to go on recording, false to stop.
using AudioRecordProc = bool (*)(AudioHandle channel, const void* block, uint32_t length, void* user);
// Chooses the capture device: 0 (or -1) the system's default capture device, n >= 1 the
// (n+1)-th of the system's list, AUDIO_DEVICE_MANUAL none (blocks come only from
// audio_record_feed).
bool audio_record_init(int device);
// Starts recording 16-bit samples at `frequency` Hz with 1 or 2 channels and returns the
// recording channel; 0 on failure (no record init, device would not open).
AudioHandle audio_record_start(int frequency, int channels, AudioRecordProc proc, void* user);
// Stops delivering blocks; the channel stays (its spectrum keeps the last samples).
bool audio_record_stop(AudioHandle channel);
// Closes the capture device and the recording channel. When it returns, the recording
// procedure is no longer running and will not be called again.
void audio_record_free();
// The current recording channel, 0 when none.
AudioHandle audio_record_channel();
// Delivers one block of `count` frames as the capture device would (the manual capture
// device of tests). Ignored while no recording runs.
void audio_record_feed(const int16_t* samples, size_t count);

// Spectrum of the latest 512 recorded samples (Hann window; a full-scale sine gives about
// 1.0 at its bin): writes AUDIO_SPECTRUM_BINS magnitudes, bin k at k * frequency / 512 Hz,
// into out[0..255] and nothing beyond. Fails and writes nothing when `channel` is not the
// current recording channel.
bool audio_channel_get_fft512(AudioHandle channel, float* out);
