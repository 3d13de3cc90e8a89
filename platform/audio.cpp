// Audio engine over SDL audio, libsndfile and FFTW: output device, mixer of file channels,
// recording device and spectrum.
#include "platform/audio.h"

#include <SDL2/SDL.h>
#include <fftw3.h>
#include <sndfile.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <numbers>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio_internal.h"
#include "platform/file_open.h"

namespace {
std::atomic<uint32_t> master_volume_percent{100};  // any thread; the mixing thread reads it

constexpr int CHANNEL_TABLE_SIZE = 256;  // rows of the channel table (handle low byte)
constexpr int64_t DECODE_FRAMES = 4096;  // frames decoded at a time per channel
constexpr int64_t MIX_FRAMES = 1024;     // resampled frames mixed at a time
constexpr int MAX_FILE_CHANNELS = 64;    // interleaved channels a file may have
// The MP3 decoder gives silence for up to about four of its frames after a seek: seek this
// many frames early and decode up to the place.
constexpr int64_t MPEG_SEEK_PREROLL = 8 * 1152;
constexpr int DEVICE_BUFFER_FRAMES = 1024;
constexpr int FFT_SIZE = 512;
constexpr AudioHandle RECORD_HANDLE_BIT = 0x80000000u;

thread_local std::string last_error;

void set_error(std::string text) {
    last_error = std::move(text);
}

// Why libsndfile refused the file at `fd`, in words a user reads without its internals: the
// form and coding where the file's header names them, else the library's reason.
std::string open_failure_reason(const char* path, int fd, const char* library_text) {
    // flac 1.4 writes a 32-bit WAV as 32-bit FLAC by default; the library reads 24 bits at most.
    if (const int bits = audio_flac_sample_bits(fd); bits > 24) {
        return "a FLAC file of " + std::to_string(bits) +
               "-bit samples; FLAC is read up to 24 bits a sample (convert it to 24-bit FLAC or to WAV)";
    }
    if (std::string form = audio_library_refusal(fd); !form.empty()) return form;
    std::string text = library_text ? library_text : "";
    // What its MP3 probe says of a plain file that holds no MP3 data.
    struct stat st {};
    if (text.starts_with("File does not exist or is not a regular file") && stat(path, &st) == 0 &&
        S_ISREG(st.st_mode)) {
        return "Format not recognised";
    }
    const std::string system = "System error : ";
    if (text.starts_with(system)) text.erase(0, system.size());
    // Its check of the header's numbers: the channel count has a text of its own.
    if (text.find("SF_INFO struct incomplete") != std::string::npos) return "the header gives no sample rate";
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

// Why a file that opened can't be played, or "".
std::string unusable_format(const SF_INFO& info) {
    if (info.samplerate <= 0) return "the header gives no sample rate";
    if (info.channels <= 0) return "the header gives no channels";
    if (info.channels > MAX_FILE_CHANNELS) {
        return "too many channels (" + std::to_string(info.channels) + "; at most " +
               std::to_string(MAX_FILE_CHANNELS) + " are played)";
    }
    if (info.frames < 0) return "the header gives no length";
    if (info.samplerate > AUDIO_MAX_FILE_RATE)
        return "a sample rate of " + std::to_string(info.samplerate) + " Hz is beyond what is played";
    if (info.samplerate < AUDIO_MIN_FILE_RATE) {
        return "a sample rate of " + std::to_string(info.samplerate) + " Hz is below what is played (" +
               std::to_string(AUDIO_MIN_FILE_RATE) + " Hz)";
    }
    if (info.frames > AUDIO_MAX_FILE_FRAMES) return "the header gives a length beyond what is played";
    return "";
}

// The count of an MP3's frames, made on a thread of its own: opening a stream runs on the
// frame's thread when music starts or a clip's sound opens, and counting a 10-minute file's
// frames takes some 60 ms, several frames. Until the count is done the channel has the Xing
// frame's length or the bitrate's guess, and plays on past it.
struct FrameCount {
    std::atomic<bool> done{false};
    std::atomic<int64_t> frames{-1};
    std::shared_ptr<AudioMpegCount> mpeg;  // an MP3's parts, set before `done`
};

// The counting threads, joined by audio_free (and at exit); a finished one is joined when the
// next starts.
struct Counters {
    std::mutex lock;
    std::vector<std::pair<std::thread, std::shared_ptr<FrameCount>>> running;

    void join(bool finished_only) {
        std::lock_guard g(lock);
        for (auto it = running.begin(); it != running.end();) {
            if (finished_only && !it->second->done.load()) {
                ++it;
                continue;
            }
            it->first.join();
            it = running.erase(it);
        }
    }
    ~Counters() { join(false); }
};

Counters counters;

std::shared_ptr<FrameCount> start_count(std::function<int64_t(FrameCount&)> counter) {
    counters.join(true);
    auto count = std::make_shared<FrameCount>();
    std::thread thread([count, counter = std::move(counter)] {
        count->frames = counter(*count);
        count->done = true;
    });
    std::lock_guard g(counters.lock);
    counters.running.emplace_back(std::move(thread), count);
    return count;
}

// The decode of a sound that libsndfile can't seek in (GSM 6.10; AU's G.721 and G.723), made
// whole on a thread of its own from its open (its count) and read from here, so that its
// seeks, restarts and loop wraps are reads of memory, as exact as its decode from the start.
// Those codings decode to 16-bit samples, held as such.
struct HeldSound {
    std::unique_ptr<int16_t[]> samples;  // room for `room` frames, made at the open
    int64_t room = 0;                    // the library's count of frames
    int channels = 0;
    std::atomic<int64_t> decoded{0};  // frames written: the decoding thread stores, the mix loads
    std::atomic<bool> stop{false};    // the channel closed: the thread ends
};

// The most samples a held sound takes: 128 MiB, some 2.3 hours of 8 kHz mono.
constexpr int64_t MAX_HELD_SAMPLES = int64_t{1} << 26;

// Decodes the sound of `file` (read through `source`, if any) into `held` as far as its room,
// the decoder's end or the channel's close, and closes them; the frames decoded.
int64_t decode_held(HeldSound& held, SNDFILE* file, AudioSoundSource* source) {
    int64_t at = 0;
    while (at < held.room && !held.stop.load()) {
        const sf_count_t got = sf_readf_short(file, held.samples.get() + at * held.channels,
                                              std::min(DECODE_FRAMES, held.room - at));
        if (got <= 0) break;
        at += got;
        held.decoded.store(at, std::memory_order_release);
    }
    sf_close(file);
    audio_sound_source_free(source);
    return at;
}

// Copies up to `frames` frames of `held` from frame `at` into `out`, as far as it is decoded.
int64_t held_read(const HeldSound& held, int64_t at, float* out, int64_t frames) {
    const int64_t n = std::clamp<int64_t>(held.decoded.load(std::memory_order_acquire) - at, 0, frames);
    const int16_t* from = held.samples.get() + at * held.channels;
    for (int64_t i = 0; i < n * held.channels; ++i) out[i] = static_cast<float>(from[i]) / 32768.0f;
    return n;
}

// One file channel. Every field is guarded by Mixer::lock.
struct FileChannel {
    SNDFILE* file = nullptr;                 // null with the readers and `held`: the row is free
    AudioMpegReader* mpeg_reader = nullptr;  // an MP3 stream, read without libsndfile
    AudioOggReader* ogg_reader = nullptr;    // Ogg Vorbis or Opus, read without libsndfile
    AudioSoundSource* source = nullptr;      // the view the file reads through, if any
    std::shared_ptr<HeldSound> held;         // a sound the library can't seek in, read decoded
    uint32_t generation = 0;                 // 1..0x7fffff, part of the handle
    int rate = 0;                            // the file's frames per second
    int channels = 0;                        // interleaved channels in the file
    int64_t frames = 0;                      // length in frames; shortened when the decoder ends early
    std::vector<float> buffer;               // decoded frames [buffer_start, buffer_start + buffer_frames)
    int64_t buffer_start = 0;
    int64_t buffer_frames = 0;
    int64_t file_cursor = 0;  // frame that the next read delivers, -1 unknown
    double position = 0;      // play position in the file's frames, 0..frames
    bool playing = false;
    bool loop = false;
    bool mpeg = false;                  // decoded by the MP3 decoder (needs the seek preroll)
    std::shared_ptr<FrameCount> count;  // while the frames are being counted (`held` decoded)
    int volume = 100;                   // 0..100
    AudioResampler resampler;           // at another rate than the output's, opened with the file
    AudioResamplerRun run;              // its run since the first play, a seek or a restart
    double left_at = -1;                // the position its mix left: any other is a seek

    bool open() const { return file || mpeg_reader || ogg_reader || held; }
};

struct Mixer {
    std::mutex lock;  // the channel table and output_rate; the mixing thread takes it too
    std::array<FileChannel, CHANNEL_TABLE_SIZE> channels;
    int output_rate = AUDIO_FREQUENCY;
    // The mixing thread's room for a resampled channel's frames, one channel at a time.
    std::array<float, 2 * MIX_FRAMES> made{};
};

Mixer mixer;

// Output device state, changed only under control_lock (init, free, lazy start).
struct Output {
    std::mutex control_lock;
    std::atomic<bool> started{false};
    bool by_init = false;  // started by audio_init (else lazily by a play)
    bool null_device = false;
    bool chosen_null = false;  // audio_init asked for the silent device itself
    bool sdl_audio = false;    // holds an SDL audio subsystem reference
    SDL_AudioDeviceID device = 0;
    std::thread null_thread;
    std::atomic<bool> null_stop{false};

    // A program that ends without audio_free (a test, a run stopped by its end cue) stops the
    // device here: the silent device's thread still running would end it with std::terminate,
    // and either device's thread would mix from a channel table that is gone.
    ~Output();
};

Output output;

// Recording state. `deliver_lock` serialises block delivery (device thread or feed) with
// audio_record_free; `spectrum_lock` guards the sample history.
struct Recorder {
    std::mutex control_lock;
    std::mutex deliver_lock;
    std::mutex spectrum_lock;
    bool initialised = false;
    int device = 0;
    bool sdl_audio = false;
    SDL_AudioDeviceID capture = 0;
    std::atomic<bool> running{false};
    std::atomic<AudioHandle> handle{0};
    AudioRecordProc proc = nullptr;  // under deliver_lock
    void* user = nullptr;
    int channels = 1;
    uint32_t generation = 0;
    std::array<float, FFT_SIZE> history{};  // the latest mono samples, ring
    size_t history_next = 0;
};

Recorder recorder;

// Seconds as whole 4-byte frames at 44100 Hz. A small bias keeps a position set in bytes
// reading back as the same bytes. Lengths are held to AUDIO_MAX_FILE_FRAMES at open, so the
// bound only keeps a wrong value from leaving the integer's range.
int64_t bytes_of_seconds(double seconds) {
    constexpr double most = static_cast<double>(AUDIO_MAX_FILE_FRAMES) * AUDIO_FREQUENCY;
    const double frames = std::floor(seconds * AUDIO_FREQUENCY + 1e-6);
    if (!(frames > 0)) return 0;
    return static_cast<int64_t>(std::min(frames, most)) * 4;
}

// ---- channel table ----

AudioHandle make_handle(int row, uint32_t generation) {
    return (generation << 8) | static_cast<AudioHandle>(row);
}

// The open channel of a handle, or null. Caller holds mixer.lock.
FileChannel* find_channel(AudioHandle handle) {
    if (handle == 0 || (handle & RECORD_HANDLE_BIT)) return nullptr;
    FileChannel& ch = mixer.channels[handle & 0xff];
    if (!ch.open() || ch.generation != (handle >> 8)) return nullptr;
    return &ch;
}

// Takes the frame count once it is done. Caller holds mixer.lock.
void take_count(FileChannel& ch) {
    if (!ch.count || !ch.count->done.load()) return;
    const int64_t frames = ch.count->frames.load();
    if (frames >= 0 && frames <= AUDIO_MAX_FILE_FRAMES) {
        ch.frames = frames;
        ch.position = std::min(ch.position, static_cast<double>(frames));
        if (ch.mpeg_reader && ch.count->mpeg) audio_mpeg_take_count(ch.mpeg_reader, *ch.count->mpeg);
    }
    ch.count.reset();
}

// Decodes up to `frames` frames at the read cursor into `out`; 0 at the decoder's end.
int64_t decode(FileChannel& ch, float* out, int64_t frames) {
    if (ch.held) return held_read(*ch.held, ch.file_cursor, out, frames);
    if (ch.mpeg_reader) return audio_mpeg_read(ch.mpeg_reader, out, frames);
    if (ch.ogg_reader) return audio_ogg_read(ch.ogg_reader, out, frames);
    return sf_readf_float(ch.file, out, frames);
}

// Puts the file's read cursor at `first`. Uses the buffer as scratch.
bool seek_to(FileChannel& ch, int64_t first) {
    if (ch.held) {
        ch.file_cursor = first;
        return true;
    }
    const int64_t start = ch.mpeg ? std::max<int64_t>(0, first - MPEG_SEEK_PREROLL) : first;
    const bool moved = ch.mpeg_reader  ? audio_mpeg_seek(ch.mpeg_reader, start)
                       : ch.ogg_reader ? audio_ogg_seek(ch.ogg_reader, start)
                                       : sf_seek(ch.file, start, SEEK_SET) >= 0;
    if (!moved) return false;
    for (int64_t at = start; at < first;) {
        const int64_t got = decode(ch, ch.buffer.data(), std::min(DECODE_FRAMES, first - at));
        if (got <= 0) return false;
        at += got;
    }
    ch.file_cursor = first;
    return true;
}

// Makes the buffer hold frame `first` and as many after it as fit. Caller holds mixer.lock.
bool refill(FileChannel& ch, int64_t first) {
    int64_t keep = 0;
    const int64_t buffer_end = ch.buffer_start + ch.buffer_frames;
    if (first >= ch.buffer_start && first < buffer_end && ch.file_cursor == buffer_end) {
        keep = buffer_end - first;
        std::memmove(ch.buffer.data(), ch.buffer.data() + (first - ch.buffer_start) * ch.channels,
                     static_cast<size_t>(keep * ch.channels) * sizeof(float));
    } else if (ch.file_cursor != first && !seek_to(ch, first)) {
        ch.file_cursor = -1;
        ch.buffer_frames = 0;
        return false;
    }
    ch.buffer_start = first;
    const int64_t got = decode(ch, ch.buffer.data() + keep * ch.channels, DECODE_FRAMES - keep);
    const int64_t read = got > 0 ? got : 0;
    ch.file_cursor += read;
    ch.buffer_frames = keep + read;
    return ch.buffer_frames > 0;
}

// Frames `index` and `index + 1` (as far as the file goes) in the buffer: a pointer to
// frame `index`, or null past the decodable end. Caller holds mixer.lock.
const float* frames_at(FileChannel& ch, int64_t index) {
    const int64_t need = ch.count ? 2 : std::min<int64_t>(2, ch.frames - index);
    if (index < ch.buffer_start || index + need > ch.buffer_start + ch.buffer_frames) {
        if (!refill(ch, index)) return nullptr;
    }
    return ch.buffer.data() + (index - ch.buffer_start) * ch.channels;
}

// A sample that is no number (a float file's NaN or infinity) plays as silence: once in the
// mix it would take every other channel's sound with it.
float finite_or_silence(float sample) {
    return std::isfinite(sample) ? sample : 0.0f;
}

void stereo_of(const FileChannel& ch, const float* frame, float* left, float* right) {
    *left = finite_or_silence(frame[0]);
    *right = finite_or_silence(ch.channels >= 2 ? frame[1] : frame[0]);
}

// Begins the channel's run of its resampler at its position. Caller holds mixer.lock.
void begin_run(FileChannel& ch, int output_rate) {
    const auto place = static_cast<int64_t>(std::llround(ch.position * output_rate));
    audio_resampler_begin(ch.resampler, ch.run, place, 0);
    ch.position = static_cast<double>(ch.run.place) / output_rate;
    ch.left_at = ch.position;
}

// Puts up to `most` of the channel's frames from frame `at` into `to` as two channels, a sample
// that is no number as silence; 0 at the decoder's end. Caller holds mixer.lock.
int64_t channel_frames(FileChannel& ch, int64_t at, float* to, int64_t most) {
    const bool held = at >= ch.buffer_start && at < ch.buffer_start + ch.buffer_frames;
    if (!held && !refill(ch, at)) {
        // The decoder ended before the length it announced: that is the real end.
        ch.frames = at;
        ch.count.reset();
        return 0;
    }
    const int64_t n = std::min(ch.buffer_start + ch.buffer_frames - at, most);
    const float* frame = ch.buffer.data() + (at - ch.buffer_start) * ch.channels;
    for (int64_t i = 0; i < n; ++i) stereo_of(ch, frame + i * ch.channels, &to[2 * i], &to[2 * i + 1]);
    return n;
}

// Adds `frames` output frames of a channel at another rate than the output's to `out`, through
// its resampler: a loop's wrap goes on in the same run. Caller holds mixer.lock.
void mix_resampled(FileChannel& ch, float* out, int frames, int output_rate) {
    AudioResampler& r = ch.resampler;
    if (r.in_rate != ch.rate || r.out_rate != output_rate || !r.swr) {
        // Opened for the output's rate at the file's open, or by the output's start at another
        // rate: only a failure there brings its filter's making here.
        if (!audio_resampler_open(r, ch.rate, output_rate)) {
            ch.playing = false;
            return;
        }
        ch.run = AudioResamplerRun{};
    }
    const float gain = static_cast<float>(ch.volume) / 100.0f;
    float* made = mixer.made.data();
    for (int i = 0; i < frames;) {
        if (ch.run.fed < 0 || ch.position != ch.left_at) begin_run(ch, output_rate);
        const AudioResamplerSource source{
            ch.count ? -1 : ch.frames, ch.loop,
            [&ch](int64_t at, float* to, int64_t most) { return channel_frames(ch, at, to, most); }};
        const int64_t want = std::min<int64_t>(frames - i, MIX_FRAMES);
        const int64_t got = audio_resampler_read(r, ch.run, source, made, want);
        for (int64_t k = 0; k < got; ++k) {
            out[2 * (i + k)] += made[2 * k] * gain;
            out[2 * (i + k) + 1] += made[2 * k + 1] * gain;
        }
        i += static_cast<int>(got);
        // Positions stay in the file's frames: a loop's passes wrap into its length.
        const int64_t pass = ch.count ? 0 : ch.frames * output_rate;
        ch.position = static_cast<double>(pass > 0 ? ch.run.place % pass : ch.run.place) / output_rate;
        ch.left_at = ch.position;
        if (got == want) continue;
        // The sound's end. A loop switched on after its end was given begins again where it wraps.
        if (ch.loop && pass > 0 && ch.run.end >= 0 && r.swr) {
            ch.left_at = -1;
            continue;
        }
        ch.position = static_cast<double>(ch.frames);
        ch.left_at = ch.position;
        ch.playing = false;
        return;
    }
}

// Whether a held sound's decode has gone past the frames the mix of `frames` output frames may
// read, from the channel's place or its run's on. Caller holds mixer.lock.
bool held_ready(const FileChannel& ch, int frames, int output_rate) {
    if (!ch.held || !ch.count) return true;  // decoded whole
    const int64_t from = std::max(ch.run.fed, static_cast<int64_t>(ch.position));
    const int64_t reads = int64_t{frames} * ch.rate / output_rate + 2 + audio_resampler_reads_ahead(ch.rate);
    return ch.held->decoded.load(std::memory_order_acquire) >= std::min(from + reads, ch.frames);
}

// Adds `frames` output frames of the channel to `out`. Caller holds mixer.lock.
void mix_channel(FileChannel& ch, float* out, int frames, int output_rate) {
    take_count(ch);
    // The decode runs thousands of times faster than the sound plays; just after the open, or a
    // seek far into it, the channel waits for it where it stands.
    if (!held_ready(ch, frames, output_rate)) return;
    // A file at the output's rate plays its frames as decoded, without a filter.
    if (ch.rate != output_rate) {
        mix_resampled(ch, out, frames, output_rate);
        return;
    }
    const double step = static_cast<double>(ch.rate) / output_rate;
    const float gain = static_cast<float>(ch.volume) / 100.0f;
    for (int i = 0; i < frames; ++i) {
        // While the frames are counted the length is a guess: the decoder's end decides.
        if (ch.position >= static_cast<double>(ch.frames) && !ch.count) {
            if (ch.loop && ch.frames > 0) {
                ch.position = std::fmod(ch.position, static_cast<double>(ch.frames));
            } else {
                ch.position = static_cast<double>(ch.frames);
                ch.playing = false;
                return;
            }
        }
        const int64_t i0 = static_cast<int64_t>(ch.position);
        const float frac = static_cast<float>(ch.position - static_cast<double>(i0));
        const float* a = frames_at(ch, i0);
        if (!a) {
            // The decoder ended before the length it announced: that is the real end.
            ch.frames = i0;
            ch.count.reset();
            continue;
        }
        float al, ar;
        stereo_of(ch, a, &al, &ar);
        float bl = al, br = ar;
        if (frac > 0 && i0 + 1 < ch.buffer_start + ch.buffer_frames) stereo_of(ch, a + ch.channels, &bl, &br);
        // Weighted so that huge samples of opposite sign give no infinity (and, summed with
        // another channel's opposite infinity, a NaN the clamp lets through).
        out[2 * i] += (al * (1 - frac) + bl * frac) * gain;
        out[2 * i + 1] += (ar * (1 - frac) + br * frac) * gain;
        ch.position += step;
    }
}

void close_channel(FileChannel& ch) {
    if (ch.file) sf_close(ch.file);
    ch.file = nullptr;
    audio_mpeg_close(ch.mpeg_reader);
    ch.mpeg_reader = nullptr;
    audio_ogg_close(ch.ogg_reader);
    ch.ogg_reader = nullptr;
    audio_sound_source_free(ch.source);
    ch.source = nullptr;
    if (ch.held) ch.held->stop = true;  // its thread closes the file
    ch.held.reset();
    ch.buffer.clear();
    ch.buffer.shrink_to_fit();
    ch.resampler = AudioResampler{};
    ch.run = AudioResamplerRun{};
    ch.left_at = -1;
    ch.count.reset();
    ch.playing = false;
}

// ---- output device ----

void sdl_output_callback(void*, Uint8* stream, int length) {
    audio_render(reinterpret_cast<float*>(stream), length / static_cast<int>(2 * sizeof(float)));
}

void null_device_loop(int rate) {
    std::vector<float> scratch(2 * DEVICE_BUFFER_FRAMES);
    const auto period = std::chrono::duration<double>(static_cast<double>(DEVICE_BUFFER_FRAMES) / rate);
    auto next = std::chrono::steady_clock::now();
    while (!output.null_stop.load()) {
        audio_render(scratch.data(), DEVICE_BUFFER_FRAMES);
        next += std::chrono::duration_cast<std::chrono::steady_clock::duration>(period);
        std::this_thread::sleep_until(next);
    }
}

// Opens an SDL output device; 0 on failure (error text set).
SDL_AudioDeviceID open_sdl_output(int device, int frequency) {
    const char* name = nullptr;
    if (device >= 1) {
        name = SDL_GetAudioDeviceName(device - 1, 0);
        if (!name) {
            set_error("audio: no output device " + std::to_string(device));
            return 0;
        }
    }
    SDL_AudioSpec want{};
    want.freq = frequency;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = DEVICE_BUFFER_FRAMES;
    want.callback = sdl_output_callback;
    SDL_AudioSpec have{};
    const SDL_AudioDeviceID id = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
    if (id == 0) set_error(std::string("audio: can't open output device: ") + SDL_GetError());
    return id;
}

// Stops whatever device runs. Caller holds output.control_lock.
void stop_output_device() {
    if (output.device) {
        SDL_CloseAudioDevice(output.device);
        output.device = 0;
    }
    if (output.null_thread.joinable()) {
        output.null_stop = true;
        output.null_thread.join();
    }
    if (output.sdl_audio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        output.sdl_audio = false;
    }
    output.null_device = false;
    output.chosen_null = false;
    output.started = false;
}

Output::~Output() {
    std::lock_guard g(control_lock);
    stop_output_device();
}

// Opens the resamplers of the open channels that `rate` needs and they were not opened for,
// each outside the mixer's lock.
void open_resamplers(int rate) {
    struct Row {
        int row;
        uint32_t generation;
        int file_rate;
    };
    std::vector<Row> rows;
    rows.reserve(CHANNEL_TABLE_SIZE);
    {
        std::lock_guard g(mixer.lock);
        for (int row = 0; row < CHANNEL_TABLE_SIZE; ++row) {
            const FileChannel& ch = mixer.channels[row];
            if (ch.open() && ch.rate != rate && ch.resampler.out_rate != rate)
                rows.push_back({row, ch.generation, ch.rate});
        }
    }
    for (const Row& row : rows) {
        AudioResampler made;
        if (!audio_resampler_open(made, row.file_rate, rate)) continue;
        std::lock_guard g(mixer.lock);
        FileChannel& ch = mixer.channels[row.row];
        if (!ch.open() || ch.generation != row.generation) continue;
        std::swap(ch.resampler, made);  // the one it held goes with `made`, after the lock
        ch.run = AudioResamplerRun{};
    }
}

// Starts a device. Caller holds output.control_lock and no device runs.
bool start_output_device(int device, int frequency, bool allow_null) {
    {
        std::lock_guard g(mixer.lock);
        mixer.output_rate = frequency;
    }
    open_resamplers(frequency);
    if (device != AUDIO_DEVICE_NULL && device != AUDIO_DEVICE_MANUAL) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            set_error(std::string("audio: can't start SDL audio: ") + SDL_GetError());
        } else {
            output.sdl_audio = true;
            output.device = open_sdl_output(device, frequency);
            if (output.device) {
                SDL_PauseAudioDevice(output.device, 0);
                output.started = true;
                return true;
            }
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            output.sdl_audio = false;
        }
        if (!allow_null) return false;
    }
    output.null_device = true;
    if (device != AUDIO_DEVICE_MANUAL) {
        output.null_stop = false;
        output.null_thread = std::thread(null_device_loop, frequency);
    }
    output.started = true;
    return true;
}

