// A part of a sound at its own rate handed out at the reader's: the links of a chained Ogg file
// and the parts of joined MP3s of other rates play at the first one's.
#include <algorithm>
#include <cmath>

#include "platform/audio_internal.h"

namespace {
constexpr int64_t TRIM_FRAMES = 4096;
constexpr int64_t FEED_FRAMES = 2048;  // frames given the resampler at a time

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

// Begins the part's resampler at its frame for the reader's frame out_at, from the preroll
// before it where the queue holds it.
bool begin_resampler(AudioPart& p, int out_rate) {
    AudioPart::Resampling& rs = p.resampling;
    // Never before the queue: a damaged MP3 may decode at another rate than its headers walked
    // said, after a seek placed the queue by them; it plays from its first decoded frame.
    rs.fed = audio_resampler_begin(rs.resampler, p.rate, out_rate, p.out_at * p.rate, p.base);
    rs.end = -1;
    return rs.fed >= 0;
}

// Gives the resampler the part's next frames, decoding onto the queue as needed; at its
// decoder's end (or its last frame) the end, and the part's end in the reader's frames.
void feed_resampler(AudioPart& p, int out_rate, const std::function<bool()>& fetch) {
    AudioPart::Resampling& rs = p.resampling;
    const int64_t last = p.native_frames >= 0 ? p.native_frames : INT64_MAX;
    trim_queue(p, rs.fed);
    while (rs.fed < last && queue_end(p) <= rs.fed) {
        if (!fetch()) break;
        trim_queue(p, rs.fed);
    }
    const int64_t n = std::min({queue_end(p) - rs.fed, last - rs.fed, FEED_FRAMES});
    if (n <= 0) {
        audio_resampler_feed(rs.resampler, nullptr, 0);
        // As many of the reader's frames as reach its last frame, as its length counts them.
        const int64_t frames = std::min(queue_end(p), last);
        rs.end = std::max(p.out_at, (frames * out_rate + p.rate - 1) / p.rate);
        if (p.out_frames >= 0) rs.end = std::min(rs.end, p.out_frames);
        return;
    }
    float* in = p.queue.data() + 2 * (rs.fed - p.base);
    for (int64_t i = 0; i < 2 * n; ++i) {
        if (!std::isfinite(in[i])) in[i] = 0.0f;  // a sample that is no number plays as silence
    }
    audio_resampler_feed(rs.resampler, in, n);
    rs.fed += n;
}

// A part at another rate: through its resampler, as far as its end; the filter's tail comes out
// after its last frame, silence after the tail where the part's length reaches further.
int64_t read_resampled(AudioPart& p, int out_rate, float* out, int64_t frames,
                       const std::function<bool()>& fetch) {
    AudioPart::Resampling& rs = p.resampling;
    if (rs.fed < 0 && !begin_resampler(p, out_rate)) return 0;
    int64_t done = 0;
    while (done < frames) {
        int64_t want = frames - done;
        if (p.out_frames >= 0) want = std::min(want, p.out_frames - p.out_at);
        if (rs.end >= 0) want = std::min(want, rs.end - p.out_at);
        if (want <= 0) break;
        int64_t got = audio_resampler_take(rs.resampler, out + 2 * done, want);
        if (got == 0 && rs.end < 0) {
            feed_resampler(p, out_rate, fetch);
            continue;
        }
        if (got == 0) {
            got = want;
            std::fill(out + 2 * done, out + 2 * (done + got), 0.0f);
        }
        done += got;
        p.out_at += got;
    }
    return done;
}
}  // namespace

int64_t audio_part_read(AudioPart& p, int out_rate, float* out, int64_t frames,
                        const std::function<bool()>& fetch) {
    // A seek's landing may tell the part's rate with its first frames.
    if (p.resampling.fed < 0 && p.queue.empty() && !fetch()) return 0;
    if (p.resampling.fed < 0 && p.rate == out_rate) return read_same_rate(p, out_rate, out, frames, fetch);
    return read_resampled(p, out_rate, out, frames, fetch);
}
