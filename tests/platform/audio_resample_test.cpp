// Sounds at another rate than the output's, played through the mix on the manual device: a
// tone keeps its level and nothing else sounds (aliases, images) through 20 kHz, measured by
// FFTW on the played frames; the sound keeps its time and its last frames, at its end, a seek
// and a loop's wrap, against FFmpeg's decode resampled by soxr; a looped piece goes on as
// FFmpeg's soxr of it repeated, and a run begun after another (a seek, a restart) plays as one
// from the sound's start; and a part whose decoder lands at another rate than a seek placed it
// by plays from its first decoded frame. The mix of such a sound allocates nothing.
#include <fftw3.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <numeric>
#include <string>
#include <vector>

#include "platform/audio.h"
#include "platform/audio_internal.h"
#include "tests/platform/sound_files.h"

// Allocations on a thread that counts them, through every allocator the libraries call
// (operator new, FFmpeg's av_malloc, soxr's own): under a sanitizer through its hook, else by
// this program's malloc in front of the C library's.
namespace {
thread_local bool counting_allocations = false;
std::atomic<int64_t> allocations{0};
void note_allocation() {
    if (counting_allocations) allocations.fetch_add(1, std::memory_order_relaxed);
}
}  // namespace
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
namespace {
// The sanitizer takes the pair of hooks or none.
const int allocation_hook = __sanitizer_install_malloc_and_free_hooks(
    [](const volatile void*, size_t) { note_allocation(); }, [](const volatile void*) {});
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void* malloc(size_t size) noexcept {
    note_allocation();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    note_allocation();
    return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) noexcept {
    note_allocation();
    return __libc_realloc(block, size);
}
void* memalign(size_t alignment, size_t size) noexcept {
    note_allocation();
    return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) noexcept {
    note_allocation();
    return __libc_memalign(alignment, size);
}
int posix_memalign(void** block, size_t alignment, size_t size) noexcept {
    note_allocation();
    void* made = __libc_memalign(alignment, size);
    if (!made) return ENOMEM;
    *block = made;
    return 0;
}
}
#endif

