// A part of a sound at its own rate handed out at the reader's: the links of a chained Ogg file
// and the parts of joined MP3s of other rates play at the first one's.
#include <algorithm>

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
}  // namespace

int64_t audio_part_read(AudioPart& p, int out_rate, float* out, int64_t frames,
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
