// The resampler of sounds at another rate than the one they play at, over libswresample with
// the soxr engine (its own engine where soxr is missing from the library's build).
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "platform/audio_internal.h"

namespace {
// What the engines are told, the first that starts taken: swr's own at a filter that holds
// aliases some 110 dB down below 0.95 of the lower rate's half.
struct Engine {
    int engine;
    int filter_size;  // 0: the engine's own choice
    double cutoff;
};
constexpr Engine engines[] = {{SWR_ENGINE_SOXR, 0, 0.0}, {SWR_ENGINE_SWR, 64, 0.95}};

// The most frames of silence a begin gives before a run so that its place falls on the output
// grid: where the two rates' period is longer, the nearest of the places they reach.
constexpr int64_t MAX_PERIOD = 4096;
// The frames given the library at a time: always a whole block, so that its buffers, sized at
// the open, keep their size.
constexpr int64_t FEED_FRAMES = 2048;
// Silence given at the open: the library grows its buffers over its first blocks, over more the
// higher the input's rate (soxr's stages): 16 blocks, and half a second of the input at least.
constexpr int64_t PRIME_BLOCKS = 16;

// The input frames the filter reaches to each side: some 100 of the lower rate and 2.3 ms.
int64_t reach(int in_rate) {
    return 128 + (int64_t{in_rate} * 3 + 999) / 1000;
}

bool start(SwrContext* s, int in_rate, int out_rate, const Engine& e) {
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    av_opt_set_chlayout(s, "in_chlayout", &stereo, 0);
    av_opt_set_chlayout(s, "out_chlayout", &stereo, 0);
    av_opt_set_int(s, "in_sample_rate", in_rate, 0);
    av_opt_set_int(s, "out_sample_rate", out_rate, 0);
    av_opt_set_sample_fmt(s, "in_sample_fmt", AV_SAMPLE_FMT_FLT, 0);
    av_opt_set_sample_fmt(s, "out_sample_fmt", AV_SAMPLE_FMT_FLT, 0);
    av_opt_set_int(s, "resampler", e.engine, 0);
    av_opt_set_int(s, "filter_size", e.filter_size > 0 ? e.filter_size : 32, 0);
    av_opt_set_double(s, "cutoff", e.cutoff, 0);
    if (e.engine == SWR_ENGINE_SWR) av_opt_set_double(s, "kaiser_beta", 12, 0);
    return swr_init(s) >= 0;
}

// Room in the queue for `frames` more frames after what is not taken yet.
float* room(AudioResampler& r, int64_t frames) {
    const size_t left = r.queue.size() - 2 * r.taken;
    if (r.taken > 0) std::memmove(r.queue.data(), r.queue.data() + 2 * r.taken, left * sizeof(float));
    r.taken = 0;
    const size_t size = left + 2 * static_cast<size_t>(frames);
    if (size > r.queue.capacity()) r.queue.reserve(2 * size);
    r.queue.resize(size);
    return r.queue.data() + left;
}

// Gives the library `count` frames at `in` and puts what comes out on the queue, the run's
// frames to drop dropped; false (the library let go) where it fails.
bool convert(AudioResampler& r, AudioResamplerRun& run, const float* in, int count) {
    SwrContext* s = r.swr.get();
    const int most = swr_get_out_samples(s, count);
    if (most < 0) {
        r.swr.reset();
        return false;
    }
    const int cap = most + 16;
    float* out = room(r, cap);
    const uint8_t* in_planes[1] = {reinterpret_cast<const uint8_t*>(in)};
    uint8_t* out_planes[1] = {reinterpret_cast<uint8_t*>(out)};
    const int got = swr_convert(s, out_planes, cap, in_planes, count);
    const int made = std::max(got, 0);
    for (int64_t i = 0; i < 2 * int64_t{made}; ++i) {
        if (!std::isfinite(out[i])) out[i] = 0.0f;
    }
    r.queue.resize(r.queue.size() - 2 * static_cast<size_t>(cap - made));
    if (got < 0) {
        r.swr.reset();
        return false;
    }
    r.lag += int64_t{count} * r.in_step - int64_t{made} * r.out_step;
    const auto dropped = static_cast<size_t>(std::min<int64_t>(run.drop, made));
    r.taken += dropped;
    run.drop -= static_cast<int64_t>(dropped);
    return true;
}

// Keeps the last of `frames` frames at `in` as the run's tail, for the mirror at the end.
void keep_tail(AudioResampler& r, AudioResamplerRun& run, const float* in, size_t frames) {
    const size_t room_frames = r.tail.size() / 2;
    const size_t kept = std::min(frames, room_frames);
    const size_t old = std::min(run.tail_frames, room_frames - kept);
    std::memmove(r.tail.data(), r.tail.data() + 2 * (run.tail_frames - old), 2 * old * sizeof(float));
    std::memcpy(r.tail.data() + 2 * old, in + 2 * (frames - kept), 2 * kept * sizeof(float));
    run.tail_frames = old + kept;
}

// Puts the run's next `room` frames of the sound at `in` from its current pass on, each pass's
// start after its end where it loops; at its end the tail mirrored, then silence, which brings
// the filter's tail out.
void gather(AudioResampler& r, AudioResamplerRun& run, const AudioResamplerSource& source, float* in,
            int64_t room) {
    int64_t length = source.length;
    int64_t n = 0;
    int64_t given = -1;  // where the sound's frames in this block begin
    // The frames given last are kept once a block, not at each read (a one-frame loop reads per frame).
    const auto keep = [&] {
        if (given >= 0) keep_tail(r, run, in + 2 * given, static_cast<size_t>(n - given));
        given = -1;
    };
    while (n < room) {
        if (run.end >= 0) {
            const auto k = static_cast<size_t>(
                std::min<int64_t>(room - n, static_cast<int64_t>(run.tail_frames - run.mirrored)));
            for (size_t i = 0; i < k; ++i) {
                const float* t = r.tail.data() + 2 * (run.tail_frames - 1 - run.mirrored - i);
                in[2 * (n + i)] = t[0];
                in[2 * (n + i) + 1] = t[1];
            }
            run.mirrored += k;
            n += static_cast<int64_t>(k);
            std::fill(in + 2 * n, in + 2 * room, 0.0f);
            return;
        }
        if (length >= 0 && run.fed >= length) {
            if (source.loop && length > 0) {
                run.fed = 0;
                ++run.passes;
                continue;
            }
            keep();
            run.end = (run.passes * length + run.fed) * r.out_rate;
            continue;
        }
        const int64_t most = length >= 0 ? std::min(room - n, length - run.fed) : room - n;
        const int64_t k = source.read(run.fed, in + 2 * n, most);
        if (k <= 0) {
            length = run.fed;  // the decoder's end is the sound's
            continue;
        }
        if (given < 0) given = n;
        run.fed += k;
        n += k;
    }
    keep();
}

// Gives the library the run's next block: the silence before it, then the sound.
bool feed(AudioResampler& r, AudioResamplerRun& run, const AudioResamplerSource& source) {
    float* in = r.block.data();
    const int64_t quiet = std::min(run.silence, FEED_FRAMES);
    std::fill(in, in + 2 * quiet, 0.0f);
    run.silence -= quiet;
    if (quiet < FEED_FRAMES) gather(r, run, source, in + 2 * quiet, FEED_FRAMES - quiet);
    return convert(r, run, in, static_cast<int>(FEED_FRAMES));
}

// Takes up to `frames` output frames from the queue into `out`; returns how many.
int64_t take(AudioResampler& r, float* out, int64_t frames) {
    const int64_t have = static_cast<int64_t>(r.queue.size() / 2 - r.taken);
    const int64_t n = std::min(frames, have);
    if (n <= 0) return 0;
    std::memcpy(out, r.queue.data() + 2 * r.taken, static_cast<size_t>(2 * n) * sizeof(float));
    r.taken += static_cast<size_t>(n);
    if (r.taken * 2 == r.queue.size()) {
        r.queue.clear();
        r.taken = 0;
    }
    return n;
}

// The place the run's output frames may not reach: the end it gave, or where the sound that
// does not loop (any more) ends the pass that plays, which its input may have gone past;
// INT64_MAX while neither is known.
int64_t limit(const AudioResampler& r, const AudioResamplerRun& run, const AudioResamplerSource& source) {
    const int64_t end = run.end >= 0 ? run.end : INT64_MAX;
    if (source.length < 0 || source.loop) return end;
    const int64_t pass = source.length * r.out_rate;
    if (pass == 0) return 0;
    return std::min(end, (std::min(run.passes, run.place / pass) + 1) * pass);
}
}  // namespace