namespace {

using sound_files::read_floats;
using sound_files::run;
using sound_files::write_float_wav;

// A folder of the resampler's tests.
struct Folder : sound_files::Folder {
    Folder() : sound_files::Folder("audio_resample_") {}
};

// FFmpeg's decode of `name` as two channels, taken to each rate of `rates` in turn by soxr at
// its highest precision.
std::vector<float> ffmpeg_resampled(const Folder& folder, const std::string& name,
                                    const std::vector<int>& rates, bool opus = false) {
    std::string filters = "pan=stereo|c0=c0|c1=c0";
    for (const int rate : rates)
        filters += ",aresample=" + std::to_string(rate) + ":resampler=soxr:precision=28";
    return sound_files::ffmpeg_floats(folder, name, filters, opus);
}

// Plays the file on the manual device at 44.1 kHz from `from_seconds` for `frames` frames,
// in the device's blocks.
struct Played {
    std::vector<float> frames;  // interleaved left, right
    bool ended = false;
    double seconds = 0;  // the position afterwards
    double length = 0;   // the channel's length in seconds
};
Played play(const std::string& path, int64_t frames, double from_seconds = 0, bool loop = false) {
    Played p;
    EXPECT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    EXPECT_NE(ch, 0u) << audio_last_error();
    if (ch != 0) {
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
        audio_channel_set_loop(ch, loop);
        audio_channel_play(ch, false);
        if (from_seconds > 0) audio_channel_set_seconds(ch, from_seconds);
        p.frames.resize(2 * static_cast<size_t>(frames));
        for (int64_t at = 0; at < frames; at += 1024) {
            audio_render(p.frames.data() + 2 * at, static_cast<int>(std::min<int64_t>(1024, frames - at)));
        }
        p.ended = !audio_channel_is_playing(ch);
        p.seconds = audio_channel_get_seconds(ch);
        p.length = audio_channel_length_seconds(ch);
    }
    audio_free();
    return p;
}

// A Kaiser window of beta 20, whose side lobes lie some 150 dB down, over one second at 44.1 kHz
// (so that a tone of whole hertz lies on its bin).
const std::vector<double>& kaiser_window() {
    static const std::vector<double> window = [] {
        constexpr int n = AUDIO_FREQUENCY;
        const auto i0 = [](double x) {
            double s = 1, t = 1;
            for (int k = 1; k < 200 && t > 1e-20 * s; ++k) {
                t *= (x / (2 * k)) * (x / (2 * k));
                s += t;
            }
            return s;
        };
        std::vector<double> w(n);
        for (int i = 0; i < n; ++i) {
            const double r = 2.0 * i / (n - 1) - 1;
            w[i] = i0(20 * std::sqrt(std::max(0.0, 1 - r * r))) / i0(20);
        }
        return w;
    }();
    return window;
}

// The magnitude at every whole hertz of one second of the left channel from frame `first`, as
// a sine's amplitude.
std::vector<double> spectrum(const std::vector<float>& stereo, size_t first) {
    constexpr int n = AUDIO_FREQUENCY;
    const std::vector<double>& window = kaiser_window();
    double sum = 0;
    for (const double w : window) sum += w;
    float* in = fftwf_alloc_real(n);
    fftwf_complex* out = fftwf_alloc_complex(n / 2 + 1);
    const fftwf_plan plan = fftwf_plan_dft_r2c_1d(n, in, out, FFTW_ESTIMATE);
    for (int i = 0; i < n; ++i) in[i] = static_cast<float>(stereo[2 * (first + i)] * window[i]);
    fftwf_execute(plan);
    std::vector<double> magnitude(n / 2 + 1);
    for (int k = 0; k <= n / 2; ++k) magnitude[k] = std::hypot(out[k][0], out[k][1]) * 2 / sum;
    fftwf_destroy_plan(plan);
    fftwf_free(out);
    fftwf_free(in);
    return magnitude;
}

constexpr int TONE_BINS = 12;  // the window's main lobe, and some, about the tone

// A sine's amplitude at `hz` from the spectrum (its power over the main lobe).
double tone_amplitude(const std::vector<double>& magnitude, int hz) {
    // The window's noise bandwidth, in bins.
    double sum = 0, squares = 0;
    for (const double w : kaiser_window()) {
        sum += w;
        squares += w * w;
    }
    const double noise_bins = static_cast<double>(kaiser_window().size()) * squares / (sum * sum);
    double power = 0;
    for (int k = hz - TONE_BINS; k <= hz + TONE_BINS; ++k) power += magnitude[k] * magnitude[k];
    return std::sqrt(power / noise_bins);
}

// The loudest bin through 20 kHz away from the tone, in dB of `level`, and its frequency.
std::pair<double, int> worst_other(const std::vector<double>& magnitude, int hz, double level) {
    double worst = 0;
    int at = 0;
    for (int k = 0; k <= 20000; ++k) {
        if (std::abs(k - hz) <= TONE_BINS) continue;
        if (magnitude[k] > worst) {
            worst = magnitude[k];
            at = k;
        }
    }
    return {20 * std::log10(std::max(worst, 1e-30) / level), at};
}

// WAV tones of other rates: the tone within 0.1 dB of its level in the file, everything else
// through 20 kHz more than 90 dB under it. The straight lines between frames that played
// here before gave a 48 kHz file's 14.4 kHz tone a 10.5 kHz one at -13.6 dB beside it.
TEST(AudioResample, TonesOfOtherRatesPlayAtTheirLevelWithNothingElseThrough20kHz) {
    const Folder folder;
    struct Case {
        int rate;
        int hz;
        int channels;
    };
    const Case cases[] = {
        {48000, 14400, 1}, {48000, 19000, 2}, {48000, 1000, 1},  {22050, 6600, 1}, {22050, 10000, 2},
        {32000, 9000, 1},  {96000, 19500, 2}, {88200, 15000, 1}, {8000, 3000, 1},  {192000, 20000, 1},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.rate) + "_" + std::to_string(c.hz) + ".wav";
        SCOPED_TRACE(name);
        ASSERT_TRUE(run(folder, "sox -n -r " + std::to_string(c.rate) + " -c " + std::to_string(c.channels) +
                                    " -b 32 -e floating-point " + name + " synth 1.5 sine " +
                                    std::to_string(c.hz) + " vol 0.5"));
        const Played played = play(folder / name, 66150);
        ASSERT_EQ(played.frames.size(), 2u * 66150);
        const std::vector<double> magnitude = spectrum(played.frames, 11025);
        const double level = tone_amplitude(magnitude, c.hz);
        EXPECT_NEAR(20 * std::log10(level / 0.5), 0.0, 0.1);
        const auto [worst, at] = worst_other(magnitude, c.hz, level);
        EXPECT_LT(worst, -90.0) << "at " << at << " Hz";
        // Both channels alike (a mono file's one twice).
        for (size_t i = 11025; i < 11025 + 4410; ++i)
            ASSERT_EQ(played.frames[2 * i], played.frames[2 * i + 1]);
    }
}

// Every bin through 20 kHz no louder than the reference's (FFmpeg's decode taken to the same
// rates by soxr) by more than 1 dB plus 90 dB under `level`: a lossy codec's own noise is the
// reference's too, an alias or image is not.
void expect_no_more_than(const std::vector<double>& played, const std::vector<double>& reference,
                         double level) {
    size_t louder = 0;
    int first = -1;
    for (int k = 0; k <= 20000; ++k) {
        const double bound = reference[k] * std::pow(10.0, 1.0 / 20) + level * std::pow(10.0, -90.0 / 20);
        if (played[k] > bound && louder++ == 0) first = k;
    }
    EXPECT_EQ(louder, 0u) << "from " << first
                          << " Hz: " << (first >= 0 ? 20 * std::log10(played[first] / level) : 0.0)
                          << " dB where the reference has "
                          << (first >= 0 ? 20 * std::log10(std::max(reference[first], 1e-30) / level) : 0.0)
                          << " dB";
}

