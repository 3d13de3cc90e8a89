// The resampler of sounds at another rate than the one they play at, over libswresample with
// the soxr engine (its own engine where soxr is missing from the library's build).
extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <numeric>
#include <utility>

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

// The longest period of the two rates' grids (in frames of either) that a run's begin is
// placed on; beyond it the first output frame lies within half a frame of its place.
constexpr int64_t MAX_PERIOD = 4096;
// The most frames the callers give at a time.
constexpr int FEED_FRAMES = 2048;

// The input frames the filter reaches to each side: some 100 of the lower rate and 2.3 ms.
int64_t reach(int in_rate) {
    return 128 + (int64_t{in_rate} * 3 + 999) / 1000;
}

// x such that a * x = 1 (mod m), for a and m without a common factor.
int64_t inverse(int64_t a, int64_t m) {
    int64_t r0 = m, r1 = a % m, x0 = 0, x1 = 1;
    while (r1 != 0) {
        const int64_t q = r0 / r1;
        r0 = std::exchange(r1, r0 - q * r1);
        x0 = std::exchange(x1, x0 - q * x1);
    }
    return ((x0 % m) + m) % m;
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
}  // namespace

void AudioSwrFree::operator()(SwrContext* context) const {
    swr_free(&context);
}

int64_t audio_resampler_preroll(int in_rate, int out_rate) {
    const int64_t period = in_rate / std::gcd(in_rate, out_rate);
    return reach(in_rate) + (period <= MAX_PERIOD ? period : 0);
}

int64_t audio_resampler_begin(AudioResampler& r, int in_rate, int out_rate, int64_t place,
                              int64_t first_held) {
    // In 1/b of an input frame, an output frame being a/b of them.
    const int64_t g = std::gcd(in_rate, out_rate);
    const int64_t a = in_rate / g;
    const int64_t b = out_rate / g;
    const int64_t at = place / g;
    const int64_t latest = at / b - reach(in_rate);  // the latest start that fills the filter
    int64_t from = -1;
    int64_t drop = 0;
    if (a <= MAX_PERIOD && b <= MAX_PERIOD) {
        // from * b + drop * a = at: the run's output frames fall on the place's grid.
        const int64_t d0 = (at % b) * inverse(a, b) % b;
        const int64_t f0 = (at - d0 * a) / b;
        int64_t k = f0 > latest ? (f0 - latest + a - 1) / a : 0;
        if (f0 - k * a < first_held) k = f0 >= first_held ? (f0 - first_held) / a : -1;
        if (k >= 0) {
            from = f0 - k * a;
            drop = d0 + k * b;
        }
    }
    if (from < 0) {
        from = std::max(first_held, latest);
        drop = at > from * b ? (at - from * b + a / 2) / a : 0;
    }
    if (!r.swr) r.swr.reset(swr_alloc());
    if (!r.swr) return -1;
    r.queue.clear();
    r.taken = 0;
    r.drop = drop;
    r.tail.resize(2 * static_cast<size_t>(reach(in_rate)));
    r.tail_frames = 0;
    r.ended = false;
    for (const Engine& e : engines) {
        if (!start(r.swr.get(), in_rate, out_rate, e)) continue;
        // Room for what a block of the callers' comes to, so that the mix allocates nothing.
        const int most = swr_get_out_samples(r.swr.get(), 2 * FEED_FRAMES);
        if (most > 0) r.queue.reserve(2 * static_cast<size_t>(most + 16));
        return from;
    }
    r.swr.reset();
    return -1;
}

namespace {
// Converts `count` frames at `in` (null: the end) onto the queue.
void convert(AudioResampler& r, const float* in, int count) {
    SwrContext* s = r.swr.get();
    const uint8_t* in_planes[1] = {reinterpret_cast<const uint8_t*>(in)};
    // The end comes out over as many calls as the filter's tail takes.
    for (;;) {
        const int most = swr_get_out_samples(s, count);
        if (most < 0) return;
        const int64_t cap = std::min<int64_t>(int64_t{most} + 16, INT_MAX / 4);
        float* out = room(r, cap);
        uint8_t* out_planes[1] = {reinterpret_cast<uint8_t*>(out)};
        const int got = swr_convert(s, out_planes, static_cast<int>(cap), in ? in_planes : nullptr, count);
        const int64_t made = std::max(got, 0);
        for (int64_t i = 0; i < 2 * made; ++i) {
            if (!std::isfinite(out[i])) out[i] = 0.0f;
        }
        r.queue.resize(r.queue.size() - 2 * static_cast<size_t>(cap - made));
        // The preroll's frames are dropped as they come.
        const auto dropped = static_cast<size_t>(std::min<int64_t>(r.drop, made));
        r.taken += dropped;
        r.drop -= static_cast<int64_t>(dropped);
        if (in || made < cap) return;
    }
}

// Keeps the last frames given, for the mirror at the end.
void keep_tail(AudioResampler& r, const float* in, size_t frames) {
    const size_t room_frames = r.tail.size() / 2;
    const size_t kept = std::min(frames, room_frames);
    const size_t old = std::min(r.tail_frames, room_frames - kept);
    std::memmove(r.tail.data(), r.tail.data() + 2 * (r.tail_frames - old), 2 * old * sizeof(float));
    std::memcpy(r.tail.data() + 2 * old, in + 2 * (frames - kept), 2 * kept * sizeof(float));
    r.tail_frames = old + kept;
}
}  // namespace

void audio_resampler_feed(AudioResampler& r, const float* in, int64_t frames) {
    if (!r.swr || r.ended) return;
    if (in) {
        const int count = static_cast<int>(std::min<int64_t>(frames, INT_MAX / 4));
        if (count <= 0) return;
        convert(r, in, count);
        keep_tail(r, in, static_cast<size_t>(count));
        return;
    }
    r.ended = true;
    // The last frames mirrored, then the filter's tail.
    const size_t n = r.tail_frames;
    float* t = r.tail.data();
    for (size_t i = 0; i < n / 2; ++i) {
        std::swap(t[2 * i], t[2 * (n - 1 - i)]);
        std::swap(t[2 * i + 1], t[2 * (n - 1 - i) + 1]);
    }
    if (n > 0) convert(r, t, static_cast<int>(n));
    convert(r, nullptr, 0);
}

int64_t audio_resampler_take(AudioResampler& r, float* out, int64_t frames) {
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