// Starts the default output for a channel played before (or without) audio_init, so that
// file channels sound whether or not the sound library part was started.
void ensure_output() {
    if (output.started.load()) return;
    std::lock_guard g(output.control_lock);
    if (output.started.load()) return;
    output.by_init = false;
    start_output_device(AUDIO_DEVICE_DEFAULT, AUDIO_FREQUENCY, true);
}

// ---- recording ----

void deliver_block(const int16_t* samples, size_t frames) {
    std::lock_guard g(recorder.deliver_lock);
    if (!recorder.running.load()) return;
    const size_t channels = static_cast<size_t>(recorder.channels);
    {
        std::lock_guard s(recorder.spectrum_lock);
        for (size_t i = 0; i < frames; ++i) {
            float v = 0;
            for (size_t c = 0; c < channels; ++c) v += samples[i * channels + c];
            recorder.history[recorder.history_next] = v / (32768.0f * static_cast<float>(channels));
            recorder.history_next = (recorder.history_next + 1) % FFT_SIZE;
        }
    }
    bool go_on = true;
    if (recorder.proc) {
        go_on = recorder.proc(recorder.handle.load(), samples,
                              static_cast<uint32_t>(frames * channels * sizeof(int16_t)), recorder.user);
    }
    if (!go_on) recorder.running = false;
}