// Lossy files: an Opus file (decoded at 48 kHz) and the later part of a joined MP3 at another
// rate than the first part's, held to the codec's own spectrum as FFmpeg decodes it plus 90 dB
// under the tone, and the tone to its level there within 0.1 dB. In a 22.05 kHz file a later
// 44.1 kHz part's 15 kHz tone lies past the half of the rate it plays at: nothing of it
// sounds (it played as 7,050 Hz at -8.4 dB).
TEST(AudioResample, OpusAndAJoinedMp3sLaterPartPlayWithNothingTheCodecDoesNotGive) {
    const Folder folder;
    // The Opus file: its decode from frame 0 lines up with FFmpeg's frame for frame.
    {
        SCOPED_TRACE("Opus at 48 kHz");
        ASSERT_TRUE(run(folder,
                        "sox -n -r 48000 -c 1 -b 16 o.wav synth 1.5 sine 14400 vol 0.5 && "
                        "opusenc --quiet --bitrate 256 o.wav o.opus"));
        const std::vector<float> reference = ffmpeg_resampled(folder, "o.opus", {AUDIO_FREQUENCY}, true);
        ASSERT_GE(reference.size(), 2u * 60000);
        const Played played = play(folder / "o.opus", 66150);
        const std::vector<double> p = spectrum(played.frames, 11025);
        const std::vector<double> r = spectrum(reference, 11025);
        EXPECT_NEAR(20 * std::log10(tone_amplitude(p, 14400) / tone_amplitude(r, 14400)), 0.0, 0.1);
        expect_no_more_than(p, r, tone_amplitude(r, 14400));
    }
    struct Part {
        int rate;
        int hz;
        double seconds;
    };
    struct Case {
        const char* name;
        Part first, later;
        bool audible;  // the later part's tone lies below the half of the first part's rate
    };
    const Case cases[] = {
        {"44.1 kHz, then 48 kHz at 14.4 kHz", {44100, 1000, 0.8}, {48000, 14400, 2.0}, true},
        {"22.05 kHz, then 44.1 kHz at 15 kHz", {22050, 1000, 0.8}, {44100, 15000, 2.0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const Part& p : {c.first, c.later}) {
            const std::string n = std::to_string(p.rate);
            ASSERT_TRUE(run(folder, "sox -n -r " + n + " -c 1 -b 16 p" + n + ".wav synth " +
                                        std::to_string(p.seconds) + " sine " + std::to_string(p.hz) +
                                        " vol 0.5 && lame --quiet -b 320 p" + n + ".wav p" + n + ".mp3"));
        }
        const std::string first = "p" + std::to_string(c.first.rate) + ".mp3";
        const std::string later = "p" + std::to_string(c.later.rate) + ".mp3";
        ASSERT_TRUE(run(folder, "cat " + first + " " + later + " > j.mp3"));
        // The later part alone, taken to the first part's rate and then to the output's, as it
        // plays; a second from its middle against a second from the middle of the part played.
        const std::vector<float> reference = ffmpeg_resampled(folder, later, {c.first.rate, AUDIO_FREQUENCY});
        ASSERT_GE(reference.size(), 2u * 80000);
        const auto first_frames = static_cast<size_t>(c.first.seconds * AUDIO_FREQUENCY);
        const auto later_frames = static_cast<size_t>(c.later.seconds * AUDIO_FREQUENCY);
        const Played played = play(folder / "j.mp3", static_cast<int64_t>(first_frames + later_frames));
        const std::vector<double> p =
            spectrum(played.frames, first_frames + (later_frames - AUDIO_FREQUENCY) / 2);
        const std::vector<double> r = spectrum(reference, (reference.size() / 2 - AUDIO_FREQUENCY) / 2);
        if (c.audible) {
            EXPECT_NEAR(20 * std::log10(tone_amplitude(p, c.later.hz) / tone_amplitude(r, c.later.hz)), 0.0,
                        0.1);
        }
        expect_no_more_than(p, r, 0.5);
    }
}

// The left channel of `played` from `first` matches the reference's from `from` for `frames`.
void expect_as_reference(const std::vector<float>& played, size_t first, const std::vector<float>& reference,
                         size_t from, size_t frames, float tolerance) {
    ASSERT_LE(2 * (first + frames), played.size());
    ASSERT_LE(2 * (from + frames), reference.size());
    size_t differ = 0;
    size_t at = 0;
    float worst = 0;
    for (size_t i = 0; i < frames; ++i) {
        const float d = std::abs(played[2 * (first + i)] - reference[2 * (from + i)]);
        if (d > tolerance && differ++ == 0) at = i;
        worst = std::max(worst, d);
    }
    EXPECT_EQ(differ, 0u) << "from frame " << at << ": " << played[2 * (first + at)]
                          << " where the reference has " << reference[2 * (from + at)]
                          << " (worst difference " << worst << ")";
}

// A 48 kHz sound (a tone, a click at 0.4 s, its last 50 ms at a level of 0.5) keeps its time:
// it plays as FFmpeg's decode resampled by soxr, the click on its own frame, from its first
// frame and after a seek; looped, its start follows its end as in FFmpeg's soxr of the sound
// twice over; its last frames keep their level and its length is its own, silence after it.
TEST(AudioResample, AResampledSoundKeepsItsTimeItsLastFramesAndItsLength) {
    const Folder folder;
    std::vector<float> samples(24000, 0.0f);
    for (size_t i = 0; i < 14400; ++i)
        samples[i] = 0.25f * static_cast<float>(
                                 std::sin(2 * std::numbers::pi * 1000 * static_cast<double>(i) / 48000));
    samples[19200] = 0.8f;
    std::fill(samples.begin() + 21600, samples.end(), 0.5f);
    write_float_wav(folder / "s.wav", 48000, samples);
    const std::vector<float> reference = ffmpeg_resampled(folder, "s.wav", {AUDIO_FREQUENCY});
    ASSERT_GE(reference.size(), 2u * 22050);
    constexpr float tolerance = 1e-3f;
    const Played whole = play(folder / "s.wav", 22050 + 2000);
    EXPECT_TRUE(whole.ended);
    EXPECT_DOUBLE_EQ(whole.seconds, 0.5);
    EXPECT_DOUBLE_EQ(whole.length, 0.5);
    // FFmpeg's soxr ends in silence where the sound's last frames are mirrored here.
    expect_as_reference(whole.frames, 0, reference, 0, 22050 - 200, tolerance);
    size_t peak = 16000;
    for (size_t i = 16000; i < 20000; ++i) {
        if (std::abs(whole.frames[2 * i]) > std::abs(whole.frames[2 * peak])) peak = i;
    }
    EXPECT_EQ(peak, 17640u);  // 0.4 s
    for (size_t i = 22050 - 60; i < 22050; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(whole.frames[2 * i], 0.5f, 2e-3f);
    }
    for (size_t i = 22050; i < 22050 + 2000; ++i) ASSERT_EQ(whole.frames[2 * i], 0.0f) << i;
    {
        SCOPED_TRACE("a seek to 0.2 s");
        const Played after = play(folder / "s.wav", 4000, 0.2);
        expect_as_reference(after.frames, 0, reference, 8820, 4000, tolerance);
    }
    {
        SCOPED_TRACE("a loop's wrap");
        std::vector<float> twice = samples;
        twice.insert(twice.end(), samples.begin(), samples.end());
        write_float_wav(folder / "twice.wav", 48000, twice);
        const std::vector<float> repeated = ffmpeg_resampled(folder, "twice.wav", {AUDIO_FREQUENCY});
        const Played looped = play(folder / "s.wav", 22050 + 3000, 0, true);
        EXPECT_FALSE(looped.ended);
        EXPECT_NEAR(looped.seconds, 3000.0 / AUDIO_FREQUENCY, 1e-9);
        expect_as_reference(looped.frames, 22050 - 200, repeated, 22050 - 200, 3200, tolerance);
    }
}

// A 48 kHz MP3, whose length its frames' count (on a thread of its own) or its decoder's end
// gives, plays to that end through the resampler as FFmpeg decodes it and soxr takes it to
// 44.1 kHz, and its position ends at its length.
TEST(AudioResample, A48kHzMp3PlaysToItsDecodersEndAsFfmpegDecodesIt) {
    const Folder folder;
    ASSERT_TRUE(run(folder,
                    "sox -n -r 48000 -c 2 -b 16 m.wav synth 1.2 sine 1000 sine 1500 vol 0.5 && "
                    "lame --quiet m.wav m.mp3"));
    const std::vector<float> reference = ffmpeg_resampled(folder, "m.mp3", {AUDIO_FREQUENCY});
    const size_t frames = reference.size() / 2;
    ASSERT_GT(frames, 50000u);
    const Played played = play(folder / "m.mp3", static_cast<int64_t>(frames) + 4410);
    EXPECT_TRUE(played.ended);
    EXPECT_DOUBLE_EQ(played.seconds, played.length);
    EXPECT_NEAR(played.length * AUDIO_FREQUENCY, static_cast<double>(frames), 2);
    expect_as_reference(played.frames, 0, reference, 0, frames - 200, 2e-3f);
    const auto end = static_cast<size_t>(std::ceil(played.length * AUDIO_FREQUENCY - 1e-6));
    for (size_t i = end; i < frames + 4410; ++i) ASSERT_EQ(played.frames[2 * i], 0.0f) << i;
}

// FFmpeg's soxr at the precision the engine's resampler has (its default) of `samples`, a mono
// sound at `rate` written as `name`, taken to the output's rate, as two channels. The sound
// comes after silence a whole number of output frames long, taken off again: a run here has
// silence before a sound's first frame, where FFmpeg's soxr begun on that frame differs in its
// first few output frames.
std::vector<float> soxr_of(const Folder& folder, const std::string& name, int rate,
                           const std::vector<float>& samples) {
    const int period = rate / std::gcd(rate, AUDIO_FREQUENCY);
    const int silence = period * ((2000 + period - 1) / period);
    std::vector<float> padded(static_cast<size_t>(silence), 0.0f);
    padded.insert(padded.end(), samples.begin(), samples.end());
    write_float_wav(folder / name, rate, padded);
    std::vector<float> out = sound_files::ffmpeg_floats(
        folder, name,
        "pan=stereo|c0=c0|c1=c0,aresample=" + std::to_string(AUDIO_FREQUENCY) + ":resampler=soxr", false);
    const auto skip = static_cast<size_t>(2 * int64_t{silence} * AUDIO_FREQUENCY / rate);
    if (out.size() <= skip) return {};
    out.erase(out.begin(), out.begin() + static_cast<int64_t>(skip));
    return out;
}

constexpr float MINUS_90_DB = 3.16e-5f;  // of full scale

// A sine of `hz` at `rate` over `frames` frames, amplitude 0.5.
std::vector<float> sine(int rate, double hz, int frames) {
    std::vector<float> samples(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * i / rate));
    return samples;
}

