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
    Kind kind = OTHER;                // OTHER: none of those forms, the library reads the file
    std::string reason;               // REFUSED: why, in plain words
    const char* form = "";            // "WAV", "RIFX", "RF64", "BW64", "W64", "AIFF", "AIFF-C"
    std::vector<unsigned char> head;  // WRAPPED: the header the engine wrote
    int64_t sound_at = 0;             // the sound's first byte in the file
    int64_t sound_bytes = 0;          // its length in bytes, what the head says
    int subtype = 0;                  // the SF_FORMAT_ subtype the format chunk names, 0: not checked
    std::string unread;               // WRAPPED: the reason should the library refuse the head
};
AudioContainer audio_container_find(int fd);
// The offset after the ID3v2 tags that start the file at `fd` (0 when none does).
int64_t audio_id3v2_end(int fd);
// Why the library refused the file at `fd`, a CAF or AU file it reads itself (after any ID3v2
// tags), in the engine's words: its form, channels and coding as its header names them; ""
// for a file of another form.
std::string audio_library_refusal(int fd);
// The bits a sample of the FLAC file at `fd` (after any ID3v2 tags), 0 when it is no FLAC file.
int audio_flac_sample_bits(int fd);

// Opens the sound `found` wraps, reading the file at `fd` (the source's from then on, closed
// with it by audio_sound_source_free after the file is closed; closed at once on failure).
// Null, with `reason` in the engine's words, when the library refuses the header (the form and
// coding the format chunk names) or reads other samples than the format chunk names.
struct AudioSoundSource;
struct SF_INFO;
struct sf_private_tag;
sf_private_tag* audio_open_wrapped(int fd, const AudioContainer& found, SF_INFO& info,
                                   AudioSoundSource*& source, std::string& reason);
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
// every frame's header (for a 10-minute file some 60 ms), and resamplers for the parts at
// other rates than the first's; null when it cannot tell.
struct AudioMpegCount;
std::shared_ptr<AudioMpegCount> audio_mpeg_count(int fd, bool search);
// The frames a reader gives of the counted MP3, at its first part's rate; -1 for null.
int64_t audio_mpeg_count_frames(const AudioMpegCount* count);
// Hands the count's parts and frame places to the reader of the same file (emptying `count`),
// so that its seeks walk no headers from then on, and its resamplers, so that no part's filter
// is made as it plays; allocates nothing.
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
// input frame k * in_rate / out_rate, the filter's delay taken out. One serves a sound from its
// open on: audio_resampler_open designs its filter and sizes every buffer (the library's own
// grow in the first blocks it takes), outside the mixer's lock, and every run after it (a
// start, a seek, each wrap of a loop, a part of a joined file at that rate) goes on in the
// same state, so that the mix neither allocates nor sets a filter up. Guarded by its owner's
// lock (the mixer's).
struct SwrContext;
struct AudioSwrFree {
    void operator()(SwrContext* context) const;
};
struct AudioResampler {
    std::unique_ptr<SwrContext, AudioSwrFree> swr;  // null: not open, or the library failed
    int in_rate = 0;
    int out_rate = 0;
    int64_t in_step = 0;       // an input frame, in 1/lcm(in_rate, out_rate) s
    int64_t out_step = 0;      // an output frame, in the same
    int64_t lag = 0;           // the input given past the next output frame the library makes, in the same
    std::vector<float> queue;  // output frames (left, right) made and not yet taken
    size_t taken = 0;          // frames of the queue taken
    std::vector<float> block;  // room for the block of input given the library at a time
    std::vector<float> tail;   // room for a run's last input frames, as many as the filter reaches
};
// Opens `r` from `in_rate` to `out_rate` (what it held is let go); false when the library
// can't (out of memory), `r` then closed.
bool audio_resampler_open(AudioResampler& r, int in_rate, int out_rate);
// The input frames a run needs before the place it plays from so that the place sounds as in a
// run from further back: the filter's reach.
int64_t audio_resampler_preroll(int in_rate);
// The most input frames a read of a run takes past those its output frames come from: the
// block of input the library is given at a time, twice, and the filter's reach to each side.
int64_t audio_resampler_reads_ahead(int in_rate);