// The device was opened with the recorder's channel count, which stays until it is closed.
void sdl_capture_callback(void* userdata, Uint8* stream, int length) {
    const size_t frame_bytes = sizeof(int16_t) * static_cast<size_t>(reinterpret_cast<intptr_t>(userdata));
    deliver_block(reinterpret_cast<const int16_t*>(stream), static_cast<size_t>(length) / frame_bytes);
}

struct FftState {
    std::mutex lock;
    float* input = nullptr;
    fftwf_complex* output = nullptr;
    fftwf_plan plan = nullptr;
    std::array<float, FFT_SIZE> window{};
};

// The planner is not thread-safe: one plan, made once, used under its lock.
FftState& fft_state() {
    static FftState* state = [] {
        auto* s = new FftState;
        s->input = fftwf_alloc_real(FFT_SIZE);
        s->output = fftwf_alloc_complex(FFT_SIZE / 2 + 1);
        s->plan = fftwf_plan_dft_r2c_1d(FFT_SIZE, s->input, s->output, FFTW_ESTIMATE);
        for (int n = 0; n < FFT_SIZE; ++n)
            s->window[n] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * n / FFT_SIZE));
        return s;
    }();
    return *state;
}

}  // namespace

const char* audio_last_error() {
    return last_error.c_str();
}