void AudioSwrFree::operator()(SwrContext* context) const {
    swr_free(&context);
}

bool audio_resampler_open(AudioResampler& r, int in_rate, int out_rate) {
    r = AudioResampler{};
    r.swr.reset(swr_alloc());
    if (!r.swr) return false;
    const Engine* started = nullptr;
    for (const Engine& e : engines) {
        if (start(r.swr.get(), in_rate, out_rate, e)) {
            started = &e;
            break;
        }
    }
    if (!started) {
        r.swr.reset();
        return false;
    }
    const int64_t g = std::gcd(in_rate, out_rate);
    r.in_rate = in_rate;
    r.out_rate = out_rate;
    r.in_step = out_rate / g;
    r.out_step = in_rate / g;
    r.block.assign(2 * static_cast<size_t>(FEED_FRAMES), 0.0f);
    r.tail.assign(2 * static_cast<size_t>(reach(in_rate)), 0.0f);
    AudioResamplerRun priming;
    priming.drop = INT64_MAX;
    for (int64_t i = 0; i < std::max(PRIME_BLOCKS, in_rate / 2 / FEED_FRAMES); ++i) {
        if (!convert(r, priming, r.block.data(), static_cast<int>(FEED_FRAMES))) return false;
    }
    // Room for the queue's most: what a block comes to, after what the last one left.
    const int most = swr_get_out_samples(r.swr.get(), static_cast<int>(FEED_FRAMES));
    r.queue.clear();
    r.queue.reserve(4 * static_cast<size_t>(std::max(most, 0) + 16));
    r.taken = 0;
    return true;
}