// One run of a resampler over a sound: from a place (its start, a seek, a part's first read) on
// through a loop's every wrap, as far as the sound's end. Begun anew by audio_resampler_begin.
struct AudioResamplerRun {
    int64_t place = 0;       // the next output frame's place in 1/out_rate of a sound's frame,
                             // counted on over the passes of a loop
    int64_t fed = -1;        // the sound's frame given next; -1 before the run begins
    int64_t passes = 0;      // times its end went on with its start
    int64_t silence = 0;     // frames of silence to give before frame `fed`
    int64_t drop = 0;        // output frames to drop: the ones before the place
    size_t tail_frames = 0;  // its last frames given, kept in the resampler's tail
    size_t mirrored = 0;     // frames of the tail given mirrored after the end
    int64_t end = -1;        // the place of the sound's end once it was given, -1 before
};
// What a run reads. `read` puts up to `most` frames from the sound's frame `at` into `to` as
// two channels, every sample finite; it gives 0 only at its decoder's end.
struct AudioResamplerSource {
    int64_t length = -1;  // the sound's frames, -1 while only its decoder's end tells
    bool loop = false;    // its start follows its end
    std::function<int64_t(int64_t at, float* to, int64_t most)> read;
};
// Begins a run whose first output frame lies at the sound's place `place / out_rate` (in its
// frames), or at `first_held` where that lies before it (the first frame the caller holds):
// the run takes in the filter's reach of frames before the place where they are held, silence
// before `first_held`. Its output frames fall exactly on the place and each output step after
// it where the two rates' period is 4096 frames or less; past that on the nearest place that
// up to 4096 frames of silence before the run reach (at 47,999 Hz into 44.1 kHz within 3e-4 of
// an output frame, at 44,101 Hz within half of one), which `run.place` then tells.
void audio_resampler_begin(AudioResampler& r, AudioResamplerRun& run, int64_t place, int64_t first_held);
// Gives up to `frames` output frames of the run into `out` (left, right). Fewer only at the
// sound's end (the one its length or its decoder gives where it does not loop; a loop switched
// off ends at the end of the pass that plays), where the filter took in its last frames
// mirrored, as FFmpeg's own resampler does, so that they keep their level; or where the
// library fails. A loop's wrap gives its start after its end in the same run.
int64_t audio_resampler_read(AudioResampler& r, AudioResamplerRun& run, const AudioResamplerSource& source,
                             float* out, int64_t frames);

// A reader's resamplers for its parts at other rates than its own, one a rate: those the
// reader knows ahead (a chained Ogg file's links at its open, joined MP3s' parts as they are
// counted) are opened outside the mixer's lock; a part at a rate none serves has one opened as
// it begins. Room for AUDIO_PART_RATES of them is made with the reader, so that taking one in
// allocates nothing.
constexpr size_t AUDIO_PART_RATES = 8;
struct AudioPartResamplers {
    std::vector<AudioResampler> rates;
    AudioPartResamplers() { rates.reserve(AUDIO_PART_RATES); }
};
// Opens into `into` a resampler from each of `rates` to `out_rate` that it holds none for, as
// far as its room goes.
void audio_part_resamplers_open(AudioPartResamplers& into, const std::vector<int>& rates, int out_rate);
// Moves those of `made` into `into` whose rates it holds none for, as far as its room goes.
void audio_part_resamplers_take(AudioPartResamplers& into, AudioPartResamplers& made);

// One part of a sound decoded at its own rate and handed out at the reader's (a link of a
// chained Ogg file, a part of MP3s joined end to end): at another rate it goes through its
// reader's resampler for that rate, its run begun at the part's first read. Begun anew for
// each part and at each seek by audio_part_begin.
struct AudioPart {
    int rate = 0;                // its own frames per second
    int64_t native_frames = -1;  // its own frames, -1 where only its decoder's end tells
    int64_t out_frames = -1;     // the reader's frames of it, -1 as far as its decoder goes
    int64_t out_at = 0;          // the reader's frames of it given (or sought past)
    std::vector<float> queue;    // its decoded frames (left, right) from its frame `base` on
    int64_t base = 0;
    AudioResamplerRun run;  // at another rate than the reader's, once begun
};
// Begins `part` anew as `next`, its queue keeping its room.
void audio_part_begin(AudioPart& part, AudioPart next);
// Gives up to `frames` of the reader's frames of `part` at `out_rate` into `out` (left,
// right), decoding blocks onto its queue with `fetch` (false at its decoder's end). Fewer only
// where the part ends: its out_frames given, or its decoder ended and its last frame given.
// A part at the reader's rate is copied as decoded; one at another goes through the resampler
// of `resamplers` for its rate.
int64_t audio_part_read(AudioPart& part, AudioPartResamplers& resamplers, int out_rate, float* out,
                        int64_t frames, const std::function<bool()>& fetch);