void audio_set_error(const char* text) {
    set_error(text);
}

// ---- output ----

bool audio_init(int device, int frequency, bool allow_null) {
    if (frequency <= 0) {
        set_error("audio: bad frequency " + std::to_string(frequency));
        return false;
    }
    std::lock_guard g(output.control_lock);
    if (output.started.load()) {
        if (output.by_init) {
            set_error("audio: output already started");
            return false;
        }
        stop_output_device();  // a lazily started default gives way to the chosen device
    }
    output.by_init = true;
    const bool ok = start_output_device(device, frequency, allow_null);
    output.chosen_null = ok && device == AUDIO_DEVICE_NULL;
    return ok;
}

void audio_ensure_audible() {
    std::lock_guard g(output.control_lock);
    if (output.started.load() && !output.chosen_null) return;
    int frequency = AUDIO_FREQUENCY;
    {
        std::lock_guard m(mixer.lock);
        frequency = mixer.output_rate;
    }
    if (output.started.load()) stop_output_device();
    start_output_device(AUDIO_DEVICE_DEFAULT, frequency, true);
}

void audio_free() {
    audio_record_free();
    {
        std::lock_guard g(output.control_lock);
        stop_output_device();
        output.by_init = false;
    }
    {
        std::lock_guard g(mixer.lock);
        for (FileChannel& ch : mixer.channels) close_channel(ch);
    }
    counters.join(false);
}