// `frames` frames of noise, the same at each run.
std::vector<float> noise(int frames) {
    std::vector<float> samples(static_cast<size_t>(frames));
    uint32_t x = 12345;
    for (float& v : samples) {
        x = x * 1103515245u + 12345u;
        v = static_cast<float>((x >> 8) & 0xffff) / 65536.0f - 0.5f;
    }
    return samples;
}

// Plays the file on the manual device at 44.1 kHz: `first` frames (looped where `loop`), then
// `then` on its channel, then `frames` frames, which it gives.
Played play_after(const std::string& path, bool loop, int64_t first,
                  const std::function<void(AudioHandle)>& then, int64_t frames) {
    Played p;
    p.frames.resize(2 * static_cast<size_t>(std::max(first, frames)));
    EXPECT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
    const AudioHandle ch = audio_stream_create_file(path.c_str());
    EXPECT_NE(ch, 0u) << audio_last_error();
    if (ch != 0) {
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
        audio_channel_set_loop(ch, loop);
        audio_channel_play(ch, false);
        for (int64_t at = 0; at < first; at += 1024)
            audio_render(p.frames.data(), static_cast<int>(std::min<int64_t>(1024, first - at)));
        then(ch);
        for (int64_t at = 0; at < frames; at += 1024)
            audio_render(p.frames.data() + 2 * at, static_cast<int>(std::min<int64_t>(1024, frames - at)));
        p.ended = !audio_channel_is_playing(ch);
        p.seconds = audio_channel_get_seconds(ch);
        p.length = audio_channel_length_seconds(ch);
    }
    audio_free();
    p.frames.resize(2 * static_cast<size_t>(frames));
    return p;
}