int64_t audio_resampler_preroll(int in_rate) {
    return reach(in_rate);
}

int64_t audio_resampler_reads_ahead(int in_rate) {
    return 2 * FEED_FRAMES + 2 * reach(in_rate);
}

void audio_resampler_begin(AudioResampler& r, AudioResamplerRun& run, int64_t place, int64_t first_held) {
    run = AudioResamplerRun{};
    r.queue.clear();  // what the last run made and left
    r.taken = 0;
    if (!r.swr) return;
    const int64_t out_rate = r.out_rate;
    place = std::max(place, first_held * out_rate);
    const int64_t frame = place / out_rate;
    const int64_t from = std::max(first_held, frame - reach(r.in_rate));
    int64_t silence = std::max<int64_t>(0, reach(r.in_rate) - (frame - from));
    // Where the place falls after the next output frame the library makes, in 1/lcm s: a whole
    // number of output steps lands it on the grid. Each frame of silence more moves it an input step.
    const int64_t g = out_rate / r.in_step;
    const int64_t a = r.out_step;
    int64_t x = r.lag + silence * r.in_step + place / g - from * r.in_step;
    int64_t best = 0, best_off = a;
    for (int64_t k = 0; k < std::min(a, MAX_PERIOD); ++k) {
        const int64_t residue = (x + k * r.in_step) % a;
        const int64_t off = std::min(residue, a - residue);
        if (off < best_off) {
            best = k;
            best_off = off;
        }
        if (off == 0) break;
    }
    x += best * r.in_step;
    silence += best;
    run.drop = (x + a / 2) / a;
    // The place the run landed on, where it is not the one asked for.
    const int64_t landed = run.drop * a - (x - place / g);
    run.place = landed == place / g ? place : landed * g;
    run.fed = from;
    run.silence = silence;
}

int64_t audio_resampler_read(AudioResampler& r, AudioResamplerRun& run, const AudioResamplerSource& source,
                             float* out, int64_t frames) {
    if (run.fed < 0) return 0;
    // The pass that plays as the read begins is the one a loop switched off ends with.
    const int64_t pass_end = limit(r, run, source);
    int64_t done = 0;
    while (done < frames && r.swr) {
        const int64_t bound = std::min(pass_end, run.end >= 0 ? run.end : INT64_MAX);
        int64_t want = frames - done;
        if (bound != INT64_MAX) want = std::min(want, (bound - run.place + r.in_rate - 1) / r.in_rate);
        if (want <= 0) break;
        const int64_t got = take(r, out + 2 * done, want);
        if (got == 0) {
            if (!feed(r, run, source)) break;
            continue;
        }
        done += got;
        run.place += got * r.in_rate;
    }
    return done;
}