bool audio_is_started() {
    return output.started.load();
}

bool audio_is_null_device() {
    std::lock_guard g(output.control_lock);
    return output.started.load() && output.null_device;
}

void audio_set_volume(uint32_t percent) {
    master_volume_percent.store(std::min<uint32_t>(percent, 100));
}
uint32_t audio_volume() {
    return master_volume_percent.load();
}

void audio_render(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * frames, 0.0f);
    std::lock_guard g(mixer.lock);
    for (FileChannel& ch : mixer.channels) {
        if (ch.open() && ch.playing) mix_channel(ch, out, frames, mixer.output_rate);
    }
    const float gain = static_cast<float>(master_volume_percent.load()) / 100.0f;
    for (int i = 0; i < 2 * frames; ++i) out[i] = std::clamp(out[i] * gain, -1.0f, 1.0f);
}

// ---- file channels ----

namespace {
// The decoder of a file being opened: one of the three, and what it says of the sound.
struct OpenedSound {
    SNDFILE* file = nullptr;
    AudioSoundSource* source = nullptr;
    std::shared_ptr<HeldSound> held;
    AudioMpegReader* mpeg_reader = nullptr;
    AudioOggReader* ogg_reader = nullptr;
    AudioStreamFormat format;
    std::shared_ptr<FrameCount> count;