// A looped piece at another rate goes on through each wrap in the same run of its resampler:
// its start follows its end on the output's grid, the fraction of a frame carried, as in
// FFmpeg's soxr of the piece repeated, within 90 dB under full scale from its first frame; its
// position stays in the piece's frames. Begun anew at each wrap (nothing before its first
// frame, its end mirrored), a 22.05 kHz noise loop was 0.2 off at every wrap, a 48 kHz tone
// 0.0023, a piece no whole number of output frames long began each pass on a whole frame (half
// a frame off), and a 1,001-frame click drifted 1.5 ms in 200 wraps. A piece of GSM 6.10, which
// the library can't seek in, ended after its first pass.
TEST(AudioResample, ALoopedPieceGoesOnAsFfmpegsSoxrOfThePieceRepeated) {
    const Folder folder;
    std::vector<float> click(1001, 0.0f);
    click[0] = 0.8f;
    click[1] = -0.4f;
    struct Case {
        const char* name;
        int rate;
        std::vector<float> piece;
        int passes;                   // of FFmpeg's reference
        const char* coded = nullptr;  // commands that code piece.wav as coded.wav, which plays:
                                      // the piece is FFmpeg's decode of it
    };
    const Case cases[] = {
        {"22.05 kHz noise, 1,102 frames", 22050, noise(1102), 40},
        {"48 kHz, 1 kHz over 2,400 frames (2,205 output frames)", 48000, sine(48000, 1000, 2400), 20},
        {"48 kHz, 1 kHz over 2,448 frames (2,249.1 output frames)", 48000, sine(48000, 1000, 2448), 20},
        {"48 kHz, 440 Hz over 3 s", 48000, sine(48000, 440, 144000), 3},
        {"48 kHz, a click every 1,001 frames, 200 wraps", 48000, click, 201},
        {"32 kHz noise, 777 frames", 32000, noise(777), 50},
        {"96 kHz, 19 kHz over 4,800 frames", 96000, sine(96000, 19000, 4800), 20},
        {"48 kHz, 1 frame", 48000, {0.25f}, 48000},
        {"48 kHz, 8 frames", 48000, noise(8), 6000},
        {"8 kHz GSM 6.10 (FFmpeg), 13 blocks of 320 frames", 8000, sine(8000, 300, 4160), 10,
         "ffmpeg -nostdin -i piece.wav -c:a gsm_ms coded.wav"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write_float_wav(folder / "piece.wav", c.rate, c.piece);
        std::vector<float> piece = c.piece;
        if (c.coded) {
            ASSERT_TRUE(run(folder, c.coded));
            piece = sound_files::ffmpeg_floats(folder, "coded.wav", "anull", false);
            ASSERT_EQ(piece.size(), c.piece.size());
        }
        std::vector<float> repeated;
        for (int i = 0; i < c.passes; ++i) repeated.insert(repeated.end(), piece.begin(), piece.end());
        const std::vector<float> reference = soxr_of(folder, "repeated.wav", c.rate, repeated);
        // Short of the reference's end, where FFmpeg's run ends and the loop goes on.
        const int64_t frames = static_cast<int64_t>(repeated.size()) * AUDIO_FREQUENCY / c.rate - 2000;
        ASSERT_GE(static_cast<int64_t>(reference.size()), 2 * frames);
        const Played looped = play(folder / (c.coded ? "coded.wav" : "piece.wav"), frames, 0, true);
        EXPECT_FALSE(looped.ended);
        expect_as_reference(looped.frames, 0, reference, 0, static_cast<size_t>(frames), MINUS_90_DB);
        const double pass = static_cast<double>(piece.size()) / c.rate;
        EXPECT_NEAR(looped.seconds, std::fmod(static_cast<double>(frames) / AUDIO_FREQUENCY, pass), 1e-9);
    }
    // A loop switched off in its third pass, its input given into the fourth already, ends with
    // the third: the piece three times over, then silence.
    SCOPED_TRACE("switched off in its third pass");
    const std::vector<float> piece = sine(48000, 1000, 2448);
    write_float_wav(folder / "piece.wav", 48000, piece);
    std::vector<float> three;
    for (int i = 0; i < 3; ++i) three.insert(three.end(), piece.begin(), piece.end());
    const std::vector<float> reference = soxr_of(folder, "three.wav", 48000, three);
    const Played off = play_after(
        folder / "piece.wav", true, 5120, [](AudioHandle ch) { audio_channel_set_loop(ch, false); }, 4096);
    // The output frames before the third pass's end, from the switch on.
    const size_t end = 3 * 2448 * AUDIO_FREQUENCY / 48000 + 1 - 5120;
    EXPECT_TRUE(off.ended);
    EXPECT_DOUBLE_EQ(off.seconds, 2448.0 / 48000);
    expect_as_reference(off.frames, 0, reference, 5120, end - 300, MINUS_90_DB);
    for (size_t i = end; i < 4096; ++i) ASSERT_EQ(off.frames[2 * i], 0.0f) << i;
}

// A run begun on a resampler whose run went on before it (a seek, a restart) plays as FFmpeg's
// soxr of the sound from its start does there. A seek at 47,999 Hz, whose period with 44.1 kHz
// is 6,857 frames, lands on the output's grid (it landed up to half an output frame off: 0.085
// here); a seek after 2 s of a loop lands as one from the start; a seek into a chained Ogg
// file's link at another rate takes in the link's frames before the place (without them 1.3e-3
// off); a sound shorter than the filter's reach, restarted after its end, mirrors its own last
// frames at its end again, not the run's before. A seek into GSM 6.10, or its restart, which the
// library can't seek in, ended the sound.
TEST(AudioResample, ARunBegunAfterAnotherPlaysAsFfmpegsSoxrFromTheSoundsStart) {
    const Folder folder;
    std::vector<float> two_tones = sine(47999, 1000, 47999);
    for (size_t i = 0; i < two_tones.size(); ++i)
        two_tones[i] =
            0.5f * two_tones[i] +
            0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 7100 * static_cast<double>(i) / 47999));
    write_float_wav(folder / "47999.wav", 47999, two_tones);
    const std::vector<float> tone48 = sine(48000, 1000, 48000);
    write_float_wav(folder / "48000.wav", 48000, tone48);
    // A chained Ogg file: 1 s at 44.1 kHz, then a link at 48 kHz, which FFmpeg decodes alone.
    ASSERT_TRUE(run(
        folder,
        "sox -n -r 44100 -c 1 -b 16 a.wav synth 1 sine 500 vol 0.5 && oggenc -Q -s 7001 a.wav -o a.ogg && "
        "sox -n -r 48000 -c 1 -b 16 b.wav synth 1 sine 1000 sine 7100 vol 0.5 && "
        "oggenc -Q -s 7002 b.wav -o b.ogg && cat a.ogg b.ogg > j.ogg"));
    const std::vector<float> link = sound_files::ffmpeg_floats(folder, "b.ogg", "anull", false);
    ASSERT_FALSE(link.empty());
    std::vector<float> short_sound = sine(48000, 3000, 24);
    write_float_wav(folder / "short.wav", 48000, short_sound);
    std::vector<float> mirrored = short_sound;
    mirrored.insert(mirrored.end(), short_sound.rbegin(), short_sound.rend());
    // 33 blocks of 320 frames.
    ASSERT_TRUE(run(folder,
                    "sox -n -r 8000 -c 1 -b 16 g.wav synth 1.3 sine 300 sine 1100 vol 0.4 && "
                    "ffmpeg -nostdin -i g.wav -c:a gsm_ms gsm.wav"));
    const std::vector<float> gsm =
        soxr_of(folder, "rgsm.wav", 8000, sound_files::ffmpeg_floats(folder, "gsm.wav", "anull", false));
    struct Case {
        const char* name;
        std::string file;
        bool loop;
        int64_t first;  // frames played before
        std::function<void(AudioHandle)> then;
        std::vector<float> reference;
        size_t from;  // the reference's frame that plays first
        size_t frames;
    };
    const auto seek = [](double seconds) {
        return [seconds](AudioHandle ch) { ASSERT_TRUE(audio_channel_set_seconds(ch, seconds)); };
    };
    const Case cases[] = {
        {"47,999 Hz, a seek to 0.2 s", "47999.wav", false, 4410, seek(0.2),
         soxr_of(folder, "r47999.wav", 47999, two_tones), 8820, 8000},
        {"48 kHz, a seek to 0.3 s after 2 s of a loop", "48000.wav", true, 88200, seek(0.3),
         soxr_of(folder, "r48000.wav", 48000, tone48), 13230, 8000},
        {"a chained Ogg file, a seek into its 48 kHz link", "j.ogg", false, 0, seek(1.5),
         soxr_of(folder, "rlink.wav", 48000, link), 22050, 8000},
        {"24 frames at 48 kHz, restarted after their end", "short.wav", false, 2048,
         [](AudioHandle ch) { ASSERT_TRUE(audio_channel_play(ch, true)); },
         soxr_of(folder, "rshort.wav", 48000, mirrored), 0, 23},
        {"8 kHz GSM 6.10 (FFmpeg), a seek to 0.8 s", "gsm.wav", false, 4410, seek(0.8), gsm, 35280, 8000},
        {"8 kHz GSM 6.10 (FFmpeg), restarted after its end", "gsm.wav", false, 66150,
         [](AudioHandle ch) { ASSERT_TRUE(audio_channel_play(ch, true)); }, gsm, 0, 8000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.reference.empty());
        const Played played = play_after(folder / c.file, c.loop, c.first, c.then, 8000);
        expect_as_reference(played.frames, 0, c.reference, c.from, c.frames, MINUS_90_DB);
    }
}

