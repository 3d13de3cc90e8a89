// A part of a sound at its own rate handed out at the reader's: the links of a chained Ogg file
// and the parts of joined MP3s of other rates play at the first one's.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "platform/audio_internal.h"

namespace {
constexpr int64_t TRIM_FRAMES = 4096;

// Drops the frames before `first` from the queue, a block at a time rather than per frame.
void trim_queue(AudioPart& p, int64_t first) {
    const auto queued = static_cast<int64_t>(p.queue.size() / 2);
    const int64_t drop = std::min<int64_t>(first - p.base, queued);
    if (drop < TRIM_FRAMES && drop < queued) return;
    if (drop <= 0) return;
    p.queue.erase(p.queue.begin(), p.queue.begin() + 2 * drop);
    p.base += drop;
}

int64_t queue_end(const AudioPart& p) {
    return p.base + static_cast<int64_t>(p.queue.size() / 2);
}

// A part at the reader's rate: its frames as decoded.
int64_t read_same_rate(AudioPart& p, int out_rate, float* out, int64_t frames,
                       const std::function<bool()>& fetch) {
    int64_t done = 0;
    while (done < frames && (p.out_frames < 0 || p.out_at < p.out_frames)) {
        // Where this frame falls in the part's own frames.
        const int64_t scaled = p.out_at * p.rate;
        // Never before the queue: a damaged MP3 may decode at another rate than its headers
        // walked said, after a seek placed the queue by them.
        const int64_t first = std::max(scaled / out_rate, p.base);
        const float frac = static_cast<float>(static_cast<double>(scaled % out_rate) / out_rate);
        const bool last = p.native_frames >= 0 && first + 1 >= p.native_frames;
        const int64_t need = frac > 0 && !last ? 2 : 1;
        trim_queue(p, first);
        bool ended = false;
        while (static_cast<int64_t>(p.queue.size() / 2) < first - p.base + need) {
            if (!fetch()) {
                ended = true;
                break;
            }
            trim_queue(p, first);
        }
        const int64_t have = static_cast<int64_t>(p.queue.size() / 2) - (first - p.base);
        if (ended && have <= 0) break;  // the decoder ended before what the part claimed
        const float* a = p.queue.data() + 2 * (first - p.base);
        const float* b = have >= 2 ? a + 2 : a;
        out[2 * done] = a[0] + (b[0] - a[0]) * frac;
        out[2 * done + 1] = a[1] + (b[1] - a[1]) * frac;
        ++done;
        ++p.out_at;
    }
    return done;
}

// The resampler of `resamplers` from `in_rate` to `out_rate`, null where none is open.
AudioResampler* serving(AudioPartResamplers& resamplers, int in_rate, int out_rate) {
    for (AudioResampler& r : resamplers.rates) {
        if (r.swr && r.in_rate == in_rate && r.out_rate == out_rate) return &r;
    }
    return nullptr;
}

// A resampler opened for a part whose rate no reader's resampler serves, in a free place or
// the last one's (the mix's one filter set-up, for a rate the reader could not know ahead);
// null where the library can't.
AudioResampler* open_in_place(AudioPartResamplers& resamplers, int in_rate, int out_rate) {
    std::vector<AudioResampler>& rates = resamplers.rates;
    if (rates.size() < AUDIO_PART_RATES) rates.emplace_back();
    AudioResampler& r = rates.back();
    return audio_resampler_open(r, in_rate, out_rate) ? &r : nullptr;
}

// The part's frames from its frame `at` on, decoded onto its queue as far as they are needed.
int64_t part_frames(AudioPart& p, int64_t at, float* to, int64_t most, const std::function<bool()>& fetch) {
    trim_queue(p, at);
    // The fetch that meets the decoder's end may still bring its last frames.
    for (bool more = true; more && queue_end(p) <= at;) {
        more = fetch();
        trim_queue(p, at);
    }
    if (queue_end(p) <= at) return 0;
    const float* from = p.queue.data() + 2 * (at - p.base);
    const int64_t n = std::min(queue_end(p) - at, most);
    // A sample that is no number plays as silence.
    for (int64_t i = 0; i < 2 * n; ++i) to[i] = std::isfinite(from[i]) ? from[i] : 0.0f;
    return n;
}

// A part at another rate: through the resampler, as far as its end, its frame for the reader's
// out_at first. Never before the queue: a damaged MP3 may decode at another rate than its
// headers walked said, after a seek placed the queue by them; it plays from its first decoded
// frame.
int64_t read_resampled(AudioPart& p, AudioPartResamplers& resamplers, int out_rate, float* out,
                       int64_t frames, const std::function<bool()>& fetch) {
    AudioResampler* found = serving(resamplers, p.rate, out_rate);
    if (p.run.fed < 0) {
        if (!found) found = open_in_place(resamplers, p.rate, out_rate);
        if (!found) return 0;
        audio_resampler_begin(*found, p.run, p.out_at * p.rate, p.base);
    }
    if (!found) return 0;
    AudioResampler& r = *found;
    if (p.out_frames >= 0) frames = std::min(frames, p.out_frames - p.out_at);
    const AudioResamplerSource source{
        p.native_frames, false,
        [&p, &fetch](int64_t at, float* to, int64_t most) { return part_frames(p, at, to, most, fetch); }};
    const int64_t done = audio_resampler_read(r, p.run, source, out, frames);
    p.out_at += done;
    return done;
}
}  // namespace

void audio_part_resamplers_open(AudioPartResamplers& into, const std::vector<int>& rates, int out_rate) {
    for (const int rate : rates) {
        if (rate == out_rate || serving(into, rate, out_rate) || into.rates.size() >= AUDIO_PART_RATES)
            continue;
        AudioResampler r;
        if (audio_resampler_open(r, rate, out_rate)) into.rates.push_back(std::move(r));
    }
}

void audio_part_resamplers_take(AudioPartResamplers& into, AudioPartResamplers& made) {
    for (AudioResampler& r : made.rates) {
        if (!r.swr || serving(into, r.in_rate, r.out_rate) || into.rates.size() >= AUDIO_PART_RATES) continue;
        into.rates.push_back(std::move(r));
    }
}

void audio_part_begin(AudioPart& part, AudioPart next) {
    std::vector<float> queue = std::move(part.queue);
    queue.clear();
    part = std::move(next);
    queue.insert(queue.end(), part.queue.begin(), part.queue.end());
    part.queue = std::move(queue);
}

int64_t audio_part_read(AudioPart& p, AudioPartResamplers& resamplers, int out_rate, float* out,
                        int64_t frames, const std::function<bool()>& fetch) {
    // A seek's landing may tell the part's rate with its first frames.
    if (p.run.fed < 0 && p.queue.empty() && !fetch()) return 0;
    if (p.run.fed < 0 && p.rate == out_rate) return read_same_rate(p, out_rate, out, frames, fetch);
    return read_resampled(p, resamplers, out_rate, out, frames, fetch);
}