    void close() {
        if (file) sf_close(file);
        audio_sound_source_free(source);
        if (held) held->stop = true;
        audio_mpeg_close(mpeg_reader);
        audio_ogg_close(ogg_reader);
        *this = OpenedSound{};
    }
};

bool open_mpeg(int fd, bool search, OpenedSound& sound, std::string& reason) {
    // The counter reads the file through a descriptor of its own.
    FileOpenError quiet;
    const int count_fd = file_read_open(file_fd_path(fd).c_str(), &quiet);
    sound.mpeg_reader = audio_mpeg_open(fd, sound.format, reason, search);
    if (!sound.mpeg_reader) {
        if (count_fd >= 0) ::close(count_fd);
        return false;
    }
    if (count_fd >= 0) {
        sound.count = start_count([count_fd, search](FrameCount& count) {
            count.mpeg = audio_mpeg_count(count_fd, search);
            return audio_mpeg_count_frames(count.mpeg.get());
        });
    }
    return true;
}

// The frames libsndfile decodes of the file at `fd` (closed when it returns), -1 when it does
// not open: a FLAC written to a pipe gives no length in its header (0, unknown), and other
// players read it to its end.
int64_t count_decoded_frames(int fd) {
    SF_INFO info{};
    SNDFILE* file = sf_open(file_fd_path(fd).c_str(), SFM_READ, &info);
    ::close(fd);
    if (!file) return -1;
    std::vector<float> block(static_cast<size_t>(DECODE_FRAMES) *
                             static_cast<size_t>(std::max(info.channels, 1)));
    int64_t frames = 0;
    for (sf_count_t got; (got = sf_readf_float(file, block.data(), DECODE_FRAMES)) > 0;) frames += got;
    sf_close(file);
    return frames;
}

// Hands the library's handle of a sound it can't seek in (and its door) to a thread that
// decodes it whole into `sound.held`, from which it plays; false, with `reason`, when it is too
// long to hold or its room can't be had.
bool hold_unseekable(OpenedSound& sound, const SF_INFO& info, std::string& reason) {
    // A sound that can't be played is refused by its open's caller for that.
    if (info.seekable || !unusable_format(info).empty()) return true;
    if (info.frames > MAX_HELD_SAMPLES / info.channels) {
        reason = "a sound in a coding the decoder can't seek in is held decoded, up to " +
                 std::to_string(MAX_HELD_SAMPLES) + " samples (2.3 hours of 8 kHz mono), and this one has " +
                 std::to_string(int64_t{info.frames} * info.channels) + " samples";
        sound.close();
        return false;
    }
    auto held = std::make_shared<HeldSound>();
    held->room = info.frames;
    held->channels = info.channels;
    held->samples.reset(new (std::nothrow) int16_t[static_cast<size_t>(info.frames * info.channels)]);
    if (!held->samples) {
        reason = "its decode can't be held (out of memory)";
        sound.close();
        return false;
    }
    sound.count = start_count([held, file = sound.file, source = sound.source](FrameCount&) {
        return decode_held(*held, file, source);
    });
    sound.file = nullptr;
    sound.source = nullptr;
    sound.held = std::move(held);
    return true;
}

// Opens the decoder that reads the file at `fd` (which it takes); false with `reason` set
// and `verb` saying whether the file could not be opened or opened and cannot be played.
bool open_sound(const char* path, int fd, OpenedSound& sound, std::string& reason, const char*& verb) {
    verb = "play";
    // Some taggers put ID3v2 tags before any file: an Ogg file's pages are read from behind them.
    if (const int64_t tags = audio_id3v2_end(fd); audio_is_ogg(fd, tags)) {
        sound.ogg_reader = audio_ogg_open(fd, tags, sound.format, reason);
        return sound.ogg_reader != nullptr;
    }
    // A WAV, W64 or AIFF file reaches the library only as the header the walk wrote and the
    // sound's bytes behind it.
    const AudioContainer found = audio_container_find(fd);
    if (found.kind == AudioContainer::REFUSED) {
        reason = found.reason;
        verb = "open";
        ::close(fd);
        return false;
    }
    if (found.kind == AudioContainer::WRAPPED) {
        SF_INFO info{};
        sound.file = audio_open_wrapped(fd, found, info, sound.source, reason);
        if (!sound.file) return false;
        sound.format = AudioStreamFormat{info.samplerate, info.channels, info.frames};
        return hold_unseekable(sound, info, reason);
    }
    // The library opens the same file again by its descriptor's name and keeps its own handle.
    SF_INFO info{};
    SNDFILE* file = sf_open(file_fd_path(fd).c_str(), SFM_READ, &info);
    if (!file) {
        reason = open_failure_reason(path, fd, sf_strerror(nullptr));
        verb = "open";
        if (reason != "Format not recognised") {
            ::close(fd);
            return false;
        }
        // libsndfile takes an MP3 only when a frame (or an ID3v2 tag it can step over) starts
        // the file; the decoder looks past other bytes for the first frame, as players do.
        return open_mpeg(fd, true, sound, reason);
    }
    // libsndfile never reads an MP3 past the length it guessed at open: the decoder reads it,
    // from the descriptor the door opened.
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_MPEG) {
        sf_close(file);
        return open_mpeg(fd, false, sound, reason);
    }
    if ((info.format & SF_FORMAT_TYPEMASK) == SF_FORMAT_FLAC && info.frames == SF_COUNT_MAX &&
        info.channels > 0 && info.channels <= MAX_FILE_CHANNELS) {
        // The length is counted on a thread of its own, as an MP3's: the decoder's end decides
        // until then. Meanwhile the guess is what the file would hold uncompressed, less than it holds.
        FileOpenError quiet;
        const int count_fd = file_read_open(file_fd_path(fd).c_str(), &quiet);
        struct stat st {};
        if (count_fd >= 0) {
            info.frames = fstat(fd, &st) == 0 ? st.st_size / (2 * info.channels) : 0;
            sound.count = start_count([count_fd](FrameCount&) { return count_decoded_frames(count_fd); });
        }
    }
    ::close(fd);
    sound.file = file;
    sound.format = AudioStreamFormat{info.samplerate, info.channels, info.frames};
    return hold_unseekable(sound, info, reason);
}
}  // namespace