// A sound at another rate has its filter made and every buffer sized at its open (or, opened
// before the output starts at another rate, as it starts; a joined MP3's later parts, as it is
// counted): its mix allocates nothing from its first block on, through a loop's wraps, seeks,
// its end and restarts. Begun anew at each wrap, the resampler allocated some 37 times a wrap,
// and soxr grew its buffers in the first blocks of every resampled sound; a joined MP3's part
// at another rate had its filter made as it began, some 50 allocations each time. A loop of
// GSM 6.10, which the library can't seek in, ended at its first wrap.
TEST(AudioResample, AResampledSoundAllocatesNothingInTheMixOnceItPlays) {
    const Folder folder;
    write_float_wav(folder / "piece.wav", 48000, sine(48000, 1000, 2448));
    write_float_wav(folder / "one.wav", 48000, {0.25f});
    write_float_wav(folder / "s.wav", 48000, sine(48000, 1000, 14400));
    write_float_wav(folder / "noise.wav", 22050, noise(1102));
    write_float_wav(folder / "44100.wav", 44100, sine(44100, 1000, 4410));
    write_float_wav(folder / "192000.wav", 192000, sine(192000, 1000, 19200));
    write_float_wav(folder / "8000.wav", 8000, sine(8000, 1000, 800));
    write_float_wav(folder / "g.wav", 8000, sine(8000, 300, 4160));
    struct Case {
        const char* name;
        std::string file;
        bool loop;
        std::function<void(AudioHandle, int)> before;  // the block's number
        int output_rate = AUDIO_FREQUENCY;             // the output started after the open at
    };
    const auto nothing = [](AudioHandle, int) {};
    const Case cases[] = {
        {"a 2,448-frame loop at 48 kHz", "piece.wav", true, nothing},
        {"a 1-frame loop", "one.wav", true, nothing},
        {"a 1,102-frame loop at 22.05 kHz", "noise.wav", true, nothing},
        {"a 19,200-frame loop at 192 kHz", "192000.wav", true, nothing},
        {"an 800-frame loop at 8 kHz", "8000.wav", true, nothing},
        // The library can't seek in it: it plays decoded.
        {"a 4,160-frame loop of GSM 6.10 at 8 kHz", "gsm.wav", true, nothing},
        {"a sound played to its end and restarted", "s.wav", false,
         [](AudioHandle ch, int block) {
             if (block % 20 == 19) audio_channel_play(ch, true);
         }},
        {"a seek at every block", "s.wav", false,
         [](AudioHandle ch, int block) { audio_channel_set_seconds(ch, 0.0123 * (block % 23)); }},
        {"a 44.1 kHz loop opened before the output starts at 48 kHz", "44100.wav", true, nothing, 48000},
        // Their later parts go through the reader's resamplers, made by the count.
        {"joined MP3s of 44.1 and 48 kHz, looped", "joined2.mp3", true, nothing},
        {"joined MP3s of 44.1, 48 and 32 kHz, looped", "joined3.mp3", true, nothing},
    };
    ASSERT_TRUE(run(folder,
                    "sox -n -r 44100 -c 1 -b 16 a.wav synth 0.4 sine 500 vol 0.5 && "
                    "sox -n -r 48000 -c 1 -b 16 b.wav synth 0.4 sine 700 vol 0.5 && "
                    "sox -n -r 32000 -c 1 -b 16 c.wav synth 0.4 sine 900 vol 0.5 && "
                    "lame --quiet a.wav a.mp3 && lame --quiet b.wav b.mp3 && lame --quiet c.wav c.mp3 && "
                    "cat a.mp3 b.mp3 > joined2.mp3 && cat a.mp3 b.mp3 c.mp3 > joined3.mp3 && "
                    "ffmpeg -nostdin -i g.wav -c:a gsm_ms gsm.wav"));
    std::vector<float> out(2 * 1024);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool now = c.output_rate == AUDIO_FREQUENCY;
        if (now) {
            ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, AUDIO_FREQUENCY, false));
        }
        const AudioHandle ch = audio_stream_create_file((folder / c.file).c_str());
        ASSERT_NE(ch, 0u) << audio_last_error();
        if (!now) {
            ASSERT_TRUE(audio_init(AUDIO_DEVICE_MANUAL, c.output_rate, false));
        }
        for (int i = 0; i < 10000 && !audio_channel_length_final(ch); ++i) usleep(1000);
        audio_channel_set_loop(ch, c.loop);
        audio_channel_play(ch, false);
        allocations = 0;
        for (int block = 0; block < 100; ++block) {
            c.before(ch, block);
            counting_allocations = true;
            audio_render(out.data(), 1024);
            counting_allocations = false;
        }
        EXPECT_EQ(allocations.load(), 0);
        // A loop goes on through its wraps.
        if (c.loop) {
            EXPECT_TRUE(audio_channel_is_playing(ch));
        }
        audio_free();
    }
}

