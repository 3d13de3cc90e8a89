// The pictures a clip reading keeps for steps back, within the store's bounds.
#include "platform/video_internal.h"

#include <algorithm>

namespace video_internal {

size_t frame_bytes(const AVFrame* f) {
    size_t bytes = 0;
    for (const AVBufferRef* b : f->buf)
        if (b) bytes += b->size;
    return bytes;
}

void clear(PictureStore* s) {
    for (auto& [f, at] : s->pictures) av_frame_free(&f);
    s->pictures.clear();
    s->bytes = 0;
}

void drop_first(PictureStore* s) {
    s->bytes -= frame_bytes(s->pictures.front().first);
    av_frame_free(&s->pictures.front().first);
    s->pictures.pop_front();
}

void drop_last(PictureStore* s) {
    s->bytes -= frame_bytes(s->pictures.back().first);
    av_frame_free(&s->pictures.back().first);
    s->pictures.pop_back();
}

// A picture the reading numbered joins the store. When the two stores are full, the pictures
// kept above go first, the latest of them first (backward play has shown them), then the
// reading's oldest.
void keep(VideoDecoder* d, const AVFrame* f, int64_t at) {
    if (at < d->keep_from) return;
    PictureStore& s = d->store;
    if (!s.pictures.empty() && s.pictures.back().second >= at) return;
    AVFrame* copy = av_frame_clone(f);
    if (!copy) return;
    s.pictures.emplace_back(copy, at);
    s.bytes += frame_bytes(copy);
    auto full = [&] {
        return s.pictures.size() + d->above.pictures.size() > STORE_PICTURES ||
               s.bytes + d->above.bytes > STORE_BYTES;
    };
    while (!d->above.pictures.empty() && full()) drop_last(&d->above);
    while (s.pictures.size() > 1 && full()) drop_first(&s);
}

// The picture of `s` on screen at `target`: the last one at or before it, when one after it
// is stored as well (or it is the target's own); null when the store does not hold it.
const std::pair<AVFrame*, int64_t>* stored_in(const PictureStore& s, bool counted, int64_t target) {
    if (s.pictures.empty() || target < s.from || target > s.pictures.back().second) return nullptr;
    const auto after = std::upper_bound(s.pictures.begin(), s.pictures.end(), target,
                                        [](int64_t t, const auto& entry) { return t < entry.second; });
    if (after == s.pictures.begin()) return nullptr;
    const auto& entry = *(after - 1);
    // Counted, every index has its own picture.
    if (counted && entry.second != target) return nullptr;
    return &entry;
}

const std::pair<AVFrame*, int64_t>* stored(const VideoDecoder* d, int64_t target) {
    const auto* entry = stored_in(d->store, d->reorders, target);
    return entry ? entry : stored_in(d->above, d->reorders, target);
}

}  // namespace video_internal