AudioHandle audio_stream_create_file(const char* path) {
    if (!path || !*path) {
        set_error("audio: no file name");
        return 0;
    }
    // Through the door: a pipe or a device at the name never holds the caller.
    FileOpenError refused;
    const int fd = file_read_open(path, &refused);
    if (fd < 0) {
        set_error(std::string("audio: can't open ") + path + ": " + refused.reason);
        return 0;
    }
    OpenedSound sound;
    std::string reason;
    const char* verb = "";
    if (!open_sound(path, fd, sound, reason, verb)) {
        set_error(std::string("audio: can't ") + verb + " " + path + ": " + reason);
        return 0;
    }
    SF_INFO info{};
    info.samplerate = sound.format.rate;
    info.channels = sound.format.channels;
    info.frames = sound.format.frames;
    if (const std::string unusable = unusable_format(info); !unusable.empty()) {
        sound.close();
        set_error(std::string("audio: can't play ") + path + ": " + unusable);
        return 0;
    }
    // A sound at another rate than the output's has its filter made and its buffers sized here,
    // outside the mixer's lock: its mix allocates nothing.
    int output_rate = AUDIO_FREQUENCY;
    {
        std::lock_guard g(mixer.lock);
        output_rate = mixer.output_rate;
    }
    AudioResampler resampler;
    if (info.samplerate != output_rate && !audio_resampler_open(resampler, info.samplerate, output_rate)) {
        sound.close();
        set_error(std::string("audio: can't play ") + path + ": its resampler can't be made (out of memory)");
        return 0;
    }
    std::lock_guard g(mixer.lock);
    for (int row = 0; row < CHANNEL_TABLE_SIZE; ++row) {
        FileChannel& ch = mixer.channels[row];
        if (ch.open()) continue;
        const uint32_t generation = (ch.generation % 0x7fffff) + 1;
        ch = FileChannel{};
        ch.generation = generation;
        ch.file = sound.file;
        ch.mpeg_reader = sound.mpeg_reader;
        ch.ogg_reader = sound.ogg_reader;
        ch.source = sound.source;
        ch.held = sound.held;
        ch.rate = info.samplerate;
        ch.channels = info.channels;
        ch.frames = info.frames;
        ch.mpeg = sound.mpeg_reader != nullptr;
        ch.count = sound.count;
        ch.buffer.assign(static_cast<size_t>(DECODE_FRAMES * info.channels), 0.0f);
        ch.resampler = std::move(resampler);
        return make_handle(row, ch.generation);
    }
    sound.close();
    set_error("audio: too many open channels");
    return 0;
}

bool audio_stream_free(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return false;
    close_channel(*ch);
    return true;
}

bool audio_channel_play(AudioHandle channel, bool restart) {
    {
        std::lock_guard g(mixer.lock);
        FileChannel* ch = find_channel(channel);
        if (!ch) return false;
        if (restart) ch->position = 0;
        ch->playing = true;
    }
    ensure_output();
    return true;
}

bool audio_channel_stop(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return false;
    ch->playing = false;
    return true;
}

bool audio_channel_is_playing(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    return ch && ch->playing;
}

bool audio_channel_set_loop(AudioHandle channel, bool loop) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return false;
    ch->loop = loop;
    return true;
}

bool audio_channel_set_seconds(AudioHandle channel, double seconds) {
    if (!std::isfinite(seconds)) return false;
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return false;
    take_count(*ch);
    const double position = std::max(0.0, seconds) * ch->rate;
    // While the frames are counted the end is not known yet: the decoder's end decides.
    ch->position = std::min(position, static_cast<double>(ch->count ? AUDIO_MAX_FILE_FRAMES : ch->frames));
    return true;
}

