// Shared inside the audio files of the platform layer only.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// Sets the text that audio_last_error answers on this thread.
void audio_set_error(const char* text);

// What the engine's walk made of a sound file before libsndfile may read it. A WAV (RIFF,
// RIFX, RF64, BW64), W64, AIFF or AIFF-C file (after any ID3v2 tags) is never parsed by the
// library: the walk finds its format chunk and where its sound lies (a streaming writer's
// unwritten size, or a sound cut short, reaches to the file's end), and writes a header of its
// own around them, which the library reads through audio_open_wrapped; a file whose chunks do
// not give them, or whose LIST chunk's parts run past it, is refused with the reason.
struct AudioContainer {
    enum Kind { OTHER, WRAPPED, REFUSED };
    Kind kind = OTHER;               // OTHER: none of those forms, the library reads the file
    std::string reason;              // REFUSED: why, in plain words
    const char* form = "";           // "WAV", "RIFX", "RF64", "BW64", "W64", "AIFF", "AIFF-C"
    std::vector<unsigned char> head; // WRAPPED: the header the engine wrote
    int64_t sound_at = 0;            // the sound's first byte in the file
    int64_t sound_bytes = 0;         // its length in bytes, what the head says
    int subtype = 0;                 // the SF_FORMAT_ subtype the format chunk names, 0: not checked
    std::string unread;              // WRAPPED: the reason should the library refuse the head
};
AudioContainer audio_container_find(int fd);
// The offset after the ID3v2 tags that start the file at `fd` (0 when none does).
int64_t audio_id3v2_end(int fd);
// The bits a sample of the FLAC file at `fd` (after any ID3v2 tags), 0 when it is no FLAC file.
int audio_flac_sample_bits(int fd);

// Opens the sound `found` wraps, reading the file at `fd` (the source's from then on, closed
// with it by audio_sound_source_free after the file is closed; closed at once on failure).
// Null, with `reason` in the engine's words, when the library refuses the header (the form and
// coding the format chunk names) or reads other samples than the format chunk names.
struct AudioSoundSource;
struct SF_INFO;
struct sf_private_tag;
sf_private_tag* audio_open_wrapped(int fd, const AudioContainer& found, SF_INFO& info, AudioSoundSource*& source,
                                   std::string& reason);
void audio_sound_source_free(AudioSoundSource* source);

// The longest sound a channel takes, in frames (about 290 years at 120 kHz), and its highest
// rate: a length times a rate stays far inside 64 bits, and a length or position in seconds
// or bytes converts to an integer without leaving its range.
constexpr int64_t AUDIO_MAX_FILE_FRAMES = int64_t{1} << 40;
constexpr int AUDIO_MAX_FILE_RATE = 1 << 20;
// The lowest rate a sound plays at: below it a header is damaged (an AIFF's rate too small to
// name comes out as 1 Hz), and the resampler's filter for so steep a step up would hold the
// mix for seconds.
constexpr int AUDIO_MIN_FILE_RATE = 1000;

struct AudioStreamFormat {
    int rate = 0;
    int channels = 0;
    int64_t frames = 0;
};

// An MP3 stream (a bare MPEG file) read by the MPEG decoder directly from `fd` (the reader's
// from then on, closed with it), so that it plays to the decoder's end, MP3 files joined end
// to end included: every part at the first one's rate, as two channels (a mono part's one
// twice). Its length is the Xing/Info frame's or a guess from the bitrate; the played one
// comes from audio_mpeg_count. With `search` the first frame may lie further into the
// file, after bytes that are no MP3 (a file libsndfile did not take). Null on failure (`fd`
// closed), with `reason` in plain words.
struct AudioMpegReader;
AudioMpegReader* audio_mpeg_open(int fd, AudioStreamFormat& format, std::string& reason, bool search);
// The parts of the MP3 at `fd` (closed when it returns) and where its frames lie, found from
// every frame's header (for a 10-minute file some 60 ms); null when it cannot tell.
struct AudioMpegCount;
std::shared_ptr<AudioMpegCount> audio_mpeg_count(int fd, bool search);
// The frames a reader gives of the counted MP3, at its first part's rate; -1 for null.
int64_t audio_mpeg_count_frames(const AudioMpegCount* count);
// Hands the count's parts and frame places to the reader of the same file (emptying `count`),
// so that its seeks walk no headers from then on.
void audio_mpeg_take_count(AudioMpegReader* reader, AudioMpegCount& count);
// Decodes up to `frames` interleaved float frames into `out`; fewer only at the decoder's end.
int64_t audio_mpeg_read(AudioMpegReader* reader, float* out, int64_t frames);
// Makes frame `frame` (at the first part's rate) the next one read. The headers as far as it
// are walked once, as the decoder's own seek reads them, unless a count was taken.
bool audio_mpeg_seek(AudioMpegReader* reader, int64_t frame);
void audio_mpeg_close(AudioMpegReader* reader);  // null is fine