// A seek that placed a part's queue by the rate its headers walked said, and a decoder that
// lands at another (a damaged MP3): the part plays from its first decoded frame on, through its
// resampler or as decoded, and reads nothing before its queue.
TEST(AudioResample, APartThatLandsAtAnotherRatePlaysFromItsFirstDecodedFrame) {
    struct Case {
        const char* name;
        int landed;  // the rate the decoder gives
    };
    const Case cases[] = {
        {"at the reader's rate", 44100}, {"at another rate", 32000}, {"at a higher one", 96000}};
    constexpr int reader = 44100;
    constexpr int walked = 48000;
    constexpr double hz = 441.7;  // no whole number of periods between the frames compared
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A second into the part at the reader's rate: the walk's frame 48000.
        AudioPart part{walked, -1, -1, reader, {}, walked, {}};
        AudioPartResamplers resamplers;
        int64_t decoded = walked;
        const auto tone = [&](int64_t frame) {
            return static_cast<float>(
                0.5 * std::sin(2 * std::numbers::pi * hz * static_cast<double>(frame) / c.landed));
        };
        const auto fetch = [&] {
            part.rate = c.landed;  // what the decoder tells with its first frames
            for (int i = 0; i < 1152; ++i, ++decoded) {
                part.queue.push_back(tone(decoded));
                part.queue.push_back(tone(decoded));
            }
            return true;
        };
        std::vector<float> out(2 * 8000);
        ASSERT_EQ(audio_part_read(part, resamplers, reader, out.data(), 8000, fetch), 8000);
        // Through the resampler frame j lies j output frames after the part's frame for the
        // reader's, or after the first decoded frame where that lies before it (the resampler
        // begins there with nothing before it, so its first frames rise to the sound); as
        // decoded, the first decoded frame holds until the reader's frames reach it.
        const bool resampled = c.landed != reader;
        const double start = std::max<double>(walked, static_cast<double>(reader) * c.landed / reader);
        for (size_t j = resampled ? 600 : 0; j < 8000; ++j) {
            const double at = resampled ? start + static_cast<double>(j) * c.landed / reader
                                        : std::max<double>(walked, static_cast<double>(reader + j));
            const auto expected =
                static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * hz * at / c.landed));
            ASSERT_NEAR(out[2 * j], expected, 1e-4f) << j;
            ASSERT_EQ(out[2 * j], out[2 * j + 1]) << j;
        }
    }
}

}  // namespace