double audio_channel_get_seconds(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return -1;
    return ch->position / ch->rate;
}

double audio_channel_length_seconds(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return -1;
    take_count(*ch);
    return static_cast<double>(ch->frames) / ch->rate;
}

bool audio_channel_length_final(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return false;
    take_count(*ch);
    return !ch->count;
}

int64_t audio_channel_length_bytes(AudioHandle channel) {
    const double seconds = audio_channel_length_seconds(channel);
    if (seconds < 0) return -1;
    return bytes_of_seconds(seconds);
}

bool audio_channel_set_volume(AudioHandle channel, int volume) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    if (!ch) return false;
    ch->volume = std::clamp(volume, 0, 100);
    return true;
}

int audio_channel_get_volume(AudioHandle channel) {
    std::lock_guard g(mixer.lock);
    FileChannel* ch = find_channel(channel);
    return ch ? ch->volume : -1;
}

bool audio_channel_set_position(AudioHandle channel, uint64_t byte_position) {
    // Whole frames of 4 bytes at 44100 Hz, whatever the file's own format.
    const double seconds = static_cast<double>(byte_position / 4) / AUDIO_FREQUENCY;
    return audio_channel_set_seconds(channel, seconds);
}

int64_t audio_channel_get_position(AudioHandle channel) {
    const double seconds = audio_channel_get_seconds(channel);
    if (seconds < 0) return -1;
    return bytes_of_seconds(seconds);
}

// ---- recording ----

bool audio_record_init(int device) {
    std::lock_guard g(recorder.control_lock);
    if (recorder.initialised) {
        set_error("audio: recording already initialised");
        return false;
    }
    if (device != AUDIO_DEVICE_MANUAL) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
            set_error(std::string("audio: can't start SDL audio: ") + SDL_GetError());
            return false;
        }
        recorder.sdl_audio = true;
    }
    recorder.device = device;
    recorder.initialised = true;
    return true;
}

AudioHandle audio_record_start(int frequency, int channels, AudioRecordProc proc, void* user) {
    std::lock_guard g(recorder.control_lock);
    if (!recorder.initialised) {
        set_error("audio: recording not initialised");
        return 0;
    }
    if (recorder.handle.load() != 0) {
        set_error("audio: recording already started");
        return 0;
    }
    if (frequency <= 0 || channels < 1 || channels > 2) {
        set_error("audio: bad recording format");
        return 0;
    }
    {
        std::lock_guard d(recorder.deliver_lock);
        recorder.proc = proc;
        recorder.user = user;
        recorder.channels = channels;
        std::lock_guard s(recorder.spectrum_lock);
        recorder.history.fill(0);
        recorder.history_next = 0;
    }
    if (recorder.device != AUDIO_DEVICE_MANUAL) {
        const char* name = nullptr;
        if (recorder.device >= 1) {
            name = SDL_GetAudioDeviceName(recorder.device, 1);
            if (!name) {
                set_error("audio: no capture device " + std::to_string(recorder.device));
                return 0;
            }
        }
        SDL_AudioSpec want{};
        want.freq = frequency;
        want.format = AUDIO_S16LSB;
        want.channels = static_cast<Uint8>(channels);
        want.samples = DEVICE_BUFFER_FRAMES;
        want.callback = sdl_capture_callback;
        want.userdata = reinterpret_cast<void*>(static_cast<intptr_t>(channels));
        SDL_AudioSpec have{};
        recorder.capture = SDL_OpenAudioDevice(name, 1, &want, &have, 0);
        if (recorder.capture == 0) {
            set_error(std::string("audio: can't open capture device: ") + SDL_GetError());
            return 0;
        }
    }
    recorder.generation = (recorder.generation % 0x7fffffffu) + 1;
    const AudioHandle handle = RECORD_HANDLE_BIT | recorder.generation;
    recorder.handle = handle;
    recorder.running = true;
    if (recorder.capture) SDL_PauseAudioDevice(recorder.capture, 0);
    return handle;
}

bool audio_record_stop(AudioHandle channel) {
    std::lock_guard g(recorder.control_lock);
    if (channel == 0 || channel != recorder.handle.load()) return false;
    recorder.running = false;
    if (recorder.capture) SDL_PauseAudioDevice(recorder.capture, 1);
    return true;
}

void audio_record_free() {
    std::lock_guard g(recorder.control_lock);
    recorder.running = false;
    // Closing waits for the device thread, which never waits for control_lock.
    if (recorder.capture) {
        SDL_CloseAudioDevice(recorder.capture);
        recorder.capture = 0;
    }
    {
        std::lock_guard d(recorder.deliver_lock);  // waits for a feed in progress
        recorder.proc = nullptr;
        recorder.user = nullptr;
        recorder.handle = 0;
    }
    if (recorder.sdl_audio) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        recorder.sdl_audio = false;
    }
    recorder.initialised = false;
}

AudioHandle audio_record_channel() {
    return recorder.handle.load();
}

void audio_record_feed(const int16_t* samples, size_t count) {
    if (!samples || count == 0) return;
    deliver_block(samples, count);
}

bool audio_channel_get_fft512(AudioHandle channel, float* out) {
    if (channel == 0 || channel != recorder.handle.load()) {
        set_error("audio: not a recording channel");
        return false;
    }
    FftState& fft = fft_state();
    std::lock_guard f(fft.lock);
    {
        std::lock_guard s(recorder.spectrum_lock);
        for (int n = 0; n < FFT_SIZE; ++n) {
            fft.input[n] = recorder.history[(recorder.history_next + n) % FFT_SIZE] * fft.window[n];
        }
    }
    fftwf_execute(fft.plan);
    // The window's sum is FFT_SIZE / 2, so 2 / (FFT_SIZE / 2) brings a full-scale sine to 1.
    constexpr float scale = 4.0f / FFT_SIZE;
    for (int k = 0; k < AUDIO_SPECTRUM_BINS; ++k) {
        out[k] = std::hypot(fft.output[k][0], fft.output[k][1]) * scale;
    }
    return true;
}