// An Ogg Vorbis or Ogg Opus file read by its own decoder from `fd` (the reader's from then on):
// every link of a chained file in turn at the first link's rate, as two channels, the file's
// front left and front right. Its length is what the links' last granule positions give, so a
// file cut short claims what it holds. Null on failure (`fd` closed), with `reason` in plain
// words naming what the file is.
struct AudioOggReader;
bool audio_is_ogg(int fd, int64_t at);  // an Ogg page starts at byte `at`
// `start` is where the Ogg pages begin: past the ID3v2 tags some taggers put before any file.
AudioOggReader* audio_ogg_open(int fd, int64_t start, AudioStreamFormat& format, std::string& reason);
int64_t audio_ogg_read(AudioOggReader* reader, float* out, int64_t frames);
bool audio_ogg_seek(AudioOggReader* reader, int64_t frame);
void audio_ogg_close(AudioOggReader* reader);  // null is fine

// A stereo float resampler (libswresample's soxr engine: images and aliases some 120 dB under
// the sound, flat to 20 kHz at 44.1 kHz), time-aligned: its output frame k lies at the time of
// input frame k * in_rate / out_rate, the filter's delay taken out. Begun anew for each run of
// a sound (its start, a seek, a loop's wrap); the library's state is made at a begin (a filter
// design, some 20-150 us) and reused by the next, and the queue keeps its room.
struct SwrContext;
struct AudioSwrFree {
    void operator()(SwrContext* context) const;
};
struct AudioResampler {
    std::unique_ptr<SwrContext, AudioSwrFree> swr;
    std::vector<float> queue;  // output frames (left, right) made and not yet taken
    size_t taken = 0;          // frames of the queue taken
    int64_t drop = 0;          // output frames still to drop (the preroll's)
    std::vector<float> tail;   // the last input frames given, as many as the filter reaches
    size_t tail_frames = 0;    // frames of the tail kept
    bool ended = false;        // the input's end was given
};
// The input frames a run needs before the place it plays from so that the place sounds as in a
// run from further back, on the same grid of output frames: the filter's reach and one period
// of the two rates.
int64_t audio_resampler_preroll(int in_rate, int out_rate);
// Begins a run from `in_rate` to `out_rate` whose first output frame lies at the input's place
// `place / out_rate` (in input frames). Returns the input frame it takes first, never before
// `first_held` (the first one the caller holds) and a preroll before the place where that is
// held, its output frames before the place dropped; -1 when the library can't (out of memory).
// Where the rates' periods are short the output frames fall exactly at the place and each
// rate's step after it.
int64_t audio_resampler_begin(AudioResampler& r, int in_rate, int out_rate, int64_t place,
                              int64_t first_held);
// Gives `frames` stereo frames at `in` (every sample finite), or with `in` null the input's
// end: the filter then takes in the last frames mirrored, as FFmpeg's own resampler does, so
// that the last frames keep their level, and its tail comes out. What comes out waits in the
// queue, every sample finite: where the filter overflowed on huge samples it gives silence.
void audio_resampler_feed(AudioResampler& r, const float* in, int64_t frames);
// Takes up to `frames` output frames from the queue into `out`; returns how many.
int64_t audio_resampler_take(AudioResampler& r, float* out, int64_t frames);

// One part of a sound decoded at its own rate and handed out at the reader's (a link of a
// chained Ogg file, a part of MP3s joined end to end): at another rate it goes through its own
// resampler, begun at the part's first read. Begun anew for each part and at each seek, by one
// assignment.
struct AudioPart {
    int rate = 0;                // its own frames per second
    int64_t native_frames = -1;  // its own frames, -1 where only its decoder's end tells
    int64_t out_frames = -1;     // the reader's frames of it, -1 as far as its decoder goes
    int64_t out_at = 0;          // the reader's frames of it given (or sought past)
    std::vector<float> queue;    // its decoded frames (left, right) from its frame `base` on
    int64_t base = 0;
    // At another rate than the reader's, once begun.
    struct Resampling {
        AudioResampler resampler;
        int64_t fed = -1;  // its next frame the resampler takes; -1 before it begins
        int64_t end = -1;  // the reader's frames of it once its decoder's end is fed
    } resampling;
};
// Gives up to `frames` of the reader's frames of `part` at `out_rate` into `out` (left,
// right), decoding blocks onto its queue with `fetch` (false at its decoder's end). Fewer only
// where the part ends: its out_frames given, or its decoder ended and its last frame given.
// A part at the reader's rate is copied as decoded.
int64_t audio_part_read(AudioPart& part, int out_rate, float* out, int64_t frames,
                        const std::function<bool()>& fetch);
